/*
 * Pins how errno values translate to Win32 error codes. One table drives two tests: the plain
 * translation, and the rule that a caller's fallback replaces the general failure code and nothing
 * else. The last test checks that translating has no effect on the thread's last error.
 */
#include "platform/base/ErrnoMap.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

struct ErrnoCase {
  int err;
  DWORD expected;
};

// The numbers the system's callers test for (2, 3, 5, 32, 80/183, 112, 145, 206) and the ones the families used
// to disagree on (EAGAIN, EROFS).
const ErrnoCase kCases[] = {
    {0, ERROR_SUCCESS},
    {ENOENT, 2},
    {ENOTDIR, 3},
    {ELOOP, 3},
    {EMFILE, 4},
    {ENFILE, 4},
    {EACCES, 5},
    {EPERM, 5},
    {EISDIR, 5},
    {EROFS, 5},
    {EBADF, 6},
    {ENOMEM, 8},
    {EAGAIN, 8},
    {EXDEV, 17},
    {ETXTBSY, 32},
    {EINVAL, 87},
    {E2BIG, 87},
    {ESRCH, 87},
    {ENOSPC, 112},
    {EDQUOT, 112},
    {ECHILD, 128},
    {ENOTEMPTY, 145},
    {EBUSY, 170},
    {EEXIST, 183},
    {ENOEXEC, 193},
    {ENAMETOOLONG, 206},
    {EFBIG, 223},
    {EPIPE, 232},
    {ETIMEDOUT, 1460},
    {EIO, ERROR_GEN_FAILURE},
    {ENODEV, ERROR_GEN_FAILURE},
};

TEST(ErrnoMap, EveryErrnoGivesTheWin32ErrorWindowsGives) {
  for (const ErrnoCase& c : kCases)
    EXPECT_EQ(zu::Win32FromErrno(c.err), c.expected) << "errno " << c.err << " (" << std::strerror(c.err) << ")";
}

TEST(ErrnoMap, OnlyAnErrnoWithoutAnEntryTakesTheCallersFallback) {
  EXPECT_EQ(zu::Win32FromErrno(EIO, ERROR_CANTREAD), ERROR_CANTREAD);
  EXPECT_EQ(zu::Win32FromErrno(12345, ERROR_CANTWRITE), ERROR_CANTWRITE);
  for (const ErrnoCase& c : kCases) {
    // These rows have no mapping of their own, so a fallback would change their result. Every
    // other row, including 0 for success, must ignore it.
    if (c.expected == ERROR_GEN_FAILURE) continue;
    EXPECT_EQ(zu::Win32FromErrno(c.err, ERROR_CANTWRITE), c.expected) << "errno " << c.err;
  }
}

TEST(ErrnoMap, LeavesTheLastErrorAlone) {
  SetLastError(0xdeadbeef);
  // The result is dropped on purpose: ENOENT has a mapping, and even so the caller must set the
  // last error itself.
  zu::Win32FromErrno(ENOENT);
  EXPECT_EQ(GetLastError(), 0xdeadbeefu);
}

}  // namespace
