/*
 * Runs CPrintUtil against a fake spooler, a test device tree and a virtual clock, and checks the
 * use counting of the library that owns the device-node cache. Most lookups start from a queue's
 * DeviceInstanceId under PnPData: it leads to a device parameter, to a USB serial number through
 * the cache, or to a network serial number through the device files. The deleting calls are driven
 * by scripted spooler errors, and the clock shows how long they waited between tries. Library
 * state and the product folder outlive a single test, so they are reset around the tests that
 * touch them.
 */
#include "devicemanager/devicemanagerlib/PrintUtil.h"

#include <gtest/gtest.h>

#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"
#include "devicemanager/devicemanagerlib/DeviceManagerTesting.h"
#include "devicemanager/devicemanagerlib/tests/DeviceTree.h"
#include "devicemanager/testing/FakeSpooler.h"
#include "foundation/utils/FileUtils.h"
#include "foundation/utils/IniFile.h"
#include "foundation/utils/PathUtils.h"
#include "foundation/utils/SxSConfig.h"
#include "platform/base/Utf.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Time.h"
#include "platform/setupapi/DevTreeFixture.h"

namespace ZuDeviceManager {
namespace {

using ZuDeviceManagerTest::FakeSpooler;

const std::u16string kQueue = u"Fax Queue";
// Tests store this identifier on a queue and look it up in another case, because device instance
// identifiers are compared without regard to case.
const std::u16string kUsbNode = u"USBPRINT\\CorvoFax\\7&2A1B&0&USB001";

class PrintUtilTest : public ::testing::Test {
 protected:
  // Resetting at both ends keeps a test that stops between init and term from leaving its use
  // count to the next one.
  void SetUp() override {
    testing::ResetLibrary();
    m_spooler.Add(kQueue);
  }
  void TearDown() override {
    testing::ResetLibrary();
    // Runs after each test of the fixture, so the paths that end in an error are held to closing
    // their handles too.
    EXPECT_EQ(m_spooler.OpenHandles(), 0) << "every opened queue is closed again";
  }

