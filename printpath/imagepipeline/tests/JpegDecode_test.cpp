// The JPEG decoder: libjpeg's streams and ours, restart intervals, DNL, the application markers, the compact
// header, the lightness clipping of colour-fax images, and corrupt or hostile data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "printpath/imagepipeline/ConvertColorSpaceTransform.h"
#include "printpath/imagepipeline/JPEGDecodeTransform.h"
#include "printpath/imagepipeline/tests/JpegTestUtil.h"

namespace ZuImagePipeline {
namespace {

using namespace jpegtest;
using pipetest::Bytes;

// A colour page already in YCbCr, so a decoded raster can be compared with it sample by sample;
// the decoder gives YCbCr rows unless its slot 2 asks for RGB.
Raster YccPage(int w, int h, unsigned seed = 7) { return ToYCbCr(TextPage(w, h, 3, seed)); }

// Overwrites the frame height in place. Offset 5 skips the marker (2 bytes), the segment length
// (2) and the precision (1), and the height goes in high byte first. The file must hold a SOF0,
// since the result of Find is used directly.
void SetSofHeight(Bytes& f, DWORD height) {
  const auto segs = HeaderSegments(f);
  const size_t at = Find(segs, JpegMarker::kSOF0)->offset + 5;
  f[at] = static_cast<BYTE>(height >> 8);
  f[at + 1] = static_cast<BYTE>(height);
}

TEST(JpegDecodeTest, ReadsLibjpegStreamsLikeLibjpeg) {
  struct Case {
    const char* name;
    int width, height, comps, hY, vY;
    // Restart interval in MCUs. At 4:2:0 the 333 x 77 page has 21 x 5 = 105 MCUs, so an interval
    // of 9 writes 11 markers and their number has to wrap from 7 to 0.
    unsigned restart;
    DWORD chunk;
  } cases[] = {
      {"4:2:0, restart every 4 MCUs", 1728, 200, 3, 2, 2, 4, kChunkSize},
      {"4:2:0, restart every MCU", 200, 64, 3, 2, 2, 1, kChunkSize},
      {"4:2:0, restart at 9 (wraps RST7 to RST0)", 333, 77, 3, 2, 2, 9, kChunkSize},
      {"grayscale", 1728, 120, 1, 1, 1, 0, kChunkSize},
      {"grayscale, odd size", 37, 29, 1, 1, 1, 0, kChunkSize},
      {"4:4:4", 129, 65, 3, 1, 1, 0, kChunkSize},
      {"4:2:2", 130, 66, 3, 2, 1, 0, kChunkSize},
      {"4:4:0", 61, 40, 3, 1, 2, 0, kChunkSize},
      {"1 x 1", 1, 1, 3, 2, 2, 0, kChunkSize},
      {"read in 777-byte chunks", 400, 90, 3, 2, 2, 4, 777},
      {"read a byte at a time", 64, 40, 3, 2, 2, 4, 1},
  };
  for (const Case& c : cases) {
    const Raster src = c.comps == 3 ? YccPage(c.width, c.height) : TextPage(c.width, c.height, 1);
    LibjpegOptions o;
    o.hY = c.hY;
    o.vY = c.vY;
    o.restartMcus = c.restart;
    const Bytes jpeg = LibjpegEncodeRaw(src, o);
    ASSERT_FALSE(jpeg.empty()) << c.name;
    const LibjpegDecoded lj = LibjpegDecodeRaw(jpeg);
    ASSERT_TRUE(lj.ok) << c.name << ": " << lj.message;
    const Decoded ours = DecodeOurs(jpeg, {}, 0, c.chunk);
    ASSERT_EQ(kStatusDone, ours.status) << c.name;
    // At 4:2:0 a height of 200 takes 13 MCU rows of 16 lines, 208 in all, and the 8 surplus lines
    // must be held back.
    EXPECT_EQ(c.height, ours.raster.height) << c.name;
    // Both rasters come from the same file, so the coding loss cancels out and the limit can be as
    // tight as 3 levels; a slip in prediction, sampling or restart handling would go far beyond
    // it.
    EXPECT_LE(MaxDifference(lj.raster, ours.raster), 3) << c.name;
  }
}

TEST(JpegDecodeTest, OurStreamsKeepTheirSizeAndResolution) {
  const Raster src = YccPage(1728, 2200);
  Bytes jpeg;
  ASSERT_EQ(kStatusDone, EncodeOurs(src, {24}, &jpeg));
  const Decoded d = DecodeOurs(jpeg);
  ASSERT_EQ(kStatusDone, d.status);
  EXPECT_EQ(1728, d.info.m_lWidth);
  EXPECT_EQ(2200, d.raster.height) << "the padding of the last MCU row is not given";
  EXPECT_EQ(24, d.info.m_lBitsPerPixel);
  EXPECT_EQ(200 * kOneDpi, d.info.m_lXResolution) << "from JFIF";
  EXPECT_EQ(200 * kOneDpi, d.info.m_lYResolution);
  EXPECT_EQ(1, d.info.m_lPassThrough1) << "words 6 and 7 pass through";
  EXPECT_EQ(7, d.info.m_lPassThrough2);
  EXPECT_GE(Psnr(src, d.raster), 28);
}

TEST(JpegDecodeTest, HeightFromDnl) {
  const Raster src = YccPage(50, 37);
  Bytes counted;
  // Slot 4 asks for a DNL segment after the scan, and the last argument withholds the height from
  // the encoder. It rewrites its header at the end all the same, so this file has 37 both in SOF
  // and in DNL.
  ASSERT_EQ(kStatusDone, EncodeOurs(src, {0, 0, 0, 0, 1}, &counted, false));
  Bytes zero = counted;
  SetSofHeight(zero, 0);
  struct Case {
    const char* name;
    const Bytes* file;
    // Word 8: when set, the SOF height is ignored even if it is valid, and the DNL decides.
    LONG dnlFlag;
    // The whole list is compared in order, so a missing or extra message fails too. With word 8
    // clear and height 0 there is nothing to ignore, and just the DNL message appears.
    std::vector<std::string> traces;
  } cases[] = {
      {"height 0, word 8 set", &zero, 1,
       {"ZuImagePipeline::CJPEGDecodeTransform::mar_parse_sof Should be ignoring SOF height 0",
        "ZuImagePipeline::CJPEGDecodeTransform::checkForDNLMarker Should be using DNL height 37"}},
      {"height 0, word 8 clear", &zero, 0,
       {"ZuImagePipeline::CJPEGDecodeTransform::checkForDNLMarker Should be using DNL height 37"}},
      {"height in SOF ignored with word 8", &counted, 1,
       {"ZuImagePipeline::CJPEGDecodeTransform::mar_parse_sof Should be ignoring SOF height 37",
        "ZuImagePipeline::CJPEGDecodeTransform::checkForDNLMarker Should be using DNL height 37"}},
      {"height in SOF, word 8 clear", &counted, 0, {}},
  };
  for (const Case& c : cases) {
    const Decoded d = DecodeOurs(*c.file, {}, c.dnlFlag);
    ASSERT_EQ(kStatusDone, d.status) << c.name;
    EXPECT_EQ(37, d.raster.height) << c.name;
    EXPECT_EQ(c.traces, d.traces) << c.name;
  }
}

TEST(JpegDecodeTest, ApplicationMarkers) {
  Bytes base;
  ASSERT_EQ(kStatusDone, EncodeOurs(YccPage(16, 16), {0, 0, 0, 0, 0, 1}, &base, true, 300));
  // Patches the resolution in the G3FAX marker. SOI, marker and length take 6 bytes, the tag with
  // its zero another 6, and two more bytes precede the value, which puts it at offset 14.
  auto g3fax = [&](DWORD dpi) {
    Bytes f = base;
    f[14] = static_cast<BYTE>(dpi >> 8);
    f[15] = static_cast<BYTE>(dpi);
    return f;
  };
  Bytes jfif;
  ASSERT_EQ(kStatusDone, EncodeOurs(YccPage(16, 16), {}, &jfif, true, 300));
  Bytes units0 = jfif, lower = jfif;
  // Offset 13 is the units byte of JFIF, after SOI, marker, length, tag and version. With 0 there
  // the densities are an aspect ratio and give no resolution.
  units0[13] = 0;
  lower[6] = 'j';
  lower[8] = 'i';
  struct Case {
    const char* name;
    Bytes file;
    LONG xdpi, ydpi;
    bool g3fax;
  } cases[] = {
      {"G3FAX 200", g3fax(200), 200, 200, true},
      {"G3FAX 400", g3fax(400), 400, 400, true},
      {"G3FAX 250 is skipped", g3fax(250), 100, 100, false},
      {"JFIF in dots per inch", jfif, 300, 300, false},
      {"JFIF in lower case", lower, 300, 300, false},
      {"JFIF without units leaves the record's", units0, 100, 100, false},
  };
  for (const Case& c : cases) {
    CJPEGDecodeTransform t;
    // The record says 100 dpi, a value that appears in none of the markers, so a result of 100
    // shows that the marker's resolution was passed over.
    ImageInfo in = pipetest::Info(8, 24, 3, kUnknownHeight, 100, 100);
    ASSERT_EQ(kStatusDone, t.SetInputImageInfo(in));
    DWORD consumed, next;
    ImageInfo a, b;
    ASSERT_EQ(kStatusReady, t.Start(static_cast<DWORD>(c.file.size()), c.file.data(), &consumed, &next, &a, &b))
        << c.name;
    EXPECT_EQ(c.xdpi * kOneDpi, b.m_lXResolution) << c.name;
    EXPECT_EQ(c.ydpi * kOneDpi, b.m_lYResolution) << c.name;
    EXPECT_EQ(c.g3fax, t.IsG3Fax()) << c.name;
    // Start has to stop right behind SOS, because the caller hands the bytes from there on to
    // ProcessStrip.
    EXPECT_EQ(ScanStart(c.file), consumed) << c.name << ": the header up to the scan";
  }
}

TEST(JpegDecodeTest, LongSegmentsAreSearchedNotSkipped) {
  Bytes jpeg;
  ASSERT_EQ(kStatusDone, EncodeOurs(YccPage(24, 24), {}, &jpeg));
  // An APP2 whose length covers the rest of the header: skipped by a short length, searched by a long one.
  const Bytes headerRest(jpeg.begin() + 20, jpeg.begin() + static_cast<long>(ScanStart(jpeg)));
  auto wrapped = [&](DWORD claimed) {
    Bytes f = {0xFF, 0xE2, static_cast<BYTE>(claimed >> 8), static_cast<BYTE>(claimed), 'X', 'Y'};
    f.insert(f.begin(), jpeg.begin(), jpeg.begin() + 20);  // SOI and JFIF first
    f.insert(f.end(), headerRest.begin(), headerRest.end());
    f.insert(f.end(), jpeg.begin() + static_cast<long>(ScanStart(jpeg)), jpeg.end());
    return f;
  };
  const Bytes reference = DecodeOurs(jpeg).raster.pixels;
  // A length of 16000 runs far past the header, so following it would lose the frame. The decoder
  // has to look inside the segment and find the real markers there.
  const Decoded searched = DecodeOurs(wrapped(16000));
  ASSERT_EQ(kStatusDone, searched.status) << "a length over 15000 is not trusted";
  EXPECT_EQ(reference, searched.raster.pixels);
  CJPEGDecodeTransform t;
  // The length counts its own 2 bytes, X, Y and the rest of the header: a few hundred bytes, well
  // below the limit. Skipping it lands exactly on the entropy-coded data, behind SOF, the tables
  // and SOS.
  const Bytes skipped = wrapped(static_cast<DWORD>(headerRest.size() + 4));
  DWORD consumed, next;
  ImageInfo a, b;
  EXPECT_EQ(CJPEGDecodeTransform::kStatusBadHeader,
            t.Start(static_cast<DWORD>(skipped.size()), skipped.data(), &consumed, &next, &a, &b))
      << "skipped by its length, the frame inside is never seen";
}

TEST(JpegDecodeTest, CompactHeader) {
  // Encoder quality 20 keeps the example tables, as the compact header's factor 50 does.
  const Raster src = YccPage(40, 24);
  for (const bool alternative : {false, true}) {
    Bytes full;
    ASSERT_EQ(kStatusDone, EncodeOurs(src, {0, 0, 0, alternative ? 1u : 0u}, &full));
    // Two bytes each, high byte first: height 24, width 40, then 200 and 100 dpi. The factor 50,
    // three components and the sampling word 0x21102110 follow, which is 4:2:0.
    const Bytes compactBody = {0, 24, 0, 40, 0, 200, 0, 100, 50, 3, 0x21, 0x10, 0x21, 0x10, 0, 0};
    Bytes compact = {0xFF, 0xD8, 0xFF, 0xE1, 0, 18};
    compact.insert(compact.end(), compactBody.begin(), compactBody.end());
    // The scan is taken over from the full file, so equal pixels prove that the tables and layout
    // derived from the 16 bytes match those written out in the full header.
    compact.insert(compact.end(), full.begin() + static_cast<long>(ScanStart(full)), full.end());
    // The switch is slot 3 in the encoder but slot 1 in the decoder, and the two must agree: the
    // alternative form also ends every block with EOB, and the compact file carries no table to
    // show it.
    const ULONGLONG slot1 = alternative ? 1 : 0;
    const Decoded a = DecodeOurs(full, {0, slot1});
    const Decoded b = DecodeOurs(compact, {0, slot1});
    ASSERT_EQ(kStatusDone, a.status);
    ASSERT_EQ(kStatusDone, b.status) << (alternative ? "alternative table" : "example tables");
    EXPECT_EQ(a.raster.pixels, b.raster.pixels);
    EXPECT_EQ(24, b.raster.height);
    EXPECT_EQ(200 * kOneDpi, b.info.m_lXResolution);
    EXPECT_EQ(100 * kOneDpi, b.info.m_lYResolution);
  }
}

// Restart markers in the entropy-coded data of a libjpeg stream with DRI 4, in order.
std::vector<size_t> RestartOffsets(const Bytes& f) {
  std::vector<size_t> at;
  for (size_t i = ScanStart(f); i + 1 < f.size(); ++i) {
    // An 0xFF that belongs to coded data is followed by a stuffed 0, so a second byte from D0 to
    // D7 means a real marker.
    if (f[i] == 0xFF && f[i + 1] >= 0xD0 && f[i + 1] <= 0xD7) at.push_back(i);
  }
  return at;
}

TEST(JpegDecodeTest, RestartMarkersMustComeInOrder) {
  LibjpegOptions o;
  o.restartMcus = 4;
  const Bytes good = LibjpegEncodeRaw(YccPage(320, 48), o);
  const std::vector<size_t> rst = RestartOffsets(good);
  ASSERT_GE(rst.size(), 9u);
  for (size_t i = 0; i < rst.size(); ++i) ASSERT_EQ(0xD0 + i % 8, good[rst[i] + 1]) << i;
  ASSERT_EQ(kStatusDone, DecodeOurs(good).status);

  Bytes swapped = good;
  std::swap(swapped[rst[1] + 1], swapped[rst[2] + 1]);
  Bytes missing = good;
  // Takes out the two bytes of RST3 and no data, so the decoder meets coded bits where a marker is
  // due.
  missing.erase(missing.begin() + static_cast<long>(rst[3]), missing.begin() + static_cast<long>(rst[3] + 2));
  for (const Bytes* f : {&swapped, &missing}) {
    const Decoded d = DecodeOurs(*f);
    EXPECT_TRUE(d.status & kStatusInputError) << (f == &swapped ? "out of order" : "missing") << " " << d.status;
  }
}

TEST(JpegDecodeTest, HostileHeadersFailCleanly) {
  Bytes good;
  ASSERT_EQ(kStatusDone, EncodeOurs(YccPage(16, 16), {}, &good));
  const Bytes sof = SegmentBody(good, JpegMarker::kSOF0);
  // Puts a changed SOF body into a copy of the good file. It must keep its length, as it is copied
  // over the old one behind marker and length.
  auto withSof = [&](Bytes body) {
    Bytes f = good;
    const size_t at = Find(HeaderSegments(f), JpegMarker::kSOF0)->offset + 4;
    std::copy(body.begin(), body.end(), f.begin() + static_cast<long>(at));
    return f;
  };
  // The index counts within the SOF body: 0 precision, 1 and 2 height, 3 and 4 width, 5 number of
  // components, then identifier, sampling factors and table for each. Width 16 is stored as 0, 16,
  // so clearing index 4 alone makes it 0.
  auto sofWith = [&](size_t i, BYTE v) {
    Bytes b = sof;
    b[i] = v;
    return withSof(b);
  };
  const size_t sos = Find(HeaderSegments(good), JpegMarker::kSOS)->offset;
  const size_t sofAt = Find(HeaderSegments(good), JpegMarker::kSOF0)->offset;
  Bytes sosFirst(good.begin(), good.begin() + 2);
  sosFirst.insert(sosFirst.end(), good.begin() + static_cast<long>(sos), good.end());
  Bytes progressive = good;
  progressive[sofAt + 1] = 0xC2;
  Bytes noDht = good;
  const size_t dht = Find(HeaderSegments(good), JpegMarker::kDHT)->offset;
  // Offset 4 holds the class and number of the table, so offset 5 is the first of its 16 counts.
  noDht[dht + 5] = 200;  // DC 0 table claims 200 one-bit codes: over the code space, refused
  Bytes bigDqt = good;
  bigDqt[Find(HeaderSegments(good), JpegMarker::kDQT)->offset + 4] = 0x10;  // 16-bit values
  Bytes early = {0xFF, 0xD8, 0xFF, 0xD9};
  early.insert(early.end(), good.begin() + 2, good.end());
  Bytes truncatedHeader(good.begin(), good.begin() + static_cast<long>(sos + 6));
  struct Case {
    const char* name;
    Bytes file;
  } cases[] = {
      {"no SOI", Bytes(good.begin() + 2, good.end())},
      {"empty", {}},
      {"EOI before the scan", early},
      {"SOS before SOF", sosFirst},
      {"progressive frame", progressive},
      {"width 0", sofWith(4, 0)},
      {"precision 12", sofWith(0, 12)},
      {"five components", sofWith(5, 5)},
      {"sampling factor 0", sofWith(7, 0x02)},
      {"sampling factor 5", sofWith(7, 0x55)},
      {"quantisation table 4", sofWith(8, 4)},
      {"overfull Huffman table", noDht},
      {"16-bit quantisation table", bigDqt},
      {"header cut inside SOS", truncatedHeader},
  };
  for (const Case& c : cases) {
    CJPEGDecodeTransform t;
    // Preset to 1, so that the check for 0 below proves that Start writes the value when it fails.
    DWORD consumed = 1, next = 1;
    ImageInfo a, b;
    EXPECT_EQ(CJPEGDecodeTransform::kStatusBadHeader,
              t.Start(static_cast<DWORD>(c.file.size()), c.file.data(), &consumed, &next, &a, &b))
        << c.name;
    EXPECT_EQ(0u, consumed) << c.name;
    EXPECT_TRUE(DecodeOurs(c.file).status & kStatusFatal) << c.name << " through the driver";
  }
}

TEST(JpegDecodeTest, HugeDimensionsFailWhenTheDataRunsOut) {
  Bytes good;
  ASSERT_EQ(kStatusDone, EncodeOurs(YccPage(16, 16), {}, &good));
  Bytes huge = good;
  const size_t at = Find(HeaderSegments(huge), JpegMarker::kSOF0)->offset + 5;
  for (int i = 0; i < 4; ++i) huge[at + i] = 0xFF;  // 65535 x 65535
  const Decoded d = DecodeOurs(huge);
  // The frame itself is legal, so the error has to come from the scan: it holds the single MCU of
  // the 16 x 16 image, where 4096 x 4096 are announced.
  EXPECT_TRUE(d.status & kStatusInputError) << d.status;
}

TEST(JpegDecodeTest, CorruptEntropyDataFailsCleanly) {
  Bytes good;
  // Quality 257 is factor 1 in both bytes. Such fine tables give a scan long enough to be halved
  // and to be edited at offset 40.
  ASSERT_EQ(kStatusDone, EncodeOurs(YccPage(64, 64), {257}, &good));
  const size_t scan = ScanStart(good);
  Bytes ones = good;
  std::fill(ones.begin() + static_cast<long>(scan), ones.end() - 2, 0xFE);  // no Huffman code matches
  Bytes truncated(good.begin(), good.begin() + static_cast<long>(scan + (good.size() - scan) / 2));
  Bytes noEoi(good.begin(), good.end() - 2);
  Bytes foreign = good;
  foreign[scan + 40] = 0xFF;
  foreign[scan + 41] = 0xC4;  // a DHT inside the data
  struct Case {
    const char* name;
    Bytes file;
  } cases[] = {
      {"invalid codes", ones},
      {"cut in the middle", truncated},
      {"no EOI", noEoi},
      {"foreign marker in the data", foreign},
  };
  for (const Case& c : cases) {
    const Decoded d = DecodeOurs(c.file);
    EXPECT_TRUE(d.status & kStatusInputError) << c.name << " " << d.status;
  }
}

TEST(JpegDecodeTest, MutatedFilesNeverCrash) {
  LibjpegOptions o;
  o.restartMcus = 3;
  const Bytes good = LibjpegEncodeRaw(YccPage(48, 40), o);
  unsigned x = 99;
  for (int i = 0; i < 400; ++i) {
    Bytes f = good;
    const int edits = 1 + i % 4;
    for (int e = 0; e < edits; ++e) {
      // The fixed seed makes the same 400 files on each run, so a failing index can be repeated.
      // The unsigned product simply wraps.
      x = x * 1103515245u + 12345u;
      const size_t at = (x >> 8) % f.size();
      f[at] = static_cast<BYTE>(x >> 20);
    }
    if (i % 7 == 0) f.resize((x >> 4) % f.size());
    const Decoded d = DecodeOurs(f);
    EXPECT_TRUE((d.status & (kStatusDone | kStatusInputError | kStatusFatal)) != 0) << i;
  }
}

// What clipping loses at one end is given back by moving pixels near that end all the way to it.
// In these cases the budget is the excess over 255 times 5/2, rounded down (45 gives 112, 2 gives
// 5, 1 gives 2), or twice the shortfall below 0 (10 gives 20). A move costs the pixel's distance
// to the end.
TEST(JpegDecodeTest, LightnessClipping) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> in;   // (index, value); the others are 128
    std::vector<std::pair<int, int>> out;  // expected values at those indexes
  } cases[] = {
      {"no clipping, nothing moves", {{3, 254}, {4, 1}}, {{3, 254}, {4, 1}}},
      {"excess 45: budget 112 whitens 254, 254, 250 and 201, highest first",
       {{0, 300}, {10, 254}, {20, 254}, {30, 250}, {40, 201}, {50, 200}},
       {{0, 255}, {10, 255}, {20, 255}, {30, 255}, {40, 255}, {50, 200}}},
      {"excess 2: budget 5, from the last pixel backwards, the one that uses it up too",
       {{0, 257}, {10, 253}, {20, 253}, {30, 253}, {40, 252}},
       {{0, 255}, {10, 255}, {20, 255}, {30, 255}, {40, 252}}},
      {"excess 1: budget 2 whitens one 253", {{0, 256}, {10, 253}, {20, 253}}, {{10, 253}, {20, 255}}},
      {"shortfall 10: budget 20 blackens 3, 3 and 30 (which uses it up), not 59",
       {{5, -10}, {6, 3}, {7, 3}, {8, 30}, {9, 59}},
       {{5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 59}}},
      {"values 0 and 255 lose nothing", {{1, 0}, {2, 255}, {3, 254}, {4, 1}}, {{1, 0}, {2, 255}, {3, 254}, {4, 1}}},
  };
  // With excess 45 the moves cost 1 + 1 + 5 + 54 = 61 of 112. The 200 stays although 51 are left,
  // so the budget is not the only limit. With excess 2 three moves at 2 each take 6 from a budget
  // of 5: the last one may overdraw.
  for (const Case& c : cases) {
    int32_t values[64];
    std::fill(values, values + 64, 128);
    for (auto [i, v] : c.in) values[i] = v;
    BYTE out[64];
    JpegClipLightness(values, out);
    for (auto [i, v] : c.out) EXPECT_EQ(v, out[i]) << c.name << " at " << i;
  }
}

