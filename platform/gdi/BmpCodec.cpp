// The BMP reader and writer behind GDI+ and the imaging component.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/base/BmpHeader.h"
#include "platform/base/WinError.h"
#include "platform/file/FileIo.h"
#include "platform/file/FileSystem.h"
#include "platform/gdi/ImageCodec.h"
#include "platform/kernel/Handle.h"

namespace zu::gdi {

namespace {

// Loads BMP files into an OwnedImage and writes surfaces out as BMP. Loading checks the headers
// first, then allocates, reads the colour table and fills the rows in file order, unpacking 16-bit
// and bit-field pixels on the way. Writing goes through a callback that receives the headers, the
// colour table and blocks of rows in sequence, and SaveBmp points that callback at a file.
// Failures come back as CodecResult values or false.
constexpr DWORD kFileHeaderSize = sizeof(BITMAPFILEHEADER);
constexpr DWORD kLargestInfoHeader = 124;  // BITMAPV5HEADER
constexpr double kMetresPerInch = 0.0254;

// Owns one file handle and closes it on destruction. Reads and writes move a shared file position,
// and LoadBmp relies on this to take rows one after another.
class File {
 public:
  ~File() {
    if (m_h != INVALID_HANDLE_VALUE) CloseHandle(m_h);
  }
  bool Open(const std::u16string& path) {
    m_h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                      nullptr);
    return m_h != INVALID_HANDLE_VALUE;
  }
  bool Create(const std::u16string& path) {
    m_h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return m_h != INVALID_HANDLE_VALUE;
  }
  // Returns the result of closing so that SaveBmp can count it as part of the write. Resetting the
  // handle keeps the destructor from closing it twice.
  bool Close() {
    const bool ok = m_h == INVALID_HANDLE_VALUE || CloseHandle(m_h);
    m_h = INVALID_HANDLE_VALUE;
    return ok;
  }
  // A failed query and an empty file both give 0, which ReadHeader refuses as too small.
  ULONGLONG Size() const {
    LARGE_INTEGER size{};
    return GetFileSizeEx(m_h, &size) && size.QuadPart > 0 ? static_cast<ULONGLONG>(size.QuadPart) : 0;
  }
  bool Seek(ULONGLONG position) const {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(position);
    return SetFilePointerEx(m_h, to, nullptr, FILE_BEGIN) != FALSE;
  }
  bool ReadAt(ULONGLONG position, void* pv, DWORD cb) const { return Seek(position) && Read(pv, cb); }
  bool Read(void* pv, DWORD cb) const {
    DWORD read = 0;
    // A short read counts as failure, so a truncated file never passes as a partly filled buffer.
    return ReadFile(m_h, pv, cb, &read, nullptr) && read == cb;
  }
  bool Write(const void* pv, DWORD cb) const {
    DWORD written = 0;
    return WriteFile(m_h, pv, cb, &written, nullptr) && written == cb;
  }

 private:
  HANDLE m_h = INVALID_HANDLE_VALUE;
};

// The top byte is widened before the shift, since a value of 0x80 or more shifted by 24 wouldn't
// fit a signed int.
DWORD Le32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }

// A colour channel of a packed pixel by its mask, scaled to 8 bits.
struct Channel {
  DWORD mask = 0;
  int shift = 0;
  int bits = 0;
  // Finds where the mask starts and how many bits it has: 0x03E0 gives a shift of 5 and 5 bits. A
  // zero mask has to return early, or the search for its lowest set bit would never end.
  explicit Channel(DWORD m) : mask(m) {
    if (m == 0) return;
    while (((m >> shift) & 1) == 0) ++shift;
    while (bits < 32 - shift && ((m >> (shift + bits)) & 1) != 0) ++bits;
  }
  BYTE Get(DWORD v) const {
    if (bits == 0) return 0;
    const DWORD c = (v & mask) >> shift;
    // Shifting a 32-bit value by 32 is undefined, so a full-width mask gets its maximum directly.
    // For 5 bits the maximum is 31, and a channel value of 16 scales to 131.
    const DWORD max = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1);
    return static_cast<BYTE>(static_cast<ULONGLONG>(c) * 255 / max);
  }
};

