/*
 * Tests that COM finds an in-process server through the registry, loads its module and unloads it
 * again. The tests write InprocServer32 keys with RegisterServer, pointing at peer modules whose
 * paths PeerPath builds, and then ask COM for an object or a class object. GetModuleHandleW on the
 * same path shows whether the module is loaded at that moment. Unloading depends on the module's
 * own count of objects, factory references and locks, so the order of Release, LockServer and
 * CoFreeUnusedLibraries is what the tests are about.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/com/Com.h"
#include "platform/com/tests/TestObject.h"
#include "platform/file/Environment.h"
#include "platform/file/PathMap.h"
#include "platform/module/Library.h"
#include "platform/registry/Registry.h"
#include "platform/testing/TestRoot.h"

namespace {

// Must equal the CLSID that ComServer.cpp compares against in DllGetClassObject; the four
// identifiers below are unknown to that module.
DEFINE_GUID(CLSID_TestServer, 0x5A1E2001, 0x7C3B, 0x4D2A, 0x9E, 0x10, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66);
DEFINE_GUID(kMissingFile, 0x5A1E3001, 0x7C3B, 0x4D2A, 0x9E, 0x10, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66);
DEFINE_GUID(kNoExport, 0x5A1E3002, 0x7C3B, 0x4D2A, 0x9E, 0x10, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66);
DEFINE_GUID(kNoValue, 0x5A1E3003, 0x7C3B, 0x4D2A, 0x9E, 0x10, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66);
DEFINE_GUID(kWrongClass, 0x5A1E3004, 0x7C3B, 0x4D2A, 0x9E, 0x10, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66);

// The Windows path of a test peer module built beside the tests ("Z:\…\ComServer.dll").
std::u16string PeerPath(const char* name) {
  // The path is converted with its real ".so" ending, then the last three characters are
  // exchanged, so "ComServer.so" becomes "ComServer.dll".
  std::u16string path = zu::ToWindowsPath(zu::testing::BinaryDir() + "/platform/com/" + name + ".so");
  return path.substr(0, path.size() - 3) + u".dll";
}

// Writes the key's default value, or creates the key without one when path is null. The ASSERT
// macros return only from this helper, so a test goes on after a failure here.
void RegisterServer(REFCLSID clsid, const std::u16string* path, DWORD type = REG_SZ) {
  // A GUID in braces takes 38 characters, and the terminator makes 39.
  OLECHAR text[39];
  StringFromGUID2(clsid, text, 39);
  std::u16string subKey = u"CLSID\\" + std::u16string(text) + u"\\InprocServer32";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  if (path) {
    // The size is in bytes and counts the terminator: a path of 10 characters is stored as 22
    // bytes.
    ASSERT_EQ(RegSetValueExW(key, nullptr, 0, type, reinterpret_cast<const BYTE*>(path->c_str()),
                             static_cast<DWORD>((path->size() + 1) * sizeof(WCHAR))),
              ERROR_SUCCESS);
  }
  RegCloseKey(key);
}

class Server : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK); }
  void TearDown() override {
    // Modules are released while COM is still initialized, so the next test can start with the
    // module unloaded.
    CoFreeUnusedLibraries();
    CoUninitialize();
  }
};

TEST_F(Server, CreatesThroughTheRegisteredModuleAndUnloadsItWhenUnused) {
  std::u16string path = PeerPath("ComServer");
  RegisterServer(CLSID_TestServer, &path);
  ASSERT_EQ(GetModuleHandleW(path.c_str()), nullptr) << "not loaded before use";

  ITestValue* value = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_TestServer, nullptr, CLSCTX_INPROC_SERVER, IID_ITestValue,
                             reinterpret_cast<void**>(&value)),
            S_OK);
  EXPECT_EQ(value->Value(), 2001);
  EXPECT_NE(GetModuleHandleW(path.c_str()), nullptr);

  // The module still counts one ServerObject here, so it answers S_FALSE and has to stay.
  CoFreeUnusedLibraries();
  EXPECT_NE(GetModuleHandleW(path.c_str()), nullptr) << "an object of the module is alive";
  value->Release();
  CoFreeUnusedLibraries();
  EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr) << "unloaded once DllCanUnloadNow agrees";

  ASSERT_EQ(CoCreateInstance(CLSID_TestServer, nullptr, CLSCTX_ALL, IID_ITestValue, reinterpret_cast<void**>(&value)),
            S_OK)
      << "loads again after unloading";
  value->Release();
}

TEST_F(Server, ClassObjectLockKeepsTheModule) {
  std::u16string path = PeerPath("ComServer");
  RegisterServer(CLSID_TestServer, &path);
  IClassFactory* factory = nullptr;
  ASSERT_EQ(CoGetClassObject(CLSID_TestServer, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  factory->LockServer(TRUE);
  // The lock is taken before the reference is dropped, so the module's count never reaches zero in
  // between. The pointer stays usable below because the factory is a global of the module, which
  // the lock keeps loaded.
  factory->Release();
  CoFreeUnusedLibraries();
  EXPECT_NE(GetModuleHandleW(path.c_str()), nullptr);
  factory->LockServer(FALSE);
  CoFreeUnusedLibraries();
  EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr);
}

TEST_F(Server, ExpandableRegisteredPath) {
  std::u16string path = PeerPath("ComServer");
  std::u16string folder = path.substr(0, path.rfind(u'\\'));
  ASSERT_TRUE(SetEnvironmentVariableW(u"ZU_COM_PEERS", folder.c_str()));
  std::u16string expandable = u"%ZU_COM_PEERS%\\ComServer.dll";
  // The value is stored with the variable unexpanded, so creation succeeds only if the
  // REG_EXPAND_SZ type leads to expansion before loading.
  RegisterServer(CLSID_TestServer, &expandable, REG_EXPAND_SZ);
  IUnknown* object = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_TestServer, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            S_OK);
  object->Release();
}

TEST_F(Server, RegistrationFaultsTable) {
  std::u16string missing = PeerPath("NoSuchServer");
  std::u16string noExport = PeerPath("NoServer");
  std::u16string server = PeerPath("ComServer");
  RegisterServer(kMissingFile, &missing);
  RegisterServer(kNoExport, &noExport);
  RegisterServer(kNoValue, nullptr);
  RegisterServer(kWrongClass, &server);
  RegisterServer(CLSID_TestServer, &server);
  struct Case {
    const char* name;
    CLSID clsid;
    DWORD contexts;
    HRESULT expected;
  } cases[] = {
      {"module file missing", kMissingFile, CLSCTX_INPROC_SERVER, CO_E_DLLNOTFOUND},
      {"module without DllGetClassObject", kNoExport, CLSCTX_INPROC_SERVER, CO_E_ERRORINDLL},
      {"key without a module path", kNoValue, CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG},
      {"module does not serve the class", kWrongClass, CLSCTX_INPROC_SERVER, CLASS_E_CLASSNOTAVAILABLE},
      {"registered in process, asked out of process", CLSID_TestServer, CLSCTX_LOCAL_SERVER, REGDB_E_CLASSNOTREG},
  };
  for (const auto& c : cases) {
    // Starts as a non-null pointer, so the null check below proves that the failing call cleared
    // it.
    void* out = &out;
    EXPECT_EQ(CoCreateInstance(c.clsid, nullptr, c.contexts, IID_IUnknown, &out), c.expected) << c.name;
    EXPECT_EQ(out, nullptr) << c.name;
  }
  EXPECT_EQ(GetModuleHandleW(noExport.c_str()), nullptr) << "a module that serves nothing is not kept";
}

}  // namespace
