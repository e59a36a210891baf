/*
 * Prepares the files and registry keys a discovery test depends on and records what a client is
 * told. UseProduct comes first: it sets the folder that SetLinkwright writes its configuration
 * under, and it deletes the device list and search log, so devices are added after it.
 * RegisterDiscoveryServer then makes a class creatable before the library is initialised. The
 * ASSERT macros in these helpers end only the helper, not the calling test.
 */
#pragma once
// What the discovery tests share: a client that records what it hears, and the set-up of the product's
// configuration and of the discovery server stand-in under HKEY_CLASSES_ROOT.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "devicemanager/discoverylibproxy/DiscoveryLib.h"
#include "devicemanager/discoverylibproxy/DiscoveryServerCom.h"
#include "foundation/utils/IniFile.h"
#include "foundation/utils/PathUtils.h"
#include "foundation/utils/SxSConfig.h"
#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"
#include "platform/testing/TestRoot.h"
#include "devicemanager/testing/DiscoveryFixture.h"

namespace ZuDiscoveryTest {

constexpr const char16_t* kProduct = u"C:\\Program Files\\Corvo\\DiscoveryTest";
constexpr const char16_t* kProgId = u"Zu.DiscoveryServer.1";
DEFINE_GUID(CLSID_OtherServer, 0x6C1D2A4F, 0x3B5E, 0x4F71, 0x9A, 0x20, 0x5E, 0x0D, 0x15, 0xC0, 0x00, 0x02);

// Keeps one text per call in the order of arrival, so a test can compare the whole sequence at
// once.
class RecordingClient : public ZuDiscovery::IDiscoveryClient {
 public:
  void Add(ZuDiscovery::IDiscoveredDevice* d) override {
    events.push_back(u"add " + std::u16string(d->GetIdentifier()) + u" " + d->GetIPAddress());
    // Copied value by value, because the device passed in may exist only during this call.
    last = ZuDiscovery::CDiscoveredDevice(d->GetIdentifier(), d->GetMACAddress(), d->GetHostName(),
                                          d->GetIPAddress(), d->GetManufacturer(), d->GetModelName(),
                                          d->GetSerialNumber(), d->GetFunctions(), d->GetNetworkType());
    thread = std::this_thread::get_id();
    // Thrown last, so that the event, the device and the thread are already recorded.
    if (throwInAdd) throw 1;
  }
  void Remove(ZuDiscovery::IDiscoveredDevice* d) override {
    events.push_back(u"remove " + std::u16string(d->GetIdentifier()));
  }
  void SearchComplete() override { events.push_back(u"complete"); }
  void SearchFailed(DWORD dw) override { events.push_back(u"failed " + zu::ToUtf16(std::to_string(dw))); }
  // The percentage is left out of the text; only the fact of the call is recorded.
  bool SearchProgress(BYTE b) override {
    events.push_back(u"progress");
    (void)b;
    return goOn;
  }

  std::vector<std::u16string> events;
  ZuDiscovery::CDiscoveredDevice last;
  std::thread::id thread;
  bool throwInAdd = false;
  bool goOn = true;
};

// Only the identifier and the address vary; tests compare the other values literally, so a change
// here must be made there too.
inline ZuDiscoveryList::ReportedDevice Device(const std::u16string& id, const std::u16string& ip) {
  ZuDiscoveryList::ReportedDevice d;
  d.wsIdentifier = id;
  d.wsMAC = u"00:11:22:aa:bb:cc";
  d.wsHostName = u"corvo-q1";
  d.wsIPAddress = ip;
  d.wsManufacturer = u"Corvo";
  d.wsModelName = u"Q 1";
  d.wsSerialNumber = u"CNQ1";
  d.dwFunctions = 0x31;
  d.dwNetworkType = 2;
  return d;
}

// A product folder of the test's own; the [Linkwright] key given, when given.
inline void UseProduct() {
  ZuUtils::CSxSConfig::ResetForTesting();
  ZuUtils::CSxSConfig::SetProductFolder(kProduct);
  ASSERT_EQ(ZuUtils::CPathUtils::CreatePathHierarchy(kProduct), S_OK);
  // Both files lie at fixed paths outside the product folder, so leftovers from an earlier test
  // would otherwise show up in this one.
  ZuDiscoveryList::RemoveDeviceList();
  ZuDiscoveryList::RemoveSearchLog();
}

inline void SetLinkwright(const char16_t* pszKey, const std::u16string& wsValue) {
  ZuUtils::CIniFile ini;
  ASSERT_TRUE(ini.SetFileName(ZuUtils::CSxSConfig::GetConfigFilePath()));
  ASSERT_TRUE(ini.WriteString(u"Linkwright", pszKey, wsValue));
}

// The discovery server stand-in registered for a class (and a ProgID).
inline void RegisterDiscoveryServer(REFCLSID clsid, const std::u16string& wsProgId = {}) {
  std::u16string path = zu::ToWindowsPath(zu::testing::BinaryDir() + "/sim/discovery/ZuDiscoveryServer.so");
  // Drops the three characters ".so" and appends ".dll", so the registered path ends in
  // ZuDiscoveryServer.dll.
  path = path.substr(0, path.size() - 3) + u".dll";
  ASSERT_EQ(zu::com::RegisterInprocServerKeys(clsid, path, wsProgId), 0);
}

inline std::u16string Braced(REFCLSID clsid) {
  // 32 hex digits, 4 hyphens and 2 braces make 38 characters, plus the terminator.
  OLECHAR text[39];
  StringFromGUID2(clsid, text, 39);
  return text;
}

}  // namespace ZuDiscoveryTest
