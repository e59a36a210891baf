#pragma once
// The stage interface of the image pipeline: the image record that travels between stages, the status word every
// operation returns, and the abstract transform the chain driver (TransformChain.h) runs.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/base/WinTypes.h"

namespace ZuImagePipeline {

// Nine 32-bit words, in this order.
struct ImageInfo {
  LONG m_lWidth = 0;         // 0: pixels per row
  LONG m_lBitsPerPixel = 0;  // 1: 1, 4, 8, 16, 24 or 48
  LONG m_lComponents = 0;    // 2: 1 or 3
  LONG m_lXResolution = 0;   // 3: dots per inch, 16.16
  LONG m_lYResolution = 0;   // 4: dots per inch, 16.16
  LONG m_lHeight = 0;        // 5: rows; negative while still to be counted
  LONG m_lPassThrough1 = 0;  // 6: filled by the page conversion, passed on unchanged
  LONG m_lPassThrough2 = 0;  // 7: likewise
  LONG m_lDNL = 0;           // 8: 1 asks the JPEG decoder to take the height from a DNL marker
};
static_assert(sizeof(ImageInfo) == 36, "ImageInfo is nine 32-bit words");

constexpr LONG kUnknownHeight = -1;
constexpr LONG kOneDpi = 65536;  // 16.16 resolution of one dot per inch

// The status word; several bits may be set together.
using TransformStatus = WORD;
constexpr TransformStatus kStatusWantsInput = 0x0001;        // the stage can take another strip
constexpr TransformStatus kStatusOutputFormatKnown = 0x0002;  // driver: the last stage has started
constexpr TransformStatus kStatusRowConsumed = 0x0004;
constexpr TransformStatus kStatusRowProduced = 0x0008;
constexpr TransformStatus kStatusInputError = 0x0010;  // the data does not have the expected form
constexpr TransformStatus kStatusFatal = 0x0020;       // refused argument, buffer too small, no memory, bad call order
constexpr TransformStatus kStatusFirstImageEnded = 0x0040;  // driver: the first stage reported kStatusImageEnded
constexpr TransformStatus kStatusImageEnded = 0x0080;       // the stage met the end of its image inside the data
constexpr TransformStatus kStatusLastImageEnded = 0x0100;   // driver: the last stage's end of image, passed on
constexpr TransformStatus kStatusDone = 0x0200;             // operation succeeded, or (ProcessStrip) stage finished

// Typical results.
constexpr TransformStatus kStatusReady = kStatusDone | kStatusWantsInput;                          // 513, from Start
constexpr TransformStatus kStatusRow = kStatusRowConsumed | kStatusRowProduced | kStatusWantsInput;  // 13

constexpr int kParameterSlots = 8;

// Called after a stage consumed input: (its input record, bytes consumed, the input given, the chain's input
// position, context).
using TransformInputCallback = void (*)(const ImageInfo& info, DWORD cbConsumed, const BYTE* pbInput,
                                        DWORD dwInputPosition, void* pvContext);
// Called after a stage produced output: (its output record, bytes produced, the output area, the stage's output
// position, context).
using TransformOutputCallback = void (*)(const ImageInfo& info, DWORD cbProduced, const BYTE* pbOutput,
                                         DWORD dwOutputPosition, void* pvContext);

// The abstract stage. The public fields belong to the driver and the chain builder; a transform keeps its own copy
// of its input record and its own counters.
class CTransform {
 public:
  CTransform() = default;
  CTransform(const CTransform&) = delete;
  CTransform& operator=(const CTransform&) = delete;

