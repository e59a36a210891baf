#pragma once
// The captured pages of the page-conversion benchmarks: 24-bit bitmaps at 300 dpi, top row first under a positive
// height, written row by row.
#include <cstdint>
#include <cstdio>

namespace zubench {

inline void Put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Creates the file and writes the 54 bytes of headers; null when it cannot be created.
inline std::FILE* CreatePageBitmap(const char* path, uint32_t width, uint32_t height) {
  const uint32_t stride = (width * 3 + 3) & ~3u;
  unsigned char header[54] = {'B', 'M'};
  Put32(header + 2, 54 + stride * height);
  Put32(header + 10, 54);
  Put32(header + 14, 40);
  Put32(header + 18, width);
  Put32(header + 22, height);
  header[26] = 1;
  header[28] = 24;
  Put32(header + 34, stride * height);
  Put32(header + 38, 11811);  // 300 dpi
  Put32(header + 42, 11811);
  std::FILE* f = std::fopen(path, "wb");
  if (f != nullptr && std::fwrite(header, 1, sizeof header, f) != sizeof header) {
    std::fclose(f);
    return nullptr;
  }
  return f;
}

}  // namespace zubench
