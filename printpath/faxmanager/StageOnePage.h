#pragma once
// Stage 1 of a page whose stage files are not kept: the bytes of the file that the width adjustment
// (AdjustTheBmpRasterPage) and the two resize passes (ResizePageImage to a width, then to a height) would give,
// made a band of rows at a time as the next stage reads them, from the source read a block of rows at a time.
// Neither the source nor the result is ever held whole, and no row is copied that need not be.
#include <string>

#include "platform/base/WinTypes.h"
#include "printpath/faxmanager/PageImage.h"

namespace ZuFax {

// False (target unchanged) when the source cannot be opened or is not a page bitmap, or a size is out of range.
bool OpenStageOnePage(const std::u16string& wsSource, DWORD nWidth, DWORD nHeight, CPageImage& target);

}  // namespace ZuFax
