// SHCreateStreamOnFileEx: creation modes, read-write, seek, size, commit, share modes and hostile arguments.
#include "platform/shell/FileStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/base/Utf.h"
#include "platform/com/StorageMode.h"
#include "platform/com/TaskMem.h"
#include "platform/file/FileIo.h"
#include "platform/testing/TestRoot.h"

namespace {

// Drives SHCreateStreamOnFileEx through Windows paths under C:\s and checks the result on the
// Linux side, where the same folder is c/s below the test root. The fixture empties that folder
// before each test, so the tests share no files. Within a test the order counts, since later steps
// build on the file, the position and the open streams that earlier ones left. Slurp and Put go
// round the stream under test and touch the bytes directly; Slurp gives an empty string for a file
// it cannot open.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// The stream is a temporary, so it is flushed and closed when the statement ends and the content
// is on disk before the caller goes on. Existing content is replaced.
void Put(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class FileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Removing a folder that is not there is no error, so this works for the first test too.
    std::filesystem::remove_all(zu::testing::Root() + "/c/s");
    std::filesystem::create_directories(zu::testing::Root() + "/c/s");
  }
  static std::string L(const char* name) { return zu::testing::Root() + "/c/s/" + name; }
};

TEST_F(FileStreamTest, CreationFollowsModeAndCreateFlag) {
  Put(L("old.bin"), "old");
  const struct {
    const char16_t* path;
    DWORD mode;
    BOOL create;
    HRESULT expected;
    const char* left;  // the file's content afterwards; null: no file
  } cases[] = {
      {u"C:\\s\\old.bin", STGM_CREATE | STGM_READWRITE, FALSE, S_OK, ""},
      {u"C:\\s\\new1.bin", STGM_CREATE | STGM_READWRITE, FALSE, S_OK, ""},
      {u"C:\\s\\new2.bin", STGM_FAILIFTHERE | STGM_READWRITE, TRUE, S_OK, ""},
      {u"C:\\s\\new2.bin", STGM_FAILIFTHERE | STGM_READWRITE, TRUE, HRESULT_FROM_WIN32(ERROR_FILE_EXISTS), ""},
      {u"C:\\s\\missing.bin", STGM_READ, FALSE, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), nullptr},
      {u"C:\\s\\no\\dir.bin", STGM_CREATE | STGM_READWRITE, FALSE, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), nullptr},
  };
  Put(L("keep.bin"), "");
  // The rows run in order and depend on it: the second new2.bin row expects ERROR_FILE_EXISTS
  // because the row before it made the file.
  for (const auto& c : cases) {
    // STGM_CREATE must empty an existing file, so the file needs content that can be seen to
    // vanish.
    if (std::u16string(c.path) == u"C:\\s\\old.bin") Put(L("old.bin"), "old");
    // Starts as a non-null dummy; with null here, a failing call that left the pointer alone would
    // go unnoticed.
    IStream* stream = reinterpret_cast<IStream*>(1);
    EXPECT_EQ(SHCreateStreamOnFileEx(c.path, c.mode, FILE_ATTRIBUTE_TEMPORARY, c.create, nullptr, &stream),
              c.expected)
        << zu::ToUtf8(c.path);
    if (c.expected == S_OK) {
      ASSERT_NE(stream, nullptr);
      stream->Release();
    } else {
      EXPECT_EQ(stream, nullptr) << "the out pointer is cleared on failure";
    }
    // Drops the five characters of "C:\s\", so C:\s\old.bin becomes old.bin below the Linux
    // folder.
    const std::string linux = zu::testing::Root() + "/c/s/" + zu::ToUtf8(std::u16string(c.path).substr(5));
    // Slurp cannot tell a missing file from an empty one, so absence is tested through exists.
    if (c.left)
      EXPECT_EQ(Slurp(linux), c.left) << zu::ToUtf8(c.path);
    else
      EXPECT_FALSE(std::filesystem::exists(linux)) << zu::ToUtf8(c.path);
  }
}

