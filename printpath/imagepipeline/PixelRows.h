#pragma once
// Per-pixel rows of the monochrome pipes' first transforms: blue-green-red to red-green-blue, and the lightened
// gray of three components. Each has a portable form and an SSSE3 form chosen at run time; both give the same
// bytes (the tests compare them).
#include <cstddef>

#include "platform/base/WinTypes.h"

namespace ZuImagePipeline {

// out's pixel x is in's with its first and third bytes exchanged; in and out do not overlap.
void SwapFirstAndThird(const BYTE* pbIn, BYTE* pbOut, size_t width);
void SwapFirstAndThirdPortable(const BYTE* pbIn, BYTE* pbOut, size_t width);

// out[x] = (5 L(c0) + 9 L(c1) + 2 L(c2) + 8) >> 4, L(v) = min(v + 25, 255), the components of in's pixel x.
void LightenedGray(const BYTE* pbIn, BYTE* pbOut, size_t width);
void LightenedGrayPortable(const BYTE* pbIn, BYTE* pbOut, size_t width);

// Whether the SSSE3 forms are taken on this processor.
bool PixelRowsUseSsse3();

}  // namespace ZuImagePipeline
