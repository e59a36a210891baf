#include "faxservice/service/FaxConfigSave.h"

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "datamodel/sender/XmlDocumentSender.h"
#include "faxservice/service/FaxDataAdaptor.h"

namespace ZuDeviceModel {

HRESULT KeepWriterMembers(IXmlDocumentFactory* pFactory, ZuIOStack::IHTTPClient* pHTTPClient,
                          CFaxDataAdaptor* pDataAdaptor, IXmlDocumentFactory*& rFactory,
                          ZuIOStack::IHTTPClient*& rHTTPClient, CFaxDataAdaptor*& rDataAdaptor) {
  if (!pFactory || !pHTTPClient || !pDataAdaptor) return E_INVALIDARG;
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
  rHTTPClient = nullptr;
  rDataAdaptor = nullptr;
  rFactory = nullptr;
}

HRESULT PutFaxConfigDyn(ZuIOStack::IHTTPClient* pHTTPClient, IXmlDocument* pDocument, ZuUtils::IProgress* pProgress) {
  CXmlDocumentSender sender;
  sender.SetNoAutoDelete(true);
  HRESULT hr = sender.Initialize(pHTTPClient);
  if (ZuIOStack::IDeviceConnection* pConnection = pHTTPClient->GetDeviceConnection()) {
    pConnection->SetReadTimeout(kConfigSaveTimeout);
    pConnection->SetWriteTimeout(kConfigSaveTimeout);
  }
  if (SUCCEEDED(hr)) {
    std::u16string wsETag, wsLocation;
    ZuIOStack::HeaderMap headers;
    hr = sender.PutDocument(pDocument, Resources::VedraFaxConfigDyn.Uri(), wsETag, wsLocation, headers, pProgress);
  }
  pDocument->Dispose();
  return hr;
}

}  // namespace ZuDeviceModel