  // gtest builds a new fixture object for each test, so queues, drivers and scripted errors start
  // afresh.
  FakeSpooler m_spooler;
};

TEST(DeviceManagerLibTest, UsesAreCountedAndAFailedStartCountsNothing) {
  // This test does not use the fixture, so it has to reset the library itself, here and at the
  // end, where a reset also follows the forced failure.
  testing::ResetLibrary();
  EXPECT_EQ(TermDeviceManagerLib(), ZU_E_DM_NOT_INITIALIZED) << "term without init";
  EXPECT_EQ(InitDeviceManagerLib(), S_OK);
  EXPECT_EQ(InitDeviceManagerLib(), S_OK);
  EXPECT_EQ(TermDeviceManagerLib(), S_OK);
  // The count went 0, 1, 2 and is now 1. Only the term that brings it back to 0 tears the library
  // down.
  EXPECT_TRUE(IsDeviceManagerLibInitialized()) << "two inits need two terms";
  EXPECT_NE(GetDevNodeCache(), nullptr);
  EXPECT_EQ(TermDeviceManagerLib(), S_OK);
  EXPECT_FALSE(IsDeviceManagerLibInitialized());
  EXPECT_EQ(GetDevNodeCache(), nullptr) << "the last term destroys the cache";

  testing::FailInitialization(ZU_E_DM_OUTOFMEMORY);
  EXPECT_EQ(InitDeviceManagerLib(), ZU_E_DM_OUTOFMEMORY);
  EXPECT_FALSE(IsDeviceManagerLibInitialized());
  EXPECT_EQ(TermDeviceManagerLib(), ZU_E_DM_NOT_INITIALIZED) << "the failed start owes no term";
  testing::ResetLibrary();
}

TEST_F(PrintUtilTest, GetPrinterDataValueMapsEveryAnswer) {
  m_spooler.SetText(kQueue, u"PrinterDriverData", u"KeepJobFiles", u"1");
  // The last argument leaves out the terminator, so the length must come from the number of bytes
  // returned.
  m_spooler.SetText(kQueue, u"PrinterDriverData", u"Bare", u"abc", false);
  m_spooler.SetText(kQueue, u"PrinterDriverData", u"Empty", u"");
  m_spooler.SetDword(kQueue, u"PrinterDriverData", u"Number", 1);
  // Add returns a reference to the queue, which lets a test set its flags directly. The value
  // stored next makes sure that the result is a denial and not a missing value.
  m_spooler.Add(u"Locked").bDenyData = true;
  m_spooler.SetText(u"Locked", u"PrinterDriverData", u"KeepJobFiles", u"1");

  // Each failing row expects "sentinel" back: the output is written on success only. An empty text
  // is a success and does replace it, so callers can tell an empty value from an absent one by the
  // result code.
  struct Case {
    const char* name;
    std::u16string printer, key, value;
    HRESULT hr;
    std::u16string text;
  } cases[] = {
      {"text value", kQueue, u"PrinterDriverData", u"KeepJobFiles", S_OK, u"1"},
      {"text without terminator", kQueue, u"PrinterDriverData", u"Bare", S_OK, u"abc"},
      {"empty text", kQueue, u"PrinterDriverData", u"Empty", S_OK, u""},
      {"not a string", kQueue, u"PrinterDriverData", u"Number", ZU_E_DM_WRONG_TYPE, u"sentinel"},
      {"missing value", kQueue, u"PrinterDriverData", u"DeviceType", ZU_E_DM_VALUE_NOT_FOUND, u"sentinel"},
      {"access denied", u"Locked", u"PrinterDriverData", u"KeepJobFiles", ZU_E_DM_ACCESS_DENIED, u"sentinel"},
      {"unknown queue", u"Nowhere", u"PrinterDriverData", u"KeepJobFiles", ZU_E_DM_INVALID_ARG, u"sentinel"},
      {"empty queue name", u"", u"PrinterDriverData", u"KeepJobFiles", ZU_E_DM_INVALID_ARG, u"sentinel"},
      {"empty key", kQueue, u"", u"KeepJobFiles", ZU_E_DM_INVALID_ARG, u"sentinel"},
      {"empty value name", kQueue, u"PrinterDriverData", u"", ZU_E_DM_INVALID_ARG, u"sentinel"},
  };
  for (const Case& c : cases) {
    std::u16string text = u"sentinel";
    EXPECT_EQ(CPrintUtil::GetPrinterDataValue(c.printer, c.key, c.value, text), c.hr) << c.name;
    EXPECT_EQ(text, c.text) << c.name << ": got " << zu::ToUtf8(text);
  }
}

TEST_F(PrintUtilTest, FindDeviceParameterReadsTheQueuesNode) {
  // The lookup takes two steps: the queue's DeviceInstanceId names a node, then the parameter is
  // read from that node. Trouble in the second step comes back as ZU_E_DM_FAILURE, whatever the
  // cause; trouble in the first keeps the code of GetPrinterDataValue.
  ASSERT_EQ(zu::devtree::SetDeviceParameter(kUsbNode, u"KeepJobFiles", u"1"), ERROR_SUCCESS);
  m_spooler.Add(u"No Node");
  m_spooler.SetText(u"No Node", u"PnPData", u"DeviceInstanceId", u"USBPRINT\\Gone\\1");
  m_spooler.Add(u"Escape");
  // Followed literally, this identifier would climb out of the device tree's key to another part
  // of the registry. It has to end like a missing node.
  m_spooler.SetText(u"Escape", u"PnPData", u"DeviceInstanceId", u"..\\..\\Software");
  m_spooler.SetText(kQueue, u"PnPData", u"DeviceInstanceId", kUsbNode);

  struct Case {
    const char* name;
    std::u16string printer, value;
    HRESULT hr;
    std::u16string text;
  } cases[] = {
      {"parameter present", kQueue, u"KeepJobFiles", S_OK, u"1"},
      {"value names ignore case", kQueue, u"keepjobfiles", S_OK, u"1"},
      {"parameter missing", kQueue, u"ProductFolder", ZU_E_DM_FAILURE, u"kept"},
      {"node missing", u"No Node", u"KeepJobFiles", ZU_E_DM_FAILURE, u"kept"},
      {"identifier leaving the device tree", u"Escape", u"KeepJobFiles", ZU_E_DM_FAILURE, u"kept"},
      {"queue without instance identifier", u"Nowhere", u"KeepJobFiles", ZU_E_DM_INVALID_ARG, u"kept"},
  };
  for (const Case& c : cases) {
    std::u16string text = u"kept";
    EXPECT_EQ(CPrintUtil::FindDeviceParameter(c.printer, c.value, text), c.hr) << c.name;
    EXPECT_EQ(text, c.text) << c.name << ": got " << zu::ToUtf8(text);
  }

  // This queue exists but has no DeviceInstanceId, unlike "Nowhere" above, which is not a queue at
  // all; hence the different code.
  m_spooler.Add(u"Bare Queue");
  std::u16string text;
  EXPECT_EQ(CPrintUtil::FindDeviceParameter(u"Bare Queue", u"KeepJobFiles", text), ZU_E_DM_VALUE_NOT_FOUND)
      << "the printer-data failure comes back unchanged";
}

TEST_F(PrintUtilTest, FindPrintJobIDsListsEveryJobInOrder) {
  m_spooler.Add(kQueue).jobs = {3, 7, 1200};
  // The stale entry shows that the list is replaced and not appended to.
  std::vector<std::u16string> ids = {u"stale"};
  EXPECT_EQ(CPrintUtil::FindPrintJobIDs(kQueue, ids), S_OK);
  EXPECT_EQ(ids, (std::vector<std::u16string>{u"3", u"7", u"1200"}));

  m_spooler.Add(u"Admin Only").bDenyAdmin = true;
  // Adding a name again yields the same queue with its flags kept. Job 5 is there but cannot be
  // listed, and the result is still S_OK, so a caller cannot tell this queue from an idle one.
  m_spooler.Add(u"Admin Only").jobs = {5};
  ids = {u"stale"};
  EXPECT_EQ(CPrintUtil::FindPrintJobIDs(u"Admin Only", ids), S_OK) << "a queue that cannot be administered";
  EXPECT_TRUE(ids.empty());

  ids = {u"stale"};
  EXPECT_EQ(CPrintUtil::FindPrintJobIDs(u"", ids), ZU_E_DM_INVALID_ARG);
  EXPECT_TRUE(ids.empty()) << "the list is emptied before the argument check";

  m_spooler.Add(u"Idle");
  EXPECT_EQ(CPrintUtil::FindPrintJobIDs(u"Idle", ids), S_OK);
  EXPECT_TRUE(ids.empty());
}

TEST_F(PrintUtilTest, FindInstanceIDOfAUsbQueueNeedsTheStartedLibrary) {
  ZuDeviceManagerTest::AddCompositePrinter();
  m_spooler.Add(u"Office Printer");
  m_spooler.SetText(u"Office Printer", u"PnPData", u"DeviceInstanceId", u"usbprint\\corvoz_100\\8&2b3c4d5e&0&usb001");
  // Neither a USB nor a ROOT\PRINTER identifier, so FindInstanceID has no rule for it and leaves
  // the output as it was.
  m_spooler.Add(u"Wsd");
  m_spooler.SetText(u"Wsd", u"PnPData", u"DeviceInstanceId", u"SWD\\PRINTENUM\\{1234}");

  std::u16string id;
  // S_OK does not promise an identifier: without the cache the text stays empty, so callers have
  // to look at the text as well as the code.
  EXPECT_EQ(CPrintUtil::FindInstanceID(u"Office Printer", id), S_OK);
  EXPECT_EQ(id, u"") << "not started: no device-node cache";

  ASSERT_EQ(InitDeviceManagerLib(), S_OK);
  EXPECT_EQ(CPrintUtil::FindInstanceID(u"Office Printer", id), S_OK);
  // The serial number is not stored on the queue; it is found through the cache for the queue's
  // node. The suffix names the connection, ":USB" here and ":NW" for a network device.
  EXPECT_EQ(id, u"SER123:USB") << "the prefix \"usbprint\" matches without regard to case";

  id = u"kept";
  EXPECT_EQ(CPrintUtil::FindInstanceID(u"Wsd", id), S_OK) << "another bus";
  EXPECT_EQ(id, u"kept");
  EXPECT_EQ(CPrintUtil::FindInstanceID(u"Nowhere", id), ZU_E_DM_INVALID_ARG);
  EXPECT_EQ(TermDeviceManagerLib(), S_OK);
}

TEST_F(PrintUtilTest, FindInstanceIDOfANetworkQueueReadsTheDeviceFiles) {
  // The product folder is kept in static state that FindInstanceID changes below, so it is cleared
  // before and after this test.
  ZuUtils::CSxSConfig::ResetForTesting();
  const std::u16string node = u"ROOT\\PRINTER\\0000";
  // FindInstanceID also picks up this parameter from the queue's node and makes it the current
  // product folder, a side effect checked further down.
  ASSERT_EQ(zu::devtree::SetDeviceParameter(node, u"ProductFolder", u"CorvoFaxTest"), 0u);
  m_spooler.Add(u"Network Fax");
  m_spooler.SetText(u"Network Fax", u"PnPData", u"DeviceInstanceId", node);

  const std::u16string folder = ZuUtils::CPathUtils::CombinePath(
      ZuUtils::CPathUtils::GetZuwerkDataDirectory(true, false), u"NetworkDevices", false);
  ASSERT_EQ(ZuUtils::CPathUtils::CreatePathHierarchy(folder), S_OK);
  struct File {
    const char16_t* name;
    const char16_t* section;
    const char16_t* id;
    const char16_t* serial;
  } files[] = {
      {u"A.ini", u"PrinterInfo", u"ROOT\\PRINTER\\0001", u"OTHER1"},
      {u"B.ini", u"PrinterInfo", u"root\\printer\\0000", u"CN12345"},
  };
  for (const File& f : files) {
    ZuUtils::CIniFile ini;
    ASSERT_TRUE(ini.SetFileName(ZuUtils::CPathUtils::CombinePath(folder, f.name, false)));
    ASSERT_TRUE(ini.WriteString(f.section, u"DeviceInstanceId", f.id));
    ASSERT_TRUE(ini.WriteString(u"DeviceInfo", u"SerialNumber", f.serial));
  }

  std::u16string id;
  EXPECT_EQ(CPrintUtil::FindInstanceID(u"Network Fax", id), S_OK);
  EXPECT_EQ(id, u"CN12345:NW");
  const std::u16string product = ZuUtils::CSxSConfig::GetProductFolder();
  // "CorvoFaxTest" has 12 characters, so the comparison covers just the end of the path.
  EXPECT_EQ(product.substr(product.size() - 12), u"CorvoFaxTest") << zu::ToUtf8(product);

  m_spooler.SetText(u"Network Fax", u"PnPData", u"DeviceInstanceId", u"ROOT\\PRINTER\\0002");
  // Emptied so that the identifier found above cannot be mistaken for a result of the next call.
  id.clear();
  EXPECT_EQ(CPrintUtil::FindInstanceID(u"Network Fax", id), S_OK) << "no file names the queue";
  EXPECT_EQ(id, u"");
  // One letter short of ROOT\PRINTER, so a prefix comparison must not read past the end of the
  // text.
  m_spooler.SetText(u"Network Fax", u"PnPData", u"DeviceInstanceId", u"ROOT\\PRINTE");
  EXPECT_EQ(CPrintUtil::FindInstanceID(u"Network Fax", id), S_OK) << "shorter than the prefix";
  EXPECT_EQ(id, u"");
  ZuUtils::CSxSConfig::ResetForTesting();
}

TEST_F(PrintUtilTest, FindPrinterNameAndSetPrinterDataValue) {
  // A queue with another identifier, so the search has to compare and cannot simply return the
  // first queue it meets.
  m_spooler.Add(u"Other");
  m_spooler.SetText(u"Other", u"PnPData", u"DeviceInstanceId", u"USBPRINT\\X\\1");
  m_spooler.SetText(kQueue, u"PnPData", u"DeviceInstanceId", kUsbNode);
  std::u16string name = u"kept";
  EXPECT_EQ(CPrintUtil::FindPrinterName(u"usbprint\\corvofax\\7&2a1b&0&usb001", name), S_OK);
  EXPECT_EQ(name, kQueue);
  name = u"kept";
  EXPECT_EQ(CPrintUtil::FindPrinterName(u"USBPRINT\\None\\1", name), ZU_E_DM_NOT_FOUND);
  EXPECT_EQ(CPrintUtil::FindPrinterName(u"", name), ZU_E_DM_INVALID_ARG);
  EXPECT_EQ(name, u"kept");

  const GUID container = {0x0A1B2C3D, 0x4E5F, 0x6071, {0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9}};
  EXPECT_EQ(CPrintUtil::SetPrinterDataValue(kQueue, container), S_OK);
  std::u16string text;
  // The read finds a value, but not a text. This proves in one call where the GUID was written and
  // that it was stored in binary form: 4 + 2 + 2 + 8 = 16 bytes.
  EXPECT_EQ(CPrintUtil::GetPrinterDataValue(kQueue, u"PnPData", u"DeviceContainerID", text), ZU_E_DM_WRONG_TYPE)
      << "written as 16 binary bytes";
  m_spooler.Add(u"Admin Only").bDenyAdmin = true;
  // The two refusals differ: a queue that cannot be opened for administration gives
  // ZU_E_DM_INVALID_ARG, while one that opens but rejects the data gives ZU_E_DM_ACCESS_DENIED.
  EXPECT_EQ(CPrintUtil::SetPrinterDataValue(u"Admin Only", container), ZU_E_DM_INVALID_ARG);
  m_spooler.Add(u"Locked").bDenyData = true;
  EXPECT_EQ(CPrintUtil::SetPrinterDataValue(u"Locked", container), ZU_E_DM_ACCESS_DENIED);
  EXPECT_EQ(CPrintUtil::SetPrinterDataValue(u"", container), ZU_E_DM_INVALID_ARG);
}

TEST_F(PrintUtilTest, DeleteAllPrintJobsPurgesAndWaits) {
  // An empty queue is not purged at all. Otherwise purging stops once the queue is empty, or after
  // 10 tries, with 100000 / 10 = 10000 ms of waiting for each. A job that survives still yields
  // S_OK as long as the purges themselves succeeded; only failing purges yield ZU_E_DM_FAILURE.
  struct Case {
    const char* name;
    std::vector<DWORD> jobs;
    DWORD dwPurgeError;
    bool bPrintingJobStays;
    HRESULT hr;
    int nPurges;
    DWORD dwWaitedMs;
  } cases[] = {
      {"empty queue", {}, 0, false, S_OK, 0, 0},
      {"purged at once", {4, 5}, 0, false, S_OK, 1, 0},
      {"a printing job outlives the purges", {4, 5}, 0, true, S_OK, 10, 100000},
      {"every purge fails", {4}, ERROR_ACCESS_DENIED, false, ZU_E_DM_FAILURE, 10, 100000},
  };
  for (const Case& c : cases) {
    FakeSpooler::Printer& printer = m_spooler.Add(u"Jobs");
    printer.jobs = c.jobs;
    printer.dwPurgeError = c.dwPurgeError;
    printer.bPrintingJobStays = c.bPrintingJobStays;
    // The same queue serves all rows, so its counter has to start again at 0.
    printer.nPurges = 0;
    // Lets the waits pass in virtual time. It must exist before the start tick is read, or the
    // difference would mix two clocks.
    zu::VirtualClock clock;
    const DWORD dwStart = GetTickCount();
    EXPECT_EQ(CPrintUtil::DeleteAllPrintJobs(u"Jobs"), c.hr) << c.name;
    EXPECT_EQ(GetTickCount() - dwStart, c.dwWaitedMs) << c.name;
    EXPECT_EQ(printer.nPurges, c.nPurges) << c.name;
  }
  m_spooler.Add(u"Admin Only").bDenyAdmin = true;
  EXPECT_EQ(CPrintUtil::DeleteAllPrintJobs(u"Admin Only"), ZU_E_DM_FAILURE);
  EXPECT_EQ(CPrintUtil::DeleteAllPrintJobs(u""), ZU_E_DM_INVALID_ARG);
}

TEST_F(PrintUtilTest, UninstallPrinterDriverRetriesAndRemovesItsStoreFolder) {
  const std::u16string store = m_spooler.wsDriverDirectory;
  // A driver in use is tried 5 times with 2000 ms between tries: 4 pauses make 8000 ms, with none
  // after the last. Other errors end the loop at once. The monitor is removed after the driver,
  // and its wish for a restart becomes the overall result even if the driver was deleted cleanly.
  struct Case {
    const char* name;
    std::vector<DWORD> deleteErrors;
    std::vector<DWORD> monitorErrors;
    HRESULT hr;
    DWORD dwWaitedMs;
  } cases[] = {
      {"deleted", {}, {}, S_OK, 0},
      {"in use once", {ERROR_PRINTER_DRIVER_IN_USE}, {}, S_OK, 2000},
      {"in use throughout", std::vector<DWORD>(5, ERROR_PRINTER_DRIVER_IN_USE), {}, ZU_E_DM_ACCESS_DENIED, 8000},
      {"restart required", {3010}, {}, ZU_E_DM_RESTART_REQUIRED, 0},
      {"other failure", {ERROR_INVALID_PARAMETER}, {}, ZU_E_DM_FAILURE, 0},
      {"monitor asks for a restart", {}, {3011}, ZU_E_DM_RESTART_REQUIRED, 0},
      {"monitor not installed", {}, {ERROR_UNKNOWN_PRINT_MONITOR}, S_OK, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Gives each row its own driver, "Corvo Z 0" to "Corvo Z 6". The single digit limits the table
    // to ten rows.
    const std::u16string name = u"Corvo Z " + std::u16string(1, static_cast<char16_t>(u'0' + n++));
    FakeSpooler::Driver& driver = m_spooler.AddDriver(name);
    driver.wsMonitor = u"Corvo Port Monitor";
    // The store folder's name comes from the part behind the backslash with "&" turned into "_",
    // here CorvoZ_100_Fax.
    driver.wsHardwareId = u"USBPRINT\\CorvoZ_100&Fax";
    driver.deleteErrors = c.deleteErrors;
    m_spooler.monitorErrors[u"Corvo Port Monitor"] = c.monitorErrors;
    const std::u16string folder = store + u"\\CorvoZ_100_Fax";
    // The subfolder makes sure that the removal copes with a folder that is not empty.
    ASSERT_EQ(ZuUtils::CPathUtils::CreatePathHierarchy(folder + u"\\x64"), S_OK);
    zu::VirtualClock clock;
    const DWORD dwStart = GetTickCount();
    // "Corvo Z " is 8 characters long, so substr(8) is the digit; the lower-case prefix checks
    // that driver names match without regard to case.
    EXPECT_EQ(CPrintUtil::UninstallPrinterDriver(u"corvo z " + name.substr(8)), c.hr) << c.name;
    EXPECT_EQ(GetTickCount() - dwStart, c.dwWaitedMs) << c.name;
    EXPECT_FALSE(ZuUtils::CPathUtils::DirectoryExists(folder)) << c.name << ": the store folder goes in any case";
  }
  EXPECT_EQ(CPrintUtil::UninstallPrinterDriver(u"No Such Driver"), ZU_E_DM_NOT_FOUND);
  EXPECT_EQ(CPrintUtil::UninstallPrinterDriver(u""), ZU_E_DM_INVALID_ARG);
}

TEST_F(PrintUtilTest, UninstallPrinterDriverKeepsTheStoreFolderForUnsafeNames) {
  const std::u16string store = m_spooler.wsDriverDirectory;
  ASSERT_EQ(ZuUtils::CPathUtils::CreatePathHierarchy(store + u"\\keep"), S_OK);
  // Used as folder names, "..", ".", "a/.." and the empty text would name the store itself or its
  // parent, and deleting that would take the other drivers' files along. The driver is still
  // uninstalled with S_OK; only the folder step is left out.
  for (const char16_t* hardwareId :
       {u"USBPRINT\\..", u"USBPRINT\\.", u"USBPRINT\\a:b", u"USBPRINT\\a/..", u"USBPRINT\\"}) {
    FakeSpooler::Driver& driver = m_spooler.AddDriver(hardwareId);
    driver.wsHardwareId = hardwareId;
    EXPECT_EQ(CPrintUtil::UninstallPrinterDriver(hardwareId), S_OK) << zu::ToUtf8(hardwareId);
    EXPECT_TRUE(ZuUtils::CPathUtils::DirectoryExists(store + u"\\keep")) << zu::ToUtf8(hardwareId);
  }
}

TEST_F(PrintUtilTest, UninstallMonitorAndIsWSDPrinter) {
  // An unknown monitor counts as success because the wanted state is already reached. 3010 and
  // 3011 are reported as a restart request, and ERROR_ACCESS_DENIED as a plain failure.
  const std::pair<std::vector<DWORD>, HRESULT> cases[] = {
      {{}, S_OK},
      {{ERROR_UNKNOWN_PRINT_MONITOR}, S_OK},
      {{3008}, S_OK},
      {{3010}, ZU_E_DM_RESTART_REQUIRED},
      {{3011}, ZU_E_DM_RESTART_REQUIRED},
      {{ERROR_ACCESS_DENIED}, ZU_E_DM_FAILURE},
  };
  for (const auto& [errors, hr] : cases) {
    m_spooler.monitorErrors[u"Mon"] = errors;
    // The empty row has no first error to print, hence the 0.
    EXPECT_EQ(CPrintUtil::UninstallMonitor(u"Mon"), hr) << (errors.empty() ? 0 : errors[0]);
  }
  EXPECT_EQ(CPrintUtil::UninstallMonitor(u""), ZU_E_DM_INVALID_ARG);
  EXPECT_FALSE(CPrintUtil::IsWSDPrinter(u"NoSuchPort:"));
}

}  // namespace
}  // namespace ZuDeviceManager
