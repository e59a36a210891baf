/*
 * Tests the IStream that CreateStreamOnHGlobal puts over a global memory block. The tests write,
 * seek and resize, then compare the whole content through ReadAll and the length through
 * StreamSize. A stream has a position of its own while its clones share the block, so many
 * expected values depend on where the previous call left the position. The tests also follow the
 * block's ownership: it is freed with the last stream or left to the caller, depending on the flag
 * given at creation.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/com/Com.h"
#include "platform/kernel/Memory.h"

namespace {

LARGE_INTEGER Move(LONGLONG n) {
  LARGE_INTEGER li;
  li.QuadPart = n;
  return li;
}
ULARGE_INTEGER Size(ULONGLONG n) {
  ULARGE_INTEGER u;
  u.QuadPart = n;
  return u;
}

// STATFLAG_NONAME asks for no name, so there is no string for the caller to free.
ULONGLONG StreamSize(IStream* s) {
  STATSTG st;
  EXPECT_EQ(s->Stat(&st, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(st.type, STGTY_STREAM);
  EXPECT_EQ(st.pwcsName, nullptr);
  return st.cbSize.QuadPart;
}

// Rewinds first and leaves the position after the last byte read, so a following Write appends.
// Content has to fit into the 256 bytes of one Read.
std::string ReadAll(IStream* s) {
  EXPECT_EQ(s->Seek(Move(0), STREAM_SEEK_SET, nullptr), S_OK);
  char buf[256];
  ULONG got = 0;
  EXPECT_EQ(s->Read(buf, sizeof buf, &got), S_OK);
  return std::string(buf, got);
}

TEST(MemoryStream, WriteReadSeekAndGrow) {
  IStream* s = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
  EXPECT_EQ(StreamSize(s), 0u);
  ULONG n = 0;
  ASSERT_EQ(s->Write("page one", 8, &n), S_OK);
  EXPECT_EQ(n, 8u);
  EXPECT_EQ(StreamSize(s), 8u);

  ULARGE_INTEGER at;
  // Three back from the end of 8 bytes is position 5, the start of "one".
  ASSERT_EQ(s->Seek(Move(-3), STREAM_SEEK_END, &at), S_OK);
  EXPECT_EQ(at.QuadPart, 5u);
  // Four bytes at position 5 overwrite "one" and add one more, so the size goes from 8 to 9.
  ASSERT_EQ(s->Write("ONE!", 4, &n), S_OK);
  EXPECT_EQ(ReadAll(s), "page ONE!");

  // A short read at the end succeeds with what there is.
  ASSERT_EQ(s->Seek(Move(7), STREAM_SEEK_SET, nullptr), S_OK);
  char buf[16];
  ASSERT_EQ(s->Read(buf, sizeof buf, &n), S_OK);
  // Of 9 bytes, 2 remain after position 7; the next read finds none and still returns S_OK.
  EXPECT_EQ(n, 2u);
  ASSERT_EQ(s->Read(buf, sizeof buf, &n), S_OK);
  EXPECT_EQ(n, 0u);

  // Writing past the end fills the gap with zeroes.
  ASSERT_EQ(s->Seek(Move(12), STREAM_SEEK_SET, nullptr), S_OK);
  EXPECT_EQ(StreamSize(s), 9u) << "seeking alone does not grow";
  ASSERT_EQ(s->Write("x", 1, &n), S_OK);
  // The write at 12 leaves bytes 9 to 11 as zeroes and makes 13 in all. The length is given
  // because the literal contains zero characters.
  EXPECT_EQ(ReadAll(s), std::string("page ONE!\0\0\0x", 13));
  EXPECT_EQ(s->Release(), 0u);
}

// The calls run inside the table's initializer, from top to bottom on one stream, and the loop
// only compares the stored results. A new row therefore sees the state that the rows above it
// left.
TEST(MemoryStream, ErrorsTable) {
  IStream* s = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
  // With 3 bytes in the stream, the seek to 4 before the end would land at -1. The 4 GB rows use
  // 0x100000000, the first value that does not fit into 32 bits.
  ASSERT_EQ(s->Write("abc", 3, nullptr), S_OK);
  ULARGE_INTEGER at;
  struct Case {
    const char* name;
    HRESULT got;
    HRESULT expected;
  } cases[] = {
      {"seek before the start", s->Seek(Move(-1), STREAM_SEEK_SET, &at), STG_E_INVALIDFUNCTION},
      {"seek back too far", s->Seek(Move(-4), STREAM_SEEK_END, &at), STG_E_INVALIDFUNCTION},
      {"seek with a bad origin", s->Seek(Move(0), 7, &at), STG_E_INVALIDFUNCTION},
      {"seek beyond 4 GB", s->Seek(Move(0x100000000ll), STREAM_SEEK_SET, &at), STG_E_INVALIDFUNCTION},
      {"size beyond 4 GB", s->SetSize(Size(0x100000000ull)), STG_E_MEDIUMFULL},
      {"read into null", s->Read(nullptr, 1, nullptr), STG_E_INVALIDPOINTER},
      {"write from null", s->Write(nullptr, 1, nullptr), STG_E_INVALIDPOINTER},
      {"stat into null", s->Stat(nullptr, 0), STG_E_INVALIDPOINTER},
      {"copy to null", s->CopyTo(nullptr, Size(1), nullptr, nullptr), STG_E_INVALIDPOINTER},
      {"region lock", s->LockRegion(Size(0), Size(1), LOCK_WRITE), STG_E_INVALIDFUNCTION},
      {"commit", s->Commit(STGC_DEFAULT), S_OK},
      {"revert", s->Revert(), S_OK},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
  EXPECT_EQ(ReadAll(s), "abc") << "failures change nothing";
  s->Release();
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, nullptr), E_INVALIDARG);
}

TEST(MemoryStream, WrapsACallersBlockAndHandsItBack) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 5);
  ASSERT_NE(h, nullptr);
  std::memcpy(GlobalLock(h), "hello", 5);
  GlobalUnlock(h);

  IStream* s = nullptr;
  // FALSE leaves the block with the caller, who has to free it after the stream is gone.
  ASSERT_EQ(CreateStreamOnHGlobal(h, FALSE, &s), S_OK);
  EXPECT_EQ(StreamSize(s), 5u) << "the block's size is the stream's";
  EXPECT_EQ(ReadAll(s), "hello");
  // ReadAll left the position at 5, so the 6 bytes are appended and the block grows to 11.
  ASSERT_EQ(s->Write(" world", 6, nullptr), S_OK);
  HGLOBAL back = nullptr;
  ASSERT_EQ(GetHGlobalFromStream(s, &back), S_OK);
  EXPECT_EQ(back, h) << "a moveable block keeps its handle when it grows";
  EXPECT_EQ(GlobalSize(back), 11u);
  EXPECT_EQ(std::string(static_cast<char*>(GlobalLock(back)), 11), "hello world");
  GlobalUnlock(back);
  s->Release();
  EXPECT_EQ(GlobalSize(h), 11u) << "without delete-on-release the block stays the caller's";
  // GlobalFree returns null on success and the handle itself on failure.
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(MemoryStream, SetSizeShrinksAndGrowsWithZeroes) {
  IStream* s = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
  ASSERT_EQ(s->Write("abcdef", 6, nullptr), S_OK);
  ASSERT_EQ(s->SetSize(Size(2)), S_OK);
  EXPECT_EQ(ReadAll(s), "ab");
  ASSERT_EQ(s->SetSize(Size(4)), S_OK);
  // The bytes after "ab" must be zeroes and not the old "cd", which shrinking to 2 discarded.
  EXPECT_EQ(ReadAll(s), std::string("ab\0\0", 4));
  ASSERT_EQ(s->SetSize(Size(0)), S_OK);
  EXPECT_EQ(StreamSize(s), 0u);
  s->Release();
}

TEST(MemoryStream, ClonesShareBytesNotPositions) {
  IStream* s = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
  ASSERT_EQ(s->Write("0123456789", 10, nullptr), S_OK);
  ASSERT_EQ(s->Seek(Move(4), STREAM_SEEK_SET, nullptr), S_OK);
  IStream* c = nullptr;
  ASSERT_EQ(s->Clone(&c), S_OK);
  char buf[2];
  ULONG n = 0;
  ASSERT_EQ(c->Read(buf, 2, &n), S_OK);
  EXPECT_EQ(std::string(buf, n), "45") << "the clone starts at the original's position";
  ASSERT_EQ(s->Read(buf, 2, &n), S_OK);
  EXPECT_EQ(std::string(buf, n), "45") << "the original's position did not move";
  // The clone read positions 4 and 5, so it writes at 6 and replaces "67". The original sees the
  // change because both use one block.
  ASSERT_EQ(c->Write("XY", 2, nullptr), S_OK);
  EXPECT_EQ(ReadAll(s), "012345XY89");
  // The original goes first, to show that the block does not depend on the stream that created it.
  s->Release();
  EXPECT_EQ(ReadAll(c), "012345XY89") << "the block lives while a clone does";
  HGLOBAL h = nullptr;
  // The handle is fetched while the clone is alive, so that the freed block can be probed
  // afterwards.
  EXPECT_EQ(GetHGlobalFromStream(c, &h), S_OK);
  c->Release();
  // A marker value, so the check below shows that GlobalSize itself set the error.
  SetLastError(0xdeadbeef);
  EXPECT_EQ(GlobalSize(h), 0u) << "freed with the last stream";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(MemoryStream, CopyToAnotherStream) {
  IStream* a = nullptr;
  IStream* b = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &a), S_OK);
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &b), S_OK);
  ASSERT_EQ(a->Write("fax image", 9, nullptr), S_OK);
  ASSERT_EQ(a->Seek(Move(4), STREAM_SEEK_SET, nullptr), S_OK);
  ULARGE_INTEGER read, written;
  // Copying starts at the source's position: from 4 of 9 bytes there are 5 left, and asking for
  // 100 is no error.
  ASSERT_EQ(a->CopyTo(b, Size(100), &read, &written), S_OK);
  EXPECT_EQ(read.QuadPart, 5u);
  EXPECT_EQ(written.QuadPart, 5u);
  EXPECT_EQ(ReadAll(b), "image");
  a->Release();
  b->Release();
}

TEST(MemoryStream, BadHandlesAndForeignStreams) {
  // Non-null start values here and for h below make the null checks prove that failing calls clear
  // their output.
  IStream* s = reinterpret_cast<IStream*>(1);
  EXPECT_EQ(CreateStreamOnHGlobal(reinterpret_cast<HGLOBAL>(0x1234), FALSE, &s), E_INVALIDARG);
  EXPECT_EQ(s, nullptr);
  HGLOBAL h = reinterpret_cast<HGLOBAL>(1);
  EXPECT_EQ(GetHGlobalFromStream(nullptr, &h), E_INVALIDARG);
  EXPECT_EQ(h, nullptr);
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
  EXPECT_EQ(GetHGlobalFromStream(s, nullptr), E_INVALIDARG);
  ISequentialStream* seq = nullptr;
  ASSERT_EQ(s->QueryInterface(IID_ISequentialStream, reinterpret_cast<void**>(&seq)), S_OK);
  seq->Release();
  s->Release();
}

}  // namespace