  // Slot 0: releases the transform's own buffers.
  virtual ~CTransform();
  // Slot 1: checks the input format and keeps a copy; 512 accepted, 32 refused.
  virtual TransformStatus SetInputImageInfo(const ImageInfo& info) = 0;
  // Slot 2: reads the kParameterSlots slots; 512, or 32 for a refused value.
  virtual TransformStatus SetParameters(const ULONGLONG* paqwParameters);
  // Slot 3: bytes of input needed before Start can run (a first stage only); 512.
  virtual TransformStatus GetHeaderSize(DWORD* pcbHeader);
  // Slot 4: reads a file header when the stage decodes one and fills both records; 513 when ready.
  virtual TransformStatus Start(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed, DWORD* pdwNextInputPos,
                                ImageInfo* pInputInfo, ImageInfo* pOutputInfo) = 0;
  // Slot 5: the input strip needed per call and the most output one call can produce.
  virtual TransformStatus GetBufferSizes(DWORD* pcbInputStrip, DWORD* pcbOutputStrip) = 0;
  // Slot 6: converts one strip; a null input means the input has ended (flush).
  virtual TransformStatus ProcessStrip(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed,
                                       DWORD* pdwNextInputPos, DWORD cbOutputCapacity, BYTE* pbOutput,
                                       DWORD* pcbProduced, DWORD* pdwOutputPos) = 0;
  // Slot 7: the previous stage's image ended; 512.
  virtual TransformStatus NotifyEndOfImage();
  // Slot 8: never called by the driver; 32.
  virtual TransformStatus Reserved();

  DWORD m_dwState = 0;  // the driver's per-stage state
  TransformInputCallback m_pfnInputCallback = nullptr;
  TransformOutputCallback m_pfnOutputCallback = nullptr;
  void* m_pvCallbackContext = nullptr;
  ULONGLONG m_aqwParameters[kParameterSlots] = {};
  ImageInfo m_inputInfo;
  ImageInfo m_outputInfo;
  DWORD m_cbInputStrip = 0;
  DWORD m_cbOutputStrip = 0;
};

// Every buffer of the pipeline is this much longer than its nominal size, so that word-wide loops may read and
// write a little past a row's end.
constexpr size_t kBufferSlack = 12;

// A C-heap buffer of a nominal size plus the slack, zero-filled; move-only.
class CHeapBuffer {
 public:
  CHeapBuffer() = default;
  ~CHeapBuffer() { std::free(m_pb); }
  CHeapBuffer(const CHeapBuffer&) = delete;
  CHeapBuffer& operator=(const CHeapBuffer&) = delete;
  CHeapBuffer(CHeapBuffer&& other) noexcept : m_pb(other.m_pb), m_cb(other.m_cb) {
    other.m_pb = nullptr;
    other.m_cb = 0;
  }
  CHeapBuffer& operator=(CHeapBuffer&& other) noexcept {
    if (this != &other) {
      std::free(m_pb);
      m_pb = other.m_pb;
      m_cb = other.m_cb;
      other.m_pb = nullptr;
      other.m_cb = 0;
    }
    return *this;
  }

  // Replaces the contents with cb zero bytes; false (buffer unchanged) when memory cannot be had.
  bool Allocate(size_t cb) {
    if (cb > static_cast<size_t>(-1) - kBufferSlack) return false;
    BYTE* pb = static_cast<BYTE*>(std::calloc(cb + kBufferSlack, 1));
    if (pb == nullptr) return false;
    std::free(m_pb);
    m_pb = pb;
    m_cb = cb;
    return true;
  }
  // Grows to cb bytes keeping the first cbKeep; false (buffer unchanged) when memory cannot be had.
  bool Grow(size_t cb, size_t cbKeep) {
    if (cb <= m_cb) return true;
    CHeapBuffer bigger;
    if (!bigger.Allocate(cb)) return false;
    if (cbKeep > m_cb) cbKeep = m_cb;
    if (cbKeep != 0) std::memcpy(bigger.m_pb, m_pb, cbKeep);
    *this = std::move(bigger);
    return true;
  }
  void Release() {
    std::free(m_pb);
    m_pb = nullptr;
    m_cb = 0;
  }

  BYTE* Data() const { return m_pb; }
  size_t Size() const { return m_cb; }

 private:
  BYTE* m_pb = nullptr;
  size_t m_cb = 0;
};

// The largest row any stage accepts: leaves room in 32 bits for every multiple the stages take of it (planes,
// run-length worst cases, padding) and keeps hostile headers from asking for huge buffers.
constexpr DWORD kMaxRowBytes = 64u << 20;

// Bytes of one packed row, (width × bits + 7) / 8; false when the dimensions are not positive or the row exceeds
// kMaxRowBytes (checked once at start, so that row loops need not).
bool RowBytes(LONG lWidth, LONG lBitsPerPixel, DWORD* pcbRow);

// a × b when it fits in 32 bits.
bool MultiplyFits(DWORD a, DWORD b, DWORD* pResult);

}  // namespace ZuImagePipeline
