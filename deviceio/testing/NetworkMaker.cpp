// The HTTP client's connection maker for the tests of the layer's own pieces, which run without the factory: the
// in-process connections that the factory's network connection falls back to without a communication server
// (HTTPS when secure, else the socket connection). Filled before main in every program that links this object.
#include <new>

#include "deviceio/IONetwork/IONetwork.h"
#include "deviceio/IONetwork/IOSecure.h"
#include "deviceio/iocommon/ConnectionMaker.h"

namespace ZuIOStack {
namespace {

IDeviceConnection* MakeInProcessConnection(bool bSecure) {
  if (bSecure) return new (std::nothrow) CIOSecureNetwork();
  return new (std::nothrow) CIONetwork();
}

const bool g_bMakerFilled = (SetNetworkConnectionMaker(&MakeInProcessConnection), true);

}  // namespace
}  // namespace ZuIOStack
