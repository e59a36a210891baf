#pragma once
// The fax job factory of a device: initialised by the fax service with its aggregator, document cache and HTTP
// client, it creates each job with the device and initialises it with those three.
#include <new>
#include <string>

#include "faxservice/service/ServiceTrace.h"
#include "faxservice/servicemodellib/FaxJob.h"
#include "faxservice/servicemodellib/ServiceJob.h"
#include "platform/base/Export.h"

namespace ZuDeviceManager {
class IDevice;
}

namespace ZuDeviceModel {

class CVEDRA1_0FaxJobFactory : public IFaxJobFactory, public IDisposableImpl {
 public:
  explicit CVEDRA1_0FaxJobFactory(ZuDeviceManager::IDevice* pDevice);
  ~CVEDRA1_0FaxJobFactory() override;
  const char* GetTypeName() const override { return "CVEDRA1_0FaxJobFactory"; }

  HRESULT Initialize(IXmlDocumentFactory* pFactory, IXmlDocumentCache* pCache,
                     ZuIOStack::IHTTPClient* pClient) override;
  // The XML fax job for every type.
  HRESULT CreateFaxJob(IFaxJob** ppJob, DWORD dwJobType) override;
  HRESULT CreateFaxTestJob(IFaxTestJob** ppJob) override;
  HRESULT CreateFaxUploadJob(IFaxUploadJob** ppJob) override;
  HRESULT CreateFaxInternalPrintInterface(IFaxInternalPrint** ppPrint, const std::set<DWORD>& pages) override;

 protected:
  // The steps every job operation shares: the job class made with the device, viewed as IServiceJob and
  // initialised, then handed out as its job interface with the caller's one reference. The texts name the
  // traces of a missing IServiceJob and of an exhausted allocation ("%S": the exception's text).
  template <class TJob, class TInterface>
  HRESULT CreateJob(TInterface** ppJob, const WCHAR* pszNoInterface, const WCHAR* pszNoMemory);

  ZuDeviceManager::IDevice* m_pDevice;
  IXmlDocumentFactory* m_pXmlDocumentFactory = nullptr;
  IXmlDocumentCache* m_pXmlDocumentCache = nullptr;
  ZuIOStack::IHTTPClient* m_pHTTPClient = nullptr;
};

template <class TJob, class TInterface>
HRESULT CVEDRA1_0FaxJobFactory::CreateJob(TInterface** ppJob, const WCHAR* pszNoInterface,
                                          const WCHAR* pszNoMemory) {
  if (ppJob == nullptr) return E_INVALIDARG;
  *ppJob = nullptr;
  TJob* pJob = nullptr;
  try {
    pJob = new TJob(m_pDevice);
  } catch (const std::bad_alloc& e) {
    ServiceTrace(128, pszNoMemory, e.what());
    return E_OUTOFMEMORY;
  }
  pJob->AddRef();
  HRESULT hr = E_NOINTERFACE;
  auto* pServiceJob = dynamic_cast<IServiceJob*>(static_cast<IDisposable*>(pJob));
  if (pServiceJob == nullptr) {
    ServiceTrace(128, pszNoInterface);
  } else {
    pServiceJob->AddRef();
    hr = pServiceJob->Initialize(m_pXmlDocumentFactory, m_pXmlDocumentCache, m_pHTTPClient);
    if (SUCCEEDED(hr)) {
      auto* pView = dynamic_cast<TInterface*>(static_cast<IDisposable*>(pJob));
      if (pView != nullptr) {
        pView->AddRef();
        *ppJob = pView;
        hr = S_OK;
      } else {
        hr = E_NOINTERFACE;
      }
    }
    pServiceJob->Dispose();
  }
  pJob->Dispose();
  return hr;
}

}  // namespace ZuDeviceModel

// The module's creation function of the job factory: the caller owns its one reference; null when it could not
// be made.
ZU_ENTRY ZuDeviceModel::IFaxJobFactory* Create_VEDRA_Fax_JobFactory(ZuDeviceManager::IDevice* pDevice);
