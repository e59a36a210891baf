#pragma once
// Prints one of the device's own fax reports: the start is tried up to three times, and a job the device reports
// in processing error is waited on up to three times.
#include <set>

#include "datamodel/adaptor/InternalPrintBase.h"
#include "faxservice/servicemodellib/FaxInternalPrint.h"

namespace ZuDeviceManager {
class IDevice;
}

namespace ZuDeviceModel {

class CFaxInternalPrint : public IFaxInternalPrint, public CInternalPrintBase, public IDisposableImpl {
 public:
  explicit CFaxInternalPrint(std::set<uint32_t> pages);
  ~CFaxInternalPrint() override;
  const char* GetTypeName() const override { return "CFaxInternalPrint"; }

  // A 5 s pause follows every attempt, the successful one included.
  HRESULT StartFaxInternalPrint(ZuUtils::IProgress* pProgress, DWORD dwPage) override;
  HRESULT CancelFaxInternalPrint(DWORD dwUnused) override;
  // The last pass's result; an 8 s pause follows every pass that does not end Completed.
  HRESULT WaitOnFaxInternalPrint(bool bWaitForCompletion, DWORD dwBudgetMs, ZuUtils::IProgress* pProgress) override;
  void Finish() override;

  virtual HRESULT Initialize(ZuDeviceManager::IDevice* pDevice, IXmlDocumentFactory* pFactory,
                             IXmlDocumentCache* pCache, ZuIOStack::IHTTPClient* pClient);
};

}  // namespace ZuDeviceModel
