// The fax enumeration texts inside a module: the string table is the module's own resource, found under the
// instance its DllMain is given, apart from the host's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "faxmapping/faxenums/ResourceStringLoader.h"
#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"
#include "platform/file/Resource.h"
#include "platform/module/Library.h"

namespace ZuFaxEnums {
namespace {

// Loads the probe module afresh for each test and releases it afterwards, so handles and entry
// points taken from it hold only within the test body.
class ProbeModule : public ::testing::Test {
 protected:
  void SetUp() override {
    m_module = LoadLibraryW(zu::ToWindowsPath(ZU_FAX_ENUM_PROBE).c_str());
    ASSERT_NE(m_module, nullptr) << GetLastError();
  }
  void TearDown() override {
    // TearDown also runs after the assertion in SetUp has failed, when there is no module to free.
    if (m_module) FreeLibrary(m_module);
    unsetenv("LANG");
  }
  template <class F>
  F Entry(const char* name) {
    F fn = zu::ProcAs<F>(GetProcAddress(m_module, name));
    // A function that returns a value cannot use ASSERT, so a missing export is recorded here
    // without ending the test.
    EXPECT_NE(fn, nullptr) << name;
    return fn;
  }
  std::string ForwardText(DWORD value) {
    WCHAR text[64] = {};
    Entry<int (*)(DWORD, WCHAR*, int)>("FaxEnumProbeForwardText")(value, text, 64);
    return zu::ToUtf8(text);
  }
  HMODULE m_module = nullptr;
};

TEST_F(ProbeModule, TextsComeFromTheModulesOwnTable) {
  const HINSTANCE attached = Entry<HINSTANCE (*)()>("FaxEnumProbeAttachedInstance")();
  const HINSTANCE system = Entry<HINSTANCE (*)()>("FaxEnumProbeSystemInstance")();
  EXPECT_EQ(attached, m_module);
  EXPECT_EQ(system, m_module);
  EXPECT_NE(system, GetSystemModuleInstance());  // the host's own copy of the table

  setenv("LANG", "en_US.UTF-8", 1);
  EXPECT_EQ(ForwardText(3), "On - Print and Forward");
  setenv("LANG", "de_DE.UTF-8", 1);
  EXPECT_EQ(ForwardText(3), "Ein - Drucken und weiterleiten");
  // Forwarding has the values 1 to 3, so 4 has no row and gives an empty text.
  EXPECT_EQ(ForwardText(4), "");

  WCHAR text[64] = {};
  EXPECT_EQ(LoadStringW(m_module, 17089, text, 64), 3);
  EXPECT_EQ(zu::ToUtf8(text), "Off");
  // A string block holds 16 identifiers, so 17089 lies in block 17089 / 16 + 1 = 1069. That block
  // exists under 0x0021 but not under 0x0421, which means the loader below can find the text only
  // through the neutral form.
  EXPECT_NE(FindResourceExW(m_module, RT_STRING, MAKEINTRESOURCEW(17089 / 16 + 1), 0x0021), nullptr);
  EXPECT_EQ(FindResourceExW(m_module, RT_STRING, MAKEINTRESOURCEW(17089 / 16 + 1), 0x0421), nullptr);
  std::u16string indonesian;
  CResourceStringLoader(0x0421).LoadString(m_module, 17089, indonesian);
  EXPECT_EQ(zu::ToUtf8(indonesian), "Nonaktif");
}

}  // namespace
}  // namespace ZuFaxEnums
