// Software device nodes made through the SetupAPI and the scripted class installer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry/Registry.h"
#include "platform/setupapi/CfgMgr.h"
#include "platform/setupapi/ClassInstaller.h"
#include "platform/setupapi/DevTree.h"
#include "platform/setupapi/SetupDi.h"
#include "platform/spooler/SpoolAdmin.h"
#include "platform/spooler/SpoolCommands.h"
#include "platform/spooler/Spooler.h"

namespace {

using namespace zu::devtree;

// Gives a test an empty device tree, an empty installer script and a fresh device information set,
// so that generated numbers start again at 0000 and no rule from an earlier test applies.
class DeviceCreationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The results are ignored because the keys may not exist yet, which is as good as deleted
    // here.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kEnumKey);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kClassKey);
    ASSERT_EQ(ClearInstallerScript(), 0u);
    m_hSet = SetupDiCreateDeviceInfoList(nullptr, nullptr);
    ASSERT_NE(m_hSet, INVALID_HANDLE_VALUE);
  }
  // A test that destroys the set itself must put INVALID_HANDLE_VALUE back into m_hSet, or the set
  // is destroyed a second time here.
  void TearDown() override {
    if (m_hSet != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(m_hSet);
  }

  // A "Printer" node with the hardware identifier, registered, its port parameter set.
  SP_DEVINFO_DATA Create(const std::u16string& wsHardwareId, const std::u16string& wsPort = u"CN1") {
    // The checks below are EXPECT and not ASSERT because a fatal assertion needs a function
    // returning void, and this one returns the node's data.
    SP_DEVINFO_DATA data{sizeof(SP_DEVINFO_DATA), {}, 0, 0};
    EXPECT_TRUE(SetupDiCreateDeviceInfoW(m_hSet, u"Printer", &GUID_NULL, u"corvo Z 100", nullptr, DICD_GENERATE_ID,
                                         &data));
    // A list of strings ends with an extra terminator after the last string's own. Both are part
    // of the string, so size() counts them: the 15 characters of MF\Z&WSD&IP_FAX become 17, passed
    // as 34 bytes.
    std::u16string ids = wsHardwareId + u'\0' + u'\0';
    EXPECT_EQ(CM_Set_DevNode_Registry_PropertyW(data.DevInst, CM_DRP_HARDWAREID, ids.data(),
                                                static_cast<ULONG>(ids.size() * 2), 0),
              CR_SUCCESS);
    HKEY hKey = SetupDiCreateDevRegKeyW(m_hSet, &data, DICS_FLAG_GLOBAL, 0, DIREG_DEV, nullptr, nullptr);
    EXPECT_NE(hKey, reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE));
    // The length is in bytes and includes the terminator: CN1 gives (3 + 1) * 2 = 8.
    RegSetValueExW(hKey, u"PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(wsPort.c_str()),
                   static_cast<DWORD>((wsPort.size() + 1) * 2));
    RegCloseKey(hKey);
    return data;
  }

  // Returns an empty string when the handle has no identifier to give. The buffer is one character
  // longer than the length passed and starts zeroed, so the text is terminated in any case.
  static std::u16string IdOf(const SP_DEVINFO_DATA& data) {
    WCHAR id[201] = {};
    return CM_Get_Device_IDW(data.DevInst, id, 200, 0) == CR_SUCCESS ? std::u16string(id) : u"";
  }
  static bool Exists(const std::u16string& wsId) {
    std::u16string ws;
    return FindNode(wsId, ws);
  }

  HDEVINFO m_hSet = INVALID_HANDLE_VALUE;
};

// The number counts up per device name, and the name is put in upper case. The two Printer nodes
// get 0000 and 0001 although neither is registered, so creation alone takes a number; the
// differing hardware identifiers play no part. Scanner starts its own count at 0000.
TEST_F(DeviceCreationTest, GeneratedIdentifiersCountPerName) {
  const SP_DEVINFO_DATA first = Create(u"MF\\Z&WSD&IP_PRINT");
  const SP_DEVINFO_DATA second = Create(u"MF\\Z&WSD&IP_FAX");
  SP_DEVINFO_DATA scanner{sizeof(SP_DEVINFO_DATA), {}, 0, 0};
  ASSERT_TRUE(SetupDiCreateDeviceInfoW(m_hSet, u"Scanner", nullptr, u"d", nullptr, DICD_GENERATE_ID, &scanner));
  EXPECT_EQ(IdOf(first), u"ROOT\\PRINTER\\0000");
  EXPECT_EQ(IdOf(second), u"ROOT\\PRINTER\\0001");
  EXPECT_EQ(IdOf(scanner), u"ROOT\\SCANNER\\0000");

  SP_DEVINFO_DATA bad{sizeof(SP_DEVINFO_DATA), {}, 0, 0};
  // The marker value shows that the error read afterwards was set by the call and not left from an
  // earlier one.
  SetLastError(0xdeadbeef);
  // With DICD_GENERATE_ID the name becomes one part of the identifier, so a backslash in it is
  // refused.
  EXPECT_FALSE(SetupDiCreateDeviceInfoW(m_hSet, u"A\\B", nullptr, u"d", nullptr, DICD_GENERATE_ID, &bad));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DEVINST_NAME);
  SetLastError(0xdeadbeef);
  // Without DICD_GENERATE_ID the name is taken as the whole identifier, which the first node
  // already holds.
  EXPECT_FALSE(SetupDiCreateDeviceInfoW(m_hSet, u"ROOT\\PRINTER\\0000", nullptr, u"d", nullptr, 0, &bad));
  EXPECT_EQ(GetLastError(), ERROR_DEVINST_ALREADY_EXISTS);
}

