// Bitmaps: device-dependent bitmaps, DIB sections, their pixels and the ways to read them.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/base/NotBuilt.h"
#include "platform/base/WinError.h"
#include "platform/gdi/GdiInternal.h"

namespace zu::gdi {

namespace {

// Larger bitmaps are refused, as GDI refuses them, instead of asking for gigabytes.
constexpr unsigned long long kMaxBitmapBytes = 1ull << 30;

// Callers check the depth here first, because Surface::Get treats whatever its cases don't name as
// 32 bits, and Put takes the remaining depths as whole bytes per pixel.
bool SupportedDepth(UINT bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32; }

// RGBQUAD keeps blue first while a COLORREF has red in its low byte, so the fields are moved by
// name and never copied as raw bytes.
COLORREF FromQuad(const RGBQUAD& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }

// Picks the entry with the smallest squared distance in red, green and blue. With black and white
// entries, RGB(100,100,100) is 30000 from black and 72075 from white, so it gives index 0. An
// empty palette also gives 0.
DWORD NearestIndex(const std::vector<RGBQUAD>& palette, COLORREF c) {
  DWORD best = 0;
  long bestDistance = -1;
  for (size_t i = 0; i < palette.size(); ++i) {
    const long dr = static_cast<long>(palette[i].rgbRed) - GetRValue(c);
    const long dg = static_cast<long>(palette[i].rgbGreen) - GetGValue(c);
    const long db = static_cast<long>(palette[i].rgbBlue) - GetBValue(c);
    const long d = dr * dr + dg * dg + db * db;
    // A negative bestDistance means nothing has been compared yet. The strict comparison lets the
    // lowest index win a tie, so duplicate entries resolve to the first.
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = static_cast<DWORD>(i);
    }
  }
  return best;
}

// Spreads black to white evenly over the indices. At 4 bits there are 16 entries in steps of 17,
// and at 8 bits each entry equals its index. The depth must be at least 1, or the division would
// be by zero.
std::vector<RGBQUAD> GreyRamp(WORD bpp) {
  const DWORD n = 1u << bpp;
  std::vector<RGBQUAD> palette(n);
  for (DWORD i = 0; i < n; ++i) {
    const BYTE v = static_cast<BYTE>(i * 255 / (n - 1));
    palette[i] = RGBQUAD{v, v, v, 0};
  }
  return palette;
}

// Allocates the pixels of a surface already sized; false when it is too large or memory is short.
bool AllocatePixels(Surface& s, DWORD align) {
  s.stride = PaddedRowBytes(s.width, s.bpp, align);
  // The product is formed in 64 bits so that large sides can't wrap below the limit. At 32 bits,
  // 16384 by 16384 is exactly the limit and still passes.
  const unsigned long long bytes = static_cast<unsigned long long>(s.stride) * static_cast<unsigned long long>(s.height);
  if (s.stride == 0 || bytes > kMaxBitmapBytes) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Zeroed memory gives a bitmap created without initial bits a defined content. It must come from
  // the malloc family, because ~BitmapObject releases it with free.
  s.bits = static_cast<BYTE*>(std::calloc(static_cast<size_t>(bytes) + 1, 1));
  if (s.bits == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  return true;
}

// Builds a bitmap with rows padded to 2 bytes. When pBits is given it must hold stride times
// height bytes in that same layout. The object belongs to the unique_ptr until Insert takes it, so
// a failed allocation cleans up by itself.
HBITMAP NewDeviceBitmap(LONG width, LONG height, WORD bpp, const void* pBits) {
  if (width == 0 || height == 0) return StockBitmap();
  auto bitmap = std::make_unique<BitmapObject>();
  Surface& s = bitmap->surface;
  s.width = width;
  s.height = height;
  s.bpp = bpp;
  if (!AllocatePixels(s, 2)) return nullptr;
  // The 4 and 8 bit depths need a palette for Get and Encode to work with. One bit is left without
  // one, which those methods read as black and white.
  if (bpp == 4 || bpp == 8) s.palette = GreyRamp(bpp);
  if (pBits != nullptr) std::memcpy(s.bits, pBits, static_cast<size_t>(s.stride) * static_cast<size_t>(height));
  return reinterpret_cast<HBITMAP>(Insert(std::move(bitmap)));
}

// INT32_MIN is refused because its negation doesn't fit a LONG, and CreateDIBSection negates
// negative heights. Longer headers are accepted, as the colour table is located through biSize.
bool ValidDibHeader(const BITMAPINFOHEADER& h) {
  return h.biSize >= sizeof(BITMAPINFOHEADER) && h.biWidth > 0 && h.biHeight != 0 && h.biHeight != INT32_MIN &&
         h.biPlanes == 1 && SupportedDepth(h.biBitCount) && h.biCompression == BI_RGB;
}

// The colour of the pixel as it is stored, for copying into a DIB of the same depth.
void CopyStoredRow(const Surface& s, LONG y, BYTE* out, DWORD bytes) {
  // Stored rows may be padded to 2 bytes while the output row is padded to 4, so the smaller
  // length keeps the copy inside the source row.
  std::memcpy(out, s.Row(y), std::min(bytes, s.stride));
}

// Writes blue, green, red for each pixel, going through Get so that any stored depth and palette
// can be read. It works in whole bytes, so bpp has to be 24 or 32, which GetDIBits ensures.
void ConvertRow(const Surface& s, LONG y, WORD bpp, BYTE* out) {
  for (LONG x = 0; x < s.width; ++x) {
    const COLORREF c = s.Get(x, y);
    BYTE* p = out + static_cast<size_t>(x) * (bpp / 8);
    p[0] = GetBValue(c);
    p[1] = GetGValue(c);
    p[2] = GetRValue(c);
    if (bpp == 32) p[3] = 0;
  }
}

}  // namespace

// Rounds the bits of a row up to whole units of align bytes. Five pixels at 24 bits are 120 bits,
// which with an align of 4 become 16 bytes. Zero means a bad width or depth, or a row too long for
// a DWORD, and callers must treat it as failure.
DWORD PaddedRowBytes(LONG width, WORD bpp, DWORD align) {
  if (width <= 0 || bpp == 0) return 0;
  const unsigned long long bits = static_cast<unsigned long long>(width) * bpp;
  const unsigned long long alignBits = static_cast<unsigned long long>(align) * 8;
  const unsigned long long bytes = (bits + alignBits - 1) / alignBits * align;
  return bytes > 0xFFFFFFFFull ? 0 : static_cast<DWORD>(bytes);
}

// There is no range check here, so callers have to make sure that x and y lie inside the surface,
// as GetPixel does with Contains.
COLORREF Surface::Get(LONG x, LONG y) const {
  const BYTE* row = Row(y);
  switch (bpp) {
    case 1: {
      // The leftmost pixel is the highest bit. For x = 10 this reads byte 1 and shifts it right by
      // 5.
      const DWORD bit = (row[x >> 3] >> (7 - (x & 7))) & 1;
      if (palette.empty()) return bit ? 0xFFFFFF : 0;
      return bit < palette.size() ? FromQuad(palette[bit]) : 0;
    }
    case 4: {
      const DWORD i = (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
      // A DIB section can have fewer palette entries than its depth allows, so an index past the
      // end reads as black.
      return i < palette.size() ? FromQuad(palette[i]) : 0;
    }
    case 8: {
      const DWORD i = row[x];
      return i < palette.size() ? FromQuad(palette[i]) : 0;
    }
    case 16: {
      const DWORD v = row[2 * x] | (row[2 * x + 1] << 8);
      // Copies the top bits into the low ones so that the full range is reached: 31 becomes 255
      // and 16 becomes 132. A plain shift would stop at 248.
      auto expand = [](DWORD c) { return static_cast<BYTE>((c << 3) | (c >> 2)); };
      return RGB(expand((v >> 10) & 31), expand((v >> 5) & 31), expand(v & 31));
    }
    case 24: {
      const BYTE* p = row + 3 * static_cast<size_t>(x);
      return RGB(p[2], p[1], p[0]);
    }
    default: {
      const BYTE* p = row + 4 * static_cast<size_t>(x);
      return RGB(p[2], p[1], p[0]);
    }
  }
}

// Gives the value that Put stores for a colour: a palette index, a 5-5-5 word, or red, green and
// blue with blue lowest.
DWORD Surface::Encode(COLORREF c) const {
  switch (bpp) {
    case 1:
      // The weights add up to 100, so 12800 stands for a brightness of 128. Pure green scores
      // 15045 and becomes 1, while pure red scores 7650 and becomes 0.
      if (palette.empty()) return (GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11) >= 12800 ? 1 : 0;
      return NearestIndex(palette, c);
    case 4: case 8: return NearestIndex(palette, c);
    case 16: return ((GetRValue(c) >> 3) << 10) | ((GetGValue(c) >> 3) << 5) | (GetBValue(c) >> 3);
    default: return (static_cast<DWORD>(GetRValue(c)) << 16) | (static_cast<DWORD>(GetGValue(c)) << 8) | GetBValue(c);
  }
}

// Stores an already encoded value and leaves the neighbouring pixels in a shared byte as they
// were. Like Get, it relies on the caller for the range of x and y.
void Surface::Put(LONG x, LONG y, DWORD v) {
  BYTE* row = Row(y);
  switch (bpp) {
    case 1: {
      const BYTE mask = static_cast<BYTE>(0x80 >> (x & 7));
      row[x >> 3] = static_cast<BYTE>(v ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask));
      return;
    }
    case 4: {
      BYTE& b = row[x >> 1];
      // An even x owns the high half of the byte and an odd x the low half. The other half is
      // kept.
      b = static_cast<BYTE>((x & 1) ? ((b & 0xF0) | (v & 0x0F)) : ((b & 0x0F) | ((v & 0x0F) << 4)));
      return;
    }
    case 8: row[x] = static_cast<BYTE>(v); return;
    case 16:
      row[2 * x] = static_cast<BYTE>(v);
      row[2 * x + 1] = static_cast<BYTE>(v >> 8);
      return;
    // Handles 24 and 32 bits. The low byte goes first, which puts blue at the lowest address, and
    // the fourth byte of a 32-bit pixel isn't touched.
    default: {
      BYTE* p = row + static_cast<size_t>(x) * (bpp / 8);
      p[0] = static_cast<BYTE>(v);
      p[1] = static_cast<BYTE>(v >> 8);
      p[2] = static_cast<BYTE>(v >> 16);
      return;
    }
  }
}

void Surface::Set(LONG x, LONG y, COLORREF c) { Put(x, y, Encode(c)); }

// Also runs for an object whose allocation failed, where bits is null and free does nothing.
BitmapObject::~BitmapObject() { std::free(surface.bits); }

}  // namespace zu::gdi

