#pragma once
// Last stage of the colour chains: codes 8-bit gray or three-component rows as a baseline sequential JPEG image
// (Huffman coding, no restart intervals), with a JFIF or a colour-fax (G3FAX) marker. The header is written by
// the first ProcessStrip; when the height was not known at the start it is rewritten at offset 0 at the end.
#include "printpath/imagepipeline/JPEGEncodeCoder.h"
#include "printpath/imagepipeline/JPEGTables.h"
#include "printpath/imagepipeline/Transform.h"

namespace ZuImagePipeline {

class CJPEGEncodeTransform : public CTransform {
 public:
  static constexpr DWORD kOutputStripSize = 3648;
  static constexpr DWORD kCodingRoom = 1825;  // output room below which no further MCU is coded in a call
  static constexpr LONG kMaxDimension = 65535;
  static constexpr BYTE kDefaultQuality = 20;
  static constexpr DWORD kDefaultSamplingGray = 0x10001000;
  static constexpr DWORD kDefaultSamplingColour = 0x21102110;

  // Parameter slots.
  enum Slot {
    kSlotQuality = 0,
    kSlotSampling = 1,
    kSlotInterleavedInput = 2,
    kSlotAlternativeAcTable = 3,
    kSlotDnl = 4,
    kSlotG3Fax = 5,
    kSlotNoHeader = 6,
  };

  TransformStatus SetInputImageInfo(const ImageInfo& info) override;
  TransformStatus SetParameters(const ULONGLONG* paqwParameters) override;
  TransformStatus Start(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed, DWORD* pdwNextInputPos,
                        ImageInfo* pInputInfo, ImageInfo* pOutputInfo) override;
  TransformStatus GetBufferSizes(DWORD* pcbInputStrip, DWORD* pcbOutputStrip) override;
  TransformStatus ProcessStrip(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed, DWORD* pdwNextInputPos,
                               DWORD cbOutputCapacity, BYTE* pbOutput, DWORD* pcbProduced,
                               DWORD* pdwOutputPos) override;

  // The luminance and chrominance tables (zigzag order) that a quality word gives.
  static void QualityTables(DWORD dwQuality, BYTE abLuminance[64], BYTE abChrominance[64]);

 private:
  enum class Phase { kNew, kConfigured, kStarted, kFinished };

  bool Setup();
  DWORD HeaderSize() const;
  // Writes the header when pb is not null; its length either way.
  DWORD WriteHeader(BYTE* pb) const;
  bool Interleaved() const { return m_bInterleavedInput && (m_layout.hMax > 1 || m_layout.vMax > 1); }
  DWORD RowsPerCall() const { return Interleaved() ? static_cast<DWORD>(m_layout.vMax) : 1; }
  void TakeRow(const BYTE* pb);
  void TakePackedRows(const BYTE* pb);
  void FillUnreachedLines();
  // Codes MCUs of the ready MCU row into pbOut while the room lasts; true when the MCU row is complete.
  bool CodeMcus(BYTE* pbOut, DWORD cbCapacity, DWORD* pcbWritten);
  bool HeightNeedsRewrite() const;
  TransformStatus TakeInput(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed, DWORD cbOutputCapacity,
                            BYTE* pbOutput, DWORD* pcbProduced, DWORD* pdwOutputPos);
  TransformStatus EndOfInput(DWORD cbOutputCapacity, BYTE* pbOutput, DWORD* pcbProduced, DWORD* pdwOutputPos);
  TransformStatus Finish(DWORD cbOutputCapacity, BYTE* pbOutput, DWORD* pcbProduced, DWORD* pdwOutputPos);

  Phase m_phase = Phase::kNew;
  ImageInfo m_kept;

  // Parameters.
  DWORD m_dwQuality = 0;
  DWORD m_dwSampling = 0;
  bool m_bInterleavedInput = false;
  bool m_bAlternativeAc = false;
  bool m_bDnl = false;
  bool m_bG3Fax = false;
  bool m_bNoHeader = false;

  // Frame.
  JpegFrameLayout m_layout;
  LONG m_lHeight = kUnknownHeight;
  WORD m_wXDpi = 0;
  WORD m_wYDpi = 0;
  DWORD m_cbInputStrip = 0;
  DWORD m_dwRoomPerMcu = 0;
  BYTE m_abQuant[2][64] = {};
  JpegHuffmanCodes m_aCodes[4] = {};  // DC 0, AC 0, DC 1, AC 1
  CHeapBuffer m_aLines[kJpegMaxComponents];
  BYTE m_abFill[kJpegMaxComponents] = {255, 128, 128, 255};
  int m_aiPrevDc[kJpegMaxComponents] = {};
  CJPEGEncodeCoder m_coder;

  // Progress.
  bool m_bSetUp = false;
  bool m_bHeaderWritten = false;
  bool m_bMcuRowReady = false;
  bool m_bHeaderRewritten = false;
  DWORD m_dwRowsInMcuRow = 0;
  DWORD m_dwRows = 0;
  DWORD m_dwMcuColumn = 0;
  DWORD m_dwInputPos = 0;
  DWORD m_dwOutputPos = 0;
};

}  // namespace ZuImagePipeline
