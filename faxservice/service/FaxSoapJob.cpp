/*
 * Sends a fax through a SOAP client while keeping the interface of a fax job. Initialize keeps the
 * shared objects, builds a data adaptor when there is a cache, and points the client at the device
 * by its connection type. StartFax then opens the session and begins the job, each page is sent as
 * a configuration followed by an image, and EndFax ends the job and closes the session. Job state
 * and station details do not use the SOAP client; they are read through the data adaptor.
 */
#include "faxservice/service/FaxSoapJob.h"

#include <new>

#include "stdsoap2.h"

#include "datamodel/cache/XmlDocumentCache.h"
#include "datamodel/documents/XmlDocumentFactory.h"
#include "deviceio/httpclient/HTTPClient.h"
#include "devicemanager/devicemanagerlib/Device.h"
#include "faxservice/service/FaxDataAdaptor.h"
#include "faxservice/service/HandOut.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/ProgressAggregator.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxSoapLib);

namespace ZuDeviceModel {

// The input numbering differs from the result's: setting 2 becomes 1, settings 3 and 4 both become
// 2, and 0, 1 or 5 become 0.
DWORD SoapResolutionOfSetting(DWORD dwSetting) {
  switch (dwSetting) {
    case 2:
      return 1;
    case 3:
    case 4:
      return 2;
    default:
      return 0;
  }
}

// Both directions must match exactly: 300 x 300 gives 2 and 200 x 200 gives 1, but a mixed 300 x
// 200 page falls through to 0.
DWORD SoapResolutionOfPage(const FaxPageConfig& config) {
  if (config.m_nHorizontalDPI == 300 && config.m_nVerticalDPI == 300) return 2;
  if (config.m_nHorizontalDPI == 200 && config.m_nVerticalDPI == 200) return 1;
  return 0;
}

CFaxSoapJob::CFaxSoapJob(ZuDeviceManager::IDevice* pDevice)
    : IServiceJobImpl(kJobType, kFaxJobName), m_pDevice(pDevice) {}

CFaxSoapJob::~CFaxSoapJob() {
  ReplaceHeld<IXmlDocumentFactory>(m_pIXmlDocumentFactory, nullptr);
  ReplaceHeld<IXmlDocumentCache>(m_pCache, nullptr);
  ReplaceHeld<ZuIOStack::IHTTPClient>(m_pHttpClient, nullptr);
  ReplaceHeld<CFaxDataAdaptor>(m_pFaxDataAdaptor, nullptr);
}

// Initialize calls this rather than the constructor, so an override in a derived class takes
// effect.
std::unique_ptr<ZuFaxSoap::CCorvoSoapWrapper> CFaxSoapJob::NewSoapClient() {
  return std::make_unique<ZuFaxSoap::CCorvoSoapWrapper>();
}

HRESULT CFaxSoapJob::Initialize(IXmlDocumentFactory* pFactory, IXmlDocumentCache* pCache,
                                ZuIOStack::IHTTPClient* pHttpClient) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxSoapJob::Initialize");
  ReplaceHeld(m_pIXmlDocumentFactory, pFactory);
  ReplaceHeld(m_pCache, pCache);
  ReplaceHeld(m_pHttpClient, pHttpClient);
  // The job's state and the station come from a data adaptor as the XML job builds it; sending needs neither.
  HRESULT hr = S_OK;
  // A failed adaptor does not stop the set-up. Its code is kept in hr and returned at the end,
  // after the SOAP client has been configured.
  if (pCache) hr = MakeJobDataAdaptor(pCache, nullptr, m_pFaxDataAdaptor, u"CFaxSoapJob");
  // An existing client keeps its configuration; a repeated call only replaces the held objects
  // and, with a cache, goes through the adaptor step again.
  if (m_pSoapClient) return zuLog.SetResult(S_OK);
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
        // Over USB the address comes from the device's fax function, not from the device itself.
        // Without that function the result is ZU_E_SOAP_NO_FAX_FUNCTION, which replaces any code
        // left by the adaptor.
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

// Sends nothing: the transfer is driven by StartFax, the page calls and EndFax.
HRESULT CFaxSoapJob::Start(ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxSoapJob::Start");
  ZuUtils::CProgressAggregator progress(pProgress, 1);
  return S_OK;
}

// The ticket always stores the number, but the client gets it only if it exists already.
// Initialize does not pass on a number stored earlier, so set the number after Initialize.
HRESULT CFaxSoapJob::set_FaxTxPhoneNumber(const std::u16string& ws) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxSoapJob::set_FaxTxPhoneNumber");
  CFaxJobTicket::set_FaxTxPhoneNumber(ws);
  if (m_pSoapClient) m_pSoapClient->SetFaxNumber(ws);
  return S_OK;
}

HRESULT CFaxSoapJob::get_JobUri(std::u16string& ws) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxSoapJob::get_JobUri");
  if (m_pSoapClient) m_pSoapClient->GetJobUid(ws);
  return S_OK;
}

