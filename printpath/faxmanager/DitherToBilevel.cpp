// The ordered dither of the gray pipe types: 8-bit gray BMP to 1-bit BMP.
#include <cstring>
#include <new>
#include <vector>

#include "foundation/logging/Logging.h"
#include "platform/file/FileSystem.h"
#include "platform/gdi/GdiTypes.h"
#include "printpath/faxmanager/FaxImagePipe.h"
#include "printpath/faxmanager/FileHandle.h"
#include "printpath/faxmanager/ImageFileHelpers.h"

// Turns an uncompressed 8-bit BMP into a 1-bit BMP under a name derived from the caller's. One
// Dither object holds both files, the headers and the finished bits. ReadHeaders, DitherRows and
// WriteOutput must run in that order, since each uses what the one before left in the object. The
// whole output is built in memory before any of it is written, and a run that fails in these steps
// deletes its output file.
ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxManagerLib);

namespace ZuFax {

namespace {

// Gray levels below the threshold at (y mod 16, x mod 16) become black.
constexpr BYTE kThresholds[16][16] = {
    {230, 219, 210, 19, 12, 6, 55, 168, 227, 217, 208, 17, 10, 4, 53, 166},
    {242, 255, 203, 26, 1, 2, 47, 178, 239, 252, 201, 24, 1, 2, 45, 176},
    {188, 196, 129, 119, 42, 35, 79, 97, 185, 194, 126, 118, 41, 33, 77, 93},
    {66, 59, 112, 134, 153, 143, 109, 86, 64, 57, 111, 131, 150, 141, 106, 85},
    {9, 3, 51, 163, 224, 214, 206, 15, 7, 3, 48, 161, 221, 212, 204, 14},
    {1, 1, 44, 173, 236, 249, 200, 22, 1, 1, 43, 171, 233, 246, 198, 20},
    {39, 30, 75, 91, 183, 192, 124, 121, 37, 28, 73, 88, 181, 190, 122, 120},
    {158, 148, 103, 83, 71, 62, 116, 139, 156, 145, 100, 81, 69, 60, 114, 136},
    {226, 215, 207, 16, 10, 4, 52, 165, 229, 218, 209, 18, 11, 5, 54, 167},
    {238, 251, 201, 23, 1, 2, 45, 175, 241, 254, 202, 25, 1, 2, 46, 177},
    {184, 193, 125, 117, 40, 32, 76, 92, 187, 195, 128, 118, 41, 34, 78, 95},
    {63, 56, 110, 130, 149, 140, 105, 84, 65, 58, 112, 133, 152, 142, 107, 86},
    {6, 2, 47, 160, 220, 211, 204, 13, 8, 3, 50, 162, 223, 213, 205, 15},
    {1, 1, 43, 170, 232, 244, 197, 19, 1, 1, 44, 172, 235, 247, 199, 21},
    {36, 27, 72, 87, 180, 189, 122, 119, 38, 29, 74, 89, 182, 191, 123, 120},
    {155, 144, 98, 80, 67, 59, 113, 135, 157, 146, 102, 82, 70, 61, 115, 138},
};

// 14 + 40 + 8 = 62 bytes: the two headers and two palette entries, with the pixels directly behind
// them.
constexpr DWORD kOneBitHeaderSize = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD);
constexpr unsigned long long kMaxOutputBytes = 256ull << 20;

// The last four characters are taken for the extension: page.bmp gives page.bmp1, and a name
// shorter than four characters gives .bmp1 alone.
std::u16string DitheredName(const std::u16string& wsName) {
  return (wsName.size() >= 4 ? wsName.substr(0, wsName.size() - 4) : std::u16string()) + u".bmp1";
}

// Bits are only set here, so pbOut must arrive zeroed. The leftmost pixel is the high bit: x = 10
// lands in byte 1 with the mask 0x80 >> 2 = 0x20. As the thresholds run from 1 to 255, level 0
// always turns black and level 255 never does.
void DitherRow(const BYTE* pbIn, DWORD dwWidth, DWORD y, BYTE* pbOut) {
  const BYTE* thresholds = kThresholds[y % 16];
  for (DWORD x = 0; x < dwWidth; ++x) {
    if (pbIn[x] < thresholds[x % 16]) pbOut[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
  }
}

struct Dither {
  CFileHandle input;
  CFileHandle output;
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  DWORD width = 0;
  DWORD rows = 0;
  DWORD inStride = 0;
  DWORD outStride = 0;
  std::vector<BYTE> out;

  bool ReadHeaders() {
    if (!input.ReadExactly(&fh, sizeof fh) || !input.ReadExactly(&ih, sizeof ih)) return false;
    // INT32_MIN is refused because negating it below would overflow. Other negative heights are
    // accepted; they mark a page stored top-down.
    if (fh.bfType != kBitmapSignature || ih.biBitCount != 8 || ih.biCompression != BI_RGB || ih.biWidth <= 0 ||
        ih.biHeight == 0 || ih.biHeight == INT32_MIN) {
      return false;
    }
    width = static_cast<DWORD>(ih.biWidth);
    rows = static_cast<DWORD>(ih.biHeight < 0 ? -ih.biHeight : ih.biHeight);
    // Both row sizes round up to a multiple of four bytes: a width of 10 gives 12 bytes in and 4
    // bytes out.
    inStride = (width + 3) & ~3u;
    outStride = ((width + 31) / 32) * 4;
    // The palette is not used: the gray level is the index.
    return static_cast<unsigned long long>(outStride) * rows <= kMaxOutputBytes &&
           fh.bfOffBits >= sizeof fh + sizeof ih && input.Seek(fh.bfOffBits);
  }

  bool DitherRows() {
    try {
      out.assign(static_cast<size_t>(outStride) * rows, 0x00);  // rows the file does not reach stay white
      std::vector<BYTE> row(inStride);
      for (DWORD y = 0; y < rows; ++y) {
        // White goes in before each read, so the part of a row that a short file does not fill
        // comes out white rather than repeating the row above.
        std::memset(row.data(), 0xFF, row.size());
        DWORD read = 0;
        if (!input.Read(row.data(), inStride, &read)) break;
        DitherRow(row.data(), width, y, out.data() + static_cast<size_t>(y) * outStride);
        if (read < inStride) break;
      }
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  bool WriteOutput() {
    const DWORD cbOut = static_cast<DWORD>(out.size());
    // The headers start as copies, so the sign of biHeight, and with it the row order, carries
    // over. biSize is set anew because just the 40-byte header is written, even if the input had a
    // longer one.
    BITMAPFILEHEADER ofh = fh;
    ofh.bfSize = cbOut + kOneBitHeaderSize;
    ofh.bfOffBits = kOneBitHeaderSize;
    BITMAPINFOHEADER oih = ih;
    oih.biSize = sizeof(BITMAPINFOHEADER);
    oih.biPlanes = 1;
    oih.biBitCount = 1;
    oih.biCompression = BI_RGB;
    oih.biSizeImage = cbOut;
    oih.biClrUsed = 0;
    oih.biClrImportant = 0;
    const RGBQUAD palette[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    // Close is part of the result, so a failure that shows up only on closing also counts as a
    // failed page.
    return output.WriteExactly(&ofh, sizeof ofh) && output.WriteExactly(&oih, sizeof oih) &&
           output.WriteExactly(palette, sizeof palette) && output.WriteExactly(out.data(), cbOut) && output.Close();
  }
};

}  // namespace

// wsOutput supplies the base name and receives the name actually written. It changes only on
// success, so a caller can tell from an unchanged name that no new file was made.
HRESULT DitherToBilevelBmp(std::u16string wsInput, std::u16string& wsOutput) {
  ZU_LOG_FUNCTION_ARGS(u"ZuFax::DitherToBilevelBmp", u"input = %s", wsInput.c_str());
  const std::u16string wsName = DitheredName(wsOutput);
  Dither d;
  if (!d.input.OpenForReading(wsInput)) return zuLog.SetResult(ZU_E_FAX_FAILURE);
  if (!d.output.Create(wsName)) return zuLog.SetResult(ZU_E_FAX_FAILURE);
  if (!d.ReadHeaders() || !d.DitherRows() || !d.WriteOutput()) {
    ZU_LOG(ZuLogging::kLogError, u"the 8-bit page %s cannot be dithered", wsInput.c_str());
    d.output.Close();
    DeleteFileW(wsName.c_str());
    return zuLog.SetResult(ZU_E_FAX_FAILURE);
  }
  wsOutput = wsName;
  return S_OK;
}

}  // namespace ZuFax
