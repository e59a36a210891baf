// The speed dials against the device emulator through the fax service.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "devicemanager/devicemanagerlib/tests/NetworkDeviceFixture.h"
#include "senddialog/DovecastDialogMediator.h"
#include "sim/device/tests/Emulator.h"

namespace {

class SpeedDialDeviceTest : public ZuDeviceManagerTest::NetworkDeviceTest {
 protected:
  // The device CN12345 at the emulator's address, found again through the discovery stand-in.
  void Start(const std::string& address, const std::string& script, const std::string& model = "xml",
             const std::string& models = "") {
    device = std::make_unique<zu::testing::CDeviceEmulator>(address, model, models, script);
    const std::string& hostPort = device->HostPort();
    WriteDemoFile(zu::ToUtf16(hostPort));
    Write(u"CN12345", u"ConfigInfo", u"PortNumber", zu::ToUtf16(hostPort.substr(hostPort.find(':') + 1)));
    ZuDeviceManager::testing::ReportedDevice reported;
    reported.wsIdentifier = ZuDeviceManagerTest::kGuid;
    reported.wsIPAddress = zu::ToUtf16(hostPort);
    reported.wsSerialNumber = u"CN12345";
    reported.wsModelName = u"Model Z 100";
    reported.dwFunctions = 16;
    reported.dwNetworkType = 1;
    ASSERT_TRUE(ZuDeviceManager::testing::AddReportedDevice(reported));
  }
  std::string DeviceFiles() const {
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(device->OutDir()))
      if (entry.is_regular_file()) {
        std::ifstream in(entry.path(), std::ios::binary);
        all.append(std::istreambuf_iterator<char>(in), {});
      }
    return all;
  }
  std::unique_ptr<zu::testing::CDeviceEmulator> device;
};

struct Mediator : ZuDovecastBusinessLogicLib::CDovecastDialogMediator {
  Mediator() { m_wsName = u"CN12345:NW"; }
  ~Mediator() override { UninitDeviceModel(); }
};

// The phone-book road end to end: on the fax service's list
// model (a phone book of 1, a group 2 and 5, no address book), the credentials the user gave carried by every
// write, a filed number stepped past, the device's list read back after each change.
TEST_F(SpeedDialDeviceTest, ThePhoneBookIsChangedWithTheCredentialsTheUserGave) {
  const std::string script = zu::testing::MakeTempDir("script") + "/phonebook.json";
  std::ofstream(script) << R"({"rules": [
      {"name": "filed", "method": "POST", "uri": "/DevMgmt/FaxPhoneBookDyn.xml", "conflict_if_filed": true,
       "times": 0},
      {"name": "puts", "method": "PUT", "uri": "*", "auth": "Digest", "user": "admin", "password": "s3cr3t!"},
      {"name": "posts", "method": "POST", "uri": "*", "auth": "Digest", "user": "admin", "password": "s3cr3t!"},
      {"name": "deletes", "method": "DELETE", "uri": "*", "auth": "Digest", "user": "admin", "password": "s3cr3t!"}]})";
  Start("127.0.41.3", script, "lists", std::string(ZU_TEST_SOURCE_DIR) + "/../../faxservice/service/tests/models");
  Mediator m;
  m.GetFaxPhoneBookCapabilities(nullptr);
  ASSERT_EQ(m.GetFaxSpeedDialEntriesFromDevice(nullptr), S_OK);
  auto& state = *m.GetDovecastDialogState();
  EXPECT_FALSE(m.GetDeviceSupportVEDRAAddBook());
  EXPECT_EQ(state.m_nMaxSpeedDials, 100);
  EXPECT_EQ(state.m_nMaxSpeedDialNameLength, 20);
  EXPECT_EQ(state.m_nMaxSpeedDialNumberLength, 50);
  ASSERT_EQ(state.m_SpeedDialList.m_Contacts.size(), 2u) << "the group takes no row";
  EXPECT_EQ(m.TestCredentials(u"admin", u"s3cr3t!"), S_OK);
  ZuDeviceModel::FaxPhoneBookEntryInfo entry;
  entry.IDNumber = 2;
  entry.Name = u"Lab";
  entry.PhoneNumber = u"5550100";
  EXPECT_EQ(m.AddNewPhoneBookEntry(entry), S_OK);
  EXPECT_EQ(entry.IDNumber, 3u) << "number 2 is the group's";
  ASSERT_EQ(state.m_SpeedDialList.m_Contacts.size(), 3u);
  EXPECT_EQ(state.m_SpeedDialList.m_Contacts.back().m_wsFirstName, u"Lab") << "filed last, in the device's order";
  EXPECT_EQ(state.m_SpeedDialList.m_Contacts.back().m_wsSecondaryID, u"3");
  EXPECT_EQ(m.RemoveSpeedDialEntryFromDevice(3), S_OK);
  EXPECT_EQ(state.m_SpeedDialList.m_Contacts.size(), 2u);
  const std::string log = DeviceFiles();
  EXPECT_NE(log.find("\"DELETE\", \"uri\": \"/DevMgmt/FaxPhoneBookDyn.xml/3\""), std::string::npos) << log;
  EXPECT_NE(log.find("\"status\": 409"), std::string::npos) << "the filed number was refused";
  EXPECT_NE(log.find("Digest ***"), std::string::npos) << "the writes carried the credentials";
  EXPECT_EQ(log.find("s3cr3t!"), std::string::npos);
}
}  // namespace
