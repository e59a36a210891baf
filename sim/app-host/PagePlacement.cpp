/*
 * Turns one image file into a finished printer page. PlacePage decodes the file, works out a
 * horizontal and a vertical scale, samples the image into a white 24-bit page buffer and hands
 * that buffer to EncodeBmp, which writes the BMP bytes. PageOfPaper gives the page's size and
 * resolution beforehand. Nothing is kept between calls, so pages can be placed in any order.
 */
#include "sim/app-host/PagePlacement.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/spooler/SpoolerTypes.h"
#include "sim/unidrv-host/PageImage.h"

namespace zu::apphost {
namespace {

// Low byte first, as BMP header fields are stored; bits above the sixteenth are dropped.
void Put16(std::vector<BYTE>& b, uint32_t v) {
  b.push_back(static_cast<BYTE>(v));
  b.push_back(static_cast<BYTE>(v >> 8));
}
void Put32(std::vector<BYTE>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// A bottom-up BMP of the 24-bit page; one bit per pixel when only black and white occur.
std::vector<BYTE> EncodeBmp(const std::vector<BYTE>& rgb, LONG width, LONG height, LONG dpi) {
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  bool bilevel = true;
  for (size_t i = 0; i < pixels && bilevel; ++i) {
    const BYTE* p = rgb.data() + 3 * i;
    bilevel = (p[0] == 0 || p[0] == 0xFF) && p[1] == p[0] && p[2] == p[0];
  }
  const uint32_t bits = bilevel ? 1 : 24;
  // BMP rows are padded to whole 4-byte units: 2550 pixels take 320 bytes at 1 bit and 7652 at 24
  // bits.
  const uint32_t stride = ((static_cast<uint32_t>(width) * bits + 31) / 32) * 4;
  const uint32_t table = bilevel ? 8 : 0;
  const uint32_t offBits = 14 + 40 + table;
  // Dots per metre, the header's unit: 300 dpi gives 11811.
  const uint32_t ppm = static_cast<uint32_t>(std::lround(dpi / 0.0254));
  std::vector<BYTE> b;
  b.reserve(offBits + static_cast<size_t>(stride) * height);
  b.push_back('B');
  b.push_back('M');
  Put32(b, offBits + stride * static_cast<uint32_t>(height));
  Put32(b, 0);
  Put32(b, offBits);
  Put32(b, 40);
  Put32(b, static_cast<uint32_t>(width));
  Put32(b, static_cast<uint32_t>(height));
  Put16(b, 1);
  Put16(b, bits);
  Put32(b, 0);
  Put32(b, stride * static_cast<uint32_t>(height));
  Put32(b, ppm);
  Put32(b, ppm);
  Put32(b, bilevel ? 2 : 0);
  Put32(b, 0);
  if (bilevel) {
    Put32(b, 0x000000);
    Put32(b, 0xFFFFFF);
  }
  std::vector<BYTE> row(stride);
  // The header's positive height means bottom-up, so the last row goes first.
  for (LONG y = height - 1; y >= 0; --y) {
    std::fill(row.begin(), row.end(), 0);
    const BYTE* src = rgb.data() + 3 * static_cast<size_t>(y) * static_cast<size_t>(width);
    if (bilevel) {
      for (LONG x = 0; x < width; ++x)
        if (src[3 * x] != 0) row[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    } else {
      // The bytes are not swapped, so the channel order of the decoded rows is also the order in
      // the BMP.
      std::memcpy(row.data(), src, 3 * static_cast<size_t>(width));
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

}  // namespace

PrinterPage PageOfPaper(SHORT dmPaperSize) {
  switch (dmPaperSize) {
    case DMPAPER_A4: return {300, 2480, 3508};
    case DMPAPER_LEGAL: return {300, 2550, 4200};
    default: return {};
  }
}

bool PlacePage(const std::vector<BYTE>& imageFile, const PrinterPage& page, LONG dpiGiven, std::vector<BYTE>& bmp,
               std::string& error) {
  zu::unidrv::PageImage image;
  if (!zu::unidrv::DecodePageImage(imageFile, image, error)) return false;
  const LONG xDpi = image.xDpi != 0 ? image.xDpi : dpiGiven;
  const LONG yDpi = image.yDpi != 0 ? image.yDpi : dpiGiven;
  double sx = 0, sy = 0;
  if (xDpi > 0 && yDpi > 0) {
    // Each axis has its own scale: 1700 x 1100 pixels at 200 x 100 dpi grow by 1.5 and 3 to 2550 x
    // 3300.
    sx = static_cast<double>(page.dpi) / xDpi;
    sy = static_cast<double>(page.dpi) / yDpi;
  } else {
    // The smaller ratio lets both sides fit: 1000 x 1000 on letter scales by 2.55 to 2550 x 2550.
    sx = sy = std::min(static_cast<double>(page.width) / image.width, static_cast<double>(page.height) / image.height);
  }
  const LONG w = static_cast<LONG>(std::lround(image.width * sx));
  const LONG h = static_cast<LONG>(std::lround(image.height * sy));
  if (w < 1 || h < 1) {
    error = "the image is too small to show on the page at its resolution";
    return false;
  }
  // Centred; an image larger than the page loses what lies beyond it.
  const LONG left = (page.width - w) / 2;
  // Negative for an oversized image: 4000 rows on 3300 give -350, so page row 0 shows scaled row
  // 350.
  const LONG top = (page.height - h) / 2;
  std::vector<BYTE> rgb(3 * static_cast<size_t>(page.width) * static_cast<size_t>(page.height), 0xFF);
  const LONG y0 = std::max<LONG>(0, top), y1 = std::min<LONG>(page.height, top + h);
  const LONG x0 = std::max<LONG>(0, left), x1 = std::min<LONG>(page.width, left + w);
  for (LONG y = y0; y < y1; ++y) {
    // Rounds down, so srcY stays below image.height; the product is taken in 64 bits because it
    // can exceed a LONG.
    const LONG srcY = static_cast<LONG>((static_cast<long long>(y - top) * image.height) / h);
    const BYTE* srcRow = image.rows.data() + static_cast<size_t>(image.stride) * static_cast<size_t>(srcY);
    BYTE* dst = rgb.data() + 3 * (static_cast<size_t>(y) * static_cast<size_t>(page.width));
    for (LONG x = x0; x < x1; ++x) {
      const LONG srcX = static_cast<LONG>((static_cast<long long>(x - left) * image.width) / w);
      std::memcpy(dst + 3 * static_cast<size_t>(x), srcRow + 3 * static_cast<size_t>(srcX), 3);
    }
  }
  bmp = EncodeBmp(rgb, page.width, page.height, page.dpi);
  return true;
}

}  // namespace zu::apphost
