// The resize passes of stage 1 on a page held in memory. The result is byte for byte the BMP that
// ResizeImageToBmp writes for a 24-bit page through GDI+ (its default bilinear filter, drawn over black and saved
// at 96 dpi): the same taps, the same float weights and the same order of operations, so that a kept stage file
// does not depend on which of the two made it. Separable and a row at a time; an axis whose size does not change
// is skipped, and a pass that changes neither moves the page instead of copying it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/logging/Logging.h"
#include "platform/gdi/GdiTypes.h"
#include "printpath/faxmanager/ImageFileHelpers.h"
#include "printpath/faxmanager/PageBitmap.h"
#include "printpath/faxmanager/ResizeRows.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxManagerLib);

namespace ZuFax {
namespace {

constexpr size_t kHeadersSize = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
constexpr LONG kMaxSide = 65535;                     // what GDI+ makes a bitmap of
constexpr ULONGLONG kMaxBitmapBytes = 1ull << 30;
constexpr LONG kPixelsPerMetre = 3780;               // 96 dpi, as a new GDI+ bitmap saves

// The source's 24-bit rows in the scaler's order, top row first.
struct SourceRows {
  const BYTE* pixels;
  size_t stride;
  LONG height;
  bool bottomUp;
  const BYTE* Row(LONG v) const { return pixels + stride * static_cast<size_t>(bottomUp ? height - 1 - v : v); }
};

// The padding after each row is zero, as the saved BMP has it.
bool PaddingIsZero(const SourceRows& rows, LONG width) {
  const size_t cbRow = 3 * static_cast<size_t>(width);
  for (LONG y = 0; y < rows.height && cbRow != rows.stride; ++y) {
    const BYTE* row = rows.pixels + rows.stride * static_cast<size_t>(y);
    for (size_t k = cbRow; k < rows.stride; ++k)
      if (row[k] != 0) return false;
  }
  return true;
}

bool ReadSource(const CPageImage& image, SourceRows& rows, LONG& width) {
  if (image.Size() < kHeadersSize) return false;
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  std::memcpy(&fh, image.Data(), sizeof fh);
  std::memcpy(&ih, image.Data() + sizeof fh, sizeof ih);
  if (fh.bfType != kBitmapSignature || ih.biBitCount != 24 || ih.biCompression != BI_RGB || ih.biWidth <= 0 ||
      ih.biWidth > kMaxSide || ih.biHeight == 0 || ih.biHeight < -kMaxSide || ih.biHeight > kMaxSide)
    return false;
  const LONG height = ih.biHeight < 0 ? -ih.biHeight : ih.biHeight;
  const size_t stride = Stride24(static_cast<DWORD>(ih.biWidth));
  if (fh.bfOffBits < kHeadersSize || fh.bfOffBits > image.Size() ||
      stride * static_cast<size_t>(height) > image.Size() - fh.bfOffBits)
    return false;
  rows = SourceRows{image.Data() + fh.bfOffBits, stride, height, ih.biHeight > 0};
  width = ih.biWidth;
  return true;
}

void WriteHeaders(BYTE* pb, LONG width, LONG height, DWORD cbImage) {
  const BITMAPFILEHEADER fh{kBitmapSignature, static_cast<DWORD>(cbImage + kHeadersSize), 0, 0,
                            static_cast<DWORD>(kHeadersSize)};
  const BITMAPINFOHEADER ih{sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, cbImage, kPixelsPerMetre,
                            kPixelsPerMetre, 0, 0};
  std::memcpy(pb, &fh, sizeof fh);
  std::memcpy(pb + sizeof fh, &ih, sizeof ih);
}

// The general form, for taps of any count.
void HorizontalPassTaps(const ResizeAxis& xs, const float* sums, const BYTE* single, BYTE* dst, LONG width) {
  const ResizeTap* taps = xs.taps.data();
  const size_t* first = xs.first.data();
  for (LONG x = 0; x < width; ++x, dst += 3) {
    float p0 = 0, p1 = 0, p2 = 0;
    for (size_t t = first[x]; t < first[x + 1]; ++t) {
      const float w = taps[t].weight;
      const size_t at = 3 * static_cast<size_t>(taps[t].index);
      p0 += w * (single != nullptr ? static_cast<float>(single[at]) : sums[at]);
      p1 += w * (single != nullptr ? static_cast<float>(single[at + 1]) : sums[at + 1]);
      p2 += w * (single != nullptr ? static_cast<float>(single[at + 2]) : sums[at + 2]);
    }
    dst[0] = ClampToByte(p0);
    dst[1] = ClampToByte(p1);
    dst[2] = ClampToByte(p2);
  }
}

void AccumulateRow(const BYTE* __restrict row, float w, float* __restrict acc, size_t n) {
  for (size_t k = 0; k < n; ++k) acc[k] += w * static_cast<float>(row[k]);
}

void ClampRow(const float* __restrict in, BYTE* __restrict out, size_t n) {
  for (size_t k = 0; k < n; ++k) out[k] = ClampToByte(in[k]);
}

// Writing file row g of the result over the source clobbers its bytes up to (g + 1) * stride; every later row's
// taps must lie beyond them. Bottom-up sources with the pixels right after the headers, results no larger.
bool InPlaceFits(const CPageImage& source, const SourceRows& rows, const ResizeAxis& ys, size_t stride, LONG height) {
  if (!rows.bottomUp || rows.pixels != source.Data() + kHeadersSize || stride > rows.stride ||
      static_cast<size_t>(height) > static_cast<size_t>(rows.height))
    return false;
  // The lowest source file row read by any result row from g on, walking g down from the last.
  LONG lowest = rows.height;
  for (LONG g = height - 1; g > 0; --g) {
    const LONG i = height - 1 - g;
    for (size_t t = ys.first[i]; t < ys.first[i + 1]; ++t) lowest = std::min(lowest, rows.height - 1 - ys.taps[t].index);
    // Rows from g on are read after row g - 1 has been written.
    if (static_cast<size_t>(lowest) * rows.stride < static_cast<size_t>(g) * stride) return false;
  }
  return true;
}

}  // namespace

bool ResizePageImage(CPageImage& source, CPageImage& destination, DWORD dwWidth, DWORD dwHeight) {
  ZU_LOG_BOOL_FUNCTION(u"ZuFax::ResizePageImage");
  SourceRows rows{};
  LONG srcWidth = 0;
  if (!ReadSource(source, rows, srcWidth)) return zuLog.Return(false);
  const LONG width = dwWidth == kKeepSize ? srcWidth : static_cast<LONG>(dwWidth);
  const LONG height = dwHeight == kKeepSize ? rows.height : static_cast<LONG>(dwHeight);
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return zuLog.Return(false);
  const size_t stride = Stride24(static_cast<DWORD>(width));
  const ULONGLONG cbImage = static_cast<ULONGLONG>(stride) * static_cast<ULONGLONG>(height);
  if (cbImage > kMaxBitmapBytes) return zuLog.Return(false);
  try {
    const ResizeAxis xs = MakeResizeAxis(srcWidth, width);
    const ResizeAxis ys = MakeResizeAxis(rows.height, height);
    if (xs.identity && ys.identity && rows.bottomUp && rows.pixels == source.Data() + kHeadersSize &&
        PaddingIsZero(rows, width)) {
      // Same size, rows already in the order the BMP is saved in: only the headers change.
      WriteHeaders(source.Data(), width, height, static_cast<DWORD>(cbImage));
      source.Truncate(kHeadersSize + cbImage);
      destination = std::move(source);
      return zuLog.Return(true);
    }
    // A pass that shrinks the page writes it over the source where no row is overwritten before its last use.
    const bool bInPlace = InPlaceFits(source, rows, ys, stride, height);
    CPageImage image;
    if (!bInPlace && !image.Allocate(kHeadersSize + cbImage)) return zuLog.Return(false);
    CPageImage& out = bInPlace ? source : image;
    const size_t cbRow = 3 * static_cast<size_t>(srcWidth), cbOut = 3 * static_cast<size_t>(width);
    std::vector<float> sums(cbRow);
    // Rows taken whole are copied (over the source they could be overwritten); through the horizontal taps, a row
    // like the one before gives the result row before, which pages of text and margins are mostly made of.
    const bool bKeepRows = bInPlace || !xs.identity;
    std::vector<BYTE> copies[2] = {std::vector<BYTE>(bKeepRows ? cbRow : 0), std::vector<BYTE>(bKeepRows ? cbRow : 0)};
    bool bPreviousSingle = false;
    CRowScaler scaler;
    const bool bPairs = !xs.identity && scaler.Init(xs, cbRow);
    BYTE* const pixels = out.Data() + kHeadersSize;
    // Saved bottom row first: file row g is the scaler's row height - 1 - g, written from the top of the file.
    for (LONG g = 0; g < height; ++g) {
      const LONG i = height - 1 - g;
      BYTE* dst = pixels + stride * static_cast<size_t>(g);
      const size_t tapFirst = ys.first[i], tapEnd = ys.first[i + 1];
      const BYTE* single = nullptr;
      if (tapEnd - tapFirst == 1 && ys.taps[tapFirst].weight == 1.0f) {
        single = rows.Row(ys.taps[tapFirst].index);
        if (bKeepRows) {
          BYTE* kept = copies[g & 1].data();
          std::memcpy(kept, single, cbRow);
          single = kept;
          const bool bRepeat = bPreviousSingle && !xs.identity && std::memcmp(kept, copies[~g & 1].data(), cbRow) == 0;
          bPreviousSingle = true;
          if (bRepeat) {
            std::memcpy(dst, dst - stride, stride);
            continue;
          }
        }
      } else if (!bInPlace && xs.identity && tapEnd - tapFirst == 2 && IntegerWeight(ys.taps[tapFirst].weight) >= 0 &&
                 IntegerWeight(ys.taps[tapFirst + 1].weight) >= 0) {
        // Weights whose float sums are exact: the integer blend gives the same bytes (its rows apart from dst).
        bPreviousSingle = false;
        BlendRows(rows.Row(ys.taps[tapFirst].index), rows.Row(ys.taps[tapFirst + 1].index),
                  IntegerWeight(ys.taps[tapFirst].weight), IntegerWeight(ys.taps[tapFirst + 1].weight), dst, cbOut);
        std::memset(dst + cbOut, 0, stride - cbOut);
        continue;
      } else {
        bPreviousSingle = false;
        std::fill(sums.begin(), sums.end(), 0.0f);
        for (size_t t = tapFirst; t < tapEnd; ++t)
          AccumulateRow(rows.Row(ys.taps[t].index), ys.taps[t].weight, sums.data(), cbRow);
      }
      if (xs.identity) {
        if (single != nullptr) {
          std::memmove(dst, single, cbOut);
        } else {
          ClampRow(sums.data(), dst, cbOut);
        }
      } else if (!bPairs) {
        HorizontalPassTaps(xs, sums.data(), single, dst, width);
      } else if (single != nullptr) {
        scaler.Run(single, dst);
      } else {
        scaler.RunSums(sums.data(), dst);
      }
      std::memset(dst + cbOut, 0, stride - cbOut);
    }
    WriteHeaders(out.Data(), width, height, static_cast<DWORD>(cbImage));
    out.Truncate(kHeadersSize + cbImage);
    if (bInPlace) destination = std::move(source);
    else destination = std::move(image);
  } catch (const std::bad_alloc&) {
    return zuLog.Return(false);
  }
  return zuLog.Return(true);
}

}  // namespace ZuFax
