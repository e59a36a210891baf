// The JPEG encoder: quality tables, markers, sampling and padding, the deferred height, checked by libjpeg.
#include <gtest/gtest.h>

#include <cstring>

#include "printpath/imagepipeline/JPEGEncodeTransform.h"
#include "printpath/imagepipeline/tests/JpegTestUtil.h"

namespace ZuImagePipeline {
namespace {

using namespace jpegtest;
using pipetest::Bytes;

TEST(JpegTablesTest, ZigzagOrdersAreInverse) {
  for (int k = 0; k < 64; ++k) EXPECT_EQ(k, kJpegZigzagOrder[kJpegNaturalOrder[k]]) << k;
  // The sixteen entries behind the table proper all name the last coefficient, so an index that a
  // zero run carries past 63 still stays inside the block.
  for (int k = 64; k < 80; ++k) EXPECT_EQ(63, kJpegNaturalOrder[k]) << "overshoot guard " << k;
}

// Zigzag position of a luminance example value's natural index.
int Zz(int natural) { return kJpegZigzagOrder[natural]; }

// The low byte of the quality word is F, the next one Flow. An entry becomes (entry x factor + 10)
// / 20 in whole numbers, held to 255, with Flow for zigzag positions 0 to 9 and F from 10 on. 5170
// is 0x1432, so Flow 20 and F 50: the DC entry 16 stays 16, and the 18 at position 10 becomes 45.
TEST(JpegEncodeTest, QualityWordScalesTheExampleTables) {
  struct Case {
    DWORD quality;
    int zigzag;
    int luminance;
    const char* why;
  } cases[] = {
      {2580, 0, 8, "Flow 10 halves DC 16"},
      {2580, 15, 40, "F 20 keeps 40 at position 15"},
      {12900, 0, 40, "Flow 50: 16 x 5 / 2"},
      {12900, 15, 200, "F 100: 40 x 5"},
      {257, 0, 1, "16 / 20 rounds to 1"},
      {257, 15, 2, "40 / 20"},
      {257, Zz(6 * 8 + 5), 6, "121 / 20 rounds to 6"},
      {0, 0, 16, "F 0 means 20, Flow 0 means F"},
      {0, 63, 99, "the last entry kept"},
      {24, 0, 19, "(16 x 24 + 10) / 20"},
      {5170, 9, 14 * 20 / 20, "position 9 still uses Flow 20"},
      {5170, 10, (18 * 50 + 10) / 20, "position 10 uses F 50"},
      {0xFF, 63, 255, "clamped to 255 (99 x 255 / 20)"},
  };
  for (const Case& c : cases) {
    BYTE lum[64], chrom[64];
    CJPEGEncodeTransform::QualityTables(c.quality, lum, chrom);
    EXPECT_EQ(c.luminance, lum[c.zigzag]) << c.why << " (quality " << c.quality << ")";
  }
  BYTE lum[64], chrom[64];
  CJPEGEncodeTransform::QualityTables(5170, lum, chrom);
  EXPECT_EQ(17, chrom[0]) << "chrominance DC with Flow 20";
  EXPECT_EQ((99 * 50 + 10) / 20, chrom[63]);
}

// The lengths are those in the segments' length fields, which count their own 2 bytes. A Huffman
// table takes 17 bytes for class and counts plus its symbols, 12 for DC and 162 for AC: gray has 2
// + 34 + 12 + 162 = 210, colour with two tables of each kind 418.
struct HeaderCase {
  const char* name;
  int comps;
  std::vector<ULONGLONG> params;
  size_t dqtSegments, dhtLength, sosLength;
};

TEST(JpegEncodeTest, HeaderSegmentsFollowTheComponents) {
  const HeaderCase cases[] = {
      {"gray", 1, {}, 1, 2 + 2 * 17 + 12 + 162, 8},
      {"colour", 3, {}, 2, 2 + 4 * 17 + 2 * 12 + 2 * 162, 12},
  };
  for (const HeaderCase& c : cases) {
    Bytes jpeg;
    ASSERT_EQ(kStatusDone, EncodeOurs(Flat(40, 24, Bytes(c.comps, 200)), c.params, &jpeg)) << c.name;
    ASSERT_GE(jpeg.size(), 4u);
    EXPECT_EQ(0xFF, jpeg[0]);
    EXPECT_EQ(0xD8, jpeg[1]);
    EXPECT_EQ(0xFF, jpeg[jpeg.size() - 2]) << c.name << " ends with EOI";
    EXPECT_EQ(0xD9, jpeg[jpeg.size() - 1]);
    const auto segs = HeaderSegments(jpeg);
    std::vector<BYTE> order;
    for (const Segment& s : segs) order.push_back(s.code);
    // A single component needs one quantisation table, hence one DQT segment instead of two. In
    // both orders SOF stands before the tables.
    if (c.comps == 1) {
      EXPECT_EQ((std::vector<BYTE>{0xE0, 0xC0, 0xDB, 0xC4, 0xDA}), order) << c.name;
    } else {
      EXPECT_EQ((std::vector<BYTE>{0xE0, 0xC0, 0xDB, 0xDB, 0xC4, 0xDA}), order) << c.name;
    }
    EXPECT_EQ(c.dhtLength, Find(segs, 0xC4)->body.size() + 2) << c.name;
    EXPECT_EQ(c.sosLength, Find(segs, 0xDA)->body.size() + 2) << c.name;
    const Bytes& sof = Find(segs, 0xC0)->body;
    ASSERT_EQ(6u + 3 * c.comps, sof.size());
    EXPECT_EQ(8, sof[0]) << "precision";
    EXPECT_EQ(24, (sof[1] << 8) | sof[2]) << "height";
    EXPECT_EQ(40, (sof[3] << 8) | sof[4]) << "width";
    const BYTE expected[3][3] = {{0, 0x22, 0}, {1, 0x11, 1}, {2, 0x11, 1}};
    for (int i = 0; i < c.comps; ++i) {
      // Identifier, sampling factors, table number. Colour is 4:2:0 by default, but a lone
      // component is written as 1 x 1, so the 0x22 of the first entry must not show up in a gray
      // file.
      const BYTE want[3] = {expected[i][0], c.comps == 1 ? BYTE{0x11} : expected[i][1], expected[i][2]};
      EXPECT_EQ(0, std::memcmp(want, &sof[6 + 3 * i], 3)) << c.name << " component " << i;
    }
  }
}

TEST(JpegEncodeTest, JfifAndColourFaxMarkers) {
  struct Case {
    // JFIF carries 200 and 300 as given, high byte first, so 300 is 1, 44. For G3FAX the value
    // moves to a fixed step: 249 still becomes 200, while 250 already becomes 300.
    LONG dpi;
    bool g3fax;
    Bytes app;  // the marker's bytes from FF on
  } cases[] = {
      {200, false, {0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 0, 1, 0, 200, 0, 200, 0, 0}},
      {300, false, {0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 0, 1, 1, 44, 1, 44, 0, 0}},
      {200, true, {0xFF, 0xE1, 0x00, 0x0C, 0x47, 0x33, 0x46, 0x41, 0x58, 0x00, 0x07, 0xCA, 0, 200}},
      {249, true, {0xFF, 0xE1, 0x00, 0x0C, 0x47, 0x33, 0x46, 0x41, 0x58, 0x00, 0x07, 0xCA, 0, 200}},
      {250, true, {0xFF, 0xE1, 0x00, 0x0C, 0x47, 0x33, 0x46, 0x41, 0x58, 0x00, 0x07, 0xCA, 1, 44}},
  };
  for (const Case& c : cases) {
    Bytes jpeg;
    ASSERT_EQ(kStatusDone,
              EncodeOurs(Flat(16, 16, {255, 128, 96}), {0, 0, 0, 0, 0, c.g3fax ? 1u : 0u}, &jpeg, true, c.dpi));
    // Stops the test if the file is too short, because the comparison below reads that many bytes
    // after SOI.
    ASSERT_GT(jpeg.size(), 2 + c.app.size());
    EXPECT_EQ(c.app, Bytes(jpeg.begin() + 2, jpeg.begin() + 2 + static_cast<long>(c.app.size())))
        << "dpi " << c.dpi << (c.g3fax ? " G3FAX" : " JFIF");
  }
  Bytes jpeg;
  ImageInfo info = RasterInfo(Flat(8, 8, {1}), 8);
  info.m_lXResolution = -1;
  std::vector<pipetest::StageSpec> stages;
  stages.push_back(pipetest::Stage<CJPEGEncodeTransform>());
  ASSERT_EQ(kStatusDone, pipetest::RunRows(std::move(stages), info, Bytes(64, 1), &jpeg));
  EXPECT_EQ(300, (jpeg[14] << 8) | jpeg[15]) << "a negative resolution counts as 300 dpi";
}

TEST(JpegEncodeTest, AlternativeTableLengthensTheLongestCode) {
  Bytes plain, alt;
  const Raster r = TextPage(64, 64, 1);
  ASSERT_EQ(kStatusDone, EncodeOurs(r, {}, &plain));
  ASSERT_EQ(kStatusDone, EncodeOurs(r, {0, 0, 0, 1}, &alt));
  // The example AC table has one 15-bit code and 125 of 16 bits. The alternative one lengthens the
  // former, so the counts become 0 and 126 while the number of symbols stays 162.
  const Bytes dht = SegmentBody(alt, 0xC4);
  // DC 0 table (17 + 12 bytes) first, then AC 0: class byte, 16 counts.
  ASSERT_GT(dht.size(), 29u + 17);
  EXPECT_EQ(0x10, dht[29]);
  EXPECT_EQ(0, dht[29 + 15]) << "no 15-bit code";
  EXPECT_EQ(126, dht[29 + 16]) << "126 16-bit codes";
  EXPECT_EQ(125, SegmentBody(plain, 0xC4)[29 + 16]);
  // Slot 1 of the decoder is the counterpart of the encoder's slot 3; without it the extra EOBs
  // would not be expected.
  const Decoded d = DecodeOurs(alt, {0, 1});
  EXPECT_EQ(kStatusDone, d.status) << "our decoder reads EOB after every block";
}

// libjpeg reads what we write, without a warning, close to the source.
TEST(JpegEncodeTest, LibjpegReadsOurImages) {
  struct Case {
    const char* name;
    int width, height, comps;
    // Four hex digits of horizontal factors, then four of vertical ones, the first three of each
    // for the components; 0 means the default 4:2:0. 0x21101110 is H 2, 1, 1 and V 1, 1, 1, so
    // 4:2:2.
    DWORD sampling;
    DWORD quality;
    double minPsnr;
  } cases[] = {
      {"letter page 4:2:0 quality 24", 1728, 2200, 3, 0, 24, 26},
      {"gray page", 1728, 300, 1, 0, 20, 28},
      {"10 x 10, one MCU", 10, 10, 3, 0, 20, 20},
      {"1 x 1", 1, 1, 3, 0, 20, 20},
      {"odd 17 x 33", 17, 33, 3, 0, 20, 20},
      {"4:4:4", 100, 50, 3, 0x11101110, 20, 28},
      {"4:2:2", 101, 51, 3, 0x21101110, 20, 26},
      {"4:1:1 (H 4)", 99, 20, 3, 0x41101110, 20, 24},
      {"fine quality 257", 120, 64, 3, 0, 257, 40},
      {"coarse quality 12900", 120, 64, 3, 0, 12900, 18},
  };
  for (const Case& c : cases) {
    const Raster src = ToYCbCrIf(c.comps, TextPage(c.width, c.height, c.comps));
    Bytes jpeg;
    ASSERT_EQ(kStatusDone, EncodeOurs(src, {c.quality, c.sampling}, &jpeg)) << c.name;
    const LibjpegDecoded lj = LibjpegDecodeRaw(jpeg);
    ASSERT_TRUE(lj.ok) << c.name << ": " << lj.message;
    // libjpeg repairs many kinds of damage and goes on with just a warning, so a successful decode
    // alone would not prove the stream correct.
    EXPECT_EQ(0, lj.warnings) << c.name << ": " << lj.message;
    // The comparison with the source pairs samples by position, so the sizes have to agree before
    // it runs.
    ASSERT_EQ(c.width, lj.raster.width) << c.name;
    ASSERT_EQ(c.height, lj.raster.height) << c.name;
    EXPECT_GE(Psnr(src, lj.raster), c.minPsnr) << c.name;
    const Decoded ours = DecodeOurs(jpeg);
    ASSERT_EQ(kStatusDone, ours.status) << c.name;
    // Here both decoders read one file, so the limit is far tighter than the distance to the
    // source, which includes the quantisation loss.
    EXPECT_LE(MaxDifference(lj.raster, ours.raster), 3) << c.name << ": our decoder against libjpeg";
  }
}

TEST(JpegEncodeTest, UnreachedPartsOfTheMcuAreWhiteAndNeutral) {
  // A 10 x 10 image at 4:2:0 is one MCU; coded, it must equal the 16 x 16 image padded with Y 255 and Cb Cr 128.
  const Raster small = TextPage(10, 10, 3, 3);
  Raster padded = Flat(16, 16, {255, 128, 128});
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      for (int c = 0; c < 3; ++c) padded.pixels[(y * 16 + x) * 3 + c] = small.At(x, y, c);
    }
  }
  // Chrominance keeps the even columns: column 9's chrominance is never sampled in either image.
  Bytes a, b;
  ASSERT_EQ(kStatusDone, EncodeOurs(small, {}, &a));
  ASSERT_EQ(kStatusDone, EncodeOurs(padded, {}, &b));
  // The comparison starts at the scan, because the headers differ in any case: one says 10 x 10,
  // the other 16 x 16.
  EXPECT_EQ(Bytes(a.begin() + static_cast<long>(ScanStart(a)), a.end()),
            Bytes(b.begin() + static_cast<long>(ScanStart(b)), b.end()));
}

