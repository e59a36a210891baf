// The launcher's way through the print-queue picker: the queue names no device, so the associated driver name is
// matched against the installed devices and handed to the picker.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "devicemanager/devicemanagerlib/DeviceManagerTesting.h"
#include "foundation/testing/LogTestSupport.h"
#include "foundation/utils/PathUtils.h"
#include "foundation/utils/SxSConfig.h"
#include "platform/file/PathMap.h"
#include "platform/testing/FreshSpooler.h"
#include "senddialog/launcher/DovecastBusinessLogicManager.h"
#include "senddialog/queuepicker/PrintQueueSelectionMediator.h"
#include "senddialog/testing/DialogTestSupport.h"

namespace ZuDovecastBusinessLogicLib {
namespace {

using ZuDeviceManager::IDevice;
using ZuDeviceManager::IDeviceFunction;
using ZuDeviceManager::IDevices;
using dialogtest::kQueue;
using dialogtest::UIScript;

// Gives back the type and names it was built with; the address is always empty. The names are
// returned by reference and live as long as the function object.
class FakeFunction : public IDeviceFunction {
 public:
  FakeFunction(DWORD dwType, std::u16string wsFriendly, std::u16string wsDriver)
      : m_dwType(dwType), m_wsFriendly(std::move(wsFriendly)), m_wsDriver(std::move(wsDriver)) {}
  DWORD GetFunctionType() override { return m_dwType; }
  const std::u16string& GetFriendlyName() override { return m_wsFriendly; }
  const std::u16string& GetDriverName() override { return m_wsDriver; }
  const std::u16string& GetAddress() override { return m_wsEmpty; }
  void Init(const WCHAR*, const WCHAR*, const WCHAR*) override {}
  void Reset() override {}

 private:
  DWORD m_dwType;
  std::u16string m_wsFriendly, m_wsDriver, m_wsEmpty;
};

// A device with a model name and a list of functions. HasFunction always says no, so what a device
// offers can be learned only through GetFunction.
class FakeDevice : public IDevice {
 public:
  explicit FakeDevice(std::u16string wsModel) : m_wsModel(std::move(wsModel)) {}
  ~FakeDevice() override = default;
  // Returns the device itself so that several functions can be added in one statement.
  FakeDevice& With(DWORD dwType, std::u16string wsFriendly, std::u16string wsDriver) {
    m_Functions.push_back(std::make_unique<FakeFunction>(dwType, std::move(wsFriendly), std::move(wsDriver)));
    return *this;
  }

  bool IsInstalled() override { return true; }
  bool IsOnline() override { return true; }
  bool HasFunction(DWORD) override { return false; }
  bool HasAnyFunction(const std::vector<DWORD>&) override { return false; }
  bool NeedsUpdate() override { return false; }
  bool NeedsDriver() override { return false; }
  const std::u16string& GetModelName() override { return m_wsModel; }
  const std::u16string& GetSerialNumber() override { return m_wsEmpty; }
  const std::u16string& GetContainerID() override { return m_wsEmpty; }
  DWORD GetConnectionType() override { return 1; }
  HRESULT GetBluetoothDevice(ZuDeviceManager::IBluetoothDevice**) override { return E_NOTIMPL; }
  HRESULT GetNetworkDevice(ZuDeviceManager::INetworkDevice**) override { return E_NOTIMPL; }
  HRESULT GetUSBDevice(ZuDeviceManager::IUSBDevice**) override { return E_NOTIMPL; }
  // The first function of the type wins. The pointer stays owned by the device, and without a
  // match the caller's pointer is left unset.
  HRESULT GetFunction(DWORD dwType, IDeviceFunction** ppFunction) override {
    for (const auto& pFunction : m_Functions)
      if (pFunction->GetFunctionType() == dwType) {
        *ppFunction = pFunction.get();
        return S_OK;
      }
    return ZuDeviceManager::ZU_E_DM_NO_FUNCTION;
  }
  HRESULT Refresh(ZuUtils::IProgress*) override { return S_OK; }
  HRESULT Install(ZuUtils::IProgress*) override { return S_OK; }
  HRESULT Uninstall(ZuUtils::IProgress*, bool) override { return S_OK; }
  bool GetSecure() override { return false; }
  void SetSecure(bool) override {}
  bool IsWSDDevice() override { return false; }

