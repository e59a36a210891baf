#pragma once
// The maker of the network connections that the HTTP client opens on its own: a renewal after the device closes
// its side, a redirection to HTTPS. The connections are made above the client (iofactory), which fills the maker
// when its library is linked; the client only asks for one.
#include "deviceio/iocommon/DeviceConnection.h"

namespace ZuIOStack {

// A new, uninitialised network connection without a reference, secure (HTTPS) or not; null when it cannot be made.
using NetworkConnectionMaker = IDeviceConnection* (*)(bool bSecure);

// Set once per program, before main; a second, different maker ends the program with a message.
void SetNetworkConnectionMaker(NetworkConnectionMaker pfnMaker);

// Puts a maker in place of the one set, on purpose (a test's stand-in for a while); answers the one it replaced.
NetworkConnectionMaker ReplaceNetworkConnectionMaker(NetworkConnectionMaker pfnMaker);

// The maker's connection; null when no maker is set or it made none.
IDeviceConnection* MakeNetworkConnection(bool bSecure);

}  // namespace ZuIOStack