TEST(JpegEncodeTest, SubsampledComponentsAreDecimated) {
  // Chrominance at 4:2:0 comes from the top-left pixel of each 2 x 2: changing the others changes nothing.
  Raster a = TextPage(32, 32, 3, 5), b = a;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      if (x % 2 == 0 && y % 2 == 0) continue;
      // An XOR with a nonzero value changes every sample it touches, so an encoder that averaged
      // the four pixels would almost surely give another file. Lightness is left alone, as all of
      // it is coded.
      b.pixels[(y * 32 + x) * 3 + 1] ^= 0x55;
      b.pixels[(y * 32 + x) * 3 + 2] ^= 0x33;
    }
  }
  Bytes ja, jb;
  ASSERT_EQ(kStatusDone, EncodeOurs(a, {}, &ja));
  ASSERT_EQ(kStatusDone, EncodeOurs(b, {}, &jb));
  EXPECT_EQ(ja, jb);
}

TEST(JpegEncodeTest, CoefficientSixtyThreeEndsTheBlockWithoutEob) {
  // A one-pixel checkerboard puts its energy in coefficient 63.
  Raster board{8, 8, 1, Bytes(64)};
  for (int i = 0; i < 64; ++i) board.pixels[i] = ((i / 8 + i % 8) % 2) ? 30 : 220;
  Bytes plain, withEob;
  // A block whose last coefficient is number 63 is complete, and the ordinary form writes no EOB
  // after it. Slot 3 adds one even there, so the two files differ in more than the table. The fine
  // quality keeps coefficient 63 from being quantised away.
  ASSERT_EQ(kStatusDone, EncodeOurs(board, {257}, &plain));
  ASSERT_EQ(kStatusDone, EncodeOurs(board, {257, 0, 0, 1}, &withEob));
  const LibjpegDecoded lj = LibjpegDecodeRaw(plain);
  ASSERT_TRUE(lj.ok) << lj.message;
  EXPECT_EQ(0, lj.warnings) << lj.message;
  EXPECT_LE(MaxDifference(board, lj.raster), 4);
  EXPECT_EQ(kStatusDone, DecodeOurs(plain).status);
  // Encoder slot 3 and decoder slot 1 must be set together. Set on one side alone, the reader
  // loses its place in the bits.
  EXPECT_NE(kStatusDone, DecodeOurs(plain, {0, 1}).status) << "a reader expecting EOB after 63 finds none";
  const Decoded d = DecodeOurs(withEob, {0, 1});
  ASSERT_EQ(kStatusDone, d.status);
  EXPECT_LE(MaxDifference(board, d.raster), 4);
}

