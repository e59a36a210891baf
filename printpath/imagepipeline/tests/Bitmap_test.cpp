/*
 * Checks the bitmap decoder and encoder byte for byte, both pumped through a chain and called
 * directly. Decode and Encode each run a chain of one stage, so their callers compare only status
 * and bytes. Tests that watch consumed counts or output positions call a stage themselves, in the
 * order record, Start, ProcessStrip. Expected sizes are built from a 14-byte file header, a
 * 40-byte information header, four bytes per colour table entry and rows padded to four bytes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "printpath/imagepipeline/BitmapDecodeTransform.h"
#include "printpath/imagepipeline/BitmapEncodeTransform.h"
#include "printpath/imagepipeline/LittleEndian.h"
#include "printpath/testing/PipelineTestUtil.h"

namespace ZuImagePipeline {
namespace {

using namespace pipetest;

// Decodes a file into its rows (the decoder alone is first and last stage).
TransformStatus Decode(const Bytes& file, Bytes* rows, DWORD chunk = kChunkSize,
                       std::unique_ptr<TransformChain>* keep = nullptr) {
  // When keep is given, the chain outlives the run, so that a test can still read the records of
  // its stages.
  std::vector<StageSpec> specs;
  specs.push_back(Stage<CBitmapDecodeTransform>());
  return RunFile(std::move(specs), file, rows, chunk, keep);
}

Bytes Encode(const ImageInfo& info, const Bytes& rows, ULONGLONG topDown = 0) {
  std::vector<StageSpec> specs;
  specs.push_back(Stage<CBitmapEncodeTransform>({topDown}));
  Bytes out;
  // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void; after a
  // failure the caller still gets whatever was written.
  EXPECT_EQ(kStatusDone, RunRows(std::move(specs), info, rows, &out));
  return out;
}

// Width 1 is the smallest row that needs padding: 3 pixel bytes are stored as 4. The height is
// positive, yet the first stored row also comes out first, so the decoder does not turn the image
// over.
TEST(BitmapDecodeTest, TwentyFourBitsOfWidthOneReadFourBytesAndGiveRedGreenBlue) {
  // Two stored rows: blue, green, red and one byte of padding each.
  const Bytes file = MakeBmp(1, 2, 24, {0x10, 0x20, 0x30, 0x00, 0x40, 0x50, 0x60, 0x00});
  Bytes rows;
  ASSERT_EQ(kStatusDone, Decode(file, &rows));
  EXPECT_EQ((Bytes{0x30, 0x20, 0x10, 0x60, 0x50, 0x40}), rows);
}

TEST(BitmapDecodeTest, TopDownFileHasPositiveRowCountAndKeepsFileOrder) {
  Bytes file = MakeBmp(8, -3, 8, Bytes{1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3});
  Bytes rows;
  std::unique_ptr<TransformChain> chain;
  ASSERT_EQ(kStatusDone, Decode(file, &rows, kChunkSize, &chain));
  // The sign of the height in the file gives only the row order; the record that later stages see
  // must carry the plain count, 3 for -3.
  EXPECT_EQ(3, chain->m_stages[0]->m_outputInfo.m_lHeight);
  EXPECT_EQ(Bytes({1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3}), rows);
}

// The header's width, depth, height and resolution must replace those of the record set beforehand
// (1728 wide, 1 bit), while m_lDNL, which a bitmap file cannot supply, must come through
// unchanged.
TEST(BitmapDecodeTest, RecordFromTheHeader) {
  Bytes file = MakeBmp(3, 2, 8, Bytes(8, 0), /*ppm=*/3937);
  auto decoder = std::make_unique<CBitmapDecodeTransform>();
  ImageInfo kept = Info(1728, 1, 1);
  kept.m_lDNL = 1;
  ASSERT_EQ(kStatusDone, decoder->SetInputImageInfo(kept));
  DWORD consumed = 0, next = 0;
  ImageInfo in, out;
  ASSERT_EQ(kStatusReady, decoder->Start(static_cast<DWORD>(file.size()), file.data(), &consumed, &next, &in, &out));
  // Start consumes the whole header, 14 + 40 bytes and a table of 256 * 4, and leaves the 8 pixel
  // bytes for the row calls.
  EXPECT_EQ(54u + 1024u, consumed);
  EXPECT_EQ(54u + 1024u, next);
  EXPECT_EQ(3, out.m_lWidth);
  EXPECT_EQ(8, out.m_lBitsPerPixel);
  EXPECT_EQ(1, out.m_lComponents);
  EXPECT_EQ(2, out.m_lHeight);
  EXPECT_EQ(100 * kOneDpi, out.m_lXResolution) << "3937 pixels per metre are 100 dpi after rounding";
  EXPECT_EQ(100 * kOneDpi, out.m_lYResolution);
  EXPECT_EQ(1, out.m_lPassThrough1);
  EXPECT_EQ(7, out.m_lPassThrough2);
  EXPECT_EQ(1, out.m_lDNL);
  // The way back rounds too: 100 / 0.0254 is 3937.008 and 200 / 0.0254 is 7874.016, so a
  // resolution survives decoding and encoding.
  EXPECT_EQ(3937, CBitmapEncodeTransform::PixelsPerMetreFromResolution(100 * kOneDpi));
  EXPECT_EQ(7874, CBitmapEncodeTransform::PixelsPerMetreFromResolution(200 * kOneDpi));
}

