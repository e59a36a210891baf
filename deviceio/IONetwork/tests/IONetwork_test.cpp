/*
 * Checks how a connection takes its address from a string or from a device, and what it answers
 * before a socket exists. Parsed results are read back through the getters, and a fake device
 * supplies the service addresses and counts the refreshes asked of it. The two tests that call
 * Open use a host name that is not numeric, so it fails before connecting and no listener is
 * needed. A connection bound to a device can look its address up again, while one made from a
 * string has only that string, which is why cloning is tried for both.
 */
#include "deviceio/IONetwork/IONetwork.h"

#include <gtest/gtest.h>

#include <memory>

#include "devicemanager/testing/FakeDevice.h"
#include "platform/base/Utf.h"

namespace {

using namespace ZuIOStack;

// Turns a null pointer into visible text, so that a missing host or port can be compared in the
// same table as a real one.
std::string Text(LPCWSTR p) { return p ? zu::ToUtf8(p) : std::string("(null)"); }

// A missing port becomes 80. Brackets are needed only to add a port to an IPv6 address: fe80::1
// alone is taken whole as the host. A name without a dot, an unclosed bracket and an empty string
// are refused, and a refusal leaves host and port null and the family at AF_INET.
TEST(IONetwork, AddressTable) {
  const struct {
    const char16_t* address;
    HRESULT result;
    const char* host;
    const char* port;
    USHORT family;
  } cases[] = {
      {u"10.0.0.5", 0, "10.0.0.5", "80", AF_INET},
      {u"10.0.0.5:8080", 0, "10.0.0.5", "8080", AF_INET},
      {u"[fe80::1]:631", 0, "fe80::1", "631", AF_INET6},
      {u"fe80::1", 0, "fe80::1", "80", AF_INET6},
      {u"printer.local", 0, "printer.local", "80", AF_INET},
      {u"printer", IOError_Fail, "(null)", "(null)", AF_INET},
      {u"[fe80::1", IOError_Fail, "(null)", "(null)", AF_INET},
      {u"", IOError_Fail, "(null)", "(null)", AF_INET},
  };
  for (const auto& c : cases) {
    CIONetwork connection;
    EXPECT_EQ(connection.Initialize(c.address), c.result) << zu::ToUtf8(c.address);
    EXPECT_EQ(Text(connection.GetAddress()), c.host) << zu::ToUtf8(c.address);
    EXPECT_EQ(Text(connection.GetPort()), c.port) << zu::ToUtf8(c.address);
    EXPECT_EQ(connection.GetAddressFamily(), c.family) << zu::ToUtf8(c.address);
    if (c.result == 0) {
      // The service address stays as the caller wrote it, brackets and port included, with no
      // default port added.
      EXPECT_EQ(Text(connection.GetServiceAddress()), zu::ToUtf8(c.address));
    }
  }
  CIONetwork connection;
  EXPECT_EQ(connection.Initialize(nullptr), IOError_Fail);
}

TEST(IONetwork, FixedAnswers) {
  CIONetwork connection;
  EXPECT_FALSE(connection.IsHTTPCapable());
  EXPECT_EQ(connection.Navigate(nullptr, nullptr, nullptr), IOError_Fail);
  EXPECT_EQ(connection.GetConnectionType(), 2u);
  EXPECT_EQ(connection.GetOpenTimeout(), 30000u);
  EXPECT_EQ(connection.GetReadTimeout(), 30000u);
  EXPECT_EQ(connection.GetWriteTimeout(), 30000u);
  EXPECT_EQ(connection.GetReadWaitInterval(), 1000u);
  EXPECT_FALSE(connection.IsOpen());
  // Closing a connection that was never opened is not an error, so callers may close without
  // asking first.
  EXPECT_EQ(connection.Close(), 0);
  EXPECT_EQ(connection.JustClose(), 0);
  connection.SetPort(u"99");
  EXPECT_EQ(Text(connection.GetPort()), "99");
  // A null port clears the stored one instead of being ignored.
  connection.SetPort(nullptr);
  EXPECT_EQ(connection.GetPort(), nullptr);
}

// The name passes Initialize because it has a dot, but Open takes numeric addresses only. The
// failed open must not leave a session counted.
TEST(IONetwork, DottedNameFailsOpenWithoutResolving) {
  CIONetwork connection;
  ASSERT_EQ(connection.Initialize(u"printer.local"), 0);
  EXPECT_EQ(connection.Open(nullptr), IOError_Fail);
  EXPECT_FALSE(connection.HasSocket());
  EXPECT_EQ(connection.GetSessionCount(), 0);
}

TEST(IONetwork, DeviceBindingTakesTheLastMatchingService) {
  fakes::CFakeNetworkDevice device;
  device.AddFunction(ZuDeviceManager::kFunctionFax, u"127.0.0.1:7001");
  device.AddFunction(ZuDeviceManager::kFunctionRest, u"127.0.0.2:7002");
  CIONetwork connection;
  ASSERT_EQ(connection.Initialize(&device, {ZuDeviceManager::kFunctionFax, ZuDeviceManager::kFunctionScan,
                                            ZuDeviceManager::kFunctionRest}),
            0);
  EXPECT_EQ(Text(connection.GetAddress()), "127.0.0.2");
  EXPECT_EQ(Text(connection.GetPort()), "7002");
  EXPECT_EQ(Text(connection.GetServiceAddress()), "127.0.0.2:7002");
  // Rediscovery walks the services in the caller's order.
  ASSERT_EQ(connection.RediscoverDevice(nullptr), 0);
  EXPECT_EQ(device.refreshes, 1);
  // After the refresh the first service in the list that matches wins, so the same list now gives
  // the fax address.
  EXPECT_EQ(Text(connection.GetAddress()), "127.0.0.1");
  // Whatever code the device's refresh fails with, the caller is told IOError_NotAvailable.
  device.refreshResult = static_cast<HRESULT>(0x83E8FAFB);
  EXPECT_EQ(connection.RediscoverDevice(nullptr), IOError_NotAvailable);
}

// A null device, a device without the wanted function and a device that is not on the network are
// each refused. The fake is changed between the calls, so their order matters.
TEST(IONetwork, DeviceBindingFailures) {
  fakes::CFakeNetworkDevice device;
  device.AddFunction(ZuDeviceManager::kFunctionPrint, u"127.0.0.1");
  CIONetwork connection;
  EXPECT_EQ(connection.Initialize(nullptr, {1}), IOError_Fail);
  EXPECT_EQ(connection.Initialize(&device, {ZuDeviceManager::kFunctionFax}), IOError_Fail);
  device.network = false;
  EXPECT_EQ(connection.Initialize(&device, {ZuDeviceManager::kFunctionPrint}), IOError_Fail);
  device.network = true;
  // The address has no port of its own, so the device being secure decides it: 443 instead of 80.
  device.secure = true;
  ASSERT_EQ(connection.Initialize(&device, {ZuDeviceManager::kFunctionPrint}), 0);
  EXPECT_EQ(Text(connection.GetPort()), "443");
}

TEST(IONetwork, CloneKeepsDeviceOrAddressAndSecureGivesTheHttpsConnection) {
  fakes::CFakeNetworkDevice device;
  device.AddFunction(ZuDeviceManager::kFunctionFax, u"127.0.0.3:8295");
  CIONetwork bound;
  ASSERT_EQ(bound.Initialize(&device, {ZuDeviceManager::kFunctionFax}), 0);
  // Asking for a secure clone changes the type of connection, but the service address is carried
  // over unchanged, port 8295 included.
  IDeviceConnection* pSecure = bound.Clone(true);
  ASSERT_NE(pSecure, nullptr);
  EXPECT_TRUE(pSecure->IsHTTPCapable());
  EXPECT_EQ(Text(pSecure->GetServiceAddress()), "127.0.0.3:8295");
  EXPECT_EQ(pSecure->Dispose(), 0);
  IDeviceConnection* pCopy = bound.Clone(false);
  ASSERT_NE(pCopy, nullptr);
  EXPECT_EQ(Text(pCopy->GetServiceAddress()), "127.0.0.3:8295");
  EXPECT_EQ(pCopy->Dispose(), 0);

  CIONetwork plain;
  ASSERT_EQ(plain.Initialize(u"[::1]:8080"), 0);
  // There is no device to bind the copy to here, so it must get host and port from the stored
  // address.
  pCopy = plain.Clone(false);
  ASSERT_NE(pCopy, nullptr);
  EXPECT_EQ(Text(pCopy->GetAddress()), "::1");
  EXPECT_EQ(Text(pCopy->GetPort()), "8080");
  EXPECT_EQ(pCopy->Dispose(), 0);
}

TEST(IONetwork, UndiscoveredDeviceOpensItsIPAddress) {
  fakes::CFakeNetworkDevice device;
  device.AddFunction(ZuDeviceManager::kFunctionFax, u"127.0.0.1:7001");
  // The function's address is not used while the device is undiscovered. Open falls back on the
  // device's IP address instead, and since that carries no port, the result is port 80 and not
  // 7001.
  device.discovered = false;
  device.ipAddress = u"printer.local";
  CIONetwork connection;
  ASSERT_EQ(connection.Initialize(&device, {ZuDeviceManager::kFunctionFax}), 0);
  EXPECT_EQ(connection.Open(nullptr), IOError_Fail);  // not numeric: never resolved here
  // Falling back must not start a discovery.
  EXPECT_EQ(device.refreshes, 0);
  EXPECT_EQ(Text(connection.GetAddress()), "printer.local");
  EXPECT_EQ(Text(connection.GetPort()), "80");
}

}  // namespace
