/*
 * Exercises the registry wrapper against a real key tree: creating, opening, writing, reading,
 * enumerating and deleting. The fixture opens a key named after the running test before its body
 * and closes it afterwards, and the test works below that key. Registry calls report failure
 * through their return value, so the tests compare statuses and not the last error. Sizes follow
 * two units: names are counted in characters without the terminator, value data in bytes with it.
 */
#include "foundation/winapi/RegistryApi.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace {

using ZuWinApi::g_pRegistryApi;
using ZuWinApi::IRegistryApi;

// A value put into the last error beforehand, to show that a successful call leaves it alone.
constexpr DWORD kSentinel = 0xdeadbeef;

// Class names, last-write times and security attributes cannot even be asked for through the wrapper.
static_assert(
    std::is_same_v<decltype(&IRegistryApi::RegEnumKeyExW), LSTATUS (IRegistryApi::*)(HKEY, DWORD, LPWSTR, LPDWORD)>);
// Member pointer types must match exactly, so adding, dropping or retyping a parameter stops the
// build here.
static_assert(std::is_same_v<decltype(&IRegistryApi::RegQueryInfoKeyW),
                             LSTATUS (IRegistryApi::*)(HKEY, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD)>);
static_assert(std::is_same_v<decltype(&IRegistryApi::RegCreateKeyExW),
                             LSTATUS (IRegistryApi::*)(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY, LPDWORD)>);

class RegistryApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A key of each test's own, so that tests sharing a process (and a root) never meet.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Widens the test name one char at a time, which is correct for ASCII names.
    std::u16string path = u"Software\\ZuWinApiTest\\" + std::u16string(name.begin(), name.end());
    DWORD disposition = 0;
    ASSERT_EQ(
        g_pRegistryApi->RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &key_, &disposition),
        ERROR_SUCCESS);
    // Holds only if the key did not exist before, so nothing from an earlier run can influence the
    // test.
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  }
  void TearDown() override {
    // TearDown also runs when the assertion in SetUp failed, and then key_ may still be null.
    if (key_) g_pRegistryApi->RegCloseKey(key_);
  }
  void SetString(LPCWSTR name, const std::u16string& value) {
    ASSERT_EQ(g_pRegistryApi->RegSetValueExW(key_, name, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                             static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))),
              ERROR_SUCCESS);
  }
  HKEY key_ = nullptr;
};

TEST_F(RegistryApiTest, KeysAndValuesRoundTrip) {
  HKEY sub = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(g_pRegistryApi->RegCreateKeyExW(key_, u"Fax", 0, KEY_ALL_ACCESS, &sub, &disposition), ERROR_SUCCESS);
  // Closed before sub is overwritten by the second create, otherwise the first handle would be
  // lost.
  g_pRegistryApi->RegCloseKey(sub);
  ASSERT_EQ(g_pRegistryApi->RegCreateKeyExW(key_, u"Fax", 0, KEY_ALL_ACCESS, &sub, &disposition), ERROR_SUCCESS);
  // Creating a key that exists opens it instead; disposition is the way to tell the two apart.
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  g_pRegistryApi->RegCloseKey(sub);

  SetString(u"Name", u"Dovecast");
  DWORD type = 0;
  WCHAR data[32] = {};
  // In bytes, not characters: 32 * 2 = 64.
  DWORD size = sizeof(data);
  SetLastError(kSentinel);
  ASSERT_EQ(g_pRegistryApi->RegQueryValueExW(key_, u"Name", &type, reinterpret_cast<LPBYTE>(data), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), kSentinel);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(std::u16string(data), u"Dovecast");

  // With no output pointers, the query merely asks whether the value exists.
  EXPECT_EQ(g_pRegistryApi->RegQueryValueExW(key_, u"Missing", nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(g_pRegistryApi->RegDeleteValueW(key_, u"Name"), ERROR_SUCCESS);
  // The second delete proves that the first one removed the value, since deleting is not silently
  // repeatable.
  EXPECT_EQ(g_pRegistryApi->RegDeleteValueW(key_, u"Name"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(g_pRegistryApi->RegDeleteKeyW(key_, u"Fax"), ERROR_SUCCESS);

  HKEY opened = nullptr;
  EXPECT_EQ(g_pRegistryApi->RegOpenKeyExW(key_, u"Fax", KEY_READ, &opened), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryApiTest, EnumerationGivesNamesAndSizes) {
  for (LPCWSTR name : {u"Alpha", u"Beta"}) {
    HKEY sub = nullptr;
    // The disposition pointer is optional, so null is passed where the answer does not matter.
    ASSERT_EQ(g_pRegistryApi->RegCreateKeyExW(key_, name, 0, KEY_ALL_ACCESS, &sub, nullptr), ERROR_SUCCESS);
    g_pRegistryApi->RegCloseKey(sub);
  }
  SetString(u"Port", u"IP_127.0.0.1");

  DWORD subKeys = 0, longestSubKey = 0, values = 0, longestValueName = 0, longestValue = 0;
  ASSERT_EQ(
      g_pRegistryApi->RegQueryInfoKeyW(key_, &subKeys, &longestSubKey, &values, &longestValueName, &longestValue),
      ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 2u);
  // "Alpha" is the longer of the two names: 5 characters, terminator not counted.
  EXPECT_EQ(longestSubKey, 5u);
  EXPECT_EQ(values, 1u);
  EXPECT_EQ(longestValueName, 4u);
  // Bytes with the terminator, as computed in SetString, unlike the two name lengths above.
  EXPECT_EQ(longestValue, 26u);

  struct Case {
    DWORD index;
    // In characters, with room for the terminator: "Alpha" needs 6, so a capacity of 3 gives
    // ERROR_MORE_DATA, while index 2 is one past the last subkey.
    DWORD capacity;
    LSTATUS status;
    std::u16string name;
  } cases[] = {
      {0, 32, ERROR_SUCCESS, u"Alpha"},
      {1, 32, ERROR_SUCCESS, u"Beta"},
      {2, 32, ERROR_NO_MORE_ITEMS, u""},
      {0, 3, ERROR_MORE_DATA, u""},
  };
  for (const auto& c : cases) {
    WCHAR name[32] = {};
    // Capacity going in, name length coming out, so it has to be set again for each call.
    DWORD length = c.capacity;
    EXPECT_EQ(g_pRegistryApi->RegEnumKeyExW(key_, c.index, name, &length), c.status) << c.index << "/" << c.capacity;
    if (c.status == ERROR_SUCCESS) {
      EXPECT_EQ(std::u16string(name), c.name);
      EXPECT_EQ(length, c.name.size());
    }
  }

  WCHAR valueName[32] = {};
  DWORD valueNameLength = 32, type = 0, dataSize = 0;
  // A null data buffer with a size pointer asks for the size alone, and still succeeds.
  EXPECT_EQ(g_pRegistryApi->RegEnumValueW(key_, 0, valueName, &valueNameLength, &type, nullptr, &dataSize),
            ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(valueName), u"Port");
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(dataSize, 26u);
  // The previous call left 4 here, the length of "Port", so the full capacity is restored before
  // the next one.
  valueNameLength = 32;
  EXPECT_EQ(g_pRegistryApi->RegEnumValueW(key_, 1, valueName, &valueNameLength, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);
}

}  // namespace