// A node never registered is a phantom of its set and goes with it; a registered one stays.
TEST_F(DeviceCreationTest, UnregisteredNodeGoesWithItsSet) {
  const SP_DEVINFO_DATA kept = Create(u"MF\\Z&WSD&IP_SCAN");
  // The class installer takes a pointer to data it may change, and kept is const.
  SP_DEVINFO_DATA keptCopy = kept;
  ASSERT_TRUE(SetupDiCallClassInstaller(DIF_REGISTERDEVICE, m_hSet, &keptCopy));
  SP_DEVINFO_DATA phantom = Create(u"MF\\Z&WSD&IP_SCAN");
  // The identifiers are read while the set still lives, since destroying it takes the phantom node
  // away and its handle could no longer be turned into a name.
  const std::u16string wsKept = IdOf(kept);
  const std::u16string wsPhantom = IdOf(phantom);
  ASSERT_TRUE(SetupDiDestroyDeviceInfoList(m_hSet));
  m_hSet = INVALID_HANDLE_VALUE;
  EXPECT_TRUE(Exists(wsKept));
  EXPECT_FALSE(Exists(wsPhantom));
}

TEST_F(DeviceCreationTest, PropertyDataMustBeTerminated) {
  SP_DEVINFO_DATA data = Create(u"MF\\Z&WSD&IP_PRINT");
  // The explicit lengths keep the embedded terminators, where a plain literal would stop at the
  // first one. "A" with length 2 ends its string but not the list; "A", "B" with length 5 has one
  // terminator per string and one more for the list.
  const struct {
    const char* name;
    ULONG property;
    std::u16string data;
    CONFIGRET expected;
  } cases[] = {
      {"list without its second terminator", CM_DRP_HARDWAREID, std::u16string(u"A\0", 2), CR_INVALID_DATA},
      {"list without any terminator", CM_DRP_COMPATIBLEIDS, u"AB", CR_INVALID_DATA},
      {"text without terminator", CM_DRP_FRIENDLYNAME, u"AB", CR_INVALID_DATA},
      {"text", CM_DRP_FRIENDLYNAME, std::u16string(u"AB\0", 3), CR_SUCCESS},
      {"list", CM_DRP_COMPATIBLEIDS, std::u16string(u"A\0B\0\0", 5), CR_SUCCESS},
  };
  for (const auto& c : cases) {
    std::u16string bytes = c.data;
    EXPECT_EQ(CM_Set_DevNode_Registry_PropertyW(data.DevInst, c.property, bytes.data(),
                                                static_cast<ULONG>(bytes.size() * 2), 0),
              c.expected)
        << c.name;
  }
  // An unknown property and a zero node handle have their own errors, which come back even though
  // no data is passed.
  EXPECT_EQ(CM_Set_DevNode_Registry_PropertyW(data.DevInst, 0x7777, nullptr, 0, 0), CR_INVALID_PROPERTY);
  EXPECT_EQ(CM_Set_DevNode_Registry_PropertyW(0, CM_DRP_HARDWAREID, nullptr, 0, 0), CR_INVALID_DEVNODE);
}