// The header facts the loader needs. The height keeps its sign, which gives the row order, colours
// stays 0 above 8 bits, and the masks are filled only for BI_BITFIELDS.
struct Header {
  LONG width = 0;
  LONG height = 0;
  WORD bpp = 0;
  DWORD compression = 0;
  DWORD colours = 0;
  DWORD masks[3] = {0, 0, 0};
  DWORD paletteOffset = 0;
  DWORD pixelOffset = 0;
  LONG ppmX = 0;
  LONG ppmY = 0;
};

// Has to be called right after the failed open, because it reads the thread's last error. Codes
// not listed are reported as not found.
CodecResult OpenError() {
  const DWORD e = GetLastError();
  if (e == ERROR_FILE_NOT_FOUND || e == 3) return CodecResult::kNotFound;
  if (e == 5 || e == 32) return CodecResult::kAccessDenied;
  return CodecResult::kNotFound;
}

CodecResult ReadHeader(const File& file, ULONGLONG fileSize, Header* h) {
  BYTE headers[kFileHeaderSize + kLargestInfoHeader] = {};
  BYTE* const ih = headers + kFileHeaderSize;
  if (fileSize < zu::kBmpHeadersSize || !file.ReadAt(0, headers, kFileHeaderSize)) return CodecResult::kUnknownFormat;
  if ((headers[0] | (headers[1] << 8)) != zu::kBmpSignature) return CodecResult::kUnknownFormat;
  if (!file.Read(ih, 4)) return CodecResult::kCorrupt;
  const DWORD infoSize = Le32(ih);
  // The upper bound keeps the following read inside the headers buffer, and the lower one makes
  // sure that the basic fields are present.
  if (infoSize < zu::kBmpInfoHeaderSize || infoSize > kLargestInfoHeader) return CodecResult::kUnknownFormat;
  if (!file.Read(ih + 4, infoSize - 4)) return CodecResult::kCorrupt;
  zu::BmpHeader bmp;
  zu::ReadBmpHeader(headers, sizeof headers, &bmp);
  h->width = bmp.width;
  h->height = bmp.height;
  h->bpp = bmp.bitsPerPixel;
  h->compression = bmp.compression;
  h->ppmX = bmp.xPixelsPerMetre;
  h->ppmY = bmp.yPixelsPerMetre;
  DWORD tableOffset = kFileHeaderSize + infoSize;
  if (h->compression == BI_BITFIELDS) {
    // Headers of 52 bytes or more contain the three masks at offset 40. With a shorter header the
    // masks follow it and push the colour table back by 12 bytes, so a 40-byte header puts the
    // table at 66.
    if (infoSize >= 52) {
      for (int i = 0; i < 3; ++i) h->masks[i] = Le32(ih + 40 + 4 * i);
    } else {
      BYTE m[12];
      if (!file.ReadAt(tableOffset, m, sizeof m)) return CodecResult::kCorrupt;
      for (int i = 0; i < 3; ++i) h->masks[i] = Le32(m + 4 * i);
      tableOffset += 12;
    }
  }
  const bool bitfields = h->compression == BI_BITFIELDS && (h->bpp == 16 || h->bpp == 32);
  const bool depth = h->bpp == 1 || h->bpp == 4 || h->bpp == 8 || h->bpp == 16 || h->bpp == 24 || h->bpp == 32;
  if (!depth || (h->compression != BI_RGB && !bitfields)) return CodecResult::kUnknownFormat;
  const DWORD used = bmp.coloursUsed;
  // Zero or an oversized count means a full table. This also bounds the palette memory to 256
  // entries.
  if (h->bpp <= 8) h->colours = used == 0 || used > (1u << h->bpp) ? (1u << h->bpp) : used;
  h->paletteOffset = tableOffset;
  const DWORD dataStart = tableOffset + 4 * h->colours;
  // An offset that points inside the headers isn't used. The pixels are then taken to follow the
  // table, which for 4 bits and a 40-byte header is at 54 + 64 = 118.
  h->pixelOffset = bmp.dataOffset >= zu::kBmpHeadersSize ? bmp.dataOffset : dataStart;
  // Checked before LoadBmp allocates anything, so refused dimensions cost no pixel memory.
  if (!zu::CheckBmpGeometry(h->width, h->height, h->bpp, kMaxImageSide, h->pixelOffset, fileSize)) {
    return CodecResult::kCorrupt;
  }
  return CodecResult::kOk;
}

