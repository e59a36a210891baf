#pragma once
// Last stage of the bilevel chains: codes one-bit rows as a fax page, one-dimensionally (MH), two-dimensionally
// with EOLs and a K-row period (MR), or as MMR. One row per call; the call without input ends the page.
//
// Parameters: slot 0, low byte: the coding (FaxCoding; other values code nothing); slot 1: a 32-bit value kept
// and not used; slot 2, low 16 bits: the minimum coded line length in bits (MH and MR).
#include "printpath/imagepipeline/FaxBitWriter.h"
#include "printpath/imagepipeline/FaxRowCoder.h"
#include "printpath/imagepipeline/Transform.h"

namespace ZuImagePipeline {

enum FaxCoding : BYTE { kFaxCodingMH = 0, kFaxCodingMR = 1, kFaxCodingMMR = 2 };

class CFaxEncodeTransform : public CTransform {
 public:
  static constexpr LONG kKThreshold = 150 * kOneDpi;  // below: K = 2, else 4

  TransformStatus SetInputImageInfo(const ImageInfo& info) override;
  TransformStatus SetParameters(const ULONGLONG* paqwParameters) override;
  TransformStatus Start(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed, DWORD* pdwNextInputPos,
                        ImageInfo* pInputInfo, ImageInfo* pOutputInfo) override;
  TransformStatus GetBufferSizes(DWORD* pcbInputStrip, DWORD* pcbOutputStrip) override;
  TransformStatus ProcessStrip(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed, DWORD* pdwNextInputPos,
                               DWORD cbOutputCapacity, BYTE* pbOutput, DWORD* pcbProduced,
                               DWORD* pdwOutputPos) override;

  DWORD K() const { return m_dwK; }

 private:
  enum class Phase { kNew, kConfigured, kStarted, kEnded };

  bool Codes() const { return m_bCoding <= kFaxCodingMMR; }
  bool TwoDimensional() const { return m_bCoding == kFaxCodingMR || m_bCoding == kFaxCodingMMR; }
  bool SizeBuffers();
  void CodeRow(const BYTE* pbRow);
  void EndLine(BYTE* pbLineStart);
  void EndPage();

  Phase m_phase = Phase::kNew;
  ImageInfo m_kept;
  BYTE m_bCoding = kFaxCodingMH;
  DWORD m_dwUnused = 0;
  WORD m_wMinLineBits = 0;
  DWORD m_dwK = 4;
  DWORD m_dwWidth = 0;
  DWORD m_cbInRow = 0;
  DWORD m_cbOutStrip = 0;
  DWORD m_dwRows = 0;
  DWORD m_dwInputPos = 0;
  DWORD m_dwOutputPos = 0;
  CFaxRowCoder m_coder;
  CFaxBitWriter m_writer;
  CHeapBuffer m_scratch;  // a row's codes when the caller's strip has no room for the writer's slack
};

}  // namespace ZuImagePipeline
