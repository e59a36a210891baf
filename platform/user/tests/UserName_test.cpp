/*
 * Compares the user name calls with the account that the system's password database gives for the
 * effective user id. The two calls count differently: GetUserNameW includes the terminator in the
 * size it reports on success, GetUserNameExW leaves it out. When the buffer is too small, both
 * report the size with the terminator, but with different error codes.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <string>

#include "platform/base/Utf.h"
#include "platform/user/User.h"

namespace {

std::u16string ExpectedUser() { return zu::ToUtf16(getpwuid(geteuid())->pw_name); }

TEST(UserNameTest, GetUserNameSizes) {
  const std::u16string user = ExpectedUser();
  const DWORD needed = static_cast<DWORD>(user.size() + 1);
  WCHAR buffer[256];
  DWORD size = 256;
  ASSERT_TRUE(GetUserNameW(buffer, &size));
  EXPECT_EQ(std::u16string(buffer), user);
  EXPECT_EQ(size, needed);  // with the terminator

  struct Case {
    const char* name;
    WCHAR* buffer;
    DWORD size;
  };
  // For a four-letter name needed is 5, so the second row offers 4: room for the letters but not
  // for the terminator.
  const Case tooSmall[] = {{"no buffer", nullptr, 0}, {"one short", buffer, needed - 1}};
  for (const Case& c : tooSmall) {
    // The call overwrites the size, so each row works on a copy.
    DWORD n = c.size;
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(GetUserNameW(c.buffer, &n)) << c.name;
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER) << c.name;
    EXPECT_EQ(n, needed) << c.name;
  }
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetUserNameW(buffer, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(UserNameTest, SamCompatibleIsComputerBackslashUser) {
  WCHAR buffer[512];
  ULONG size = 512;
  ASSERT_TRUE(GetUserNameExW(NameSamCompatible, buffer, &size));
  const std::u16string name(buffer);
  EXPECT_EQ(size, name.size());  // without the terminator
  const size_t slash = name.find(u'\\');
  ASSERT_NE(slash, std::u16string::npos);
  EXPECT_GT(slash, 0u);
  // The computer part keeps to the 15 characters of a NetBIOS name.
  EXPECT_LE(slash, 15u);
  EXPECT_EQ(name.substr(slash + 1), ExpectedUser());

  // Two units cannot hold even the shortest result, which is one computer character, the backslash
  // and a user name.
  ULONG small = 2;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetUserNameExW(NameSamCompatible, buffer, &small));
  EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
  EXPECT_EQ(small, name.size() + 1);
}

TEST(UserNameTest, FormatsThatNeedADomain) {
  struct Case {
    EXTENDED_NAME_FORMAT format;
    DWORD error;
  };
  const Case cases[] = {{NameFullyQualifiedDN, ERROR_NONE_MAPPED},
                        {NameUserPrincipal, ERROR_NONE_MAPPED},
                        {NameDisplay, ERROR_NONE_MAPPED},
                        {NameUnknown, ERROR_INVALID_PARAMETER},
                        {static_cast<EXTENDED_NAME_FORMAT>(99), ERROR_INVALID_PARAMETER}};
  // A known format without a domain to answer it gives ERROR_NONE_MAPPED; a value that is no
  // usable format is a bad parameter.
  for (const Case& c : cases) {
    WCHAR buffer[64];
    ULONG size = 64;
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(GetUserNameExW(c.format, buffer, &size)) << "format " << c.format;
    EXPECT_EQ(GetLastError(), c.error) << "format " << c.format;
  }
}

}  // namespace
