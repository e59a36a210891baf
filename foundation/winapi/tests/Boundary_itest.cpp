// A host and a module built as the plug-in is (its own copies of the system's libraries, the platform library
// shared): what the host opens, the module uses; what the module fails with, the host reads; the host's virtual
// clock drives the module's sleeps; and the module exports its entries and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>

#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"
#include "platform/kernel/Kernel.h"
#include "platform/module/Library.h"
#include "platform/registry/Registry.h"
#include "platform/testing/SpoolTestUtil.h"
#include "platform/testing/RunTool.h"

namespace {

// Differs from the error the test expects, so finding that error afterwards proves that the
// module's call wrote it into the host's view.
constexpr DWORD kSentinel = 0xdeadbeef;

// Loads the module before each test and drops that reference afterwards.
class Boundary : public ::testing::Test {
 protected:
  // A failed assertion here skips the test body but not TearDown, which is why TearDown checks the
  // handle for null.
  void SetUp() override {
    module_ = LoadLibraryW(zu::ToWindowsPath(ZU_BOUNDARY_PROBE).c_str());
    ASSERT_NE(module_, nullptr) << GetLastError();
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }
  // F has to be the exact function pointer type of the entry: the exports carry no type
  // information, so a wrong signature is not noticed here.
  template <class F>
  F Entry(const char* name) {
    F fn = zu::ProcAs<F>(GetProcAddress(module_, name));
    EXPECT_NE(fn, nullptr) << name;
    return fn;
  }
  HMODULE module_ = nullptr;
};

TEST_F(Boundary, TheModuleUsesTheHostsEventKeyAndPrinter) {
  // Starts unsignalled, and the wait below has a timeout of 0, so it succeeds only if the module
  // has already set the host's event.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  ASSERT_TRUE(Entry<BOOL (*)(HANDLE)>("BoundarySignal")(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  CloseHandle(event);

  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Boundary", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  // The two values differ at the start, so their equality later shows that the module read the
  // host's key.
  DWORD written = 60000, read = 0;
  ASSERT_EQ(RegSetValueExW(key, u"Wait", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&written), sizeof(written)),
            ERROR_SUCCESS);
  EXPECT_EQ(Entry<LONG (*)(HKEY, LPCWSTR, DWORD*)>("BoundaryQueryDword")(key, u"Wait", &read), ERROR_SUCCESS);
  EXPECT_EQ(read, written);
  RegCloseKey(key);

  zu::spool::testing::AddPrinterNamed(u"Boundary Fax");
  // OpenPrinterW takes a pointer to writable characters, so the name is held in a string and not
  // passed as a literal.
  std::u16string name = u"Boundary Fax";
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr)) << GetLastError();
  WCHAR got[64] = {};
  EXPECT_TRUE(Entry<BOOL (*)(HANDLE, WCHAR*, DWORD)>("BoundaryPrinterName")(printer, got, 64));
  EXPECT_EQ(std::u16string(got), name);
  ClosePrinter(printer);
}

TEST_F(Boundary, TheHostSeesTheModulesLastError) {
  SetLastError(kSentinel);
  EXPECT_EQ(Entry<HANDLE (*)()>("BoundaryOpenMissingEvent")(), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Boundary, TheHostsVirtualClockDrivesTheModulesSleep) {
  // While this clock is in place the sleep moves the tick count by exactly 60000 without waiting a
  // minute. A module with a clock of its own would leave the host's count unmoved.
  zu::VirtualClock clock;
  auto sleep = Entry<void (*)(DWORD)>("BoundarySleep");
  ULONGLONG before = GetTickCount64();
  sleep(60000);
  EXPECT_EQ(GetTickCount64() - before, 60000u);
}

TEST_F(Boundary, DllMainAttachesOnce) {
  // Loading again only raises the reference count and gives the same handle. The FreeLibrary below
  // takes back that one reference, so the module stays loaded and its count of attaches stays 1.
  HMODULE again = LoadLibraryW(zu::ToWindowsPath(ZU_BOUNDARY_PROBE).c_str());
  EXPECT_EQ(again, module_);
  EXPECT_EQ(Entry<int (*)()>("BoundaryAttaches")(), 1);
  FreeLibrary(again);
  EXPECT_EQ(Entry<int (*)()>("BoundaryAttaches")(), 1);
}

// What `nm -D --defined-only` lists of a file: the names only.
std::set<std::string> DynamicSymbols(const std::string& file) {
  zu::testing::ToolOutcome run = zu::testing::RunTool(ZU_NM, {"-D", "--defined-only", file});
  EXPECT_EQ(run.exit, 0) << run.err;
  std::set<std::string> names;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    // The name follows the last space: "0000000000001139 T BoundarySleep" gives "BoundarySleep".
    // Without a space rfind answers npos, and npos + 1 wraps to 0, which takes the whole line.
    std::string name = line.substr(line.rfind(' ') + 1);
    if (!name.empty()) names.insert(name);
  }
  return names;
}

TEST(BoundaryExports, TheModuleExportsItsEntriesOnly) {
  // Comparing whole sets fails on an additional export as well as on a missing one.
  EXPECT_EQ(DynamicSymbols(ZU_BOUNDARY_PROBE),
            (std::set<std::string>{"BoundaryAttaches", "BoundaryOpenMissingEvent", "BoundaryPrinterName",
                                   "BoundaryQueryDword", "BoundarySignal", "BoundarySleep", "DllMain"}));
}

// The platform library exports every function of the export tables and keeps the C++ runtime's copies to itself.
TEST(BoundaryExports, ThePlatformLibraryExportsTheTables) {
  zu::testing::ToolOutcome run = zu::testing::RunTool(ZU_NM, {"-DC", "--defined-only", ZU_PLATFORM_LIBRARY});
  ASSERT_EQ(run.exit, 0) << run.err;
  std::set<std::string> functions;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    // 16 address digits, a space, the type letter and a space make 19 characters, so a shorter
    // line has no name. The last space cannot mark the name here, since demangled names contain
    // spaces themselves.
    if (line.size() < 20) continue;
    std::string symbol = line.substr(19);
    // Searching backwards from position 0 tests the prefix only, so a std:: type among the
    // parameters does not count.
    EXPECT_NE(symbol.rfind("std::", 0), 0u) << symbol;
    // Cuts the parameter list, so "Name(int)" is stored as "Name"; a symbol without a parenthesis
    // is kept whole.
    functions.insert(symbol.substr(0, symbol.find('(')));
  }
  std::istringstream table(zu::testing::ReadWholeFile(ZU_PLATFORM_EXPORTS));
  int count = 0;
  for (std::string name; std::getline(table, name);) {
    if (name.empty()) continue;
    ++count;
    EXPECT_TRUE(functions.count(name)) << name << " is in an export table but not exported";
  }
  // Keeps an empty or unreadable table from passing with nothing compared.
  EXPECT_GT(count, 300);
}

}  // namespace