// A device that answered BeginJob with a fault or an HTTP error status refused the job; one that was not reached
// or did not answer gives E_FAIL, so that the sender waits for it rather than counting an attempt.
HRESULT CFaxSoapJob::RefusalOrFailure(HRESULT hrBegin) const {
  const struct soap* pSoap = m_pSoapClient->GetSoap();
  if (hrBegin != ZuFaxSoap::ZU_E_SOAP_BEGIN_FAILED || pSoap == nullptr) return E_FAIL;
  // A SOAP fault carries no HTTP status of its own here and is reported as 500. An HTTP error
  // keeps its number, so a 503 becomes ZU_E_FAXJOB_REFUSED_BASE + 503.
  if (soap_soap_error_check(pSoap->error)) return ZU_E_FAXJOB_REFUSED_BASE + 500;
  if (pSoap->error >= 400 && pSoap->error < 600) return ZU_E_FAXJOB_REFUSED_BASE + pSoap->error;
  return E_FAIL;
}

// On success the session stays open for the pages until EndFax; on a failed BeginJob it is closed
// here.
HRESULT CFaxSoapJob::StartFax() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxSoapJob::StartFax");
  if (!m_pSoapClient) return S_OK;
  if (FAILED(m_pSoapClient->InitSoap())) return zuLog.SetResult(E_FAIL);
  m_pSoapClient->SetFaxResolution(SoapResolutionOfSetting(m_nResolution));
  const HRESULT hr = m_pSoapClient->BeginJob();
  if (FAILED(hr)) {
    // The error must be mapped before DeInitSoap, because RefusalOrFailure reads it from the
    // client's soap context. A busy device is kept apart from a refusal as E_ACCESSDENIED.
    const HRESULT hrEnd = hr == ZuFaxSoap::ZU_E_SOAP_DEVICE_BUSY ? E_ACCESSDENIED : RefusalOrFailure(hr);
    m_pSoapClient->DeInitSoap();
    return zuLog.SetResult(hrEnd);
  }
  return S_OK;
}

HRESULT CFaxSoapJob::EndFax() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxSoapJob::EndFax");
  if (!m_pSoapClient) return zuLog.SetResult(E_FAIL);
  const HRESULT hr = m_pSoapClient->EndJob();
  // The session is closed whether or not EndJob succeeded, and the caller sees only E_FAIL or
  // S_OK.
  m_pSoapClient->DeInitSoap();
  return zuLog.SetResult(FAILED(hr) ? E_FAIL : S_OK);
}

HRESULT CFaxSoapJob::CancelFax() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxSoapJob::CancelFax");
  ZU_LOG(ZuLogging::kLogInfo, u"Cancel Fax");
  if (!m_pSoapClient) return S_OK;
  // The session is not closed here; that is left to EndFax.
  return zuLog.SetResult(m_pSoapClient->CancelJob());
}

HRESULT CFaxSoapJob::SendFaxPageConfig(const std::u16string&, const FaxPageConfig* pConfig) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxSoapJob::SendFaxPageConfig");
  ZU_LOG(ZuLogging::kLogInfo, u"Send Fax Page Config");
  // Only stored, for the SendFaxPageImage call that follows. A null configuration leaves the
  // previous page's values in force.
  if (pConfig) m_PageConfig = *pConfig;
  return S_OK;
}

HRESULT CFaxSoapJob::SendFaxPageImage(const std::u16string& wsResource, const BYTE*, DWORD) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxSoapJob::SendFaxPageImage");
  ZU_LOG(ZuLogging::kLogInfo, u"Send Fax Image");
  if (!m_pSoapClient) return S_OK;
  // The page's own resolution replaces the one StartFax took from the job settings. The image is
  // identified by wsResource; the byte pointer and count are ignored.
  m_pSoapClient->SetFaxResolution(SoapResolutionOfPage(m_PageConfig));
  if (FAILED(m_pSoapClient->DownloadPage(wsResource, m_PageConfig.m_nHeight))) return zuLog.SetResult(E_FAIL);
  return S_OK;
}

// Without a data adaptor (no document cache) there is nothing to read: E_UNEXPECTED, as a service without one.
HRESULT CFaxSoapJob::CheckJobStatus(const std::u16string& wsJobUri) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxSoapJob::CheckJobStatus");
  // Set first, so that a job without an adaptor still reads as processing rather than keeping an
  // old state.
  m_dwJobState = kJobProcessing;
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetFaxJobStateAndDovecastStatus(wsJobUri, &m_dwJobState, &m_JobStatus));
}

HRESULT CFaxSoapJob::get_StationInfo(std::u16string& wsName, std::u16string& wsNumber) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxSoapJob::get_StationInfo");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  HRESULT hr = m_pFaxDataAdaptor->GetCompanyName(&wsName);
  // The number is read only after the name succeeded, so a failure can leave the name filled in
  // alone.
  if (SUCCEEDED(hr)) hr = m_pFaxDataAdaptor->GetPhoneNumber(&wsNumber);
  return zuLog.SetResult(hr);
}

HRESULT CFaxSoapJob::set_DeviceAddress(const std::u16string& wsAddress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxSoapJob::set_DeviceAddress");
  if (!m_pSoapClient || wsAddress.empty() || !m_pDevice) return 1;
  if (m_pDevice->GetConnectionType() != ZuDeviceManager::kConnectionUSB) return 1;
  // "host:8080" is cut to "host". Without a colon, find returns npos and substr keeps the whole
  // text.
  m_pSoapClient->SetIp(wsAddress.substr(0, wsAddress.find(u':')));
  return S_OK;
}

}  // namespace ZuDeviceModel
