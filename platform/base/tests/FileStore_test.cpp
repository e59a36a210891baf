// The file store: a file is replaced whole or not at all, its temporary file is always made new (a planted link
// is never followed), permissions are kept (a program's own file gets the usual ones), reads have a cap, locks
// exclude.
#include "platform/base/FileStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/testing/TestRoot.h"

namespace {

namespace fs = std::filesystem;
using zu::store::ReadFile;
using zu::store::ReplaceFile;
using zu::store::WriteOptions;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t FilesIn(const std::string& dir) {
  size_t n = 0;
  for (const auto& e : fs::directory_iterator(dir)) n += e.is_regular_file() || e.is_symlink();
  return n;
}

// A folder outside the test's root: what a planted link would aim at.
class Outside {
 public:
  Outside() {
    m_dir = fs::temp_directory_path().string() + "/zu-outside-XXXXXX";
    if (!mkdtemp(m_dir.data())) m_dir.clear();
  }
  ~Outside() {
    std::error_code ec;
    if (!m_dir.empty()) fs::remove_all(m_dir, ec);
  }
  const std::string& dir() const { return m_dir; }

 private:
  std::string m_dir;
};

TEST(FileStore, APlantedLinkAtTheTemporaryNameIsNeverFollowed) {
  Outside outside;
  ASSERT_FALSE(outside.dir().empty());
  const std::string victim = outside.dir() + "/victim";
  for (bool locked : {true, false}) {
    SCOPED_TRACE(locked ? "fixed temporary name (lock held)" : "writer's own temporary name");
    const std::string dir = zu::testing::MakeTempDir("link");
    const std::string file = dir + "/store";
    std::ofstream(victim) << "untouched";
    // The fixed name, and what a writer without the lock would pick first in this process.
    fs::create_symlink(victim, file + ".tmp");
    fs::create_symlink(victim + "-dangling", file + ".tmp" + std::to_string(getpid()) + "-0");
    WriteOptions options;
    options.locked = locked;
    ASSERT_EQ(ReplaceFile(file, "new content", options), 0);
    EXPECT_EQ(Slurp(file), "new content");
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_EQ(Slurp(victim), "untouched");
    EXPECT_FALSE(fs::exists(victim + "-dangling"));
  }
}

TEST(FileStore, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  const std::string dir = zu::testing::MakeTempDir("fail");
  const std::string file = dir + "/store";
  ASSERT_EQ(ReplaceFile(file, "first"), 0);
  // A folder in the file's place cannot be replaced by a file: the rename fails after a complete write.
  const std::string blocked = dir + "/blocked";
  fs::create_directories(blocked + "/inside");
  EXPECT_EQ(ReplaceFile(blocked, "second"), EISDIR);
  EXPECT_TRUE(fs::is_directory(blocked));
  EXPECT_EQ(Slurp(file), "first");
  EXPECT_EQ(FilesIn(dir), 1u) << "no temporary file left";
  // A folder that does not exist: nothing made.
  EXPECT_EQ(ReplaceFile(dir + "/missing/store", "x"), ENOENT);
  EXPECT_FALSE(fs::exists(dir + "/missing"));
}

TEST(FileStore, PermissionsAreKeptAndNewFilesFollowTheUmask) {
  const std::string dir = zu::testing::MakeTempDir("mode");
  const std::string file = dir + "/store";
  ASSERT_EQ(ReplaceFile(file, "a"), 0);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(fs::status(file).permissions(), static_cast<fs::perms>(0666 & ~mask));
  fs::permissions(file, static_cast<fs::perms>(0640));
  ASSERT_EQ(ReplaceFile(file, "b"), 0);
  EXPECT_EQ(fs::status(file).permissions(), static_cast<fs::perms>(0640));
  EXPECT_EQ(Slurp(file), "b");
}

// A program's own output file: the usual permissions whatever the old file had, and on failure nothing
// beside it, synced or not.
TEST(FileStore, AProgramsOwnFileIsWholeWithTheUsualPermissions) {
  const mode_t mask = umask(0);
  umask(mask);
  for (bool sync : {false, true}) {
    SCOPED_TRACE(sync ? "synced" : "not synced");
    const std::string dir = zu::testing::MakeTempDir("own");
    const std::string file = dir + "/out";
    ASSERT_EQ(zu::store::WriteFileWhole(file, "first", sync), 0);
    fs::permissions(file, static_cast<fs::perms>(0600));
    ASSERT_EQ(zu::store::WriteFileWhole(file, "second", sync), 0);
    EXPECT_EQ(Slurp(file), "second");
    EXPECT_EQ(fs::status(file).permissions(), static_cast<fs::perms>(0666 & ~mask));
    fs::create_directories(dir + "/blocked/inside");
    EXPECT_EQ(zu::store::WriteFileWhole(dir + "/blocked", "x", sync), EISDIR);
    EXPECT_EQ(zu::store::WriteFileWhole(dir + "/missing/out", "x", sync), ENOENT);
    EXPECT_EQ(FilesIn(dir), 1u) << "no temporary file left";
    EXPECT_EQ(Slurp(file), "second");
  }
}

TEST(FileStore, ReadsAreWholeAndCapped) {
  const std::string dir = zu::testing::MakeTempDir("read");
  const std::string file = dir + "/store";
  std::string big(100000, 'x');
  ASSERT_EQ(ReplaceFile(file, big), 0);
  std::string out = "before";
  EXPECT_EQ(ReadFile(file, out, big.size()), 0);
  EXPECT_EQ(out, big);
  out = "before";
  EXPECT_EQ(ReadFile(file, out, big.size() - 1), EFBIG);
  EXPECT_EQ(out, "before") << "untouched when over the cap";
  EXPECT_EQ(ReadFile(dir + "/none", out, 10), ENOENT);
  ASSERT_EQ(ReplaceFile(file, ""), 0);
  EXPECT_EQ(ReadFile(file, out, 10), 0);
  EXPECT_EQ(out, "");
}

TEST(FileStore, SyncAndLocks) {
  const std::string dir = zu::testing::MakeTempDir("sync");
  WriteOptions options;
  options.sync = true;
  EXPECT_EQ(ReplaceFile(dir + "/store", "synced", options), 0);
  EXPECT_EQ(zu::store::SyncFile(dir + "/store"), 0);
  EXPECT_EQ(zu::store::SyncFile(dir + "/none"), 0) << "nothing to sync but the folder";

  // The lock's folder is made; a second exclusive lock of the same file waits, so only a shared one is tried
  // beside a shared one.
  const std::string lockPath = dir + "/deeper/lock";
  zu::store::Lock a(lockPath, false);
  EXPECT_EQ(a.Error(), 0);
  zu::store::Lock b(lockPath, false);
  EXPECT_EQ(b.Error(), 0);
  zu::store::Lock bad(dir + "/store/lock", true);
  EXPECT_EQ(bad.Error(), ENOTDIR);
}

}  // namespace

namespace {

TEST(FileStore, FoldersAreMadeOnlyWhereAFolderCanBe) {
  const std::string base = zu::testing::Root() + "/made";
  EXPECT_EQ(zu::store::MakeFolders(base + "/a/b"), 0);
  EXPECT_TRUE(fs::is_directory(base + "/a/b"));
  EXPECT_EQ(zu::store::MakeFolders(base + "/a/b"), 0) << "an existing folder is fine";
  std::ofstream(base + "/file") << "x";
  EXPECT_EQ(zu::store::MakeFolders(base + "/file"), ENOTDIR) << "a file of that name is not a folder";
  EXPECT_EQ(zu::store::MakeFolders(base + "/file/sub"), ENOTDIR);
}

}  // namespace