TEST(JpegDecodeTest, ColourFaxImagesClipLightnessOnly) {
  Raster src = Flat(16, 16, {254, 128, 96});
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      if ((x / 3 + y / 5) % 2) src.pixels[(y * 16 + x) * 3] = 0;  // hard edges ring above white and below black
    }
  }
  Bytes fax, plain;
  ASSERT_EQ(kStatusDone, EncodeOurs(src, {5170, 0x11101110, 0, 0, 0, 1}, &fax));
  // Same quality and sampling, but without slot 5 the marker is JFIF. The coefficients are the
  // same in both files, so a difference in the output comes from the clipping.
  ASSERT_EQ(kStatusDone, EncodeOurs(src, {5170, 0x11101110}, &plain));
  const Decoded a = DecodeOurs(fax), b = DecodeOurs(plain);
  ASSERT_EQ(kStatusDone, a.status);
  ASSERT_EQ(kStatusDone, b.status);
  int differ = 0;
  for (size_t i = 0; i < a.raster.pixels.size(); ++i) {
    if (a.raster.pixels[i] == b.raster.pixels[i]) continue;
    EXPECT_EQ(0u, i % 3) << "only lightness is clipped";
    ++differ;
  }
  EXPECT_GT(differ, 0) << "the clipped weight went somewhere";
}

