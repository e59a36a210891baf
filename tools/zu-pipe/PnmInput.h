#pragma once
// The header of a binary netpbm image (PGM "P5" or PPM "P6", maxval 255), so that its rows can enter a chain as
// raw rows: 8-bit gray, or 24-bit pixels as red, green, blue (the order the bitmap decoder gives).
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"

namespace zupipe {

struct PnmImage {
  LONG lWidth = 0;
  LONG lHeight = 0;
  LONG lComponents = 0;
  size_t cbHeader = 0;  // the rows start here
  size_t cbRows = 0;    // width x height x components
};

// False with a message for another format, a maxval other than 255, sides outside 1 to 65535, or rows cut short.
bool ReadPnmHeader(const std::vector<BYTE>& file, PnmImage* pImage, std::string* pError);

}  // namespace zupipe
