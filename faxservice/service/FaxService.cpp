/*
 * Hands out the objects through which callers reach the device's fax functions. Each information
 * getter makes a new object, initialises it with the members it needs (device, HTTP client, XML
 * document factory and cache, data adaptor) and gives the caller its one reference. GetJobFactory
 * follows a path of its own, with a factory that may be absent. The getters only read those
 * members, so they have to be in place before a getter is called.
 */
#include "faxservice/service/FaxService.h"

#include "datamodel/productinfo/ProductInfo.h"
#include "datamodel/productinfo/ProductSettings.h"
#include "faxservice/service/FaxBlockListInfo.h"
#include "faxservice/service/FaxCallerIdInfo.h"
#include "faxservice/service/FaxCapabilities.h"
#include "faxservice/service/FaxForwardingInfo.h"
#include "faxservice/service/FaxLogInfo.h"
#include "faxservice/service/FaxPhoneBookInfo.h"
#include "faxservice/service/FaxSetupWizardInfo.h"
#include "faxservice/service/FaxTestInfo.h"
#include "faxservice/service/FaxUploadInfo.h"
#include "faxservice/service/HandOut.h"
#include "faxservice/service/ProductStatusInfo.h"
#include "faxservice/service/VEDRA1_0FaxJobFactory.h"
#include "faxservice/service/VedraAddressBookCapabilities.h"
#include "faxservice/service/VedraAddressBookInfo.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {
namespace {

// The information getters: the object made, initialised and handed out as its view with the caller's one
// reference (HandOut.h); a failed object is destroyed.
template <class TObject, class TView, class Init>
HRESULT MakeAndHandOut(TView** ppOut, Init&& initialize) {
  // Refused before anything is made. Past this test the caller's pointer is cleared first, so
  // running out of memory leaves it null and not stale.
  if (ppOut == nullptr) return E_INVALIDARG;
  *ppOut = nullptr;
  TObject* pObject = nullptr;
  // Only a failed allocation is turned into an HRESULT; another exception from a constructor would
  // pass through to the caller.
  try {
    pObject = new TObject();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // HandOut works with a pointer, while the getters' lambdas take a reference; this small wrapper
  // joins the two. The HRESULT of initialize decides whether the caller gets the object.
  return HandOut(pObject, ppOut, [&](TObject* p) { return initialize(*p); });
}

}  // namespace

CFaxService::~CFaxService() { ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxService::~CFaxService"); }

// The one place that picks the kind of job factory; GetJobFactory takes whatever comes back, null
// included.
IFaxJobFactory* CFaxService::CreateJobFactory(ZuDeviceManager::IDevice* pDevice) {
  return Create_VEDRA_Fax_JobFactory(pDevice);
}

HRESULT CFaxService::GetJobFactory(IFaxJobFactory** ppFactory, DWORD) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxService::GetJobFactory");
  if (ppFactory == nullptr) return zuLog.SetResult(E_INVALIDARG);
  *ppFactory = CreateJobFactory(m_pDevice);
  // No factory for this device still counts as success, so a caller has to test the pointer as
  // well as the result.
  if (*ppFactory == nullptr) return S_OK;
  // Tested only once a factory exists: without one, the answer is S_OK even if the cache or the
  // document factory is missing. The HTTP client is not tested here and is passed on as it is.
  if (m_pXmlDocumentCache == nullptr || m_pXmlDocumentFactory == nullptr) return zuLog.SetResult(E_FAIL);
  return zuLog.SetResult((*ppFactory)->Initialize(m_pXmlDocumentFactory, m_pXmlDocumentCache, m_pHTTPClient));
}

HRESULT CFaxService::GetFaxLogInfo(IFaxLogInfo** ppLog, DWORD) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxService::GetFaxLogInfo");
  // The log object takes its own reference to the adaptor, so it does not depend on this service
  // staying alive. If the adaptor is still null, its Initialize answers E_INVALIDARG and the
  // getter fails with that. Capturing this is enough because the lambda runs before the getter
  // returns.
  return zuLog.SetResult(
      MakeAndHandOut<CFaxLogInfo>(ppLog, [this](CFaxLogInfo& info) { return info.Initialize(m_pFaxDataAdaptor); }));
}

HRESULT CFaxService::GetProductInfo(IProductInfo** ppInfo) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxService::GetProductInfo");
  return zuLog.SetResult(MakeAndHandOut<CProductInfo>(ppInfo, [this](CProductInfo& info) {
    // Client, adaptor, cache: the product objects read through the document cache's owner members
    // in this order, which differs from the factory, client, adaptor order used further down.
    return info.Initialize(m_pHTTPClient, m_pFaxDataAdaptor, m_pXmlDocumentCache);
  }));
}

HRESULT CFaxService::GetProductSettings(IProductSettings** ppSettings) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxService::GetProductSettings");
  return zuLog.SetResult(MakeAndHandOut<CProductSettings>(ppSettings, [this](CProductSettings& settings) {
    return settings.Initialize(m_pHTTPClient, m_pFaxDataAdaptor, m_pXmlDocumentCache);
  }));
}

HRESULT CFaxService::SetEWSCredentials(std::u16string wsUserName, std::u16string wsPassword) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxService::SetEWSCredentials");
  // Without a client the credentials are not kept anywhere and the answer is still S_OK, so they
  // count only when the client is set before this call. Objects handed out earlier that hold the
  // same client work with the new credentials too.
  if (m_pHTTPClient != nullptr) {
    m_pHTTPClient->SetUserName(wsUserName.c_str());
    m_pHTTPClient->SetPassword(wsPassword.c_str());
  }
  return S_OK;
}

