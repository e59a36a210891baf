#include "printpath/faxmanager/StageOnePage.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/gdi/GdiTypes.h"
#include "printpath/faxmanager/FileHandle.h"
#include "printpath/faxmanager/ImageFileHelpers.h"
#include "printpath/faxmanager/PageBitmap.h"
#include "printpath/faxmanager/ResizeRows.h"

namespace ZuFax {
namespace {

constexpr size_t kHeadersSize = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
constexpr LONG kMaxSide = 65535;                 // what the resize passes take
constexpr ULONGLONG kMaxBitmapBytes = 1ull << 30;
constexpr LONG kPixelsPerMetre = 3780;           // 96 dpi, as the resize passes save
constexpr LONG kBlockRows = 32;                  // source rows a read: a few hundred kilobytes, kept in cache
constexpr size_t kBandRows = 16;                 // result rows made at a time
constexpr int kCachedRows = 4;                   // width-pass rows kept: the height pass's taps reach over two

class CStageOnePage : public IPageBytes {
 public:
  bool Open(const std::u16string& wsSource, DWORD nWidth, DWORD nHeight);
  size_t Size() const override { return kHeadersSize + m_cbImage; }
  bool Read(size_t position, BYTE* pbScratch, size_t cb, const BYTE** ppb, size_t* pcbRead) override;

 private:
  const BYTE* SourceRow(LONG r);
  const BYTE* WidthPassRow(LONG r);
  bool MakeRow(size_t g, BYTE* dst);
  bool EnsureBand(size_t first, size_t count);