TEST(BitmapDecodeTest, PixelsStartWhereTheFileSaysWhenItsTableIsShorter) {
  // An 8-bit file with a 16-entry colour table, and one with a larger information header.
  for (DWORD info : {40u, 124u}) {
    // Gives 118 and 202. A decoder that assumed a full 256-entry table would look for pixels at
    // 1078, far past the end of either file.
    const DWORD offset = 14 + info + 16 * 4;
    Bytes file(offset, 0);
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 10, offset);
    Put32(file, 14, info);
    Put32(file, 18, 4);
    Put32(file, 22, 2);
    Put16(file, 26, 1);
    Put16(file, 28, 8);
    // Width 4 at 8 bits needs no padding, so the stored bytes equal the expected rows.
    const Bytes pixels = {9, 8, 7, 6, 5, 4, 3, 2};
    file.insert(file.end(), pixels.begin(), pixels.end());
    Bytes rows;
    ASSERT_EQ(kStatusDone, Decode(file, &rows)) << "information header " << info;
    EXPECT_EQ(pixels, rows) << "information header " << info;
  }
}

TEST(BitmapDecodeTest, RowsStopAtTheHeightAndTrailingBytesAreIgnored) {
  Bytes file = MakeBmp(4, 1, 8, {1, 2, 3, 4});
  file.insert(file.end(), {0xEE, 0xEE});
  Bytes rows;
  ASSERT_EQ(kStatusDone, Decode(file, &rows));
  EXPECT_EQ((Bytes{1, 2, 3, 4}), rows);
}

