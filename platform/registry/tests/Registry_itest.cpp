// The registry shared by several processes of one root: forked children write, the parent reads.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/FileStore.h"
#include "platform/registry/HiveStore.h"
#include "platform/registry/Registry.h"
#include "platform/testing/TestRoot.h"

namespace {

namespace fs = std::filesystem;

// Opens the key if it exists and creates it otherwise, so parent and children can all call it on
// one path. The caller closes the handle; nullptr stands for any failure.
HKEY CreateKey(HKEY root, const char16_t* path) {
  HKEY h = nullptr;
  if (RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr) != ERROR_SUCCESS)
    return nullptr;
  return h;
}

// Hands back the status instead of checking it, because children call this too and report a
// failure only through their exit code.
LSTATUS SetDword(HKEY h, const std::u16string& name, DWORD v) {
  return RegSetValueExW(h, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
}

// A failed read gives 0xFFFFFFFF, which no expected value here equals; pass rc where a missing
// value must be told from another error.
DWORD GetDword(HKEY h, const std::u16string& name, LSTATUS* rc = nullptr) {
  DWORD v = 0, cb = 4;
  LSTATUS r = RegQueryValueExW(h, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &cb);
  if (rc) *rc = r;
  return r == ERROR_SUCCESS ? v : 0xFFFFFFFFu;
}

std::u16string Name(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

// Runs `body` in a child process; its result becomes the exit code. Children never return into the test.
pid_t Spawn(const std::function<int()>& body) {
  pid_t pid = fork();
  // _exit skips the exit handlers and stdio buffers inherited from the parent. Only the low eight
  // bits of the result arrive, so bodies return small codes.
  if (pid == 0) _exit(body());
  return pid;
}

// Puts every outcome in one number: 0 to 255 is an exit code, 1000 and up a signal, -1 a failed
// waitpid. SIGKILL, signal 9, gives 1009 and cannot pass for an exit code.
int WaitFor(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

TEST(RegistryProcesses, ConcurrentWritersLoseNoUpdate) {
  constexpr int kWriters = 4;
  constexpr int kRounds = 50;
  RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Concurrent");  // the counts of an earlier run in this root
  HKEY key = CreateKey(HKEY_CURRENT_USER, u"Software\\Concurrent");
  ASSERT_NE(key, nullptr);
  // All writers start together on a pipe closed by the parent.
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    children.push_back(Spawn([&, w] {
      // The fork copied the write end too. While any copy is open the read below cannot reach end
      // of file, so each child drops its own first.
      close(gate[1]);
      char c;
      if (read(gate[0], &c, 1) != 0) return 90;
      HKEY h = CreateKey(HKEY_CURRENT_USER, u"Software\\Concurrent");
      if (!h) return 91;
      std::u16string counter = Name("count" + std::to_string(w));
      for (int i = 0; i < kRounds; ++i) {
        // A value of its own per round, and a read-modify-write of its own counter between the others' writes.
        if (SetDword(h, Name("w" + std::to_string(w) + "_" + std::to_string(i)), static_cast<DWORD>(i))) return 92;
        LSTATUS rc = ERROR_SUCCESS;
        // No lock spans this read and the write below. The count is still exact because only
        // writer w touches its counter, so a shortfall means another process's write undid one of
        // these.
        DWORD n = GetDword(h, counter, &rc);
        if (rc == ERROR_FILE_NOT_FOUND)
          n = 0;
        else if (rc != ERROR_SUCCESS)
          return 93;
        if (SetDword(h, counter, n + 1)) return 94;
      }
      RegCloseKey(h);
      return 0;
    }));
  }
  close(gate[0]);
  // Closing the parent's write end is the start signal. Waiting for the children before this would
  // hang, since they would still be blocked in read.
  close(gate[1]);
  for (pid_t p : children) EXPECT_EQ(WaitFor(p), 0);

  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  // Each writer leaves 50 round values and one counter, so 4 * 51 = 204 values.
  EXPECT_EQ(values, static_cast<DWORD>(kWriters * (kRounds + 1)));
  for (int w = 0; w < kWriters; ++w) {
    EXPECT_EQ(GetDword(key, Name("count" + std::to_string(w))), static_cast<DWORD>(kRounds)) << "writer " << w;
    for (int i = 0; i < kRounds; ++i)
      EXPECT_EQ(GetDword(key, Name("w" + std::to_string(w) + "_" + std::to_string(i))), static_cast<DWORD>(i))
          << "writer " << w << " round " << i;
  }
  RegCloseKey(key);
}

TEST(RegistryProcesses, ReaderSeesAnotherProcessesChangesOnItsNextCall) {
  HKEY key = CreateKey(HKEY_CURRENT_USER, u"Software\\Corvo\\Zu\\Logging");
  ASSERT_NE(key, nullptr);
  // Opened before the child runs, so that the parent holds a live handle to the key the child
  // deletes.
  HKEY doomed = CreateKey(key, u"fax.cpp");
  ASSERT_EQ(SetDword(key, u"LogCategories", 1), ERROR_SUCCESS);
  FILETIME before{};
  // Taken after the parent's own last write, so only the child's changes can move the time
  // further.
  ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, &before),
            ERROR_SUCCESS);
  EXPECT_EQ(GetDword(key, u"LogCategories"), 1u);

  pid_t child = Spawn([] {
    HKEY h = CreateKey(HKEY_CURRENT_USER, u"Software\\Corvo\\Zu\\Logging");
    if (!h || SetDword(h, u"LogCategories", 0x400) || SetDword(h, u"LogOptions", 0x20000000)) return 1;
    if (RegDeleteKeyW(h, u"fax.cpp") || !CreateKey(h, u"Process.exe")) return 2;
    return 0;
  });
  ASSERT_EQ(WaitFor(child), 0);

  EXPECT_EQ(GetDword(key, u"LogCategories"), 0x400u);
  EXPECT_EQ(GetDword(key, u"LogOptions"), 0x20000000u);
  FILETIME after{};
  DWORD subkeys = 0;
  ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, &after),
            ERROR_SUCCESS);
  // The child removed one sub-key and added one, so this count alone could match without either
  // change; the name enumerated below settles it.
  EXPECT_EQ(subkeys, 1u);
  // The cast has to come before the shift, as shifting a 32-bit value by 32 is undefined.
  auto ticks = [](FILETIME f) { return (static_cast<std::uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
  EXPECT_GT(ticks(after), ticks(before)) << "the poll on the last-write time notices the change";
  WCHAR name[32];
  DWORD cch = 32;
  ASSERT_EQ(RegEnumKeyExW(key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"Process.exe");
  EXPECT_EQ(RegQueryInfoKeyW(doomed, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_KEY_DELETED)
      << "a key another process deleted";
  RegCloseKey(doomed);
  RegCloseKey(key);
}

TEST(RegistryProcesses, WriterKilledBeforeItsRenameLeavesThePreviousHive) {
  HKEY key = CreateKey(HKEY_LOCAL_MACHINE, u"Software\\Interrupted");
  ASSERT_NE(key, nullptr);
  ASSERT_EQ(SetDword(key, u"Kept", 1), ERROR_SUCCESS);
  const std::string folder = zu::testing::Root() + "/registry";

  pid_t child = Spawn([] {
    // Set after the fork, so the hook lives in the child's memory only and the parent's later
    // writes still reach their rename.
    zu::store::SetBeforeRenameHook([] { kill(getpid(), SIGKILL); });
    HKEY h = CreateKey(HKEY_LOCAL_MACHINE, u"Software\\Interrupted");
    SetDword(h, u"Kept", 2);
    return 0;
  });
  // A child that never reached the hook would exit with 0, so this also proves the kill happened
  // inside a write.
  EXPECT_EQ(WaitFor(child), 1000 + SIGKILL);
  EXPECT_TRUE(fs::exists(folder + "/HKLM.hive.tmp")) << "the dead writer's complete temporary file";

  // The hive is whole and unchanged, for this process and for a new one; the dead writer's lock is gone.
  EXPECT_EQ(GetDword(key, u"Kept"), 1u);
  pid_t reader = Spawn([] {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Interrupted", 0, KEY_READ, &h)) return 1;
    return GetDword(h, u"Kept") == 1u ? 0 : 2;
  });
  EXPECT_EQ(WaitFor(reader), 0);
  // Needs the hive's lock, so it would not succeed if the killed child still held it.
  ASSERT_EQ(SetDword(key, u"After", 3), ERROR_SUCCESS);
  EXPECT_EQ(GetDword(key, u"Kept"), 1u);
  EXPECT_EQ(GetDword(key, u"After"), 3u);
  // The completed write of After leaves no temporary file, not even the one the killed child left.
  EXPECT_FALSE(fs::exists(folder + "/HKLM.hive.tmp"));
  RegCloseKey(key);
}

}  // namespace
