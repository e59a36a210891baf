#include "deviceio/iofactory/IOFactory.h"

#include <new>

#include "deviceio/IONetwork/IOSecure.h"

namespace ZuIOStack {

IDeviceConnection* CreateNetworkConnection(bool bSecure) {
  if (bSecure) return new (std::nothrow) CIOSecureNetwork();
  return new (std::nothrow) CIONetwork();
}

}  // namespace ZuIOStack
