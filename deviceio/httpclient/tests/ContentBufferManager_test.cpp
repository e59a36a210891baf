/*
 * Exercises the store that collects a body, in its two modes. Mode 0 keeps everything in a single
 * growing buffer that is read in place or drained with ReadData, and mode 1 cuts the content into
 * buffers of a fixed size that RemoveContent hands out in order. Initialize picks the mode and the
 * size and comes before any content is added. The growth tests follow the buffer size after each
 * addition, because a body arrives in many small pieces and the number of reallocations matters.
 */
#include "deviceio/httpclient/ContentBufferManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using ZuIOStack::CContentBufferManager;
using ZuIOStack::SContentBuffer;

// The record points into the string and owns nothing, so the string must outlive the call it is
// passed to.
SContentBuffer Record(std::string& s) {
  return {reinterpret_cast<unsigned char*>(s.data()), static_cast<DWORD>(s.size()), static_cast<DWORD>(s.size())};
}

TEST(ContentBuffers, ChunksOfFourFromTenBytes) {
  CContentBufferManager m;
  ASSERT_EQ(m.Initialize(1, 4), 0u);
  std::string data = "0123456789";
  SContentBuffer r = Record(data);
  ASSERT_EQ(m.AddContent(&r), 0u);
  EXPECT_EQ(m.GetContentBufferUsed(), 10u);
  // Three buffers of 4, 4 and 2 bytes exist now; the one at the top, which leaves first, is full.
  EXPECT_TRUE(m.IsTopBufferFull());
  const char* expected[] = {"0123", "4567", "89"};
  for (const char* e : expected) {
    SContentBuffer out;
    ASSERT_EQ(m.RemoveContent(&out), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.pBuffer), out.ulUsed), e);
    // A removed buffer belongs to the receiver, who has to free it.
    m.FreeContentBuffer(&out);
  }
  EXPECT_EQ(m.GetContentBufferUsed(), 0u);
}

// Mode 0 grows to twice its size, or to what is needed when that is more, and doubles no further than the
// ceiling: the size after each addition, from an initial size.
TEST(ContentBuffers, OneBufferGrowsToTwiceItsSizeOrWhatIsNeeded) {
  const struct {
    const char* name;
    // 0xFFFFFFFF, the largest DWORD, stands for no ceiling in practice.
    DWORD initial, ceiling;
    // For example 60, 60 and 81 bytes into 100: 120 needed gives 200, then 201 needed gives 400.
    // With a ceiling of 150, 120 needed gives 150 and not 200, while 200 needed gives 200, since
    // the ceiling limits the spare room and not the content.
    std::vector<DWORD> adds, sizes;
  } cases[] = {
      {"room left: no growth", 100, 0xFFFFFFFF, {60, 40}, {100, 100}},
      {"60 and 60 into 100: doubled", 100, 0xFFFFFFFF, {60, 60}, {100, 200}},
      {"doubling again", 100, 0xFFFFFFFF, {60, 60, 81}, {100, 200, 400}},
      {"more than twice needed: exactly that", 100, 0xFFFFFFFF, {60, 300}, {100, 360}},
      {"no initial buffer: the first addition exactly", 0, 0xFFFFFFFF, {3, 1}, {3, 6}},
      {"the ceiling stops the doubling", 100, 150, {60, 60}, {100, 150}},
      {"past the ceiling: what is needed", 100, 150, {100, 100}, {100, 200}},
  };
  for (const auto& c : cases) {
    CContentBufferManager m;
    ASSERT_EQ(m.Initialize(0, c.initial), 0u) << c.name;
    m.SetGrowthCeiling(c.ceiling);
    DWORD ulUsed = 0;
    for (size_t i = 0; i < c.adds.size(); ++i) {
      // Each addition has its own letter, so a misplaced one shows. The string is gone before the
      // content is compared, so the manager must have copied the bytes.
      std::string data(c.adds[i], static_cast<char>('a' + i));
      SContentBuffer r = Record(data);
      ASSERT_EQ(m.AddContent(&r), 0u) << c.name;
      ulUsed += c.adds[i];
      EXPECT_EQ(m.GetBufferSize(), c.sizes[i]) << c.name << ", addition " << i;
    }
    EXPECT_EQ(m.GetContentBufferUsed(), ulUsed) << c.name;
    std::string expected;
    for (size_t i = 0; i < c.adds.size(); ++i) expected += std::string(c.adds[i], static_cast<char>('a' + i));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.GetContentBuffer()), ulUsed), expected) << c.name;
  }
}

