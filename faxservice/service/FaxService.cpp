#include "faxservice/service/FaxService.h"

#include <cstdarg>
#include <new>

#include "faxservice/service/FaxLogInfo.h"
#include "faxservice/service/FaxTestInfo.h"
#include "faxservice/service/FaxUploadInfo.h"
#include "faxservice/service/HandOut.h"
#include "faxservice/service/ProductStatusInfo.h"
#include "faxservice/service/VEDRA1_0FaxJobFactory.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {
namespace {

// The getters of objects this service does not build yet.
template <class T>
HRESULT NotBuilt(T** pp) {
  if (pp != nullptr) *pp = nullptr;
  return E_NOTIMPL;
}

}  // namespace

void ServiceTrace(DWORD dwLevel, const WCHAR* pszFormat, ...) {
  ZuLogging::CLogModule* pModule = ZuLogModule();
  if (pModule == nullptr) return;
  va_list args;
  va_start(args, pszFormat);
  pModule->TraceFormatV(nullptr, dwLevel, pszFormat, args);
  va_end(args);
}

CFaxService::~CFaxService() { ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxService::~CFaxService"); }

IFaxJobFactory* CFaxService::CreateJobFactory(ZuDeviceManager::IDevice* pDevice) {
  return Create_VEDRA_Fax_JobFactory(pDevice);
}

HRESULT CFaxService::GetJobFactory(IFaxJobFactory** ppFactory, DWORD) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxService::GetJobFactory");
  if (ppFactory == nullptr) return zuLog.SetResult(E_INVALIDARG);
  *ppFactory = CreateJobFactory(m_pDevice);
  if (*ppFactory == nullptr) return S_OK;
  if (m_pXmlDocumentCache == nullptr || m_pXmlDocumentFactory == nullptr) return zuLog.SetResult(E_FAIL);
  return zuLog.SetResult((*ppFactory)->Initialize(m_pXmlDocumentFactory, m_pXmlDocumentCache, m_pHTTPClient));
}

HRESULT CFaxService::GetFaxLogInfo(IFaxLogInfo** ppLog, DWORD) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxService::GetFaxLogInfo");
  if (ppLog == nullptr) return zuLog.SetResult(E_INVALIDARG);
  *ppLog = nullptr;
  CFaxLogInfo* pInfo = nullptr;
  try {
    pInfo = new CFaxLogInfo();
  } catch (const std::bad_alloc&) {
    return zuLog.SetResult(E_OUTOFMEMORY);
  }
  pInfo->AddRef();
  HRESULT hr = pInfo->Initialize(m_pFaxDataAdaptor);
  if (SUCCEEDED(hr)) {
    auto* pView = dynamic_cast<IFaxLogInfo*>(static_cast<IDisposable*>(pInfo));
    if (pView != nullptr) {
      pView->AddRef();
      *ppLog = pView;
      hr = S_OK;
    } else {
      hr = E_NOINTERFACE;
    }
  }
  pInfo->Dispose();
  return zuLog.SetResult(hr);
}

HRESULT CFaxService::SetEWSCredentials(std::u16string wsUserName, std::u16string wsPassword) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxService::SetEWSCredentials");
  if (m_pHTTPClient != nullptr) {
    m_pHTTPClient->SetUserName(wsUserName.c_str());
    m_pHTTPClient->SetPassword(wsPassword.c_str());
  }
  return S_OK;
}

HRESULT CFaxService::GetCapabilities(IFaxCapabilities** ppCapabilities) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxService::GetCapabilities");
  return zuLog.SetResult(ppCapabilities == nullptr ? E_INVALIDARG : E_NOTIMPL);
}

HRESULT CFaxService::GetVEDRAAddressBookCapabilities(IVedraAddressBookCapabilities** ppCapabilities) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxService::GetVEDRAAddressBookCapabilities");
  return zuLog.SetResult(ppCapabilities == nullptr ? E_INVALIDARG : E_NOTIMPL);
}

HRESULT CFaxService::GetFaxSetupWizardInfo(IFaxSetupWizardInfo** pp) { return NotBuilt(pp); }
HRESULT CFaxService::GetFaxBlockListInfo(IFaxBlockListInfo** pp) { return NotBuilt(pp); }
HRESULT CFaxService::GetFaxCallerIdInfo(IFaxCallerIdInfo** pp) { return NotBuilt(pp); }
HRESULT CFaxService::GetFaxPhoneBookInfo(IFaxPhoneBookInfo** pp) { return NotBuilt(pp); }
HRESULT CFaxService::GetProductInfo(IProductInfo** pp) { return NotBuilt(pp); }
HRESULT CFaxService::GetProductSettings(IProductSettings** pp) { return NotBuilt(pp); }
HRESULT CFaxService::GetFaxForwardingInfo(IFaxForwardingInfo** pp) { return NotBuilt(pp); }
HRESULT CFaxService::GetVEDRAAddressBookInfo(IVedraAddressBookInfo** pp) { return NotBuilt(pp); }

HRESULT CFaxService::GetFaxUploadInfo(IFaxUploadInfo** ppInfo) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxService::GetFaxUploadInfo");
  if (ppInfo == nullptr) return zuLog.SetResult(E_INVALIDARG);
  *ppInfo = nullptr;
  CFaxUploadInfo* pInfo = new (std::nothrow) CFaxUploadInfo();
  if (pInfo == nullptr) return zuLog.SetResult(E_OUTOFMEMORY);
  return zuLog.SetResult(HandOut(pInfo, ppInfo, [this](CFaxUploadInfo* p) {
    return p->Initialize(m_pXmlDocumentFactory, m_pHTTPClient, m_pFaxDataAdaptor);
  }));
}

HRESULT CFaxService::GetProductStatusInfo(IProductStatusInfo** ppInfo) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxService::GetProductStatusInfo");
  if (ppInfo == nullptr) return zuLog.SetResult(E_INVALIDARG);
  *ppInfo = nullptr;
  CProductStatusInfo* pInfo = new (std::nothrow) CProductStatusInfo();
  if (pInfo == nullptr) return zuLog.SetResult(E_OUTOFMEMORY);
  return zuLog.SetResult(HandOut(pInfo, ppInfo, [this](CProductStatusInfo* p) {
    return p->Initialize(m_pHTTPClient, m_pFaxDataAdaptor);
  }));
}

HRESULT CFaxService::GetFaxTestInfo(IFaxTestInfo** ppInfo) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxService::GetFaxTestInfo");
  if (ppInfo == nullptr) return zuLog.SetResult(E_INVALIDARG);
  *ppInfo = nullptr;
  CFaxTestInfo* pInfo = new (std::nothrow) CFaxTestInfo();
  if (pInfo == nullptr) return zuLog.SetResult(E_OUTOFMEMORY);
  return zuLog.SetResult(HandOut(pInfo, ppInfo, [this](CFaxTestInfo* p) { return p->Initialize(m_pFaxDataAdaptor); }));
}

}  // namespace ZuDeviceModel
