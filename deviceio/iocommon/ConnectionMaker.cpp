#include "deviceio/iocommon/ConnectionMaker.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace ZuIOStack {
namespace {

constinit std::atomic<NetworkConnectionMaker> g_pfnMaker{nullptr};

}  // namespace

// Makers fill themselves in before main, in no fixed order: two in one program would leave it to the link order
// which one the client uses, so that is refused outright.
void SetNetworkConnectionMaker(NetworkConnectionMaker pfnMaker) {
  NetworkConnectionMaker pfnEarlier = g_pfnMaker.exchange(pfnMaker);
  if (pfnEarlier != nullptr && pfnEarlier != pfnMaker) {
    std::fputs("two network connection makers are linked into this program (the factory's and a test's): link one\n",
               stderr);
    std::abort();
  }
}

NetworkConnectionMaker ReplaceNetworkConnectionMaker(NetworkConnectionMaker pfnMaker) {
  return g_pfnMaker.exchange(pfnMaker);
}

IDeviceConnection* MakeNetworkConnection(bool bSecure) {
  NetworkConnectionMaker pfnMaker = g_pfnMaker;
  return pfnMaker ? pfnMaker(bSecure) : nullptr;
}

}  // namespace ZuIOStack
