/*
 * Keeps the pages of one job in a vector whose order is the order of sending within each kind.
 * Pages are found by a linear search on identifier or file name, and changes go through a copy:
 * get the record, alter it, save it back. Numbering and the per-recipient file lists are worked
 * out from the stored kinds on each call. The conversion of the page files is left to an owned
 * IPageConversion, which is cleaned up before it is replaced or destroyed.
 */
#include "printpath/faxmanager/FaxImagePipe.h"

#include <algorithm>

#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxManagerLib);

namespace ZuFax {

CFaxImagePipe::CFaxImagePipe() : CFaxImagePipe(nullptr) {}

CFaxImagePipe::CFaxImagePipe(std::unique_ptr<IPageConversion> pConversion) : m_pConversion(std::move(pConversion)) {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CFaxImagePipe::CFaxImagePipe Entry");
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CFaxImagePipe::CFaxImagePipe Exit\n");
}

CFaxImagePipe::~CFaxImagePipe() { Cleanup(); }

void CFaxImagePipe::Cleanup() {
  ZU_LOG_FUNCTION(u"ZuFax::CFaxImagePipe::Cleanup");
  ZU_LOG(ZuLogging::kLogInfo, u"CFaxImagePipe::Cleanup Entry");
  if (m_pConversion) m_pConversion->Cleanup();
}

void CFaxImagePipe::SetPageConversion(std::unique_ptr<IPageConversion> pConversion) {
  if (m_pConversion) m_pConversion->Cleanup();
  m_pConversion = std::move(pConversion);
}

// The identifier is written into the caller's record as well as the stored copy, so the caller can
// use it for later GetFaxPage and SaveFaxPage calls.
void CFaxImagePipe::AddFaxPage(CCorvoAiOPageInfo& page) {
  ZU_LOG_FUNCTION(u"ZuFax::CFaxImagePipe::AddFaxPage");
  page.m_nPageID = m_nNextPageID++;
  m_pages.push_back(page);
}

// The kind is compared as it stands; the kAllPages wildcard of GetListOfOutputFiles has no special
// case here.
DWORD CFaxImagePipe::GetNumberOfFaxPages(DWORD nKind) const {
  ZU_LOG_FUNCTION(u"ZuFax::CFaxImagePipe::GetNumberOfFaxPages");
  return static_cast<DWORD>(std::count_if(m_pages.begin(), m_pages.end(),
                                          [nKind](const CCorvoAiOPageInfo& p) { return p.m_nPageKind == nKind; }));
}

std::vector<DWORD> CFaxImagePipe::GetListOfPageIDs() const {
  ZU_LOG_FUNCTION(u"ZuFax::CFaxImagePipe::GetListOfPageIDs");
  std::vector<DWORD> ids;
  for (const CCorvoAiOPageInfo& p : m_pages) ids.push_back(p.m_nPageID);
  return ids;
}

HRESULT CFaxImagePipe::RemoveFaxPages() {
  ZU_LOG_FUNCTION(u"ZuFax::CFaxImagePipe::RemoveFaxPages");
  std::erase_if(m_pages, [](const CCorvoAiOPageInfo& p) { return p.m_nPageKind == kDocumentPage; });
  return S_OK;
}

HRESULT CFaxImagePipe::GetListOfOutputFiles(std::vector<std::u16string>& files, DWORD nKind) const {
  ZU_LOG_FUNCTION(u"ZuFax::CFaxImagePipe::GetListOfOutputFiles");
  for (const CCorvoAiOPageInfo& p : m_pages)
    if (nKind == kAllPages || p.m_nPageKind == nKind) files.push_back(p.m_strFileName);
  return S_OK;
}

// A missing cover page is logged but does not fail the call: the list then begins with the
// document pages. A recipient number below 1 is a failure and leaves the list untouched.
HRESULT CFaxImagePipe::GetRecipientsListOfOutputFiles(INT nRecipient, std::vector<std::u16string>& files) const {
  ZU_LOG_FUNCTION_ARGS(u"ZuFax::CFaxImagePipe::GetRecipientsListOfOutputFiles", u"recipient = %d", nRecipient);
  if (nRecipient < 1) return zuLog.SetResult(ZU_E_FAX_FAILURE);
  // A separate list is needed because GetListOfOutputFiles appends: with three covers, recipient 2
  // must get covers[1] alone.
  std::vector<std::u16string> covers;
  GetListOfOutputFiles(covers, kCoverPage);
  if (covers.size() < static_cast<size_t>(nRecipient)) {
    ZU_LOG(ZuLogging::kLogError, u"CFaxImagePipe::GetRecipientsListOfOutputFiles - There are not enough coverpages "
                                 u"available for each recipient!!");
  } else {
    files.push_back(covers[static_cast<size_t>(nRecipient) - 1]);
  }
  GetListOfOutputFiles(files, kDocumentPage);
  GetListOfOutputFiles(files, kScannedPage);
  return S_OK;
}

HRESULT CFaxImagePipe::GetFaxPage(const std::u16string& wsFileName, CCorvoAiOPageInfo& page) const {
  ZU_LOG_FUNCTION_ARGS(u"ZuFax::CFaxImagePipe::GetFaxPage", u"file = %s", wsFileName.c_str());
  for (const CCorvoAiOPageInfo& p : m_pages) {
    if (p.m_strFileName == wsFileName) {
      page = p;
      return S_OK;
    }
  }
  return zuLog.SetResult(ZU_E_FAX_FAILURE);
}

HRESULT CFaxImagePipe::GetFaxPage(DWORD nPageID, CCorvoAiOPageInfo& page) const {
  ZU_LOG_FUNCTION_ARGS(u"ZuFax::CFaxImagePipe::GetFaxPage", u"id = %u", nPageID);
  for (const CCorvoAiOPageInfo& p : m_pages) {
    if (p.m_nPageID == nPageID) {
      page = p;
      return S_OK;
    }
  }
  return zuLog.SetResult(ZU_E_FAX_FAILURE);
}

// The whole record is overwritten, its identifier included, so the page passed in should carry
// nPageID; otherwise later lookups by that identifier no longer find it.
HRESULT CFaxImagePipe::SaveFaxPage(DWORD nPageID, const CCorvoAiOPageInfo& page) {
  ZU_LOG_FUNCTION_ARGS(u"ZuFax::CFaxImagePipe::SaveFaxPage", u"id = %u", nPageID);
  for (CCorvoAiOPageInfo& p : m_pages) {
    if (p.m_nPageID == nPageID) {
      p = page;
      return S_OK;
    }
  }
  return zuLog.SetResult(ZU_E_FAX_FAILURE);
}

HRESULT CFaxImagePipe::GetLastFaxPage(CCorvoAiOPageInfo& page) const {
  ZU_LOG_FUNCTION(u"ZuFax::CFaxImagePipe::GetLastFaxPage");
  if (m_pages.empty()) return zuLog.SetResult(ZU_E_FAX_FAILURE);
  page = m_pages.back();
  return S_OK;
}

void CFaxImagePipe::SetProperPageNumbers() {
  ZU_LOG_FUNCTION(u"ZuFax::CFaxImagePipe::SetProperPageNumbers");
  // Determined before the loop, because document pages may be stored ahead of the covers and must
  // still start at 2. Document, document, cover, scan become 2, 3, 1, 4.
  const bool bCover = GetNumberOfFaxPages(kCoverPage) > 0;
  DWORD nCounter = 1;
  for (DWORD nPageID : GetListOfPageIDs()) {
    CCorvoAiOPageInfo page;
    if (FAILED(GetFaxPage(nPageID, page))) continue;
    if (page.m_nPageKind == kCoverPage) {
      page.m_nPageNumber = 1;
    } else {
      if (bCover && nCounter == 1) nCounter = 2;
      page.m_nPageNumber = nCounter++;
    }
    SaveFaxPage(nPageID, page);
  }
}

// Covers count once however many are stored, since each recipient gets just its own: 3 covers, 4
// document pages and 2 scans make 1 + 4 + 2 = 7.
DWORD CFaxImagePipe::GetNumberOfPagesToSendToEachRecipient() const {
  ZU_LOG_FUNCTION(u"ZuFax::CFaxImagePipe::GetNumberOfPagesToSendToEachRecipient");
  return (GetNumberOfFaxPages(kCoverPage) > 0 ? 1 : 0) + GetNumberOfFaxPages(kDocumentPage) +
         GetNumberOfFaxPages(kScannedPage);
}

HRESULT CFaxImagePipe::ConvertSourceFaxPages(const std::u16string& wsPrinterName, const std::u16string& wsHeaderName,
                                             const std::u16string& wsFaxNumber) {
  ZU_LOG_FUNCTION_ARGS(u"ZuFax::CFaxImagePipe::ConvertSourceFaxPages", u"printer = %s", wsPrinterName.c_str());
  if (m_pages.empty()) return zuLog.SetResult(ZU_E_FAX_FAILURE);
  if (!m_pConversion) {
    ZU_LOG(ZuLogging::kLogError, u"CFaxImagePipe::ConvertSourceFaxPages - no page conversion");
    return zuLog.SetResult(ZU_E_FAX_FAILURE);
  }
  // The conversion receives the store itself and updates the page records through it, so after a
  // failure some pages may already name converted files.
  return zuLog.SetResult(m_pConversion->ConvertSourceFaxPages(*this, wsPrinterName, wsHeaderName, wsFaxNumber));
}

}  // namespace ZuFax
