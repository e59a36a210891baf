/*
 * Checks the registry calls within one process, mostly by their status codes and by reading the
 * result back through the same or another handle. The fixture creates a key named after the
 * running test and passes its handle on in m_key; the helpers report a failed call as a test
 * failure and let the test go on. Many tests walk a table of cases, so a new rule is often just
 * one more row. Teardown closes the handle but leaves the key, so tests that expect new keys or
 * exact counts need a root in which their key does not exist yet. The HKEY_CLASSES_ROOT tests work
 * outside that key, directly in the machine and user branches.
 */
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Planted as the last error before registry calls; finding it unchanged afterwards shows that they
// report through their return value alone.
constexpr DWORD kSentinel = 0xdeadbeef;

// Takes ints so that a list can mix 'a', 0xff and 0 without a cast for each.
std::vector<BYTE> Bytes(std::initializer_list<int> b) {
  std::vector<BYTE> v;
  for (int x : b) v.push_back(static_cast<BYTE>(x));
  return v;
}

// The UTF-16 bytes of s as the registry stores them, two per character. "fax" gives 8 bytes with
// the terminator and 6 without; characters after an embedded null are kept, because the length
// comes from the view.
std::vector<BYTE> Wide(std::u16string_view s, bool terminator = true) {
  std::vector<BYTE> v(s.size() * 2 + (terminator ? 2 : 0), 0);
  std::memcpy(v.data(), s.data(), s.size() * 2);
  return v;
}

// A key of its own for each test, below HKCU\Software\RegTest.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's own name becomes the last part of the path, which keeps tests from seeing each
    // other's values.
    m_path = std::u16string(u"Software\\RegTest\\") +
             std::u16string(zuName(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A fatal failure here makes gtest skip the test body, so tests may use m_key without checking
    // it. TearDown still runs, hence its null check.
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr),
        ERROR_SUCCESS);
  }
  void TearDown() override {
    if (m_key) RegCloseKey(m_key);
  }
  static std::u16string zuName(const char* s) { return std::u16string(s, s + std::strlen(s)); }

  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
  // After a failure the caller goes on with whatever handle came back, normally null. The caller
  // closes the handle.
  HKEY Create(HKEY parent, const char16_t* sub, REGSAM sam = KEY_ALL_ACCESS, DWORD* disposition = nullptr) {
    HKEY h = nullptr;
    EXPECT_EQ(RegCreateKeyExW(parent, sub, 0, nullptr, 0, sam, nullptr, &h, disposition), ERROR_SUCCESS);
    return h;
  }
  // Read access by default: a test that means to write or delete through the handle must ask for
  // KEY_ALL_ACCESS. Several tests use the check in here as their whole assertion that a key
  // exists.
  HKEY Open(HKEY parent, const char16_t* sub, REGSAM sam = KEY_READ) {
    HKEY h = nullptr;
    EXPECT_EQ(RegOpenKeyExW(parent, sub, 0, sam, &h), ERROR_SUCCESS);
    return h;
  }
  // The size passed is exactly that of data, so an unterminated or odd-sized string is stored as
  // given.
  void Set(HKEY h, const char16_t* name, DWORD type, const std::vector<BYTE>& data) {
    EXPECT_EQ(RegSetValueExW(h, name, 0, type, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS);
  }
  void SetDword(HKEY h, const char16_t* name, DWORD v) {
    EXPECT_EQ(RegSetValueExW(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_SUCCESS);
  }
  // Collects names by counting the index up until ERROR_NO_MORE_ITEMS. The order is the registry's
  // own, which the enumeration test relies on.
  std::vector<std::u16string> SubkeyNames(HKEY h) {
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
      WCHAR buf[256];
      // Reset in each round, because the call replaces the capacity with the length of the name.
      // 256 holds the longest key name, 255 characters, and its terminator.
      DWORD cch = 256;
      LSTATUS rc = RegEnumKeyExW(h, i, buf, &cch, nullptr, nullptr, nullptr, nullptr);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(rc, ERROR_SUCCESS);
      // Without this a lasting error would repeat at each index and the loop would not end.
      if (rc != ERROR_SUCCESS) break;
      names.emplace_back(buf, cch);
    }
    return names;
  }
  // Works like SubkeyNames, but value names may be far longer than 255 characters. Such a name
  // would not fit and would fail the check, so tests that list values keep their names short.
  std::vector<std::u16string> ValueNames(HKEY h) {
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
      WCHAR buf[256];
      DWORD cch = 256;
      LSTATUS rc = RegEnumValueW(h, i, buf, &cch, nullptr, nullptr, nullptr, nullptr);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(rc, ERROR_SUCCESS);
      if (rc != ERROR_SUCCESS) break;
      names.emplace_back(buf, cch);
    }
    return names;
  }
  // Joins the two halves of the FILETIME into one number of 100 ns ticks, so that times can be
  // compared with < and ==.
  std::uint64_t LastWrite(HKEY h) {
    FILETIME ft{};
    EXPECT_EQ(RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, &ft),
              ERROR_SUCCESS);
    return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  }

  // Relative to HKEY_CURRENT_USER, for tests that must reach the key from the root instead of
  // through m_key.
  std::u16string m_path;
  HKEY m_key = nullptr;
};

