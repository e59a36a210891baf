#pragma once
// The device a USB emulator plays: its device-tree nodes and their device interfaces, read from a fixture file.
//
//   # a comment
//   [node USB\VID_AAAA&PID_BBBB\SN]          a node (device instance identifier)
//   class = {36FC9E60-C465-11CF-8056-444553540000}
//   hwid = USB\VID_AAAA&PID_BBBB             repeatable; so is compat
//   prefix = 7&aaaa&0                        ParentIdPrefix: the nodes below it carry it in their identifiers
//   container = {GUID}   driver = {CLASS}\0001   name = TEXT   desc = TEXT   config = FLAGS
//   param NAME = TEXT    dword NAME = N      device parameters (REG_SZ, REG_DWORD)
//   value NAME = TEXT                        a REG_SZ of the node's key
//   drivervalue NAME = TEXT                  a value of the node's driver key ("DriverDesc", "ModelName" ...)
//   iface = {CLASS-GUID} PATH TARGET         a device interface; TARGET: http, soap or HOST:PORT
#include <string>
#include <vector>

#include "platform/setupapi/DevTreeFixture.h"

namespace ZuUsbSim {

struct InterfaceSpec {
  std::u16string wsNode;
  std::u16string wsClassGuid;
  std::u16string wsPath;
  std::string target;  // "http", "soap" or "HOST:PORT"
};

struct NodeExtras {
  std::vector<std::pair<std::u16string, std::u16string>> params, values, driverValues;
  std::vector<std::pair<std::u16string, DWORD>> dwordParams;
};

struct UsbFixture {
  std::vector<zu::devtree::NodeSpec> nodes;
  std::vector<NodeExtras> extras;  // one per node
  std::vector<InterfaceSpec> interfaces;
};

// Reads the fixture; false with a message naming the line.
bool LoadFixture(const std::string& path, UsbFixture& fixture, std::string& error);
bool ParseFixture(const std::string& text, UsbFixture& fixture, std::string& error);

// Puts the nodes and interfaces into the device tree (present), or marks them present or not, or removes them.
// Each returns 0 or the first Win32 error.
DWORD AddToTree(const UsbFixture& fixture);
DWORD SetPresent(const UsbFixture& fixture, bool bPresent);
DWORD RemoveFromTree(const UsbFixture& fixture);

}  // namespace ZuUsbSim
