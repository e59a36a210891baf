/*
 * Runs the CFileUtils operations on real temporary folders: a test builds its files through Linux
 * paths, calls the operation with the Windows form, and looks at the result through the Linux side
 * again. Trace lines are checked by comparing the shared log before and after an action, which
 * needs the log configured before the first test. The retry tests fork a child that gives up its
 * privileges and runs on a virtual clock, while a helper thread may lift the block; the child
 * answers by exit code and the parent inspects the folders.
 */
#include "foundation/utils/FileUtils.h"

#include "foundation/logging/LogKinds.h"
#include "foundation/testing/LogTestSupport.h"
#include "foundation/utils/PathUtils.h"
#include "platform/base/Utf.h"
#include "platform/base/WinError.h"
#include "platform/file/File.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Handle.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Thread.h"
#include "platform/kernel/Time.h"
#include "platform/kernel/Wait.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <linux/capability.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using ZuUtils::CFileUtils;
namespace fs = std::filesystem;

namespace {

std::string Show(const std::u16string& text) { return "\"" + zu::ToUtf8(text) + "\""; }

// The Utils module traces into one log file for the whole test process, so that the trace lines the operations
// write can be looked for. Set up before any test traces: the module reads its settings on first use.
class UtilsLog : public ::testing::Environment {
 public:
  void SetUp() override {
    s_path = zu::ToWindowsPath(zu::testing::MakeTempDir("log")) + u"\\utils.log";
    ZuLogging::testing::Configure(ZuLogging::testing::ModuleKey(u"Utils"),
                                  ZuLogging::kLogInfo | ZuLogging::kLogError, 0, 15, s_path);
  }
  // Static, because TraceOf reads the path without having the environment object, which belongs to
  // the test framework.
  static std::u16string s_path;
};
std::u16string UtilsLog::s_path;
// Registration happens during static initialization, before the tests are started. The variable
// exists just for that side effect, and the framework deletes the object.
[[maybe_unused]] ::testing::Environment* const g_pUtilsLog = ::testing::AddGlobalTestEnvironment(new UtilsLog);

// Lines of the log written while `action` ran.
std::vector<std::string> TraceOf(const std::function<void()>& action) {
  // Works by position: with 10 lines before the action and 12 after it, the last two are returned.
  // Lines written by another thread in the meantime would be counted as the action's own.
  const std::string linux = zu::ToLinuxPath(UtilsLog::s_path);
  const size_t before = ZuLogging::testing::ReadLines(linux).size();
  action();
  std::vector<std::string> lines = ZuLogging::testing::ReadLines(linux);
  // The minimum guards the iterator: should the log have become shorter than before, the start
  // would lie beyond the end; this way the result is empty.
  return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(std::min(before, lines.size())),
                                  lines.end());
}

bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
}

// A folder of the test in both forms.
struct Folder {
  // The initializer of windows reads linux, so linux must stay declared first; members are
  // initialized in order of declaration.
  Folder() : linux(zu::testing::MakeTempDir("fu")), windows(zu::ToWindowsPath(linux)) {}
  std::u16string W(const std::u16string& name) const { return windows + u"\\" + name; }
  std::string L(const std::string& name) const { return linux + "/" + name; }
  void File(const std::string& name, const std::string& text = "x") const {
    fs::create_directories(fs::path(L(name)).parent_path());
    // The stream is a temporary, closed at the end of the statement, so the text is in the file
    // before the operation under test runs.
    std::ofstream(L(name)) << text;
  }
  std::string linux;
  std::u16string windows;
};

// Removing the write bits is what makes a file read-only on the Windows side.
void MakeReadOnly(const std::string& path) { chmod(path.c_str(), 0444); }

