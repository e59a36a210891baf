/*
 * Checks how CNetworkDevice fills itself in from a port name, a discovery report, a device file or
 * a plain IP address, and what it returns when the source is unusable. Tests first plant the world
 * that Init or Refresh will consult: port keys, monitor ports with scripted transceive answers,
 * INI files in the device folder, and reported devices. They then read the result back through the
 * getters, the device file and the search log, which shows whether a lookup went out by GUID or by
 * address. Planting has to come before Init or Refresh, because those calls do the looking up.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "devicemanager/testing/NetworkDeviceFixture.h"
#include "platform/testing/RunTool.h"

namespace ZuDeviceManager {
namespace {

using namespace ZuDeviceManagerTest;

constexpr const char16_t* kDiscoMonitor = u"Corvo Discovery Port Monitor";

// Probes types 1 to 11 in ascending order, so the result can be compared directly with a sorted
// literal such as {1, 2, 4}. A type above 11 would go unnoticed here.
std::vector<DWORD> FunctionTypes(CNetworkDevice& device) {
  std::vector<DWORD> types;
  for (DWORD dwType = 1; dwType <= 11; ++dwType)
    if (device.HasFunction(dwType)) types.push_back(dwType);
  return types;
}

std::u16string AddressOf(CNetworkDevice& device, DWORD dwType) {
  IDeviceFunction* pFunction = nullptr;
  return device.GetFunction(dwType, &pFunction) == S_OK ? pFunction->GetAddress() : u"<none>";
}

// The size counts bytes, not characters: UTF-16 text needs two per character, plus two more if the
// terminator is to be part of the answer.
std::vector<BYTE> Bytes(const void* p, size_t cb) {
  const auto* b = static_cast<const BYTE*>(p);
  return std::vector<BYTE>(b, b + cb);
}

// A port of the discovery monitor, whose transceive answers the test then sets.
void AddDiscoveryPort(const std::u16string& wsPort) {
  // The ASSERT below leaves only this helper when it fails; the calling test runs on. Only the
  // port's result is checked, not the monitor's, and one test calls this twice for the same
  // monitor.
  std::string message;
  zu::spool::AddMonitorCommand(kDiscoMonitor, u"CorvoDiscoMon.dll", message);
  ASSERT_EQ(zu::spool::AddPortCommand(wsPort, kDiscoMonitor, u"", message), 0u) << message;
}

// An answer belongs to the monitor and the command, not to a port. A later call for the same
// command therefore changes what each port of this monitor gets.
void SetAnswer(const char16_t* pszCommand, DWORD dwStatus, const std::vector<BYTE>& output) {
  std::string message;
  ASSERT_EQ(zu::spool::SetXcvCommand(kDiscoMonitor, pszCommand, dwStatus, output, message), 0u) << message;
}

TEST_F(NetworkDeviceTest, PortWithoutAReportIsSetUpByHand) {
  AddPortKey(u"IP_127.0.0.9", u"127.0.0.9", u"");
  CNetworkDevice device;
  ASSERT_EQ(device.Init(u"IP_127.0.0.9", nullptr, false), S_OK);
  EXPECT_EQ(device.GetSerialNumber(), u"IP_127.0.0.9");
  EXPECT_EQ(device.GetModelName(), u"IP_127.0.0.9");
  EXPECT_EQ(FunctionTypes(device), (std::vector<DWORD>{1, 2, 4}));
  for (DWORD dwType : {1u, 2u, 4u}) EXPECT_EQ(AddressOf(device, dwType), u"127.0.0.9") << dwType;
  // Nothing was reported, yet the device counts as online: a port set up by hand is assumed
  // reachable, while IsDiscovered tells that no search confirmed it.
  EXPECT_TRUE(device.IsOnline());
  EXPECT_FALSE(device.IsDiscovered());
  EXPECT_TRUE(device.GetForceSearchByAddress());
  EXPECT_FALSE(device.IsInstalled());
  const auto searches = ZuDiscoveryList::ReadSearchLog();
  // Has to be an ASSERT, since the lines below index the first entry.
  ASSERT_EQ(searches.size(), 1u);
  EXPECT_FALSE(searches[0].bById);
  EXPECT_EQ(searches[0].wsText, u"127.0.0.9");
}

TEST_F(NetworkDeviceTest, PortWhoseDeviceAnswersIsDiscovered) {
  AddPortKey(u"IP_127.0.0.9", u"127.0.0.9", u"");
  // The report must exist before Init, which runs its search by the port's address. Model, GUID
  // and MAC then come from the report, but its serial number CN999 does not replace the port name.
  ASSERT_TRUE(testing::AddReportedDevice(Reported(u"CN999", u"127.0.0.9")));
  CNetworkDevice device;
  ASSERT_EQ(device.Init(u"IP_127.0.0.9", nullptr, false), S_OK);
  EXPECT_TRUE(device.IsDiscovered());
  EXPECT_TRUE(device.IsOnline());
  EXPECT_EQ(device.GetSerialNumber(), u"IP_127.0.0.9") << "the port stays the identity";
  EXPECT_EQ(device.GetModelName(), u"Corvo Z 100");
  EXPECT_EQ(device.GetGUID(), kGuid);
  EXPECT_EQ(device.GetMAC(), u"00:11:22:33:44:55");
  EXPECT_EQ(FunctionTypes(device), (std::vector<DWORD>{1, 2, 4}));
}

TEST_F(NetworkDeviceTest, PortHostNameAloneIsResolved) {
  // With the IP field empty, Init has only the host name to go on and stores the address it
  // resolves to.
  AddPortKey(u"IP_LOCAL", u"", u"localhost");
  CNetworkDevice device;
  ASSERT_EQ(device.Init(u"IP_LOCAL", nullptr, false), S_OK);
  EXPECT_EQ(device.GetIPAddress(), u"127.0.0.1");
}

TEST_F(NetworkDeviceTest, DiscoveryPortLeadsToTheSerialNumbersFile) {
  // The path under test: the port answers 1 to IsCorvoDiscoPort, its GetSerialNumber answer names
  // the file CN12345, and the file supplies the rest. That is why the search log stays empty.
  WriteDemoFile();
  AddDiscoveryPort(u"CorvoDisco_1");
  const DWORD one = 1;
  SetAnswer(u"IsCorvoDiscoPort", 0, Bytes(&one, sizeof one));
  // Without a terminator: the answer is read within the bytes returned.
  SetAnswer(u"GetSerialNumber", 0, Bytes(u"CN12345", 14));
  CNetworkDevice device;
  ASSERT_EQ(device.Init(u"CorvoDisco_1", nullptr, false), S_OK);
  EXPECT_EQ(device.GetSerialNumber(), u"CN12345");
  EXPECT_TRUE(device.IsInstalled());
  EXPECT_EQ(device.GetIPAddress(), u"127.0.0.5");
  EXPECT_TRUE(ZuDiscoveryList::ReadSearchLog().empty());
}

TEST_F(NetworkDeviceTest, DiscoveryPortSerialThatNamesNoFile) {
  // The file a serial number climbing out of the folder would name.
  const std::u16string wsOutside =
      ZuUtils::CPathUtils::CombinePath(ZuUtils::CPathUtils::StripFilename(m_wsFolder), u"x.ini");
  // A complete device file is moved to the outside path, so an Init that followed the serial
  // number there would succeed and fail the test.
  WriteDemoFile();
  ZuUtils::CFileUtils::DeleteFileW(wsOutside);
  ASSERT_TRUE(ZuUtils::CFileUtils::MoveFileW(FilePath(u"CN12345"), wsOutside));
  AddDiscoveryPort(u"CorvoDisco_2");
  const DWORD one = 1;
  SetAnswer(u"IsCorvoDiscoPort", 0, Bytes(&one, sizeof one));
  // Four characters and the terminator make 10 bytes. Appended to the device folder, this serial
  // number would lead one level up, to x.ini.
  SetAnswer(u"GetSerialNumber", 0, Bytes(u"..\\x", 10));
  // Taken before Init and compared at the end, so a write through SaveDeviceInfo would show as
  // well as a read.
  const std::string before = zu::testing::ReadWholeFile(LinuxPath(wsOutside));
  CNetworkDevice device;
  EXPECT_EQ(device.Init(u"CorvoDisco_2", nullptr, false), ZU_E_DM_NOT_FOUND);
  EXPECT_EQ(device.GetSerialNumber(), u"") << "the file outside was not read";
  EXPECT_FALSE(device.IsInstalled());
  EXPECT_FALSE(device.SaveDeviceInfo());
  EXPECT_EQ(zu::testing::ReadWholeFile(LinuxPath(wsOutside)), before);
}

TEST_F(NetworkDeviceTest, StandardPortAnswersWithItsConfiguration) {
  AddDiscoveryPort(u"Std_1");
  // An answer of 0 marks the port as not a discovery port, which sends Init on to GetConfigInfo
  // instead of GetSerialNumber.
  const DWORD zero = 0;
  SetAnswer(u"IsCorvoDiscoPort", 0, Bytes(&zero, sizeof zero));
  PORT_DATA_1 data = {};
  // Fields filled to their last character: nothing is read beyond them.
  for (size_t i = 0; i < MAX_IPADDR_STR_LEN; ++i) data.sztIPAddress[i] = u'7';
  // Nine characters at two bytes each are 18 bytes, without the terminator. The fill of 7s behind
  // them remains, so the field has no end mark and the expected address is 9 + 7 = 16 characters
  // long.
  std::memcpy(data.sztIPAddress, u"127.0.0.8", 18);
  SetAnswer(u"GetConfigInfo", 0, Bytes(&data, sizeof data));
  CNetworkDevice device;
  ASSERT_EQ(device.Init(u"Std_1", nullptr, false), S_OK);
  EXPECT_EQ(device.GetIPAddress(), u"127.0.0.87777777");
  EXPECT_EQ(device.GetHostName(), u"");

  // A name that does not fit the answer's port-name field never reaches GetConfigInfo.
  const std::u16string wsLong(64, u'P');
  AddDiscoveryPort(wsLong);
  CNetworkDevice longName;
  // The answers set for Std_1 still apply to this port, so a usable configuration is at hand and
  // the name's length is what stops Init.
  EXPECT_EQ(longName.Init(wsLong.c_str(), nullptr, false), ZU_E_DM_NOT_FOUND);
  EXPECT_EQ(longName.GetIPAddress(), u"");

  // A short answer is no configuration.
  SetAnswer(u"GetConfigInfo", 0, Bytes(&data, 100));
  CNetworkDevice shortAnswer;
  EXPECT_EQ(shortAnswer.Init(u"Std_1", nullptr, false), ZU_E_DM_NOT_FOUND);
}

TEST_F(NetworkDeviceTest, ReportsWithoutAFile) {
  // The single-bit rows explain the combined one: 0x1 gives type 4 and 0x20 gives type 2, which
  // leaves 0x10 to account for type 1 in 0x31. A mask of 0 does not mean no functions; it falls
  // back to types 1 and 4. The maker is put before the model unless the model already starts with
  // it, compared without regard to case.
  const struct {
    const char* name;
    const char16_t* maker;
    const char16_t* model;
    DWORD mask;
    const char16_t* expectedModel;
    std::vector<DWORD> types;
  } cases[] = {
      {"maker joined", u"Corvo", u"Z 100", 0x31, u"Corvo Z 100", {1, 2, 4}},
      {"maker already there", u"Corvo", u"corvo Z 100", 0x1, u"corvo Z 100", {4}},
      {"full company name", kMakerFullName, u"Corvo Z 100", 0x1, u"Corvo Z 100", {4}},
      {"no maker", u"", u"Z 100", 0x1, u"Z 100", {4}},
      {"mask 0", u"Corvo", u"Z 100", 0, u"Corvo Z 100", {1, 4}},
      {"0x82 no scan", u"Corvo", u"Z 100", 0x82, u"Corvo Z 100", {}},
      {"0x42 scan", u"Corvo", u"Z 100", 0x42, u"Corvo Z 100", {3}},
      {"0x20 fax", u"Corvo", u"Z 100", 0x20, u"Corvo Z 100", {2}},
  };
  for (const auto& c : cases) {
    CNetworkDevice device;
    ZuDiscovery::CDiscoveredDevice report(kGuid, u"", u"", u"127.0.0.5", c.maker, c.model, u"CN777", c.mask, 2);
    ASSERT_EQ(device.Init(&report, nullptr), S_OK) << c.name;
    EXPECT_EQ(device.GetModelName(), c.expectedModel) << c.name;
    EXPECT_EQ(FunctionTypes(device), c.types) << c.name;
    EXPECT_TRUE(device.IsOnline()) << c.name;
    EXPECT_EQ(device.GetNetworkType(), 2u) << c.name;
    EXPECT_FALSE(device.IsInstalled()) << c.name;
  }
  ZuDiscovery::CDiscoveredDevice noId(u"", u"", u"", u"127.0.0.5", u"", u"Z", u"CN777", 0, 1);
  CNetworkDevice device;
  EXPECT_EQ(device.Init(&noId, nullptr), ZU_E_DM_INVALID_ARG);
  // The cast selects the overload that takes a report; a bare nullptr would also fit the one that
  // takes a name.
  EXPECT_EQ(device.Init(static_cast<ZuDiscovery::IDiscoveredDevice*>(nullptr), nullptr), ZU_E_DM_INVALID_ARG);
}

TEST_F(NetworkDeviceTest, UnsupportedModelIsRefused) {
  SetConfig(u"ModelName", u"Corvo Z 100");
  // The list is separated by semicolons and compared with the joined name: maker "Corvo" and model
  // "Z 200" become "Corvo Z 200", which is listed, while "Corvo Q 1" is not.
  SetConfig(u"SupportedMDLs", u"Corvo Z 100;Corvo Z 200");
  ZuDiscovery::CDiscoveredDevice other(kGuid, u"", u"", u"127.0.0.5", u"Corvo", u"Q 1", u"CN777", 0, 1);
  CNetworkDevice device;
  EXPECT_EQ(device.Init(&other, nullptr), ZU_E_DM_MODEL_NOT_SUPPORTED);
  EXPECT_EQ(device.GetModelName(), u"Corvo Q 1") << "the device keeps what was read";
  ZuDiscovery::CDiscoveredDevice ours(kGuid, u"", u"", u"127.0.0.5", u"Corvo", u"Z 200", u"CN777", 0, 1);
  EXPECT_EQ(device.Init(&ours, nullptr), S_OK);
}

TEST_F(NetworkDeviceTest, RefreshOffTheSubnetSearchesByAddress) {
  WriteDemoFile();
  Write(u"CN12345", u"DeviceInfo", u"OffSubNet", u"true");
  Write(u"CN12345", u"DeviceInfo", u"HostName", u"corvo-z100");
  CNetworkDevice device;
  ASSERT_EQ(device.Init(u"CN12345", nullptr, false), S_OK);
  // Multicast is on, so it is the OffSubNet entry that makes Refresh search by address.
  ASSERT_TRUE(device.GetMulticastEnabled());
  EXPECT_EQ(device.Refresh(nullptr), ZU_E_DM_NOT_FOUND);
  auto searches = ZuDiscoveryList::ReadSearchLog();
  ASSERT_EQ(searches.size(), 2u);
  EXPECT_FALSE(searches[0].bById);
  EXPECT_EQ(searches[0].wsText, u"127.0.0.5") << "the IP address first";
  EXPECT_EQ(searches[1].wsText, u"corvo-z100");
  EXPECT_FALSE(device.IsOnline());
  EXPECT_EQ(device.GetSerialNumber(), u"CN12345") << "re-read from its file";

  // On the subnet with multicast: by GUID; the device found brings it online.
  Write(u"CN12345", u"DeviceInfo", u"OffSubNet", u"false");
  // The changed entry takes effect through this new Init, which reads the file again.
  ASSERT_EQ(device.Init(u"CN12345", nullptr, false), S_OK);
  ASSERT_TRUE(testing::AddReportedDevice(Reported(u"CN12345", u"127.0.0.6")));
  // Drops the two searches of the first Refresh, so that the count below covers the second one
  // alone.
  ZuDiscoveryList::RemoveSearchLog();
  EXPECT_EQ(device.Refresh(nullptr), S_OK);
  searches = ZuDiscoveryList::ReadSearchLog();
  ASSERT_EQ(searches.size(), 1u);
  EXPECT_TRUE(searches[0].bById);
  EXPECT_EQ(searches[0].wsText, kGuid) << "urn: is passed on unchanged";
  EXPECT_TRUE(device.IsOnline());
  // The two sources are merged: the report supplies the current address, the file keeps supplying
  // the model.
  EXPECT_EQ(device.GetIPAddress(), u"127.0.0.6");
  EXPECT_EQ(device.GetModelName(), u"Model Z 100") << "the file still describes it";
}

TEST_F(NetworkDeviceTest, ReportOfAnotherGuidIsNotTaken) {
  WriteDemoFile();
  Write(u"CN12345", u"DeviceInfo", u"HostName", u"corvo-z100");
  CNetworkDevice device;
  ASSERT_EQ(device.Init(u"CN12345", nullptr, false), S_OK);
  // Searching by address lets a different device answer at 127.0.0.5. Its GUID differs from the
  // stored one, so Refresh rejects it with a code other than the ZU_E_DM_NOT_FOUND of an
  // unanswered search.
  device.SetForceSearchByAddress(true);
  ZuDiscoveryList::ReportedDevice other = Reported(u"CN12345", u"127.0.0.5");
  other.wsIdentifier = u"urn:uuid:00000000-0000-0000-0000-000000000000";
  ASSERT_TRUE(testing::AddReportedDevice(other));
  EXPECT_EQ(device.Refresh(nullptr), ZU_E_DM_NOT_INITIALIZED) << "reported, but not taken";
  EXPECT_EQ(device.GetGUID(), kGuid);
}

TEST_F(NetworkDeviceTest, InitFromIPChecksItsTexts) {
  CNetworkDevice device;
  EXPECT_EQ(device.InitFromIP(u"", u"Model", u"SN"), ZU_E_DM_INVALID_ARG);
  EXPECT_EQ(device.InitFromIP(u"127.0.0.5", u"", u"SN"), ZU_E_DM_INVALID_ARG);
  EXPECT_EQ(device.InitFromIP(u"127.0.0.5", u"Model", nullptr), ZU_E_DM_INVALID_ARG);
  ASSERT_EQ(device.InitFromIP(u"127.0.0.5", u"Model", u"SN"), S_OK);
  EXPECT_FALSE(device.GetMulticastEnabled());
  EXPECT_TRUE(device.GetDefaultToSearchByIP());
  EXPECT_EQ(FunctionTypes(device), (std::vector<DWORD>{1}));
  // The device is initialized by now, so these refusals come from the arguments and not from a
  // missing Init.
  EXPECT_EQ(device.Init(nullptr, nullptr, false), ZU_E_DM_INVALID_ARG);
  EXPECT_EQ(device.Init(u"", nullptr, false), ZU_E_DM_INVALID_ARG);
  EXPECT_EQ(device.InitFromFile(u"", nullptr, nullptr), ZU_E_DM_INVALID_ARG);
  EXPECT_EQ(device.UpdateDeviceInfo(u""), ZU_E_DM_INVALID_ARG);
  EXPECT_EQ(device.SetIPAddress(u""), ZU_E_DM_INVALID_ARG);
}

TEST_F(NetworkDeviceTest, SettersOfAnInstalledDeviceSaveAndReload) {
  WriteDemoFile();
  CNetworkDevice device;
  ASSERT_EQ(device.Init(u"CN12345", nullptr, false), S_OK);
  ASSERT_EQ(device.SetIPAddress(u"127.0.0.7"), S_OK);
  ASSERT_EQ(device.InitModelName(u"Model Z 101"), S_OK);
  // A second object shows that the setters wrote to the file, since it shares no memory with the
  // first. The REST address is built from the new IP and port 8080.
  CNetworkDevice again;
  ASSERT_EQ(again.Init(u"CN12345", nullptr, false), S_OK);
  EXPECT_EQ(again.GetIPAddress(), u"127.0.0.7");
  EXPECT_EQ(again.GetModelName(), u"Model Z 101");
  IDeviceFunction* pRest = nullptr;
  ASSERT_EQ(again.GetFunction(kFunctionRest, &pRest), S_OK);
  EXPECT_EQ(pRest->GetAddress(), u"127.0.0.7:8080");
}

}  // namespace
}  // namespace ZuDeviceManager
