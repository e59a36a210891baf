/*
 * Forwards one call to two process-wide switches, discovery first, then the network proxy, and
 * reports no result.
 */
#include "faxservice/servicemodellib/PortMonitorMode.h"

#include "deviceio/ionetworkproxy/IONetworkProxyCom.h"
#include "devicemanager/discoverylibproxy/DiscoveryLib.h"

namespace ZuDeviceModel {

void SwitchToPortMonitorMode() {
  ZuDiscovery::SetPortMonitorMode();
  ZuIOStack::CIONetworkProxyCom::SetPortMonitorMode();
}

}  // namespace ZuDeviceModel
