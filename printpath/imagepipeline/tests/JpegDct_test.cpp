// The vector transforms of the JPEG coders against their one-lane forms: every coefficient and sample the same,
// over random blocks and the blocks at the edges of the sample range; the decoder's row interleaving likewise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "printpath/imagepipeline/JPEGDecodeCoder.h"
#include "printpath/imagepipeline/JPEGEncodeCoder.h"
#include "printpath/imagepipeline/JPEGTables.h"

namespace ZuImagePipeline {
namespace {

constexpr size_t kStride = 13;  // lines of a block further apart than its width, as in the coders' line buffers

using Block = std::vector<BYTE>;

Block MakeBlock(const std::function<BYTE(int x, int y)>& f) {
  Block b(8 * kStride, 0xA5);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) b[y * kStride + x] = f(x, y);
  return b;
}

// Edge blocks: both extremes, stripes and checkerboards of them, one odd sample, ramps.
std::vector<Block> EdgeBlocks() {
  std::vector<Block> blocks;
  for (int v : {0, 1, 127, 128, 129, 254, 255}) blocks.push_back(MakeBlock([=](int, int) { return BYTE(v); }));
  for (int lo : {0, 255})
    for (int hi : {0, 255}) {
      blocks.push_back(MakeBlock([=](int x, int y) { return BYTE((x + y) % 2 ? hi : lo); }));
      blocks.push_back(MakeBlock([=](int x, int) { return BYTE(x % 2 ? hi : lo); }));
      blocks.push_back(MakeBlock([=](int, int y) { return BYTE(y % 2 ? hi : lo); }));
      blocks.push_back(MakeBlock([=](int x, int y) { return BYTE(x < 4 && y < 4 ? hi : lo); }));
      for (int at = 0; at < 64; ++at)
        blocks.push_back(MakeBlock([=](int x, int y) { return BYTE(y * 8 + x == at ? hi : lo); }));
    }
  blocks.push_back(MakeBlock([](int x, int y) { return BYTE(x * 36 + y); }));
  blocks.push_back(MakeBlock([](int x, int y) { return BYTE(255 - y * 36 - x); }));
  return blocks;
}

void ExpectSameCoefficients(const Block& b, const char* what, int i) {
  int32_t scalar[64], vector[64];
  JpegForwardDctScalar(b.data(), kStride, scalar);
  JpegForwardDct(b.data(), kStride, vector);
  for (int n = 0; n < 64; ++n) {
    ASSERT_EQ(scalar[n], vector[n]) << what << " block " << i << " coefficient " << n;
  }
}

TEST(JpegDctTest, ForwardTransformMatchesTheScalarFormOnEdgeBlocks) {
  const std::vector<Block> blocks = EdgeBlocks();
  for (size_t i = 0; i < blocks.size(); ++i) ExpectSameCoefficients(blocks[i], "edge", static_cast<int>(i));
}

TEST(JpegDctTest, ForwardTransformMatchesTheScalarFormOnRandomBlocks) {
  std::mt19937 rng(34);
  std::uniform_int_distribution<int> any(0, 255), small(-6, 6), pick(0, 2);
  for (int i = 0; i < 100000; ++i) {
    Block b;
    switch (i % 3) {
      case 0:  // noise over the whole range
        b = MakeBlock([&](int, int) { return BYTE(any(rng)); });
        break;
      case 1:  // only the extremes, as text gives
        b = MakeBlock([&](int, int) { return BYTE(pick(rng) == 0 ? 0 : 255); });
        break;
      default: {  // a smooth field with a little noise, as photos give
        const int base = any(rng), dx = small(rng), dy = small(rng);
        b = MakeBlock([&](int x, int y) { return BYTE(std::clamp(base + dx * x + dy * y + small(rng), 0, 255)); });
      }
    }
    ExpectSameCoefficients(b, "random", i);
  }
}

// The encoder codes a flat block without transforming it, from this.
TEST(JpegDctTest, FlatBlockGivesItsDcTermAlone) {
  for (int v = 0; v < 256; ++v) {
    const Block b = MakeBlock([=](int, int) { return BYTE(v); });
    int32_t coef[64];
    JpegForwardDctScalar(b.data(), kStride, coef);
    EXPECT_EQ(64 * (v - 128), coef[0]) << v;
    for (int n = 1; n < 64; ++n) ASSERT_EQ(0, coef[n]) << v << " coefficient " << n;
  }
}

void ExpectSameSamples(const int32_t coef[64], const char* what, int i) {
  Block scalar(8 * kStride, 0x5A), vector(8 * kStride, 0x5A);
  JpegInverseDctStoreScalar(coef, scalar.data(), kStride);
  JpegInverseDctStore(coef, vector.data(), kStride);
  ASSERT_EQ(scalar, vector) << what << " block " << i;  // the gaps between the lines included
  // The block's rows, columns, or rows and columns 0..3 alone, through the forms for blocks known to hold no others.
  for (const bool lowRows : {false, true}) {
    for (const bool lowCols : {false, true}) {
      if (!lowRows && !lowCols) continue;
      int32_t part[64] = {};
      for (int n = 0; n < 64; ++n) part[n] = (!lowCols || n % 8 < 4) && (!lowRows || n / 8 < 4) ? coef[n] : 0;
      Block partScalar(8 * kStride, 0x5A), partVector(8 * kStride, 0x5A);
      JpegInverseDctStoreScalar(part, partScalar.data(), kStride);
      JpegInverseDctStore(part, partVector.data(), kStride, lowRows, lowCols);
      ASSERT_EQ(partScalar, partVector) << what << (lowRows ? ", rows 0..3" : "") << (lowCols ? ", columns 0..3" : "")
                                        << ", block " << i;
    }
  }
}

TEST(JpegDctTest, InverseTransformMatchesTheScalarFormOnEdgeBlocks) {
  // The decoder's coefficients are clamped to 16 bits: the extremes, alone and everywhere, each sign.
  int i = 0;
  for (int32_t v : {1, -1, 255, -256, 4112, -4112, 32767, -32768}) {
    for (int at = 0; at < 64; ++at) {
      int32_t coef[64] = {};
      coef[at] = v;
      ExpectSameSamples(coef, "one term", i++);
    }
    int32_t all[64], alternating[64];
    for (int n = 0; n < 64; ++n) {
      all[n] = v;
      alternating[n] = (n + n / 8) % 2 ? v : -v;
    }
    ExpectSameSamples(all, "every term", i++);
    ExpectSameSamples(alternating, "alternating terms", i++);
  }
}

// The vector form runs on sixteen-bit lanes while a column's terms, and then a row's values, weighted by the most
// the graph gives each input, sum to at most 8 x 4032 (about 32256), and falls back to 32-bit lanes above: blocks at
// that line and just past it, the whole sum on one term or spread over a column or a row with every pattern of
// signs, and random columns scaled to it.
TEST(JpegDctTest, InverseTransformMatchesTheScalarFormAtTheSixteenBitLine) {
  const double kWeights[8] = {1.0, 2.6131, 1.4142, 1.8478, 1.0, 1.8478, 2.4142, 5.0273};
  auto atLine = [&](int k, double scale) { return static_cast<int32_t>(32256 * scale / kWeights[k] / 8); };
  int i = 0;
  for (double scale : {0.98, 1.0, 1.002, 1.05}) {
    for (int at = 0; at < 64; ++at) {
      for (int32_t sign : {1, -1}) {
        int32_t coef[64] = {};
        coef[at] = sign * std::min(32767, atLine(at / 8, scale) * 8);
        ExpectSameSamples(coef, "one term at the line", i++);
        coef[at] = sign * std::min(32767, atLine(at % 8, scale) * 8);
        ExpectSameSamples(coef, "one term at the row line", i++);
      }
    }
    for (int x = 0; x < 8; ++x) {
      for (int signs = 0; signs < 256; ++signs) {
        int32_t column[64] = {}, row[64] = {};
        for (int k = 0; k < 8; ++k) {
          column[8 * k + x] = (signs >> k & 1 ? -1 : 1) * atLine(k, scale);
          row[8 * x + k] = (signs >> k & 1 ? -1 : 1) * atLine(k, scale);
        }
        ExpectSameSamples(column, "a column at the line", i++);
        ExpectSameSamples(row, "a row at the line", i++);
      }
    }
  }
  std::mt19937 rng(343);
  std::uniform_int_distribution<int32_t> share(0, 1000), sign(0, 1), pickScale(0, 3);
  for (int n = 0; n < 100000; ++n) {
    const double scale = 0.97 + 0.01 * pickScale(rng);
    int32_t coef[64];
    for (int x = 0; x < 8; ++x) {
      double parts[8], total = 0;
      for (double& p : parts) total += p = share(rng) + 1;
      for (int k = 0; k < 8; ++k) {
        const int32_t m = static_cast<int32_t>(8 * atLine(k, scale) * parts[k] / total);
        coef[8 * k + x] = sign(rng) ? m : -m;
      }
    }
    ExpectSameSamples(coef, "columns at the line", i++);
  }
}

TEST(JpegDctTest, InverseTransformMatchesTheScalarFormOnRandomBlocks) {
  std::mt19937 rng(340);
  std::uniform_int_distribution<int32_t> full(-32768, 32767), moderate(-2048, 2047), count(1, 64), at(0, 63);
  for (int i = 0; i < 100000; ++i) {
    int32_t coef[64] = {};
    switch (i % 3) {
      case 0:  // every term over the whole range
        for (int32_t& c : coef) c = full(rng);
        break;
      case 1:  // a few terms of the size real images give
        for (int n = count(rng) / 8; n >= 0; --n) coef[at(rng)] = moderate(rng);
        break;
      default:  // a DC term and the low frequencies
        coef[0] = moderate(rng) * 8;
        coef[1] = moderate(rng);
        coef[8] = moderate(rng);
        coef[9] = moderate(rng) / 4;
    }
    ExpectSameSamples(coef, "random", i);
  }
}

// Quantisation: multipliers of every quantiser value from 1 to 255 at every position (the largest 1 gives), and
// the coefficients the forward DCT can give, the extremes included.
TEST(JpegDctTest, QuantisationMatchesTheScalarForm) {
  std::mt19937 rng(342);
  std::uniform_int_distribution<int32_t> coefficient(-21930, 21930), small(-300, 300), quantiser(1, 255);
  for (int i = 0; i < 20000; ++i) {
    int32_t coef[64], mult[64], thr[64];
    for (int n = 0; n < 64; ++n) {
      coef[n] = i % 2 ? coefficient(rng) : small(rng);
      if (i % 97 == 0) coef[n] = n % 2 ? 21930 : -21930;
      const int q = i % 89 == 0 ? 1 : quantiser(rng);
      mult[n] = static_cast<int32_t>(32768.0 * 1.7 / q + 0.5) >> (n % 3);
      thr[n] = mult[n] == 0 ? 32767 : 16384 / mult[n];
    }
    int16_t scalar[64], vector[64];
    JpegQuantiseScalar(coef, mult, thr, scalar);
    JpegQuantise(coef, mult, thr, vector);
    for (int k = 0; k < 64; ++k) ASSERT_EQ(scalar[k], vector[k]) << "block " << i << " term " << k;
  }
}

// The forward DCT and quantisation in one pass against the two steps one lane at a time, with the encoder's
// multipliers for quantisers over the whole range (1 included) and the blocks of the DCT tests.
TEST(JpegDctTest, ForwardTransformAndQuantisationInOnePassMatchTheScalarForms) {
  std::mt19937 rng(344);
  std::uniform_int_distribution<int> quantiser(1, 255), any(0, 255), pick(0, 2);
  std::vector<Block> blocks = EdgeBlocks();
  for (int i = 0; i < 30000; ++i) {
    blocks.push_back(i % 2 ? MakeBlock([&](int, int) { return BYTE(any(rng)); })
                           : MakeBlock([&](int, int) { return BYTE(pick(rng) == 0 ? 0 : 255); }));
  }
  for (size_t i = 0; i < blocks.size(); ++i) {
    int32_t mult[64], thr[64];
    for (int n = 0; n < 64; ++n) {
      const int q = i % 7 == 0 ? 1 : quantiser(rng);
      const double scale = 1.0 / (8.0 * JpegAanScale(n % 8) * JpegAanScale(n / 8));
      mult[n] = static_cast<int32_t>(std::floor(32768.0 * scale / q + 0.5));
      thr[n] = mult[n] == 0 ? 32767 : 16384 / mult[n];
    }
    const JpegQuant16 q16 = MakeJpegQuant16(mult, thr);
    ASSERT_TRUE(q16.bUsable);
    int32_t coef[64];
    int16_t scalar[64], fused[64];
    JpegForwardDctScalar(blocks[i].data(), kStride, coef);
    JpegQuantiseScalar(coef, mult, thr, scalar);
    uint64_t mask = 0;
    ASSERT_EQ(JpegForwardDctQuantise(blocks[i].data(), kStride, q16, mult, thr, fused, &mask), coef[0]) << i;
    for (int k = 0; k < 64; ++k) {
      ASSERT_EQ(scalar[k], fused[k]) << "block " << i << " term " << k;
      ASSERT_EQ((mask >> k & 1) != 0, fused[k] != 0) << "block " << i << " term " << k;
    }
  }
}

// Two adjacent blocks transformed and quantised together give what each gives alone.
TEST(JpegDctTest, AdjacentBlocksInOnePassMatchEachAlone) {
  constexpr size_t kPairStride = 21;
  std::mt19937 rng(346);
  std::uniform_int_distribution<int> quantiser(1, 255), any(0, 255), pick(0, 2);
  for (int i = 0; i < 20000; ++i) {
    std::vector<BYTE> pair(8 * kPairStride, 0xA5);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 16; ++x) {
        pair[y * kPairStride + x] = i % 3 == 0 ? BYTE(any(rng)) : i % 3 == 1 ? BYTE(pick(rng) == 0 ? 0 : 255)
                                                                            : BYTE(std::clamp(x * 9 + y * 5 + pick(rng), 0, 255));
      }
    }
    int32_t mult[64], thr[64];
    for (int n = 0; n < 64; ++n) {
      const int q = i % 7 == 0 ? 1 : quantiser(rng);
      const double scale = 1.0 / (8.0 * JpegAanScale(n % 8) * JpegAanScale(n / 8));
      mult[n] = static_cast<int32_t>(std::floor(32768.0 * scale / q + 0.5));
      thr[n] = 16384 / mult[n];
    }
    const JpegQuant16 q16 = MakeJpegQuant16(mult, thr);
    int16_t together[2][64];
    uint64_t masks[2];
    int32_t dcs[2];
    JpegForwardDctQuantisePair(pair.data(), kPairStride, q16, mult, thr, together, masks, dcs);
    for (int b = 0; b < 2; ++b) {
      int16_t alone[64];
      uint64_t mask = 0;
      ASSERT_EQ(JpegForwardDctQuantise(pair.data() + 8 * b, kPairStride, q16, mult, thr, alone, &mask), dcs[b]) << i;
      ASSERT_EQ(mask, masks[b]) << "pair " << i << " block " << b;
      for (int k = 0; k < 64; ++k) ASSERT_EQ(alone[k], together[b][k]) << "pair " << i << " block " << b << " term " << k;
    }
  }
}

