/*
 * Checks the Windows file-handle calls against real files in a Linux folder: dispositions, access
 * and share modes, the file pointer, overlapped results, times and device names. Files are
 * prepared and inspected through the C++ library at Linux paths, while the calls under test use
 * drive paths, so both views of a file must agree. The fixture gives each test an empty C:\d. A
 * marker is stored as the last error before a call whose error code is checked, so a code left by
 * an earlier call cannot pass for the expected one.
 */
#include "platform/file/File.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Wait.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

// A file that cannot be opened also gives an empty string, so an empty result does not by itself
// show that the file exists.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream closes at the end of the statement, so the text is in the file before the
// next call opens it.
void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class FileIoTest : public ::testing::Test {
 protected:
  // Removing the folder first clears what an earlier test or run left, which matters for
  // CREATE_NEW, as it fails on a file that exists.
  void SetUp() override {
    std::filesystem::remove_all(zu::testing::Root() + "/c/d");
    std::filesystem::create_directories(zu::testing::Root() + "/c/d");
  }
  std::string L(const char* rel) { return zu::testing::Root() + "/c/" + rel; }
};

TEST_F(FileIoTest, CreationDispositions) {
  Put(L("d/old.txt"), "old");
  // The rows run in order on one folder and depend on each other. old.txt survives CREATE_NEW with
  // its text and is then emptied by CREATE_ALWAYS; new3.txt is created by one OPEN_ALWAYS row and
  // found by the next. Success may still carry a code: ERROR_ALREADY_EXISTS tells the caller that
  // the file was there before, and 0 that it is new.
  const struct {
    const char16_t* name;
    DWORD disposition;
    bool ok;
    DWORD err;         // last error after the call
    const char* left;  // content afterwards (null: no file)
  } cases[] = {
      {u"C:\\d\\new1.txt", CREATE_NEW, true, 0, ""},
      {u"C:\\d\\old.txt", CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
      {u"C:\\d\\new2.txt", CREATE_ALWAYS, true, 0, ""},
      {u"C:\\d\\old.txt", CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
      {u"C:\\d\\missing.txt", OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
      {u"C:\\nodir\\x.txt", OPEN_EXISTING, false, ERROR_PATH_NOT_FOUND, nullptr},
      {u"C:\\nodir\\x.txt", CREATE_ALWAYS, false, ERROR_PATH_NOT_FOUND, nullptr},
      {u"C:\\d\\new3.txt", OPEN_ALWAYS, true, 0, ""},
      {u"C:\\d\\new3.txt", OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
      {u"C:\\d\\missing2.txt", TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
      {u"C:\\d\\a*.txt", CREATE_ALWAYS, false, ERROR_INVALID_NAME, nullptr},
      {u"C:\\d", OPEN_EXISTING, false, ERROR_ACCESS_DENIED, nullptr},  // a folder without backup semantics
      {u"C:\\d\\x.txt", 0, false, ERROR_INVALID_PARAMETER, nullptr},
  };
  for (const auto& c : cases) {
    std::string name = zu::ToUtf8(c.name);
    SetLastError(0xdeadbeef);
    HANDLE h = CreateFileW(c.name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    EXPECT_EQ(GetLastError(), c.err) << name << " disposition " << c.disposition;
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.ok) << name;
    // The open shares nothing, so a handle kept here would turn a later row on the same name into
    // a sharing violation.
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (c.left) {
      EXPECT_EQ(Slurp(zu::ToLinuxPath(c.name)), c.left) << name;
    }
  }
}

TEST_F(FileIoTest, TruncateExistingNeedsWriteAccessAndEmptiesTheFile) {
  Put(L("d/t.txt"), "data");
  SetLastError(0xdeadbeef);
  // Emptying a file is a write, so a read-only request for it is refused, and as a bad argument
  // rather than as denied access.
  EXPECT_EQ(CreateFileW(u"C:\\d\\t.txt", GENERIC_READ, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  HANDLE h = CreateFileW(u"C:\\d\\t.txt", GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_EQ(Slurp(L("d/t.txt")), "");
}

TEST_F(FileIoTest, ReadWritePointerAndSize) {
  HANDLE h = CreateFileW(u"C:\\d\\rw.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  EXPECT_EQ(GetFileSize(h, nullptr), 11u);
  // The end is at 11, so 5 back is 6, the "w" of "world". The read that follows asks for 16 bytes
  // and gets the 5 that remain.
  EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 6u);
  char buf[16] = {};
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "world");
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));  // at the end: success with nothing
  EXPECT_EQ(n, 0u);
  SetLastError(0xdeadbeef);
  // The pointer stands at 11 after the reads, and 11 - 20 would be -9.
  EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(SetFilePointer(h, 5, nullptr, FILE_BEGIN), 5u);
  // The file is cut at the pointer, from 11 bytes to 5, which leaves "hello" for the check at the
  // end.
  ASSERT_TRUE(SetEndOfFile(h));
  LARGE_INTEGER size;
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, 5);
  LONG high = 1;  // 4 GiB + 3: sparse, the size follows the pointer
  // The high part goes in and comes back: 1 * 2^32 + 3 is passed as high 1 and low 3, and the new
  // position returns in the same two halves.
  EXPECT_EQ(SetFilePointer(h, 3, &high, FILE_BEGIN), 3u);
  EXPECT_EQ(high, 1);
  ASSERT_TRUE(SetEndOfFile(h));
  DWORD sizeHigh = 0;
  EXPECT_EQ(GetFileSize(h, &sizeHigh), 3u);
  EXPECT_EQ(sizeHigh, 1u);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);  // beyond 32 bits without a high part
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetFileType(h), FILE_TYPE_DISK);
  EXPECT_TRUE(FlushFileBuffers(h));
  CloseHandle(h);
  // Only the first 5 bytes are read, because the file is now more than 4 GiB long and Slurp would
  // pull all of it into memory.
  std::ifstream in(L("d/rw.bin"), std::ios::binary);
  char head[5];
  in.read(head, 5);
  EXPECT_EQ(std::string(head, 5), "hello");
}

TEST_F(FileIoTest, AccessIsEnforcedPerHandle) {
  Put(L("d/a.txt"), "abc");
  // Both opens share reading and writing, so the two handles can coexist and the refusals below
  // come from the access of each handle, not from sharing.
  HANDLE r = CreateFileW(u"C:\\d\\a.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  HANDLE w = CreateFileW(u"C:\\d\\a.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  ASSERT_NE(r, INVALID_HANDLE_VALUE);
  ASSERT_NE(w, INVALID_HANDLE_VALUE);
  // A value other than 0 shows that the refused write resets the count.
  DWORD n = 7;
  char buf[4];
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(WriteFile(r, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(n, 0u);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(ReadFile(w, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(SetEndOfFile(r));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(ReadFile(reinterpret_cast<HANDLE>(0x7ff0), buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(ReadFile(r, buf, 1, nullptr, nullptr));  // no count and no OVERLAPPED
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  CloseHandle(r);
  CloseHandle(w);
}

// One open holds the file; a second asks. Windows checks both ways: the new access against the old sharing and
// the old access against the new sharing.
TEST_F(FileIoTest, ShareModeTable) {
  // The share records of files other tests of the process still hold open.
  auto records = [] {
    std::vector<std::string> names;
    // With an error code, a missing record folder gives an empty list instead of an exception.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(zu::testing::Root() + "/.share", ec))
      names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted to make two snapshots
    // comparable.
    std::sort(names.begin(), names.end());
    return names;
  };
  // The snapshot has to be taken before this test opens its file, as it is the state that must be
  // back at the end.
  const std::vector<std::string> before = records();
  Put(L("d/s.txt"), "s");
  constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE, D = DELETE;
  constexpr DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE, SD = FILE_SHARE_DELETE;
  // Each row passes only if both checks do. In the third row the second open wants to write but
  // the first shares reading only, so it is refused; in the fourth the first shares writing too
  // and it succeeds. Deleting needs FILE_SHARE_DELETE from the first open in the same way. Access
  // to attributes alone passes even when the first open shares nothing.
  const struct {
    DWORD access1, share1, access2, share2;
    bool second;
  } cases[] = {
      {R, 0, R, SR, false},
      {R, SR, R, SR, true},
      {R, SR, R | W, SR | SW, false},
      {R, SR | SW, R | W, SR | SW, true},
      {W, SR, R, SR, false},  // the second refuses to share write, which the first has
      {W, SR, R, SR | SW, true},
      {R, SR, D, SR | SW | SD, false},
      {R, SR | SD, D, SR | SW | SD, true},
      {0, 0, R | W, 0, true},  // no data access: neither checked nor restricting
      {R | W, 0, FILE_READ_ATTRIBUTES, 0, true},
  };
  for (const auto& c : cases) {
    HANDLE a = CreateFileW(u"C:\\d\\s.txt", c.access1, c.share1, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    SetLastError(0xdeadbeef);
    HANDLE b = CreateFileW(u"C:\\d\\s.txt", c.access2, c.share2, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(b != INVALID_HANDLE_VALUE, c.second)
        << std::hex << c.access1 << "/" << c.share1 << " then " << c.access2 << "/" << c.share2;
    if (!c.second) {
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
    if (b != INVALID_HANDLE_VALUE) CloseHandle(b);
    // Both handles must go before the next row, whose first open is expected to succeed whatever
    // the row above did.
    CloseHandle(a);
  }
  // Every record was released: an exclusive open works again, and no lock file is left.
  HANDLE x = CreateFileW(u"C:\\d\\s.txt", R | W, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(x, INVALID_HANDLE_VALUE);
  // The handle is closed before the records are compared, so that its own open does not count as a
  // leftover.
  CloseHandle(x);
  EXPECT_EQ(before, records());
}

TEST_F(FileIoTest, RefusedCreateLeavesNoFileAndKeepsData) {
  Put(L("d/keep.txt"), "keep");
  HANDLE a = CreateFileW(u"C:\\d\\keep.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  SetLastError(0xdeadbeef);
  // CREATE_ALWAYS would empty the file, so sharing has to be checked before anything is truncated.
  EXPECT_EQ(CreateFileW(u"C:\\d\\keep.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(Slurp(L("d/keep.txt")), "keep");  // not truncated by the refused open
  CloseHandle(a);
}

TEST_F(FileIoTest, ReadOnlyFilesAndDeleteOnClose) {
  // The read-only attribute binds later opens and not the handle that creates the file; otherwise
  // a read-only file could never be given its content.
  HANDLE h = CreateFileW(u"C:\\d\\ro.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_READONLY, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n;
  EXPECT_TRUE(WriteFile(h, "x", 1, &n, nullptr));  // the creating handle may write
  CloseHandle(h);
  EXPECT_EQ(GetFileAttributesW(u"C:\\d\\ro.txt"), FILE_ATTRIBUTE_READONLY);
  SetLastError(0xdeadbeef);
  // Once the creating handle is closed, opening for writing is denied, while the open for reading
  // below still works.
  EXPECT_EQ(CreateFileW(u"C:\\d\\ro.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  h = CreateFileW(u"C:\\d\\ro.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);

  h = CreateFileW(u"C:\\d\\tmp.txt", GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE,
                  nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The name must stay visible while the handle is open; only closing it removes the file.
  EXPECT_TRUE(std::filesystem::exists(L("d/tmp.txt")));
  CloseHandle(h);
  EXPECT_FALSE(std::filesystem::exists(L("d/tmp.txt")));
}

TEST_F(FileIoTest, OverlappedHandlesCompleteAtOnce) {
  Put(L("d/ov.bin"), "0123456789");
  HANDLE h = CreateFileW(u"C:\\d\\ov.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_OVERLAPPED, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The event is manual-reset and starts unsignalled, so the wait with no timeout below succeeds
  // only if the read signalled it.
  HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  OVERLAPPED ov{};
  ov.Offset = 6;
  ov.hEvent = ev;
  char buf[8] = {};
  // Reading 8 bytes from offset 6 of a 10-byte file gives the last 4, "6789". The count pointer
  // may be null because the OVERLAPPED carries the count.
  ASSERT_TRUE(ReadFile(h, buf, 8, nullptr, &ov));
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0);
  DWORD n = 0;
  ASSERT_TRUE(GetOverlappedResult(h, &ov, &n, FALSE));
  EXPECT_EQ(std::string(buf, n), "6789");
  ov.Offset = 20;  // past the end
  SetLastError(0xdeadbeef);
  // An overlapped read past the end fails with ERROR_HANDLE_EOF, unlike the plain read at the end
  // in ReadWritePointerAndSize, which succeeds with 0 bytes.
  EXPECT_FALSE(ReadFile(h, buf, 8, nullptr, &ov));
  EXPECT_EQ(GetLastError(), ERROR_HANDLE_EOF);
  SetLastError(0xdeadbeef);
  // The failure is kept in the OVERLAPPED and reported again here; asking to wait does not block,
  // as the request is already complete.
  EXPECT_FALSE(GetOverlappedResult(h, &ov, &n, TRUE));
  EXPECT_EQ(GetLastError(), ERROR_HANDLE_EOF);
  // With both halves all ones the offset means the end of the file, so the 10 bytes grow to 12.
  ov.Offset = ov.OffsetHigh = 0xFFFFFFFFu;  // append
  ASSERT_TRUE(WriteFile(h, "AB", 2, nullptr, &ov));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr));  // an overlapped handle needs an OVERLAPPED
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(CancelIo(h));  // nothing in flight
  SetLastError(0xdeadbeef);
  // The null asks for every request of the handle. With none pending this call fails, while
  // CancelIo above succeeds in the same state.
  EXPECT_FALSE(CancelIoEx(h, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_NOT_FOUND);
  CloseHandle(ev);
  CloseHandle(h);
  EXPECT_EQ(Slurp(L("d/ov.bin")), "0123456789AB");
}

TEST_F(FileIoTest, PendingOverlappedResults) {
  OVERLAPPED ov{};
  // The event starts signalled, so the timeout below shows that BeginOverlapped resets it.
  ov.hEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  zu::file::BeginOverlapped(&ov);
  EXPECT_FALSE(HasOverlappedIoCompleted(&ov));
  EXPECT_EQ(WaitForSingleObject(ov.hEvent, 0), WAIT_TIMEOUT);
  DWORD n = 0;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetOverlappedResult(nullptr, &ov, &n, FALSE));
  EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);
  // Completion has to come before the GetOverlappedResult call that waits, since nothing else in
  // this test would end that wait. The request ends with an error and 3 bytes, and both must come
  // back: a failed request still reports its partial count.
  zu::file::CompleteOverlapped(&ov, ERROR_OPERATION_ABORTED, 3);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetOverlappedResult(nullptr, &ov, &n, TRUE));
  EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
  EXPECT_EQ(n, 3u);
  CloseHandle(ov.hEvent);
}

TEST_F(FileIoTest, TimesRoundTrip) {
  HANDLE h = CreateFileW(u"C:\\d\\time.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // A FILETIME counts steps of 100 nanoseconds, so equal low halves show that the time is not
  // rounded to whole seconds on the way through the Linux file.
  FILETIME write{0x12345670u, 0x01D00000u}, got{}, access{};
  // The null pointers stand for the creation and access times, which the caller does not want to
  // set.
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &write));
  ASSERT_TRUE(GetFileTime(h, nullptr, &access, &got));
  EXPECT_EQ(got.dwHighDateTime, write.dwHighDateTime);
  EXPECT_EQ(got.dwLowDateTime, write.dwLowDateTime);
  CloseHandle(h);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // Asking by path after the handle is closed shows that the time was stored with the file and not
  // just in the handle.
  ASSERT_TRUE(GetFileAttributesExW(u"C:\\d\\time.txt", GetFileExInfoStandard, &data));
  EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, write.dwLowDateTime);
}

TEST_F(FileIoTest, DeviceNamesGoToTheirOpener) {
  // Openers stay registered for the life of the process: each run of the test has a device of its own, and the
  // opener owns what it writes to.
  static int run = 0;
  const std::u16string number = zu::ToUtf16(std::to_string(++run));
  const std::u16string device = u"\\\\?\\usb#vid_" + number + u"#1";
  SetLastError(0xdeadbeef);
  // Before the opener is registered the name leads nowhere, which shows that the later success
  // comes from the opener.
  EXPECT_EQ(CreateFileW(device.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  auto seen = std::make_shared<std::u16string>();
  zu::file::RegisterDeviceOpener(u"\\\\?\\USB#VID_" + number + u"#", [seen](std::u16string_view name, DWORD, DWORD) {
    *seen = name;
    return std::make_shared<zu::kernel::KernelObject>(zu::kernel::ObjectKind::Other);
  });
  HANDLE h = CreateFileW(device.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The opener receives the whole name in the caller's spelling, not the registered prefix.
  EXPECT_EQ(*seen, device);
  EXPECT_EQ(GetFileType(h), FILE_TYPE_UNKNOWN);
  CloseHandle(h);
}

}  // namespace
