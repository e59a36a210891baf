#pragma once
// First stage of the chain that turns a colour page's intermediate JPEG into the fax image: reads a baseline JPEG
// file (Huffman coding, 8-bit samples, one interleaved scan) and gives rows with the components interleaved per
// pixel. Besides the standard markers it reads the JFIF and colour-fax (G3FAX) resolutions, a compact 18-byte
// frame header in an APP1 segment, and a height defined by a DNL marker.
#include "printpath/imagepipeline/JPEGDecodeCoder.h"
#include "printpath/imagepipeline/JPEGTables.h"
#include "printpath/imagepipeline/Transform.h"

namespace ZuImagePipeline {

class CJPEGDecodeTransform : public CTransform {
 public:
  static constexpr DWORD kHeaderSize = 17000;
  static constexpr DWORD kInputStripSize = 3648;
  static constexpr DWORD kDecodeRoom = 1824;          // input bytes below which no further MCU is started
  static constexpr DWORD kMaxSkippedSegment = 15000;  // longer unknown segments are searched, not skipped
  static constexpr DWORD kTraceLevel = 17;
  static constexpr TransformStatus kStatusBadHeader = kStatusInputError | kStatusFatal;  // 48, from Start

  enum Slot {
    kSlotInterleavedOutput = 0,
    kSlotAlternativeAcTable = 1,
    kSlotRgbOutput = 2,  // rows of three components given as RGB, as kYCbCrToRgb converts them; not packed output
  };

  // Also receives the trace lines (the ignored frame height, the height taken from DNL) that go to the log.
  using TraceCallback = void (*)(DWORD dwLevel, const char* pszText, void* pvContext);
  void SetTraceCallback(TraceCallback pfn, void* pvContext) {
    m_pfnTrace = pfn;
    m_pvTraceContext = pvContext;
  }

  TransformStatus SetInputImageInfo(const ImageInfo& info) override;
  TransformStatus SetParameters(const ULONGLONG* paqwParameters) override;
  TransformStatus GetHeaderSize(DWORD* pcbHeader) override;
  TransformStatus Start(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed, DWORD* pdwNextInputPos,
                        ImageInfo* pInputInfo, ImageInfo* pOutputInfo) override;
  TransformStatus GetBufferSizes(DWORD* pcbInputStrip, DWORD* pcbOutputStrip) override;
  TransformStatus ProcessStrip(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed, DWORD* pdwNextInputPos,
                               DWORD cbOutputCapacity, BYTE* pbOutput, DWORD* pcbProduced,
                               DWORD* pdwOutputPos) override;

  bool IsG3Fax() const { return m_bG3Fax; }

 private:
  enum class Phase { kNew, kStarted, kFailed };
  enum class Header { kScan, kNoScan };

  // Header segments; each gets the bytes after the length.
  Header ParseHeader(const BYTE* pb, DWORD cb, DWORD* pcbParsed);
  void mar_parse_sof(const BYTE* p, DWORD cb);
  void mar_parse_dnl(const BYTE* p, DWORD cb);
  void ParseDht(const BYTE* p, DWORD cb);
  void ParseDqt(const BYTE* p, DWORD cb);
  void ParseApp0(const BYTE* p, DWORD cb);
  void ParseG3Fax(const BYTE* p, DWORD cb);
  bool ParseCompactHeader(const BYTE* p);
  bool ParseSos(const BYTE* p, DWORD cb);
  bool AllocateLines();

  // The scan.
  TransformStatus Decode(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed);
  bool DecodeMcu();
  bool AfterMcu();
  void ConsumeMarker(const BYTE* pbCode, DWORD cbSegment);
  void checkForDNLMarker();
  void FindEoi();
  void McuRowComplete();
  bool DecodingDone() const;
  TransformStatus GiveRows(DWORD cbOutputCapacity, BYTE* pbOutput, DWORD* pcbProduced, DWORD* pdwOutputPos);
  void GiveRow(BYTE* pbOut, int r) const;
  void GivePackedRows(BYTE* pbOut, int r) const;
  DWORD RowBytes() const;

  void Trace(const char* pszFunction, const char* pszWhat, LONG lValue) const;

  Phase m_phase = Phase::kNew;
  ImageInfo m_kept;
  ImageInfo m_image;
  bool m_bInterleavedOutput = false;
  bool m_bAlternativeAc = false;
  bool m_bRgbOutput = false;
  TraceCallback m_pfnTrace = nullptr;
  void* m_pvTraceContext = nullptr;

  // Frame and tables.
  bool m_bFrame = false;
  JpegFrameLayout m_layout;
  int m_aiQuantSelector[kJpegMaxComponents] = {};
  int m_aiDcSelector[kJpegMaxComponents] = {};
  int m_aiAcSelector[kJpegMaxComponents] = {};
  JpegHuffmanDecodeTable m_aDc[4];
  JpegHuffmanDecodeTable m_aAc[4];
  int32_t m_aiMultipliers[4][64] = {};
  bool m_abQuantDefined[4] = {};
  JpegBlockTables m_aBlockTables[kJpegMaxComponents] = {};
  JpegMcuBlock m_aMcuBlocks[kJpegMaxComponents * kJpegMaxSampling * kJpegMaxSampling] = {};
  int m_cMcuBlocks = 0;
  DWORD m_dwRestartInterval = 0;
  bool m_bG3Fax = false;

  // Scan state.
  CJpegBitReader m_reader;
  JpegBlockWorkspace m_workspace;
  int32_t m_aiPredictor[kJpegMaxComponents] = {};
  DWORD m_dwMcusSinceRestart = 0;
  int m_iExpectedRestart = 0;
  CHeapBuffer m_aLines[kJpegMaxComponents];
  BYTE m_abFill[kJpegMaxComponents] = {255, 128, 128, 255};
  bool m_bTail = false;

  // Progress.
  DWORD m_dwMcuColumn = 0;
  DWORD m_dwMcuRows = 0;         // complete MCU rows decoded
  DWORD m_dwRowsLeft = 0;        // rows of the ready MCU row still to give
  int m_iRowInMcuRow = 0;
  DWORD m_dwRowsGiven = 0;
  bool m_bEoi = false;
  bool m_bEoiNow = false;        // met in this call
  DWORD m_dwInputPos = 0;
  DWORD m_dwOutputPos = 0;
};

}  // namespace ZuImagePipeline
