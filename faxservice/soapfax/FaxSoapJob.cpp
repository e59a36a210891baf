/*
 * Sends a fax over the device's SOAP service by steering one CCorvoSoapWrapper and turning its
 * results into a few general HRESULTs. Initialize comes first, because it makes the client and
 * gives it the device's address and HTTP client. StartFax then opens the session and the job, each
 * page needs SendFaxPageConfig before SendFaxPageImage, and EndFax closes the job and the session.
 * Phone number, resolution and page layout are kept in members between these calls. Many methods
 * return S_OK without doing anything while there is no client, but EndFax fails then.
 */
#include "faxservice/soapfax/FaxSoapJob.h"

#include "datamodel/cache/XmlDocumentCache.h"
#include "datamodel/documents/XmlDocumentFactory.h"
#include "deviceio/httpclient/HTTPClient.h"
#include "devicemanager/devicemanagerlib/Device.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/ProgressAggregator.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxSoapLib);

namespace ZuDeviceModel {

// Maps the job's resolution setting to the client's scale of 0 to 2: setting 2 gives 1, settings 3
// and 4 both give 2, and any other value falls back to 0.
DWORD SoapResolutionOfSetting(DWORD dwSetting) {
  switch (dwSetting) {
    case 2: return 1;
    case 3:
    case 4: return 2;
    default: return 0;
  }
}

// Picks the same 0 to 2 scale from a page's real DPI. Both axes must match: 200 x 200 gives 1, but
// 200 x 100 gives 0.
DWORD SoapResolutionOfPage(const FaxPageConfig& config) {
  if (config.m_nHorizontalDPI == 300 && config.m_nVerticalDPI == 300) return 2;
  if (config.m_nHorizontalDPI == 200 && config.m_nVerticalDPI == 200) return 1;
  return 0;
}

CFaxSoapJob::CFaxSoapJob(ZuDeviceManager::IDevice* pDevice) : m_pDevice(pDevice) {}

// Gives back the references Initialize took. The constructor takes none on the device, so none is
// released here.
CFaxSoapJob::~CFaxSoapJob() {
  if (m_pIXmlDocumentFactory) m_pIXmlDocumentFactory->Dispose();
  if (m_pCache) m_pCache->Dispose();
  if (m_pHttpClient) m_pHttpClient->Dispose();
}

std::unique_ptr<ZuFaxSoap::CCorvoSoapWrapper> CFaxSoapJob::NewSoapClient() {
  return std::make_unique<ZuFaxSoap::CCorvoSoapWrapper>();
}

HRESULT CFaxSoapJob::Initialize(IXmlDocumentFactory* pFactory, IXmlDocumentCache* pCache,
                                ZuIOStack::IHTTPClient* pHttpClient) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxSoapJob::Initialize");
  // AddRef comes before Dispose so that passing the object already held cannot drop its last
  // reference. A null argument just releases the old object and leaves the member null.
  auto keep = [](auto*& member, auto* p) {
    if (p) p->AddRef();
    if (member) member->Dispose();
    member = p;
  };
  keep(m_pIXmlDocumentFactory, pFactory);
  keep(m_pCache, pCache);
  keep(m_pHttpClient, pHttpClient);
  // The job's state and the station come from the fax data adaptor, which the XML job shares; the SOAP road
  // needs neither to send.
  HRESULT hr = S_OK;
  // A repeated call replaces the three references above but keeps the existing client and does not
  // configure it again.
  if (m_pSoapClient) return S_OK;
  if (!m_pDevice) return zuLog.SetResult(ZU_E_FAXJOB_NO_DEVICE);
  m_pSoapClient = NewSoapClient();
  switch (m_pDevice->GetConnectionType()) {
    case ZuDeviceManager::kConnectionNetwork: {
      ZuDeviceManager::INetworkDevice* pNet = nullptr;
      if (SUCCEEDED(m_pDevice->GetNetworkDevice(&pNet)) && pNet) {
        m_pSoapClient->SetIp(pNet->GetIPAddress());
        m_pSoapClient->SetHttpClient(m_pHttpClient, ZuFaxSoap::kSoapConnectionNetwork);
      }
      break;
    }
    case ZuDeviceManager::kConnectionUSB: {
      ZuDeviceManager::IUSBDevice* pUsb = nullptr;
      if (SUCCEEDED(m_pDevice->GetUSBDevice(&pUsb)) && pUsb) {
        ZuDeviceManager::IDeviceFunction* pFunction = nullptr;
        // Over USB the address belongs to the laser fax function, not to the device as a whole, so
        // a device without that function makes Initialize fail.
        if (SUCCEEDED(m_pDevice->GetFunction(ZuDeviceManager::kFunctionLaserFax, &pFunction)) && pFunction) {
          m_pSoapClient->SetIp(pFunction->GetAddress());
          m_pSoapClient->SetHttpClient(m_pHttpClient, ZuFaxSoap::kSoapConnectionUsb);
        } else {
          hr = ZU_E_SOAP_NO_FAX_FUNCTION;
        }
      }
      break;
    }
    default:
      break;
  }
  return zuLog.SetResult(hr);
}