using namespace zu::gdi;

// Negative sizes are refused here, while a zero size passes on and yields the stock bitmap.
HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* pBits) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  if (nWidth < 0 || nHeight < 0 || nPlanes != 1 || !SupportedDepth(nBitCount)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return NewDeviceBitmap(nWidth, nHeight, static_cast<WORD>(nBitCount), pBits);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  DCObject* dc = FindDC(hdc);
  if (dc == nullptr) return nullptr;
  if (cx < 0 || cy < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A memory DC passes on the depth of its selected bitmap, so a monochrome selection gives a
  // monochrome result. Without a selected surface the depth is 32.
  const Surface* s = dc->memory ? SelectedSurface(*dc) : nullptr;
  return NewDeviceBitmap(cx, cy, s != nullptr ? s->bpp : 32, nullptr);
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection,
                         DWORD /*offset*/) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  // Cleared before any check so that every failure below leaves the caller with null and not a
  // stale pointer.
  if (ppvBits != nullptr) *ppvBits = nullptr;
  if (hdc != nullptr && FindDC(hdc) == nullptr) return nullptr;
  if (hSection != nullptr) {
    return zu::NotBuilt<HBITMAP>(zu::trace::Channel::Gdi, "CreateDIBSection over a file mapping", nullptr);
  }
  if (pbmi == nullptr || usage != DIB_RGB_COLORS || !ValidDibHeader(pbmi->bmiHeader)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& h = pbmi->bmiHeader;
  auto bitmap = std::make_unique<BitmapObject>();
  bitmap->dib = true;
  Surface& s = bitmap->surface;
  s.width = h.biWidth;
  // A negative height marks a top-down DIB. The surface keeps the height positive and records the
  // direction in bottomUp.
  s.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  s.bpp = h.biBitCount;
  s.bottomUp = h.biHeight > 0;
  if (!AllocatePixels(s, 4)) return nullptr;
  if (s.bpp <= 8) {
    const DWORD full = 1u << s.bpp;
    // Zero or an excessive count means a full table. At 8 bits, 16 stays 16 while 0 and 300 both
    // become 256. The caller's structure must hold that many entries after the header.
    const DWORD n = h.biClrUsed == 0 || h.biClrUsed > full ? full : h.biClrUsed;
    const RGBQUAD* colours = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(pbmi) + h.biSize);
    s.palette.assign(colours, colours + n);
  }
  bitmap->dibHeader = h;
  // The stored header describes the plain form, whatever longer header the caller passed in, with
  // the image size computed from the real stride.
  bitmap->dibHeader.biSize = sizeof(BITMAPINFOHEADER);
  bitmap->dibHeader.biSizeImage = s.stride * static_cast<DWORD>(s.height);
  // The caller gets the bitmap's own memory, not a copy. The pointer is valid only as long as the
  // bitmap object exists.
  if (ppvBits != nullptr) *ppvBits = s.bits;
  return reinterpret_cast<HBITMAP>(Insert(std::move(bitmap)));
}