// Two kinds of failure are told apart: kStatusFatal where the file ends before what its header
// promises, kStatusInputError where a header value itself is refused. The good file has 14 + 40 +
// 1024 + 8 = 1086 bytes, and each case damages one aspect of it.
TEST(BitmapDecodeTest, HostileFilesFailCleanly) {
  const Bytes good = MakeBmp(4, 2, 8, Bytes(8, 0x33));
  // Returns a copy of the good file with one little-endian field of 2 or 4 bytes overwritten at
  // the given offset; the good file itself stays intact for the next case.
  auto with = [&](size_t at, DWORD value, int width) {
    Bytes b = good;
    if (width == 2) Put16(b, at, value);
    if (width == 4) Put32(b, at, value);
    return b;
  };
  struct Case {
    const char* name;
    Bytes file;
    TransformStatus expected;
  };
  const Case cases[] = {
      {"empty file", {}, kStatusFatal},
      {"ten bytes", Bytes(good.begin(), good.begin() + 10), kStatusFatal},
      {"fixed header cut short", Bytes(good.begin(), good.begin() + 53), kStatusFatal},
      {"colour table cut short, no usable offset", [&] {
         // With the offset field zero the table's own size has to count, and 300 bytes end well
         // before 54 + 1024.
         Bytes b = with(10, 0, 4);
         b.resize(300);
         return b;
       }(),
       kStatusFatal},
      {"rows cut short", Bytes(good.begin(), good.end() - 3), kStatusFatal},
      {"rows missing at a row boundary", Bytes(good.begin(), good.end() - 4), kStatusFatal},
      {"height far beyond the data", with(22, 0x7FFFFFFF, 4), kStatusFatal},
      {"pixel data offset beyond the file", with(10, 0x7FFFFFF0, 4), kStatusFatal},
      {"signature", with(0, 0x4D43, 2), kStatusInputError},
      {"two bits per pixel", with(28, 2, 2), kStatusInputError},
      {"32 bits per pixel", with(28, 32, 2), kStatusInputError},
      {"zero width", with(18, 0, 4), kStatusInputError},
      {"negative width", with(18, static_cast<DWORD>(-5), 4), kStatusInputError},
      {"row larger than any page", with(18, 0x7FFFFFFF, 4), kStatusInputError},
      {"most negative height", with(22, 0x80000000u, 4), kStatusInputError},
      {"compressed", with(30, 1, 4), kStatusInputError},
      {"core header", with(14, 12, 4), kStatusInputError},
  };
  for (const Case& c : cases) {
    // Chunks of 5 bytes split the header over many calls, and the verdict must not depend on that.
    for (DWORD chunk : {kChunkSize, 5u}) {
      Bytes rows;
      const TransformStatus s = Decode(c.file, &rows, chunk);
      // Masked because the status is a set of flags; only the two failure bits are compared.
      EXPECT_EQ(c.expected, s & (kStatusFatal | kStatusInputError)) << c.name << ", chunk " << chunk;
      EXPECT_FALSE(s & kStatusDone) << c.name;
    }
  }
}

// Widths 1, 7 and 33 leave partly filled last bytes at the low depths and need padding in the
// file. Decoding must restore the rows, and decoding straight into the encoder must restore the
// file, header included.
TEST(BitmapEncodeTest, EncodedFilesDecodeAndEncodeAgainByteForByte) {
  for (LONG bpp : {1, 4, 8, 24}) {
    for (LONG width : {1, 7, 33}) {
      const LONG height = 5;
      DWORD cbRow = 0;
      ASSERT_TRUE(RowBytes(width, bpp, &cbRow));
      Bytes rows = Noise(cbRow * height, static_cast<unsigned>(bpp * 100 + width));
      // Bits past the width are not image content; a row of the pipeline has them clear.
      const DWORD tail = static_cast<DWORD>(width * bpp) & 7;
      if (tail != 0) {
        // Keeps the top tail bits of each row's last byte. At width 7 and 1 bit, tail is 7 and
        // 0xFF00 >> 7 ends in 0xFE, so one bit is cleared; at 4 bits, tail is 4 and the mask is
        // 0xF0.
        for (LONG y = 0; y < height; ++y) rows[(y + 1) * cbRow - 1] &= static_cast<BYTE>(0xFF00 >> tail);
      }
      const Bytes file = Encode(Info(width, bpp, bpp == 24 ? 3 : 1, height), rows);
      const std::string name = std::to_string(bpp) + " bits, width " + std::to_string(width);
      ASSERT_FALSE(file.empty()) << name;

      for (DWORD chunk : {kChunkSize, 3u}) {
        Bytes decoded;
        ASSERT_EQ(kStatusDone, Decode(file, &decoded, chunk)) << name;
        EXPECT_EQ(rows, decoded) << name;
        std::vector<StageSpec> specs;
        specs.push_back(Stage<CBitmapDecodeTransform>());
        specs.push_back(Stage<CBitmapEncodeTransform>());
        Bytes again;
        ASSERT_EQ(kStatusDone, RunFile(std::move(specs), file, &again, chunk)) << name;
        EXPECT_EQ(file, again) << name << ", chunk " << chunk;
      }
    }
  }
}