TEST(FileUtils, EnumerateFilesAppendsMatchingFilesOnly) {
  Folder f;
  f.File("a.bmp");
  f.File("b.txt");
  f.File("C.BMP");
  // A folder whose name matches the pattern, so nothing but the check for folders can keep it out
  // of the list.
  fs::create_directories(f.L("s.bmp"));
  std::vector<std::u16string> files = {u"kept"};
  CFileUtils::EnumerateFiles(f.windows, u"*.bmp", files);
  // Files may be found in any order, so the new entries are sorted before comparing, while "kept"
  // must still be in front. Upper case sorts first, which puts C.BMP ahead of a.bmp.
  std::sort(files.begin() + 1, files.end());
  EXPECT_EQ(files, (std::vector<std::u16string>{u"kept", f.W(u"C.BMP"), f.W(u"a.bmp")}))
      << "folders are skipped, the pattern ignores case, the list is not emptied";

  // An empty pattern: the directory text is the search.
  std::vector<std::u16string> byText;
  CFileUtils::EnumerateFiles(f.W(u"*.txt"), u"", byText);
  EXPECT_EQ(byText, std::vector<std::u16string>{f.W(u"*.txt\\b.txt")}) << "joined with the search text as given";

  std::vector<std::u16string> none;
  CFileUtils::EnumerateFiles(u"", u"*", none);
  CFileUtils::EnumerateFiles(f.W(u"missing"), u"*", none);
  CFileUtils::EnumerateFiles(f.windows, u"*.none", none);
  EXPECT_TRUE(none.empty());
}

TEST(FileUtils, EnumerateFilesTraces) {
  Folder f;
  f.File("only.bmp");
  std::vector<std::u16string> files;
  auto lines = TraceOf([&] { CFileUtils::EnumerateFiles(f.windows, u"*.bmp", files); });
  EXPECT_TRUE(HasLine(lines, "Searching for " + zu::ToUtf8(f.W(u"*.bmp")))) << ZuLogging::testing::Join(lines);
  EXPECT_TRUE(HasLine(lines, "Found a file only.bmp")) << ZuLogging::testing::Join(lines);
  lines = TraceOf([&] { CFileUtils::EnumerateFiles(f.windows, u"*.none", files); });
  // The values are INVALID_HANDLE_VALUE and ERROR_FILE_NOT_FOUND: the folder exists, but nothing
  // in it matches.
  EXPECT_TRUE(HasLine(lines, "No files found, fileHandle = -1, GetLastError = 2")) << ZuLogging::testing::Join(lines);
}

// The entries "." and ".." come back like real subfolders. A caller that descends into the results
// has to skip them, or it would go round in circles or climb out of the folder.
TEST(FileUtils, EnumerateDirectoriesIncludesDotEntries) {
  Folder f;
  fs::create_directories(f.L("s"));
  f.File("file");
  std::vector<std::u16string> dirs = {u"kept"};
  CFileUtils::EnumerateDirectories(f.windows, dirs);
  std::sort(dirs.begin() + 1, dirs.end());
  EXPECT_EQ(dirs, (std::vector<std::u16string>{u"kept", f.W(u"."), f.W(u".."), f.W(u"s")}));
  std::vector<std::u16string> none;
  CFileUtils::EnumerateDirectories(u"", none);
  CFileUtils::EnumerateDirectories(f.W(u"missing"), none);
  EXPECT_TRUE(none.empty());
}

