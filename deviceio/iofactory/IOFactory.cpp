#include "deviceio/iofactory/IOFactory.h"

#include <new>

#include "deviceio/IONetwork/IONetwork.h"

namespace ZuIOStack {

IDeviceConnection* CreateNetworkConnection(bool bSecure) {
  if (bSecure) return nullptr;
  return new (std::nothrow) CIONetwork();
}

}  // namespace ZuIOStack
