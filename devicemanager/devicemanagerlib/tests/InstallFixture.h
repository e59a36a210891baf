/*
 * Gives each installation test the same empty machine and the helpers to look at what an
 * installation left behind. SetUp clears the device tree and spooler and then adds the port
 * monitors; TearDown waits for running associations before it removes devices and the clock. The
 * reading helpers return plain text or lists of names, and several answer "(missing)" where there
 * is nothing to read, so a test can compare the result directly. Changes are read back through the
 * registry, the spooler's enumeration calls and its log of port monitor commands.
 */
#pragma once
// Set-up of the installation tests: the product "corvo Z 100", the discovery and local port monitors, an empty
// device tree and spooler, the class installer's script cleared, and the virtual clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "devicemanager/devicemanagerlib/DiscoveredDevice.h"
#include "devicemanager/devicemanagerlib/EmulatedFunctionInstance.h"
#include "platform/com/Apartment.h"
#include "platform/com/ClassRegistry.h"
#include "devicemanager/devicemanagerlib/NetworkDevice.h"
#include "devicemanager/testing/NetworkDeviceFixture.h"
#include "platform/advapi/ServiceTable.h"
#include "platform/base/Utf.h"
#include "platform/functiondiscovery/FunctionDiscovery.h"
#include "platform/kernel/Clock.h"
#include "platform/registry/Registry.h"
#include "platform/setupapi/ClassInstaller.h"
#include "platform/setupapi/DevTree.h"
#include "platform/spooler/SpoolAdmin.h"
#include "platform/spooler/SpoolCommands.h"
#include "platform/spooler/Spooler.h"

namespace ZuDeviceManagerTest {

// Associates a WSD device of the discovery fixture as Windows does when it finds one (its node and queue follow).
class CEmulatedFunctionInstanceHolder {
 public:
  explicit CEmulatedFunctionInstanceHolder(const std::u16string& wsIdentity) : m_Instance(wsIdentity) {}
  HRESULT Associate() {
    // Has to come before CoCreateInstance, which looks up the class registered here.
    zu::fd::RegisterFunctionDiscovery();
    // The result is kept because only a successful call, S_FALSE included, must be balanced by
    // CoUninitialize. If the thread already runs in another apartment mode, the call fails and the
    // association is still tried.
    const HRESULT hrInit = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IFunctionDiscoveryServiceProvider* pProvider = nullptr;
    IPNPXAssociation* pAssociation = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_PNPXAssociation, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IFunctionDiscoveryServiceProvider, reinterpret_cast<void**>(&pProvider));
    // Each step runs only if the one before succeeded, so hr keeps the first failure. The pointers
    // start as null, and the releases below skip what was never obtained.
    if (SUCCEEDED(hr)) hr = pProvider->Initialize(&m_Instance, IID_IPNPXAssociation, reinterpret_cast<void**>(&pAssociation));
    if (SUCCEEDED(hr)) hr = pAssociation->Associate(nullptr);
    if (pAssociation) pAssociation->Release();
    if (pProvider) pProvider->Release();
    // Comes after both releases, because COM has to stay initialized while its objects are in use.
    if (SUCCEEDED(hrInit)) CoUninitialize();
    return hr;
  }

 private:
  ZuDeviceManager::CEmulatedFunctionInstance m_Instance;
};

constexpr const char16_t* kModel = u"corvo Z 100";
constexpr const char16_t* kSerial = u"CN12345";
constexpr const char16_t* kDiscoveryMonitor = u"Corvo Discovery Port Monitor (corvo Z 100)";
constexpr const char16_t* kProductHardwareId = u"CORVO_Z100";
// Print, scan, REST endpoint and fax.
constexpr DWORD kAllFunctions = 0x33;

class InstallTest : public NetworkDeviceTest {
 protected:
  void SetUp() override {
    NetworkDeviceTest::SetUp();
    m_pClock = std::make_unique<zu::VirtualClock>();
    // 6.1 is the version number of Windows 7. A test for another system calls SetOS again in its
    // own body.
    SetOS("6.1");
    SetConfig(u"ModelName", kModel);
    SetConfig(u"HardwareID", kProductHardwareId);
    ZuDeviceManager::testing::ForgetFaxNoPnP();
    // Done before the monitors are added, since it deletes the whole spool directory.
    EmptyTreeAndSpooler();
    ASSERT_EQ(zu::devtree::ClearInstallerScript(), 0u);
    std::string message;
    ASSERT_EQ(zu::spool::AddMonitorCommand(kDiscoveryMonitor, u"CorvoDisco.dll", message), 0u) << message;
    ASSERT_EQ(zu::spool::AddMonitorCommand(zu::spool::kLocalPortMonitor, u"localspl.dll", message), 0u) << message;
    // Starts the log afresh after the set-up, so that Calls returns only what the test itself
    // caused.
    ASSERT_EQ(zu::spool::ClearXcvLog(), 0u);
    zu::fd::ClearExecutedQueries();
  }
  void TearDown() override {
    // Associations still in progress must end first, or they could work on devices that the loop
    // below takes away.
    zu::fd::WaitForAssociations();
    for (const zu::fd::WSDDevice& d : zu::fd::WSDDevices()) zu::fd::RemoveWSDDevice(d.wsIdentity);
    m_pClock.reset();
    NetworkDeviceTest::TearDown();
  }

