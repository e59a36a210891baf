#pragma once
// BMP files written byte by byte for the image tests, independent of the writer under test, and read back.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace bmptest {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t Get32(const Bytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

inline uint32_t Stride(int32_t width, int bpp) { return ((static_cast<uint32_t>(width) * bpp + 31) / 32) * 4; }

// A BMP with the given rows in file order (each `Stride` bytes), palette entries as 0x00RRGGBB.
inline Bytes MakeBmp(int32_t width, int32_t height, int bpp, const Bytes& rows,
                     const std::vector<uint32_t>& palette = {}, uint32_t pelsPerMetre = 3780) {
  const uint32_t offset = 54 + 4 * static_cast<uint32_t>(palette.size());
  Bytes b(offset, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, offset + static_cast<uint32_t>(rows.size()));
  Put32(b, 10, offset);
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<uint32_t>(width));
  Put32(b, 22, static_cast<uint32_t>(height));
  Put16(b, 26, 1);
  Put16(b, 28, static_cast<uint32_t>(bpp));
  Put32(b, 34, static_cast<uint32_t>(rows.size()));
  Put32(b, 38, pelsPerMetre);
  Put32(b, 42, pelsPerMetre);
  Put32(b, 46, static_cast<uint32_t>(palette.size()));
  for (size_t i = 0; i < palette.size(); ++i) Put32(b, 54 + 4 * i, palette[i]);
  b.insert(b.end(), rows.begin(), rows.end());
  return b;
}

// 24-bit rows whose pixel (x, row) is colour(x, row) as 0x00RRGGBB, rows in file order.
template <class F>
Bytes Rows24(int32_t width, int32_t rows, F colour) {
  const uint32_t stride = Stride(width, 24);
  Bytes b(static_cast<size_t>(stride) * rows, 0);
  for (int32_t y = 0; y < rows; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t c = colour(x, y);
      uint8_t* p = &b[static_cast<size_t>(y) * stride + 3 * static_cast<size_t>(x)];
      p[0] = static_cast<uint8_t>(c);
      p[1] = static_cast<uint8_t>(c >> 8);
      p[2] = static_cast<uint8_t>(c >> 16);
    }
  return b;
}

inline void WriteFile(const std::string& path, const Bytes& b) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The 24-bit pixel of a BMP file at (x, row in file order) as 0x00RRGGBB.
inline uint32_t Pixel24(const Bytes& file, int32_t x, int32_t row) {
  const uint32_t offset = Get32(file, 10);
  const int32_t width = static_cast<int32_t>(Get32(file, 18));
  const size_t at = offset + static_cast<size_t>(row) * Stride(width, 24) + 3 * static_cast<size_t>(x);
  return file[at] | (file[at + 1] << 8) | (file[at + 2] << 16);
}

}  // namespace bmptest
