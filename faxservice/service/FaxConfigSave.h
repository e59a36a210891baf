#pragma once
// The one way the configuration objects write FaxConfigDyn: a PUT with a sender of the call's own, after the
// connection's read and write time-outs are set to 30 s (they stay so).
#include "datamodel/documents/XmlDocument.h"
#include "datamodel/documents/XmlDocumentFactory.h"
#include <functional>
#include <string>

#include "deviceio/httpclient/HTTPClient.h"
#include "deviceio/httpclient/HTTPNavigateParams.h"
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

// How a payload goes to the device: POST for an addition, PUT for a setting, PUT not draining a pending answer
// first for an entry's edit.
enum class PayloadMethod { kPost, kPut, kPutNoDrain };

// The writes of the information objects: a sender of the call's own, the connection's read and write time-outs
// set to 30 s whatever its initialisation gave, then the document sent to the URI; the document is released on
// every exit.
HRESULT SendFaxPayload(ZuIOStack::IHTTPClient* pHTTPClient, IXmlDocument* pDocument, const std::u16string& wsUri,
                       PayloadMethod method, ZuUtils::IProgress* pProgress);

// The trace lines of one write: the missing factory, the payload's call, the URL (a %s).
struct PayloadWriteLines {
  const char16_t* pszNoFactory;
  const char16_t* pszCall;
  const char16_t* pszUrl;
};

// One write of an information object: 0x83E8E8F9 without client or adaptor, E_FAIL (logged) without factory;
// else the payload is built and sent with SendFaxPayload, its code or the sender's returned.
HRESULT WriteFaxPayload(ZuIOStack::IHTTPClient* pHTTPClient, CFaxDataAdaptor* pDataAdaptor,
                        IXmlDocumentFactory* pFactory, const PayloadWriteLines& lines,
                        const std::function<HRESULT(IXmlDocument**)>& build, const std::u16string& wsUri,
                        PayloadMethod method, ZuUtils::IProgress* pProgress);

}  // namespace ZuDeviceModel
