/*
 * Carries the shared part of the objects that write to the device: keeping their three counted
 * members, and building and sending a document. WriteFaxPayload checks the members, lets the
 * caller's function build the document and passes it to SendFaxPayload, which sets the time-outs,
 * picks the HTTP call and releases the document. PutFaxConfigDyn enters at that second stage with
 * a document already built.
 */
#include "faxservice/service/FaxConfigSave.h"

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "datamodel/sender/XmlDocumentSender.h"
#include "faxservice/service/FaxDataAdaptor.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

HRESULT KeepWriterMembers(IXmlDocumentFactory* pFactory, ZuIOStack::IHTTPClient* pHTTPClient,
                          CFaxDataAdaptor* pDataAdaptor, IXmlDocumentFactory*& rFactory,
                          ZuIOStack::IHTTPClient*& rHTTPClient, CFaxDataAdaptor*& rDataAdaptor) {
  if (!pFactory || !pHTTPClient || !pDataAdaptor) return E_INVALIDARG;
  // All three references are taken before the old ones go, so objects passed in again survive the
  // exchange.
  pFactory->AddRef();
  pHTTPClient->AddRef();
  pDataAdaptor->AddRef();
  ReleaseWriterMembers(rFactory, rHTTPClient, rDataAdaptor);
  rFactory = pFactory;
  rHTTPClient = pHTTPClient;
  rDataAdaptor = pDataAdaptor;
  return S_OK;
}

void ReleaseWriterMembers(IXmlDocumentFactory*& rFactory, ZuIOStack::IHTTPClient*& rHTTPClient,
                          CFaxDataAdaptor*& rDataAdaptor) {
  if (rHTTPClient) rHTTPClient->Dispose();
  if (rDataAdaptor) rDataAdaptor->Dispose();
  if (rFactory) rFactory->Dispose();
  // Cleared because the callers' members come in by reference; a second release then does nothing.
  rHTTPClient = nullptr;
  rDataAdaptor = nullptr;
  rFactory = nullptr;
}

HRESULT PutFaxConfigDyn(ZuIOStack::IHTTPClient* pHTTPClient, IXmlDocument* pDocument, ZuUtils::IProgress* pProgress) {
  return SendFaxPayload(pHTTPClient, pDocument, Resources::VedraFaxConfigDyn.Uri(), PayloadMethod::kPut, pProgress);
}

HRESULT SendFaxPayload(ZuIOStack::IHTTPClient* pHTTPClient, IXmlDocument* pDocument, const std::u16string& wsUri,
                       PayloadMethod method, ZuUtils::IProgress* pProgress) {
  CXmlDocumentSender sender;
  sender.SetNoAutoDelete(true);
  HRESULT hr = sender.Initialize(pHTTPClient);
  // Outside the success test below, so the time-outs change even when the sender failed to
  // initialise.
  if (ZuIOStack::IDeviceConnection* pConnection = pHTTPClient ? pHTTPClient->GetDeviceConnection() : nullptr) {
    pConnection->SetReadTimeout(kConfigSaveTimeout);
    pConnection->SetWriteTimeout(kConfigSaveTimeout);
  }
  if (SUCCEEDED(hr)) {
    std::u16string wsETag, wsLocation;
    ZuIOStack::HeaderMap headers;
    if (method == PayloadMethod::kPost)
      hr = sender.PostDocument(pDocument, wsUri, wsETag, wsLocation, headers, pProgress);
    else if (method == PayloadMethod::kPut)
      hr = sender.PutDocument(pDocument, wsUri, wsETag, wsLocation, headers, pProgress);
    else
      hr = sender.PutDocument(pDocument, wsUri, false, wsETag, wsLocation, headers, pProgress);
  }
  // Reached on success and failure alike. The pointer is not tested, so callers must pass a
  // document, as WriteFaxPayload makes sure below; nor may they use it afterwards unless they hold
  // another reference.
  pDocument->Dispose();
  return hr;
}

HRESULT WriteFaxPayload(ZuIOStack::IHTTPClient* pHTTPClient, CFaxDataAdaptor* pDataAdaptor,
                        IXmlDocumentFactory* pFactory, const PayloadWriteLines& lines,
                        const std::function<HRESULT(IXmlDocument**)>& build, const std::u16string& wsUri,
                        PayloadMethod method, ZuUtils::IProgress* pProgress) {
  if (!pHTTPClient || !pDataAdaptor) return ZU_E_NOT_INITIALIZED;
  if (!pFactory) {
    ZU_LOG_MODULE(ZuLogging::kLogError, lines.pszNoFactory);
    return E_FAIL;
  }
  ZU_LOG_MODULE(ZuLogging::kLogDebug, lines.pszCall);
  IXmlDocument* pDocument = nullptr;
  const HRESULT hr = build(&pDocument);
  if (FAILED(hr)) return hr;
  // A build that succeeds but yields nothing becomes an error here, since SendFaxPayload needs a
  // document to release.
  if (!pDocument) return E_ACCESSDENIED;
  ZU_LOG_MODULE(ZuLogging::kLogDebug, lines.pszUrl, wsUri.c_str());
  return SendFaxPayload(pHTTPClient, pDocument, wsUri, method, pProgress);
}

}  // namespace ZuDeviceModel
