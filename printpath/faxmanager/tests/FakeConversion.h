#pragma once
// The page conversion of the end of the document, stood in for: every page keeps its file and gets a known size.
#include <string>

#include "printpath/faxmanager/CorvoAiOPageInfo.h"
#include "printpath/faxmanager/FaxImagePipe.h"
#include "printpath/faxmanager/PageConversion.h"

namespace ZuFax::testing {

class FakeConversion : public ZuFax::IPageConversion {
 public:
  explicit FakeConversion(HRESULT hr) : m_hr(hr) {}
  HRESULT ConvertSourceFaxPages(ZuFax::CFaxImagePipe& store, const std::u16string&, const std::u16string& wsName,
                                const std::u16string& wsNumber) override {
    header = wsName + u"|" + wsNumber;
    for (DWORD id : store.GetListOfPageIDs()) {
      ZuFax::CCorvoAiOPageInfo page;
      store.GetFaxPage(id, page);
      page.m_nWidth = 1728;
      page.m_nHeight = 1100 + id;
      store.SaveFaxPage(id, page);
    }
    return m_hr;
  }
  void Cleanup() override {}
  std::u16string header;

 private:
  HRESULT m_hr;
};

}  // namespace ZuFax::testing
