/*
 * Registers a few resources and strings during static initialisation, then reads them back through
 * the Win32 resource calls. The address of kAnchor ties the two sides together: the registrations
 * pass it, and Self() turns it into the module handle the tests search. The tests cover the find,
 * load and lock path, the choice of a language with its error codes, and string lookups with cut
 * buffers.
 */
#include "platform/file/File.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const char kAnchor = 0;
const BYTE kLogo[] = {1, 2, 3, 4, 5};
const bool kRegistered = [] {
  zu::file::RegisterResource(&kAnchor, RT_RCDATA, u"Logo", 0, kLogo, sizeof kLogo);
  zu::file::RegisterResource(&kAnchor, RT_RCDATA, MAKEINTRESOURCEW(7), 0x0407, "de", 2);
  zu::file::RegisterResource(&kAnchor, RT_RCDATA, MAKEINTRESOURCEW(7), 0x0409, "en", 2);
  // String tables come in blocks of sixteen: 28042 / 16 and 28043 / 16 are both 1752, so these two
  // share a block as slots 10 and 11.
  zu::file::RegisterString(&kAnchor, 0x0409, 28042, u"<html>empty</html>");
  zu::file::RegisterString(&kAnchor, 0x0409, 28043, u"next");
  zu::file::RegisterString(&kAnchor, 0x0409, 5, u"");
  return true;
}();

HMODULE Self() { return zu::file::ModuleOfAddress(&kAnchor); }

TEST(Resource, FindLoadLockSize) {
  ASSERT_TRUE(kRegistered);
  HRSRC r = FindResourceW(Self(), u"LOGO", RT_RCDATA);  // names compare without case
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(SizeofResource(Self(), r), sizeof kLogo);
  const void* p = LockResource(LoadResource(Self(), r));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::memcmp(p, kLogo, sizeof kLogo), 0);
  EXPECT_EQ(FindResourceW(nullptr, u"Logo", RT_RCDATA), r);  // the test program is the main executable
}

TEST(Resource, LanguagesAndErrors) {
  const struct {
    LPCWSTR type;
    LPCWSTR name;
    WORD lang;
    const char* want;  // null: fails with err
    DWORD err;
  } cases[] = {
      {RT_RCDATA, MAKEINTRESOURCEW(7), 0x0407, "de", 0},
      {RT_RCDATA, MAKEINTRESOURCEW(7), 0, "en", 0},  // neutral prefers US English
      {RT_RCDATA, MAKEINTRESOURCEW(7), 0x040C, nullptr, ERROR_RESOURCE_LANG_NOT_FOUND},
      {RT_RCDATA, MAKEINTRESOURCEW(8), 0, nullptr, ERROR_RESOURCE_NAME_NOT_FOUND},
      {RT_HTML, MAKEINTRESOURCEW(7), 0, nullptr, ERROR_RESOURCE_TYPE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    // A sentinel, so that an error code found afterwards must have been set by the call under
    // test.
    SetLastError(0xdeadbeef);
    HRSRC r = FindResourceExW(Self(), c.type, c.name, c.lang);
    if (c.want) {
      ASSERT_NE(r, nullptr) << c.want;
      // The data was registered as two bytes without a terminator, so the length has to be given.
      EXPECT_EQ(std::string(static_cast<const char*>(LockResource(LoadResource(Self(), r))), 2), c.want);
    } else {
      EXPECT_EQ(r, nullptr) << c.err;
      EXPECT_EQ(GetLastError(), c.err);
    }
  }
}

TEST(Resource, LoadStringRules) {
  WCHAR buf[64];
  EXPECT_EQ(LoadStringW(Self(), 28042, buf, 64), 18);
  EXPECT_EQ(zu::ToUtf8(buf), "<html>empty</html>");
  EXPECT_EQ(LoadStringW(Self(), 28043, buf, 64), 4);  // same block, next slot
  // Room for 7 characters means 6 of text and the terminator.
  EXPECT_EQ(LoadStringW(Self(), 28042, buf, 7), 6);   // cut, terminated
  EXPECT_EQ(zu::ToUtf8(buf), "<html>");
  const WCHAR* direct = nullptr;
  // A buffer size of 0 asks for a pointer to the stored text instead of a copy; the length must
  // come from the return value.
  EXPECT_EQ(LoadStringW(Self(), 28043, reinterpret_cast<LPWSTR>(&direct), 0), 4);
  EXPECT_EQ(zu::ToUtf8(std::u16string_view(direct, 4)), "next");
  // String 5 is registered but empty, 28044 is an unfilled slot of an existing block, and 999 lies
  // in a block with no strings; the three answer alike.
  for (UINT missing : {5u, 28044u, 999u}) {
    SetLastError(0xdeadbeef);
    EXPECT_EQ(LoadStringW(Self(), missing, buf, 64), 0) << missing;
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND) << missing;
  }
}

}  // namespace