TEST(FileUtils, FileExists) {
  Folder f;
  f.File("file.txt");
  fs::create_directories(f.L("dir"));
  // The folder unc below the test root stands for the network: \\srv\share is looked up in
  // unc/srv/share.
  fs::create_directories(zu::testing::Root() + "/unc/srv/share");
  std::ofstream(zu::testing::Root() + "/unc/srv/share/remote.txt") << "x";
  // Beyond MAX_PATH: only the "\\?\" form reaches it on Windows.
  std::string longDir = f.linux;
  // Six levels of 61 characters each add 366 to the path, while each single name stays short
  // enough for the file system.
  for (int i = 0; i < 6; ++i) longDir += "/" + std::string(60, char('a' + i));
  fs::create_directories(longDir);
  std::ofstream(longDir + "/deep.txt") << "x";
  const std::u16string longFile = zu::ToWindowsPath(longDir + "/deep.txt");
  ASSERT_GT(longFile.size(), 300u);

  struct Case {
    std::u16string path;
    bool exists;
  } cases[] = {
      {f.W(u"file.txt"), true},
      {f.W(u"FILE.TXT"), true},   // names match without regard to case
      {f.W(u"dir"), false},       // a folder is no file
      {f.W(u"missing.txt"), false},
      {u"\\\\srv\\share\\remote.txt", true},
      {u"\\\\srv\\share\\none.txt", false},
      {u"\\\\?\\" + f.W(u"file.txt"), true},
      {longFile, true},
      {f.W(u"sub\\..\\file.txt"), true},
      {u"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(CFileUtils::FileExists(c.path), c.exists) << Show(c.path);
}

TEST(FileUtils, DeleteDirectoryKeepsOrRemovesFolders) {
  Folder f;
  f.File("a/b/file");
  f.File("a/top");
  f.File("a/b/c/ro");
  MakeReadOnly(f.L("a/b/c/ro"));
  // With false the files go at every depth but the folder tree stays, which the next part relies
  // on when it fills the same folders again.
  EXPECT_TRUE(CFileUtils::DeleteDirectory(f.W(u"a"), false));
  EXPECT_TRUE(fs::is_directory(f.L("a/b/c")));
  EXPECT_FALSE(fs::exists(f.L("a/b/file")));
  EXPECT_FALSE(fs::exists(f.L("a/top")));
  EXPECT_FALSE(fs::exists(f.L("a/b/c/ro"))) << "read-only files go too";

  f.File("a/b/again");
  f.File("a/ro");
  MakeReadOnly(f.L("a/ro"));
  EXPECT_TRUE(CFileUtils::DeleteDirectory(f.W(u"a"), true));
  EXPECT_FALSE(fs::exists(f.L("a")));
  EXPECT_TRUE(fs::is_directory(f.linux)) << "nothing above it";

  EXPECT_FALSE(CFileUtils::DeleteDirectory(u"", true));
  EXPECT_FALSE(CFileUtils::DeleteDirectory(f.W(u"missing"), true));
  f.File("plain");
  EXPECT_FALSE(CFileUtils::DeleteDirectory(f.W(u"plain"), true)) << "a file is no directory";
  EXPECT_TRUE(fs::exists(f.L("plain")));
}

TEST(FileUtils, DeleteDirectoryNeverFollowsLinks) {
  Folder f;
  f.File("outside/keep.txt");
  f.File("outside/sub/keep2.txt");
  f.File("target.txt");
  // Deleting a read-only file involves clearing that state first. Done through a link, it would
  // change the target, so the target starts read-only and its mode is checked at the end.
  MakeReadOnly(f.L("target.txt"));
  f.File("tree/own.txt");
  ASSERT_EQ(symlink(f.L("outside").c_str(), f.L("tree/dirlink").c_str()), 0);
  ASSERT_EQ(symlink(f.L("target.txt").c_str(), f.L("tree/filelink").c_str()), 0);
  ASSERT_EQ(symlink(f.L("nowhere").c_str(), f.L("tree/dangling").c_str()), 0);

  // Emptying: file links go, a folder link stays as folders do, and nothing behind a link is touched.
  EXPECT_TRUE(CFileUtils::DeleteDirectory(f.W(u"tree"), false));
  EXPECT_FALSE(fs::exists(f.L("tree/own.txt")));
  EXPECT_FALSE(fs::is_symlink(f.L("tree/filelink")));
  EXPECT_FALSE(fs::is_symlink(f.L("tree/dangling")));
  EXPECT_TRUE(fs::is_symlink(f.L("tree/dirlink")));

  EXPECT_TRUE(CFileUtils::DeleteDirectory(f.W(u"tree"), true));
  // Asks about the entry itself; a plain exists would follow a link and answer for its target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(f.L("tree"))));
  EXPECT_TRUE(fs::exists(f.L("outside/keep.txt")));
  EXPECT_TRUE(fs::exists(f.L("outside/sub/keep2.txt")));
  struct stat st {};
  ASSERT_EQ(stat(f.L("target.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u) << "the link's target keeps its read-only state";

  // A link given as the directory itself.
  ASSERT_EQ(symlink(f.L("outside").c_str(), f.L("toplink").c_str()), 0);
  EXPECT_TRUE(CFileUtils::DeleteDirectory(f.W(u"toplink"), false));
  EXPECT_TRUE(fs::exists(f.L("outside/keep.txt")));
  // Removes the link and leaves the folder it points to with its content, unlike the call before,
  // which left both in place.
  EXPECT_TRUE(CFileUtils::DeleteDirectory(f.W(u"toplink"), true));
  EXPECT_FALSE(fs::is_symlink(f.L("toplink")));
  EXPECT_TRUE(fs::exists(f.L("outside/keep.txt")));
}

TEST(FileUtils, CreateDirectory) {
  Folder f;
  SetLastError(0xdeadbeef);
  EXPECT_TRUE(CFileUtils::CreateDirectoryW(f.W(u"new")));
  EXPECT_TRUE(fs::is_directory(f.L("new")));
  // A marker is stored first, so a 0 afterwards must have been set by the call and cannot be left
  // over.
  SetLastError(0xdeadbeef);
  EXPECT_TRUE(CFileUtils::CreateDirectoryW(f.W(u"new")));
  EXPECT_EQ(GetLastError(), 0u) << "an existing folder leaves the last error 0";

  f.File("file");
  std::vector<std::string> lines;
  lines = TraceOf([&] {
    // The last error is set and read inside the action, because the log reading in TraceOf before
    // and after it could change the value.
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(CFileUtils::CreateDirectoryW(f.W(u"file"))) << "a file holds the name: no folder exists";
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  });
  EXPECT_TRUE(HasLine(lines, "error=183")) << ZuLogging::testing::Join(lines);

  {
    // A retry would sleep, and a sleep moves the virtual clock.
    zu::VirtualClock clock;
    const ULONGLONG before = GetTickCount64();
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(CFileUtils::CreateDirectoryW(f.W(u"missing\\child")));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(GetTickCount64() - before, 0u) << "only access denied is retried";
  }

  fs::create_directories(zu::testing::Root() + "/unc/mkd/share");
  EXPECT_TRUE(CFileUtils::CreateDirectoryW(u"\\\\mkd\\share\\made")) << "a network path";
  EXPECT_TRUE(fs::is_directory(zu::testing::Root() + "/unc/mkd/share/made"));

  std::u16string deep = f.windows;
  while (deep.size() < 400) deep += u"\\" + std::u16string(50, u'x');
  // CreateDirectoryW makes one level and fails when the parent is missing, as shown above, so
  // everything but the last name is created first.
  EXPECT_EQ(ZuUtils::CPathUtils::CreatePathHierarchy(ZuUtils::CPathUtils::StripFilename(deep)), S_OK);
  EXPECT_TRUE(CFileUtils::CreateDirectoryW(deep)) << "beyond MAX_PATH through \\\\?\\";
  EXPECT_TRUE(ZuUtils::CPathUtils::DirectoryExists(deep));
}

TEST(FileUtils, DeleteFile) {
  Folder f;
  // A missing file returns false without a trace of either system call, unlike the folder below,
  // whose refused deletion is logged with error 5, access denied.
  const auto missing = TraceOf([&] { EXPECT_FALSE(CFileUtils::DeleteFileW(f.W(u"missing"))); });
  EXPECT_FALSE(HasLine(missing, "::DeleteFile")) << ZuLogging::testing::Join(missing);
  EXPECT_FALSE(HasLine(missing, "::SetFileAttributes")) << ZuLogging::testing::Join(missing);

  f.File("ro");
  MakeReadOnly(f.L("ro"));
  EXPECT_TRUE(CFileUtils::DeleteFileW(f.W(u"ro")));
  EXPECT_FALSE(fs::exists(f.L("ro")));

  fs::create_directories(f.L("dir"));
  const auto dir = TraceOf([&] { EXPECT_FALSE(CFileUtils::DeleteFileW(f.W(u"dir"))); });
  EXPECT_TRUE(HasLine(dir, "::DeleteFile(" + zu::ToUtf8(f.W(u"dir")) + "), error=5")) << ZuLogging::testing::Join(dir);
  EXPECT_TRUE(fs::is_directory(f.L("dir")));
}

TEST(FileUtils, MoveFile) {
  Folder f;
  f.File("a", "first");
  f.File("b", "second");
  const auto lines = TraceOf([&] { EXPECT_FALSE(CFileUtils::MoveFileW(f.W(u"a"), f.W(u"b"))); });
  EXPECT_TRUE(HasLine(lines, "::MoveFile(Existing file " + zu::ToUtf8(f.W(u"a")) + " to new file = " +
                                 zu::ToUtf8(f.W(u"b")) + "), error=183"))
      << ZuLogging::testing::Join(lines);
  std::string text;
  // Returning false would not be enough: the content shows that the target was left alone.
  std::getline(std::ifstream(f.L("b")), text);
  EXPECT_EQ(text, "second") << "the target is never replaced";
  EXPECT_TRUE(fs::exists(f.L("a")));

  EXPECT_TRUE(CFileUtils::MoveFileW(f.W(u"a"), f.W(u"c")));
  EXPECT_FALSE(fs::exists(f.L("a")));
  EXPECT_TRUE(fs::exists(f.L("c")));
  EXPECT_FALSE(CFileUtils::MoveFileW(f.W(u"missing"), f.W(u"d")));
  EXPECT_FALSE(CFileUtils::MoveFileW(u"", f.W(u"d")));
  EXPECT_FALSE(CFileUtils::MoveFileW(f.W(u"c"), u""));
  EXPECT_TRUE(fs::exists(f.L("c")));
}

// Retries: access denied needs a caller the file system refuses, so these run in a child process that gives up
// root's capabilities when it has them. It keeps its user, so it still enters the folders it owns (the root below
// a private TMPDIR among them) and may change their modes back. Time is virtual there, and a helper thread
// unblocks the folder at a chosen moment.
struct RetryScene {
  std::string parent;  // the folder whose write permission decides
  DWORD unblockAfterMs;  // INFINITE: never
};

// Started when a time is given. Nobody signals the event, so the wait simply lasts unblockAfterMs
// on the virtual clock; then the folder becomes writable again. The thread needs no privileges for
// that, as it still owns the folder.
DWORD WINAPI Unblock(LPVOID param) {
  auto* scene = static_cast<RetryScene*>(param);
  HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  WaitForSingleObject(never, scene->unblockAfterMs);
  CloseHandle(never);
  chmod(scene->parent.c_str(), 0755);
  return 0;
}

// Threads started later inherit the empty sets.
bool DropCapabilities() {
  // Process id 0 means the calling thread, and the zeroed data are empty capability sets. Version
  // 3 spreads the bits over two structures, hence the array. Giving up capabilities is allowed to
  // an ordinary user as well, so this also succeeds without root.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  return syscall(SYS_capset, &header, data) == 0;
}

// Runs `body` in a child without root's privileges, under a virtual clock; the child's exit code is body's result.
int InUnprivilegedChild(RetryScene scene, const std::function<int()>& body) {
  chmod(scene.parent.c_str(), 0555);
  // Text still buffered at the fork would exist in both processes and be printed twice.
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // The child must leave through _exit; returning would let it carry on with the remaining tests
    // as a second test process. The code 90 keeps a failed setup apart from the results of the
    // body.
    if (!DropCapabilities()) _exit(90);
    int rc = 0;
    {
      zu::VirtualClock clock;
      HANDLE thread = nullptr;
      if (scene.unblockAfterMs != INFINITE) thread = CreateThread(nullptr, 0, Unblock, &scene, 0, nullptr);
      rc = body();
      // The helper uses both scene and the virtual clock, so it has to finish before either goes
      // out of scope.
      if (thread) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
      }
    }
    fflush(nullptr);
    _exit(rc);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Restores the mode even if the helper never ran, so the folder can be examined and cleaned up.
  chmod(scene.parent.c_str(), 0755);
  // A child killed by a signal gives 100 plus its number, for example 106 for an abort, and so
  // cannot pass as 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// 0 when the result and the virtual time taken are as expected, else a code naming the difference.
int Expect(bool result, bool expected, ULONGLONG elapsed, ULONGLONG expectedMs) {
  if (result != expected) return 10;
  if (elapsed != expectedMs) {
    fprintf(stderr, "virtual time taken: %llu ms, expected %llu ms\n", static_cast<unsigned long long>(elapsed),
            static_cast<unsigned long long>(expectedMs));
    return 11;
  }
  return 0;
}

// Attempts fall at 0, 500, 1000 and 1500 ms, with no sleep after the last, so a lasting block
// takes 1500 ms. Lifted at 700 ms, it has failed the attempts at 0 and 500, and the one at 1000
// succeeds.
TEST(FileUtilsRetries, RemoveDirectoryTriesFourTimes500MsApart) {
  struct Case {
    const char* name;
    DWORD unblockAfterMs;
    bool result;
    ULONGLONG elapsedMs;
  } cases[] = {
      {"never removable", INFINITE, false, 1500},  // 4 attempts, 3 sleeps
      {"removable at the third attempt", 700, true, 1000},
  };
  for (const auto& c : cases) {
    Folder f;
    // Just the parent is write-protected. The victim itself stays writable, so its subfolder can
    // be removed at once and the retries concern the victim alone.
    fs::create_directories(f.L("parent/victim/empty"));
    const std::u16string victim = f.W(u"parent\\victim");
    const int rc = InUnprivilegedChild({f.L("parent"), c.unblockAfterMs}, [&] {
      // Read inside the child, where the virtual clock runs; the difference is exactly the time
      // slept.
      const ULONGLONG start = GetTickCount64();
      const bool ok = CFileUtils::DeleteDirectory(victim, true);
      return Expect(ok, c.result, GetTickCount64() - start, c.elapsedMs);
    });
    EXPECT_EQ(rc, 0) << c.name;
    EXPECT_FALSE(fs::exists(f.L("parent/victim/empty"))) << c.name << ": the subfolder went before the retries";
    // The child's memory is gone, but its changes on disk are visible here: the folder remains
    // exactly when the removal was expected to fail.
    EXPECT_EQ(fs::exists(f.L("parent/victim")), !c.result) << c.name;
  }
}

// Attempts fall at 0 and 250 ms. Unlike the removal above, the last failure is followed by a sleep
// too, so a lasting block takes 500 ms; lifted at 100 ms, the second attempt succeeds after 250.
TEST(FileUtilsRetries, CreateDirectoryTriesTwiceOnAccessDenied) {
  struct Case {
    const char* name;
    DWORD unblockAfterMs;
    bool result;
    ULONGLONG elapsedMs;
  } cases[] = {
      {"never allowed", INFINITE, false, 500},  // 2 attempts, each failure followed by its sleep
      {"allowed at the second attempt", 100, true, 250},
  };
  for (const auto& c : cases) {
    Folder f;
    fs::create_directories(f.L("parent"));
    const std::u16string target = f.W(u"parent\\new");
    const int rc = InUnprivilegedChild({f.L("parent"), c.unblockAfterMs}, [&] {
      const ULONGLONG start = GetTickCount64();
      const bool ok = CFileUtils::CreateDirectoryW(target);
      return Expect(ok, c.result, GetTickCount64() - start, c.elapsedMs);
    });
    EXPECT_EQ(rc, 0) << c.name;
    EXPECT_EQ(fs::is_directory(f.L("parent/new")), c.result) << c.name;
  }
}

}  // namespace
