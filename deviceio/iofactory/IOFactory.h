#pragma once
// Creation of the connections: the one to a device of the device manager, and the network connection that the
// HTTP client and the SOAP client use.
#include <vector>

#include "deviceio/iocommon/DeviceConnection.h"

namespace ZuIOStack {

// A new, uninitialised communication-server connection without a reference (the caller initialises it and adds
// one), which falls back to HTTPS when secure and to the socket connection otherwise; null when memory runs out.
IDeviceConnection* CreateNetworkConnection(bool bSecure);

class CIOFactory {
 public:
  CIOFactory() = delete;

  // An initialised connection of the device's kind with one reference, or null (no device, a kind without a
  // transport, a failed Initialize). A network device that is not installed is reached at its IP address alone;
  // any other is bound to the device and the function types.
  static IDeviceConnection* CreateDeviceConnection(ZuDeviceManager::IDevice* pDevice,
                                                   const std::vector<DWORD>& functionTypes);
};

}  // namespace ZuIOStack
