/*
 * Checks the PCX encoder and decoder and the portable bitmap encoder against exact bytes, round
 * trips and refused input. Most tests push rows or a file through a chain of one stage with the
 * helpers below and compare what comes out. The rest call a transform directly, in the order it
 * needs: the input record first, then Start, then strips. One-bit rows in the pipeline hold a set
 * bit for black while PCX holds a set bit for white, so one-bit PCX bytes are the inverse of their
 * rows.
 */
#include <gtest/gtest.h>

#include "printpath/imagepipeline/LittleEndian.h"
#include "printpath/imagepipeline/PCXDecodeTransform.h"
#include "printpath/imagepipeline/PCXEncodeTransform.h"
#include "printpath/imagepipeline/PortableBitmapEncodeTransform.h"
#include "printpath/testing/PipelineTestUtil.h"

namespace ZuImagePipeline {
namespace {

using namespace pipetest;

// A failed run is reported by EXPECT, not ASSERT, because the function returns a value; the caller
// then goes on with whatever bytes came out.
template <class T>
Bytes EncodeRows(const ImageInfo& info, const Bytes& rows) {
  std::vector<StageSpec> specs;
  specs.push_back(Stage<T>());
  Bytes out;
  EXPECT_EQ(kStatusDone, RunRows(std::move(specs), info, rows, &out));
  return out;
}

// Hands the status back unchecked, so that the same helper serves the round trips and the files
// that must be refused.
TransformStatus DecodePcx(const Bytes& file, Bytes* rows, DWORD chunk = kChunkSize,
                          std::unique_ptr<TransformChain>* keep = nullptr) {
  std::vector<StageSpec> specs;
  specs.push_back(Stage<CPCXDecodeTransform>());
  return RunFile(std::move(specs), file, rows, chunk, keep);
}

// Builds just the 128 header bytes; the caller appends the coded rows. The fields not set here,
// such as the window's left and top at bytes 4 and 6 and the colour map from byte 16, stay zero.
Bytes PcxHeader(LONG width, LONG height, BYTE planes, DWORD lineBytes) {
  Bytes h(128, 0);
  h[0] = 0x0A;
  h[1] = 2;
  h[2] = 1;
  h[3] = 1;
  // PCX stores the last column and row, not the size: width 1728 is written as 1727.
  Put16(h, 8, static_cast<DWORD>(width - 1));
  Put16(h, 10, static_cast<DWORD>(height - 1));
  Put16(h, 12, 200);
  Put16(h, 14, 100);
  h[65] = planes;
  Put16(h, 66, lineBytes);
  return h;
}

// Calls the two run coders without a chain. A byte with its top two bits set is a count in the low
// six bits, followed by the value, so a run holds at most 63: 216 = 3 * 63 + 27, and 0xC0 + 27
// gives 0xDB.
TEST(PCXEncodeTest, RunLengthCoding) {
  struct Case {
    const char* name;
    Bytes line;
    Bytes coded;
  };
  const Case cases[] = {
      {"216 bytes of one value: runs of 63, 63, 63, 27", Bytes(216, 0xFF),
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xDB, 0xFF}},
      {"single byte of 0xC0 or more is escaped", {0xC5}, {0xC1, 0xC5}},
      {"single byte below 0xC0 is itself", {0x3F}, {0x3F}},
      {"pairs and singles", {1, 1, 2, 0xC0, 0xC0, 3}, {0xC2, 1, 2, 0xC2, 0xC0, 3}},
      {"64 equal bytes", Bytes(64, 7), {0xFF, 7, 7}},
  };
  for (const Case& c : cases) {
    // Twice the line is the worst case, when every byte is a lone value of 0xC0 or more and needs
    // a count in front. EncodeRuns returns the length it wrote, and the buffer is cut to that.
    Bytes out(2 * c.line.size());
    out.resize(CPCXEncodeTransform::EncodeRuns(c.line.data(), static_cast<DWORD>(c.line.size()), out.data()));
    EXPECT_EQ(c.coded, out) << c.name;
    Bytes back(c.line.size());
    // DecodeRuns returns how many coded bytes it took, not how many it produced; all of them must
    // be used up when the line is full.
    EXPECT_EQ(c.coded.size(), CPCXDecodeTransform::DecodeRuns(c.coded.data(), static_cast<DWORD>(c.coded.size()),
                                                              back.data(), static_cast<DWORD>(back.size())))
        << c.name;
    EXPECT_EQ(c.line, back) << c.name;
  }
}

TEST(PCXEncodeTest, WhiteOneBitLineAndHeader) {
  const Bytes file = EncodeRows<CPCXEncodeTransform>(Info(1728, 1, 1, 1, 200, 100), Bytes(216, 0));
  ASSERT_EQ(128u + 8u, file.size());
  EXPECT_EQ((Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xDB, 0xFF}), Bytes(file.begin() + 128, file.end()))
      << "white is a set bit in PCX";
  EXPECT_EQ((Bytes{0x0A, 2, 1, 1}), Bytes(file.begin(), file.begin() + 4));
  EXPECT_EQ(1727u, ReadLE16(file.data() + 8));
  EXPECT_EQ(0u, ReadLE16(file.data() + 10)) << "height 1";
  EXPECT_EQ(200u, ReadLE16(file.data() + 12));
  EXPECT_EQ(100u, ReadLE16(file.data() + 14));
  // Index 0 is black and index 1 white, which is why the encoder has to invert one-bit rows.
  EXPECT_EQ((Bytes{0, 0, 0, 255, 255, 255}), Bytes(file.begin() + 16, file.begin() + 22)) << "black, white";
  EXPECT_EQ(1u, file[65]);
  EXPECT_EQ(216u, ReadLE16(file.data() + 66));
}

