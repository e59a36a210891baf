/*
 * Reads the fax upload settings through a shared data adaptor and writes changed ones back to the
 * device as an XML document. A read is passed straight to the adaptor. A save copies the settings
 * into a payload, has the adaptor build the document from it and PUTs that with a sender over the
 * HTTP client. Initialize must come first, since it supplies the factory, client and adaptor these
 * paths draw on.
 */
#include "faxservice/service/FaxUploadInfo.h"

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "datamodel/sender/XmlDocumentSender.h"
#include "deviceio/httpclient/HTTPClient.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {
namespace {

constexpr HRESULT kNotInitialized = ZU_HRESULT(0xE8F9);
constexpr DWORD kSenderTimeout = 30000;

}  // namespace

CFaxUploadInfo::~CFaxUploadInfo() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxUploadInfo::~CFaxUploadInfo");
  if (m_pIHTTPClient) m_pIHTTPClient->Dispose();
  if (m_pFaxDataAdaptor) m_pFaxDataAdaptor->Dispose();
  if (m_pIXmlDocumentFactory) m_pIXmlDocumentFactory->Dispose();
}

HRESULT CFaxUploadInfo::Initialize(IXmlDocumentFactory* pFactory, ZuIOStack::IHTTPClient* pClient,
                                   CFaxDataAdaptor* pDataAdaptor) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxUploadInfo::Initialize");
  if (!pFactory || !pClient || !pDataAdaptor) return zuLog.SetResult(E_INVALIDARG);
  pFactory->AddRef();
  pClient->AddRef();
  pDataAdaptor->AddRef();
  // The new objects are referenced above before the old ones are released here, so initialising
  // again with the same object cannot drop its last reference.
  if (m_pIXmlDocumentFactory) m_pIXmlDocumentFactory->Dispose();
  if (m_pIHTTPClient) m_pIHTTPClient->Dispose();
  if (m_pFaxDataAdaptor) m_pFaxDataAdaptor->Dispose();
  m_pIXmlDocumentFactory = pFactory;
  m_pIHTTPClient = pClient;
  m_pFaxDataAdaptor = pDataAdaptor;
  return S_OK;
}

HRESULT CFaxUploadInfo::GetFaxUploadInfoFromDevice(FaxUploadInfo* pInfo) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxUploadInfo::GetFaxUploadInfoFromDevice");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetFaxUploadInfoFromDevice(pInfo));
}

HRESULT CFaxUploadInfo::SaveFaxUploadInfoToDevice(FaxUploadInfo info, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxUploadInfo::SaveFaxUploadInfoToDevice");
  if (!m_pIHTTPClient || !m_pFaxDataAdaptor) return zuLog.SetResult(kNotInitialized);
  if (!m_pIXmlDocumentFactory) {
    ZU_LOG(ZuLogging::kLogError, u"CFaxJob::SaveFaxUploadSettings: m_pIXmlDocumentFactory == NULL");
    return zuLog.SetResult(E_FAIL);
  }
  FaxUploadPayload payload;
  payload.FeatureFaxUpload = info.FeatureFaxUpload;
  payload.Hostname = info.Hostname;
  payload.BackupPrint = info.BackupPrint;
  payload.IncludeBackupPrint = info.IncludeBackupPrint;
  ZU_LOG(ZuLogging::kLogInfo1, u"SaveFaxUploadSettings : Call GetFaxUploadSettingsPayload");
  IXmlDocument* pDocument = nullptr;
  HRESULT hr = m_pFaxDataAdaptor->GetFaxUploadPayload(m_pIXmlDocumentFactory, payload, &pDocument);
  if (FAILED(hr)) return zuLog.SetResult(hr);
  {
    CXmlDocumentSender sender;
    sender.SetNoAutoDelete(true);
    hr = sender.Initialize(m_pIHTTPClient);
    // A client without a connection object is accepted: no timeouts are set then, and the PUT is
    // still tried.
    if (ZuIOStack::IDeviceConnection* pConnection = m_pIHTTPClient->GetDeviceConnection()) {
      pConnection->SetReadTimeout(kSenderTimeout);
      pConnection->SetWriteTimeout(kSenderTimeout);
    }
    if (SUCCEEDED(hr)) {
      std::u16string wsETag;
      std::u16string wsLocation;
      ZuIOStack::HeaderMap headers;
      // The ETag, location and headers are taken because the call asks for them and are then
      // dropped; the caller sees just the result.
      hr = sender.PutDocument(pDocument, Resources::VedraFaxUploadDyn.Uri(), wsETag, wsLocation, headers, pProgress);
    }
  }
  // The document is released here whether the PUT succeeded or not, after the block above has
  // ended the sender that used it.
  if (pDocument) pDocument->Dispose();
  return zuLog.SetResult(hr);
}

}  // namespace ZuDeviceModel
