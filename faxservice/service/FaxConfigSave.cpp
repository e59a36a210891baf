#include "faxservice/service/FaxConfigSave.h"

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "datamodel/sender/XmlDocumentSender.h"

namespace ZuDeviceModel {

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
