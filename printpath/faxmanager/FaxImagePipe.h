#pragma once
// The page store of one fax job: the ordered pages (document pages as captured, then cover pages, then scanned
// pages), their identifiers, the numbering for the fax header and the page files of each recipient. Page records
// are values: queries hand out copies and SaveFaxPage replaces a stored record whole. One thread, no locks.
#include <memory>
#include <string>
#include <vector>

#include "platform/base/WinError.h"
#include "printpath/faxmanager/CorvoAiOPageInfo.h"
#include "printpath/faxmanager/PageConversion.h"

namespace ZuFax {

// The print path's generic failure; here: no such page.
constexpr HRESULT ZU_E_FAX_FAILURE = ZU_HRESULT(0xC6FF);

class CFaxImagePipe {
 public:
  CFaxImagePipe();
  explicit CFaxImagePipe(std::unique_ptr<IPageConversion> pConversion);
  CFaxImagePipe(const CFaxImagePipe&) = delete;
  CFaxImagePipe& operator=(const CFaxImagePipe&) = delete;
  ~CFaxImagePipe();

  void SetPageConversion(std::unique_ptr<IPageConversion> pConversion);

  // Gives the page the next identifier (from 1, never reused) and appends a copy.
  void AddFaxPage(CCorvoAiOPageInfo& page);
  DWORD GetNumberOfFaxPages(DWORD nKind) const;
  std::vector<DWORD> GetListOfPageIDs() const;
  // Removes the document pages; cover and scanned pages keep their order.
  HRESULT RemoveFaxPages();
  // Appends the files of the pages of that kind (kAllPages: every page) without clearing the list first.
  HRESULT GetListOfOutputFiles(std::vector<std::u16string>& files, DWORD nKind) const;
  // Recipient n (from 1): its own cover page (the n-th), then every document page, then every scanned page.
  HRESULT GetRecipientsListOfOutputFiles(INT nRecipient, std::vector<std::u16string>& files) const;
  // The first page whose file name equals the name exactly.
  HRESULT GetFaxPage(const std::u16string& wsFileName, CCorvoAiOPageInfo& page) const;
  HRESULT GetFaxPage(DWORD nPageID, CCorvoAiOPageInfo& page) const;
  HRESULT SaveFaxPage(DWORD nPageID, const CCorvoAiOPageInfo& page);
  HRESULT GetLastFaxPage(CCorvoAiOPageInfo& page) const;
  // Header page numbers: every cover page is 1, the other pages follow from 2 (from 1 without cover pages).
  void SetProperPageNumbers();
  // One cover page (when there are any) plus the document and scanned pages.
  DWORD GetNumberOfPagesToSendToEachRecipient() const;

  // Runs the page conversion over every page; ZU_E_FAX_FAILURE for a store without pages or without a
  // conversion.
  HRESULT ConvertSourceFaxPages(const std::u16string& wsPrinterName, const std::u16string& wsHeaderName,
                                const std::u16string& wsFaxNumber);

 private:
  void Cleanup();

  std::unique_ptr<IPageConversion> m_pConversion;
  std::vector<CCorvoAiOPageInfo> m_pages;
  DWORD m_nNextPageID = 1;
};

}  // namespace ZuFax
