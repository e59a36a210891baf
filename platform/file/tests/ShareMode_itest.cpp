/*
 * Checks that Win32 share modes hold between processes. Opener starts the zu-file-opener program
 * with pipes as its standard input and output; the child reports the error of its open and, when
 * told to hold, keeps the file until its input ends or it is killed. The tests open the same file
 * from the parent and compare the outcomes. With a holding child, Result() must come before the
 * parent's own open, because the answer is the proof that the child has finished opening.
 */
#include "platform/file/File.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A run of the opener in its own process: its first output line is the error of its open.
class Opener {
 public:
  Opener(const char* path, DWORD access, DWORD share, bool hold) {
    int out[2], in[2];
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(in), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    // If the child kept the write end of its own input, that input would never end and a holding
    // child would never leave its read loop.
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    const std::string exe = zu::testing::BinaryDir() + "/platform/file/zu-file-opener";
    char a[16], s[16];
    // Hex without a prefix, as the opener parses it in base 16: GENERIC_READ | GENERIC_WRITE goes
    // over as "c0000000".
    std::snprintf(a, sizeof a, "%x", access);
    std::snprintf(s, sizeof s, "%x", share);
    char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>(path), a, s, const_cast<char*>(hold ? "1" : "0"),
                    nullptr};
    EXPECT_EQ(posix_spawn(&m_pid, exe.c_str(), &fa, nullptr, argv, environ), 0) << exe;
    posix_spawn_file_actions_destroy(&fa);
    // The parent drops the child's ends. With out[1] still open here, reading from a child that
    // died without an answer would block instead of reaching the end.
    close(in[0]);
    close(out[1]);
    m_stdin = in[1];
    m_stdout = fdopen(out[0], "r");
  }
  ~Opener() {
    Release();
    if (m_stdout) fclose(m_stdout);
  }
  // The Win32 error of the child's open (0: it has the file).
  unsigned long Result() {
    // Stays 9999 when no number arrives, so a lost answer cannot pass for success (0).
    unsigned long err = 9999;
    if (!m_stdout || std::fscanf(m_stdout, "%lu", &err) != 1) ADD_FAILURE() << "no answer from the opener";
    return err;
  }
  // Ends a holding child: by closing its input (it closes the file) or by killing it.
  void Release(bool kill = false) {
    // The pid is -1 once the child has been waited for, which lets the destructor run this again
    // after an explicit Release.
    if (m_pid <= 0) return;
    if (kill) ::kill(m_pid, SIGKILL);
    if (m_stdin >= 0) close(m_stdin);
    m_stdin = -1;
    int status;
    // Waiting for the exit matters: the tests open or delete the file right after Release and need
    // the child to be gone.
    waitpid(m_pid, &status, 0);
    m_pid = -1;
  }

 private:
  pid_t m_pid = -1;
  int m_stdin = -1;
  FILE* m_stdout = nullptr;
};

class ShareModeAcrossProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(zu::testing::Root() + "/c/share");
    // Written anew before each test, since one of them deletes the file. The temporary stream
    // closes at the end of the statement.
    std::ofstream(zu::testing::Root() + "/c/share/f.txt") << "data";
  }
  static constexpr const char16_t* kFile = u"C:\\share\\f.txt";
  static constexpr const char* kFileNarrow = "C:\\share\\f.txt";
};

TEST_F(ShareModeAcrossProcesses, ExclusiveOpenRefusesAnotherProcessUntilClosed) {
  HANDLE h = CreateFileW(kFile, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The temporary Opener lives until the end of this statement, so its child has exited before the
  // handle is closed below.
  EXPECT_EQ(Opener(kFileNarrow, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, false).Result(),
            ERROR_SHARING_VIOLATION);
  CloseHandle(h);
  EXPECT_EQ(Opener(kFileNarrow, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, false).Result(), 0u);
}

TEST_F(ShareModeAcrossProcesses, SharedReadersMeetAndAWriterIsRefused) {
  Opener reader(kFileNarrow, GENERIC_READ, FILE_SHARE_READ, true);
  ASSERT_EQ(reader.Result(), 0u);
  HANDLE r = CreateFileW(kFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(r, INVALID_HANDLE_VALUE);
  CloseHandle(r);
  SetLastError(0xdeadbeef);
  // The writer itself shares reading and writing; the refusal comes from the reader in the child,
  // which shares reading only.
  EXPECT_EQ(CreateFileW(kFile, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(DeleteFileW(kFile));  // the reader does not share delete access
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  reader.Release();
  EXPECT_TRUE(DeleteFileW(kFile));
}

TEST_F(ShareModeAcrossProcesses, DeathOfTheHolderReleasesTheFile) {
  Opener holder(kFileNarrow, GENERIC_READ | GENERIC_WRITE, 0, true);
  ASSERT_EQ(holder.Result(), 0u);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(CreateFileW(kFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  // A killed child never reaches its CloseHandle, so its claim on the file has to vanish with the
  // process.
  holder.Release(/*kill=*/true);
  // Asking for read and write with no sharing is the strictest open, so a leftover of the dead
  // holder would make it fail.
  HANDLE h = CreateFileW(kFile, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
}

}  // namespace