// The row interleaving of half-width chrominance: the vector form and its tail against the one-lane form, at every
// width around its step, nothing written past the row.
TEST(JpegDctTest, HalfChromaInterleavingMatchesTheScalarForm) {
  std::mt19937 rng(341);
  for (DWORD width = 1; width <= 70; ++width) {
    std::vector<BYTE> y(width + 16), cb(width / 2 + 16), cr(width / 2 + 16);
    for (BYTE& b : y) b = BYTE(rng());
    for (BYTE& b : cb) b = BYTE(rng());
    for (BYTE& b : cr) b = BYTE(rng());
    std::vector<BYTE> scalar(3 * width + 16, 0x5A), vector(3 * width + 16, 0x5A);
    JpegInterleaveHalfChromaScalar(y.data(), cb.data(), cr.data(), width, scalar.data());
    JpegInterleaveHalfChroma(y.data(), cb.data(), cr.data(), width, vector.data());
    ASSERT_EQ(scalar, vector) << "width " << width;
    for (DWORD x = 0; x < width; ++x) {
      ASSERT_EQ(scalar[3 * x], y[x]) << width;
      ASSERT_EQ(scalar[3 * x + 1], cb[x / 2]) << width;
      ASSERT_EQ(scalar[3 * x + 2], cr[x / 2]) << width;
    }
    for (size_t i = 3 * width; i < scalar.size(); ++i) ASSERT_EQ(scalar[i], 0x5A) << "width " << width;
  }
}