TEST(JpegEncodeTest, UnknownHeightIsRewrittenAtOffsetZero) {
  const Raster r = ToYCbCrIf(3, TextPage(50, 37, 3));
  // Driven by hand to see the order of the outputs.
  CJPEGEncodeTransform t;
  ASSERT_EQ(kStatusDone, t.SetInputImageInfo(RasterInfo(r, kUnknownHeight)));
  // Slot 4 asks for the DNL segment; the slots not listed are 0 and mean the defaults.
  ULONGLONG params[kParameterSlots] = {0, 0, 0, 0, 1};
  ASSERT_EQ(kStatusDone, t.SetParameters(params));
  DWORD consumed = 0, next = 0, produced = 0, pos = 0, inStrip = 0, outStrip = 0;
  ImageInfo in, out;
  ASSERT_EQ(kStatusReady, t.Start(0, nullptr, &consumed, &next, &in, &out));
  ASSERT_EQ(kStatusDone, t.GetBufferSizes(&inStrip, &outStrip));
  EXPECT_EQ(150u, inStrip);
  EXPECT_EQ(3648u, outStrip);
  Bytes file, buf(outStrip);
  // Writes the output at the position the encoder names instead of appending it. The file grows
  // when needed, and a write at an earlier position replaces what is there, as the rewritten
  // header requires.
  auto place = [&]() {
    if (file.size() < pos + produced) file.resize(pos + produced);
    std::memcpy(file.data() + pos, buf.data(), produced);
  };
  std::vector<std::pair<DWORD, DWORD>> writes;  // (position, bytes)
  size_t row = 0;
  for (int guard = 0; guard < 1000; ++guard) {
    // Once all 37 rows are taken, calls without input tell the encoder that the image is over and
    // draw out the rest.
    const bool flush = row >= static_cast<size_t>(r.height);
    const TransformStatus s =
        flush ? t.ProcessStrip(0, nullptr, &consumed, &next, outStrip, buf.data(), &produced, &pos)
              : t.ProcessStrip(inStrip, &r.pixels[row * inStrip], &consumed, &next, outStrip, buf.data(), &produced,
                               &pos);
    ASSERT_FALSE(s & kStatusFatal);
    if (produced != 0) {
      place();
      writes.emplace_back(pos, produced);
    }
    // Progress is counted by input taken, since the call that gives the header takes no row and
    // the same row must be passed again.
    if (consumed != 0) ++row;
    if (s & kStatusDone) break;
  }
  ASSERT_GE(writes.size(), 4u);
  const DWORD header = writes.front().second;
  EXPECT_EQ(0u, writes.front().first) << "the header comes first";
  // The height is known only at the end, so the header is written a second time. It is the last
  // write but one: the DNL and EOI follow it, which leaves the file position at the end of the
  // data.
  EXPECT_EQ(0u, writes[writes.size() - 2].first) << "then rewritten at offset 0";
  // The rewritten header must have the same length, or it would run into the scan or leave old
  // bytes before it.
  EXPECT_EQ(header, writes[writes.size() - 2].second);
  EXPECT_EQ((Bytes{0xFF, 0xDC, 0, 4, 0, 37, 0xFF, 0xD9}), Bytes(file.end() - 8, file.end())) << "DNL, then EOI";
  const Bytes sof = SegmentBody(file, 0xC0);
  EXPECT_EQ(37, (sof[1] << 8) | sof[2]) << "the counted height";

  // The same through the driver, and libjpeg reads it.
  Bytes viaChain;
  ASSERT_EQ(kStatusDone, EncodeOurs(r, {0, 0, 0, 0, 1}, &viaChain, false));
  EXPECT_EQ(file, viaChain) << "the driver places the rewritten header";
  const LibjpegDecoded lj = LibjpegDecodeRaw(viaChain);
  ASSERT_TRUE(lj.ok) << lj.message;
  EXPECT_EQ(37, lj.raster.height);
}

