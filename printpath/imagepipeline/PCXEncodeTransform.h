#pragma once
// Last stage: writes one-bit or 16-level rows as a run-length coded PCX file (version 2, one or four planes).
#include "printpath/imagepipeline/FileEncodeTransform.h"

namespace ZuImagePipeline {

class CPCXEncodeTransform : public CFileEncodeTransform {
 public:
  static constexpr DWORD kHeaderSize = 128;

  // Codes cb bytes as maximal runs of at most 63; returns the bytes written (at most 2 × cb).
  static DWORD EncodeRuns(const BYTE* pb, DWORD cb, BYTE* pbOut);

 private:
  bool AcceptInput(const ImageInfo& info) const override;
  bool Prepare() override;
  bool HeightFits(DWORD dwRows) const override;
  bool WriteHeader(BYTE* pb, LONG lHeight) override;
  bool EncodeRow(const BYTE* pbIn, DWORD cbOutputCapacity, BYTE* pbOut, DWORD* pcbProduced) override;

  DWORD m_dwPlanes = 0;
  DWORD m_cbPlaneLine = 0;
  CHeapBuffer m_planes;  // the four plane lines of a 16-level row, or the inverted line of a one-bit row
};

}  // namespace ZuImagePipeline
