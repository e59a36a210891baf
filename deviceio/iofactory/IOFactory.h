#pragma once
// Creation of the network connection that the HTTP client and the SOAP client use.
#include "deviceio/iocommon/DeviceConnection.h"

namespace ZuIOStack {

// A new, uninitialised network connection without a reference (the caller initialises it and adds one): the
// socket connection for secure false; null for secure true until the HTTPS connection exists, or when memory
// runs out.
IDeviceConnection* CreateNetworkConnection(bool bSecure);

}  // namespace ZuIOStack