 private:
  std::u16string m_wsModel, m_wsEmpty;
  // Held by pointer so that a function keeps its address when the list grows, because GetFunction
  // hands that address out.
  std::vector<std::unique_ptr<FakeFunction>> m_Functions;
};

class FakeDevices : public IDevices {
 public:
  DWORD GetCount() override { return static_cast<DWORD>(devices.size()); }
  // Gives null beyond the end, and also for a null entry that a test put in the list on purpose.
  IDevice* GetDevice(DWORD dwIndex) override { return dwIndex < devices.size() ? devices[dwIndex] : nullptr; }
  HRESULT GetInstalledDevices(ZuUtils::IProgress*) override { return S_OK; }
  void Clear() override {}
  HRESULT DetachDevice(DWORD, IDevice**) override { return E_NOTIMPL; }
  // Not owned: the devices are local objects of the test.
  std::vector<IDevice*> devices;
};

// What the launcher did with the fake device manager.
struct ManagerRecord {
  FakeDevices devices;
  // The answers for opening the manager and for listing the devices; a test sets one of them to a
  // failure code to break that step.
  HRESULT hrOpen = S_OK;
  HRESULT hrList = S_OK;
  // Opening pairs with closing and listing with destroying, so the counts show whether the
  // launcher gave back what it took.
  int nOpened = 0, nListed = 0, nClosed = 0, nDestroyed = 0;
  DWORD dwKinds = 0;
  bool bProgress = false;
  std::vector<IDevice*> closedDevices;
};
// The open and close hooks are plain functions without a context argument, so they and the manager
// reach the test's record through this pointer. It must be set before the launcher runs, as
// nothing here checks it for null.
ManagerRecord* g_pRecord = nullptr;

// The variable exists so that the call runs while the program starts, before the first test.
// Nothing reads its value.
[[maybe_unused]] const bool g_freshSpooler = zu::testing::InstallFreshSpoolerPerTest();

// Keeps no state of its own and writes everything to the record, so what happened can still be
// read after CloseFake has deleted the manager.
class FakeManager : public ZuDeviceManager::IDeviceManager {
 public:
  DWORD GetVersion() override { return 1; }
  HRESULT GetInstalledDevices(DWORD dwKinds, IDevices** ppDevices, ZuUtils::IProgress* pProgress) override {
    // Counted before the failure check, so a failed listing counts as well, although it gives the
    // caller no list to destroy.
    ++g_pRecord->nListed;
    g_pRecord->dwKinds = dwKinds;
    g_pRecord->bProgress = pProgress != nullptr;
    if (FAILED(g_pRecord->hrList)) return g_pRecord->hrList;
    *ppDevices = &g_pRecord->devices;
    return S_OK;
  }
  HRESULT DestroyDevices(IDevices* pDevices) override {
    // Only the list handed out by this manager counts, so destroying some other pointer shows up
    // as a difference between the counts.
    if (pDevices == &g_pRecord->devices) ++g_pRecord->nDestroyed;
    return S_OK;
  }
  HRESULT DestroyDevices_Unfiltered(IDevices*) override { return S_OK; }
  HRESULT OpenDevice(const WCHAR*, DWORD, IDevice**, ZuUtils::IProgress*) override { return E_NOTIMPL; }
  HRESULT OpenDevice(const WCHAR*, DWORD, IDevice**, ZuUtils::IProgress*, bool) override { return E_NOTIMPL; }
  HRESULT CloseDevice(IDevice* pDevice) override {
    // Devices are only noted, not deleted, since the test owns them. The entries show which device
    // the launcher had picked.
    g_pRecord->closedDevices.push_back(pDevice);
    return S_OK;
  }
  HRESULT FindNetworkDevice(const WCHAR*, IDevice**, ZuDeviceManager::IDeviceDiscoveryCallback*, bool) override {
    return E_NOTIMPL;
  }
  HRESULT FindTQScanNetworkDevice(const WCHAR*, IDevice**, ZuDeviceManager::IDeviceDiscoveryCallback*) override {
    return E_NOTIMPL;
  }
  HRESULT InitNetworkDeviceManually(const WCHAR*, const WCHAR*, const WCHAR*, IDevice**) override { return E_NOTIMPL; }
  HRESULT FindNetworkDevices(IDevices**, IDevices**, ZuDeviceManager::IDeviceDiscoveryCallback*) override {
    return E_NOTIMPL;
  }
  HRESULT FindNetworkDevices(IDevices**, ZuDeviceManager::IDeviceDiscoveryCallback*) override { return E_NOTIMPL; }
  HRESULT GetDeviceModelName(const WCHAR*, DWORD, std::u16string&) override { return E_NOTIMPL; }
  HRESULT RefreshDeviceNodes(ZuUtils::IProgress*) override { return E_NOTIMPL; }
  HRESULT GetFriendlyNameFromSerialNumber(std::u16string, DWORD, DWORD, std::u16string&) override { return E_NOTIMPL; }
};

HRESULT OpenFake(ZuDeviceManager::IDeviceManager** ppManager) {
  // Failed attempts count too, which lets a test tell that opening was never tried. The manager
  // created below is deleted by CloseFake.
  ++g_pRecord->nOpened;
  if (FAILED(g_pRecord->hrOpen)) return g_pRecord->hrOpen;
  *ppManager = new FakeManager;
  return S_OK;
}

HRESULT CloseFake(ZuDeviceManager::IDeviceManager* pManager) {
  ++g_pRecord->nClosed;
  delete pManager;
  return S_OK;
}

// Runs the launcher on a thread of its own and joins it at once, which makes it sound to capture
// the local result and the settings by reference. S_FALSE is only the value before the launcher
// has answered.
HRESULT RunLauncher(CDovecastSettingsInfo& settings) {
  HRESULT hr = S_FALSE;
  std::thread([&] { hr = CDovecastBusinessLogicManager(kQueue, settings).GetResult(); }).join();
  return hr;
}

class LauncherPickerTest : public ::testing::Test {
 protected:
  // The record pointer is set before the hooks that use it are installed. The product folder must
  // be set before the configuration path is asked for, because the Bin folder is derived from that
  // path. The picker library is copied over any earlier file, so a test that removed it does not
  // affect the next one.
  void SetUp() override {
    ZuQueuePickerDlg::testing::Reset();
    ZuDeviceManager::testing::ResetLibrary();
    g_pRecord = &m_record;
    testing::SetDeviceManagerSource(&OpenFake, &CloseFake);
    dialogtest::AddQueue(kQueue);
    // The picker's library lies in the Bin folder of the product, whose folder is the test's own.
    ZuUtils::CSxSConfig::ResetForTesting();
    ZuUtils::CSxSConfig::SetProductFolder(u"C:\\Program Files\\Corvo\\CorvoFaxTest");
    const std::u16string wsBin = ZuUtils::CPathUtils::CombinePath(
        ZuUtils::CPathUtils::StripFilename(ZuUtils::CSxSConfig::GetConfigFilePath()), u"Bin", false);
    const std::string bin = zu::ToLinuxPath(wsBin);
    std::filesystem::create_directories(bin);
    std::filesystem::copy_file(ZU_QUEUE_PICKER_UI, bin + "/QueuePickerDlgUI.so",
                               std::filesystem::copy_options::overwrite_existing);
  }
  void TearDown() override {
    // The hooks go before the record they write to.
    testing::SetDeviceManagerSource(nullptr, nullptr);
    g_pRecord = nullptr;
    ZuUtils::CSxSConfig::ResetForTesting();
  }