TEST(BitmapEncodeTest, OneBitFileHasWhiteThenBlackAndKeepsItsBits) {
  const Bytes rows = {0x81, 0x7E};
  const Bytes file = Encode(Info(8, 1, 1, 2), rows);
  // 54 header bytes and two table entries make 62; each one-byte row is padded to 4. The total of
  // 70 is the 0x46 checked below.
  ASSERT_EQ(62u + 8u, file.size());
  EXPECT_EQ((Bytes{255, 255, 255, 0, 0, 0, 0, 0}), Bytes(file.begin() + 54, file.begin() + 62));
  EXPECT_EQ((Bytes{0x81, 0, 0, 0, 0x7E, 0, 0, 0}), Bytes(file.begin() + 62, file.end()));
  EXPECT_EQ(0x46u, file[2]) << "file size";
  EXPECT_EQ(62u, file[10]) << "pixel data offset";
}

// Four 4-bit pixels fill 2 bytes, stored as 4, after a table of 16 entries. Gray levels are 255 /
// 15 = 17 apart, so entry 15 reaches 255. Byte 25 is the top byte of the height field, 0xFF for
// -1.
TEST(BitmapEncodeTest, GrayTableAndTopDown) {
  const Bytes file = Encode(Info(4, 4, 1, 1), {0x01, 0x23}, /*topDown=*/1);
  ASSERT_EQ(54u + 64u + 4u, file.size());
  EXPECT_EQ(0xFFu, file[25]) << "negative height";
  EXPECT_EQ(17u, file[54 + 4]) << "entry 1 of 16 levels";
  EXPECT_EQ(255u, file[54 + 60]);
}

// The height is known only once the rows have ended, so the encoder writes a provisional header,
// counts rows, and then gives the header again for position 0. A caller must therefore write at
// the returned position instead of appending.
TEST(BitmapEncodeTest, UnknownHeightIsWrittenAgainAtTheEnd) {
  CBitmapEncodeTransform encoder;
  ASSERT_EQ(kStatusDone, encoder.SetInputImageInfo(Info(3, 8, 1, kUnknownHeight)));
  ULONGLONG params[kParameterSlots] = {};
  ASSERT_EQ(kStatusDone, encoder.SetParameters(params));
  DWORD consumed, next, produced, pos;
  ImageInfo in, out;
  ASSERT_EQ(kStatusReady, encoder.Start(0, nullptr, &consumed, &next, &in, &out));
  Bytes area(2000);
  ASSERT_EQ(kStatusWantsInput,
            encoder.ProcessStrip(3, Bytes{1, 2, 3}.data(), &consumed, &next, 2000, area.data(), &produced, &pos));
  // The header call takes none of the row offered, so the same row has to be offered again.
  EXPECT_EQ(0u, consumed);
  EXPECT_EQ(1078u, produced);
  EXPECT_EQ(0u, pos);
  EXPECT_EQ(0xFFFFFFFFu, ReadLE32(area.data() + 22)) << "height -1 at first";
  const Bytes row = {1, 2, 3};
  for (int y = 0; y < 2; ++y) {
    ASSERT_EQ(kStatusRow, encoder.ProcessStrip(3, row.data(), &consumed, &next, 2000, area.data(), &produced, &pos));
    EXPECT_EQ(1078u + 4u * y, pos);
    EXPECT_EQ((Bytes{1, 2, 3, 0}), Bytes(area.begin(), area.begin() + 4));
  }
  // The first call without input gives the corrected header, with 2 rows and a file size of 1086;
  // only the second reports the end.
  ASSERT_EQ(kStatusWantsInput, encoder.ProcessStrip(0, nullptr, &consumed, &next, 2000, area.data(), &produced, &pos));
  EXPECT_EQ(0u, pos);
  EXPECT_EQ(1078u, produced) << "the header alone: pixel data untouched";
  EXPECT_EQ(2u, ReadLE32(area.data() + 22));
  EXPECT_EQ(1078u + 8u, ReadLE32(area.data() + 2));
  EXPECT_EQ(kStatusDone, encoder.ProcessStrip(0, nullptr, &consumed, &next, 2000, area.data(), &produced, &pos));

  // Through the pump the final file has the counted height.
  const Bytes file = Encode(Info(3, 8, 1, kUnknownHeight), Bytes{1, 2, 3, 4, 5, 6});
  EXPECT_EQ(2u, ReadLE32(file.data() + 22));
  EXPECT_EQ((Bytes{1, 2, 3, 0, 4, 5, 6, 0}), Bytes(file.end() - 8, file.end()));
}

