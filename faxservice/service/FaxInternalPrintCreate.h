#pragma once
// Creates the internal-print object, initialised, with one reference on its interface for the caller. Kept apart
// from the class so that its creators need not see the device-job declarations of its base.
#include <set>

#include "faxservice/servicemodellib/FaxInternalPrint.h"

namespace ZuDeviceManager {
class IDevice;
}
namespace ZuIOStack {
class IHTTPClient;
}

namespace ZuDeviceModel {

class IXmlDocumentFactory;
class IXmlDocumentCache;

HRESULT CreateFaxInternalPrint(const std::set<DWORD>& pages, ZuDeviceManager::IDevice* pDevice,
                               IXmlDocumentFactory* pFactory, IXmlDocumentCache* pCache,
                               ZuIOStack::IHTTPClient* pClient, IFaxInternalPrint** ppPrint);

}  // namespace ZuDeviceModel
