// Installing and removing a network device the classic way (Windows 7): device file, software nodes, discovery
// ports, queues made by the class installer; rollback on failure.
#include <gtest/gtest.h>

#include "devicemanager/devicemanagerlib/tests/InstallFixture.h"
#include "foundation/utils/Progress.h"

using namespace ZuDeviceManager;
using namespace ZuDeviceManagerTest;

namespace {

constexpr const char16_t* kPrintNode = u"ROOT\\PRINTER\\0000";
constexpr const char16_t* kFaxNode = u"ROOT\\PRINTER\\0001";

class ClassicInstallTest : public InstallTest {
 protected:
  // A failed ASSERT_EQ in a helper leaves only the helper, so after a failed Init the test itself
  // runs on.
  void InitDevice(CNetworkDevice& device, DWORD dwFunctions = kAllFunctions) {
    ZuDiscovery::CDiscoveredDevice report = Report(dwFunctions);
    ASSERT_EQ(device.Init(&report, nullptr), S_OK);
  }
};

TEST_F(ClassicInstallTest, InstallsFileNodesPortsAndQueues) {
  CNetworkDevice device;
  InitDevice(device);
  ASSERT_EQ(device.Install(nullptr), S_OK);

  EXPECT_EQ(IniValue(u"DeviceInfo", u"WSDInstall"), u"false");
  EXPECT_EQ(IniValue(u"PrinterInfo", u"DeviceInstanceId"), kPrintNode);
  EXPECT_EQ(IniValue(u"FaxInfo", u"DeviceInstanceId"), kFaxNode);
  const std::u16string wsScanNode = IniValue(u"ScannerInfo", u"DeviceInstanceId");
  EXPECT_EQ(wsScanNode, u"ROOT\\SCANNER\\0000");
  EXPECT_EQ(IniValue(u"ConfigInfo", u"PortNumber"), u"80");

  // The hardware ID is a multi-string whose two closing NULs belong to the value, so the length is
  // given by hand: 21 characters plus 2 for print, 20 plus 2 for scan, 19 plus 2 for fax. Built
  // from the pointer alone, the string would end at the first NUL.
  EXPECT_EQ(NodeText(kPrintNode, u"HardwareID"), std::u16string(u"MF\\Z_100&WSD&IP_PRINT\0\0", 23));
  EXPECT_EQ(NodeText(wsScanNode, u"HardwareID"), std::u16string(u"MF\\Z_100&WSD&IP_SCAN\0\0", 22));
  EXPECT_EQ(NodeText(kFaxNode, u"HardwareID"), std::u16string(u"MF\\Z_100&WSD&IP_FAX\0\0", 21));
  EXPECT_EQ(NodeParameter(kPrintNode, u"PortName"), kSerial);
  EXPECT_EQ(NodeParameter(kPrintNode, u"SerialNumber"), kSerial);
  EXPECT_EQ(NodeParameter(kFaxNode, u"PortName"), u"CN12345_FAX");

  // The node's Driver value names its key below Class, so this path can only be built once the
  // scanner node exists.
  const std::u16string wsData =
      std::u16string(u"SYSTEM\\CurrentControlSet\\Control\\Class\\") + NodeText(wsScanNode, u"Driver") + u"\\DeviceData";
  EXPECT_EQ(RegText(wsData, u"NetworkDeviceID"),
            u"\\hostname:127.0.0.5\\ipaddr:127.0.0.5\\guid:urn:uuid:12345678-1234-1234-1234-123456789abc"
            u"\\macaddr:00:11:22:33:44:55\\port:1");
  EXPECT_EQ(RegText(wsData, u"PortID"), u"127.0.0.5");
  EXPECT_EQ(RegText(wsData, u"PortNumber"), u"1");
  EXPECT_EQ(RegText(wsData, u"HostName"), u"dev1");

  const auto adds = Calls(u"AddPort");
  ASSERT_EQ(adds.size(), 2u);
  EXPECT_EQ(adds[0].target, std::u16string(u"XcvMonitor ") + kDiscoveryMonitor);
  // The input is three fields of 128 bytes, or 64 UTF-16 characters, at offsets 0, 128 and 256,
  // which gives 384. The serial number goes into the first two and the model into the third.
  ASSERT_EQ(adds[0].input.size(), 384u);
  EXPECT_EQ(Field(adds[0].input, 0), kSerial);
  EXPECT_EQ(Field(adds[0].input, 128), kSerial);
  EXPECT_EQ(Field(adds[0].input, 256), kModel);
  EXPECT_EQ(Field(adds[1].input, 0), u"CN12345_FAX");

  EXPECT_TRUE(Has(Queues(), kModel));
  EXPECT_TRUE(Has(Queues(), u"Fax - corvo Z 100"));
  EXPECT_EQ(QueueData(kModel, u"PnPData", u"DeviceInstanceId"), kPrintNode);
  // A GUID in memory holds its first three parts low byte first, so 12345678-1234-1234 becomes 78
  // 56 34 12, 34 12, 34 12. The last eight bytes stay in the order they are written.
  const std::vector<BYTE> container = {0x78, 0x56, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12,
                                       0x12, 0x34, 0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc};
  EXPECT_EQ(QueueBytes(kModel, u"PnPData", u"DeviceContainerID"), container);
  EXPECT_TRUE(device.IsInstalled());

  // Installed and up to date: nothing changes.
  const std::vector<std::u16string> before = zu::devtree::Describe();
  // The log is emptied so that the AddPort calls of the first installation are not counted against
  // the second.
  ASSERT_EQ(zu::spool::ClearXcvLog(), 0u);
  EXPECT_EQ(device.Install(nullptr), ZU_E_DM_ALREADY_INSTALLED);
  EXPECT_EQ(zu::devtree::Describe(), before);
  EXPECT_TRUE(Calls(u"AddPort").empty());
}

TEST_F(ClassicInstallTest, UninstallRemovesEverything) {
  CNetworkDevice device;
  InitDevice(device);
  ASSERT_EQ(device.Install(nullptr), S_OK);
  ASSERT_EQ(device.Uninstall(nullptr, false), S_OK);
  EXPECT_FALSE(FileExists());
  EXPECT_FALSE(device.IsInstalled());
  EXPECT_TRUE(Nodes().empty());
  EXPECT_TRUE(Queues().empty());
  EXPECT_TRUE(Ports().empty());
  EXPECT_TRUE(Drivers().empty());
  EXPECT_EQ(device.Uninstall(nullptr, false), ZU_E_DM_NO_FUNCTION) << "not installed";
}

TEST_F(ClassicInstallTest, FaxNoPnPOnTheFaxQueueSkipsFax) {
  zu::spool::PrinterOptions options;
  options.driver = u"Other Fax";
  options.port = u"FILE:";
  std::string message;
  // The queue is there before the device and has the name the fax installation would use. Its
  // FaxNoPnP value makes Install leave the fax out and still succeed.
  ASSERT_EQ(zu::spool::AddPrinterCommand(u"Fax - corvo Z 100", options, message), 0u) << message;
  const std::u16string yes = u"Yes";
  const BYTE* p = reinterpret_cast<const BYTE*>(yes.c_str());
  // Yes with its terminator is 4 UTF-16 characters, hence the 8 bytes.
  ASSERT_EQ(zu::spool::SetPrinterData(u"Fax - corvo Z 100", u"PrinterDriverData", u"FaxNoPnP", REG_SZ,
                                      std::vector<BYTE>(p, p + 8)),
            0u);
  CNetworkDevice device;
  InitDevice(device, 0x31);
  ASSERT_EQ(device.Install(nullptr), S_OK);
  EXPECT_EQ(IniValue(u"FaxInfo", u"DeviceInstanceId"), u"(missing)");
  EXPECT_EQ(IniValue(u"PrinterInfo", u"DeviceInstanceId"), kPrintNode);
  EXPECT_EQ(IniValue(u"ConfigInfo", u"PortNumber"), u"80");
  EXPECT_EQ(Calls(u"AddPort").size(), 1u);
  // Nor is it installed again on removal only to learn its driver.
  ASSERT_EQ(device.Uninstall(nullptr, false), S_OK);
  EXPECT_EQ(Calls(u"AddPort").size(), 1u);
  EXPECT_EQ(Queues(), std::vector<std::u16string>{u"Fax - corvo Z 100"});
}

TEST_F(ClassicInstallTest, ExistingPortIsConfiguredWithTheSameBytes) {
  // The port exists before Install, so its settings have to be sent through ConfigPort as well,
  // with the same bytes that AddPort carried.
  ASSERT_EQ(zu::spool::AddPort(kSerial, kDiscoveryMonitor), 0u);
  CNetworkDevice device;
  InitDevice(device, 0x01);
  ASSERT_EQ(device.Install(nullptr), S_OK);
  const auto adds = Calls(u"AddPort");
  const auto configs = Calls(u"ConfigPort");
  ASSERT_EQ(adds.size(), 1u);
  ASSERT_EQ(configs.size(), 1u);
  EXPECT_EQ(configs[0].input, adds[0].input);
  EXPECT_EQ(device.GetPrinterPort(), kSerial);
}

TEST_F(ClassicInstallTest, PortInUseCountsAsDeleted) {
  CNetworkDevice device;
  InitDevice(device, 0x01);
  ASSERT_EQ(device.Install(nullptr), S_OK);
  zu::spool::PrinterOptions options;
  options.driver = u"Someone Else's Driver";
  options.port = kSerial;
  std::string message;
  ASSERT_EQ(zu::spool::AddPrinterCommand(u"Someone's queue", options, message), 0u) << message;
  // The port is asked to go once and stays because another queue prints to it. Removal does not
  // count that as an error and still deletes the device file.
  EXPECT_EQ(device.Uninstall(nullptr, false), S_OK);
  EXPECT_FALSE(FileExists());
  EXPECT_TRUE(Has(Ports(), kSerial)) << "the port stays while the other queue uses it";
  EXPECT_EQ(Calls(u"DeletePort").size(), 1u);
}

TEST_F(ClassicInstallTest, RestartAtInstallDeviceKeepsTheNode) {
  AddRule(u"PRINT", u"reboot", u"DIF_INSTALLDEVICE", u"");
  CNetworkDevice device;
  InitDevice(device, 0x11);
  // A needed restart is not a failure: the result differs from S_OK, yet nothing is rolled back. A
  // caller must not take this code to mean that the device is absent.
  EXPECT_EQ(device.Install(nullptr), ZU_E_DM_RESTART_REQUIRED);
  EXPECT_TRUE(Has(Nodes(), kPrintNode));
  EXPECT_TRUE(FileExists());
}

// A step failing part-way leaves nothing behind: no file, node, queue or port.
TEST_F(ClassicInstallTest, FailedStepRollsEverythingBack) {
  const struct {
    const char16_t* pszKind;
    const char16_t* pszRequest;
  } cases[] = {
      {u"FAX", u"DIF_INSTALLDEVICE"}, {u"PRINT", u"DIF_INSTALLDEVICE"}, {u"SCAN", u"DIF_REGISTERDEVICE"},
      {u"FAX", u"DIF_INSTALLDEVICEFILES"},
  };
  for (const auto& c : cases) {
    const std::string name = zu::ToUtf8(std::u16string(c.pszKind) + u" " + c.pszRequest);
    // A rule left from the previous pass could stop the installation before the step meant here,
    // so the script is emptied before each new rule.
    ASSERT_EQ(zu::devtree::ClearInstallerScript(), 0u);
    AddRule(c.pszKind, u"fail", c.pszRequest, u"1603");
    CNetworkDevice device;
    InitDevice(device);
    // The installer's own code 1603 is not passed on; the caller sees the general failure
    // whichever step broke.
    EXPECT_EQ(device.Install(nullptr), ZU_E_DM_FAILURE) << name;
    EXPECT_FALSE(FileExists()) << name;
    EXPECT_TRUE(Nodes().empty()) << name;
    EXPECT_TRUE(Queues().empty()) << name;
    EXPECT_TRUE(Ports().empty()) << name;
    EXPECT_TRUE(Drivers().empty()) << name;
  }
}

TEST_F(ClassicInstallTest, ForcedRemovalLeavesADriverAnotherQueueUses) {
  CNetworkDevice device;
  InitDevice(device, 0x11);
  ASSERT_EQ(device.Install(nullptr), S_OK);
  zu::spool::PrinterOptions options;
  // The second queue shares the device's driver but not its port. Even with true as the second
  // argument of Uninstall, the driver must stay while that queue needs it, and the removal still
  // succeeds.
  options.driver = kModel;
  options.port = u"FILE:";
  std::string message;
  ASSERT_EQ(zu::spool::AddPrinterCommand(u"Second queue", options, message), 0u) << message;
  EXPECT_EQ(device.Uninstall(nullptr, true), S_OK);
  EXPECT_FALSE(FileExists());
  EXPECT_TRUE(Has(Drivers(), kModel));
  EXPECT_FALSE(Has(Queues(), kModel));
}

// Names that do not fit the monitor's 64-character fields, and a device without GUID, never reach a port or a file.
TEST_F(ClassicInstallTest, RefusedDevicesLeaveNoFile) {
  // 64 characters leave no room for the terminator in a 64-character field; 63 is the most that
  // fits.
  const std::u16string wsLong(64, u'S');
  CNetworkDevice longSerial;
  ZuDiscovery::CDiscoveredDevice report = Report(0x11, wsLong);
  longSerial.Init(&report, nullptr);
  EXPECT_EQ(longSerial.Install(nullptr), ZU_E_DM_FAILURE);

  CNetworkDevice byHand;
  ASSERT_EQ(byHand.InitFromIP(u"127.0.0.5", kModel, kSerial), S_OK);
  EXPECT_EQ(byHand.Install(nullptr), ZU_E_DM_FAILURE);
  EXPECT_FALSE(FileExists());
  EXPECT_FALSE(byHand.IsInstalled());
  EXPECT_TRUE(Calls(u"AddPort").empty());
  EXPECT_TRUE(Nodes().empty());
}

TEST_F(ClassicInstallTest, InstallNameAndIdentifiers) {
  const struct {
    const char16_t* pszModel;
    const char16_t* pszHardwareId;
  } cases[] = {
      {u"corvo Z 100", u"MF\\Z_100&WSD&IP_PRINT"},
      {u"CORVO Z 100 plus", u"MF\\Z_100_plus&WSD&IP_PRINT"},
      {u"Corvonet Z 100", u"MF\\Corvonet_Z_100&WSD&IP_PRINT"},
      {u"Z100", u"MF\\Z100&WSD&IP_PRINT"},
  };
  // A leading corvo is dropped whatever its case, but only as a whole word, and spaces become
  // underscores: CORVO Z 100 plus gives Z_100_plus, while Corvonet Z 100 keeps its first word.
  for (const auto& c : cases) {
    CNetworkDevice device;
    ASSERT_EQ(device.InitFromIP(u"127.0.0.5", c.pszModel, kSerial), S_OK);
    EXPECT_EQ(device.GetHardwareId(u"PRINT"), c.pszHardwareId) << zu::ToUtf8(c.pszModel);
  }
  // Under 6.0 the port is named after the address, not after the serial number as in the
  // installations above.
  SetOS("6.0");
  CNetworkDevice vista;
  ASSERT_EQ(vista.InitFromIP(u"127.0.0.5", kModel, kSerial), S_OK);
  EXPECT_EQ(vista.GetPrinterPortName(), u"IP_127.0.0.5");
}

// Answers "stop" from the report given on; remembers the first message.
class CStopAfter : public ZuUtils::CProgress {
 public:
  explicit CStopAfter(int nReports) : m_nLeft(nReports) {}
  bool OnProgress(double, DWORD dwMessageId, va_list) override {
    if (m_dwFirstMessage == 0) m_dwFirstMessage = dwMessageId;
    // Counting down before comparing makes report number nReports the first to be answered with
    // stop. With 2, the first report leaves 1 and goes on, the second leaves 0 and stops. Later
    // reports are answered with stop too, as the count only falls.
    return --m_nLeft > 0;
  }
  int m_nLeft;
  DWORD m_dwFirstMessage = 0;
};

// A cancel stops the installation at the next step and rolls back what was done.
TEST_F(ClassicInstallTest, CancelRollsBack) {
  int nTotal = 0;
  {
    CNetworkDevice device;
    InitDevice(device);
    // A first full run counts the reports. 1 << 30 is far more than an installation makes, so this
    // run is not stopped, and the drop in m_nLeft is the number of reports.
    CStopAfter counter(1 << 30);
    ASSERT_EQ(device.Install(&counter), S_OK);
    nTotal = (1 << 30) - counter.m_nLeft;
    ASSERT_EQ(device.Uninstall(nullptr, false), S_OK);
  }
  ASSERT_GT(nTotal, 4);
  // Stops at the first and second report, at about one and two thirds of the way, and at the last
  // one; a total of 30 would give 1, 2, 10, 20 and 30. A stop at the last report still cancels, so
  // even an almost finished installation is undone.
  for (int nReports : {1, 2, nTotal / 3, 2 * nTotal / 3, nTotal}) {
    CNetworkDevice device;
    InitDevice(device);
    CStopAfter progress(nReports);
    EXPECT_EQ(device.Install(&progress), ZU_E_DM_CANCELLED) << nReports;
    EXPECT_EQ(progress.m_dwFirstMessage, 5u) << nReports;
    EXPECT_FALSE(FileExists()) << nReports;
    EXPECT_TRUE(Nodes().empty()) << nReports;
    EXPECT_TRUE(Queues().empty()) << nReports;
    EXPECT_TRUE(Ports().empty()) << nReports;
  }
}

}  // namespace