// Bits most significant first into bytes, stuffed after 0xFF, the last byte padded with ones.
class CBitWriter {
 public:
  void Put(uint32_t code, int len) {
    for (int i = len - 1; i >= 0; --i) {
      m_acc = (m_acc << 1) | ((code >> i) & 1);
      if (++m_n == 8) Flush();
    }
  }
  std::vector<BYTE> Finish() {
    while (m_n != 0) Put(1, 1);
    return m_bytes;
  }

 private:
  void Flush() {
    m_bytes.push_back(static_cast<BYTE>(m_acc));
    if (m_acc == 0xFF) m_bytes.push_back(0);
    m_acc = 0;
    m_n = 0;
  }
  std::vector<BYTE> m_bytes;
  uint32_t m_acc = 0;
  int m_n = 0;
};

int Category(int32_t v) {
  int n = 0;
  for (uint32_t a = static_cast<uint32_t>(v < 0 ? -v : v); a != 0; a >>= 1) ++n;
  return n;
}
uint32_t ValueBits(int32_t v, int size) { return static_cast<uint32_t>(v < 0 ? v + (1 << size) - 1 : v); }

// Blocks through the block decoder with the example tables: the short codes that take one probe (a DC difference,
// a coefficient and the end of block after it), the long ones, runs of sixteen zeros, a coefficient at 63 with no
// end of block after it although the next block's bits look like one, and the end of block after 63 that some
// streams carry. Each block's samples are those of its coefficients, dequantised; blocks follow each other in one
// stream, so that a bit taken too many or too few shows in every block after it.
TEST(JpegDctTest, BlockDecoderTakesEachCodeOnce) {
  struct Term {
    int k;
    int32_t v;
  };
  struct Case {
    const char* what;
    int32_t diff;
    std::vector<Term> terms;
    bool eobAfter63;
  };
  const std::vector<Case> cases = {
      {"short codes, end of block in the same probe", 5, {{1, 1}}, false},
      {"long codes", -700, {{2, -3}, {5, 200}, {6, -1023}}, false},
      {"sixteen zeros twice", 0, {{1, 2}, {38, -1}}, false},
      {"coefficient 63, the next block's difference looks like an end of block", 3, {{62, 1}, {63, 1}}, false},
      {"the next block", -15, {{1, -1}}, false},
      {"coefficient 63 with an end of block after it", 1, {{63, -1}}, true},
      {"only the DC term", 1000, {}, false},
      {"every term", -1, {}, false},
  };
  std::vector<Case> all = cases;
  for (int k = 1; k < 64; ++k) all.back().terms.push_back({k, k % 2 ? k : -k});

  JpegHuffmanCodes dcCodes, acCodes;
  ASSERT_TRUE(BuildJpegHuffmanCodes(GetJpegHuffmanDefinition(JpegHuffmanKind::kDcLuminance), &dcCodes));
  ASSERT_TRUE(BuildJpegHuffmanCodes(GetJpegHuffmanDefinition(JpegHuffmanKind::kAcLuminance), &acCodes));
  CBitWriter w;
  for (const Case& c : all) {
    const int dcSize = Category(c.diff);
    w.Put(dcCodes.adwCode[dcSize], dcCodes.abLength[dcSize]);
    if (dcSize != 0) w.Put(ValueBits(c.diff, dcSize), dcSize);
    int k = 1;
    for (const Term& t : c.terms) {
      int run = t.k - k;
      for (; run >= 16; run -= 16) w.Put(acCodes.adwCode[0xF0], acCodes.abLength[0xF0]);
      const int size = Category(t.v), sym = run << 4 | size;
      w.Put(acCodes.adwCode[sym], acCodes.abLength[sym]);
      w.Put(ValueBits(t.v, size), size);
      k = t.k + 1;
    }
    if (k < 64 || c.eobAfter63) w.Put(acCodes.adwCode[0], acCodes.abLength[0]);
  }
  const std::vector<BYTE> stream = w.Finish();

  JpegHuffmanDecodeTable dc, ac;
  const JpegHuffmanDefinition dcDef = GetJpegHuffmanDefinition(JpegHuffmanKind::kDcLuminance);
  const JpegHuffmanDefinition acDef = GetJpegHuffmanDefinition(JpegHuffmanKind::kAcLuminance);
  ASSERT_TRUE(dc.Build(dcDef.abCounts, dcDef.pbSymbols, dcDef.cSymbols, false));
  ASSERT_TRUE(ac.Build(acDef.abCounts, acDef.pbSymbols, acDef.cSymbols, true));
  BYTE quant[64];
  for (int k = 0; k < 64; ++k) quant[k] = kJpegLuminanceQuant[kJpegNaturalOrder[k]];
  int32_t mult[64];
  JpegDequantMultipliers(quant, mult);
  const JpegBlockTables tables{&dc, &ac, mult};
  CJpegBitReader reader;
  reader.Begin(stream.data(), stream.data() + stream.size());
  JpegBlockWorkspace ws;
  int32_t predictor = 0, expectedPredictor = 0;
  auto dequant = [&](int k, int32_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>((static_cast<int64_t>(mult[k]) * v) >> 11, -32768, 32767));
  };
  for (const Case& c : all) {
    SCOPED_TRACE(c.what);
    expectedPredictor += c.diff;
    int32_t coef[64] = {};
    coef[0] = dequant(0, expectedPredictor);
    for (const Term& t : c.terms) coef[kJpegNaturalOrder[t.k]] = dequant(t.k, t.v);
    Block want(8 * kStride, 0x5A), got(8 * kStride, 0x5A);
    JpegInverseDctStoreScalar(coef, want.data(), kStride);
    ASSERT_EQ(JpegBlockResult::kOk, DecodeJpegBlock(reader, tables, &predictor, c.eobAfter63, false, ws, got.data(),
                                                    kStride));
    EXPECT_EQ(expectedPredictor, predictor);
    EXPECT_EQ(want, got);
    for (int n = 0; n < 64; ++n) ASSERT_EQ(0, ws.aiCoef[n]) << "coefficient " << n << " left in the workspace";
  }
  EXPECT_FALSE(reader.Overrun());
  // Only the padding of the last byte is left.
  reader.Refill();
  EXPECT_EQ(stream.data() + stream.size(), reader.Position());
}

}  // namespace
}  // namespace ZuImagePipeline