// Opens no session and sends nothing; StartFax does that.
HRESULT CFaxSoapJob::Start(ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxSoapJob::Start");
  ZuUtils::CProgressAggregator progress(pProgress, 1);
  return S_OK;
}

HRESULT CFaxSoapJob::get_FaxTxPhoneNumber(std::u16string& ws) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxSoapJob::get_FaxTxPhoneNumber");
  ws = m_wsFaxNumber;
  return S_OK;
}

// Call this after Initialize and before StartFax: the client receives the number only here, and
// only if it already exists.
HRESULT CFaxSoapJob::set_FaxTxPhoneNumber(const std::u16string& ws) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxSoapJob::set_FaxTxPhoneNumber");
  m_wsFaxNumber = ws;
  if (m_pSoapClient) m_pSoapClient->SetFaxNumber(ws);
  return S_OK;
}

HRESULT CFaxSoapJob::get_NumPages(DWORD& n) {
  n = m_nNumPages;
  return S_OK;
}

HRESULT CFaxSoapJob::set_NumPages(DWORD n) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxSoapJob::set_NumPages");
  m_nNumPages = n;
  return S_OK;
}

// Leaves ws as the caller passed it when there is no client or the client has no ticket yet, and
// still returns S_OK.
HRESULT CFaxSoapJob::get_JobUri(std::u16string& ws) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxSoapJob::get_JobUri");
  if (m_pSoapClient) m_pSoapClient->GetJobUid(ws);
  return S_OK;
}

// Only stored here; StartFax converts it and hands it to the client, so a change after StartFax
// does not reach the job.
HRESULT CFaxSoapJob::set_FaxResolution(DWORD n) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxSoapJob::set_FaxResolution");
  m_nResolution = n;
  return S_OK;
}

HRESULT CFaxSoapJob::get_DovecastJobStatus(DovecastJobStatus& status) {
  status = m_JobStatus;
  return S_OK;
}

HRESULT CFaxSoapJob::get_FaxJobState(DWORD& n) {
  n = m_nJobState;
  return S_OK;
}

// The SOAP road has no device status to read: the status stays as it was made, without tokens.
HRESULT CFaxSoapJob::get_FaxTxPageState(std::u16string& ws) {
  ws.clear();
  return S_OK;
}

HRESULT CFaxSoapJob::get_FaxTxErrorStatus(std::u16string& ws) {
  ws.clear();
  return S_OK;
}

