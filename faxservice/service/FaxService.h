/*
 * Builds on a templated service base that is given the fax document factory aggregator, the fax
 * data adaptor and a function-type value. The service class adds getters that pass objects out
 * through pointer arguments, and a protected virtual hook for creating the job factory. A separate
 * template lets a caller create a service without knowing its class: it constructs the object,
 * finds its service interface at run time and returns that interface with a reference added.
 */
#pragma once
// The fax service (service type 3): the service base over the fax aggregator and the fax data adaptor for the
// function types 2, 8, 7 and 1 (0x1782), and the objects it hands out.
#include <new>

#include "faxservice/factories/FaxXmlDocumentFactoryAggregator.h"
#include "faxservice/service/FaxDataAdaptor.h"
#include "faxservice/service/TServiceModelBase.h"
#include "faxservice/servicemodellib/FaxService.h"

namespace ZuDeviceModel {

constexpr DWORD kFaxServiceFunctionTypes = 6018;

class CFaxService
    : public TServiceModelBase<IFaxService, CFaxXmlDocumentFactoryAggregator, CFaxDataAdaptor,
                               kFaxServiceFunctionTypes>,
      public IDisposableImpl {
 public:
  CFaxService() = default;
  ~CFaxService() override;
  const char* GetTypeName() const override { return "CFaxService"; }

  HRESULT GetCapabilities(IFaxCapabilities** ppCapabilities) override;
  HRESULT GetJobFactory(IFaxJobFactory** ppFactory, DWORD dwReserved) override;
  HRESULT GetFaxSetupWizardInfo(IFaxSetupWizardInfo** ppInfo) override;
  HRESULT GetFaxBlockListInfo(IFaxBlockListInfo** ppInfo) override;
  HRESULT GetFaxLogInfo(IFaxLogInfo** ppLog, DWORD dwReserved) override;
  HRESULT GetFaxUploadInfo(IFaxUploadInfo** ppInfo) override;
  HRESULT GetFaxCallerIdInfo(IFaxCallerIdInfo** ppInfo) override;
  HRESULT GetFaxPhoneBookInfo(IFaxPhoneBookInfo** ppInfo) override;
  HRESULT GetProductInfo(IProductInfo** ppInfo) override;
  HRESULT GetProductSettings(IProductSettings** ppSettings) override;
  HRESULT GetFaxForwardingInfo(IFaxForwardingInfo** ppInfo) override;
  HRESULT GetProductStatusInfo(IProductStatusInfo** ppInfo) override;
  HRESULT GetFaxTestInfo(IFaxTestInfo** ppInfo) override;
  HRESULT SetEWSCredentials(std::u16string wsUserName, std::u16string wsPassword) override;
  HRESULT GetVEDRAAddressBookInfo(IVedraAddressBookInfo** ppInfo) override;
  HRESULT GetVEDRAAddressBookCapabilities(IVedraAddressBookCapabilities** ppCapabilities) override;

  // For the tool and tests.
  IXmlDocumentCache* GetDocumentCache() const { return m_pXmlDocumentCache; }
  // Neither this getter nor GetDocumentCache adds a reference, so a caller must not dispose of
  // what it gets.
  CFaxDataAdaptor* GetFaxDataAdaptor() const { return m_pFaxDataAdaptor; }

 protected:
  // The module's exported creation function; a test replaces it.
  virtual IFaxJobFactory* CreateJobFactory(ZuDeviceManager::IDevice* pDevice);
};

// The registry's factory of one service class.
template <class TService>
class CServiceFactory : public IDisposableImpl, public IServiceFactory {
 public:
  const char* GetTypeName() const override { return "CServiceFactory"; }

  // The output is cleared before anything can fail, so after an error the caller holds null. Only
  // std::bad_alloc is turned into a code; another exception from the constructor passes through.
  HRESULT CreateInstance(IServiceModelBase** ppService) override {
    if (ppService == nullptr) return E_INVALIDARG;
    *ppService = nullptr;
    TService* pService = nullptr;
    try {
      pService = new TService();
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    // The cast starts from IDisposable and is resolved at run time, so a TService without the
    // service interface still compiles and ends in ZU_E_SERVICE_NO_BASE.
    auto* pView = dynamic_cast<IServiceModelBase*>(static_cast<IDisposable*>(pService));
    if (pView == nullptr) {
      // Nobody has taken a reference yet, so the object is deleted directly.
      delete pService;
      return ZU_E_SERVICE_NO_BASE;
    }
    pView->AddRef();
    *ppService = pView;
    return S_OK;
  }
};

using CFaxServiceFactory = CServiceFactory<CFaxService>;

}  // namespace ZuDeviceModel
