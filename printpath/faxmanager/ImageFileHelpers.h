#pragma once
// File-to-file steps of the page conversion outside the transform chains: scaling a page image to a width or a
// height (saved as a 24-bit BMP), dithering the 8-bit gray page to one bit, cutting the header off a PBM page and
// coding raw one-bit rows as a T.6 (MMR) page. None keeps state between calls.
#include <string>

#include "platform/base/WinTypes.h"
#include "printpath/faxmanager/PageImage.h"

namespace ZuFax {

constexpr DWORD kKeepSize = 0xFFFFFFFF;  // a width or height that keeps the image's own

// Scales the source image (any file GDI+ reads; the imaging component when GDI+ cannot) to width × height and
// saves it as a 24-bit BMP. Only one of the two may be kKeepSize. False when the source does not exist or the
// image cannot be read, scaled or saved; a destination that could not be written whole is removed.
bool ResizeImageToBmp(std::u16string wsSource, std::u16string wsDestination, DWORD dwWidth, DWORD dwHeight);
// The same for a 24-bit page held in memory, giving the bytes that ResizeImageToBmp saves for it. A pass that
// keeps both sizes of a bottom-up page with the 54-byte headers takes the source's bytes (left empty); otherwise
// the source stays. False for anything but an uncompressed 24-bit BMP, for sizes out of range or no memory.
bool ResizePageImage(CPageImage& source, CPageImage& destination, DWORD dwWidth, DWORD dwHeight);
bool ResizeImageToBmpWic(std::u16string wsSource, std::u16string wsDestination, DWORD dwWidth, DWORD dwHeight);
// The index of the GDI+ encoder for "image/bmp" and its class identifier, or -1.
int FindBmpEncoder(CLSID* pClsid);

// Writes the 1-bit BMP of an 8-bit gray BMP with a 16 × 16 ordered dither, named as wsOutput with its last four
// characters replaced by ".bmp1"; wsOutput receives that name. Rows the input does not hold are white. 0, or
// ZU_E_FAX_FAILURE (input or output that cannot be opened, not 8 bits, bad sizes, memory).
HRESULT DitherToBilevelBmp(std::u16string wsInput, std::u16string& wsOutput);

// The raw rows of a PBM page: when the file holds exactly (width × height) / 8 bytes it is its own target;
// otherwise its last (width × height) / 8 bytes go to "<name before the last '.'>_Modified<extension>".
// 0, ZU_E_FAX_FAILURE (no source, too small), ZU_E_FAX_MEMORY, ZU_E_FAX_INPUT, ZU_E_FAX_OUTPUT.
HRESULT RemovePBMHeader(std::u16string wsSource, std::u16string& wsTarget, DWORD dwHeight, DWORD dwWidth);

// Codes raw one-bit rows (width / 8 bytes each, set bit black) as T.6 and ends with the end-of-facsimile block.
// The width must be a multiple of 8. Each call has its own coder, so calls on several threads never meet. False
// when a file cannot be opened, the input is short or the sizes are not handled; no output is left then.
bool EncodeRawFileToT6(std::u16string wsInput, std::u16string wsOutput, DWORD dwWidth, DWORD dwHeight);

}  // namespace ZuFax