// One call creates a whole path; a second call on the same path only opens it.
TEST_F(RegistryTest, CreateMakesIntermediateKeysAndReportsDisposition) {
  DWORD disposition = 0;
  HKEY deep = Create(m_key, u"A\\B\\C", KEY_ALL_ACCESS, &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  RegCloseKey(deep);

  // The trailing backslash is ignored. If the case mattered, this would create a second path and
  // report REG_CREATED_NEW_KEY.
  HKEY again = Create(m_key, u"a\\b\\c\\", KEY_READ, &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY) << "an existing key, named in another case";
  RegCloseKey(again);

  // B was never named in a create call of its own, so opening it shows that the intermediate key
  // was really made.
  HKEY mid = Open(m_key, u"A\\B");
  EXPECT_EQ(SubkeyNames(mid), std::vector<std::u16string>{u"C"});
  RegCloseKey(mid);

  // Opening the key itself through an empty sub-key gives a new handle to it.
  HKEY self = Open(m_key, u"");
  // Seeing A proves that the empty sub-key led to m_key itself and not to some new key.
  EXPECT_EQ(SubkeyNames(self), std::vector<std::u16string>{u"A"});
  RegCloseKey(self);
}

TEST_F(RegistryTest, NamesAreCaseInsensitiveAndCasePreserving) {
  RegCloseKey(Create(m_key, u"MixedCase"));
  SetDword(m_key, u"LogCategories", 1);
  SetDword(m_key, u"LOGCATEGORIES", 2);  // the same value
  EXPECT_EQ(SubkeyNames(m_key), std::vector<std::u16string>{u"MixedCase"});
  // One name, in its first spelling: the second set changed the data to 2 but added no value and
  // did not rename the old one.
  EXPECT_EQ(ValueNames(m_key), std::vector<std::u16string>{u"LogCategories"});
  DWORD v = 0, cb = 4, type = 0;
  EXPECT_EQ(RegQueryValueExW(m_key, u"logcategories", nullptr, &type, reinterpret_cast<BYTE*>(&v), &cb),
            ERROR_SUCCESS);
  EXPECT_EQ(v, 2u);
  HKEY h = Open(m_key, u"MIXEDCASE");
  RegCloseKey(h);
  // Non-ASCII letters fold too.
  RegCloseKey(Create(m_key, u"\u00e9t\u00e9"));
  // U+00C9 is the capital of U+00E9, so folding only A to Z would miss the key. The check is the
  // one inside Open.
  HKEY upper = Open(m_key, u"\u00c9T\u00c9");
  RegCloseKey(upper);
}

// Stores bytes that do not suit their type as well, such as a two-byte REG_DWORD and a three-byte
// string: a plain set and query neither repair nor refuse them.
TEST_F(RegistryTest, ValuesKeepTheirTypeAndExactBytes) {
  struct Case {
    const char* what;
    const char16_t* name;
    DWORD type;
    std::vector<BYTE> data;
  };
  // The multi string needs its explicit length of 5, as the usual constructor would stop at the
  // first null. With the terminator from Wide it is 6 characters, 12 bytes.
  const Case cases[] = {
      {"none", u"None", REG_NONE, Bytes({1, 2})},
      {"empty none", u"EmptyNone", REG_NONE, {}},
      {"string with terminator", u"Sz", REG_SZ, Wide(u"C:\\fax.log")},
      {"string stored without terminator", u"SzBare", REG_SZ, Wide(u"abc", false)},
      {"string of odd size", u"SzOdd", REG_SZ, Bytes({'a', 0, 'b'})},
      {"expand string", u"Expand", REG_EXPAND_SZ, Wide(u"%TEMP%\\fax.log")},
      {"binary", u"Bin", REG_BINARY, Bytes({0, 0xff, 0x10, 0})},
      {"dword", u"Dword", REG_DWORD, Bytes({0x0f, 0, 0, 0})},
      {"dword of wrong size", u"DwordShort", REG_DWORD, Bytes({1, 2})},
      {"multi string", u"Multi", REG_MULTI_SZ, Wide(std::u16string(u"a\0bc\0", 5))},
      {"qword", u"Qword", REG_QWORD, Bytes({1, 2, 3, 4, 5, 6, 7, 8})},
      {"unknown type", u"Odd", 0x12345, Bytes({9})},
      {"default value", u"", REG_SZ, Wide(u"default")},
  };
  // All values are stored before any is read, so a value that damaged another one would show up.
  for (const auto& c : cases) Set(m_key, c.name, c.type, c.data);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DWORD type = 0, cb = 0;
    ASSERT_EQ(RegQueryValueExW(m_key, c.name, nullptr, &type, nullptr, &cb), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(cb, c.data.size()) << "size query";
    // Eight bytes more than the value, all 0xcc, so that a write past the end can be seen in the
    // check on buf[cb].
    std::vector<BYTE> buf(c.data.size() + 8, 0xcc);
    cb = static_cast<DWORD>(buf.size());
    ASSERT_EQ(RegQueryValueExW(m_key, c.name, nullptr, &type, buf.data(), &cb), ERROR_SUCCESS);
    // Fatal, because the next lines use cb as an index into buf.
    ASSERT_EQ(cb, c.data.size());
    EXPECT_EQ(std::vector<BYTE>(buf.begin(), buf.begin() + cb), c.data);
    EXPECT_EQ(buf[cb], 0xcc) << "nothing written past the stored bytes";
  }
  // A null value name is the default value.
  DWORD cb = 0;
  EXPECT_EQ(RegQueryValueExW(m_key, nullptr, nullptr, nullptr, nullptr, &cb), ERROR_SUCCESS);
  // "default" and its terminator are 8 characters, so 16 bytes; any other size would mean that
  // null named some other value.
  EXPECT_EQ(cb, Wide(u"default").size());
}

// Whatever the outcome, cb comes back as the full stored size and the type is filled in, so a
// caller can retry with a buffer that fits.
TEST_F(RegistryTest, QueryValueSizes) {
  Set(m_key, u"Name", REG_SZ, Wide(u"fax"));  // 8 bytes
  struct Case {
    const char* what;
    // Tells a null pointer from a real buffer of zero bytes. Both pass cb = 0, but the first is a
    // size query that succeeds and the second gets ERROR_MORE_DATA.
    bool withBuffer;
    DWORD cb;
    LSTATUS rc;
    DWORD cbAfter;
  };
  const Case cases[] = {
      {"size query", false, 0, ERROR_SUCCESS, 8},     {"exact buffer", true, 8, ERROR_SUCCESS, 8},
      {"larger buffer", true, 100, ERROR_SUCCESS, 8}, {"one byte short", true, 7, ERROR_MORE_DATA, 8},
      {"empty buffer", true, 0, ERROR_MORE_DATA, 8},
  };
  for (const auto& c : cases) {
    BYTE buf[100];
    // Starts at 0, which is not REG_SZ, so the check on type proves that the call wrote it even
    // when the buffer was too small.
    DWORD cb = c.cb, type = 0;
    SetLastError(kSentinel);
    EXPECT_EQ(RegQueryValueExW(m_key, u"Name", nullptr, &type, c.withBuffer ? buf : nullptr, &cb), c.rc) << c.what;
    EXPECT_EQ(cb, c.cbAfter) << c.what;
    EXPECT_EQ(type, REG_SZ) << c.what;
    EXPECT_EQ(GetLastError(), kSentinel) << c.what;
  }
  // Only asking whether the value exists.
  EXPECT_EQ(RegQueryValueExW(m_key, u"Name", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
}

// Every case here must fail and change nothing, because the cases share one key and the checks
// after the table expect it intact.
TEST_F(RegistryTest, ErrorNumbersAsWindowsGivesThem) {
  HKEY readOnly = Open(m_key, u"", KEY_READ);
  HKEY closed = Open(m_key, u"");
  // The handle value is kept on purpose. It must stay invalid although another handle is opened
  // and closed below before it is used.
  RegCloseKey(closed);
  HKEY bogus = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x12345678));
  HKEY otherPredefined = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000005u));
  SetDword(m_key, u"V", 1);
  // With V above, this makes one value and one sub-key, both at index 0, so index 1 is past the
  // end for either enumeration.
  RegCloseKey(Create(m_key, u"Sub"));
  DWORD v = 7;
  const BYTE* data = reinterpret_cast<const BYTE*>(&v);
  HKEY out = nullptr;
  DWORD cb = 4, reserved = 0;
  WCHAR name[4];
  DWORD cch = 4;
  struct Case {
    const char* what;
    LSTATUS got;
    LSTATUS want;
  };
  // Must come before the table: the calls run while the array is being filled, from top to bottom,
  // not in the loop after it.
  SetLastError(kSentinel);
  // The length cases go one past each limit: 256 characters for a key name and 16384 for a value
  // name. The key with sub-keys is named through HKEY_CURRENT_USER and m_path, because the delete
  // has to name the fixture's own key from above.
  const Case cases[] = {
      {"open a missing key", RegOpenKeyExW(m_key, u"Missing", 0, KEY_READ, &out), ERROR_FILE_NOT_FOUND},
      {"open below a missing key", RegOpenKeyExW(m_key, u"Missing\\Deeper", 0, KEY_READ, &out), ERROR_FILE_NOT_FOUND},
      {"query a missing value", RegQueryValueExW(m_key, u"Missing", nullptr, nullptr, nullptr, &cb),
       ERROR_FILE_NOT_FOUND},
      {"delete a missing value", RegDeleteValueW(m_key, u"Missing"), ERROR_FILE_NOT_FOUND},
      {"delete a missing key", RegDeleteKeyW(m_key, u"Missing"), ERROR_FILE_NOT_FOUND},
      {"delete a missing tree", RegDeleteTreeW(m_key, u"Missing"), ERROR_FILE_NOT_FOUND},
      {"null handle", RegQueryValueExW(nullptr, u"V", nullptr, nullptr, nullptr, &cb), ERROR_INVALID_HANDLE},
      {"unknown handle", RegSetValueExW(bogus, u"V", 0, REG_DWORD, data, 4), ERROR_INVALID_HANDLE},
      {"closed handle", RegOpenKeyExW(closed, u"", 0, KEY_READ, &out), ERROR_INVALID_HANDLE},
      {"close twice", RegCloseKey(closed), ERROR_INVALID_HANDLE},
      {"unsupported predefined key", RegOpenKeyExW(otherPredefined, u"x", 0, KEY_READ, &out), ERROR_INVALID_HANDLE},
      {"set on a read-only key", RegSetValueExW(readOnly, u"V", 0, REG_DWORD, data, 4), ERROR_ACCESS_DENIED},
      {"delete value on a read-only key", RegDeleteValueW(readOnly, u"V"), ERROR_ACCESS_DENIED},
      {"create below a read-only key",
       RegCreateKeyExW(readOnly, u"New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out, nullptr), ERROR_ACCESS_DENIED},
      {"delete key through a read-only key", RegDeleteKeyW(readOnly, u"Sub"), ERROR_ACCESS_DENIED},
      {"delete tree through a read-only key", RegDeleteTreeW(readOnly, u"Sub"), ERROR_ACCESS_DENIED},
      {"delete a key that has sub-keys", RegDeleteKeyW(HKEY_CURRENT_USER, m_path.c_str()), ERROR_ACCESS_DENIED},
      {"null result pointer", RegOpenKeyExW(m_key, u"Sub", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER},
      {"unknown open option", RegOpenKeyExW(m_key, u"Sub", 0x40, KEY_READ, &out), ERROR_INVALID_PARAMETER},
      {"null sub-key to create", RegCreateKeyExW(m_key, nullptr, 0, nullptr, 0, KEY_READ, nullptr, &out, nullptr),
       ERROR_INVALID_PARAMETER},
      {"data without its size", RegQueryValueExW(m_key, u"V", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), nullptr),
       ERROR_INVALID_PARAMETER},
      {"reserved pointer", RegQueryValueExW(m_key, u"V", &reserved, nullptr, nullptr, &cb), ERROR_INVALID_PARAMETER},
      {"set without data", RegSetValueExW(m_key, u"V", 0, REG_DWORD, nullptr, 4), ERROR_NOACCESS},
      {"key name over 255 characters",
       RegCreateKeyExW(m_key, std::u16string(256, u'k').c_str(), 0, nullptr, 0, KEY_READ, nullptr, &out, nullptr),
       ERROR_INVALID_PARAMETER},
      {"empty name inside a path", RegOpenKeyExW(m_key, u"Sub\\\\x", 0, KEY_READ, &out), ERROR_BAD_PATHNAME},
      {"value name over 16383 characters",
       RegSetValueExW(m_key, std::u16string(16384, u'v').c_str(), 0, REG_DWORD, data, 4), ERROR_INVALID_PARAMETER},
      {"enumerate past the end", RegEnumKeyExW(m_key, 1, name, &cch, nullptr, nullptr, nullptr, nullptr),
       ERROR_NO_MORE_ITEMS},
      {"enumerate values past the end", RegEnumValueW(m_key, 1, name, &cch, nullptr, nullptr, nullptr, nullptr),
       ERROR_NO_MORE_ITEMS},
      {"enumerate with a null name", RegEnumKeyExW(m_key, 0, nullptr, &cch, nullptr, nullptr, nullptr, nullptr),
       ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_EQ(GetLastError(), kSentinel) << "the registry reports through its result only";
  // All the opens and creates with a result pointer share this variable, so one that stored a
  // handle despite failing would show here.
  EXPECT_EQ(out, nullptr) << "a failed open leaves no handle";
  // The key with sub-keys, the value and the sub-key are all still there.
  HKEY sub = Open(m_key, u"Sub");
  RegCloseKey(sub);
  EXPECT_EQ(RegQueryValueExW(m_key, u"V", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  RegCloseKey(readOnly);
}

// Opening with few rights succeeds, even with none at all; the refusal comes from the call that
// needs the missing right.
TEST_F(RegistryTest, AccessRightsOfTheHandle) {
  struct Case {
    const char* what;
    REGSAM sam;
    // The operations the handle must allow, in the order in which the loop tries them.
    bool query, set, enumerate, create;
  };
  const Case cases[] = {
      {"KEY_READ", KEY_READ, true, false, true, false},
      {"KEY_WRITE", KEY_WRITE, false, true, false, true},
      {"KEY_ALL_ACCESS with a view flag", KEY_ALL_ACCESS | KEY_WOW64_64KEY, true, true, true, true},
      {"KEY_QUERY_VALUE only", KEY_QUERY_VALUE, true, false, false, false},
      {"GENERIC_READ", GENERIC_READ, true, false, true, false},
      {"MAXIMUM_ALLOWED", MAXIMUM_ALLOWED, true, true, true, true},
      {"nothing", 0, false, false, false, false},
  };
  SetDword(m_key, u"V", 1);
  for (const auto& c : cases) {
    // A new handle to the same key in each round, so that only the rights asked for differ.
    HKEY h = Open(m_key, u"", c.sam);
    DWORD v = 2, cb = 4;
    WCHAR name[64];
    DWORD cch = 64;
    HKEY sub = nullptr;
    // A missing right must give ERROR_ACCESS_DENIED and no other error.
    auto expect = [&](bool allowed) { return allowed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED; };
    EXPECT_EQ(RegQueryValueExW(h, u"V", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &cb), expect(c.query))
        << c.what;
    EXPECT_EQ(RegSetValueExW(h, u"V", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), expect(c.set)) << c.what;
    // Made through m_key, whose rights do not vary, so that index 0 exists whenever enumeration is
    // allowed. Later rounds just open it again.
    RegCloseKey(Create(m_key, u"S"));
    EXPECT_EQ(RegEnumKeyExW(h, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), expect(c.enumerate)) << c.what;
    EXPECT_EQ(RegCreateKeyExW(h, u"T", 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr), expect(c.create)) << c.what;
    if (sub) RegCloseKey(sub);
    // Clears T so that the next round has to create it anew. The result is ignored because in
    // rounds where the create was refused there is nothing to delete.
    RegDeleteKeyW(m_key, u"T");
    RegCloseKey(h);
  }
}

// A handle stays tied to the key it was opened on, not to the path. Reads, writes, enumeration,
// creates and opens through it all fail once that key is gone.
TEST_F(RegistryTest, DeletedKeyHandleFailsWithKeyDeleted) {
  HKEY victim = Create(m_key, u"Victim");
  SetDword(victim, u"V", 1);
  // Fatal, because everything below assumes that the first Victim is gone.
  ASSERT_EQ(RegDeleteKeyW(m_key, u"Victim"), ERROR_SUCCESS);
  // Created again under the same name: the old handle still names the deleted key.
  HKEY reborn = Create(m_key, u"Victim");
  DWORD cb = 4, v = 1;
  WCHAR name[16];
  DWORD cch = 16;
  HKEY out = nullptr;
  SetLastError(kSentinel);
  // V was set on the old key only. ERROR_FILE_NOT_FOUND here would mean that the handle had moved
  // over to the new Victim.
  EXPECT_EQ(RegQueryValueExW(victim, u"V", nullptr, nullptr, nullptr, &cb), ERROR_KEY_DELETED);
  EXPECT_EQ(RegSetValueExW(victim, u"V", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_KEY_DELETED);
  EXPECT_EQ(RegEnumValueW(victim, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCreateKeyExW(victim, u"x", 0, nullptr, 0, KEY_READ, nullptr, &out, nullptr), ERROR_KEY_DELETED);
  // An empty sub-key normally gives another handle to the same key; for a deleted key it must not
  // bring it back.
  EXPECT_EQ(RegOpenKeyExW(victim, u"", 0, KEY_READ, &out), ERROR_KEY_DELETED);
  EXPECT_EQ(RegQueryInfoKeyW(victim, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_KEY_DELETED);
  EXPECT_EQ(GetLastError(), kSentinel);
  EXPECT_EQ(RegCloseKey(victim), ERROR_SUCCESS) << "a deleted key's handle still closes";
  // The new key is empty and usable.
  EXPECT_EQ(RegQueryValueExW(reborn, u"V", nullptr, nullptr, nullptr, &cb), ERROR_FILE_NOT_FOUND);
  RegCloseKey(reborn);

  // A key deleted through its own handle with an empty sub-key.
  HKEY self = Create(m_key, u"Self");
  // Allowed because Self has no sub-keys and the handle came with full access.
  EXPECT_EQ(RegDeleteKeyW(self, u""), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryInfoKeyW(self, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_KEY_DELETED);
  RegCloseKey(self);
}

// Covers both forms: a null sub-key empties the key behind the handle, while a name removes that
// key as well.
TEST_F(RegistryTest, DeleteTreeAndItsContentsForm) {
  // Three levels deep, so deleting only the direct children of Tree would not be enough.
  HKEY a = Create(m_key, u"Tree\\A\\A1");
  SetDword(a, u"V", 1);
  RegCloseKey(a);
  RegCloseKey(Create(m_key, u"Tree\\B"));
  // Full access, since Open's default of KEY_READ would refuse both the set and the delete.
  HKEY tree = Open(m_key, u"Tree", KEY_ALL_ACCESS);
  SetDword(tree, u"Top", 1);
  // Without a sub-key: the contents go, the key stays.
  EXPECT_EQ(RegDeleteTreeW(tree, nullptr), ERROR_SUCCESS);
  EXPECT_TRUE(SubkeyNames(tree).empty());
  EXPECT_TRUE(ValueNames(tree).empty());
  RegCloseKey(tree);
  RegCloseKey(Create(m_key, u"Tree\\C\\D"));
  // Tree has C and D below it again, so this is a recursive delete, and it finds the key by a name
  // in another case.
  EXPECT_EQ(RegDeleteTreeW(m_key, u"tree"), ERROR_SUCCESS);
  HKEY gone = nullptr;
  EXPECT_EQ(RegOpenKeyExW(m_key, u"Tree", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
  // A hive's root is never deleted.
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u""), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, EnumerationOrderIsStable) {
  // Sub-keys in name order without regard to case, whatever the order of creation; values in the order first
  // set, and rewriting a value does not move it.
  for (const char16_t* n : {u"delta", u"Alpha", u"charlie", u"Bravo"}) RegCloseKey(Create(m_key, n));
  for (const char16_t* n : {u"z", u"a", u"M"}) SetDword(m_key, n, 1);
  // Sets the middle value again; if a rewrite removed and re-added it, a would move behind M.
  SetDword(m_key, u"a", 2);
  const std::vector<std::u16string> keys{u"Alpha", u"Bravo", u"charlie", u"delta"};
  // Not alphabetical on purpose, so that sorted values would fail the test.
  const std::vector<std::u16string> values{u"z", u"a", u"M"};
  EXPECT_EQ(SubkeyNames(m_key), keys);
  EXPECT_EQ(ValueNames(m_key), values);
  // The same again through another handle.
  HKEY other = Open(m_key, u"");
  // The order belongs to the key and not to the handle that created the entries.
  EXPECT_EQ(SubkeyNames(other), keys);
  EXPECT_EQ(ValueNames(other), values);
  RegCloseKey(other);
}

// Both names have four characters, so one table serves keys and values: 5 fits the name and its
// terminator, 4 does not.
TEST_F(RegistryTest, EnumerationBuffers) {
  RegCloseKey(Create(m_key, u"Four"));
  Set(m_key, u"Name", REG_SZ, Wide(u"data"));  // 10 bytes
  WCHAR buf[8];
  struct Case {
    const char* what;
    DWORD cch;
    LSTATUS rc;
  };
  const Case cases[] = {
      {"room for name and terminator", 5, ERROR_SUCCESS},
      {"no room for the terminator", 4, ERROR_MORE_DATA},
      {"empty buffer", 0, ERROR_MORE_DATA},
  };
  for (const auto& c : cases) {
    DWORD cch = c.cch;
    FILETIME ft{};
    EXPECT_EQ(RegEnumKeyExW(m_key, 0, buf, &cch, nullptr, nullptr, nullptr, &ft), c.rc) << c.what;
    if (c.rc == ERROR_SUCCESS) {
      // The capacity of 5 went in, and the length without the terminator came out.
      EXPECT_EQ(cch, 4u) << c.what;
      EXPECT_EQ(std::u16string(buf), u"Four");
      // The high half of any present-day FILETIME is nonzero, so 0 would mean that ft was never
      // filled in.
      EXPECT_NE(ft.dwHighDateTime, 0u) << "a sub-key's last-write time";
    }
    // The key call above may have changed cch, so the value call gets the case's capacity afresh.
    cch = c.cch;
    EXPECT_EQ(RegEnumValueW(m_key, 0, buf, &cch, nullptr, nullptr, nullptr, nullptr), c.rc) << c.what;
  }
  // Data: size query, short buffer with the size needed, and a class buffer that comes back empty.
  DWORD cch = 8, cb = 0, type = 0;
  // A null data pointer with a size asks for the size only, while the name is still returned in
  // full.
  EXPECT_EQ(RegEnumValueW(m_key, 0, buf, &cch, nullptr, &type, nullptr, &cb), ERROR_SUCCESS);
  EXPECT_EQ(cb, 10u);
  BYTE small[4];
  cch = 8;
  cb = sizeof small;
  // The name fits this time and only the data does not; cb must then give the 10 bytes needed, not
  // the 4 offered.
  EXPECT_EQ(RegEnumValueW(m_key, 0, buf, &cch, nullptr, &type, small, &cb), ERROR_MORE_DATA);
  EXPECT_EQ(cb, 10u);
  // Filled with x so that the empty class name is visible as a terminator written over the first
  // one.
  WCHAR cls[4] = {u'x', u'x', 0, 0};
  DWORD cchClass = 4;
  cch = 8;
  EXPECT_EQ(RegEnumKeyExW(m_key, 0, buf, &cch, nullptr, cls, &cchClass, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(cchClass, 0u);
  EXPECT_EQ(cls[0], 0);
}

// The longest name and the largest data belong to different values, which shows that each maximum
// is taken on its own.
TEST_F(RegistryTest, QueryInfoKeyCountsAndLongestNames) {
  RegCloseKey(Create(m_key, u"Short"));
  RegCloseKey(Create(m_key, u"MuchLongerName"));
  Set(m_key, u"V", REG_BINARY, Bytes({1, 2, 3, 4, 5, 6, 7}));
  Set(m_key, u"LongerValueName", REG_DWORD, Bytes({1, 0, 0, 0}));
  // maxClass starts at 9 so that the 0 expected below must have been written by the call.
  DWORD subkeys = 0, maxSub = 0, maxClass = 9, values = 0, maxName = 0, maxData = 0;
  EXPECT_EQ(RegQueryInfoKeyW(m_key, nullptr, nullptr, nullptr, &subkeys, &maxSub, &maxClass, &values, &maxName,
                             &maxData, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 2u);
  EXPECT_EQ(maxSub, 14u) << "characters, without the terminator";
  EXPECT_EQ(maxClass, 0u);
  EXPECT_EQ(values, 2u);
  // LongerValueName has 15 characters but only 4 bytes of data; the 7 bytes checked next come from
  // V.
  EXPECT_EQ(maxName, 15u);
  EXPECT_EQ(maxData, 7u) << "bytes";
}

TEST_F(RegistryTest, LastWriteTimeMovesWithEveryChange) {
  // The logging notices configuration changes through these times, so every change must move them forward.
  std::uint64_t t0 = LastWrite(m_key);
  // Creating the key already gives it a time, before any value is set.
  EXPECT_NE(t0, 0u);
  SetDword(m_key, u"A", 1);
  std::uint64_t t1 = LastWrite(m_key);
  // Strictly greater, here and below: two changes within one tick of the clock must still get
  // different times.
  EXPECT_GT(t1, t0) << "value set";
  // Writing identical data counts as a change, so a shortcut that skips such a write would break
  // this.
  SetDword(m_key, u"A", 1);
  std::uint64_t t2 = LastWrite(m_key);
  EXPECT_GT(t2, t1) << "same value set again";
  RegCloseKey(Create(m_key, u"Child"));
  std::uint64_t t3 = LastWrite(m_key);
  EXPECT_GT(t3, t2) << "sub-key created";
  EXPECT_EQ(RegDeleteValueW(m_key, u"A"), ERROR_SUCCESS);
  std::uint64_t t4 = LastWrite(m_key);
  EXPECT_GT(t4, t3) << "value deleted";
  EXPECT_EQ(RegDeleteKeyW(m_key, u"Child"), ERROR_SUCCESS);
  // Creating or deleting a direct sub-key changes the parent's time, not just the child's.
  EXPECT_GT(LastWrite(m_key), t4) << "sub-key deleted";
  // Opening, reading and enumerating change nothing.
  std::uint64_t t5 = LastWrite(m_key);
  HKEY h = Open(m_key, u"");
  SubkeyNames(h);
  ValueNames(h);
  RegCloseKey(h);
  // If a read moved the time, a poller would take its own polling for a change.
  EXPECT_EQ(LastWrite(m_key), t5);
  // The times are FILETIMEs of now: 100 ns ticks since 1601 (2020 is about 1.32e17).
  EXPECT_GT(t5, 132000000000000000ull);
}

// RegGetValueW checks the type first and the size second. A type outside the flags gives
// ERROR_UNSUPPORTED_TYPE; an allowed type with the wrong size for a number gives
// ERROR_DATATYPE_MISMATCH.
TEST_F(RegistryTest, GetValueTypeRestrictions) {
  Set(m_key, u"Sz", REG_SZ, Wide(u"abc"));
  Set(m_key, u"Bare", REG_SZ, Wide(u"abc", false));
  // One terminator only, 4 bytes in all. A list ends with two, so reading it as a list must give 6
  // bytes.
  Set(m_key, u"MultiBare", REG_MULTI_SZ, Wide(u"a", true));
  Set(m_key, u"Dword", REG_DWORD, Bytes({5, 0, 0, 0}));
  Set(m_key, u"DwordShort", REG_DWORD, Bytes({5, 0}));
  Set(m_key, u"Bin4", REG_BINARY, Bytes({1, 2, 3, 4}));
  Set(m_key, u"Bin3", REG_BINARY, Bytes({1, 2, 3}));
  Set(m_key, u"Qword", REG_QWORD, Bytes({1, 0, 0, 0, 0, 0, 0, 0}));
  Set(m_key, u"Odd", 0x99, Bytes({1}));
  struct Case {
    const char* what;
    const char16_t* value;
    DWORD flags;
    LSTATUS rc;
    // The type and data columns are compared only when the call succeeds; in the failing rows they
    // have no effect.
    DWORD type;
    std::vector<BYTE> data;
  };
  // RRF_RT_DWORD admits binary data as well, so Bin4 passes with its type still reported as
  // REG_BINARY, while Bin3 has an allowed type but one byte too few.
  const Case cases[] = {
      {"string as string", u"Sz", RRF_RT_REG_SZ, ERROR_SUCCESS, REG_SZ, Wide(u"abc")},
      {"unterminated string gets its terminator", u"Bare", RRF_RT_REG_SZ, ERROR_SUCCESS, REG_SZ, Wide(u"abc")},
      {"list gets its second terminator", u"MultiBare", RRF_RT_REG_MULTI_SZ, ERROR_SUCCESS, REG_MULTI_SZ,
       Wide(std::u16string(u"a\0", 2))},
      {"string refused as number", u"Sz", RRF_RT_DWORD, ERROR_UNSUPPORTED_TYPE, REG_SZ, {}},
      {"dword as dword", u"Dword", RRF_RT_REG_DWORD, ERROR_SUCCESS, REG_DWORD, Bytes({5, 0, 0, 0})},
      {"dword of two bytes", u"DwordShort", RRF_RT_REG_DWORD, ERROR_DATATYPE_MISMATCH, REG_DWORD, {}},
      {"binary of four bytes as number", u"Bin4", RRF_RT_DWORD, ERROR_SUCCESS, REG_BINARY, Bytes({1, 2, 3, 4})},
      {"binary of three bytes as number", u"Bin3", RRF_RT_DWORD, ERROR_DATATYPE_MISMATCH, REG_BINARY, {}},
      {"binary of three bytes as binary", u"Bin3", RRF_RT_REG_BINARY, ERROR_SUCCESS, REG_BINARY, Bytes({1, 2, 3})},
      {"qword as qword", u"Qword", RRF_RT_QWORD, ERROR_SUCCESS, REG_QWORD, Bytes({1, 0, 0, 0, 0, 0, 0, 0})},
      {"qword refused as dword", u"Qword", RRF_RT_REG_DWORD, ERROR_UNSUPPORTED_TYPE, REG_QWORD, {}},
      {"unknown type only through any", u"Odd", RRF_RT_ANY, ERROR_SUCCESS, 0x99, Bytes({1})},
      {"unknown type refused by a restriction",
       u"Odd",
       RRF_RT_REG_BINARY | RRF_RT_REG_NONE,
       ERROR_UNSUPPORTED_TYPE,
       0x99,
       {}},
      {"missing value", u"Missing", RRF_RT_ANY, ERROR_FILE_NOT_FOUND, 0, {}},
      {"no type allowed", u"Sz", RRF_NOEXPAND, ERROR_INVALID_PARAMETER, 0, {}},
      {"expand type without no-expand", u"Sz", RRF_RT_REG_EXPAND_SZ, ERROR_INVALID_PARAMETER, 0, {}},
  };
  for (const auto& c : cases) {
    BYTE buf[64];
    // 64 bytes is more than any row needs, so no case can fail for lack of room.
    DWORD cb = sizeof buf, type = 0;
    SetLastError(kSentinel);
    // The null sub-key means that the value is looked up in m_key itself.
    LSTATUS rc = RegGetValueW(m_key, nullptr, c.value, c.flags, &type, buf, &cb);
    EXPECT_EQ(rc, c.rc) << c.what;
    EXPECT_EQ(GetLastError(), kSentinel) << c.what;
    if (rc != ERROR_SUCCESS) continue;
    EXPECT_EQ(type, c.type) << c.what;
    EXPECT_EQ(std::vector<BYTE>(buf, buf + cb), c.data) << c.what;
  }
}

TEST_F(RegistryTest, GetValueSizesSubkeyAndExpansion) {
  HKEY sub = Create(m_key, u"Logging");
  // Four characters without a terminator, so 8 bytes are stored and 10 are returned.
  Set(sub, u"Bare", REG_SZ, Wide(u"abcd", false));
  Set(sub, u"Path", REG_EXPAND_SZ, Wide(u"%ZU_REG_TEST_VAR%\\x"));
  RegCloseKey(sub);
  // Must be set before the expanding read below, which takes the variable from this process's
  // environment.
  setenv("ZU_REG_TEST_VAR", "value", 1);

  DWORD cb = 0;
  EXPECT_EQ(RegGetValueW(m_key, u"Logging", u"Bare", RRF_RT_REG_SZ, nullptr, nullptr, &cb), ERROR_SUCCESS);
  EXPECT_EQ(cb, 10u) << "the size counts the terminator it adds";
  BYTE buf[64];
  std::memset(buf, 0xcc, sizeof buf);
  // One byte short of the 10 needed, although the 8 stored bytes would fit: the added terminator
  // counts.
  cb = 9;
  EXPECT_EQ(RegGetValueW(m_key, u"Logging", u"Bare", RRF_RT_REG_SZ | RRF_ZEROONFAILURE, nullptr, buf, &cb),
            ERROR_MORE_DATA);
  EXPECT_EQ(cb, 10u);
  EXPECT_EQ(buf[0], 0) << "zeroed on failure";
  // Bytes 0 to 8 belong to the caller's size of 9, so byte 9 must keep its fill.
  EXPECT_EQ(buf[9], 0xcc) << "only the caller's size is zeroed";

  DWORD type = 0;
  cb = sizeof buf;
  ASSERT_EQ(RegGetValueW(m_key, u"Logging", u"Path", RRF_RT_REG_SZ, &type, buf, &cb), ERROR_SUCCESS);
  // The stored type is REG_EXPAND_SZ, but expanded text is returned as a plain string and its type
  // says so.
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buf)), u"value\\x");
  cb = sizeof buf;
  // RRF_NOEXPAND is what makes asking for REG_EXPAND_SZ valid; the text then comes back as stored,
  // with its own type.
  ASSERT_EQ(RegGetValueW(m_key, u"Logging", u"Path", RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &type, buf, &cb),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_EXPAND_SZ);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buf)), u"%ZU_REG_TEST_VAR%\\x");
  EXPECT_EQ(RegGetValueW(m_key, u"Missing", u"Path", RRF_RT_ANY, nullptr, nullptr, &cb), ERROR_FILE_NOT_FOUND);
}

// HKEY_CLASSES_ROOT is a view of Software\Classes in both hives. The test builds a key in each,
// then checks through the separate handles which one every change made through the view reaches.
TEST_F(RegistryTest, ClassesRootMergesUserOverMachine) {
  HKEY machine = Create(HKEY_LOCAL_MACHINE, u"Software\\Classes\\ZuTest.Merge");
  HKEY user = Create(HKEY_CURRENT_USER, u"Software\\Classes\\ZuTest.Merge");
  Set(machine, u"", REG_SZ, Wide(u"machine"));
  Set(machine, u"MachineOnly", REG_SZ, Wide(u"m"));
  Set(user, u"", REG_SZ, Wide(u"user"));
  RegCloseKey(Create(machine, u"Shared"));
  RegCloseKey(Create(machine, u"FromMachine"));
  // Differs from the machine's key only in case, so the view must treat the two as one sub-key.
  RegCloseKey(Create(user, u"shared"));
  RegCloseKey(Create(user, u"FromUser"));

  HKEY view = Open(HKEY_CLASSES_ROOT, u"ZuTest.Merge", KEY_ALL_ACCESS);
  BYTE buf[64];
  DWORD cb = sizeof buf;
  ASSERT_EQ(RegQueryValueExW(view, u"", nullptr, nullptr, buf, &cb), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buf)), u"user") << "HKCU's value first";
  // The query before this left the size of its result in cb, so the full capacity has to be set
  // again.
  cb = sizeof buf;
  ASSERT_EQ(RegQueryValueExW(view, u"MachineOnly", nullptr, nullptr, buf, &cb), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buf)), u"m") << "then HKLM's";
  // The machine's Shared and the user's shared appear once, in the user's spelling, and the merged
  // list is in name order.
  EXPECT_EQ(SubkeyNames(view), (std::vector<std::u16string>{u"FromMachine", u"FromUser", u"shared"}))
      << "each sub-key once";

  // A change to a key that HKLM has goes to HKLM's.
  Set(view, u"Written", REG_SZ, Wide(u"w"));
  EXPECT_EQ(RegQueryValueExW(machine, u"Written", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  // A write goes to the machine's key even though the user has this key too, although reads prefer
  // the user's.
  EXPECT_EQ(RegQueryValueExW(user, u"Written", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  // A key only HKCU has takes changes and new sub-keys itself.
  HKEY userOnly = Create(view, u"FromUser\\Deeper");
  Set(userOnly, u"X", REG_SZ, Wide(u"x"));
  // Opened through the user's own handle, so finding it does not depend on the view.
  HKEY check = Open(user, u"FromUser\\Deeper");
  EXPECT_EQ(RegQueryValueExW(check, u"X", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  RegCloseKey(check);
  HKEY notThere = nullptr;
  // Creating Deeper must not have made a second FromUser in HKLM on the way.
  EXPECT_EQ(RegOpenKeyExW(machine, u"FromUser", 0, KEY_READ, &notThere), ERROR_FILE_NOT_FOUND);
  RegCloseKey(userOnly);
  // A new key below one HKLM has goes to HKLM.
  RegCloseKey(Create(view, u"NewKey"));
  // NewKey's parent exists in both hives, and the machine's wins. Open makes the check.
  RegCloseKey(Open(machine, u"NewKey"));
  // Deleting through the view removes the key from both.
  EXPECT_EQ(RegDeleteKeyW(view, u"Shared"), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyExW(machine, u"Shared", 0, KEY_READ, &notThere), ERROR_FILE_NOT_FOUND);
  // Had only one of the two been deleted, the other would still show through the view.
  EXPECT_EQ(RegOpenKeyExW(user, u"Shared", 0, KEY_READ, &notThere), ERROR_FILE_NOT_FOUND);
  // The plain delete is not recursive, and Deeper, made above through the view, is still there.
  EXPECT_EQ(RegDeleteKeyW(view, u"FromUser"), ERROR_ACCESS_DENIED) << "it has a sub-key in HKCU";
  EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, u"ZuTest.Merge"), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"ZuTest.Merge", 0, KEY_READ, &notThere), ERROR_FILE_NOT_FOUND);
  // The view's handle outlived the keys behind it, and it reports that just as a handle to an
  // ordinary key does.
  EXPECT_EQ(RegQueryValueExW(view, u"", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  RegCloseKey(view);
  RegCloseKey(machine);
  RegCloseKey(user);
}

// Here no part of the class path needs to exist beforehand, so the choice of hive cannot come from
// an existing key.
TEST_F(RegistryTest, ClassesRootNewTopLevelKeyGoesToMachine) {
  // A class registered through HKCR, as a COM server registration does.
  HKEY clsid = Create(HKEY_CLASSES_ROOT, u"CLSID\\{00000000-0000-0000-0000-00000000ZU01}\\InprocServer32");
  Set(clsid, u"", REG_SZ, Wide(u"Z:\\x.dll"));
  RegCloseKey(clsid);
  // Opened in HKLM directly, so the check inside Open shows which hive received the class.
  HKEY machine = Open(HKEY_LOCAL_MACHINE, u"Software\\Classes\\CLSID\\{00000000-0000-0000-0000-00000000ZU01}");
  RegCloseKey(machine);
  HKEY user = nullptr;
  // Looks for CLSID as a whole, so this holds only while no other test registers a class for the
  // user in the same root.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Classes\\CLSID", 0, KEY_READ, &user), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, UsersRootIsEmptyAndReadOnly) {
  HKEY out = nullptr;
  // subkeys starts at 9 so that the 0 expected at the end must come from the call.
  DWORD v = 1, subkeys = 9;
  EXPECT_EQ(RegOpenKeyExW(HKEY_USERS, u"S-1-5-18", 0, KEY_READ, &out), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCreateKeyExW(HKEY_USERS, u"X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out, nullptr),
            ERROR_ACCESS_DENIED);
  // The root key itself takes no values either, although it can be queried.
  EXPECT_EQ(RegSetValueExW(HKEY_USERS, u"V", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegQueryInfoKeyW(HKEY_USERS, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 0u);
}

TEST_F(RegistryTest, CurrentUserHandleAndFlush) {
  HKEY hkcu = nullptr;
  // Gives an ordinary handle that has to be closed, unlike the predefined HKEY_CURRENT_USER.
  ASSERT_EQ(RegOpenCurrentUser(KEY_READ, &hkcu), ERROR_SUCCESS);
  // m_path was created below HKEY_CURRENT_USER, so finding it here shows that both handles lead to
  // the same key.
  HKEY mine = Open(hkcu, m_path.c_str());
  RegCloseKey(mine);
  EXPECT_EQ(RegFlushKey(hkcu), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(hkcu), ERROR_SUCCESS);
  // Flushing needs a live handle, and this one was closed in the line before.
  EXPECT_EQ(RegFlushKey(hkcu), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS) << "closing a predefined key is harmless";
  // ERROR_FILE_NOT_FOUND and not ERROR_INVALID_HANDLE: the predefined key still works after being
  // closed.
  EXPECT_EQ(RegQueryValueExW(HKEY_CURRENT_USER, u"x", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
}

}  // namespace