TEST(JpegDecodeTest, PackedOutputMatchesTheRows) {
  const Raster src = YccPage(35, 19);
  Bytes jpeg;
  ASSERT_EQ(kStatusDone, EncodeOurs(src, {}, &jpeg));
  const Decoded rows = DecodeOurs(jpeg);
  const Decoded packed = DecodeOurs(jpeg, {1});
  ASSERT_EQ(kStatusDone, rows.status);
  ASSERT_EQ(kStatusDone, packed.status);
  const int groups = 18, calls = 10;
  ASSERT_EQ(static_cast<size_t>(groups * 6 * calls), packed.raster.pixels.size());
  for (int k = 0; k < calls; ++k) {
    for (int g = 0; g < groups; ++g) {
      const BYTE* p = &packed.raster.pixels[(k * groups + g) * 6];
      const int x = 2 * g, y = 2 * k;
      if (x + 1 >= 35 || y + 1 >= 19) continue;
      EXPECT_EQ(rows.raster.At(x, y, 0), p[0]);
      EXPECT_EQ(rows.raster.At(x + 1, y, 0), p[1]);
      EXPECT_EQ(rows.raster.At(x, y + 1, 0), p[2]);
      EXPECT_EQ(rows.raster.At(x + 1, y + 1, 0), p[3]);
      // One chrominance sample serves four pixels. Taking Cb from the top left and Cr from the
      // bottom right also checks that the rows repeat it over the 2 x 2.
      EXPECT_EQ(rows.raster.At(x, y, 1), p[4]);
      EXPECT_EQ(rows.raster.At(x + 1, y + 1, 2), p[5]);
    }
  }
}

