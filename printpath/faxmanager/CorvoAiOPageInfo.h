#pragma once
// The record of one page of a fax job: its current file (the captured bitmap, the cover or scan file, then each
// stage file) and what its conversion and page configuration need. Fields marked "not read" are kept for the
// layout the job controller fills.
#include <string>

#include "platform/base/WinTypes.h"

namespace ZuFax {

enum PageKind : DWORD { kDocumentPage = 0, kCoverPage = 1, kScannedPage = 2, kAllPages = 3 };

class CCorvoAiOPageInfo {
 public:
  CCorvoAiOPageInfo();
  CCorvoAiOPageInfo(const CCorvoAiOPageInfo& other) = default;
  CCorvoAiOPageInfo& operator=(const CCorvoAiOPageInfo& other) = default;
  ~CCorvoAiOPageInfo();

  HRESULT put_PipeType(std::u16string ws);
  HRESULT put_Stage2Ext(std::u16string ws);
  HRESULT put_Stage3Ext(std::u16string ws);
  HRESULT put_FileName(std::u16string ws);
  HRESULT get_FileName(std::u16string& ws) const;

  DWORD m_nJpegQuality = 0;        // high byte and low byte read by the JPEG encoder
  BYTE m_bLandscape = 0;           // the conversion rotates the page and clears it
  BYTE m_bReserved1 = 0;           // not read
  BYTE m_bReserved2 = 0;           // not read
  double m_dReserved1 = -1.0;      // not read
  double m_dReserved2 = -1.0;      // not read
  DWORD m_anReserved1[4] = {0, 0, 0, 0};                      // not read
  DWORD m_anReserved2[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};  // not read
  BYTE m_bReserved3 = 0;           // not read
  DWORD m_nReserved1 = 0xFFFFFFFF; // not read
  DWORD m_nMediaSize = 0;          // 2 letter, 3 legal, 4 A4
  DWORD m_nReserved2 = 0;          // not read
  DWORD m_nResolution = 0;         // 1 standard, 2 fine, 3 and 4 300 dpi
  DWORD m_nReserved3 = 0;          // not read
  BYTE m_bReserved4 = 0;           // not read
  DWORD m_nBitsPerPixel = 0xFFFFFFFF;
  DWORD m_nWidth = 0;
  DWORD m_nXResolution = 0xFFFFFFFF;  // 16.16 dpi
  DWORD m_nYResolution = 0xFFFFFFFF;  // 16.16 dpi
  DWORD m_nComponents = 0xFFFFFFFF;
  DWORD m_nHeight = 0xFFFFFFFF;
  DWORD m_nReserved4 = 0xFFFFFFFF;    // not read
  DWORD m_nContrast = 0;              // device contrast 0 to 100
  DWORD m_nPageNumber = 0xFFFFFFFF;   // printed in the fax header
  std::u16string m_strPipeType;
  std::u16string m_strStage2Ext;
  std::u16string m_strStage3Ext;
  std::u16string m_strFileName;
  DWORD m_nPageKind = kDocumentPage;
  DWORD m_nPageID = 0xFFFFFFFF;       // given by the page store, from 1
};

}  // namespace ZuFax