// Four-bit rows carry one pixel per byte with the level in the high half. 0xA7 has level 10,
// binary 1010, so bits 1 and 3 are set and those two planes are all ones; the low half, 7, is
// dropped.
TEST(PCXEncodeTest, SixteenLevelPixelGoesToPlanesOneAndThree) {
  const Bytes file = EncodeRows<CPCXEncodeTransform>(Info(8, 4, 1, 1), Bytes(8, 0xA7));
  // Planes 0 to 3 of the eight pixels: 00, FF, 00, FF.
  EXPECT_EQ((Bytes{0x00, 0xC1, 0xFF, 0x00, 0xC1, 0xFF}), Bytes(file.begin() + 128, file.end()));
  EXPECT_EQ(4u, file[65]);
  EXPECT_EQ(32u, file[16 + 3 * 2]) << "colour map entry 2 is (32, 32, 32)";
  Bytes rows;
  ASSERT_EQ(kStatusDone, DecodePcx(file, &rows));
  EXPECT_EQ(Bytes(8, 0xA0), rows) << "only the colour index survives";
}

// The encoder cannot know the height when it writes the header, so it has to count rows and patch
// the last-row field afterwards. Width 40 takes 5 bytes a row, so 15 bytes are three rows and the
// field holds 2.
TEST(PCXEncodeTest, UnknownHeightIsWrittenAgainAtTheEnd) {
  const Bytes rows = Noise(3 * 5, 4);
  const Bytes file = EncodeRows<CPCXEncodeTransform>(Info(40, 1, 1, kUnknownHeight), rows);
  EXPECT_EQ(2u, ReadLE16(file.data() + 10)) << "three rows";
  Bytes back;
  ASSERT_EQ(kStatusDone, DecodePcx(file, &back));
  EXPECT_EQ(rows, back);
}

// Steps through the decoder's opening calls by hand. The 1 x 1 input record is only a placeholder:
// the size and resolution in the output record come from the file header.
TEST(PCXDecodeTest, HeaderOfAFaxPageStarts) {
  CPCXDecodeTransform d;
  ASSERT_EQ(kStatusDone, d.SetInputImageInfo(Info(1, 1, 1)));
  DWORD cb = 0;
  ASSERT_EQ(kStatusDone, d.GetHeaderSize(&cb));
  EXPECT_EQ(128u, cb);
  const Bytes h = PcxHeader(1728, 2200, 1, 216);
  DWORD consumed, next;
  ImageInfo in, out;
  EXPECT_EQ(kStatusReady, d.Start(128, h.data(), &consumed, &next, &in, &out));
  EXPECT_EQ(128u, consumed);
  EXPECT_EQ(128u, next);
  EXPECT_EQ(1728, out.m_lWidth);
  EXPECT_EQ(2200, out.m_lHeight);
  EXPECT_EQ(1, out.m_lBitsPerPixel);
  EXPECT_EQ(200 * kOneDpi, out.m_lXResolution);
  EXPECT_EQ(100 * kOneDpi, out.m_lYResolution);
  EXPECT_EQ(7, out.m_lPassThrough2);
}