// A 12 MB body arriving in socket-sized pieces: the buffer is reallocated a logarithmic number of times and every
// byte ends up where it was added.
TEST(ContentBuffers, ALargeBodyInSmallPiecesGrowsGeometricallyAndStaysIntact) {
  CContentBufferManager m;
  ASSERT_EQ(m.Initialize(0, 4095), 0u);
  const DWORD ulTotal = 12u * 1024 * 1024;
  const DWORD ulPiece = 4095;
  std::string piece(ulPiece, '\0');
  int iGrowths = 0;
  DWORD ulAdded = 0;
  while (ulAdded < ulTotal) {
    // 3072 full pieces, then a last one of 3072 bytes.
    const DWORD ulThis = std::min(ulPiece, ulTotal - ulAdded);
    // The pattern repeats every 251 bytes, which does not divide 4095, so a piece stored one piece
    // too early or late does not match.
    for (DWORD i = 0; i < ulThis; ++i) piece[i] = static_cast<char>((ulAdded + i) * 7 % 251);
    SContentBuffer r{reinterpret_cast<unsigned char*>(piece.data()), ulThis, ulThis};
    const DWORD ulBefore = m.GetBufferSize();
    ASSERT_EQ(m.AddContent(&r), 0u);
    if (m.GetBufferSize() != ulBefore) ++iGrowths;
    ulAdded += ulThis;
  }
  // 4095 doubled up to the first size of at least 12 MiB: 4095 << 12 = 16 MiB - 4 KiB, 12 growths.
  EXPECT_EQ(iGrowths, 12);
  EXPECT_EQ(m.GetBufferSize(), 4095u << 12);
  ASSERT_EQ(m.GetContentBufferUsed(), ulTotal);
  ASSERT_GE(m.GetBufferSize(), ulTotal);
  const unsigned char* pContent = m.GetContentBuffer();
  ASSERT_NE(pContent, nullptr);
  DWORD ulWrong = 0;
  // Mismatches are counted and checked once, which spares twelve million separate expectations.
  for (DWORD i = 0; i < ulTotal; ++i) ulWrong += pContent[i] != static_cast<unsigned char>(i * 7 % 251);
  EXPECT_EQ(ulWrong, 0u);
}

TEST(ContentBuffers, EdgeCodes) {
  CContentBufferManager m;
  ASSERT_EQ(m.Initialize(0, 0), 0u);
  EXPECT_EQ(m.GetContentBuffer(), nullptr);
  std::string data = "abc";
  SContentBuffer r = Record(data);
  r.ulUsed = 0;
  // The used count decides, not the allocated size: the buffer is there, but none of it is in use.
  EXPECT_EQ(m.AddContent(&r), CContentBufferManager::kNothingToDo);
  EXPECT_EQ(m.AddContent(nullptr), CContentBufferManager::kNoData);
  r.ulUsed = 3;
  ASSERT_EQ(m.AddContent(&r), 0u);
  EXPECT_EQ(m.GetBufferSize(), 3u) << "the first addition allocates exactly its bytes";
  ASSERT_EQ(m.Initialize(1, 0), 0u);
  EXPECT_EQ(m.AddContent(&r), CContentBufferManager::kNoChunkSize);
  // Initialize accepts an unknown mode; AddContent is the call that reports it.
  ASSERT_EQ(m.Initialize(7, 4), 0u);
  EXPECT_EQ(m.AddContent(&r), CContentBufferManager::kWrongMode);
  // The three bytes stored earlier went with the new Initialize, and the refused additions stored
  // nothing.
  EXPECT_EQ(m.GetContentBufferUsed(), 0u);
}

TEST(ContentBuffers, ReadDataTakesAndEmpties) {
  CContentBufferManager m;
  m.Initialize(0, 0);
  std::string data = "hello";
  SContentBuffer r = Record(data);
  m.AddContent(&r);
  unsigned char out[8];
  DWORD n = 0;
  ASSERT_EQ(m.ReadData(out, 3, &n), 0u);
  EXPECT_EQ(n, 3u);
  // Asking for more than is left is no error: the call succeeds and the count says 2.
  ASSERT_EQ(m.ReadData(out + 3, 3, &n), 0u);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 5), "hello");
  EXPECT_EQ(m.GetContentBufferUsed(), 0u);
}

}  // namespace