  static void SetOS(const char* pszVersion) {
    // The 1 lets the new value replace an earlier one. The reset follows so that the version is
    // determined again from the changed variable.
    setenv("ZU_OS_VERSION", pszVersion, 1);
    ZuUtils::ResetOSVersionForTesting();
  }

  static void EmptyTreeAndSpooler() {
    // The results are ignored because a key that does not exist is already what is wanted; the
    // error code given to remove_all serves the same purpose for the directory.
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Enum");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Class");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers");
    std::error_code ec;
    std::filesystem::remove_all(zu::spool::SpoolDir(), ec);
  }

  // A device as a search reports it, with the demonstration's identity.
  static ZuDiscovery::CDiscoveredDevice Report(DWORD dwFunctions = kAllFunctions,
                                               const std::u16string& wsSerial = kSerial) {
    // GUID, addresses and model are fixed, so two reports with different serial numbers still
    // carry the same GUID.
    return ZuDiscovery::CDiscoveredDevice(kGuid, u"00:11:22:33:44:55", u"dev1", u"127.0.0.5", u"", kModel, wsSerial,
                                          dwFunctions, 1);
  }

  std::u16string IniValue(const char16_t* pszSection, const char16_t* pszKey, const std::u16string& wsName = kSerial) {
    ZuUtils::CIniFile ini;
    std::u16string ws;
    // A file that cannot be set, a missing section and a missing key all read "(missing)", which
    // keeps them apart from a value that is present but empty.
    if (!ini.SetFileName(FilePath(wsName)) || !ini.ReadString(pszSection, pszKey, ws)) return u"(missing)";
    return ws;
  }
  bool FileExists(const std::u16string& wsName = kSerial) { return ZuUtils::CFileUtils::FileExists(FilePath(wsName)); }

  static std::u16string RegText(const std::u16string& wsKey, const char16_t* pszName) {
    // Reads in two steps: the first call has no buffer and only asks for the size, the second
    // fetches the data.
    DWORD cb = 0;
    DWORD dwType = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, wsKey.c_str(), pszName, RRF_RT_ANY, &dwType, nullptr, &cb) != 0)
      return u"(missing)";
    // cb is in bytes and a character takes two: "ab" in a REG_SZ has cb 6, which gives 3
    // characters, and the cut below removes the terminator. Other types keep their full length, so
    // the inner terminators of a REG_MULTI_SZ remain visible to the test.
    std::u16string ws(cb / 2, u'\0');
    RegGetValueW(HKEY_LOCAL_MACHINE, wsKey.c_str(), pszName, RRF_RT_ANY, &dwType, ws.data(), &cb);
    if (dwType == REG_SZ) ws = ws.substr(0, ws.find(u'\0'));
    return ws;
  }
  static std::u16string NodeText(const std::u16string& wsNode, const char16_t* pszName) {
    return RegText(NodeKey(wsNode), pszName);
  }
  // Reads from the subkey in which a node keeps its device parameters, not from the node's own key
  // as NodeText does.
  static std::u16string NodeParameter(const std::u16string& wsNode, const char16_t* pszName) {
    return RegText(NodeKey(wsNode) + u"\\Device Parameters", pszName);
  }

  // Collects one text field from each record of an enumeration. Info must be the structure that
  // belongs to the level requested inside pEnum, because the buffer is read as an array of it. The
  // function is a plain pointer, so the lambdas passed in must not capture anything.
  template <class Info>
  static std::vector<std::u16string> Names(BOOL (*pEnum)(DWORD, BYTE*, DWORD, DWORD*, DWORD*),
                                           LPWSTR Info::*pName) {
    DWORD cb = 0, n = 0;
    // Expected to fail for want of a buffer; only the size it leaves in cb matters. If that is 0
    // there is nothing to list.
    pEnum(0, nullptr, 0, &cb, &n);
    std::vector<BYTE> buffer(cb);
    std::vector<std::u16string> names;
    if (cb == 0 || !pEnum(0, buffer.data(), cb, &cb, &n)) return names;
    const Info* p = reinterpret_cast<const Info*>(buffer.data());
    // The text pointers lead into the buffer, so the names are copied before it goes. A null
    // pointer becomes an empty name, which keeps the record in the count.
    for (DWORD i = 0; i < n; ++i) names.emplace_back(p[i].*pName ? p[i].*pName : u"");
    return names;
  }
  static std::vector<std::u16string> Queues() {
    return Names<PRINTER_INFO_5W>(
        [](DWORD, BYTE* b, DWORD cb, DWORD* pcb, DWORD* pn) {
          return EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 5, b, cb, pcb, pn);
        },
        &PRINTER_INFO_5W::pPrinterName);
  }
  static std::vector<std::u16string> Ports() {
    return Names<PORT_INFO_2W>(
        [](DWORD, BYTE* b, DWORD cb, DWORD* pcb, DWORD* pn) { return EnumPortsW(nullptr, 2, b, cb, pcb, pn); },
        &PORT_INFO_2W::pPortName);
  }
  static std::vector<std::u16string> Drivers() {
    return Names<DRIVER_INFO_6W>(
        [](DWORD, BYTE* b, DWORD cb, DWORD* pcb, DWORD* pn) {
          return EnumPrinterDriversW(nullptr, nullptr, 6, b, cb, pcb, pn);
        },
        &DRIVER_INFO_6W::pName);
  }
  // The nodes of the tree, as zu-devtree shows them.
  static std::vector<std::u16string> Nodes() {
    std::vector<std::u16string> nodes;
    // Lines that begin with a space are details of the node above them, so only the unindented
    // lines are taken.
    for (const std::u16string& ws : zu::devtree::Describe())
      if (!ws.empty() && ws[0] != u' ' && ws != u"MountedDevices") nodes.push_back(ws);
    return nodes;
  }
  static std::u16string NodeKey(const std::u16string& wsNode) {
    return u"SYSTEM\\CurrentControlSet\\Enum\\" + wsNode;
  }
  // Compares exactly, so a node or queue name has to be given in the case in which it is listed.
  static bool Has(const std::vector<std::u16string>& list, const std::u16string& ws) {
    for (const std::u16string& item : list)
      if (item == ws) return true;
    return false;
  }
  static std::u16string QueueData(const std::u16string& wsQueue, const char16_t* pszKey, const char16_t* pszValue) {
    DWORD dwType = 0;
    std::vector<BYTE> data;
    if (zu::spool::GetPrinterData(wsQueue, pszKey, pszValue, dwType, data) != 0) return u"(missing)";
    std::u16string ws(reinterpret_cast<const char16_t*>(data.data()), data.size() / 2);
    // Cuts at the first terminator. If there is none, find returns npos and the whole text is
    // kept. The type of the value is not checked.
    return ws.substr(0, ws.find(u'\0'));
  }
  // For values that are not text. Unlike QueueData it drops the result code, so a failed read
  // shows only in the bytes returned.
  static std::vector<BYTE> QueueBytes(const std::u16string& wsQueue, const char16_t* pszKey, const char16_t* pszValue) {
    DWORD dwType = 0;
    std::vector<BYTE> data;
    zu::spool::GetPrinterData(wsQueue, pszKey, pszValue, dwType, data);
    return data;
  }

  // Picks the logged calls of one command and keeps their order, so a test can check both how
  // often it was sent and with what data.
  static std::vector<zu::spool::XcvCall> Calls(const char16_t* pszCommand) {
    std::vector<zu::spool::XcvCall> all, some;
    zu::spool::ReadXcvLog(all);
    for (auto& c : all)
      if (c.command == pszCommand) some.push_back(c);
    return some;
  }
  // The UTF-16 text of a field of 64 characters at the offset.
  static std::u16string Field(const std::vector<BYTE>& data, size_t nOffset) {
    // 64 characters are 128 bytes, so a field at offset 128 needs data of at least 256 bytes.
    // Shorter data gives "(short)" and is not read past its end.
    if (data.size() < nOffset + 128) return u"(short)";
    std::u16string ws(reinterpret_cast<const char16_t*>(data.data() + nOffset), 64);
    return ws.substr(0, ws.find(u'\0'));
  }

  // A rule that cannot be added is recorded as a test failure, but only this helper ends early and
  // the test goes on without the rule.
  static void AddRule(const char16_t* pszKind, const char16_t* pszVerb, const char16_t* pszRequest,
                      const char16_t* pszValue) {
    ASSERT_EQ(zu::devtree::AddInstallerRule({pszKind, pszVerb, pszRequest, pszValue}), 0u);
  }

  // Exists from SetUp to TearDown, so the whole body of a test runs on virtual time.
  std::unique_ptr<zu::VirtualClock> m_pClock;
};

}  // namespace ZuDeviceManagerTest