// RGB rows are the YCbCr rows through the colour-space transform, whichever sampling the file has (4:2:0 and 4:2:2
// convert from the planes, the others from the interleaved row), at widths that end inside and outside a vector
// step; gray files stay gray.
TEST(JpegDecodeTest, RgbRowsAreTheConvertedYCbCrRows) {
  struct Case {
    int hY, vY, comps, width;
  };
  for (const Case c : {Case{2, 2, 3, 35}, Case{2, 2, 3, 130}, Case{2, 1, 3, 67}, Case{1, 1, 3, 41}, Case{1, 2, 3, 33},
                       Case{1, 1, 1, 37}}) {
    SCOPED_TRACE(testing::Message() << c.hY << "x" << c.vY << " comps " << c.comps << " width " << c.width);
    Raster src = ToYCbCrIf(c.comps, TextPage(c.width, 21, c.comps, 11));
    LibjpegOptions o;
    o.hY = c.hY;
    o.vY = c.vY;
    const Bytes jpeg = LibjpegEncodeRaw(src, o);
    ASSERT_FALSE(jpeg.empty());
    const Decoded ycc = DecodeOurs(jpeg);
    const Decoded rgb = DecodeOurs(jpeg, {0, 0, 1});
    ASSERT_EQ(kStatusDone, ycc.status);
    ASSERT_EQ(kStatusDone, rgb.status);
    Bytes want = ycc.raster.pixels;
    if (c.comps == 3) {
      CConvertColorSpaceTransform convert;
      // The transform run pixel by pixel is the reference, and the decoder's rows must equal it
      // exactly, whichever path they took.
      for (size_t i = 0; i + 3 <= want.size(); i += 3) ASSERT_TRUE(convert.ConvertPixel(&ycc.raster.pixels[i], &want[i]));
    }
    EXPECT_EQ(want, rgb.raster.pixels);
  }
}

