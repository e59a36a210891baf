#include "deviceio/iocommon/ConnectionMaker.h"

#include <atomic>

namespace ZuIOStack {
namespace {

constinit std::atomic<NetworkConnectionMaker> g_pfnMaker{nullptr};

}  // namespace

void SetNetworkConnectionMaker(NetworkConnectionMaker pfnMaker) { g_pfnMaker = pfnMaker; }

IDeviceConnection* MakeNetworkConnection(bool bSecure) {
  NetworkConnectionMaker pfnMaker = g_pfnMaker;
  return pfnMaker ? pfnMaker(bSecure) : nullptr;
}

}  // namespace ZuIOStack