LONG GetBitmapBits(HBITMAP hbit, LONG cb, LPVOID pvBits) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  BitmapObject* b = FindBitmap(reinterpret_cast<HGDIOBJ>(hbit));
  if (b == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const Surface& s = b->surface;
  // Rows go out padded to 2 bytes even for a DIB section stored with 4. Three pixels at 24 bits
  // take 10 bytes here against 12 in the section.
  const DWORD rowBytes = PaddedRowBytes(s.width, s.bpp, 2);
  const unsigned long long total = static_cast<unsigned long long>(rowBytes) * static_cast<unsigned long long>(s.height);
  // A null buffer is a request for the size needed, so cb isn't looked at.
  if (pvBits == nullptr) return static_cast<LONG>(total);
  if (cb <= 0) return 0;
  const unsigned long long wanted = std::min<unsigned long long>(static_cast<unsigned long long>(cb), total);
  BYTE* out = static_cast<BYTE*>(pvBits);
  unsigned long long copied = 0;
  for (LONG y = 0; y < s.height && copied < wanted; ++y) {
    // The last row may be cut short when cb ends inside it, and the sum never passes the smaller
    // of cb and the total.
    const DWORD n = static_cast<DWORD>(std::min<unsigned long long>(rowBytes, wanted - copied));
    std::memcpy(out + copied, s.Row(y), std::min(n, s.stride));
    copied += n;
  }
  return static_cast<LONG>(copied);
}

