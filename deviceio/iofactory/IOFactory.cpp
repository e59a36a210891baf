#include "deviceio/iofactory/IOFactory.h"

#include <new>
#include <string>

#include "deviceio/iocommon/ConnectionMaker.h"
#include "deviceio/ionetworkproxy/IONetworkProxyCom.h"
#include "deviceio/iousb/IOUSB.h"
#include "deviceio/iostub/IOStub.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::IOCommon);

namespace ZuIOStack {

IDeviceConnection* CreateNetworkConnection(bool bSecure) { return new (std::nothrow) CIONetworkProxyCom(bSecure); }

// The HTTP client's maker is filled before main; every program that links this library keeps this object (the
// library's link options name the anchor below), so that a renewal finds the maker wherever the client runs.
namespace {
const bool g_bMakerFilled = (SetNetworkConnectionMaker(&CreateNetworkConnection), true);
}  // namespace

IDeviceConnection* CIOFactory::CreateDeviceConnection(ZuDeviceManager::IDevice* pDevice,
                                                      const std::vector<DWORD>& functionTypes) {
  ZU_LOG_FUNCTION(u"ZuIOStack::CIOFactory::CreateDeviceConnection");
  if (pDevice == nullptr) return nullptr;
  IDeviceConnection* pConnection = nullptr;
  try {
    std::u16string wsAddress;
    switch (pDevice->GetConnectionType()) {
      case ZuDeviceManager::kConnectionNetwork: {
        pConnection = CreateNetworkConnection(pDevice->GetSecure());
        ZuDeviceManager::INetworkDevice* pNetwork = nullptr;
        if (!pDevice->IsInstalled() && pDevice->GetNetworkDevice(&pNetwork) == S_OK && pNetwork != nullptr)
          wsAddress = pNetwork->GetIPAddress();
        break;
      }
      case ZuDeviceManager::kConnectionTestStub:
        pConnection = new (std::nothrow) ZuTest::CIOStub();
        break;
      case ZuDeviceManager::kConnectionUSB:
        pConnection = new (std::nothrow) CIOUSB();
        break;
      default:
        break;
    }
    if (pConnection == nullptr) return nullptr;
    const HRESULT hr = wsAddress.empty() ? pConnection->Initialize(pDevice, functionTypes)
                                         : pConnection->Initialize(wsAddress.c_str());
    if (FAILED(hr)) {
      delete pConnection;
      return nullptr;
    }
    pConnection->AddRef();
    return pConnection;
  } catch (...) {
    // A connection whose initialisation did not complete is of no use to the caller.
    delete pConnection;
    return nullptr;
  }
}

}  // namespace ZuIOStack

extern "C" const bool zu_iofactory_fills_connection_maker = ZuIOStack::g_bMakerFilled;