HRESULT CFaxService::GetCapabilities(IFaxCapabilities** ppCapabilities) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxService::GetCapabilities");
  return zuLog.SetResult(MakeAndHandOut<CFaxCapabilities>(ppCapabilities, [this](CFaxCapabilities& caps) {
    // The capabilities objects get the device and the adaptor, but no HTTP client or document
    // factory.
    return caps.Initialize(m_pDevice, m_pFaxDataAdaptor);
  }));
}

HRESULT CFaxService::GetVEDRAAddressBookCapabilities(IVedraAddressBookCapabilities** ppCapabilities) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxService::GetVEDRAAddressBookCapabilities");
  return zuLog.SetResult(MakeAndHandOut<CVedraAddressBookCapabilities>(
      ppCapabilities, [this](CVedraAddressBookCapabilities& caps) { return caps.Initialize(m_pDevice, m_pFaxDataAdaptor); }));
}

HRESULT CFaxService::GetFaxSetupWizardInfo(IFaxSetupWizardInfo** pp) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxService::GetFaxSetupWizardInfo");
  return zuLog.SetResult(MakeAndHandOut<CFaxSetupWizardInfo>(pp, [this](CFaxSetupWizardInfo& info) {
    return info.Initialize(m_pXmlDocumentFactory, m_pHTTPClient, m_pFaxDataAdaptor);
  }));
}
HRESULT CFaxService::GetFaxBlockListInfo(IFaxBlockListInfo** pp) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxService::GetFaxBlockListInfo");
  // Factory, client, adaptor is the argument order shared by the getters whose objects get a
  // document factory; keep it the same when adding another.
  return zuLog.SetResult(MakeAndHandOut<CFaxBlockListInfo>(pp, [this](CFaxBlockListInfo& info) {
    return info.Initialize(m_pXmlDocumentFactory, m_pHTTPClient, m_pFaxDataAdaptor);
  }));
}
HRESULT CFaxService::GetFaxCallerIdInfo(IFaxCallerIdInfo** pp) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxService::GetFaxCallerIdInfo");
  // Only the adaptor is passed, as for the activity log.
  return zuLog.SetResult(
      MakeAndHandOut<CFaxCallerIdInfo>(pp, [this](CFaxCallerIdInfo& info) { return info.Initialize(m_pFaxDataAdaptor); }));
}
HRESULT CFaxService::GetFaxPhoneBookInfo(IFaxPhoneBookInfo** pp) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxService::GetFaxPhoneBookInfo");
  // The phone book needs all three: the factory and the adaptor to build a document, the client to
  // send it. Its Initialize answers E_INVALIDARG when one is null, and then the new object is
  // destroyed and the caller gets no phone book.
  return zuLog.SetResult(MakeAndHandOut<CFaxPhoneBookInfo>(pp, [this](CFaxPhoneBookInfo& info) {
    return info.Initialize(m_pXmlDocumentFactory, m_pHTTPClient, m_pFaxDataAdaptor);
  }));
}
HRESULT CFaxService::GetFaxForwardingInfo(IFaxForwardingInfo** pp) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxService::GetFaxForwardingInfo");
  return zuLog.SetResult(MakeAndHandOut<CFaxForwardingInfo>(pp, [this](CFaxForwardingInfo& info) {
    return info.Initialize(m_pXmlDocumentFactory, m_pHTTPClient, m_pFaxDataAdaptor);
  }));
}
HRESULT CFaxService::GetVEDRAAddressBookInfo(IVedraAddressBookInfo** pp) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxService::GetVEDRAAddressBookInfo");
  return zuLog.SetResult(MakeAndHandOut<CVedraAddressBookInfo>(pp, [this](CVedraAddressBookInfo& info) {
    return info.Initialize(m_pXmlDocumentFactory, m_pHTTPClient, m_pFaxDataAdaptor);
  }));
}

HRESULT CFaxService::GetFaxUploadInfo(IFaxUploadInfo** ppInfo) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxService::GetFaxUploadInfo");
  // Nothing is cached between calls: asking twice gives two separate objects, each with a
  // reference that the caller has to release.
  return zuLog.SetResult(MakeAndHandOut<CFaxUploadInfo>(ppInfo, [this](CFaxUploadInfo& info) {
    return info.Initialize(m_pXmlDocumentFactory, m_pHTTPClient, m_pFaxDataAdaptor);
  }));
}

HRESULT CFaxService::GetProductStatusInfo(IProductStatusInfo** ppInfo) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxService::GetProductStatusInfo");
  // Status gets the client and the adaptor but no document factory.
  return zuLog.SetResult(MakeAndHandOut<CProductStatusInfo>(
      ppInfo, [this](CProductStatusInfo& info) { return info.Initialize(m_pHTTPClient, m_pFaxDataAdaptor); }));
}

HRESULT CFaxService::GetFaxTestInfo(IFaxTestInfo** ppInfo) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxService::GetFaxTestInfo");
  return zuLog.SetResult(
      MakeAndHandOut<CFaxTestInfo>(ppInfo, [this](CFaxTestInfo& info) { return info.Initialize(m_pFaxDataAdaptor); }));
}

}  // namespace ZuDeviceModel
