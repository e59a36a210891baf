#pragma once
// The spooler-side job and the status monitor reach devices as the port monitor does: from the first call on,
// the discovery client and the communication-server connection of this process create the classes that
// "PortMonitorDiscoveryObj" and "PortMonitorCommunicationObj" name. There is no way back.
namespace ZuDeviceModel {

void SwitchToPortMonitorMode();

}  // namespace ZuDeviceModel
