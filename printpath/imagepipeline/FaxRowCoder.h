#pragma once
// The coding core of the fax encoder: a row of one-bit pixels (set bit black, most significant first) becomes the
// list of its changing elements, and the lists become one-dimensional or two-dimensional codes. The list of the
// previous row is the reference for the two-dimensional coding.
#include <cstdint>

#include "printpath/imagepipeline/FaxBitWriter.h"
#include "printpath/imagepipeline/Transform.h"

namespace ZuImagePipeline {

class CFaxRowCoder {
 public:
  // Widths the coder takes: the row in bytes within kMaxRowBytes.
  static constexpr DWORD kMaxWidth = kMaxRowBytes * 8;
  // Worst cases of one coded row in bits, without EOL or padding. One-dimensional: a white and a black run of
  // one pixel (9 bits) is the dearest pair, plus a leading white run of 0. Two-dimensional: every coding step
  // moves a0 at least one pixel at no more than 7 bits a pixel (VL3; a horizontal step 6, a pass 2), plus the
  // zero-length runs a horizontal step may carry at either end of the row.
  static ULONGLONG Worst1DBits(DWORD dwWidth) { return (9ull * dwWidth + 1) / 2 + 8; }
  static ULONGLONG Worst2DBits(DWORD dwWidth) { return 7ull * (dwWidth + 1) + 16; }

  CFaxRowCoder() = default;
  CFaxRowCoder(const CFaxRowCoder&) = delete;
  CFaxRowCoder& operator=(const CFaxRowCoder&) = delete;

  // Allocates the two lists for rows of dwWidth pixels and clears the reference; false when out of memory or the
  // width is out of range.
  bool Init(DWORD dwWidth);
  // The reference becomes an all-white row (the start of a page).
  void ClearReference();

  // Reads the row ((width + 7) / 8 bytes; bits past the width are ignored) into the current list.
  void Scan(const BYTE* pbRow);
  // Codes the current row: runs from white, each as make-up and terminating codes.
  void Code1D(CFaxBitWriter& writer) const;
  // Codes the current row against the reference row.
  void Code2D(CFaxBitWriter& writer) const;
  // The current row becomes the reference.
  void Advance();

  DWORD Width() const { return m_dwWidth; }

 private:
  // The current row changes colour more than every fourth pixel on average.
  bool Dense() const { return m_dwChanges > m_dwWidth / 4; }

  DWORD* m_pdwCurrent = nullptr;  // changing elements, then the width three times
  DWORD* m_pdwReference = nullptr;
  CHeapBuffer m_current;
  CHeapBuffer m_reference;
  DWORD m_dwWidth = 0;
  DWORD m_dwChanges = 0;  // in the current list
};

}  // namespace ZuImagePipeline