TEST(PCXDecodeTest, RoundTripsAtAnyCut) {
  // Width 2 is the smallest tried because width 1 is refused; 9 leaves a single pixel in its
  // second byte, and 1728 fills whole bytes.
  for (LONG width : {2, 9, 1728}) {
    for (LONG bpp : {1, 4}) {
      const DWORD rowBytes = bpp == 1 ? static_cast<DWORD>(width + 7) / 8 : static_cast<DWORD>(width);
      Bytes rows = Noise(rowBytes * 6, static_cast<unsigned>(width + bpp));
      // Noise is trimmed to what PCX can bring back, or the comparison would fail on bits that
      // carry no pixel. Four-bit pixels lose their low half. In the last byte of a one-bit row
      // only the pixels inside the width stay: for width 9 the mask is 0xFF00 >> 1, whose low byte
      // is 0x80.
      for (size_t i = 0; i < rows.size(); ++i) {
        if (bpp == 4) rows[i] &= 0xF0;
        if (bpp == 1 && (width & 7) && (i + 1) % rowBytes == 0) rows[i] &= static_cast<BYTE>(0xFF00 >> (width & 7));
      }
      // Long white stretches too, so that runs cross the plane lines.
      std::fill(rows.begin(), rows.begin() + rowBytes, 0);
      const Bytes file = EncodeRows<CPCXEncodeTransform>(Info(width, bpp, 1, 6), rows);
      // Only decoding is repeated with other chunk sizes; 1 and 77 cut the file without regard to
      // rows or runs, and the result must not depend on that.
      for (DWORD chunk : {kChunkSize, 1u, 77u}) {
        Bytes back;
        ASSERT_EQ(kStatusDone, DecodePcx(file, &back, chunk)) << width << " x " << bpp;
        EXPECT_EQ(rows, back) << "width " << width << ", " << bpp << " bits, chunk " << chunk;
      }
    }
  }
}

// Both row bytes are below 0xC0 and so stand for themselves. 0x50 inverts to 0xAF, and clearing
// the four bits past width 4 leaves 0xA0. The decoder has to stop after the two rows the header
// promises.
TEST(PCXDecodeTest, PaddingPastTheWidthComesOutWhiteAndTrailingDataIsIgnored) {
  Bytes file = PcxHeader(4, 2, 1, 1);
  // PCX rows with their padding clear (black in PCX), then a stray palette.
  file.insert(file.end(), {0x50, 0xA0});
  file.insert(file.end(), 769, 0x0C);
  Bytes rows;
  ASSERT_EQ(kStatusDone, DecodePcx(file, &rows));
  EXPECT_EQ((Bytes{0xA0, 0x50}), rows);
}

// Two kinds of failure are told apart: a header whose fields are refused gives kStatusInputError,
// while a file that ends before its header or rows are complete gives kStatusFatal.
TEST(PCXDecodeTest, HostileFilesFailCleanly) {
  const Bytes good = [] {
    Bytes f = PcxHeader(16, 3, 1, 2);
    f.insert(f.end(), {1, 2, 3, 4, 5, 6});
    return f;
  }();
  // Copies the good file and changes one field, a byte or a 16-bit word, so that each refusal has
  // a single cause.
  auto with = [&](size_t at, DWORD value, bool word) {
    Bytes b = good;
    if (word) {
      Put16(b, at, value);
    } else {
      b[at] = static_cast<BYTE>(value);
    }
    return b;
  };
  struct Case {
    const char* name;
    Bytes file;
    TransformStatus expected;
  };
  const Case cases[] = {
      {"empty", {}, kStatusFatal},
      {"header cut short", Bytes(good.begin(), good.begin() + 127), kStatusFatal},
      {"rows missing", Bytes(good.begin(), good.end() - 2), kStatusFatal},
      {"run cut short", [&] {
         Bytes f = PcxHeader(16, 1, 1, 2);
         f.push_back(0xC2);
         return f;
       }(),
       kStatusFatal},
      {"runs that never fill a row", [&] {
         // 0xC0 is a run of length zero: it takes two bytes and yields no pixel. The decoder must
         // give up at the end of these 40000 bytes instead of waiting for a row.
         Bytes f = PcxHeader(16, 1, 1, 2);
         for (int i = 0; i < 20000; ++i) f.insert(f.end(), {0xC0, 0x00});
         return f;
       }(),
       kStatusFatal},
      {"manufacturer", with(0, 0x0B, false), kStatusInputError},
      {"three planes", with(65, 3, false), kStatusInputError},
      {"line length", with(66, 3, true), kStatusInputError},
      {"window reversed", with(4, 100, true), kStatusInputError},
      {"width 1", [&] {
         Bytes f = PcxHeader(1, 1, 1, 1);
         f.push_back(0x7F);
         return f;
       }(),
       kStatusInputError},
      {"widest window with a short line", with(8, 0xFFFF, true), kStatusInputError},
  };
  for (const Case& c : cases) {
    for (DWORD chunk : {kChunkSize, 3u}) {
      Bytes rows;
      const TransformStatus s = DecodePcx(c.file, &rows, chunk);
      // The mask drops other status bits, and equality also demands that the second failure bit is
      // not set.
      EXPECT_EQ(c.expected, s & (kStatusFatal | kStatusInputError)) << c.name << ", chunk " << chunk;
    }
  }
}