int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID pvBits, LPBITMAPINFO pbmi, UINT usage) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  BitmapObject* b = FindBitmap(reinterpret_cast<HGDIOBJ>(hbm));
  if (FindDC(hdc) == nullptr || b == nullptr || pbmi == nullptr || usage != DIB_RGB_COLORS) {
    SetLastError(b == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return 0;
  }
  const Surface& s = b->surface;
  BITMAPINFOHEADER& h = pbmi->bmiHeader;
  if (pvBits == nullptr) {
    // Describes the bitmap in the form a DIB of its depth has.
    h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), s.width, s.bottomUp || !b->dib ? s.height : -s.height, 1,
                         s.bpp, BI_RGB, PaddedRowBytes(s.width, s.bpp, 4) * static_cast<DWORD>(s.height), 0, 0, 0, 0};
    return static_cast<int>(s.height);
  }
  const WORD bpp = h.biBitCount;
  const bool sameDepth = bpp == s.bpp;
  // Pixels are either copied at their own depth or converted to 24 or 32 bits. The width must
  // match because rows are never cropped or scaled.
  if (h.biWidth != s.width || h.biHeight == 0 || h.biHeight == INT32_MIN || (bpp != 24 && bpp != 32 && !sameDepth)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const bool bottomUp = h.biHeight > 0;
  const DWORD stride = PaddedRowBytes(s.width, bpp, 4);
  if (sameDepth && bpp <= 8) {
    // Fills the complete table, so bmiColors needs room for 2 to the power of bpp entries. Indices
    // without a colour become black, except index 1 of a monochrome bitmap, which becomes white.
    for (size_t i = 0; i < (1u << bpp); ++i) {
      pbmi->bmiColors[i] = i < s.palette.size() ? s.palette[i]
                                                : (bpp == 1 && i == 1 ? RGBQUAD{255, 255, 255, 0} : RGBQUAD{0, 0, 0, 0});
    }
  }
  const UINT height = static_cast<UINT>(s.height);
  UINT copied = 0;
  // Lines beyond the bitmap are left out of the count. The last condition stops the loop if start
  // + i wraps around.
  for (UINT i = 0; i < cLines && start + i < height && start + i >= start; ++i, ++copied) {
    const UINT line = start + i;
    const LONG y = static_cast<LONG>(bottomUp ? height - 1 - line : line);
    // Output begins at pvBits for the first requested line, whatever start is, so a buffer for
    // cLines rows is enough.
    BYTE* out = static_cast<BYTE*>(pvBits) + static_cast<size_t>(i) * stride;
    if (sameDepth) {
      CopyStoredRow(s, y, out, stride);
    } else {
      ConvertRow(s, y, bpp, out);
    }
  }
  return static_cast<int>(copied);
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  DCObject* dc = FindDC(hdc);
  Surface* s = dc != nullptr && dc->memory ? SelectedSurface(*dc) : nullptr;
  // Only memory DCs have pixels to read here. Other DCs, a missing surface and points outside it
  // all give CLR_INVALID.
  if (s == nullptr || !s->Contains(x, y)) return CLR_INVALID;
  return s->Get(x, y);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  DCObject* dc = FindDC(hdc);
  Surface* s = dc != nullptr && dc->memory ? SelectedSurface(*dc) : nullptr;
  if (s == nullptr || !s->Contains(x, y)) return static_cast<COLORREF>(-1);
  s->Set(x, y, color & 0xFFFFFF);
  // Reads the pixel back because the stored colour can differ from the one asked for. At 16 bits a
  // red of 100 comes back as 99.
  return s->Get(x, y);
}