TEST(JpegEncodeTest, KnownHeightThatIsNotReachedIsCorrected) {
  const Raster r = TextPage(20, 10, 1);
  std::vector<pipetest::StageSpec> stages;
  stages.push_back(pipetest::Stage<CJPEGEncodeTransform>());
  Bytes jpeg;
  // The record promises 99 rows and the data holds 10. Slot 4 is not set here, so the correction
  // of the height has to work without a DNL being asked for.
  ASSERT_EQ(kStatusDone, pipetest::RunRows(std::move(stages), RasterInfo(r, 99), r.pixels, &jpeg));
  const Bytes sof = SegmentBody(jpeg, 0xC0);
  EXPECT_EQ(10, (sof[1] << 8) | sof[2]);
  EXPECT_EQ(10, LibjpegDecodeRaw(jpeg).raster.height);
}

TEST(JpegEncodeTest, PackedInputCodesLikeRows) {
  struct Case {
    DWORD sampling;
    int width, height;
  } cases[] = {{0x21102110, 33, 21}, {0x21102110, 32, 32}, {0x21101110, 17, 9}, {0x12101110, 16, 17}};
  for (const Case& c : cases) {
    const Raster r = TextPage(c.width, c.height, 3, 11);
    Bytes fromRows;
    ASSERT_EQ(kStatusDone, EncodeOurs(r, {0, c.sampling}, &fromRows));
    // Pack it: per group of Hmax columns, each component's V rows of H samples, decimated like the encoder.
    JpegFrameLayout l;
    ASSERT_TRUE(l.FromSamplingWord(c.sampling, 3));
    ASSERT_TRUE(l.Finish(c.width));
    Bytes packed;
    // Both divisions round up, so a partly filled group or call counts in full. For 33 x 21 at
    // 4:2:0 that gives 17 groups and 11 calls, 17 x 11 x 6 = 1122 bytes.
    const int groups = (c.width + l.hMax - 1) / l.hMax;
    const int calls = (c.height + l.vMax - 1) / l.vMax;
    for (int k = 0; k < calls; ++k) {
      for (int g = 0; g < groups; ++g) {
        for (int comp = 0; comp < 3; ++comp) {
          for (int j = 0; j < l.aV[comp]; ++j) {
            for (int i = 0; i < l.aH[comp]; ++i) {
              // Factors here are either the maximum or 1 (decimated). Positions outside the image hold what the row
              // path leaves there: the fill values.
              const int px = l.aH[comp] == l.hMax ? g * l.hMax + i : g * l.hMax;
              const int py = l.aV[comp] == l.vMax ? k * l.vMax + j : k * l.vMax;
              packed.push_back(px < c.width && py < c.height ? r.At(px, py, comp) : (comp == 0 ? 255 : 128));
            }
          }
        }
      }
    }
    CJPEGEncodeTransform t;
    ASSERT_EQ(kStatusDone, t.SetInputImageInfo(RasterInfo(r, c.height)));
    // Packed input is slot 2 of the encoder, whereas the decoder's packed output is slot 0; the
    // numbers are not interchangeable.
    ULONGLONG params[kParameterSlots] = {0, c.sampling, 1};
    ASSERT_EQ(kStatusDone, t.SetParameters(params));
    DWORD consumed, next, produced, pos, inStrip, outStrip;
    ImageInfo in, out;
    ASSERT_EQ(kStatusReady, t.Start(0, nullptr, &consumed, &next, &in, &out));
    ASSERT_EQ(kStatusDone, t.GetBufferSizes(&inStrip, &outStrip));
    Bytes file, buf(outStrip);
    size_t at = 0;
    for (int guard = 0; guard < 10000; ++guard) {
      const bool flush = at >= packed.size();
      const TransformStatus s =
          flush ? t.ProcessStrip(0, nullptr, &consumed, &next, outStrip, buf.data(), &produced, &pos)
                : t.ProcessStrip(static_cast<DWORD>(packed.size() - at), &packed[at], &consumed, &next, outStrip,
                                 buf.data(), &produced, &pos);
      ASSERT_FALSE(s & kStatusFatal) << std::hex << c.sampling;
      if (file.size() < pos + produced) file.resize(pos + produced);
      std::memcpy(file.data() + pos, buf.data(), produced);
      // All remaining bytes are offered each time and the encoder says how many it took, which is
      // none for the header call.
      at += consumed;
      if (s & kStatusDone) break;
    }
    EXPECT_EQ(fromRows, file) << std::hex << c.sampling;
  }
}

