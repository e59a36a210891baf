/*
 * Turns the bytes of an image file into one fixed layout, 24-bit BGR rows from the top down,
 * whatever the source format. The entry point picks a decoder by the leading bytes. Each decoder
 * checks its header, lets a shared helper check the size and reserve the rows, and compares the
 * file's length with the pixel data it needs before it reads a pixel. A failure returns false with
 * a message, and the page may then already hold a size and partly filled rows, so callers must go
 * by the return value.
 */
#include "sim/unidrv-host/PageImage.h"

#include <cctype>
#include <cstring>

namespace zu::unidrv {
namespace {

// There is no bounds check here: DecodeBmp first requires 54 bytes, and its last header read ends
// at byte 49. The top byte is widened to unsigned so that its shift cannot run into a sign bit.
uint32_t Le32(const std::vector<BYTE>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t Le16(const std::vector<BYTE>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

bool Allocate(PageImage& page, LONG width, LONG height, std::string& error) {
  if (width <= 0 || height <= 0 || width > kMaxPageSide || height > kMaxPageSide) {
    error = "page size " + std::to_string(width) + "x" + std::to_string(height) + " out of range";
    return false;
  }
  page.width = width;
  page.height = height;
  // Rounds the row up to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets 16.
  page.stride = (width * 3 + 3) & ~3;
  page.rows.assign(static_cast<size_t>(page.stride) * height, 0);
  return true;
}

// Pixels per metre as dots per inch, rounded; 0 for none or a value no page has.
LONG DpiOfPelsPerMeter(uint32_t ppm) {
  // For example, 11811 pixels per metre gives 299.9994, and adding 0.5 before truncation makes
  // that 300.
  const LONG dpi = static_cast<LONG>((static_cast<double>(ppm) * 0.0254) + 0.5);
  return dpi >= 10 && dpi <= 10000 ? dpi : 0;
}

bool DecodeBmp(const std::vector<BYTE>& f, PageImage& page, std::string& error) {
  if (f.size() < 54) {
    error = "truncated BMP header";
    return false;
  }
  const uint32_t offBits = Le32(f, 10);
  const uint32_t headerSize = Le32(f, 14);
  const LONG width = static_cast<LONG>(Le32(f, 18));
  const LONG rawHeight = static_cast<LONG>(Le32(f, 22));
  const uint16_t bits = Le16(f, 28);
  const uint32_t compression = Le32(f, 30);
  uint32_t colors = Le32(f, 46);
  if (headerSize < 40 || compression != 0 || (bits != 1 && bits != 8 && bits != 24 && bits != 32)) {
    error = "unsupported BMP (only uncompressed 1, 8, 24 and 32 bits)";
    return false;
  }
  // This value has no positive counterpart in a LONG, so it must be refused before the negation
  // below.
  if (rawHeight == LONG(0x80000000)) {
    error = "BMP height out of range";
    return false;
  }
  const bool topDown = rawHeight < 0;
  const LONG height = topDown ? -rawHeight : rawHeight;
  if (!Allocate(page, width, height, error)) return false;
  page.xDpi = DpiOfPelsPerMeter(Le32(f, 38));
  page.yDpi = DpiOfPelsPerMeter(Le32(f, 42));
  // The resolution counts only as a pair: if one axis is missing or out of range, both become 0.
  if (page.xDpi == 0 || page.yDpi == 0) page.xDpi = page.yDpi = 0;
  if (bits <= 8) {
    // A count of zero stands for the full table, 2 entries at 1 bit and 256 at 8 bits.
    if (colors == 0) colors = 1u << bits;
    if (colors > (1u << bits)) {
      error = "BMP colour table too large";
      return false;
    }
  }
  const size_t tableAt = 14 + static_cast<size_t>(headerSize);
  const size_t tableBytes = bits <= 8 ? colors * 4 : 0;
  // Source rows are padded to 32 bits: 10 pixels at 1 bit take 4 bytes, 5 pixels at 24 bits take
  // 16.
  const size_t srcStride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  // The offset is compared with the file size before it is subtracted, since the unsigned
  // difference would otherwise wrap to a huge number.
  if (tableAt + tableBytes > f.size() || offBits > f.size() || f.size() - offBits < srcStride * height) {
    error = "truncated BMP";
    return false;
  }
  for (LONG y = 0; y < height; ++y) {
    const BYTE* src = f.data() + offBits + srcStride * (topDown ? y : height - 1 - y);
    BYTE* dst = page.rows.data() + static_cast<size_t>(page.stride) * y;
    for (LONG x = 0; x < width; ++x) {
      if (bits == 24 || bits == 32) {
        // The file already stores blue, green, red; at 32 bits the fourth byte is dropped.
        std::memcpy(dst + 3 * x, src + x * (bits / 8), 3);
        continue;
      }
      // At 1 bit the leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
      const uint32_t index = bits == 8 ? src[x] : (src[x / 8] >> (7 - x % 8)) & 1;
      if (index >= colors) {
        error = "BMP pixel outside its colour table";
        return false;
      }
      std::memcpy(dst + 3 * x, f.data() + tableAt + 4 * index, 3);
    }
  }
  return true;
}

// The next header token of a PNM file (comments skipped); false at the end.
bool PnmNumber(const std::vector<BYTE>& f, size_t& at, long& value) {
  while (at < f.size()) {
    if (f[at] == '#') {
      while (at < f.size() && f[at] != '\n') ++at;
    } else if (std::isspace(f[at])) {
      ++at;
    } else {
      break;
    }
  }
  if (at >= f.size() || !std::isdigit(f[at])) return false;
  value = 0;
  while (at < f.size() && std::isdigit(f[at])) {
    value = value * 10 + (f[at++] - '0');
    // Stopping here keeps the next multiplication by ten far from overflow, however many digits
    // follow.
    if (value > 1000000) return false;
  }
  return true;
}

bool DecodePnm(const std::vector<BYTE>& f, PageImage& page, std::string& error) {
  const char kind = static_cast<char>(f[1]);
  size_t at = 2;
  long width = 0, height = 0, maxval = 1;
  // P4 has no maximum in its header, so none is read and the initial 1 passes the range check.
  if (!PnmNumber(f, at, width) || !PnmNumber(f, at, height) || (kind != '4' && !PnmNumber(f, at, maxval))) {
    error = "bad PNM header";
    return false;
  }
  if (maxval < 1 || maxval > 255) {
    error = "PNM maximum must be 1 to 255";
    return false;
  }
  if (at >= f.size() || !std::isspace(f[at])) {
    error = "bad PNM header";
    return false;
  }
  // Exactly one whitespace byte ends the header. Skipping more would swallow pixel bytes that
  // happen to have a whitespace value.
  ++at;
  if (!Allocate(page, width, height, error)) return false;
  const size_t srcStride = kind == '4' ? (width + 7) / 8 : kind == '5' ? width : width * 3;
  if (f.size() - at < srcStride * height) {
    error = "truncated PNM";
    return false;
  }
  for (long y = 0; y < height; ++y) {
    const BYTE* src = f.data() + at + srcStride * y;
    BYTE* dst = page.rows.data() + static_cast<size_t>(page.stride) * y;
    for (long x = 0; x < width; ++x) {
      BYTE r, g, b;
      if (kind == '4') {
        // In P4 a set bit is black.
        r = g = b = ((src[x / 8] >> (7 - x % 8)) & 1) ? 0 : 255;
      } else if (kind == '5') {
        // Scales the sample to the full range: 7 with a maximum of 15 becomes 7 * 255 / 15 = 119.
        r = g = b = static_cast<BYTE>(src[x] * 255 / maxval);
      } else {
        r = static_cast<BYTE>(src[3 * x] * 255 / maxval);
        g = static_cast<BYTE>(src[3 * x + 1] * 255 / maxval);
        b = static_cast<BYTE>(src[3 * x + 2] * 255 / maxval);
      }
      dst[3 * x] = b;
      dst[3 * x + 1] = g;
      dst[3 * x + 2] = r;
    }
  }
  return true;
}

}  // namespace

bool DecodePageImage(const std::vector<BYTE>& file, PageImage& page, std::string& error) {
  // Clears what an earlier decode left, so a reused page cannot keep an old resolution.
  page = PageImage{};
  if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M') return DecodeBmp(file, page, error);
  if (file.size() >= 3 && file[0] == 'P' && (file[1] == '4' || file[1] == '5' || file[1] == '6')) {
    return DecodePnm(file, page, error);
  }
  error = "not a BMP or binary PNM image";
  return false;
}

}  // namespace zu::unidrv
