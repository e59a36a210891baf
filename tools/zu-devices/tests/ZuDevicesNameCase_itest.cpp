// zu-devices finds an installed device by its serial number written in any case, as the device file's name is
// found without regard to case.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/testing/Peers.h"
#include "devicemanager/testing/NetworkDeviceFixture.h"

namespace ZuDeviceManagerTest {
namespace {

using ZuIOStack::peers::Output;

class ZuDevicesNameCaseTest : public NetworkDeviceTest {
 protected:
  Output Tool(std::vector<std::string> args) {
    args.insert(args.begin(), {ZU_DEVICES_TOOL, "--product", zu::ToUtf8(kProductFolder)});
    return ZuIOStack::peers::Run(args);
  }
  void WriteDevice(const std::u16string& wsFile, const std::u16string& wsSerial, const std::u16string& wsIP) {
    Write(wsFile, u"DeviceInfo", u"SerialNumber", wsSerial);
    Write(wsFile, u"DeviceInfo", u"ModelName", u"Model Z 100");
    Write(wsFile, u"DeviceInfo", u"GUID", kGuid);
    Write(wsFile, u"DeviceInfo", u"IPAddress", wsIP);
    for (const char16_t* pszFlag : {u"OffSubNet", u"MulticastEnabled", u"DefaultToSearchByIP"})
      Write(wsFile, u"DeviceInfo", pszFlag, u"false");
    Write(wsFile, u"ConfigInfo", u"PortNumber", u"8080");
  }
};

TEST_F(ZuDevicesNameCaseTest, AnInstalledSerialOpensInAnyCase) {
  setenv("ZU_OS_VERSION", "6.1", 1);
  SetConfig(u"ModelName", u"corvo Z 100");
  std::string message;
  ASSERT_EQ(zu::spool::AddMonitorCommand(u"Corvo Discovery Port Monitor (corvo Z 100)", u"d.dll", message), 0u);
  Output out = Tool({"report", zu::ToUtf8(kGuid), "127.0.0.5", "CNAB12", "corvo Z 100", "17"});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  out = Tool({"install", "127.0.0.5"});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  for (const char* serial : {"CNAB12", "cnab12", "CnAb12"}) {
    out = Tool({"open", serial, "2"});
    EXPECT_EQ(out.exitCode, 0) << serial << ": " << out.text;
    EXPECT_NE(out.text.find("address: 127.0.0.5"), std::string::npos) << serial << ": " << out.text;
  }
  out = Tool({"uninstall", "cnab12"});
  EXPECT_EQ(out.exitCode, 0) << out.text;
  EXPECT_FALSE(ZuUtils::CFileUtils::FileExists(FilePath(u"CNAB12")));
  EXPECT_EQ(Tool({"open", "CNAB12", "2"}).exitCode, 1);
  ASSERT_EQ(zu::spool::RemoveMonitorCommand(u"Corvo Discovery Port Monitor (corvo Z 100)", message), 0u) << message;
}

// Two files whose names differ only in case: each exact spelling opens its own, any other is refused.
TEST_F(ZuDevicesNameCaseTest, TwinFilesOpenByExactNameOnly) {
  // Through the file functions the second write would find the first file, so the twin is made beside them.
  WriteDevice(u"cnab12", u"cnab12", u"127.0.0.6");
  const std::string twin = LinuxPath(FilePath(u"cnab12"));
  std::filesystem::rename(twin, twin + ".twin");
  WriteDevice(u"CNAB12", u"CNAB12", u"127.0.0.5");
  std::filesystem::rename(twin + ".twin", twin);
  ASSERT_TRUE(std::filesystem::exists(LinuxPath(FilePath(u"CNAB12"))));
  const struct {
    const char* serial;
    const char* address;  // null: the open fails
  } cases[] = {{"CNAB12", "127.0.0.5"}, {"cnab12", "127.0.0.6"}, {"Cnab12", nullptr}};
  for (const auto& c : cases) {
    Output out = Tool({"open", c.serial, "2"});
    if (c.address) {
      EXPECT_EQ(out.exitCode, 0) << c.serial << ": " << out.text;
      EXPECT_NE(out.text.find(std::string("address: ") + c.address), std::string::npos) << c.serial << ": "
                                                                                        << out.text;
    } else {
      EXPECT_EQ(out.exitCode, 1) << c.serial << ": " << out.text;
    }
  }
}

}  // namespace
}  // namespace ZuDeviceManagerTest