TEST(BitmapEncodeTest, RefusalsAndCallOrder) {
  CBitmapEncodeTransform e;
  DWORD consumed, next, produced, pos;
  ImageInfo in, out;
  BYTE area[2000];
  EXPECT_EQ(kStatusFatal, e.Start(0, nullptr, &consumed, &next, &in, &out)) << "Start before the record";
  EXPECT_EQ(kStatusFatal, e.ProcessStrip(0, nullptr, &consumed, &next, 2000, area, &produced, &pos))
      << "rows before Start";
  EXPECT_EQ(kStatusFatal, e.SetInputImageInfo(Info(0, 8, 1))) << "width 0";
  EXPECT_EQ(kStatusFatal, e.SetInputImageInfo(Info(8, 0, 1))) << "no bits";
  // The record alone is accepted with 16 bits; the depth is refused at Start.
  ASSERT_EQ(kStatusDone, e.SetInputImageInfo(Info(8, 16, 1)));
  EXPECT_EQ(kStatusFatal, e.Start(0, nullptr, &consumed, &next, &in, &out)) << "16 bits";

  CBitmapEncodeTransform big;
  // 60000 rows of 180000 bytes are 10.8 billion bytes, while the file size field holds less than
  // 4.3 billion.
  ASSERT_EQ(kStatusDone, big.SetInputImageInfo(Info(60000, 24, 3, 60000)));
  EXPECT_EQ(kStatusFatal, big.Start(0, nullptr, &consumed, &next, &in, &out)) << "file size beyond 32 bits";

  CBitmapEncodeTransform small;
  ASSERT_EQ(kStatusDone, small.SetInputImageInfo(Info(8, 8, 1, 1)));
  ASSERT_EQ(kStatusReady, small.Start(0, nullptr, &consumed, &next, &in, &out));
  EXPECT_EQ(kStatusFatal, small.ProcessStrip(8, area, &consumed, &next, 100, area, &produced, &pos))
      << "output area smaller than the header";
  // The refusal for lack of space did not spoil the encoder: the same call with room for the 1078
  // header bytes succeeds.
  ASSERT_EQ(kStatusWantsInput, small.ProcessStrip(8, area, &consumed, &next, 2000, area, &produced, &pos));
  EXPECT_EQ(kStatusFatal, small.ProcessStrip(7, area, &consumed, &next, 2000, area, &produced, &pos))
      << "short row";
  EXPECT_EQ(kStatusFatal, small.ProcessStrip(8, area, &consumed, &next, 7, area, &produced, &pos))
      << "output area below the stored row";
}

}  // namespace
}  // namespace ZuImagePipeline