TEST(JpegEncodeTest, RefusedRecordsAndParameters) {
  struct Case {
    const char* name;
    LONG width, comps, height;
    DWORD sampling;
    // Expected results of the three calls in order. A refused record makes Start fail later, while
    // refused parameters do not, provided that valid ones are set before it. The largest size is
    // 65535, as SOF stores 16 bits.
    TransformStatus info, params, start;
  } cases[] = {
      {"width 0", 0, 3, 10, 0, kStatusFatal, kStatusDone, kStatusFatal},
      {"two components", 10, 2, 10, 0, kStatusFatal, kStatusDone, kStatusFatal},
      {"wider than a frame holds", 65536, 1, 10, 0, kStatusFatal, kStatusDone, kStatusFatal},
      {"taller than a frame holds", 10, 1, 65536, 0, kStatusFatal, kStatusDone, kStatusFatal},
      {"sampling factor 0", 10, 3, 10, 0x20102110, kStatusDone, kStatusFatal, kStatusReady},
      {"sampling factor 5", 10, 3, 10, 0x51105110, kStatusDone, kStatusFatal, kStatusReady},
      {"more than ten blocks per MCU", 10, 3, 10, 0x44404440, kStatusDone, kStatusFatal, kStatusReady},
      {"widest frame", 65535, 1, 65535, 0, kStatusDone, kStatusDone, kStatusReady},
  };
  for (const Case& c : cases) {
    CJPEGEncodeTransform t;
    ImageInfo info = pipetest::Info(c.width, 8 * c.comps, c.comps, c.height);
    EXPECT_EQ(c.info, t.SetInputImageInfo(info)) << c.name;
    ULONGLONG params[kParameterSlots] = {0, c.sampling};
    EXPECT_EQ(c.params, t.SetParameters(params)) << c.name;
    // After a refusal the sampling word is set back to the default, so Start shows that the bad
    // word left no trace in the object.
    if (c.params != kStatusDone) {
      params[1] = 0;
      t.SetParameters(params);
    }
    DWORD consumed, next;
    ImageInfo in, out;
    EXPECT_EQ(c.start, t.Start(0, nullptr, &consumed, &next, &in, &out)) << c.name;
  }
}

