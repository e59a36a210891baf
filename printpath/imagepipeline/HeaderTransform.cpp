/*
 * Renders three header texts into a one-bit strip at Start and then merges that strip with the
 * page, at most one output row per strip call. The page format and the header description may be
 * set in either order, but both must be there before Start, and neither can change afterwards. The
 * count of rows produced so far decides whether a call emits a strip row, a page row or, with
 * overlay, a strip row in place of a page row. Strip bits are turned into the page's own pixel
 * format as each row goes out.
 */
#include "printpath/imagepipeline/HeaderTransform.h"

#include <cmath>
#include <cstring>

#include "platform/base/WideString.h"
#include "platform/gdi/Gdi.h"

namespace ZuImagePipeline {

namespace {

// The height is not tested because a negative one, still to be counted, is accepted.
bool AcceptedFormat(const ImageInfo& i) {
  const bool depth = (i.m_lBitsPerPixel == 1 && i.m_lComponents == 1) ||
                     (i.m_lBitsPerPixel == 8 && i.m_lComponents == 1) ||
                     (i.m_lBitsPerPixel == 24 && i.m_lComponents == 3);
  return depth && i.m_lWidth > 0 && i.m_lXResolution > 0 && i.m_lYResolution > 0;
}

// Index 0 is the lowest byte: for 0x123456, index 0 gives 0x56 and index 2 gives 0x12.
BYTE ColourByte(DWORD colour, int index) { return static_cast<BYTE>(colour >> (8 * index)); }

// Releases what the strip rendering made, in the order GDI wants it released.
struct StripContext {
  HDC hdcInfo = nullptr;
  HDC hdc = nullptr;
  HFONT font = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ oldBitmap = nullptr;