TEST(JpegDecodeTest, CallOrderAndTheEnd) {
  Bytes jpeg;
  ASSERT_EQ(kStatusDone, EncodeOurs(Flat(8, 8, {200}), {}, &jpeg));
  CJPEGDecodeTransform t;
  DWORD consumed, next, produced, pos, inStrip, outStrip;
  BYTE out[64];
  EXPECT_EQ(kStatusFatal, t.ProcessStrip(static_cast<DWORD>(jpeg.size()), jpeg.data(), &consumed, &next, 64, out,
                                         &produced, &pos))
      << "before Start";
  ImageInfo a, b;
  ASSERT_EQ(kStatusReady, t.Start(static_cast<DWORD>(jpeg.size()), jpeg.data(), &consumed, &next, &a, &b));
  ASSERT_EQ(kStatusDone, t.GetBufferSizes(&inStrip, &outStrip));
  EXPECT_EQ(3648u, inStrip);
  EXPECT_EQ(8u, outStrip);
  const BYTE* data = jpeg.data() + consumed;
  const DWORD left = static_cast<DWORD>(jpeg.size()) - consumed;
  // Four bytes cannot hold a row of 8. The next call passes the same data and succeeds, so a
  // refused call must leave the decoder as it was.
  EXPECT_EQ(kStatusFatal, t.ProcessStrip(left, data, &consumed, &next, 4, out, &produced, &pos)) << "no room";
  const TransformStatus first = t.ProcessStrip(left, data, &consumed, &next, 64, out, &produced, &pos);
  EXPECT_EQ(kStatusRow | kStatusImageEnded, first) << "the whole image and its EOI in one call";
  EXPECT_EQ(left, consumed);
  // The first call decoded the whole block row; its other seven lines come out of the decoder's
  // own buffer and need no input.
  for (int r = 1; r < 8; ++r) EXPECT_EQ(kStatusRow, t.ProcessStrip(0, nullptr, &consumed, &next, 64, out, &produced, &pos));
  EXPECT_EQ(200, out[3]);
  const BYTE trailing[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(kStatusWantsInput, t.ProcessStrip(5, trailing, &consumed, &next, 64, out, &produced, &pos));
  EXPECT_EQ(5u, consumed) << "after EOI input is taken and gives nothing";
  EXPECT_EQ(kStatusReady, t.ProcessStrip(0, nullptr, &consumed, &next, 64, out, &produced, &pos));

  // Without EOI the end of the input is an input error.
  CJPEGDecodeTransform u;
  const Bytes cut(jpeg.begin(), jpeg.end() - 2);
  ASSERT_EQ(kStatusReady, u.Start(static_cast<DWORD>(cut.size()), cut.data(), &consumed, &next, &a, &b));
  const DWORD skip = consumed;
  EXPECT_EQ(kStatusRow, u.ProcessStrip(static_cast<DWORD>(cut.size()) - skip, cut.data() + skip, &consumed, &next,
                                       64, out, &produced, &pos));
  for (int r = 1; r < 8; ++r) u.ProcessStrip(0, nullptr, &consumed, &next, 64, out, &produced, &pos);
  // All eight lines are delivered first; the missing EOI is reported once there is nothing left to
  // give.
  EXPECT_EQ(kStatusReady | kStatusInputError, u.ProcessStrip(0, nullptr, &consumed, &next, 64, out, &produced, &pos));
}

}  // namespace
}  // namespace ZuImagePipeline
