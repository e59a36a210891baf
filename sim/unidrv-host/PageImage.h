#pragma once
// A page image file as the application rendered it (BMP of 1, 8, 24 or 32 bits, uncompressed, either row order;
// binary PNM: P4, P5, P6 with a maximum of 255), decoded into 24-bit BGR rows, top row first, each row padded to
// 4 bytes as a device surface is.
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"

namespace zu::unidrv {

struct PageImage {
  LONG width = 0;
  LONG height = 0;
  LONG stride = 0;             // bytes per row
  std::vector<BYTE> rows;      // height * stride bytes
  LONG xDpi = 0;               // the resolution the file gives (a BMP's pixels per metre), 0 when it gives none
  LONG yDpi = 0;
};

// Pages larger than this on either side are refused.
constexpr LONG kMaxPageSide = 20000;

// False with `error` for anything that is not such an image or is truncated.
bool DecodePageImage(const std::vector<BYTE>& file, PageImage& page, std::string& error);

}  // namespace zu::unidrv
