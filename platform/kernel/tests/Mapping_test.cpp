#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "platform/kernel/Kernel.h"
#include "platform/testing/TestRoot.h"

namespace {

TEST(Mapping, ViewsOfOneNamedMappingSeeEachOther) {
  // INVALID_HANDLE_VALUE asks for memory without a file, and the two size arguments are the high
  // and low halves of one 64-bit size, here 128 KB.
  HANDLE a = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0x20000, u"zu-map-views");
  ASSERT_NE(a, nullptr);
  SetLastError(0xdeadbeef);
  // Creating a name that exists succeeds and returns a handle to the existing mapping; only the
  // last error tells the two outcomes apart, which is why it is reset first.
  HANDLE b = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0x1000, u"zu-map-views");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  auto* whole = static_cast<char*>(MapViewOfFile(a, FILE_MAP_WRITE, 0, 0, 0));
  // A byte count of 0 maps from the offset to the end. The offset 0x10000 is 64 KB, far beyond the
  // 0x1000 bytes of the second create, so this works only if the first size counts.
  auto* upper = static_cast<char*>(MapViewOfFile(b, FILE_MAP_READ, 0, 0x10000, 0));
  ASSERT_NE(whole, nullptr);
  ASSERT_NE(upper, nullptr) << "the existing 128 KB size holds, not the second create's 4 KB";
  std::strcpy(whole + 0x10000, "seen across views");
  EXPECT_STREQ(upper, "seen across views");
  // The address to flush may lie anywhere inside a view and needs no alignment, unlike the address
  // given to UnmapViewOfFile.
  EXPECT_TRUE(FlushViewOfFile(whole + 5, 100));
  EXPECT_TRUE(UnmapViewOfFile(upper));
  EXPECT_TRUE(UnmapViewOfFile(whole));
  CloseHandle(b);
  CloseHandle(a);
}

TEST(Mapping, ViewOutlivesTheMappingHandle) {
  HANDLE m = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, u"zu-map-outlive");
  auto* p = static_cast<char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 4096));
  ASSERT_NE(p, nullptr);
  // From here on the view alone keeps the name and the contents alive.
  CloseHandle(m);
  p[0] = 'x';
  HANDLE again = OpenFileMappingW(FILE_MAP_READ, FALSE, u"zu-map-outlive");
  ASSERT_NE(again, nullptr) << "the view still holds the named mapping";
  auto* q = static_cast<char*>(MapViewOfFile(again, FILE_MAP_READ, 0, 0, 0));
  EXPECT_EQ(q[0], 'x');
  UnmapViewOfFile(q);
  CloseHandle(again);
  // The first view goes last: q and the second handle are already released, so this removes the
  // final reference and with it the name.
  UnmapViewOfFile(p);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(OpenFileMappingW(FILE_MAP_READ, FALSE, u"zu-map-outlive"), nullptr) << "gone with its last view";
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Mapping, UnnamedMappingsAreSeparate) {
  // Without a name there is nothing to find again, so each create makes a new section.
  HANDLE a = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr);
  HANDLE b = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr);
  auto* pa = static_cast<char*>(MapViewOfFile(a, FILE_MAP_WRITE, 0, 0, 0));
  auto* pb = static_cast<char*>(MapViewOfFile(b, FILE_MAP_WRITE, 0, 0, 0));
  pa[0] = 1;
  EXPECT_EQ(pb[0], 0) << "fresh mappings are zero-filled and separate";
  UnmapViewOfFile(pa);
  UnmapViewOfFile(pb);
  CloseHandle(a);
  CloseHandle(b);
}

