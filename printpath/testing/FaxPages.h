#pragma once
// Deterministic one-bit test pages (set bit black, most significant first, rows of (width + 7) / 8 bytes), shared
// by the fax tests and the benchmarks. Pages are made with their pad bits set, as a careless producer leaves
// them; Masked() gives the rows a decoder returns.
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace faxtest {

struct Page {
  std::string name;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rows;

  size_t RowBytes() const { return (static_cast<size_t>(width) + 7) / 8; }
  uint8_t* Row(uint32_t y) { return rows.data() + y * RowBytes(); }
  const uint8_t* Row(uint32_t y) const { return rows.data() + y * RowBytes(); }
  bool Pixel(uint32_t x, uint32_t y) const { return (Row(y)[x / 8] >> (7 - x % 8)) & 1; }
  void Set(uint32_t x, uint32_t y, bool black) {
    uint8_t& b = Row(y)[x / 8];
    const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
    b = black ? (b | bit) : (b & ~bit);
  }

  // The pad bits after the last pixel of every row set (true) or cleared.
  void SetPadBits(bool set) {
    if (width % 8 == 0) return;
    const uint8_t pad = static_cast<uint8_t>(0xFF >> (width % 8));
    for (uint32_t y = 0; y < height; ++y) {
      uint8_t& last = Row(y)[RowBytes() - 1];
      last = set ? (last | pad) : (last & ~pad);
    }
  }
  Page Masked() const {
    Page p = *this;
    p.SetPadBits(false);
    return p;
  }
};

inline Page BlankPage(const std::string& name, uint32_t width, uint32_t height, bool black = false) {
  Page p{name, width, height, {}};
  p.rows.assign(p.RowBytes() * height, black ? 0xFF : 0x00);
  p.SetPadBits(true);
  return p;
}

// Horizontal lines every 8 rows, vertical lines every 9 pixels, and a diagonal: lone pixels and lone rows.
inline Page LinesPage(const std::string& name, uint32_t width, uint32_t height) {
  Page p = BlankPage(name, width, height);
  p.SetPadBits(false);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const bool black = y % 8 == 3 || x % 9 == 4 || x == y;
      if (black) p.Set(x, y, true);
    }
  }
  p.SetPadBits(true);
  return p;
}

// Noise: every pixel black with the given chance in 1/256 steps.
inline Page RandomPage(const std::string& name, uint32_t width, uint32_t height, uint32_t seed,
                       uint32_t blackIn256 = 128) {
  Page p = BlankPage(name, width, height);
  std::mt19937 rng(seed);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) p.Set(x, y, (rng() & 0xFF) < blackIn256);
  }
  p.SetPadBits(true);
  return p;
}

// Lines of "text": glyphs of two-pixel strokes in 14 × 20 cells on a 40-row pitch, words and margins, as a
// business letter scanned at 200 dpi.
inline Page TextPage(const std::string& name, uint32_t width, uint32_t height, uint32_t seed = 7) {
  constexpr uint32_t kCellW = 14, kCellH = 20, kPitch = 40, kGlyphs = 40;
  std::mt19937 rng(seed);
  std::vector<std::vector<uint8_t>> glyphs(kGlyphs, std::vector<uint8_t>(kCellW * kCellH, 0));
  for (auto& g : glyphs) {
    const uint32_t strokes = 2 + rng() % 3;
    for (uint32_t s = 0; s < strokes; ++s) {
      const bool vertical = rng() & 1;
      const uint32_t at = 1 + rng() % (vertical ? kCellW - 4 : kCellH - 4);
      const uint32_t from = rng() % 6, to = (vertical ? kCellH : kCellW) - 1 - rng() % 6;
      for (uint32_t t = from; t <= to; ++t) {
        for (uint32_t d = 0; d < 2; ++d) {
          const uint32_t x = vertical ? at + d : t, y = vertical ? t : at + d;
          g[y * kCellW + x] = 1;
        }
      }
    }
  }
  Page p = BlankPage(name, width, height);
  p.SetPadBits(false);
  const uint32_t margin = width / 10;
  for (uint32_t top = 2 * kPitch; top + kCellH + kPitch < height; top += kPitch) {
    const uint32_t lineEnd = width - margin - (rng() % 4 == 0 ? rng() % (width / 2 + 1) : 0);
    for (uint32_t x0 = margin; x0 + kCellW <= lineEnd; x0 += kCellW) {
      if (rng() % 6 == 0) continue;  // a space between words
      const auto& g = glyphs[rng() % kGlyphs];
      for (uint32_t y = 0; y < kCellH; ++y) {
        for (uint32_t x = 0; x < kCellW; ++x) {
          if (g[y * kCellW + x]) p.Set(x0 + x, top + y, true);
        }
      }
    }
  }
  p.SetPadBits(true);
  return p;
}

// A photograph through an 8 × 8 ordered dither: a smooth field of all grey levels, so most rows change colour
// every pixel or two.
inline Page HalftonePage(const std::string& name, uint32_t width, uint32_t height) {
  static const uint8_t kBayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                       {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                       {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                       {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
  Page p = BlankPage(name, width, height);
  p.SetPadBits(false);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const double v = 0.5 + 0.25 * std::sin(x * 0.013) + 0.25 * std::cos(y * 0.011 + x * 0.004);
      p.Set(x, y, v * 64.0 > kBayer[y % 8][x % 8] + 0.5);
    }
  }
  p.SetPadBits(true);
  return p;
}

}  // namespace faxtest