  void AddPickerQueue(const std::u16string& wsName, const std::u16string& wsDriver, const std::u16string& wsPort) {
    std::string message;
    zu::spool::PrinterOptions options;
    options.driver = wsDriver;
    options.port = wsPort;
    // The failed ASSERT ends only this helper; the calling test goes on.
    ASSERT_EQ(zu::spool::AddPrinterCommand(wsName, options, message), 0u) << message;
  }

  // Stores the driver name with the queue under test. This is the value the launcher reads when
  // the queue names no device.
  void SetDriver(const std::u16string& wsName) {
    dialogtest::SetPrinterText(kQueue, u"PrinterDriverData", u"AssociatedPrintDriverName", wsName);
  }

  ManagerRecord m_record;
  // The dialog and the picker are separate scripted libraries with a log each, so a test can tell
  // which of the two was started.
  UIScript m_dialog{"DovecastDialogUI"};
  UIScript m_picker{"QueuePickerDlgUI"};
};

// A name matches a device by the friendly name of its print function, by its full model name, or
// by a part of its fax function's driver name, each in any letter case. The picker then gets the
// driver name of the device's print function. Type 4 is the print function here, and types 2 and
// 11 are the fax functions.
TEST_F(LauncherPickerTest, TheDriverNameIsMatchedAgainstTheInstalledDevices) {
  FakeDevice laser(u"Tonerra X 500");
  laser.With(4, u"Tonerra X 500 Printer", u"Tonerra X 500 PCL6").With(11, u"Tonerra X 500 Fax", u"TX500 LaserFax");
  FakeDevice modelOnly(u"Corvo Scan 9");
  // Has a fax function but no print function, so its model name matches but leaves no driver name
  // to pass on.
  modelOnly.With(2, u"Corvo Scan 9 Fax", u"Corvo Scan 9 Fax Driver");
  FakeDevice inkjet(u"Corvo Z 100");
  inkjet.With(4, u"Office Printer", u"Corvo Z 100 PCL").With(2, u"Corvo Z 100 Fax", u"CZ100 Fax Driver");
  // The null entry comes first to show that a gap in the list does not end the search.
  m_record.devices.devices = {nullptr, &modelOnly, &laser, &inkjet};

  // The last field is the device the launcher is expected to close, or null when none was chosen.
  // As an example, "Z100 FAX" lies inside "CZ100 Fax Driver", so the inkjet is chosen and the
  // picker gets "Corvo Z 100 PCL". "Z 10" lies inside the model name "Corvo Z 100", but a model
  // must match in full, so that name goes on unmatched and lower-cased.
  struct Case {
    const char* name;
    std::u16string driver;
    std::u16string commandLine;
    IDevice* closed;
  } cases[] = {
      {"matches nothing: lower-cased", u"Some OTHER Driver", u"DOVECAST /printdriver \"some other driver\"", nullptr},
      {"the print function's friendly name, any case", u"OFFICE printer", u"DOVECAST /printdriver \"Corvo Z 100 PCL\"",
       &inkjet},
      {"the model name", u"corvo z 100", u"DOVECAST /printdriver \"Corvo Z 100 PCL\"", &inkjet},
      {"inside the fax function's driver name", u"Z100 FAX", u"DOVECAST /printdriver \"Corvo Z 100 PCL\"", &inkjet},
      {"the laser line's fax function", u"laserfax", u"DOVECAST /printdriver \"Tonerra X 500 PCL6\"", &laser},
      {"a model match without print function is passed over", u"Corvo Scan 9",
       u"DOVECAST /printdriver \"corvo scan 9\"", nullptr},
      {"only part of the model name", u"Z 10", u"DOVECAST /printdriver \"z 10\"", nullptr},
  };
  for (const Case& c : cases) {
    // Both this list and the run count go on growing over the rows, so the list is emptied and the
    // count is compared with its value before the run.
    m_record.closedDevices.clear();
    const int nRuns = ZuQueuePickerDlg::testing::RunCount();
    SetDriver(c.driver);
    CDovecastSettingsInfo settings;
    // The result is left aside, because it depends on whether some queue uses the driver. This
    // test is about the name that reaches the picker.
    RunLauncher(settings);
    EXPECT_EQ(ZuQueuePickerDlg::testing::LastCommandLine(), c.commandLine)
        << c.name << ": " << zu::ToUtf8(ZuQueuePickerDlg::testing::LastCommandLine());
    EXPECT_EQ(ZuQueuePickerDlg::testing::RunCount(), nRuns + 1) << c.name;
    // A matching row closes exactly one device. The device passed over for lack of a print
    // function is not in the list either.
    EXPECT_EQ(m_record.closedDevices, c.closed ? std::vector<IDevice*>{c.closed} : std::vector<IDevice*>{}) << c.name;
  }
  EXPECT_EQ(m_record.dwKinds, 7u);
  EXPECT_TRUE(m_record.bProgress) << "the listing gets a progress sink";
  // These totals cover all the rows, so a list or a manager that is not given back in a single
  // row, matched or not, shows here.
  EXPECT_EQ(m_record.nDestroyed, m_record.nListed);
  EXPECT_EQ(m_record.nClosed, m_record.nOpened);
  EXPECT_TRUE(m_picker.Has("Create name=\"\" app=\"\"")) << m_picker.Text();
}

// The driver name differs from the queue's only in letter case and still finds it. Fax A is the
// only queue with that driver, so it is taken with no choice scripted for the picker, and its port
// USB001 becomes the device ID USB001:USB. Office has another driver and plays no part.
TEST_F(LauncherPickerTest, TheQueueTakenByThePickerNamesTheDialogsDevice) {
  AddPickerQueue(u"Fax A", u"Fax Driver X", u"USB001");
  AddPickerQueue(u"Office", u"Office Printer", u"LPT1:");
  SetDriver(u"fax driver x");
  CDovecastSettingsInfo settings;
  EXPECT_EQ(RunLauncher(settings), S_OK);
  EXPECT_EQ(settings.m_wsDeviceId, u"USB001:USB");
  EXPECT_TRUE(m_dialog.Has("Create name=\"USB001:USB\" app=\"DovecastDialog\"")) << m_dialog.Text();
  EXPECT_FALSE(m_picker.Has("Call features 1")) << m_picker.Text();
}

// Two queues share the driver, so the picker has to be told which one to take, and the script does
// that by name. Unlike the driver name, the queue name must match exactly: "FAX B" ends in E_FAIL.
// The port USB0011 has one digit more than USB001 and leads to an ID ending in NW, not USB.
TEST_F(LauncherPickerTest, ANameInOtherLetterCaseSelectsNothing) {
  AddPickerQueue(u"Fax A", u"Fax Driver X", u"USB001");
  AddPickerQueue(u"Fax B", u"Fax Driver X", u"USB0011");
  SetDriver(u"fax driver x");
  // The wrong spelling goes first, so the log cannot yet hold the dialog's start from the
  // successful run when its absence is checked.
  for (const char* pszChosen : {"FAX B", "Fax B"}) {
    m_picker.Write(std::string("on Call id=1 do exe GetInstanceListData ; exe LaunchApp \"") + pszChosen + "\"\n");
    CDovecastSettingsInfo settings;
    const bool bExact = std::string(pszChosen) == "Fax B";
    EXPECT_EQ(RunLauncher(settings), bExact ? S_OK : E_FAIL) << pszChosen;
    EXPECT_EQ(m_dialog.Has("Create name=\"USB0011:NW\" app=\"DovecastDialog\""), bExact) << m_dialog.Text();
  }
  EXPECT_TRUE(m_picker.Has("record \"Fax B\" \"fax driver x\" 2 \"NW\" \"USB0011:NW\"")) << m_picker.Text();
}

// The picker is still started, with an empty name between the quotes, and the refusal comes from
// there. The launcher does not open the device manager at all, as there is nothing to match.
TEST_F(LauncherPickerTest, AnEmptyDriverNameGoesToThePickerWithoutADeviceSearch) {
  SetDriver(u"");
  CDovecastSettingsInfo settings;
  EXPECT_EQ(RunLauncher(settings), E_FAIL) << "the picker refuses an empty driver name";
  EXPECT_EQ(ZuQueuePickerDlg::testing::LastCommandLine(), u"DOVECAST /printdriver \"\"");
  EXPECT_EQ(m_record.nOpened, 0) << "no device listing";
}

// Compare this with a name that matches no device: after a complete search the name is
// lower-cased, but when the search cannot take place it keeps its letter case. The picker ignores
// the case of driver names, so the run succeeds either way.
TEST_F(LauncherPickerTest, DevicesThatCannotBeListedLeaveTheNameAsRead) {
  SetDriver(u"Corvo Z 100 FAX");
  for (const bool bOpenFails : {true, false}) {
    // Only one step fails in each run: first opening the manager, then listing with a manager that
    // opened.
    m_record.hrOpen = bOpenFails ? E_FAIL : S_OK;
    m_record.hrList = bOpenFails ? S_OK : E_FAIL;
    CDovecastSettingsInfo settings;
    EXPECT_EQ(RunLauncher(settings), S_OK) << "the queue itself is the driver's only queue";
    EXPECT_EQ(ZuQueuePickerDlg::testing::LastCommandLine(), u"DOVECAST /printdriver \"Corvo Z 100 FAX\"")
        << (bOpenFails ? "open" : "list");
  }
  // The first run never got a manager and must not close one. The second got one and has to close
  // it although the listing failed.
  EXPECT_EQ(m_record.nClosed, 1) << "the manager that opened is closed again";
}

TEST_F(LauncherPickerTest, NoSelectionEndsWithEFailAndNoDialog) {
  SetDriver(u"Nomatch Driver");
  CDovecastSettingsInfo settings;
  // A marker value that differs from what the dialog would prepare; finding it unchanged below
  // proves that the record was not touched.
  settings.m_nContrastIndex = 7;
  EXPECT_EQ(RunLauncher(settings), E_FAIL);
  // The picker did run, so the failure comes from finding no queue for the driver and not from a
  // picker that never started.
  EXPECT_EQ(ZuQueuePickerDlg::testing::RunCount(), 1);
  EXPECT_TRUE(m_dialog.Lines().empty()) << m_dialog.Text();
  EXPECT_EQ(settings.m_nContrastIndex, 7) << "the dialog never prepared the record";
}

TEST_F(LauncherPickerTest, AMissingPickerLibraryEndsWithEFail) {
  ZuLogging::testing::TestFolder folder;
  // Logging is set up before the launcher runs, because the log is the only place where this
  // failure can be told from a picker that found no queue: both return E_FAIL. The Windows path
  // given here and the Linux path read below name the same file.
  ZuLogging::testing::Configure(ZuLogging::testing::ModuleKey(u"DovecastBusinessLogicLib"), 0xFFFFFFFF, 0, 15,
                                folder.Windows(u"launcher.log"));
  SetDriver(u"Corvo Z 100 Fax");
  // Must be the path SetUp copied the library to. SetUp puts it back for the next test.
  std::filesystem::remove(zu::ToLinuxPath(ZuUtils::CPathUtils::CombinePath(
      ZuUtils::CPathUtils::StripFilename(ZuUtils::CSxSConfig::GetConfigFilePath()), u"Bin\\QueuePickerDlgUI.so",
      false)));
  CDovecastSettingsInfo settings;
  EXPECT_EQ(RunLauncher(settings), E_FAIL);
  // The count stays at 0 because the library fails to load before the picker's dialog can run, and
  // the send dialog is not started in its place.
  EXPECT_EQ(ZuQueuePickerDlg::testing::RunCount(), 0);
  EXPECT_TRUE(m_dialog.Lines().empty());
  const std::string log = ZuLogging::testing::Join(ZuLogging::testing::ReadLines(folder.Linux("launcher.log")));
  EXPECT_NE(log.find("businessLogic.LoadUI() failed"), std::string::npos) << log;
}

}  // namespace
}  // namespace ZuDovecastBusinessLogicLib