TEST(Mapping, CreateErrors) {
  // A null file is a bad handle, whereas INVALID_HANDLE_VALUE means no file and so requires a
  // size. The oversized case combines to 0xFFFFFFFF00000000, more than a signed 64-bit file size
  // can hold.
  struct Case {
    const char* what;
    HANDLE file;
    DWORD protect;
    DWORD sizeHigh;
    DWORD sizeLow;
    DWORD error;
  } cases[] = {
      {"no file and no size", INVALID_HANDLE_VALUE, PAGE_READWRITE, 0, 0, ERROR_INVALID_PARAMETER},
      {"unknown protection", INVALID_HANDLE_VALUE, 0x3, 0, 4096, ERROR_INVALID_PARAMETER},
      {"no access", INVALID_HANDLE_VALUE, PAGE_NOACCESS, 0, 4096, ERROR_INVALID_PARAMETER},
      {"null file handle", nullptr, PAGE_READWRITE, 0, 4096, ERROR_INVALID_HANDLE},
      {"larger than a size can be", INVALID_HANDLE_VALUE, PAGE_READWRITE, 0xFFFFFFFF, 0, ERROR_NOT_ENOUGH_MEMORY},
  };
  for (const auto& c : cases) {
    SetLastError(0xdeadbeef);
    EXPECT_EQ(CreateFileMappingW(c.file, nullptr, c.protect, c.sizeHigh, c.sizeLow, nullptr), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
}

TEST(Mapping, ViewErrors) {
  HANDLE rw = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0x20000, nullptr);
  HANDLE ro = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 0x1000, nullptr);
  HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Offsets must be multiples of 0x10000, so 0x1000 fails before the range matters. With rw at
  // 0x20000 bytes, 0x10000 + 0x10001 ends one byte too far, and an offset of 0x20000 is aligned
  // but leaves nothing to map.
  struct Case {
    const char* what;
    HANDLE m;
    DWORD access;
    DWORD offset;
    SIZE_T bytes;
    DWORD error;
  } cases[] = {
      {"offset off the 64 KB grain", rw, FILE_MAP_READ, 0x1000, 0, ERROR_MAPPED_ALIGNMENT},
      {"past the end", rw, FILE_MAP_READ, 0x10000, 0x10001, ERROR_ACCESS_DENIED},
      {"offset at the end", rw, FILE_MAP_READ, 0x20000, 0, ERROR_ACCESS_DENIED},
      {"write view of a read-only mapping", ro, FILE_MAP_WRITE, 0, 0, ERROR_ACCESS_DENIED},
      {"not a mapping", ev, FILE_MAP_READ, 0, 0, ERROR_INVALID_HANDLE},
  };
  for (const auto& c : cases) {
    SetLastError(0xdeadbeef);
    EXPECT_EQ(MapViewOfFile(c.m, c.access, 0, c.offset, c.bytes), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  void* p = MapViewOfFile(rw, FILE_MAP_READ, 0, 0, 0);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(UnmapViewOfFile(static_cast<char*>(p) + 16)) << "not the base of a view";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
  EXPECT_TRUE(UnmapViewOfFile(p));
  SetLastError(0xdeadbeef);
  // Only the address value is used here; the memory behind p is gone.
  EXPECT_FALSE(UnmapViewOfFile(p)) << "already unmapped";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
  CloseHandle(ev);
  CloseHandle(ro);
  CloseHandle(rw);
}

// What the file family's CreateFileW puts in the table: an object with a descriptor.
struct FakeFile : zu::kernel::KernelObject {
  // The object takes ownership of the descriptor, so the tests must not close it themselves.
  explicit FakeFile(int fd) : KernelObject(zu::kernel::ObjectKind::File), fd(fd) {}
  ~FakeFile() override { ::close(fd); }
  // The mapping code knows only KernelObject, so it gets at the descriptor through this override.
  int FileDescriptor() override { return fd; }
  int fd;
};

TEST(Mapping, FileMappingsMapTheFileAndGrowIt) {
  std::string path = zu::testing::MakeTempDir("map") + "/data.bin";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(::write(fd, "hello", 5), 5);
  HANDLE file = zu::kernel::InsertHandle(std::make_shared<FakeFile>(fd));

  // Size 0 takes the file's current size, here the 5 bytes just written.
  HANDLE whole = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(whole, nullptr);
  auto* p = static_cast<const char*>(MapViewOfFile(whole, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(p, 5), "hello");
  UnmapViewOfFile(p);
  CloseHandle(whole);

  SetLastError(0xdeadbeef);
  EXPECT_EQ(CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 8192, nullptr), nullptr) << "cannot grow read-only";
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);

  // A writable mapping larger than the file extends it, from 5 to 8192 bytes, before any view
  // exists.
  HANDLE grown = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 8192, nullptr);
  ASSERT_NE(grown, nullptr);
  auto* w = static_cast<char*>(MapViewOfFile(grown, FILE_MAP_WRITE, 0, 0, 0));
  // The last byte of the new size shows that the whole grown range is mapped and backed by the
  // file.
  w[8191] = '!';
  UnmapViewOfFile(w);
  CloseHandle(grown);
  EXPECT_EQ(::lseek(fd, 0, SEEK_END), 8192);
  char last = 0;
  ASSERT_EQ(::pread(fd, &last, 1, 8191), 1);
  EXPECT_EQ(last, '!') << "writes reach the file";
  // The handle is closed only after the descriptor checks above, because destroying the FakeFile
  // closes fd.
  CloseHandle(file);

  int empty = ::open((path + ".empty").c_str(), O_RDWR | O_CREAT, 0600);
  HANDLE emptyFile = zu::kernel::InsertHandle(std::make_shared<FakeFile>(empty));
  SetLastError(0xdeadbeef);
  // Size 0 means the file's own size, and an empty file leaves nothing to map; the error differs
  // from that of a section without a size.
  EXPECT_EQ(CreateFileMappingW(emptyFile, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_INVALID);
  CloseHandle(emptyFile);
}

// A section's views (named or not) share their memory already: their flush succeeds without waiting for a disk.
// A mapped file's flush writes to it. Addresses outside every view fail either way.
TEST(Mapping, FlushWritesOnlyMappedFiles) {
  std::string path = zu::testing::MakeTempDir("map-flush") + "/data.bin";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);
  // The file starts at half the size of the mappings, so creating the first file mapping grows it
  // to 8192 bytes.
  ASSERT_EQ(::ftruncate(fd, 4096), 0);
  HANDLE file = zu::kernel::InsertHandle(std::make_shared<FakeFile>(fd));
  struct Case {
    const char* what;
    HANDLE mapping;
    bool ofFile;
  } cases[] = {
      {"named section", CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8192, u"zu-map-flush"),
       false},
      {"unnamed section", CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8192, nullptr), false},
      {"named file mapping", CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 8192, u"zu-map-flush-file"), true},
      {"unnamed file mapping", CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 8192, nullptr), true},
  };
  for (const auto& c : cases) {
    ASSERT_NE(c.mapping, nullptr) << c.what;
    auto* p = static_cast<char*>(MapViewOfFile(c.mapping, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(p, nullptr) << c.what;
    // The text goes into the second half of the view, so the checks below use addresses that are
    // not the base.
    std::strcpy(p + 4096, c.what);
    EXPECT_EQ(zu::kernel::FlushOfViewReachesAFile(p + 4100), c.ofFile) << c.what;
    EXPECT_TRUE(FlushViewOfFile(p + 4096, 32)) << c.what;
    EXPECT_TRUE(FlushViewOfFile(p, 0)) << c.what << ": to the end of the view";
    // These are the first address after the view, the last one before it, and null. Each view is
    // unmapped before the next case, so no other view from this loop lies next to it.
    for (const char* outside : {p + 8192, p - 1, static_cast<char*>(nullptr)}) {
      SetLastError(0xdeadbeef);
      EXPECT_FALSE(FlushViewOfFile(outside, 1)) << c.what;
      EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS) << c.what;
      EXPECT_FALSE(zu::kernel::FlushOfViewReachesAFile(outside)) << c.what;
    }
    if (c.ofFile) {
      // One byte less than the array is read, so the zero-initialised last byte still ends the
      // string.
      char back[32] = {};
      ASSERT_GT(::pread(fd, back, sizeof back - 1, 4096), 0);
      EXPECT_STREQ(back, c.what) << "the flushed bytes are in the file";
    }
    UnmapViewOfFile(p);
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(FlushViewOfFile(p, 1)) << c.what << ": unmapped";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
    CloseHandle(c.mapping);
  }
  // The descriptor has to stay open until here, since the file cases read it back inside the loop.
  CloseHandle(file);
}

}  // namespace