  // GDI does not delete an object while it is selected into a device context, so the old bitmap
  // and a stock font go in first, then the objects are deleted, and the contexts last. The null
  // checks let RenderStrip return at any step.
  ~StripContext() {
    if (hdc != nullptr) {
      if (oldBitmap != nullptr) SelectObject(hdc, oldBitmap);
      SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    }
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (font != nullptr) DeleteObject(font);
    if (hdc != nullptr) DeleteDC(hdc);
    if (hdcInfo != nullptr) DeleteDC(hdcInfo);
  }
};

// The length is bounded by the field size, so a text that fills its field without a terminator is
// not read past its end. An empty text draws nothing.
void DrawText(HDC hdc, UINT align, LONG x, const WCHAR* text) {
  const size_t n = wcsnlen(text, kHeaderTextLength);
  if (n == 0) return;
  SetTextAlign(hdc, align | TA_TOP);
  TextOutW(hdc, x, 0, text, static_cast<int>(n));
}

}  // namespace

CHeaderTransform::~CHeaderTransform() { std::free(m_pbStrip); }

LONG CHeaderTransform::FontHeight(LONG lYResolution, float fPointSize) {
  return -static_cast<LONG>(std::trunc(static_cast<double>(lYResolution) * fPointSize / (65536.0 * 72.0) + 0.5));
}

LONG CHeaderTransform::MarginPixels(LONG lXResolution, float fMargin) {
  return static_cast<LONG>(std::trunc(static_cast<double>(lXResolution) * fMargin / (65536.0 * 72.0) + 0.5));
}

TransformStatus CHeaderTransform::SetInputImageInfo(const ImageInfo& info) {
  if (m_phase == Phase::kStarted || !AcceptedFormat(info)) return kStatusFatal;
  DWORD cbRow = 0;
  if (!RowBytes(info.m_lWidth, info.m_lBitsPerPixel, &cbRow)) return kStatusFatal;
  m_kept = info;
  m_cbRow = cbRow;
  // Strip rows are rounded up to whole 16-bit words, as CreateBitmap and GetBitmapBits lay them
  // out: 1728 pixels take 216 bytes, 1730 take 218.
  m_cbStripRow = (static_cast<DWORD>(info.m_lWidth) + 15) / 16 * 2;
  m_phase = Phase::kConfigured;
  return kStatusDone;
}

TransformStatus CHeaderTransform::SetParameters(const ULONGLONG* paqwParameters) {
  if (paqwParameters == nullptr || m_phase == Phase::kStarted) return kStatusFatal;
  const HeaderInfo* header = reinterpret_cast<const HeaderInfo*>(static_cast<UINT_PTR>(paqwParameters[0]));
  if (header == nullptr) return kStatusFatal;
  HeaderInfo copy;
  // Copying bytewise makes no demand on the alignment of the caller's block, and the caller need
  // not keep it after the call.
  std::memcpy(&copy, header, sizeof copy);
  // Written as a negated comparison so that a NaN is refused as well. The check runs on the local
  // copy, so a refused call leaves the earlier description in place.
  if (!(copy.m_fPointSize > 0.0f)) return kStatusFatal;
  m_header = copy;
  m_bParameters = true;
  return kStatusDone;
}

bool CHeaderTransform::RenderStrip() {
  // Stays 0 until the strip is complete, so a failed rendering never reports rows.
  m_wHeaderRows = 0;
  StripContext gdi;
  gdi.hdcInfo = CreateICW(u"DISPLAY", nullptr, nullptr, nullptr);
  if (gdi.hdcInfo == nullptr) return false;
  gdi.hdc = CreateCompatibleDC(gdi.hdcInfo);
  if (gdi.hdc == nullptr) return false;

  LOGFONTW lf{};
  lf.lfHeight = FontHeight(m_kept.m_lYResolution, m_header.m_fPointSize);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = static_cast<BYTE>(m_header.m_wCharSet);
  lf.lfOutPrecision = OUT_STROKE_PRECIS;
  lf.lfClipPrecision = CLIP_TT_ALWAYS;
  lf.lfQuality = PROOF_QUALITY;
  lf.lfPitchAndFamily = VARIABLE_PITCH;
  std::memcpy(lf.lfFaceName, m_header.m_wszFaceName, sizeof m_header.m_wszFaceName);
  // The copied name may fill all its characters, so the last one is forced to a terminator.
  lf.lfFaceName[kHeaderFaceLength - 1] = 0;
  gdi.font = CreateFontIndirectW(&lf);
  if (gdi.font == nullptr || SelectObject(gdi.hdc, gdi.font) == nullptr) return false;
  // White text on black makes text pixels 1 and background pixels 0 in the monochrome bitmap;
  // PutHeaderRow depends on that meaning. The page's real colours come in there.
  SetTextColor(gdi.hdc, 0xFFFFFF);
  SetBkColor(gdi.hdc, 0);

  TEXTMETRICW tm{};
  if (!GetTextMetricsW(gdi.hdc, &tm) || tm.tmHeight <= 0 || tm.tmHeight > 0xFFFF) return false;
  // The strip is exactly as high as the selected font, which is why the font has to be selected
  // before the metrics are read.
  const WORD rows = static_cast<WORD>(tm.tmHeight);
  DWORD cbStrip = 0;
  if (!MultiplyFits(m_cbStripRow, rows, &cbStrip)) return false;
  // A strip may be left over from an earlier Start that failed after this point.
  std::free(m_pbStrip);
  m_pbStrip = static_cast<BYTE*>(std::calloc(cbStrip, 1));
  if (m_pbStrip == nullptr) return false;
  // The bitmap is as wide as the padded strip row, not the page, so its rows match m_cbStripRow
  // byte for byte. It starts out from the zeroed strip, that is, all background.
  gdi.bitmap = CreateBitmap(static_cast<int>(m_cbStripRow * 8), rows, 1, 1, m_pbStrip);
  if (gdi.bitmap == nullptr) return false;
  gdi.oldBitmap = SelectObject(gdi.hdc, gdi.bitmap);
  if (gdi.oldBitmap == nullptr) return false;

  const LONG margin = MarginPixels(m_kept.m_lXResolution, m_header.m_fMargin);
  DrawText(gdi.hdc, TA_LEFT, margin, m_header.m_wszLeft);
  DrawText(gdi.hdc, TA_CENTER, m_kept.m_lWidth / 2, m_header.m_wszCenter);
  DrawText(gdi.hdc, TA_RIGHT, m_kept.m_lWidth - margin, m_header.m_wszRight);
  // GDI drew into its own copy of the bits, so they are fetched back into the strip.
  if (GetBitmapBits(gdi.bitmap, static_cast<LONG>(cbStrip), m_pbStrip) <= 0) return false;
  m_wHeaderRows = rows;
  return true;
}

TransformStatus CHeaderTransform::Start(DWORD /*cbInput*/, const BYTE* /*pbInput*/, DWORD* pcbConsumed,
                                        DWORD* pdwNextInputPos, ImageInfo* pInputInfo, ImageInfo* pOutputInfo) {
  if (m_phase != Phase::kConfigured || !m_bParameters || pcbConsumed == nullptr || pdwNextInputPos == nullptr ||
      pInputInfo == nullptr || pOutputInfo == nullptr) {
    return kStatusFatal;
  }
  *pcbConsumed = 0;
  *pdwNextInputPos = 0;
  if (!RenderStrip()) return kStatusFatal;
  ImageInfo output = m_kept;
  if (m_header.m_dwOverlay == 0 && m_kept.m_lHeight >= 0) {
    // The first header row stands for the first page row, hence the minus 1: 100 page rows and 20
    // header rows give 119. The sum is formed in 64 bits so that it can be checked before
    // narrowing.
    const long long height = static_cast<long long>(m_kept.m_lHeight) - 1 + m_wHeaderRows;
    if (height > INT32_MAX) return kStatusFatal;
    output.m_lHeight = static_cast<LONG>(height);
  }
  *pInputInfo = m_kept;
  *pOutputInfo = output;
  m_dwRowsProduced = 0;
  m_dwInputPos = 0;
  m_dwOutputPos = 0;
  m_phase = Phase::kStarted;
  return kStatusReady;
}

TransformStatus CHeaderTransform::GetBufferSizes(DWORD* pcbInputStrip, DWORD* pcbOutputStrip) {
  if (m_phase != Phase::kStarted || pcbInputStrip == nullptr || pcbOutputStrip == nullptr) return kStatusFatal;
  *pcbInputStrip = m_cbRow;
  *pcbOutputStrip = m_cbRow;
  return kStatusDone;
}

void CHeaderTransform::PutHeaderRow(DWORD row, BYTE* pbOut) const {
  const BYTE* strip = m_pbStrip + static_cast<size_t>(row) * m_cbStripRow;
  const DWORD width = static_cast<DWORD>(m_kept.m_lWidth);
  // The leftmost pixel is the top bit of its byte: x = 10 reads bit 5 of strip[1].
  auto text = [strip](DWORD x) { return ((strip[x >> 3] >> (7 - (x & 7))) & 1) != 0; };
  switch (m_kept.m_lBitsPerPixel) {
    case 1: {
      // The text colour is not consulted at this depth; text is always the opposite of the
      // background. A background of 0xFFFFFF gives 0xFF, which turns background bits to 1 and text
      // bits to 0.
      const BYTE invert = (ColourByte(m_header.m_dwBackground, 2) & 1) ? 0xFF : 0x00;
      for (DWORD i = 0; i < m_cbRow; ++i) pbOut[i] = static_cast<BYTE>(strip[i] ^ invert);
      // Bits past the width are no pixels: they stay clear.
      if (width % 8 != 0) pbOut[m_cbRow - 1] &= static_cast<BYTE>(0xFF << (8 - width % 8));
      return;
    }
    case 8: {
      const BYTE background = ColourByte(m_header.m_dwBackground, 2);
      const BYTE foreground = ColourByte(m_header.m_dwText, 2);
      for (DWORD x = 0; x < width; ++x) pbOut[x] = text(x) ? foreground : background;
      return;
    }
    default:
      for (DWORD x = 0; x < width; ++x) {
        const DWORD colour = text(x) ? m_header.m_dwText : m_header.m_dwBackground;
        for (int c = 0; c < 3; ++c) pbOut[3 * x + c] = ColourByte(colour, c);
      }
      return;
  }
}

TransformStatus CHeaderTransform::ProcessStrip(DWORD cbInput, const BYTE* pbInput, DWORD* pcbConsumed,
                                               DWORD* pdwNextInputPos, DWORD cbOutputCapacity, BYTE* pbOutput,
                                               DWORD* pcbProduced, DWORD* pdwOutputPos) {
  if (m_phase != Phase::kStarted || pcbConsumed == nullptr || pdwNextInputPos == nullptr ||
      pcbProduced == nullptr || pdwOutputPos == nullptr) {
    return kStatusFatal;
  }
  *pcbConsumed = 0;
  *pcbProduced = 0;
  *pdwNextInputPos = m_dwInputPos;
  *pdwOutputPos = m_dwOutputPos;
  const bool overlay = m_header.m_dwOverlay != 0;
  const DWORD e = m_dwRowsProduced;
  const DWORD rows = m_wHeaderRows;
  bool take = false;
  bool copy = false;
  if (pbInput != nullptr) {
    // Without overlay, page rows are copied once the header is out. With 20 header rows, call 1
    // consumes the first page row unseen, calls 2 to 20 consume nothing, and call 21 copies the
    // second page row.
    copy = overlay || e >= rows;
    take = copy || e == 0;
  } else {
    take = e == 0 && rows > 0;  // the first header row needs a page row to stand for
  }
  // Header rows still due go out even when no input is passed; after them, a call without input
  // produces nothing.
  const bool produce = copy || e < rows;
  // All checks come before the first write and before any counter moves, so a refused call can be
  // repeated.
  if (take && (pbInput == nullptr || cbInput < m_cbRow)) return kStatusFatal;
  if (produce && (pbOutput == nullptr || cbOutputCapacity < m_cbRow)) return kStatusFatal;
  if (copy) std::memcpy(pbOutput, pbInput, m_cbRow);
  // Has to follow the copy: with overlay the header row overwrites the page row just placed there.
  if (e < rows) PutHeaderRow(e, pbOutput);

  TransformStatus status = produce ? kStatusRowProduced : kStatusDone;
  if (take) {
    *pcbConsumed = m_cbRow;
    m_dwInputPos += m_cbRow;
    status |= kStatusRowConsumed;
  }
  if (produce) {
    *pcbProduced = m_cbRow;
    m_dwOutputPos += m_cbRow;
    ++m_dwRowsProduced;
  }
  // Tested after the count has moved on, so the call that emits the last header row already asks
  // for the next page row.
  if (overlay || m_dwRowsProduced >= rows) status |= kStatusWantsInput;
  *pdwNextInputPos = m_dwInputPos;
  return status;
}

}  // namespace ZuImagePipeline