TEST(JpegEncodeTest, CallsOutOfOrderOrShortFail) {
  CJPEGEncodeTransform t;
  BYTE row[30] = {}, out[4096];
  DWORD consumed, next, produced, pos;
  EXPECT_EQ(kStatusFatal, t.ProcessStrip(30, row, &consumed, &next, 4096, out, &produced, &pos)) << "before Start";
  ASSERT_EQ(kStatusDone, t.SetInputImageInfo(pipetest::Info(10, 24, 3, 10)));
  ImageInfo in, o;
  ASSERT_EQ(kStatusReady, t.Start(0, nullptr, &consumed, &next, &in, &o));
  EXPECT_EQ(kStatusFatal, t.Start(0, nullptr, &consumed, &next, &in, &o)) << "a second Start";
  // 100 bytes cannot hold the header. The same call with 4096 succeeds next, so the refusal must
  // not count the header as written.
  EXPECT_EQ(kStatusFatal, t.ProcessStrip(30, row, &consumed, &next, 100, out, &produced, &pos))
      << "no room for the header";
  EXPECT_EQ(kStatusWantsInput, t.ProcessStrip(30, row, &consumed, &next, 4096, out, &produced, &pos));
  EXPECT_EQ(0u, consumed) << "the header call takes no row";
  EXPECT_EQ(kStatusFatal, t.ProcessStrip(29, row, &consumed, &next, 4096, out, &produced, &pos)) << "a short row";
  // Room is checked before the row is taken: the same row is accepted by the following call with a
  // larger buffer.
  EXPECT_EQ(kStatusFatal, t.ProcessStrip(30, row, &consumed, &next, 1000, out, &produced, &pos))
      << "less room than one MCU may need";
  EXPECT_EQ(kStatusRow, t.ProcessStrip(30, row, &consumed, &next, 4096, out, &produced, &pos));
  EXPECT_EQ(30u, consumed);
}

}  // namespace
}  // namespace ZuImagePipeline