// Follows one node from registration through installation to removal. The script names the queue
// and driver for the print node and asks for a reboot on installation; the test then checks the
// links between node, queue and driver key, and that removal undoes them all.
TEST_F(DeviceCreationTest, ClassInstallerMakesAndRemovesTheQueue) {
  ASSERT_EQ(AddInstallerRule({u"PRINT", u"queue", u"", u"Office printer"}), 0u);
  ASSERT_EQ(AddInstallerRule({u"PRINT", u"driver", u"", u"Corvo PCL"}), 0u);
  ASSERT_EQ(AddInstallerRule({u"*", u"reboot", u"DIF_INSTALLDEVICE", u""}), 0u);
  std::string message;
  // The port must exist before installation, because Create names CN1 as the node's port and the
  // queue is made for it.
  ASSERT_EQ(zu::spool::AddPortCommand(u"CN1", u"", u"", message), 0u) << message;
  SP_DEVINFO_DATA data = Create(u"MF\\Z&WSD&IP_PRINT");
  ASSERT_TRUE(SetupDiCallClassInstaller(DIF_REGISTERDEVICE, m_hSet, &data));
  SetLastError(0xdeadbeef);
  // FALSE with ERROR_DI_DO_DEFAULT is no refusal: the class installer has nothing of its own to do
  // and leaves the request to the default handling.
  EXPECT_FALSE(SetupDiCallClassInstaller(DIF_ALLOW_INSTALL, m_hSet, &data));
  EXPECT_EQ(GetLastError(), ERROR_DI_DO_DEFAULT);
  ASSERT_TRUE(SetupDiCallClassInstaller(DIF_INSTALLDEVICE, m_hSet, &data));
  SP_DEVINSTALL_PARAMS_W params{};
  params.cbSize = sizeof params;
  ASSERT_TRUE(SetupDiGetDeviceInstallParamsW(m_hSet, &data, &params));
  EXPECT_EQ(params.Flags & DI_NEEDREBOOT, DI_NEEDREBOOT);

  const std::u16string wsId = IdOf(data);
  DWORD type = 0;
  std::vector<BYTE> bytes;
  // The queue remembers its node by this value, which must equal the node's instance identifier.
  ASSERT_EQ(zu::spool::GetPrinterData(u"Office printer", u"PnPData", u"DeviceInstanceId", type, bytes), 0u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(bytes.data())), wsId);
  WCHAR driver[80] = {};
  DWORD cb = sizeof driver;
  const std::u16string wsKey = NodeKey(wsId);
  ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, wsKey.c_str(), u"Driver", RRF_RT_REG_SZ, nullptr, driver, &cb), 0);
  // The node's Driver value is a path relative to the class key, so the two are joined to reach
  // the driver's key.
  const std::u16string wsDriverKey = std::u16string(kClassKey) + u"\\" + driver;
  WCHAR value[80] = {};
  cb = sizeof value;
  ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, wsDriverKey.c_str(), u"DriverDesc", RRF_RT_REG_SZ, nullptr, value, &cb),
            0);
  EXPECT_EQ(std::u16string(value), u"Corvo PCL");
  // RegGetValueW replaces the size with the bytes it returned, so it is set again before another
  // read. Corvo PCL leaves 20 here, too few for the 36 bytes of the next value.
  cb = sizeof value;
  ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, wsDriverKey.c_str(), u"MatchingDeviceId", RRF_RT_REG_SZ, nullptr, value,
                         &cb),
            0);
  EXPECT_EQ(std::u16string(value), u"MF\\Z&WSD&IP_PRINT");

  // The identifier and driver key path were saved beforehand, since the node can't be asked for
  // them after this call.
  ASSERT_TRUE(SetupDiCallClassInstaller(DIF_REMOVE, m_hSet, &data));
  EXPECT_FALSE(Exists(wsId));
  EXPECT_NE(zu::spool::GetPrinterData(u"Office printer", u"PnPData", u"DeviceInstanceId", type, bytes), 0u);
  HKEY hKey = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, wsDriverKey.c_str(), 0, KEY_READ, &hKey), 0);
}

// Failure rules act on the node and request they name, and the number in the rule becomes the last
// error. The fax node registers normally and fails at installation with 1603, while the scan node
// already fails at registration with 5, its request being given as a number instead of a name.
TEST_F(DeviceCreationTest, ScriptFailsTheChosenRequest) {
  ASSERT_EQ(AddInstallerRule({u"FAX", u"fail", u"DIF_INSTALLDEVICE", u"1603"}), 0u);
  ASSERT_EQ(AddInstallerRule({u"SCAN", u"fail", u"0x19", u"5"}), 0u);
  EXPECT_EQ(AddInstallerRule({u"NONE", u"fail", u"DIF_REMOVE", u"5"}), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(AddInstallerRule({u"FAX", u"queue", u"", u"two\nlines"}), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The two refused rules must leave nothing behind in the script.
  EXPECT_EQ(ReadInstallerScript().size(), 2u);
  SP_DEVINFO_DATA fax = Create(u"MF\\Z&WSD&IP_FAX");
  SP_DEVINFO_DATA scan = Create(u"MF\\Z&WSD&IP_SCAN");
  ASSERT_TRUE(SetupDiCallClassInstaller(DIF_REGISTERDEVICE, m_hSet, &fax));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(SetupDiCallClassInstaller(DIF_INSTALLDEVICE, m_hSet, &fax));
  EXPECT_EQ(GetLastError(), 1603u);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(SetupDiCallClassInstaller(DIF_REGISTERDEVICE, m_hSet, &scan));
  EXPECT_EQ(GetLastError(), 5u);
}

}  // namespace
