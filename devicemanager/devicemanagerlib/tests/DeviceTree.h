/*
 * Builds a USB multifunction printer node by node: the composite device, its print interface, the
 * printer node below that and, if wanted, a scanner interface. The nodes are tied together by the
 * parent ID prefixes within their instance IDs and by one container ID. AddUSBPrinterWithScanner
 * builds on AddCompositePrinter and adds driver keys, a port name and device interface paths. The
 * helpers use ASSERT_EQ and return void, so a failed step ends the helper but not the test that
 * called it.
 */
#pragma once
// A composite USB printer in the device tree, as the tests of the device nodes and the queue utilities use it.
#include <gtest/gtest.h>

#include <string>

#include "platform/setupapi/DevTreeFixture.h"

namespace ZuDeviceManagerTest {

constexpr const char16_t* kComposite = u"USB\\VID_1234&PID_5678\\SER123";
// The last part begins with the composite node's parent ID prefix "7&1a2b3c4d&0", which is what
// makes this node its child. The case differs, so a match has to ignore it.
constexpr const char16_t* kInterface = u"USB\\VID_1234&PID_5678&MI_00\\7&1A2B3C4D&0&0000";
constexpr const char16_t* kPrintNode = u"USBPRINT\\CorvoZ_100\\8&2B3C4D5E&0&USB001";
constexpr const char16_t* kContainer = u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
constexpr const char16_t* kUsbClass = u"{36FC9E60-C465-11CF-8056-444553540000}";
constexpr const char16_t* kPrinterClass = u"{4D36E979-E325-11CE-BFC1-08002BE10318}";

// bRestartOnInterface: removing the interface node asks for a restart.
inline void AddCompositePrinter(bool bRestartOnInterface = false) {
  zu::devtree::NodeSpec composite;
  composite.wsId = kComposite;
  composite.hardwareIds = {u"USB\\VID_1234&PID_5678&REV_0100", u"USB\\VID_1234&PID_5678"};
  composite.wsClassGuid = kUsbClass;
  // Must agree with the start of the last part of kInterface and kScanNode, or the children no
  // longer point to this node.
  composite.wsParentIdPrefix = u"7&1a2b3c4d&0";
  composite.wsContainerId = kContainer;
  ASSERT_EQ(zu::devtree::AddNode(composite), 0u);

  zu::devtree::NodeSpec iface;
  iface.wsId = kInterface;
  iface.hardwareIds = {u"USB\\VID_1234&PID_5678&MI_00"};
  iface.wsClassGuid = kUsbClass;
  // Does the same one level down: kPrintNode ends in "8&2B3C4D5E&0&USB001".
  iface.wsParentIdPrefix = u"8&2b3c4d5e&0";
  iface.wsContainerId = kContainer;
  iface.bRemoveNeedsRestart = bRestartOnInterface;
  ASSERT_EQ(zu::devtree::AddNode(iface), 0u);

  zu::devtree::NodeSpec print;
  print.wsId = kPrintNode;
  print.hardwareIds = {u"USBPRINT\\CorvoZ_100D0A1"};
  // The general ID, without the ending that the hardware ID carries. GiveDriver records this one
  // as the ID that the print driver matched.
  print.compatibleIds = {u"USBPRINT\\CorvoZ_100"};
  print.wsClassGuid = kPrinterClass;
  print.wsDriver = u"{4D36E979-E325-11CE-BFC1-08002BE10318}\\0003";
  print.wsFriendlyName = u"Office Printer";
  print.wsContainerId = kContainer;
  ASSERT_EQ(zu::devtree::AddNode(print), 0u);
}

// Shares the parent prefix with kInterface and differs in "MI_01" and the final "0001", so both
// are children of one composite device.
constexpr const char16_t* kScanNode = u"USB\\VID_1234&PID_5678&MI_01\\7&1A2B3C4D&0&0001";
constexpr const char16_t* kImageClass = u"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}";
// A device interface path is the instance ID in small letters with "#" for each backslash,
// followed by the GUID of the interface class. It has to follow kInterface if that changes.
constexpr const char16_t* kPrintPath =
    u"\\\\?\\usb#vid_1234&pid_5678&mi_00#7&1a2b3c4d&0&0000#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
constexpr const char16_t* kScanPath =
    u"\\\\?\\usb#vid_1234&pid_5678&mi_01#7&1a2b3c4d&0&0001#{6bdd1fc6-810f-11d0-bec7-08002be2092f}";
constexpr const char16_t* kPrintDriver = u"Corvo Z 100 PCL";

// Gives the node a driver key whose "DriverDesc" is the text (no text: a key without it).
inline void GiveDriver(const std::u16string& wsNode, const std::u16string& wsKey, const std::u16string& wsHardwareId,
                const std::u16string& wsDesc) {
  // The node only names its driver key; the description and the matched ID are values of that key.
  // A wrong wsKey would therefore leave the node without a description.
  ASSERT_EQ(zu::devtree::SetNodeText(wsNode, u"Driver", wsKey), 0u);
  ASSERT_EQ(zu::devtree::SetDriverValue(wsKey, u"MatchingDeviceId", wsHardwareId), 0u);
  if (!wsDesc.empty()) {
    ASSERT_EQ(zu::devtree::SetDriverValue(wsKey, u"DriverDesc", wsDesc), 0u);
  }
}

// The composite printer with drivers for its nodes, its print interface, and a scanner interface node beside it.
inline void AddUSBPrinterWithScanner() {
  // Comes first because the drivers, the port name and the interface below are attached to nodes
  // it creates.
  AddCompositePrinter();
  GiveDriver(kComposite, u"{36FC9E60-C465-11CF-8056-444553540000}\\0001", u"USB\\VID_1234&PID_5678",
             u"USB Composite Device");
  GiveDriver(kInterface, u"{36FC9E60-C465-11CF-8056-444553540000}\\0002", u"USB\\VID_1234&PID_5678&MI_00",
             u"USB Printing Support");
  // The key is the one AddCompositePrinter already gave the printer node, so this fills in its
  // values and does not move the node to another key.
  GiveDriver(kPrintNode, u"{4D36E979-E325-11CE-BFC1-08002BE10318}\\0003", u"USBPRINT\\CorvoZ_100", kPrintDriver);
  // The same port name as at the end of kPrintNode.
  ASSERT_EQ(zu::devtree::SetDeviceParameter(kPrintNode, u"PortName", u"USB001"), 0u);
  // The interface belongs to the USB interface node and not to the printer node below it.
  ASSERT_EQ(zu::devtree::AddInterface(kInterface, u"{28D78FAD-5A12-11D1-AE5B-0000F803A8C2}", kPrintPath), 0u);
  zu::devtree::NodeSpec scan;
  scan.wsId = kScanNode;
  scan.hardwareIds = {u"USB\\VID_1234&PID_5678&MI_01"};
  scan.wsClassGuid = kImageClass;
  scan.wsContainerId = kContainer;
  ASSERT_EQ(zu::devtree::AddNode(scan), 0u);
  GiveDriver(kScanNode, u"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\0000", u"USB\\VID_1234&PID_5678&MI_01",
             u"Corvo Z 100 Scan");
  ASSERT_EQ(zu::devtree::AddInterface(kScanNode, kImageClass, kScanPath), 0u);
}

}  // namespace ZuDeviceManagerTest
