/*
 * Feeds generated one-bit pages to the fax encoder and checks the streams against libtiff, fixed
 * bytes and checksums. Encode is the shared path: it sets the image record and the parameters,
 * starts the transform, asks for the buffer sizes, passes one row a call and ends the page with an
 * empty call. The peer and byte tests judge its stream directly, while the refusal and chain tests
 * take it as the reference for a stream made another way. The contract tests bypass it and call
 * the transform themselves, to reach states and arguments it does not produce. The last tests run
 * the encoder as a stage of a TransformChain, fed in chunks that ignore row ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "printpath/imagepipeline/BitmapDecodeTransform.h"
#include "printpath/imagepipeline/FaxEncodeTransform.h"
#include "printpath/imagepipeline/LittleEndian.h"
#include "printpath/imagepipeline/TransformChain.h"
#include "printpath/testing/FaxPages.h"
#include "printpath/testing/LibtiffFax.h"
#include "printpath/imagepipeline/tests/Md5.h"

namespace ZuImagePipeline {
namespace {

using faxtest::Coding;
using faxtest::Page;
using Bytes = std::vector<uint8_t>;

// Resolutions count in units of 1/kOneDpi dots per inch, so a test can go just below a threshold:
// 150 * kOneDpi - 1 is the largest value under 150 dpi.
constexpr LONG k100Dpi = 100 * kOneDpi;
constexpr LONG k200Dpi = 200 * kOneDpi;

BYTE CodingValue(Coding coding) {
  switch (coding) {
    case Coding::kMH:
      return kFaxCodingMH;
    case Coding::kMR:
      return kFaxCodingMR;
    case Coding::kMMR:
      return kFaxCodingMMR;
  }
  // Reached only for a value outside the enumerators. The encoder accepts 0xFF and codes nothing,
  // so a wrong value would show up as an empty stream and not as a refused configuration.
  return 0xFF;
}

// The horizontal resolution is fixed because only the vertical one is varied here: it chooses the
// period of MR. The height is left unknown, so the encoder has to learn the end of the page from
// the empty call and not from the record.
ImageInfo OneBitInfo(uint32_t width, LONG yResolution = k200Dpi) {
  ImageInfo info;
  info.m_lWidth = static_cast<LONG>(width);
  info.m_lBitsPerPixel = 1;
  info.m_lComponents = 1;
  info.m_lXResolution = k200Dpi;
  info.m_lYResolution = yResolution;
  info.m_lHeight = kUnknownHeight;
  return info;
}

// The transform, configured and started.
std::unique_ptr<CFaxEncodeTransform> Started(uint32_t width, BYTE coding, LONG yResolution = k200Dpi,
                                             WORD minLineBits = 16) {
  auto t = std::make_unique<CFaxEncodeTransform>();
  // Slot 0 carries the coding and slot 2 the minimum length of a coded row in bits. The slots not
  // listed are zero.
  ULONGLONG params[kParameterSlots] = {coding, 0x12345678, minLineBits};
  // Record and parameters must both be in place before Start, which fails without the record, and
  // neither may be set again afterwards. Any refusal gives a null pointer, which callers have to
  // test before use.
  if (t->SetInputImageInfo(OneBitInfo(width, yResolution)) != kStatusDone) return nullptr;
  if (t->SetParameters(params) != kStatusDone) return nullptr;
  DWORD consumed = 0, next = 0;
  ImageInfo in, out;
  // Success here is kStatusReady, not the kStatusDone that the two configuring calls return.
  if (t->Start(0, nullptr, &consumed, &next, &in, &out) != kStatusReady) return nullptr;
  return t;
}

// Codes a page row by row, calling the transform as the driver does, and checks every call's contract: nothing
// is written past the capacity given, which is the strip it asked for plus cbRoom.
::testing::AssertionResult Encode(const Page& page, BYTE coding, Bytes* pStream, LONG yResolution = k200Dpi,
                                  WORD minLineBits = 16, DWORD cbRoom = 0) {
  auto t = Started(page.width, coding, yResolution, minLineBits);
  if (!t) return ::testing::AssertionFailure() << "configuration refused";
  DWORD cbIn = 0, cbOut = 0;
  // The encoder's input strip must be exactly one packed row, the width rounded up to whole bytes:
  // 1001 pixels make 126 bytes. The loop below relies on this when it passes cbIn bytes from
  // page.Row(y).
  if (t->GetBufferSizes(&cbIn, &cbOut) != kStatusDone || cbIn != page.RowBytes()) {
    return ::testing::AssertionFailure() << "buffer sizes";
  }
  constexpr size_t kGuard = 16;
  // The room counts as part of the capacity told to the encoder, and the guard lies behind both. A
  // store into the room is therefore allowed, and one past it is caught.
  const DWORD cbCapacity = cbOut + cbRoom;
  Bytes out(cbCapacity + kGuard, 0xA5);
  pStream->clear();
  // Runs once more than there are rows: the extra pass hands over no input, which ends the page. A
  // page of height 0 makes only that call and still gives an end-of-page sequence in MH and MR.
  for (uint32_t y = 0; y <= page.height; ++y) {
    const bool end = y == page.height;
    DWORD consumed = 0, next = 0, produced = 0, pos = 0;
    const TransformStatus status = t->ProcessStrip(end ? 0 : cbIn, end ? nullptr : page.Row(y), &consumed, &next,
                                                   cbCapacity, out.data(), &produced, &pos);
    const TransformStatus want = end ? kStatusDone : kStatusRow;
    if (status != want) return ::testing::AssertionFailure() << "row " << y << ": status " << status;
    // The position reported is where this call's bytes belong in the whole stream, so it must
    // equal what has been gathered so far, before this call's output is appended.
    if (pos != pStream->size()) return ::testing::AssertionFailure() << "row " << y << ": output position " << pos;
    // The next input position is absolute. With rows of 216 bytes it is 216 after row 0 and 432
    // after row 1, and the closing call leaves it at height * 216 since it consumes nothing.
    if (consumed != (end ? 0 : cbIn) || next != (end ? y : y + 1) * cbIn) {
      return ::testing::AssertionFailure() << "row " << y << ": consumed " << consumed << " next " << next;
    }
    // Checked after each call and not once at the end, so that a failure names the row which
    // overran.
    if (Bytes(out.end() - kGuard, out.end()) != Bytes(kGuard, 0xA5)) {
      return ::testing::AssertionFailure() << "row " << y << ": written past the capacity";
    }
    pStream->insert(pStream->end(), out.begin(), out.begin() + produced);
  }
  return ::testing::AssertionSuccess();
}

// Test pages, read back through libtiff.

std::vector<Page> PeerPages() {
  // The order and content of this list are part of the expected checksums below: adding, removing
  // or moving a page changes the sum of each mode.
  std::vector<Page> pages;
  // The widths cover whole and partly filled last bytes as well as long runs. A blank row of 2600
  // needs the 2560 make-up code once, and one of 5123 needs it twice and ends with a run of 3.
  for (uint32_t width : {1728u, 2592u, 1u, 7u, 13u, 1001u, 2600u, 5123u}) {
    const std::string w = std::to_string(width);
    pages.push_back(faxtest::BlankPage("blank " + w, width, 5));
    pages.push_back(faxtest::BlankPage("black " + w, width, 5, true));
    pages.push_back(faxtest::LinesPage("lines " + w, width, 24));
    pages.push_back(faxtest::RandomPage("random " + w, width, 12, width));
    pages.push_back(faxtest::RandomPage("sparse random " + w, width, 12, width + 1, 8));
  }
  // 1731 is 216 bytes and three bits, so text and halftone rows are also coded with a partly used
  // last byte.
  for (uint32_t width : {1728u, 2592u, 1731u}) {
    pages.push_back(faxtest::TextPage("text " + std::to_string(width), width, 200));
    pages.push_back(faxtest::HalftonePage("halftone " + std::to_string(width), width, 16));
  }
  return pages;
}

// Every page decodes in libtiff to its source bits, and the streams of each mode keep their bytes: the sum of
// all pages' streams of a mode, in page order.
TEST(FaxEncodePeer, LibtiffDecodesEveryPageToTheSourceBits) {
  struct Mode {
    Coding coding;
    LONG yResolution;
    const char* md5;
  };
  // MR appears twice because its share of 2-D rows depends on the vertical resolution: K is 2 at
  // 100 dpi and 4 at 200 dpi, which gives different streams for the same page.
  const Mode modes[] = {{Coding::kMH, k200Dpi, "450606e2f70b8fcddfc39b7827f75f89"},
                        {Coding::kMR, k100Dpi, "b618e3b470a8014f9814747f2d9d471e"},
                        {Coding::kMR, k200Dpi, "932161efbeea2a1cdf5e70131e37f0a0"},
                        {Coding::kMMR, k200Dpi, "8a9f16f510186e04f3933908bdc50764"}};
  // One running sum per mode, index for index with modes, kept across all pages. Each sum
  // therefore covers the streams joined in page order.
  std::vector<pipetest::Md5> sums(std::size(modes));
  for (const Page& page : PeerPages()) {
    // Bits behind the width in a row's last byte are no pixels and are not coded, so the decoded
    // rows are compared with the masked page while the encoder gets the unmasked one. At width 13
    // that concerns three bits.
    const Page expected = page.Masked();
    for (size_t m = 0; m < std::size(modes); ++m) {
      const Mode& mode = modes[m];
      SCOPED_TRACE(page.name + " " + faxtest::CodingName(mode.coding) + " at " +
                   std::to_string(mode.yResolution / kOneDpi) + " dpi");
      Bytes stream;
      ASSERT_TRUE(Encode(page, CodingValue(mode.coding), &stream, mode.yResolution));
      // Width and height come from the page because the encoder's output is a bare stream of
      // codes, with no header to tell them.
      const faxtest::DecodeResult decoded = faxtest::DecodeWithLibtiff(stream, mode.coding, page.width, page.height);
      EXPECT_TRUE(decoded.ok) << decoded.diagnostics;
      EXPECT_TRUE(decoded.rows == expected.rows) << "decoded rows differ from the source";
      sums[m].Add(stream);
    }
  }
  for (size_t m = 0; m < std::size(modes); ++m) {
    EXPECT_EQ(modes[m].md5, sums[m].Hex()) << faxtest::CodingName(modes[m].coding) << " at "
                                           << modes[m].yResolution / kOneDpi << " dpi";
  }
}

// The coder writes in place when the strip has room behind the worst case for its word stores, and aside
// otherwise: both give the same bytes, with the strip exactly as asked, a little larger, or larger still.
TEST(FaxEncodePeer, TheStreamDoesNotDependOnTheRoomInTheStrip) {
  for (const Page& page : PeerPages()) {
    for (Coding coding : {Coding::kMH, Coding::kMR, Coding::kMMR}) {
      SCOPED_TRACE(page.name + " " + faxtest::CodingName(coding));
      Bytes exact;
      // Room 0 gives the encoder exactly the strip it asked for, which makes this stream the
      // reference for the larger strips.
      ASSERT_TRUE(Encode(page, CodingValue(coding), &exact));
      for (DWORD room : {7u, 8u, 4096u}) {
        Bytes roomy;
        ASSERT_TRUE(Encode(page, CodingValue(coding), &roomy, k200Dpi, 16, room));
        EXPECT_TRUE(roomy == exact) << "with " << room << " bytes of room";
      }
    }
  }
}

TEST(FaxEncodePeer, HelperFailsOnEveryLibtiffComplaint) {
  // The peer check is only as good as its ear for libtiff: a damaged stream must not pass.
  const Page page = faxtest::RandomPage("random", 1728, 8, 3);
  Bytes stream;
  ASSERT_TRUE(Encode(page, kFaxCodingMH, &stream));
  // The first half keeps whole rows at its start but loses later ones and the end of the page, so
  // the decoder runs out of data.
  const Bytes cut(stream.begin(), stream.begin() + stream.size() / 2);
  Bytes corrupt = stream;
  // Inverts one byte a third of the way in, among the coded rows and well before the end-of-page
  // codes, so that the damage hits run codes.
  corrupt[corrupt.size() / 3] ^= 0xFF;
  struct Case {
    const char* name;
    const Bytes* stream;
    uint32_t height;
  };
  // The last case leaves the stream intact and asks for nine rows where eight were coded, so a
  // decoder that merely stops early must also count as failed.
  const Case cases[] = {{"stream cut in half", &cut, 8}, {"bits flipped", &corrupt, 8}, {"rows missing", &stream, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const faxtest::DecodeResult decoded = faxtest::DecodeWithLibtiff(*c.stream, Coding::kMH, page.width, c.height);
    EXPECT_FALSE(decoded.ok);
    EXPECT_FALSE(decoded.diagnostics.empty());
  }
}

// Fixed byte sequences.

Bytes BitsToBytes(const std::string& bits) {
  // The first character becomes the top bit of byte 0, and unused bits of the last byte stay zero,
  // as the encoder pads. The 44 bits of the black run of 2600 thus make six bytes with four zero
  // bits at the end.
  Bytes out((bits.size() + 7) / 8, 0);
  for (size_t i = 0; i < bits.size(); ++i) {
    if (bits[i] == '1') out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
  }
  return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// One row of up to eight pixels.
Page RowPage(uint32_t width, uint8_t bits) {
  // The row fits one byte, with the leftmost pixel in the top bit: 0x80 sets only the first pixel
  // black.
  Page p = faxtest::BlankPage("", width, 1);
  p.rows[0] = bits;
  return p;
}

// Six EOL codes of twelve bits, eleven zeros and a one, fill 72 bits, which is exactly these nine
// bytes.
const Bytes kMHEndOfPage = {0x00, 0x10, 0x01, 0x00, 0x10, 0x01, 0x00, 0x10, 0x01};
// In MR each of the six EOLs carries a tag bit of 1, so the sequence has 6 * 13 = 78 bits and ends
// with two zero bits of padding in the tenth byte.
const Bytes kMREndOfPage = {0x00, 0x18, 0x00, 0xC0, 0x06, 0x00, 0x30, 0x01, 0x80, 0x0C};

TEST(FaxEncodeBytes, KnownStreams) {
  struct Case {
    const char* name;
    Page page;
    BYTE coding;
    WORD minLineBits;
    Bytes expected;
  };
  // EOL (12 bits), white make-up 1728 (010011011) and white 0 (00110101) are 29 bits, and three
  // zero bits fill the fourth byte.
  const Bytes whiteRow = {0x00, 0x14, 0xD9, 0xA8};
  // A minimum row length is reached with zero bytes behind the codes, rounded up to whole bytes:
  // the white row has 32 bits, so a minimum of 33 adds one byte and 64 adds four. MMR has no EOL
  // between rows: eight white rows are eight V0 bits, 0xFF, followed by the 24-bit EOFB. An
  // unknown coding is accepted and each call succeeds, but no bytes come out, not even an end of
  // page.
  const Case cases[] = {
      {"MH white 1728 row", faxtest::BlankPage("", 1728, 1), kFaxCodingMH, 16, Concat({whiteRow, kMHEndOfPage})},
      {"MH white row, minimum 64 bits", faxtest::BlankPage("", 1728, 1), kFaxCodingMH, 64,
       Concat({whiteRow, Bytes(4, 0), kMHEndOfPage})},
      {"MH white row, minimum 33 bits", faxtest::BlankPage("", 1728, 1), kFaxCodingMH, 33,
       Concat({whiteRow, Bytes(1, 0), kMHEndOfPage})},
      {"MH empty page", faxtest::BlankPage("", 1728, 0), kFaxCodingMH, 16, kMHEndOfPage},
      {"MR empty page", faxtest::BlankPage("", 1728, 0), kFaxCodingMR, 16, kMREndOfPage},
      {"MMR eight white rows", faxtest::BlankPage("", 1728, 8), kFaxCodingMMR, 16, {0xFF, 0x00, 0x10, 0x01}},
      // EOL, white 0, extended make-up 2560, black 40.
      {"MH black run of 2600", faxtest::BlankPage("", 2600, 1, true), kFaxCodingMH, 16,
       Concat({BitsToBytes("000000000001"
                           "00110101"
                           "000000011111"
                           "000001101100"),
               kMHEndOfPage})},
      // Extended make-up 1792 and white 8, then black 0 is not written: the row ends white.
      {"MH white run of 1800", faxtest::BlankPage("", 1800, 1), kFaxCodingMH, 16,
       Concat({BitsToBytes("000000000001"
                           "00000001000"
                           "10011"),
               kMHEndOfPage})},
      // Horizontal mode with white 0 and black 1 against the white reference, V0 for the white end, EOFB.
      {"MMR black first pixel", RowPage(8, 0x80), kFaxCodingMMR, 16,
       BitsToBytes("001"
                   "00110101"
                   "010"
                   "1"
                   "000000000001"
                   "000000000001")},
      {"unknown coding 3", faxtest::RandomPage("", 1728, 4, 3), 3, 16, {}},
      {"unknown coding 0xFF", faxtest::BlankPage("", 1728, 4), 0xFF, 16, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes stream;
    ASSERT_TRUE(Encode(c.page, c.coding, &stream, k200Dpi, c.minLineBits));
    EXPECT_EQ(stream, c.expected);
  }
}

// MR's period: the tag bit behind every EOL says 1-D (1) or 2-D (0). A decoder accepts any K, so the tags are
// read here from the stream: an EOL is the only place with eleven zeros followed by a one.
std::string TagBits(const Bytes& stream) {
  // Walks the stream bit by bit, from the top bit of each byte, carrying the count of zeros and
  // the pending tag across byte borders because EOLs need not start on one.
  std::string tags;
  int zeros = 0;
  bool wantTag = false;
  for (size_t i = 0; i < stream.size() * 8; ++i) {
    const bool one = (stream[i / 8] >> (7 - i % 8)) & 1;
    if (wantTag) {
      tags += one ? '1' : '0';
      wantTag = false;
      // The tag itself is not tested for the end of an EOL, but a tag of 0 may be the first zero
      // of a longer run, so it has to be counted.
      zeros = one ? 0 : 1;
      continue;
    }
    if (!one) {
      ++zeros;
      continue;
    }
    // At least eleven, not exactly: zero padding or the zeros ending a code may stand before an
    // EOL and lengthen its run.
    wantTag = zeros >= 11;
    zeros = 0;
  }
  return tags;
}

TEST(FaxEncodeMR, PeriodFollowsTheVerticalResolution) {
  struct Case {
    const char* name;
    LONG yResolution;
    const char* rowTags;  // nine rows, then the six tags of the end of page
  };
  // A tag of 1 comes every K rows, with K - 1 rows tagged 0 between: K is 2 below 150 dpi and 4
  // from 150 dpi on. Minus 200 dpi gets K 2, whereas an unsigned comparison would see a huge value
  // and choose 4.
  const Case cases[] = {
      {"100 dpi", k100Dpi, "101010101"},       {"just below 150 dpi", 150 * kOneDpi - 1, "101010101"},
      {"150 dpi", 150 * kOneDpi, "100010001"}, {"200 dpi", k200Dpi, "100010001"},
      {"300 dpi", 300 * kOneDpi, "100010001"}, {"negative, compared signed", -k200Dpi, "101010101"},
  };
  // Nine rows let both periods come round to a 1-D row at the end, since row index 8 is a multiple
  // of 2 and of 4.
  const Page page = faxtest::RandomPage("random", 1728, 9, 11, 40);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes stream;
    ASSERT_TRUE(Encode(page, kFaxCodingMR, &stream, c.yResolution));
    // The tags show only what the stream claims. Decoding it afterwards shows that each row really
    // is coded the way its tag says.
    EXPECT_EQ(TagBits(stream), std::string(c.rowTags) + "111111");
    const faxtest::DecodeResult decoded = faxtest::DecodeWithLibtiff(stream, Coding::kMR, page.width, page.height);
    EXPECT_TRUE(decoded.ok) << decoded.diagnostics;
    EXPECT_TRUE(decoded.rows == page.Masked().rows);
  }
}

// Buffer sizes and the worst rows.

TEST(FaxEncodeSizes, OneDimensionalStrips) {
  struct Case {
    const char* name;
    uint32_t width;
    WORD minLineBits;
    DWORD input;
    DWORD output;
  };
  // Pixels alternating in colour are the costly 1-D row: white 1 takes six bits and black 1 three,
  // so eight pixels take 36 bits, or 18/4 bytes per input byte. For 1728 pixels that gives 972 + 4
  // = 976. A longer minimum row wins over it, 20000 / 8 = 2500. For one pixel the formula gives
  // only 8 in integer division, so the ten bytes of the longest end of page decide.
  const Case cases[] = {
      {"1728 pixels", 1728, 16, 216, 18 * 216 / 4 + 4},       {"2592 pixels", 2592, 16, 324, 18 * 324 / 4 + 4},
      {"odd width", 1001, 16, 126, 18 * 126 / 4 + 4},         {"long minimum line", 1728, 20000, 216, 2500},
      {"one pixel: the end of page is larger", 1, 16, 1, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = Started(c.width, kFaxCodingMH, k200Dpi, c.minLineBits);
    ASSERT_TRUE(t);
    DWORD in = 0, out = 0;
    ASSERT_EQ(t->GetBufferSizes(&in, &out), kStatusDone);
    EXPECT_EQ(in, c.input);
    EXPECT_EQ(out, c.output);
  }
}

// A row alternating every pixel under a reference of three-pixel runs costs more than six bits a pixel in 2-D
// coding, beyond four bytes per input byte plus four: the reported strip must still hold it.
Page WorstTwoDimensionalPage(uint32_t width) {
  Page p = faxtest::BlankPage("worst", width, 2);
  p.SetPadBits(false);
  // Row 0 has runs of three and serves as the reference. Row 1 changes colour at every pixel and
  // begins black, so its first run is a white one of length 0.
  for (uint32_t x = 0; x < width; ++x) {
    p.Set(x, 0, x % 6 >= 3);
    p.Set(x, 1, x % 2 == 0);
  }
  return p;
}

TEST(FaxEncodeSizes, WorstTwoDimensionalRowFitsTheStrip) {
  for (Coding coding : {Coding::kMR, Coding::kMMR}) {
    for (uint32_t width : {1728u, 8000u}) {
      SCOPED_TRACE(std::string(faxtest::CodingName(coding)) + " " + std::to_string(width));
      const Page page = WorstTwoDimensionalPage(width);
      // At 100 dpi K is 2, so in MR the first row is coded 1-D and the second 2-D, as the worst
      // case needs. A resolution of 150 dpi or more would do so too, but K is fixed here
      // explicitly.
      auto t = Started(width, CodingValue(coding), k100Dpi);
      ASSERT_TRUE(t);
      DWORD cbIn = 0, cbOut = 0;
      ASSERT_EQ(t->GetBufferSizes(&cbIn, &cbOut), kStatusDone);
      // Guard bytes behind the strip show any overrun.
      Bytes out(cbOut + 64, 0xA5);
      Bytes stream;
      for (uint32_t y = 0; y < 2; ++y) {
        DWORD consumed = 0, next = 0, produced = 0, pos = 0;
        // The capacity passed is exactly the strip reported, without room, so a size reported too
        // small fails here as a refused row or shows in the guard.
        ASSERT_EQ(t->ProcessStrip(cbIn, page.Row(y), &consumed, &next, cbOut, out.data(), &produced, &pos),
                  kStatusRow);
        ASSERT_LE(produced, cbOut);
        if (y == 1) {
          // For 1728 pixels the bound is 24 * 216 / 4 + 4 = 1300 bytes. It tests the page and not
          // the encoder: if the row became cheaper to code, fitting the strip would prove little.
          EXPECT_GT(produced, 24 * cbIn / 4 + 4) << "the row is no longer a worst case";
        }
        stream.insert(stream.end(), out.begin(), out.begin() + produced);
      }
      EXPECT_EQ(Bytes(out.begin() + cbOut, out.end()), Bytes(64, 0xA5));
      DWORD consumed = 0, next = 0, produced = 0, pos = 0;
      ASSERT_EQ(t->ProcessStrip(0, nullptr, &consumed, &next, cbOut, out.data(), &produced, &pos), kStatusDone);
      stream.insert(stream.end(), out.begin(), out.begin() + produced);
      const faxtest::DecodeResult decoded = faxtest::DecodeWithLibtiff(stream, coding, width, 2);
      EXPECT_TRUE(decoded.ok) << decoded.diagnostics;
      EXPECT_TRUE(decoded.rows == page.rows);
    }
  }
}

// Arguments and call order.

enum class Reached { kNew, kConfigured, kStarted, kEnded };

// Each case takes a fresh transform to the state it names, makes one call and compares the status.
// Cases therefore do not depend on one another or on their order.
TEST(FaxEncodeContract, RefusedArgumentsAndCallOrder) {
  constexpr uint32_t kWidth = 1728;
  static BYTE row[kWidth / 8] = {};
  static BYTE out[8192];
  // Shared out-arguments of the calls in the table: in ProcessStrip they are consumed, next,
  // produced and output position. Only c, the bytes produced, is examined afterwards.
  DWORD a = 0, b = 0, c = 0, d = 0;
  ImageInfo in, outInfo;
  ULONGLONG params[kParameterSlots] = {kFaxCodingMH, 0, 16};
  using Action = std::function<TransformStatus(CFaxEncodeTransform&)>;
  // The width is set after OneBitInfo and not through it, because its parameter is unsigned and
  // the cases need 0 and -5 as signed values.
  auto info = [](LONG width, LONG bpp) {
    ImageInfo i = OneBitInfo(1);
    i.m_lWidth = width;
    i.m_lBitsPerPixel = bpp;
    return i;
  };
  auto processRow = [&](DWORD cbIn, DWORD cbOut, BYTE* pbOut) {
    // The sizes and the pointer are captured by value because the returned lambda outlives this
    // call, and references to its parameters would dangle. The counters live as long as the test
    // and may be captured by reference.
    return [&, cbIn, cbOut, pbOut](CFaxEncodeTransform& t) {
      return t.ProcessStrip(cbIn, row, &a, &b, cbOut, pbOut, &c, &d);
    };
  };
  // Marks both a case that does not check the byte count and a count that the call left untouched.
  constexpr DWORD kUnchecked = 0xdeadbeef;
  struct Case {
    const char* name;
    Reached setup;
    Action action;
    TransformStatus expected;
    DWORD produced = kUnchecked;
  };
  // Several cases sit one step past a limit. A width of kMaxRowBytes * 8 + 1 needs one byte more
  // than the largest row, and 975 is one less than the 976-byte strip for 1728 pixels. Nine bytes
  // are refused for the end of page although the MH sequence is nine bytes long. Ending twice is
  // allowed, but the second call gives zero bytes, so the page is not closed twice in the stream.
  const Case cases[] = {
      {"width 0", Reached::kNew, [&](auto& t) { return t.SetInputImageInfo(info(0, 1)); }, kStatusFatal},
      {"negative width", Reached::kNew, [&](auto& t) { return t.SetInputImageInfo(info(-5, 1)); }, kStatusFatal},
      {"8 bits per pixel", Reached::kNew, [&](auto& t) { return t.SetInputImageInfo(info(8, 8)); }, kStatusFatal},
      {"row of over 64 MB", Reached::kNew,
       [&](auto& t) { return t.SetInputImageInfo(info(static_cast<LONG>(kMaxRowBytes) * 8 + 1, 1)); }, kStatusFatal},
      {"one pixel, one bit", Reached::kNew, [&](auto& t) { return t.SetInputImageInfo(info(1, 1)); }, kStatusDone},
      {"null parameters", Reached::kNew, [&](auto& t) { return t.SetParameters(nullptr); }, kStatusFatal},
      {"Start before the record", Reached::kNew, [&](auto& t) { return t.Start(0, nullptr, &a, &b, &in, &outInfo); },
       kStatusFatal},
      {"Start with a null out-argument", Reached::kConfigured,
       [&](auto& t) { return t.Start(0, nullptr, &a, &b, nullptr, &outInfo); }, kStatusFatal},
      {"sizes before Start", Reached::kConfigured, [&](auto& t) { return t.GetBufferSizes(&a, &b); }, kStatusFatal},
      {"row before Start", Reached::kConfigured, processRow(kWidth / 8, sizeof out, out), kStatusFatal},
      {"Start twice", Reached::kStarted, [&](auto& t) { return t.Start(0, nullptr, &a, &b, &in, &outInfo); },
       kStatusFatal},
      {"record after Start", Reached::kStarted, [&](auto& t) { return t.SetInputImageInfo(info(8, 1)); },
       kStatusFatal},
      {"parameters after Start", Reached::kStarted, [&](auto& t) { return t.SetParameters(params); }, kStatusFatal},
      {"short row", Reached::kStarted, processRow(kWidth / 8 - 1, sizeof out, out), kStatusFatal},
      {"output below the strip", Reached::kStarted, processRow(kWidth / 8, 975, out), kStatusFatal},
      {"null output", Reached::kStarted, processRow(kWidth / 8, sizeof out, nullptr), kStatusFatal},
      {"null out-count", Reached::kStarted,
       [&](auto& t) { return t.ProcessStrip(kWidth / 8, row, &a, &b, sizeof out, out, nullptr, &d); }, kStatusFatal},
      {"end of page into 9 bytes", Reached::kStarted,
       [&](auto& t) { return t.ProcessStrip(0, nullptr, &a, &b, 9, out, &c, &d); }, kStatusFatal},
      {"row after the end", Reached::kEnded, processRow(kWidth / 8, sizeof out, out), kStatusFatal},
      {"empty input ends the page", Reached::kStarted,
       [&](auto& t) { return t.ProcessStrip(0, row, &a, &b, sizeof out, out, &c, &d); }, kStatusDone, 9},
      {"second end of page", Reached::kEnded,
       [&](auto& t) { return t.ProcessStrip(0, nullptr, &a, &b, sizeof out, out, &c, &d); }, kStatusDone, 0},
      {"the default Reserved", Reached::kStarted, [&](auto& t) { return t.Reserved(); }, kStatusFatal},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    CFaxEncodeTransform t;
    // The states build on each other: a started transform has been configured first, and an ended
    // one has also been started.
    if (tc.setup != Reached::kNew) {
      ASSERT_EQ(t.SetInputImageInfo(OneBitInfo(kWidth)), kStatusDone);
      ASSERT_EQ(t.SetParameters(params), kStatusDone);
    }
    if (tc.setup == Reached::kStarted || tc.setup == Reached::kEnded) {
      ASSERT_EQ(t.Start(0, nullptr, &a, &b, &in, &outInfo), kStatusReady);
    }
    if (tc.setup == Reached::kEnded) {
      ASSERT_EQ(t.ProcessStrip(0, nullptr, &a, &b, sizeof out, out, &c, &d), kStatusDone);
    }
    // Must follow the setup, because reaching kEnded runs ProcessStrip and writes c.
    c = kUnchecked;
    EXPECT_EQ(tc.action(t), tc.expected);
    // A refused call may leave the count alone, as when it gets no pointer to it or is not a
    // ProcessStrip call. If it does write the count, it has to write 0, so that a caller appending
    // the output adds nothing.
    if (tc.expected == kStatusFatal && c != kUnchecked) {
      EXPECT_EQ(c, 0u) << "a refused call produced bytes";
    }
    if (tc.produced != kUnchecked) {
      EXPECT_EQ(c, tc.produced);
    }
  }
}

TEST(FaxEncodeContract, RefusedRowLeavesThePageIntact) {
  // A row refused for want of room must not leave half its bits behind: after a retry with room, the stream is
  // the one coded without the refusal.
  const Page page = faxtest::RandomPage("random", 1728, 6, 5);
  for (Coding coding : {Coding::kMH, Coding::kMR, Coding::kMMR}) {
    SCOPED_TRACE(faxtest::CodingName(coding));
    Bytes reference;
    ASSERT_TRUE(Encode(page, CodingValue(coding), &reference));
    auto t = Started(page.width, CodingValue(coding));
    ASSERT_TRUE(t);
    DWORD cbIn = 0, cbOut = 0;
    ASSERT_EQ(t->GetBufferSizes(&cbIn, &cbOut), kStatusDone);
    Bytes out(cbOut), stream;
    for (uint32_t y = 0; y <= page.height; ++y) {
      // Past the last row the pointer is null, so the same loop also tries a refusal at the end of
      // the page.
      const BYTE* pb = y < page.height ? page.Row(y) : nullptr;
      DWORD consumed = 0, next = 0, produced = 0, pos = 0;
      // One byte is too little for any row and for the end of page, so this must fail in each
      // round without touching the coder's bits, its reference row or its position.
      ASSERT_EQ(t->ProcessStrip(cbIn, pb, &consumed, &next, 1, out.data(), &produced, &pos), kStatusFatal);
      // For a row this is a second refusal, now for an input one byte short. After the last row it
      // passes no input and is the real end of page, which has to succeed after the refused
      // attempt.
      ASSERT_EQ(t->ProcessStrip(pb ? cbIn - 1 : 0, pb, &consumed, &next, cbOut, out.data(), &produced, &pos),
                pb ? kStatusFatal : kStatusDone);
      // Only rows need the third call: the end of page was already coded by the call above, and
      // its output is appended below.
      if (pb) {
        ASSERT_EQ(t->ProcessStrip(cbIn, pb, &consumed, &next, cbOut, out.data(), &produced, &pos), kStatusRow);
      }
      // Refused calls must not have moved the output position either.
      EXPECT_EQ(pos, stream.size());
      stream.insert(stream.end(), out.begin(), out.begin() + produced);
    }
    EXPECT_EQ(stream, reference);
  }
}

TEST(FaxEncodeContract, RecordsAndK) {
  struct Case {
    const char* name;
    LONG yResolution;
    DWORD k;
  };
  // A resolution of zero counts as a low one and gives K 2, so a record without a resolution still
  // gets a usable period.
  const Case cases[] = {{"98 dpi", 98 * kOneDpi, 2}, {"196 dpi", 196 * kOneDpi, 4}, {"zero", 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFaxEncodeTransform t;
    ImageInfo info = OneBitInfo(1728, c.yResolution);
    // Set to values other than zero so that a field dropped on the way to either record shows in
    // the comparison.
    info.m_lPassThrough1 = 1;
    info.m_lPassThrough2 = 42;
    ULONGLONG params[kParameterSlots] = {kFaxCodingMR, 0, 16};
    ASSERT_EQ(t.SetInputImageInfo(info), kStatusDone);
    ASSERT_EQ(t.SetParameters(params), kStatusDone);
    // Starting from 7 shows that Start itself writes the zeros.
    DWORD consumed = 7, next = 7;
    ImageInfo in, out;
    ASSERT_EQ(t.Start(0, nullptr, &consumed, &next, &in, &out), kStatusReady);
    EXPECT_EQ(consumed, 0u);
    EXPECT_EQ(next, 0u);
    // Compares the whole record, so a change to any field is caught, including the unknown height,
    // which Start must not fill in yet.
    EXPECT_EQ(std::memcmp(&in, &info, sizeof info), 0);
    EXPECT_EQ(std::memcmp(&out, &info, sizeof info), 0) << "the output record is the input record";
    EXPECT_EQ(t.K(), c.k);
  }
}

// Through the driver.

// Runs a chain over an input file held in memory, as the page conversion's pump does: 16 KB chunks read at the
// position the driver asks for, output written at the position it gives.
::testing::AssertionResult Pump(TransformChain& chain, const Bytes& file, Bytes* pOut) {
  pOut->clear();
  DWORD pos = 0;
  Bytes output(kChunkSize);
  // The limit turns a chain that makes no progress into a failed test instead of an endless one.
  for (int calls = 0; calls < 1000000; ++calls) {
    // At or past the end of the file the chain gets zero bytes and a null pointer, which tells it
    // that the input is over. It may need several such calls to hand out what it still holds.
    const DWORD cb = pos < file.size() ? std::min<DWORD>(kChunkSize, static_cast<DWORD>(file.size() - pos)) : 0;
    DWORD consumed = 0, next = 0, delivered = 0, outPos = 0;
    const TransformStatus status = RunTransformChain(&chain, cb, cb ? file.data() + pos : nullptr, &consumed, &next,
                                                     0, output.data(), &delivered, &outPos);
    // The chain's status is read as a set of flags, unlike the single transform's, which the tests
    // above compare for equality.
    if (status & (kStatusInputError | kStatusFatal)) return ::testing::AssertionFailure() << "status " << status;
    if (delivered > kChunkSize) return ::testing::AssertionFailure() << "delivered " << delivered;
    // Output is placed by position and not appended: a chunk may land beyond the current end,
    // where the gap is filled with zeros, or over bytes written earlier.
    if (outPos + delivered > pOut->size()) pOut->resize(outPos + delivered);
    std::copy(output.begin(), output.begin() + delivered, pOut->begin() + outPos);
    // Tested only after the copy, because the call that reports the end may also deliver the last
    // bytes.
    if (status & kStatusDone) return ::testing::AssertionSuccess();
    // The chain decides where reading goes on. The consumed count is not used, so the chain may
    // skip ahead or ask for a position again.
    pos = next;
  }
  return ::testing::AssertionFailure() << "the chain never finished";
}

// The chain owns the stage, so the returned pointer is good only as long as the chain. The minimum
// of 16 bits matches the default of Encode, which the comparison with the direct stream relies on.
CTransform* AppendEncoder(TransformChain& chain, BYTE coding) {
  CTransform* t = chain.Append(std::make_unique<CFaxEncodeTransform>());
  t->m_aqwParameters[0] = coding;
  t->m_aqwParameters[2] = 16;
  return t;
}

TEST(FaxEncodeChain, RowsThroughTheDriverGiveTheDirectStream) {
  // Random rows code to about six times their size, so both the input and the output cross many chunks.
  const Page page = faxtest::RandomPage("random", 1728, 300, 21);
  for (Coding coding : {Coding::kMH, Coding::kMR, Coding::kMMR}) {
    SCOPED_TRACE(faxtest::CodingName(coding));
    Bytes direct;
    ASSERT_TRUE(Encode(page, CodingValue(coding), &direct, k100Dpi));
    TransformChain chain;
    AppendEncoder(chain, CodingValue(coding));
    // The default record below says 200 dpi while the direct stream was coded at 100 dpi. For MR
    // the streams agree only if this setting reaches the encoder and gives K 2.
    chain.m_lYResolution = k100Dpi;
    ASSERT_TRUE(chain.SetDefaultInputInfo(OneBitInfo(page.width)));
    Bytes piped;
    ASSERT_TRUE(Pump(chain, page.rows, &piped));
    EXPECT_EQ(piped, direct);
    // The height was unknown at the start, so this value can only come from counting the rows that
    // passed through.
    EXPECT_EQ(chain.m_stages.back()->m_outputInfo.m_lHeight, static_cast<LONG>(page.height));
  }
}

// A one-bit bitmap file holding the page's rows in file order.
Bytes OneBitBitmap(const Page& page) {
  // Bitmap rows are padded to a multiple of four bytes: 216 stays 216, while 126 would become 128.
  const DWORD cbStored = (static_cast<DWORD>(page.RowBytes()) + 3) & ~3u;
  // File header, info header and two palette entries of four bytes, 62 bytes in all.
  const DWORD dataStart = 14 + 40 + 8;
  // Zero-filled, so header fields not written below, such as the compression, read as 0, and the
  // row padding is defined.
  Bytes file(dataStart + cbStored * page.height, 0);
  BYTE* p = file.data();
  p[0] = 'B';
  p[1] = 'M';
  WriteLE32(p + 2, static_cast<DWORD>(file.size()));
  WriteLE32(p + 10, dataStart);
  WriteLE32(p + 14, 40);
  WriteLE32(p + 18, page.width);
  // A positive height means a bottom-up bitmap, yet page row 0 is stored first. The test expects
  // the rows back in this same order, so the decoder has to pass them on as they lie in the file.
  WriteLE32(p + 22, page.height);
  WriteLE16(p + 26, 1);
  WriteLE16(p + 28, 1);
  // The header holds pixels per metre: 200 / 0.0254 is about 7874.
  WriteLE32(p + 38, 7874);  // 200 dpi
  WriteLE32(p + 42, 3937);  // 100 dpi
  WriteLE32(p + 46, 2);
  WriteLE32(p + 58, 0x00FFFFFF);  // index 0 white, index 1 black
  for (uint32_t y = 0; y < page.height; ++y) std::memcpy(p + dataStart + y * cbStored, page.Row(y), page.RowBytes());
  return file;
}

TEST(FaxEncodeChain, BitmapToMHDecodesWithLibtiff) {
  // Masked here once, so that the same page serves as the bitmap's source and, without further
  // masking, as the expected result.
  const Page page = faxtest::TextPage("text", 1728, 400).Masked();
  TransformChain chain;
  // The order of appending is the order of the data: the bitmap's rows leave this stage and enter
  // the encoder.
  chain.Append(std::make_unique<CBitmapDecodeTransform>());
  AppendEncoder(chain, kFaxCodingMH);
  ASSERT_TRUE(chain.SetDefaultInputInfo(OneBitInfo(1728)));
  Bytes stream;
  ASSERT_TRUE(Pump(chain, OneBitBitmap(page), &stream));
  const faxtest::DecodeResult decoded = faxtest::DecodeWithLibtiff(stream, Coding::kMH, page.width, page.height);
  EXPECT_TRUE(decoded.ok) << decoded.diagnostics;
  EXPECT_TRUE(decoded.rows == page.rows);
}

}  // namespace
}  // namespace ZuImagePipeline
