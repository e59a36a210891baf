#pragma once
// The one way the configuration objects write FaxConfigDyn: a PUT with a sender of the call's own, after the
// connection's read and write time-outs are set to 30 s (they stay so).
#include "datamodel/documents/XmlDocument.h"
#include "datamodel/documents/XmlDocumentFactory.h"
#include "deviceio/httpclient/HTTPClient.h"
#include "foundation/utils/Progress.h"

namespace ZuDeviceModel {

constexpr DWORD kConfigSaveTimeout = 30000;
// An object used before it was given what it needs.
constexpr HRESULT ZU_E_NOT_INITIALIZED = static_cast<HRESULT>(0x83E8E8F9);

class CFaxDataAdaptor;

// What the writing objects hold, one reference each: Initialize of the setup-wizard and forwarding objects
// (E_INVALIDARG when one is null) and their destructors (HTTP client, data adaptor, factory, in that order).
HRESULT KeepWriterMembers(IXmlDocumentFactory* pFactory, ZuIOStack::IHTTPClient* pHTTPClient,
                          CFaxDataAdaptor* pDataAdaptor, IXmlDocumentFactory*& rFactory,
                          ZuIOStack::IHTTPClient*& rHTTPClient, CFaxDataAdaptor*& rDataAdaptor);
void ReleaseWriterMembers(IXmlDocumentFactory*& rFactory, ZuIOStack::IHTTPClient*& rHTTPClient,
                          CFaxDataAdaptor*& rDataAdaptor);

// Sends the document and releases it, whatever the outcome.
HRESULT PutFaxConfigDyn(ZuIOStack::IHTTPClient* pHTTPClient, IXmlDocument* pDocument, ZuUtils::IProgress* pProgress);

}  // namespace ZuDeviceModel