// InitSoap must succeed before BeginJob. If BeginJob fails, the session is closed here, so the
// caller has no EndFax to make.
HRESULT CFaxSoapJob::StartFax() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxSoapJob::StartFax");
  if (!m_pSoapClient) return S_OK;
  if (FAILED(m_pSoapClient->InitSoap())) return zuLog.SetResult(E_FAIL);
  m_pSoapClient->SetFaxResolution(SoapResolutionOfSetting(m_nResolution));
  const HRESULT hr = m_pSoapClient->BeginJob();
  if (FAILED(hr)) {
    m_pSoapClient->DeInitSoap();
    // A busy device is the one failure callers can tell apart, as E_ACCESSDENIED; all others
    // become E_FAIL.
    return zuLog.SetResult(hr == ZuFaxSoap::ZU_E_SOAP_DEVICE_BUSY ? E_ACCESSDENIED : E_FAIL);
  }
  return S_OK;
}

HRESULT CFaxSoapJob::EndFax() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxSoapJob::EndFax");
  if (!m_pSoapClient) return zuLog.SetResult(E_FAIL);
  // The result is saved first because the session is closed whether or not the job ended well.
  const HRESULT hr = m_pSoapClient->EndJob();
  m_pSoapClient->DeInitSoap();
  return zuLog.SetResult(FAILED(hr) ? E_FAIL : S_OK);
}

// Unlike the other steps, this passes the client's own error code through. It leaves the session
// open; EndFax closes it.
HRESULT CFaxSoapJob::CancelFax() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxSoapJob::CancelFax");
  ZU_LOG(ZuLogging::kLogInfo, u"Cancel Fax");
  if (!m_pSoapClient) return S_OK;
  return zuLog.SetResult(m_pSoapClient->CancelJob());
}

HRESULT CFaxSoapJob::SendFaxPageConfig(const std::u16string&, const FaxPageConfig* pConfig) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxSoapJob::SendFaxPageConfig");
  ZU_LOG(ZuLogging::kLogInfo, u"Send Fax Page Config");
  // The copy stays in force for later pages until another configuration arrives; a null pointer
  // keeps the previous one.
  if (pConfig) m_PageConfig = *pConfig;
  return S_OK;
}

// The page is read from the file named by wsResource; the byte buffer and its length are ignored.
// Height and resolution come from the last SendFaxPageConfig, so that call must come first.
HRESULT CFaxSoapJob::SendFaxPageImage(const std::u16string& wsResource, const BYTE*, DWORD) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxSoapJob::SendFaxPageImage");
  ZU_LOG(ZuLogging::kLogInfo, u"Send Fax Image");
  if (!m_pSoapClient) return S_OK;
  m_pSoapClient->SetFaxResolution(SoapResolutionOfPage(m_PageConfig));
  if (FAILED(m_pSoapClient->DownloadPage(wsResource, m_PageConfig.m_nHeight))) return zuLog.SetResult(E_FAIL);
  return S_OK;
}

HRESULT CFaxSoapJob::CheckJobStatus(const std::u16string&) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxSoapJob::CheckJobStatus");
  m_nJobState = kJobProcessing;
  return zuLog.SetResult(E_NOTIMPL);
}

HRESULT CFaxSoapJob::get_StationInfo(std::u16string&, std::u16string&) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxSoapJob::get_StationInfo");
  return zuLog.SetResult(E_NOTIMPL);
}

// Replaces the client's address, for USB devices only. The return value 1 means nothing was
// changed; it still passes SUCCEEDED, so callers must compare with S_OK.
HRESULT CFaxSoapJob::set_DeviceAddress(const std::u16string& wsAddress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxSoapJob::set_DeviceAddress");
  if (!m_pSoapClient || wsAddress.empty() || !m_pDevice) return 1;
  if (m_pDevice->GetConnectionType() != ZuDeviceManager::kConnectionUSB) return 1;
  // Cuts off a port: "host:8295" becomes "host". Without a colon, find returns npos and substr
  // keeps the whole text.
  m_pSoapClient->SetIp(wsAddress.substr(0, wsAddress.find(u':')));
  return S_OK;
}

}  // namespace ZuDeviceModel