TEST_F(FileStreamTest, ReadWriteSeekSizeAndCommitReachTheFile) {
  IStream* stream = nullptr;
  ASSERT_EQ(SHCreateStreamOnFileEx(u"C:\\s\\page.bmp", STGM_CREATE | STGM_READWRITE, FILE_ATTRIBUTE_TEMPORARY, FALSE,
                                   nullptr, &stream),
            S_OK);
  ULARGE_INTEGER size{};
  size.QuadPart = 10;
  ASSERT_EQ(stream->SetSize(size), S_OK);
  LARGE_INTEGER at{};
  at.QuadPart = 4;
  ULARGE_INTEGER now{};
  ASSERT_EQ(stream->Seek(at, STREAM_SEEK_SET, &now), S_OK);
  EXPECT_EQ(now.QuadPart, 4u);
  ULONG written = 0;
  // Fills bytes 4 to 7 of the ten that SetSize made; the position is then 8.
  ASSERT_EQ(stream->Write("band", 4, &written), S_OK);
  EXPECT_EQ(written, 4u);
  // A band beyond the size grows the file.
  at.QuadPart = 12;
  ASSERT_EQ(stream->Seek(at, STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(stream->Write("XY", 2, nullptr), S_OK);
  EXPECT_EQ(stream->Commit(STGC_ONLYIFCURRENT), S_OK);
  // The length 14 is given because the text holds zero bytes, at which a plain C string would end.
  // Bytes 10 and 11 are the gap between the old size and the write at 12.
  EXPECT_EQ(Slurp(L("page.bmp")), std::string("\0\0\0\0band\0\0\0\0XY", 14));

  // Three back from the end of 14 bytes is position 11, so the read of 8 gets the last gap byte
  // and "XY".
  at.QuadPart = -3;
  ASSERT_EQ(stream->Seek(at, STREAM_SEEK_END, &now), S_OK);
  EXPECT_EQ(now.QuadPart, 11u);
  char back[8] = {};
  ULONG read = 0;
  EXPECT_EQ(stream->Read(back, sizeof back, &read), S_OK);
  EXPECT_EQ(std::string(back, read), std::string("\0XY", 3)) << "a read at the end is short, not an error";
  // The read left the position at 14, so going back 100 would land before the start of the file.
  at.QuadPart = -100;
  EXPECT_EQ(stream->Seek(at, STREAM_SEEK_CUR, nullptr), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(stream->Seek(at, 7, nullptr), STG_E_INVALIDFUNCTION);

  STATSTG st{};
  ASSERT_EQ(stream->Stat(&st, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(st.cbSize.QuadPart, 14u);
  EXPECT_EQ(st.type, STGTY_STREAM);
  ASSERT_NE(st.pwcsName, nullptr);
  EXPECT_EQ(std::u16string(st.pwcsName), u"C:\\s\\page.bmp");
  // The name in the STATSTG belongs to the caller, who frees it with the COM task allocator.
  CoTaskMemFree(st.pwcsName);

  // Shrinking keeps the position where it was.
  at.QuadPart = 2;
  ASSERT_EQ(stream->Seek(at, STREAM_SEEK_SET, nullptr), S_OK);
  size.QuadPart = 6;
  ASSERT_EQ(stream->SetSize(size), S_OK);
  // A move by zero from the current position changes nothing and reports where the stream stands.
  ASSERT_EQ(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &now), S_OK);
  EXPECT_EQ(now.QuadPart, 2u);
  EXPECT_EQ(stream->Release(), 0u);
  EXPECT_EQ(Slurp(L("page.bmp")), std::string("\0\0\0\0ba", 6));
}

TEST_F(FileStreamTest, ShareModesAndDeleteOnRelease) {
  IStream* first = nullptr;
  ASSERT_EQ(SHCreateStreamOnFileEx(u"C:\\s\\shared.bin", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0,
                                   FALSE, nullptr, &first),
            S_OK);
  IStream* second = nullptr;
  // The exclusive stream is still open, so even a reader is turned away; after its release the
  // same file opens.
  EXPECT_EQ(SHCreateStreamOnFileEx(u"C:\\s\\shared.bin", STGM_READ, 0, FALSE, nullptr, &second),
            HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION));
  first->Release();
  ASSERT_EQ(
      SHCreateStreamOnFileEx(u"C:\\s\\shared.bin", STGM_READ | STGM_DELETEONRELEASE, 0, FALSE, nullptr, &second),
      S_OK);
  EXPECT_EQ(second->Write("x", 1, nullptr), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)) << "a read-only stream";
  second->Release();
  EXPECT_FALSE(std::filesystem::exists(L("shared.bin")));
}

TEST_F(FileStreamTest, BadArgumentsAreRefusedWithoutAFile) {
  IStream* stream = nullptr;
  const struct {
    const char16_t* path;
    DWORD mode;
    bool withTemplate;
    HRESULT expected;
  } cases[] = {
      {nullptr, STGM_CREATE | STGM_READWRITE, false, E_INVALIDARG},
      {u"", STGM_CREATE | STGM_READWRITE, false, E_INVALIDARG},
      {u"C:\\s\\t.bin", STGM_CREATE | STGM_READWRITE, true, E_INVALIDARG},
      {u"C:\\s\\t.bin", STGM_CREATE | STGM_READWRITE | STGM_TRANSACTED, false, STG_E_INVALIDFLAG},
      {u"C:\\s\\t.bin", STGM_CREATE | 3, false, STG_E_INVALIDFLAG},
  };
  // A real stream, so that the refusal is due to a template being given at all and not to a bad
  // pointer.
  IStream* tmpl = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &tmpl), S_OK);
  for (const auto& c : cases) {
    EXPECT_EQ(SHCreateStreamOnFileEx(c.path, c.mode, 0, FALSE, c.withTemplate ? tmpl : nullptr, &stream), c.expected);
    EXPECT_EQ(stream, nullptr);
  }
  EXPECT_EQ(SHCreateStreamOnFileEx(u"C:\\s\\t.bin", STGM_CREATE | STGM_READWRITE, 0, FALSE, nullptr, nullptr),
            E_INVALIDARG);
  tmpl->Release();
  // The refused calls asked for STGM_CREATE, so a check made after opening the file would have
  // left t.bin behind.
  EXPECT_FALSE(std::filesystem::exists(L("t.bin")));
}

}  // namespace
