/*
 * Tests how CNetworkDevice reads its description from an ini file and writes it back. The loading
 * cases put a file in place, add printer nodes and queues where needed, call Init with the serial
 * number and compare the getters and the texts of the device's functions. The saving cases go the
 * other way: they fill an object from values, save it and look at what is on disk. The OS version
 * is state shared by the whole process, so a case that depends on it sets it before its device is
 * initialised.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "devicemanager/testing/NetworkDeviceFixture.h"
#include "platform/testing/RunTool.h"

namespace ZuDeviceManager {
namespace {

using namespace ZuDeviceManagerTest;

// Picks one text of a function: 0 is the friendly name, 1 the driver name, any other value the
// address. A missing function gives a text of its own, which keeps that case apart from a function
// whose text is empty.
std::u16string FunctionText(CNetworkDevice& device, DWORD dwType, int nWhich) {
  IDeviceFunction* pFunction = nullptr;
  if (device.GetFunction(dwType, &pFunction) != S_OK) return u"<none>";
  return nWhich == 0 ? pFunction->GetFriendlyName() : nWhich == 1 ? pFunction->GetDriverName()
                                                                  : pFunction->GetAddress();
}

TEST_F(NetworkDeviceTest, InitFromItsFileTouchesNeitherPortsNorNetwork) {
  WriteDemoFile();
  AddPrinterNode(u"CN12345", u"IP_127.0.0.5");
  AddQueue(u"Office Z 100", kPrinterNode);
  // A port key of the same name would be read if the file were not taken.
  AddPortKey(u"CN12345", u"127.0.0.77", u"");

  CNetworkDevice device;
  ASSERT_EQ(device.Init(u"CN12345", nullptr, false), S_OK);
  EXPECT_TRUE(ZuDiscoveryList::ReadSearchLog().empty()) << "nothing searched";
  EXPECT_TRUE(device.IsInstalled());
  EXPECT_FALSE(device.IsOnline()) << "a file alone is no sign of life";
  EXPECT_EQ(device.GetSerialNumber(), u"CN12345");
  EXPECT_EQ(device.GetIPAddress(), u"127.0.0.5") << "the port key was not read";
  EXPECT_EQ(device.GetContainerID(), u"{12345678-1234-1234-1234-123456789abc}");
  EXPECT_EQ(FunctionText(device, kFunctionRest, 0), u"Model Z 100");
  EXPECT_EQ(FunctionText(device, kFunctionRest, 1), u"Model Z 100");
  EXPECT_EQ(FunctionText(device, kFunctionRest, 2), u"127.0.0.5:8080");
  EXPECT_EQ(FunctionText(device, kFunctionPrint, 0), u"Office Z 100");
  EXPECT_EQ(FunctionText(device, kFunctionPrint, 1), u"Corvo Z 100 PCL");
  EXPECT_EQ(FunctionText(device, kFunctionPrint, 2), u"127.0.0.5");
  EXPECT_FALSE(device.HasFunction(kFunctionFax));
  EXPECT_FALSE(device.HasFunction(kFunctionScan));
  EXPECT_FALSE(device.NeedsUpdate());
}

TEST_F(NetworkDeviceTest, RestAddressFollowsTheAddressForm) {
  const struct {
    const char16_t* ip;
    const char16_t* rest;
  } cases[] = {
      {u"127.0.0.5", u"127.0.0.5:8080"},
      {u"127.0.0.5:631", u"127.0.0.5:631"},
      {u"::1", u"[::1]:8080"},
  };
  // An address without a port gets 8080 appended and one with a port keeps it. An IPv6 address is
  // put in brackets first, so ::1 becomes [::1]:8080; otherwise its own colons could not be told
  // from the one before the port.
  for (const auto& c : cases) {
    WriteDemoFile(c.ip);
    CNetworkDevice device;
    ASSERT_EQ(device.Init(u"CN12345", nullptr, false), S_OK) << zu::ToUtf8(c.ip);
    EXPECT_EQ(FunctionText(device, kFunctionRest, 2), c.rest) << zu::ToUtf8(c.ip);
  }
  // A file whose address carries a port of its own (as older set-ups wrote it) is read as the address and that
  // port, whatever [ConfigInfo] holds; the port is never glued after another.
  const struct {
    const char16_t* ip;
    const char16_t* rest;
  } withPort[] = {{u"127.0.0.5:631", u"127.0.0.5:631"}, {u"[::1]:631", u"[::1]:631"}};
  for (const auto& c : withPort) {
    WriteDemoFile();
    Write(u"CN12345", u"DeviceInfo", u"IPAddress", c.ip);
    CNetworkDevice device;
    ASSERT_EQ(device.Init(u"CN12345", nullptr, false), S_OK) << zu::ToUtf8(c.ip);
    EXPECT_EQ(FunctionText(device, kFunctionRest, 2), c.rest) << zu::ToUtf8(c.ip);
  }
}

TEST_F(NetworkDeviceTest, RequiredKeysAndNetworkType) {
  WriteDemoFile();
  Write(u"CN12345", u"DeviceInfo", u"NetworkType", u"wireless");
  {
    CNetworkDevice device;
    ASSERT_EQ(device.Init(u"CN12345", nullptr, false), S_OK);
    EXPECT_EQ(device.GetNetworkType(), 2u) << "compared without regard to case";
  }
  ZuUtils::CIniFile ini;
  ASSERT_TRUE(ini.SetFileName(FilePath(u"CN12345")));
  ASSERT_TRUE(ini.DeleteValue(u"DeviceInfo", u"NetworkType"));
  {
    CNetworkDevice device;
    ASSERT_EQ(device.Init(u"CN12345", nullptr, false), S_OK);
    EXPECT_EQ(device.GetNetworkType(), 0u);
  }
  // Unlike NetworkType, this key is required and Init fails without it. The object is not cleared
  // on failure, so a caller must go by the result and not by a getter that happens to be filled.
  ASSERT_TRUE(ini.DeleteValue(u"DeviceInfo", u"DefaultToSearchByIP"));
  CNetworkDevice device;
  EXPECT_EQ(device.Init(u"CN12345", nullptr, false), ZU_E_DM_NOT_FOUND);
  EXPECT_EQ(device.GetSerialNumber(), u"CN12345") << "what was read before the missing key stays";
  EXPECT_EQ(device.GetContainerID(), u"");
}

// The node carries the serial number OTHER9 but a port for this device's address. Versions 6.3 and
// 10.0 take it as this device's; 6.1 and 6.0 refuse it and ask for an update. 6.0 also leaves the
// container ID empty, though the file is the same in each pass.
TEST_F(NetworkDeviceTest, PrinterNodeOfAnotherDeviceByVersion) {
  WriteDemoFile();
  AddPrinterNode(u"OTHER9", u"IP_127.0.0.5");
  AddQueue(u"Office Z 100", kPrinterNode);
  const struct {
    const char* version;
    bool kept;
    const char16_t* container;
  } cases[] = {
      {"6.1", false, u"{12345678-1234-1234-1234-123456789abc}"},
      {"10.0", true, u"{12345678-1234-1234-1234-123456789abc}"},
      {"6.3", true, u"{12345678-1234-1234-1234-123456789abc}"},
      {"6.0", false, u""},
  };
  for (const auto& c : cases) {
    setenv("ZU_OS_VERSION", c.version, 1);
    // The reset has to follow setenv and come before Init, so that a version remembered from the
    // previous pass is not used again.
    ZuUtils::ResetOSVersionForTesting();
    CNetworkDevice device;
    ASSERT_EQ(device.Init(u"CN12345", nullptr, false), S_OK) << c.version;
    EXPECT_EQ(device.NeedsUpdate(), !c.kept) << c.version;
    // A refused node leaves the print function in place with empty texts; the function itself does
    // not disappear.
    EXPECT_EQ(FunctionText(device, kFunctionPrint, 0), c.kept ? u"Office Z 100" : u"") << c.version;
    EXPECT_EQ(FunctionText(device, kFunctionPrint, 1), c.kept ? u"Corvo Z 100 PCL" : u"") << c.version;
    EXPECT_EQ(device.GetContainerID(), c.container) << c.version;
  }
}

// Again a node of OTHER9 under 6.1, which refused such a node in the test before. Here its port
// name is the serial number CN12345, and that is enough to make it this device's.
TEST_F(NetworkDeviceTest, PrinterNodeBelongsThroughItsPortName) {
  WriteDemoFile();
  AddPrinterNode(u"OTHER9", u"CN12345");
  setenv("ZU_OS_VERSION", "6.1", 1);
  ZuUtils::ResetOSVersionForTesting();
  CNetworkDevice device;
  ASSERT_EQ(device.Init(u"CN12345", nullptr, false), S_OK);
  EXPECT_FALSE(device.NeedsUpdate());
  EXPECT_EQ(FunctionText(device, kFunctionPrint, 1), u"Corvo Z 100 PCL");
}

TEST_F(NetworkDeviceTest, SaveWritesANewFileThatPythonReads) {
  CNetworkDevice device;
  ASSERT_EQ(device.InitFromFile(FilePath(u"CN12345").c_str(), nullptr, nullptr), ZU_E_DM_NOT_FOUND);
  ASSERT_EQ(device.InitFromIP(u"127.0.0.5", u"Model Z 100", u"CN12345"), S_OK);
  EXPECT_FALSE(device.SaveDeviceInfo()) << "no GUID yet";
  EXPECT_FALSE(std::filesystem::exists(LinuxPath(FilePath(u"CN12345"))));
  // The GUID is given bare; the container ID shows it in braces and the file with urn:uuid: in
  // front.
  ASSERT_EQ(device.UpdateDeviceInfo(u"12345678-1234-1234-1234-123456789abc"), S_OK);
  EXPECT_FALSE(device.SaveDeviceInfo()) << "UpdateDeviceInfo empties the address";
  ASSERT_EQ(device.SetIPAddress(u"127.0.0.5"), S_OK);
  ASSERT_EQ(device.SetHostName(u"corvo-z100"), S_OK);
  ASSERT_TRUE(device.SaveDeviceInfo());
  EXPECT_TRUE(device.IsInstalled());
  EXPECT_EQ(device.GetContainerID(), u"{12345678-1234-1234-1234-123456789abc}");

  const std::string path = LinuxPath(FilePath(u"CN12345"));
  const std::string bytes = zu::testing::ReadWholeFile(path);
  // The comparison is byte for byte, which fixes the key order, the CRLF line ends and what is
  // written for values not given: an empty MAC and NetworkType=Unknown.
  EXPECT_EQ(bytes,
            "[DeviceInfo]\r\nSerialNumber=CN12345\r\nModelName=Model Z 100\r\n"
            "GUID=urn:uuid:12345678-1234-1234-1234-123456789abc\r\nMAC=\r\nHostName=corvo-z100\r\n"
            "IPAddress=127.0.0.5\r\nNetworkType=Unknown\r\nOffSubNet=false\r\nMulticastEnabled=true\r\n"
            "DefaultToSearchByIP=true\r\n");

  // By default configparser lowers key names; setting optionxform to str leaves them as written.
  const char* script =
      "import configparser,sys\n"
      "c=configparser.ConfigParser()\n"
      "c.optionxform=str\n"
      "c.read(sys.argv[1])\n"
      "d=c['DeviceInfo']\n"
      "print(d['SerialNumber'],d['GUID'],d['IPAddress'],d['MulticastEnabled'],sep='|')\n";
  const zu::testing::ToolOutcome python = zu::testing::RunTool("/usr/bin/python3", {"-c", script, path});
  ASSERT_EQ(python.exit, 0) << python.err;
  EXPECT_EQ(python.out, "CN12345|urn:uuid:12345678-1234-1234-1234-123456789abc|127.0.0.5|true\n");

  // The setter writes to the file at once, with no call of SaveDeviceInfo.
  device.SetMulticastEnabled(false);
  std::string expected = bytes;
  // 21 is the length of MulticastEnabled=true: 16 for the name, 1 for the equals sign and 4 for
  // the value.
  expected.replace(expected.find("MulticastEnabled=true"), 21, "MulticastEnabled=false");
  EXPECT_EQ(zu::testing::ReadWholeFile(path), expected) << "one line changed";
  device.SetDefaultToSearchByIP(false);
  EXPECT_EQ(zu::testing::ReadWholeFile(path), expected) << "SetDefaultToSearchByIP writes nothing";
}

TEST_F(NetworkDeviceTest, SaveRefusesAnIncompleteDescription) {
  const struct {
    const char* name;
    const char16_t* serial;
    const char16_t* model;
  } cases[] = {{"no serial", u"", u"Model Z 100"}, {"no model", u"CN12345", u""}};
  // Each report lacks one thing, serial number or model, while GUID and address are given. The
  // results of InitFromFile and Init are not checked, as what counts is that no file appears.
  for (const auto& c : cases) {
    CNetworkDevice device;
    device.InitFromFile(FilePath(u"CN12345").c_str(), nullptr, nullptr);
    ZuDiscovery::CDiscoveredDevice report(kGuid, u"", u"", u"127.0.0.5", u"", c.model, c.serial, 0, 1);
    device.Init(&report, nullptr);
    EXPECT_FALSE(device.SaveDeviceInfo()) << c.name;
  }
  EXPECT_FALSE(std::filesystem::exists(LinuxPath(FilePath(u"CN12345"))));
}

TEST_F(NetworkDeviceTest, NamesThatNameNoFile) {
  // A file beside the folder that a name climbing out of it would reach.
  const std::u16string wsOutside = ZuUtils::CPathUtils::CombinePath(ZuUtils::CPathUtils::StripFilename(m_wsFolder),
                                                                    u"x.ini");
  // The folder must exist for the is_empty check at the end, which throws on a missing path.
  ASSERT_EQ(ZuUtils::CPathUtils::CreatePathHierarchy(m_wsFolder), S_OK);
  {
    ZuUtils::CIniFile ini;
    ASSERT_TRUE(ini.SetFileName(wsOutside));
    for (const char16_t* key : {u"SerialNumber", u"ModelName", u"GUID", u"IPAddress"})
      ASSERT_TRUE(ini.WriteString(u"DeviceInfo", key, u"X"));
    for (const char16_t* key : {u"OffSubNet", u"MulticastEnabled", u"DefaultToSearchByIP"})
      ASSERT_TRUE(ini.WriteString(u"DeviceInfo", key, u"false"));
  }
  const std::string before = zu::testing::ReadWholeFile(LinuxPath(wsOutside));
  // Covers the empty name, the dot names, both slashes, a drive prefix, control characters and the
  // length: 64 characters are refused, while 63 are accepted below.
  const std::u16string names[] = {u"",          u".",    u"..",   u"..\\x", u"../x", u"C:x",  u"a\x01",
                                  u"a\tb",      u"a/b",  std::u16string(64, u'A')};
  for (const std::u16string& name : names) {
    EXPECT_FALSE(IsDeviceFileName(name)) << zu::ToUtf8(name);
    CNetworkDevice device;
    const HRESULT hr = device.Init(name.c_str(), nullptr, false);
    EXPECT_NE(hr, S_OK) << zu::ToUtf8(name);
    EXPECT_FALSE(device.IsInstalled()) << zu::ToUtf8(name);
  }
  EXPECT_TRUE(IsDeviceFileName(std::u16string(63, u'A')));
  EXPECT_TRUE(IsDeviceFileName(u"IP_127.0.0.9"));

  // A report whose serial number climbs out: initialised from its values, never saved.
  CNetworkDevice device;
  ZuDiscovery::CDiscoveredDevice report(kGuid, u"", u"", u"127.0.0.5", u"Corvo", u"Z 100", u"..\\x", 0, 1);
  // A serial number unfit as a file name does not make Init fail. The device works from the
  // report's values, with Corvo and Z 100 joined to the model name, but does not count as
  // installed.
  EXPECT_EQ(device.Init(&report, nullptr), S_OK);
  EXPECT_EQ(device.GetModelName(), u"Corvo Z 100") << "not read from the file outside";
  EXPECT_FALSE(device.IsInstalled());
  EXPECT_FALSE(device.SaveDeviceInfo());
  // On a saved device this setter writes at once; with no file behind the device it must write
  // nothing. InitModelName likewise succeeds without touching the disk.
  device.SetMulticastEnabled(false);
  EXPECT_EQ(device.InitModelName(u"Model"), S_OK);
  EXPECT_EQ(zu::testing::ReadWholeFile(LinuxPath(wsOutside)), before) << "the file outside is untouched";
  EXPECT_TRUE(std::filesystem::is_empty(LinuxPath(m_wsFolder)));
}

}  // namespace
}  // namespace ZuDeviceManager