// Turns packed pixels into blue, green, red bytes by their masks. Sixteen-bit input becomes 3
// bytes per pixel and 32-bit input stays at 4, which must agree with the depth LoadBmp allocated.
void UnpackRow(const Header& h, const BYTE* in, BYTE* out) {
  const DWORD defaults[3] = {0x7C00, 0x03E0, 0x001F};
  const bool bitfields = h.compression == BI_BITFIELDS;
  const Channel r(bitfields ? h.masks[0] : (h.bpp == 16 ? defaults[0] : 0x00FF0000));
  const Channel g(bitfields ? h.masks[1] : (h.bpp == 16 ? defaults[1] : 0x0000FF00));
  const Channel b(bitfields ? h.masks[2] : (h.bpp == 16 ? defaults[2] : 0x000000FF));
  const DWORD bytes = h.bpp / 8;
  const DWORD outBytes = h.bpp == 16 ? 3 : 4;
  for (LONG x = 0; x < h.width; ++x) {
    const BYTE* p = in + static_cast<size_t>(x) * bytes;
    const DWORD v = bytes == 2 ? static_cast<DWORD>(p[0] | (p[1] << 8)) : Le32(p);
    BYTE* o = out + static_cast<size_t>(x) * outBytes;
    o[0] = b.Get(v);
    o[1] = g.Get(v);
    o[2] = r.Get(v);
    if (outBytes == 4) o[3] = 0;
  }
}

// Rounds to the nearest whole number: 96 dpi is 3779.53 and is stored as 3780.
LONG PixelsPerMetre(double dpi) { return static_cast<LONG>(std::lround(dpi / kMetresPerInch)); }

}  // namespace

OwnedImage::~OwnedImage() { std::free(surface.bits); }

bool OwnedImage::Allocate(LONG width, LONG height, WORD bpp) {
  if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return false;
  const DWORD stride = PaddedRowBytes(width, bpp, 4);
  const ULONGLONG bytes = static_cast<ULONGLONG>(stride) * static_cast<ULONGLONG>(height);
  if (stride == 0 || bytes > kMaxImageBytes) return false;
  // The new pixels are obtained before the old ones are freed, so a failed call leaves the
  // previous image intact.
  BYTE* bits = static_cast<BYTE*>(std::calloc(static_cast<size_t>(bytes), 1));
  if (bits == nullptr) return false;
  std::free(surface.bits);
  // Starting from a fresh Surface also drops the old palette, which could otherwise outlive the
  // depth it belonged to.
  surface = Surface{};
  surface.width = width;
  surface.height = height;
  surface.bpp = bpp;
  surface.stride = stride;
  surface.bits = bits;
  return true;
}

// The image should be used only after kOk, since a read that fails later leaves it already resized
// and partly filled.
CodecResult LoadBmp(const std::u16string& path, OwnedImage& image) {
  File file;
  if (!file.Open(path)) return OpenError();
  const ULONGLONG fileSize = file.Size();
  Header h;
  if (const CodecResult r = ReadHeader(file, fileSize, &h); r != CodecResult::kOk) return r;
  // Plain 32-bit files are already in the surface's byte order, so they skip the unpacking and are
  // read straight into place.
  const bool packed = h.bpp == 16 || (h.bpp == 32 && h.compression == BI_BITFIELDS);
  const WORD storedBpp = h.bpp == 16 ? 24 : h.bpp;
  const LONG rows = std::abs(h.height);
  if (!image.Allocate(h.width, rows, storedBpp)) return CodecResult::kOutOfMemory;
  if (h.colours != 0) {
    std::vector<BYTE> table(4 * static_cast<size_t>(h.colours));
    if (!file.ReadAt(h.paletteOffset, table.data(), static_cast<DWORD>(table.size()))) return CodecResult::kCorrupt;
    image.surface.palette.resize(h.colours);
    // The file stores 4 bytes per entry in the order of RGBQUAD, so the table can be copied as a
    // block.
    std::memcpy(image.surface.palette.data(), table.data(), table.size());
  }
  const DWORD stride = PaddedRowBytes(h.width, h.bpp, 4);
  std::vector<BYTE> row(packed ? stride : 0);
  if (!file.Seek(h.pixelOffset)) return CodecResult::kCorrupt;
  for (LONG i = 0; i < rows; ++i) {
    // A positive height means the bottom row comes first in the file. With 10 rows, the first one
    // read is row 9.
    const LONG y = h.height > 0 ? rows - 1 - i : i;
    BYTE* target = image.surface.Row(y);
    // Reading directly into the surface works because Allocate pads its rows to 4 bytes at the
    // same depth, which makes them as long as the rows in the file.
    if (!file.Read(packed ? row.data() : target, stride)) return CodecResult::kCorrupt;
    if (packed) UnpackRow(h, row.data(), target);
  }
  // A missing or negative resolution falls back to 96 dpi. A stored 3780 gives about 96.01.
  image.dpiX = h.ppmX > 0 ? h.ppmX * kMetresPerInch : 96.0;
  image.dpiY = h.ppmY > 0 ? h.ppmY * kMetresPerInch : 96.0;
  return CodecResult::kOk;
}

