/*
 * Checks how a fixture text becomes nodes and interfaces, and which targets the emulator accepts
 * for them. The shipped file is loaded and its parsed values compared; short broken texts go
 * straight to the parser, which must fail with a telling message. The target checks build an
 * emulator on a parsed fixture but do not plug it in, so they need no peer.
 */
#include "sim/usb/UsbFixture.h"

#include <gtest/gtest.h>

#include "platform/testing/TestRoot.h"
#include "sim/usb/UsbEmulator.h"

namespace ZuUsbSim {
namespace {

TEST(UsbFixture, TheShippedDevice) {
  UsbFixture fixture;
  std::string error;
  ASSERT_TRUE(LoadFixture(zu::testing::SourceDir() + "/../fixtures/corvo-usb.ini", fixture, error)) << error;
  ASSERT_EQ(fixture.nodes.size(), 4u);
  ASSERT_EQ(fixture.interfaces.size(), 3u);
  EXPECT_EQ(fixture.nodes[0].wsId, u"USB\\VID_AAAA&PID_BBBB\\SN");
  EXPECT_EQ(fixture.nodes[0].hardwareIds.size(), 2u);
  EXPECT_EQ(fixture.extras[0].dwordParams, (std::vector<std::pair<std::u16string, DWORD>>{{u"REST", 1}}));
  EXPECT_EQ(fixture.interfaces[1].wsNode, u"USB\\VID_AAAA&PID_BBBB&MI_00\\7&aaaa&0&0000");
  EXPECT_EQ(fixture.interfaces[1].target, "http");
}

TEST(UsbFixture, RefusedTexts) {
  // Each text has one fault. For example, 0x1FFFFFFFF needs 33 bits, one more than a DWORD holds,
  // and an iface line needs a path and a target after the class.
  struct Case {
    const char* text;
    const char* error;  // part of the message
  } cases[] = {
      {"", "no [node ID]"},
      {"class = {X}\n", "line 1: a value before the first [node ID]"},
      {"[node USB\\ONLYTWO]\n", "line 1: not a device instance identifier"},
      {"[node A\\B\\C\\D]\n", "not a device instance identifier"},
      {"[device]\n", "a section is [node ID]"},
      {"[node A\\B\\C]\nnonsense\n", "line 2: expected KEY = VALUE"},
      {"[node A\\B\\C]\ncolour = red\n", "line 2: unknown key"},
      {"[node A\\B\\C]\ndword REST = many\n", "unknown key or bad value"},
      {"[node A\\B\\C]\nconfig = 0x1FFFFFFFF\n", "bad value"},
      {"[node A\\B\\C]\niface = {G} C:\\not\\a\\device http\n", "bad value"},
      {"[node A\\B\\C]\niface = {G} \\\\?\\usb#x\n", "bad value"},
      {"[node A\\B\\C]\nparam  = x\n", "bad value"},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so a message left from the case before cannot satisfy the search below.
    UsbFixture fixture;
    std::string error;
    EXPECT_FALSE(ParseFixture(c.text, fixture, error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
  }
}

TEST(UsbFixture, TargetsAreLoopbackOnly) {
  UsbFixture fixture;
  std::string error;
  ASSERT_TRUE(ParseFixture("[node A\\B\\C]\niface = {G} \\\\?\\usb#x#{g} http\n", fixture, error)) << error;
  struct Case {
    Targets targets;
    bool accepted;
  } cases[] = {
      {{"127.0.0.5:8080", ""}, true},
      {{"[::1]:8080", ""}, true},
      {{"10.0.0.5:80", ""}, false},
      {{"localhost:80", ""}, false},
      {{"127.0.0.1:0", ""}, false},
      {{"127.0.0.1:70000", ""}, false},
      {{"", ""}, false},
  };
  for (const Case& c : cases) {
    CUsbEmulator emulator(fixture, c.targets, nullptr);
    EXPECT_EQ(emulator.CheckTargets(error), c.accepted) << c.targets.http;
  }
}

}  // namespace
}  // namespace ZuUsbSim