  CFileHandle m_file;
  DWORD m_dwOffBits = 0;
  LONG m_srcWidth = 0, m_srcHeight = 0;
  size_t m_srcStride = 0;
  size_t m_left = 0, m_from = 0;  // the adjustment: white bytes before the source row, or source bytes cut
  LONG m_width = 0, m_height = 0;
  size_t m_stride = 0, m_cbImage = 0;
  BYTE m_header[kHeadersSize] = {};
  ResizeAxis m_ys;
  bool m_bWidthKept = true;
  CRowScaler m_scaler;
  std::vector<BYTE> m_block;
  LONG m_blockFirst = 0, m_blockRows = 0;
  std::vector<BYTE> m_adjusted;
  struct CachedRow {
    LONG row = -1;
    unsigned long long used = 0;
    bool sameAsRowBefore = false;  // its source row is that of row - 1: margins and the space between lines
    std::vector<BYTE> bytes;
  };
  CachedRow* Cached(LONG r);
  CachedRow m_cache[kCachedRows];
  unsigned long long m_clock = 0;
  std::vector<float> m_sums;
  std::vector<BYTE> m_band;
  size_t m_bandFirst = 0, m_bandRows = 0;
};

bool CStageOnePage::Open(const std::u16string& wsSource, DWORD nWidth, DWORD nHeight) {
  ULONGLONG cbFile = 0;
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  DWORD cbPixels = 0;
  if (!m_file.OpenForReading(wsSource) || !m_file.Size(&cbFile) || cbFile < kHeadersSize || cbFile > 0xFFFFFFFFull ||
      !m_file.ReadExactly(&fh, sizeof fh) || !m_file.ReadExactly(&ih, sizeof ih) ||
      !CheckPageHeaders(fh, ih, static_cast<DWORD>(cbFile), &cbPixels))
    return false;
  m_dwOffBits = fh.bfOffBits;
  m_srcWidth = ih.biWidth;
  m_srcHeight = ih.biHeight < 0 ? -ih.biHeight : ih.biHeight;  // top row first either way, rows as stored
  m_srcStride = Stride24(static_cast<DWORD>(m_srcWidth));
  m_width = nWidth == kKeepSize ? kStageOneWidth : static_cast<LONG>(nWidth);
  m_height = nHeight == kKeepSize ? m_srcHeight : static_cast<LONG>(nHeight);
  if (nWidth == 0 || nHeight == 0 || m_width <= 0 || m_height <= 0 || m_width > kMaxSide || m_height > kMaxSide)
    return false;
  m_stride = Stride24(static_cast<DWORD>(m_width));
  // The width pass's page too must be one the pass could make.
  if (static_cast<ULONGLONG>(m_stride) * static_cast<ULONGLONG>(m_height) > kMaxBitmapBytes ||
      static_cast<ULONGLONG>(m_stride) * static_cast<ULONGLONG>(m_srcHeight) > kMaxBitmapBytes)
    return false;
  m_cbImage = m_stride * static_cast<size_t>(m_height);
  try {
    if (m_srcWidth < kStageOneWidth) {
      m_left = 3 * static_cast<size_t>((kStageOneWidth - m_srcWidth) / 2);
      m_adjusted.assign(kStageOneRowBytes, 0xFF);
    } else {
      m_from = 3 * static_cast<size_t>((m_srcWidth - kStageOneWidth) / 2);
    }
    const ResizeAxis xs = MakeResizeAxis(kStageOneWidth, m_width);
    m_bWidthKept = xs.identity;
    if (!m_bWidthKept && !m_scaler.Init(xs, kStageOneRowBytes)) return false;
    m_ys = MakeResizeAxis(m_srcHeight, m_height);
    m_block.resize(m_srcStride * static_cast<size_t>(std::min(kBlockRows, m_srcHeight)));
    for (CachedRow& c : m_cache) c.bytes.resize(3 * static_cast<size_t>(m_width));
    m_sums.resize(3 * static_cast<size_t>(m_width));
  } catch (const std::bad_alloc&) {
    return false;
  }
  const BITMAPFILEHEADER ofh{kBitmapSignature, static_cast<DWORD>(m_cbImage + kHeadersSize), 0, 0,
                             static_cast<DWORD>(kHeadersSize)};
  const BITMAPINFOHEADER oih{sizeof(BITMAPINFOHEADER), m_width, m_height, 1, 24, BI_RGB, static_cast<DWORD>(m_cbImage),
                             kPixelsPerMetre, kPixelsPerMetre, 0, 0};
  std::memcpy(m_header, &ofh, sizeof ofh);
  std::memcpy(m_header + sizeof ofh, &oih, sizeof oih);
  return true;
}

const BYTE* CStageOnePage::SourceRow(LONG r) {
  if (r < m_blockFirst || r >= m_blockFirst + m_blockRows) {
    const LONG rows = std::min(kBlockRows, m_srcHeight - r);
    m_blockRows = 0;
    if (!m_file.Seek(m_dwOffBits + m_srcStride * static_cast<size_t>(r)) ||
        !m_file.ReadExactly(m_block.data(), static_cast<DWORD>(m_srcStride * static_cast<size_t>(rows))))
      return nullptr;
    m_blockFirst = r;
    m_blockRows = rows;
  }
  return m_block.data() + m_srcStride * static_cast<size_t>(r - m_blockFirst);
}

CStageOnePage::CachedRow* CStageOnePage::Cached(LONG r) {
  for (CachedRow& c : m_cache)
    if (c.row == r) return &c;
  return nullptr;
}

// File row r of the width pass's page: the adjusted row r through the horizontal taps, or the row before it again
// where the source rows are alike.
const BYTE* CStageOnePage::WidthPassRow(LONG r) {
  CachedRow* slot = Cached(r);
  if (slot != nullptr) {
    slot->used = ++m_clock;
    return slot->bytes.data();
  }
  slot = &m_cache[0];
  for (CachedRow& c : m_cache)
    if (c.used < slot->used) slot = &c;
  const BYTE* src = SourceRow(r);
  if (src == nullptr) return nullptr;
  const size_t cbSource = 3 * static_cast<size_t>(m_srcWidth);
  const CachedRow* before = r > m_blockFirst ? Cached(r - 1) : nullptr;
  slot->sameAsRowBefore = before != nullptr && std::memcmp(src - m_srcStride, src, cbSource) == 0;
  if (slot->sameAsRowBefore) {
    // The slot given up may be the row before's own: then its bytes are already this row's.
    if (slot != before) std::memcpy(slot->bytes.data(), before->bytes.data(), slot->bytes.size());
  } else {
    const BYTE* adjusted = src + m_from;
    if (!m_adjusted.empty()) {
      std::memcpy(m_adjusted.data() + m_left, src, cbSource);
      adjusted = m_adjusted.data();
    }
    if (m_bWidthKept) std::memcpy(slot->bytes.data(), adjusted, kStageOneRowBytes);
    else m_scaler.Run(adjusted, slot->bytes.data());
  }
  slot->row = r;
  slot->used = ++m_clock;
  return slot->bytes.data();
}

// File row g of the result: the height pass over the width pass's rows (bottom-up, as the page is saved).
bool CStageOnePage::MakeRow(size_t g, BYTE* dst) {
  const size_t i = static_cast<size_t>(m_height) - 1 - g;
  const size_t first = m_ys.first[i], end = m_ys.first[i + 1];
  const size_t cbRow = 3 * static_cast<size_t>(m_width);
  auto rowOf = [this](size_t t) { return WidthPassRow(m_srcHeight - 1 - m_ys.taps[t].index); };
  if (end - first == 1 && m_ys.taps[first].weight == 1.0f && m_bWidthKept) {
    // Neither pass changes the row: the adjusted source row itself, made in place.
    const BYTE* src = SourceRow(m_srcHeight - 1 - m_ys.taps[first].index);
    if (src == nullptr) return false;
    if (m_adjusted.empty()) {
      std::memcpy(dst, src + m_from, kStageOneRowBytes);
    } else {
      std::memset(dst, 0xFF, m_left);
      std::memcpy(dst + m_left, src, 3 * static_cast<size_t>(m_srcWidth));
      std::memset(dst + m_left + 3 * static_cast<size_t>(m_srcWidth), 0xFF,
                  kStageOneRowBytes - m_left - 3 * static_cast<size_t>(m_srcWidth));
    }
  } else if (end - first == 1 && m_ys.taps[first].weight == 1.0f) {
    const BYTE* row = rowOf(first);
    if (row == nullptr) return false;
    std::memcpy(dst, row, cbRow);
  } else if (end - first == 2 && IntegerWeight(m_ys.taps[first].weight) >= 0 &&
             IntegerWeight(m_ys.taps[first + 1].weight) >= 0) {
    const BYTE* a = rowOf(first);
    const BYTE* b = a != nullptr ? rowOf(first + 1) : nullptr;  // the cache keeps the row just used
    if (b == nullptr) return false;
    const int w0 = IntegerWeight(m_ys.taps[first].weight), w1 = IntegerWeight(m_ys.taps[first + 1].weight);
    // Two rows alike under weights that add up to one blend to the row itself.
    const LONG ra = m_srcHeight - 1 - m_ys.taps[first].index, rb = m_srcHeight - 1 - m_ys.taps[first + 1].index;
    const CachedRow* later = Cached(std::max(ra, rb));
    if (w0 + w1 == kWeightOne && (ra - rb == 1 || rb - ra == 1) && later != nullptr && later->sameAsRowBefore)
      std::memcpy(dst, a, cbRow);
    else
      BlendRows(a, b, w0, w1, dst, cbRow);
  } else {
    std::fill(m_sums.begin(), m_sums.end(), 0.0f);
    for (size_t t = first; t < end; ++t) {
      const BYTE* row = rowOf(t);
      if (row == nullptr) return false;
      const float w = m_ys.taps[t].weight;
      for (size_t k = 0; k < cbRow; ++k) m_sums[k] += w * static_cast<float>(row[k]);
    }
    for (size_t k = 0; k < cbRow; ++k) dst[k] = ClampToByte(m_sums[k]);
  }
  std::memset(dst + cbRow, 0, m_stride - cbRow);
  return true;
}

// Rows first to first + count in the band; the rows it already holds from first on are moved, not made again.
bool CStageOnePage::EnsureBand(size_t first, size_t count) {
  if (first >= m_bandFirst && first + count <= m_bandFirst + m_bandRows) return true;
  const size_t rows = std::min(std::max(kBandRows, count), static_cast<size_t>(m_height) - first);
  size_t made = 0;
  try {
    if (m_band.size() < rows * m_stride) m_band.resize(rows * m_stride);
  } catch (const std::bad_alloc&) {
    m_bandRows = 0;
    return false;
  }
  if (first >= m_bandFirst && first < m_bandFirst + m_bandRows) {
    made = std::min(rows, m_bandFirst + m_bandRows - first);
    std::memmove(m_band.data(), m_band.data() + (first - m_bandFirst) * m_stride, made * m_stride);
  }
  m_bandFirst = first;
  m_bandRows = made;
  for (; made < rows; ++made) {
    if (!MakeRow(first + made, m_band.data() + made * m_stride)) return false;
    m_bandRows = made + 1;
  }
  return true;
}

bool CStageOnePage::Read(size_t position, BYTE* pbScratch, size_t cb, const BYTE** ppb, size_t* pcbRead) {
  const size_t size = Size();
  *ppb = pbScratch;
  *pcbRead = 0;
  if (position >= size || cb == 0) return true;
  cb = std::min(cb, size - position);
  if (position >= kHeadersSize) {
    const size_t at = position - kHeadersSize, row = at / m_stride;
    if (!EnsureBand(row, (at % m_stride + cb + m_stride - 1) / m_stride)) return false;
    *ppb = m_band.data() + (at - m_bandFirst * m_stride);
    *pcbRead = cb;
    return true;
  }
  // The headers and what follows them, put together.
  const size_t head = std::min(cb, kHeadersSize - position);
  std::memcpy(pbScratch, m_header + position, head);
  if (cb > head) {
    if (!EnsureBand(0, (cb - head + m_stride - 1) / m_stride)) return false;
    std::memcpy(pbScratch + head, m_band.data(), cb - head);
  }
  *pcbRead = cb;
  return true;
}

}  // namespace

bool OpenStageOnePage(const std::u16string& wsSource, DWORD nWidth, DWORD nHeight, CPageImage& target) {
  std::unique_ptr<CStageOnePage> page(new (std::nothrow) CStageOnePage());
  if (!page || !page->Open(wsSource, nWidth, nHeight)) return false;
  target.Stream(std::move(page));
  return true;
}

}  // namespace ZuFax