// Calls write in file order and stops at the first false, so the receiver may already hold part of
// the output when this fails.
bool EncodeBmp(const Surface& image, double dpiX, double dpiY, const BmpWriter& write) {
  const DWORD colours = image.bpp <= 8 ? (1u << image.bpp) : 0;
  const DWORD stride = PaddedRowBytes(image.width, image.bpp, 4);
  const ULONGLONG size = static_cast<ULONGLONG>(stride) * static_cast<ULONGLONG>(image.height);
  const DWORD offset = kFileHeaderSize + sizeof(BITMAPINFOHEADER) + 4 * colours;
  // The file header has 32-bit fields for size and offset, so a larger image is refused before
  // anything is written. For 8 bits the offset is 14 + 40 + 1024 = 1078.
  if (stride == 0 || image.height <= 0 || size + offset > 0xFFFFFFFFull) return false;
  BITMAPFILEHEADER fh{kBitmapSignature, static_cast<DWORD>(size + offset), 0, 0, offset};
  BITMAPINFOHEADER ih{sizeof(BITMAPINFOHEADER), image.width, image.height, 1, image.bpp, BI_RGB,
                      static_cast<DWORD>(size), PixelsPerMetre(dpiX), PixelsPerMetre(dpiY), 0, 0};
  std::vector<RGBQUAD> palette(colours, RGBQUAD{0, 0, 0, 0});
  for (DWORD i = 0; i < colours; ++i) {
    // The table always goes out at full length. Entries the surface lacks stay black, apart from
    // index 1 of a monochrome surface without a palette, which is white.
    if (i < image.palette.size()) palette[i] = image.palette[i];
    else if (image.bpp == 1 && image.palette.empty() && i == 1) palette[i] = RGBQUAD{255, 255, 255, 0};
  }
  if (!write(&fh, sizeof fh) || !write(&ih, sizeof ih) || (colours != 0 && !write(palette.data(), 4 * colours))) {
    return false;
  }
  // Rows leave in blocks of about 64 KB, bottom row first.
  const DWORD perBlock = std::max<DWORD>(1, 65536 / stride);
  std::vector<BYTE> block;
  try {
    block.resize(static_cast<size_t>(perBlock) * stride);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The inner loop moves y. A stride of 3000 gives 21 rows a block, and the last block is written
  // with only the rows it has.
  for (LONG y = image.height - 1; y >= 0;) {
    DWORD n = 0;
    for (; n < perBlock && y >= 0; ++n, --y) {
      BYTE* out = block.data() + static_cast<size_t>(n) * stride;
      // The surface's rows may be shorter than the file's, as with 2-byte padding, so clearing
      // first keeps bytes of the previous block out of the padding.
      std::memset(out, 0, stride);
      std::memcpy(out, image.Row(y), std::min(stride, image.stride));
    }
    if (!write(block.data(), n * stride)) return false;
  }
  return true;
}

CodecResult SaveBmp(const Surface& image, double dpiX, double dpiY, const std::u16string& path) {
  File file;
  if (!file.Create(path)) {
    return OpenError() == CodecResult::kAccessDenied ? CodecResult::kAccessDenied : CodecResult::kWriteFailed;
  }
  bool ok = EncodeBmp(image, dpiX, dpiY, [&file](const void* pv, DWORD cb) { return file.Write(pv, cb); });
  // Close stands first so that it runs even after a failed encode. With the operands swapped, the
  // handle would stay open for the delete below.
  ok = file.Close() && ok;
  if (!ok) {
    // Removes the incomplete file. The handle was opened without sharing, so it must be closed
    // before this call.
    DeleteFileW(path.c_str());
    return CodecResult::kWriteFailed;
  }
  return CodecResult::kOk;
}

}  // namespace zu::gdi