TEST(PCXEncodeTest, Refusals) {
  CPCXEncodeTransform e;
  EXPECT_EQ(kStatusFatal, e.SetInputImageInfo(Info(8, 8, 1)));
  EXPECT_EQ(kStatusFatal, e.SetInputImageInfo(Info(0, 1, 1)));
  // The width passes the input check and is refused only by Start: its last column, 69999, does
  // not fit the header's 16-bit field.
  ASSERT_EQ(kStatusDone, e.SetInputImageInfo(Info(70000, 1, 1)));
  DWORD consumed, next;
  ImageInfo in, out;
  EXPECT_EQ(kStatusFatal, e.Start(0, nullptr, &consumed, &next, &in, &out)) << "wider than a 16-bit window";
}

// PBM also uses a set bit for black, so the rows follow the 13 header bytes unchanged.
TEST(PortableBitmapTest, HeaderAndRows) {
  const Bytes rows = Noise(216 * 2200, 9);
  const Bytes file = EncodeRows<CPortableBitmapEncodeTransform>(Info(1728, 1, 1, 2200), rows);
  const std::string header = "P4\n1728\n2200\n";
  ASSERT_EQ(header.size() + rows.size(), file.size());
  EXPECT_EQ(header, std::string(file.begin(), file.begin() + 13));
  EXPECT_TRUE(std::equal(rows.begin(), rows.end(), file.begin() + 13));
}

// The row count is padded with leading blanks, which the format allows between fields, so the
// finished number takes the room reserved for it and the rows need not move.
TEST(PortableBitmapTest, UnknownHeightKeepsTheHeaderLength) {
  const Bytes rows = {0x80, 0x01, 0xFF};
  const Bytes file = EncodeRows<CPortableBitmapEncodeTransform>(Info(8, 1, 1, kUnknownHeight), rows);
  const std::string header = "P4\n8\n          3\n";
  ASSERT_EQ(header.size() + 3, file.size());
  EXPECT_EQ(header, std::string(file.begin(), file.begin() + static_cast<long>(header.size())));
  EXPECT_EQ(rows, Bytes(file.end() - 3, file.end()));
}

TEST(PortableBitmapTest, Refusals) {
  CPortableBitmapEncodeTransform e;
  EXPECT_EQ(kStatusFatal, e.SetInputImageInfo(Info(0, 1, 1)));
  ASSERT_EQ(kStatusDone, e.SetInputImageInfo(Info(8, 16, 1)));
  DWORD consumed, next, produced, pos;
  ImageInfo in, out;
  EXPECT_EQ(kStatusFatal, e.Start(0, nullptr, &consumed, &next, &in, &out)) << "16 bits";
  CPortableBitmapEncodeTransform f;
  // The header for this record, P4, 8 and 1 each with a newline, takes 7 bytes, so an output area
  // of 4 cannot hold it.
  ASSERT_EQ(kStatusDone, f.SetInputImageInfo(Info(8, 1, 1, 1)));
  ASSERT_EQ(kStatusReady, f.Start(0, nullptr, &consumed, &next, &in, &out));
  BYTE area[64];
  EXPECT_EQ(kStatusFatal, f.ProcessStrip(1, area, &consumed, &next, 4, area, &produced, &pos))
      << "output smaller than the header";
}

}  // namespace
}  // namespace ZuImagePipeline
