#pragma once
// A composite USB printer in the device tree, as the tests of the device nodes and the queue utilities use it.
#include <gtest/gtest.h>

#include <string>

#include "platform/setupapi/DevTreeFixture.h"

namespace ZuDeviceManagerTest {

constexpr const char16_t* kComposite = u"USB\\VID_1234&PID_5678\\SER123";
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
  composite.wsParentIdPrefix = u"7&1a2b3c4d&0";
  composite.wsContainerId = kContainer;
  ASSERT_EQ(zu::devtree::AddNode(composite), 0u);

  zu::devtree::NodeSpec iface;
  iface.wsId = kInterface;
  iface.hardwareIds = {u"USB\\VID_1234&PID_5678&MI_00"};
  iface.wsClassGuid = kUsbClass;
  iface.wsParentIdPrefix = u"8&2b3c4d5e&0";
  iface.wsContainerId = kContainer;
  iface.bRemoveNeedsRestart = bRestartOnInterface;
  ASSERT_EQ(zu::devtree::AddNode(iface), 0u);

  zu::devtree::NodeSpec print;
  print.wsId = kPrintNode;
  print.hardwareIds = {u"USBPRINT\\CorvoZ_100D0A1"};
  print.compatibleIds = {u"USBPRINT\\CorvoZ_100"};
  print.wsClassGuid = kPrinterClass;
  print.wsDriver = u"{4D36E979-E325-11CE-BFC1-08002BE10318}\\0003";
  print.wsFriendlyName = u"Office Printer";
  print.wsContainerId = kContainer;
  ASSERT_EQ(zu::devtree::AddNode(print), 0u);
}

}  // namespace ZuDeviceManagerTest
