#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/Utf.h"
#include "platform/testing/TestRoot.h"
#include "platform/user/User.h"

namespace {

std::string TableFile() { return zu::testing::Root() + "/user/WindowMessages.dat"; }

TEST(RegisteredMessageTest, SameNameSameNumberInAnyCase) {
  const UINT first = RegisterWindowMessageW(u"ZuTaskbarCreated");
  ASSERT_GE(first, 0xC000u);
  ASSERT_LE(first, 0xFFFFu);
  EXPECT_EQ(RegisterWindowMessageW(u"ZuTaskbarCreated"), first);
  EXPECT_EQ(RegisterWindowMessageW(u"zutaskbarcreated"), first);
  EXPECT_EQ(RegisterWindowMessageW(u"ZUTASKBARCREATED"), first);
  const UINT other = RegisterWindowMessageW(u"ZuTaskbarCreated2");
  EXPECT_NE(other, 0u);
  EXPECT_NE(other, first);
  // Case folding reaches beyond ASCII.
  EXPECT_EQ(RegisterWindowMessageW(u"Zu\u00e9t\u00e9"), RegisterWindowMessageW(u"ZU\u00c9T\u00c9"));
}

TEST(RegisteredMessageTest, BadNames) {
  const std::u16string tooLong(256, u'x');
  const std::u16string longest(255, u'y');
  struct Case {
    const char* name;
    LPCWSTR text;
  };
  const Case cases[] = {{"null", nullptr}, {"empty", u""}, {"256 characters", tooLong.c_str()}};
  for (const Case& c : cases) {
    SetLastError(0xdeadbeef);
    EXPECT_EQ(RegisterWindowMessageW(c.text), 0u) << c.name;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.name;
  }
  EXPECT_NE(RegisterWindowMessageW(longest.c_str()), 0u);
}

TEST(RegisteredMessageTest, AnotherProcessBelowTheRootGetsTheSameNumbers) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child registers a name the parent has never seen and reports its number.
    const UINT number = RegisterWindowMessageW(u"ZuFromTheChild");
    (void)!write(pipeFds[1], &number, sizeof number);
    _exit(number ? 0 : 1);
  }
  close(pipeFds[1]);
  UINT childNumber = 0;
  ASSERT_EQ(read(pipeFds[0], &childNumber, sizeof childNumber), static_cast<ssize_t>(sizeof childNumber));
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_NE(childNumber, 0u);
  EXPECT_EQ(RegisterWindowMessageW(u"ZUFROMTHECHILD"), childNumber);
  EXPECT_NE(RegisterWindowMessageW(u"ZuFromTheParent"), childNumber);
}

TEST(RegisteredMessageTest, AnotherRootHasItsOwnNumbers) {
  const UINT here = RegisterWindowMessageW(u"ZuRootA");
  const UINT next = RegisterWindowMessageW(u"ZuRootB");
  ASSERT_NE(here, 0u);
  const std::string saved = zu::testing::Root();
  const std::string other = zu::testing::MakeTempDir("otherroot");
  setenv("ZU_ROOT", other.c_str(), 1);
  const UINT there = RegisterWindowMessageW(u"ZuRootB");  // the first name of that root
  setenv("ZU_ROOT", saved.c_str(), 1);
  EXPECT_EQ(there, 0xC000u);
  EXPECT_NE(there, next);
  EXPECT_EQ(RegisterWindowMessageW(u"ZuRootB"), next);
}

TEST(RegisteredMessageTest, RecordCutShortByADeadWriterIsRepaired) {
  // Names of their own on every run, so that a repeated run in one process meets no cached number.
  static int run = 0;
  const std::u16string suffix = zu::ToUtf16(std::to_string(run++));
  const UINT first = RegisterWindowMessageW((u"ZuIntact" + suffix).c_str());
  ASSERT_NE(first, 0u);
  const auto intactSize = std::filesystem::file_size(TableFile());
  {
    // Half a record: a length of 10 units and only three bytes of them.
    std::ofstream out(TableFile(), std::ios::binary | std::ios::app);
    const char torn[] = {10, 0, 'a', 0, 'b'};
    out.write(torn, sizeof torn);
  }
  const std::u16string added = u"ZuAfterTheTear" + suffix;
  const UINT second = RegisterWindowMessageW(added.c_str());
  EXPECT_EQ(second, first + 1);
  // The torn bytes are gone: the file holds the intact records and the new one.
  EXPECT_EQ(std::filesystem::file_size(TableFile()), intactSize + 2 + 2 * added.size());
}

}  // namespace
