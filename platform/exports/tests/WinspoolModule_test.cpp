// The default printer as the wrappers reach it: "winspool.drv" resolved at run time, by ordinal, into the spooler.
#include <gtest/gtest.h>

#include "platform/module/Library.h"
#include "platform/testing/SpoolTestUtil.h"

namespace {

using SetDefault = BOOL (*)(LPCWSTR);
using GetDefault = BOOL (*)(LPWSTR, LPDWORD);

TEST(WinspoolModule, TheDefaultPrinterOrdinalsReachTheSpooler) {
  zu::spool::testing::AddPrinterNamed(u"Fax");
  HMODULE winspool = LoadLibraryW(u"winspool.drv");
  ASSERT_NE(winspool, nullptr);
  auto set = reinterpret_cast<SetDefault>(reinterpret_cast<void (*)()>(GetProcAddress(winspool, MAKEINTRESOURCEA(204))));
  auto get = reinterpret_cast<GetDefault>(reinterpret_cast<void (*)()>(GetProcAddress(winspool, MAKEINTRESOURCEA(203))));
  ASSERT_NE(set, nullptr);
  ASSERT_NE(get, nullptr);
  ASSERT_TRUE(set(u"FAX"));
  WCHAR name[16];
  DWORD cch = 16;
  ASSERT_TRUE(get(name, &cch));
  EXPECT_EQ(std::u16string(name), u"Fax");
  EXPECT_EQ(cch, 4u);
  FreeLibrary(winspool);
}

}  // namespace
