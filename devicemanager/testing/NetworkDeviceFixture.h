#pragma once
// Set-up shared by the network device tests: a product of its own, an empty folder of device files, no reported
// devices, and helpers for device files, port keys, printer nodes and print queues.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"
#include "devicemanager/devicemanagerlib/DeviceManagerTesting.h"
#include "devicemanager/testing/DiscoveryFixture.h"
#include "devicemanager/devicemanagerlib/DiscoveredDevice.h"
#include "devicemanager/devicemanagerlib/NetworkDevice.h"
#include "foundation/utils/FileUtils.h"
#include "foundation/utils/IniFile.h"
#include "foundation/utils/OSVersion.h"
#include "foundation/utils/PathUtils.h"
#include "foundation/utils/SxSConfig.h"
#include "platform/base/Utf.h"
#include "platform/registry/Registry.h"
#include "platform/setupapi/DevTreeFixture.h"
#include "platform/spooler/SpoolCommands.h"
#include "platform/spooler/Spooler.h"
#include "platform/testing/TestRoot.h"
#include "devicemanager/testing/QueueFixture.h"

namespace ZuDeviceManagerTest {

constexpr const char16_t* kProductFolder = u"C:\\Program Files\\Corvo\\CorvoFaxTest";
constexpr const char16_t* kGuid = u"urn:uuid:12345678-1234-1234-1234-123456789abc";
constexpr const char16_t* kPrinterNode = u"ROOT\\PRINTER\\0000";
constexpr const char16_t* kPrinterDriverKey = u"{4D36E979-E325-11CE-BFC1-08002BE10318}\\0007";

// An address as a device file and a search report hold it, and the REST port apart: "127.0.0.5:8080" gives
// "127.0.0.5" and "8080", "[::1]:80" gives "::1" and "80"; without a port the port is empty.
inline std::u16string HostOf(const std::u16string& wsAddress, std::u16string* pwsPort = nullptr) {
  std::u16string wsHost = wsAddress, wsPort;
  if (!wsAddress.empty() && wsAddress[0] == u'[') {
    const size_t close = wsAddress.find(u']');
    if (close != std::u16string::npos) {
      wsHost = wsAddress.substr(1, close - 1);
      if (close + 1 < wsAddress.size() && wsAddress[close + 1] == u':') wsPort = wsAddress.substr(close + 2);
    }
  } else if (wsAddress.find(u':') == wsAddress.rfind(u':') && wsAddress.find(u':') != std::u16string::npos) {
    wsHost = wsAddress.substr(0, wsAddress.find(u':'));
    wsPort = wsAddress.substr(wsAddress.find(u':') + 1);
  }
  if (pwsPort != nullptr) *pwsPort = wsPort;
  return wsHost;
}

// The demonstration's device CN12345 as the discovery stand-in reports it, at that address (its host; a port given
// with it is the device file's [ConfigInfo] PortNumber, see WriteDemoFile).
inline void ReportDemoDevice(const std::u16string& wsIPAddress, const char16_t* pszIdentifier = kGuid) {
  ZuDiscoveryList::ReportedDevice reported;
  reported.wsIdentifier = pszIdentifier;
  reported.wsIPAddress = HostOf(wsIPAddress);
  reported.wsSerialNumber = u"CN12345";
  reported.wsModelName = u"Model Z 100";
  reported.dwFunctions = 16;
  reported.dwNetworkType = 1;
  ASSERT_TRUE(ZuDeviceManager::testing::AddReportedDevice(reported));
}

class NetworkDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("ZU_OS_VERSION");
    ZuUtils::ResetOSVersionForTesting();
    ZuDeviceManager::testing::ResetLibrary();
    ASSERT_EQ(ZuDeviceManager::InitDeviceManagerLib(), S_OK);
    ZuUtils::CSxSConfig::ResetForTesting();
    ZuUtils::CSxSConfig::SetProductFolder(kProductFolder);
    ASSERT_EQ(ZuUtils::CPathUtils::CreatePathHierarchy(kProductFolder), S_OK);
    ZuUtils::CFileUtils::DeleteFileW(ZuUtils::CSxSConfig::GetConfigFilePath());
    ZuDeviceManager::testing::ForgetNetworkDevicesFolder();
    m_wsFolder = ZuDeviceManager::GetNetworkDevicesFolder();
    ASSERT_FALSE(m_wsFolder.empty());
    ZuUtils::CFileUtils::DeleteDirectory(m_wsFolder, true);
    ZuDiscoveryList::RemoveDeviceList();
    ZuDiscoveryList::RemoveSearchLog();
    std::u16string wsPorts = ZuDeviceManager::kTcpPortsKey;
    wsPorts.pop_back();
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, wsPorts.c_str());
    std::string message;
    zu::spool::RemovePrinterCommand(u"Office Z 100", message);
  }
  void TearDown() override {
    unsetenv("ZU_OS_VERSION");
    ZuUtils::ResetOSVersionForTesting();
    ZuUtils::CSxSConfig::ResetForTesting();
    ZuDeviceManager::testing::ResetLibrary();
  }

  void SetConfig(const char16_t* pszKey, const char16_t* pszValue) {
    ZuUtils::CIniFile ini;
    ASSERT_TRUE(ini.SetFileName(ZuUtils::CSxSConfig::GetConfigFilePath()));
    ASSERT_TRUE(ini.WriteString(u"DeviceInfo", pszKey, pszValue));
    ZuUtils::CSxSConfig::ResetForTesting();
    ZuUtils::CSxSConfig::SetProductFolder(kProductFolder);
  }

  std::u16string FilePath(const std::u16string& wsName) {
    return ZuUtils::CPathUtils::CombinePath(m_wsFolder, wsName + u".ini");
  }
  // The Linux path of a Windows path on drive C:.
  static std::string LinuxPath(const std::u16string& wsPath) {
    std::string s = zu::ToUtf8(wsPath.substr(3));
    for (char& c : s)
      if (c == '\\') c = '/';
    return zu::testing::Root() + "/c/" + s;
  }

  void Write(const std::u16string& wsName, const char16_t* pszSection, const char16_t* pszKey,
             const std::u16string& wsValue) {
    ASSERT_EQ(ZuUtils::CPathUtils::CreatePathHierarchy(m_wsFolder), S_OK);
    ZuUtils::CIniFile ini;
    ASSERT_TRUE(ini.SetFileName(FilePath(wsName)));
    ASSERT_TRUE(ini.WriteString(pszSection, pszKey, wsValue));
  }

  // The demonstration's CN12345.ini: identity, the three flags, a printer node and the REST port. An address
  // given with a port is written as the device's file holds it: the address, and the port in [ConfigInfo].
  void WriteDemoFile(const std::u16string& wsIPAddress = u"127.0.0.5") {
    std::u16string wsPort;
    const std::u16string wsHost = HostOf(wsIPAddress, &wsPort);
    Write(u"CN12345", u"DeviceInfo", u"SerialNumber", u"CN12345");
    Write(u"CN12345", u"DeviceInfo", u"ModelName", u"Model Z 100");
    Write(u"CN12345", u"DeviceInfo", u"GUID", kGuid);
    Write(u"CN12345", u"DeviceInfo", u"IPAddress", wsHost);
    Write(u"CN12345", u"DeviceInfo", u"OffSubNet", u"false");
    Write(u"CN12345", u"DeviceInfo", u"MulticastEnabled", u"true");
    Write(u"CN12345", u"DeviceInfo", u"DefaultToSearchByIP", u"true");
    Write(u"CN12345", u"PrinterInfo", u"DeviceInstanceId", kPrinterNode);
    Write(u"CN12345", u"ConfigInfo", u"PortNumber", wsPort.empty() ? u"8080" : wsPort);
  }

  // A software printer node with a driver description, the node parameters given.
  void AddPrinterNode(const std::u16string& wsSerial, const std::u16string& wsPortName) {
    zu::devtree::NodeSpec node;
    node.wsId = kPrinterNode;
    node.hardwareIds = {u"CorvoZ100_Network"};
    node.wsClassGuid = u"{4D36E979-E325-11CE-BFC1-08002BE10318}";
    node.wsDriver = kPrinterDriverKey;
    ASSERT_EQ(zu::devtree::AddNode(node), 0u);
    ASSERT_EQ(zu::devtree::SetDriverValue(kPrinterDriverKey, u"MatchingDeviceId", u"CorvoZ100_Network"), 0u);
    ASSERT_EQ(zu::devtree::SetDriverValue(kPrinterDriverKey, u"DriverDesc", u"Corvo Z 100 PCL"), 0u);
    ASSERT_EQ(zu::devtree::SetDeviceParameter(kPrinterNode, u"SerialNumber", wsSerial), 0u);
    ASSERT_EQ(zu::devtree::SetDeviceParameter(kPrinterNode, u"PortName", wsPortName), 0u);
  }

  // A print queue whose printer data names the node.
  static void AddQueue(const std::u16string& wsQueue, const std::u16string& wsNode) {
    AddQueueOfNode(wsQueue, u"Corvo Z 100 PCL", u"IP_127.0.0.5", wsNode);
  }

  // A port key of the TCP/IP port monitor with the values given (empty ones left out).
  static void AddPortKey(const std::u16string& wsPort, const std::u16string& wsIP, const std::u16string& wsHost) {
    const std::u16string wsKey = ZuDeviceManager::kTcpPortsKey + wsPort;
    HKEY hKey = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, wsKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey,
                              nullptr),
              0);
    for (auto [pszName, wsValue] : {std::pair{u"IPAddress", wsIP}, std::pair{u"HostName", wsHost}}) {
      if (wsValue.empty()) continue;
      RegSetValueExW(hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(wsValue.c_str()),
                     static_cast<DWORD>((wsValue.size() + 1) * 2));
    }
    RegCloseKey(hKey);
  }

  std::u16string m_wsFolder;
};

inline ZuDiscoveryList::ReportedDevice Reported(const std::u16string& wsSerial, const std::u16string& wsIPAddress) {
  ZuDiscoveryList::ReportedDevice d;
  d.wsIdentifier = kGuid;
  d.wsMAC = u"00:11:22:33:44:55";
  d.wsHostName = u"corvo-z100";
  d.wsIPAddress = wsIPAddress;
  d.wsManufacturer = u"Corvo";
  d.wsModelName = u"Z 100";
  d.wsSerialNumber = wsSerial;
  d.dwFunctions = 0x31;
  d.dwNetworkType = 1;
  return d;
}

}  // namespace ZuDeviceManagerTest
