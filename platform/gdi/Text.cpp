// Text output and measurement with the font selected into a context.
#include <algorithm>

#include "platform/base/WinError.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/RealFont.h"

using namespace zu::gdi;

namespace {

// The glyph is borrowed from the font's cache and must not outlive the font.
struct Placed {
  const Glyph* glyph;
  LONG pen;  // pen position relative to the start of the text
};

// Lays the text out with the font's advances (or the caller's), giving the total advance; false when a glyph
// cannot be rendered.
bool Layout(RealFont& font, const WCHAR* text, UINT count, const INT* pdx, bool antialias,
            std::vector<Placed>* placed, LONG* total) {
  LONG pen = 0;
  for (UINT i = 0; i < count; ++i) {
    char32_t cp = text[i];
    // Remembers the high surrogate's index, since i moves on to the low one and pdx has an entry
    // for each UTF-16 unit.
    const UINT first = i;
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    const Glyph* g = font.GetGlyph(cp, antialias);
    if (g == nullptr) return false;
    // Callers that only measure pass null and get just the total.
    if (placed != nullptr) placed->push_back(Placed{g, pen});
    LONG advance = g->advance;
    if (pdx != nullptr) {
      // A surrogate pair is one glyph but takes both of its entries: 5 and 7 advance the pen by
      // 12.
      advance = pdx[first];
      if (i != first) advance += pdx[i];
    }
    pen += advance;
  }
  *total = pen;
  return true;
}

// Rectangles that do not meet give a zero-sized result instead of an inverted one, so filling or
// clipping with it draws nothing.
RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// Does no clipping of its own; callers pass a rectangle already cut to the surface.
void Fill(Surface& s, const RECT& r, COLORREF colour) {
  const DWORD v = s.Encode(colour);
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.left; x < r.right; ++x) s.Put(x, y, v);
}

// The 127 rounds to nearest, and the ends are exact: a of 0 gives under, 255 gives over. White
// over black at 128 gives 128.
COLORREF Blend(COLORREF over, COLORREF under, unsigned a) {
  auto mix = [a](unsigned o, unsigned u) { return static_cast<BYTE>((o * a + u * (255 - a) + 127) / 255); };
  return RGB(mix(GetRValue(over), GetRValue(under)), mix(GetGValue(over), GetGValue(under)),
             mix(GetBValue(over), GetBValue(under)));
}

void DrawGlyph(Surface& s, const RECT& clip, const Glyph& g, LONG left, LONG top, COLORREF colour) {
  const DWORD v = s.Encode(colour);
  for (LONG r = 0; r < g.rows; ++r) {
    const LONG y = top + r;
    if (y < clip.top || y >= clip.bottom) continue;
    const BYTE* row = g.bits.data() + static_cast<size_t>(r) * g.pitch;
    for (LONG c = 0; c < g.width; ++c) {
      const LONG x = left + c;
      if (x < clip.left || x >= clip.right) continue;
      if (g.mono) {
        // The leftmost pixel is the top bit: column 10 is bit 5 of byte 1.
        if ((row[c >> 3] >> (7 - (c & 7))) & 1) s.Put(x, y, v);
      } else if (row[c] == 255) {
        s.Put(x, y, v);
      } else if (row[c] != 0) {
        // Partial coverage mixes with what the surface already holds, so backgrounds have to be
        // filled before glyphs are drawn.
        s.Set(x, y, Blend(colour, s.Get(x, y), row[c]));
      }
    }
  }
}

LONG Baseline(UINT align, LONG y, const TEXTMETRICW& tm) {
  // TA_BASELINE (24) contains the TA_BOTTOM bit (8), so masking with it separates all three cases;
  // testing for TA_BOTTOM alone would also catch baseline text.
  switch (align & TA_BASELINE) {
    case TA_BASELINE: return y;
    case TA_BOTTOM: return y - tm.tmDescent;
    default: return y + tm.tmAscent;
  }
}

LONG StartX(UINT align, LONG x, LONG total) {
  // TA_CENTER (6) likewise contains TA_RIGHT (2). Centring a total of 15 at x = 100 starts at 93.
  switch (align & TA_CENTER) {
    case TA_CENTER: return x - total / 2;
    case TA_RIGHT: return x - total;
    default: return x;
  }
}

}  // namespace

// Lays out the whole text first, then moves the current position, fills backgrounds and draws
// glyphs last. A glyph that cannot be rendered therefore fails the call before the position or any
// pixel has changed.
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* prc, LPCWSTR psz, UINT c, const INT* pdx) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  DCObject* dc = FindDC(hdc);
  if (dc == nullptr) return FALSE;
  if ((psz == nullptr && c != 0) || dc->information) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RealFont* font = SelectedFont(*dc);
  if (font == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Surface* s = dc->memory ? SelectedSurface(*dc) : nullptr;
  // A one-bit surface cannot hold intermediate shades, so it gets one-bit glyphs whatever the font
  // asks for.
  const bool antialias = font->WantsAntialiasing() && s != nullptr && s->bpp > 1;
  std::vector<Placed> placed;
  LONG total = 0;
  if (!Layout(*font, psz, c, pdx, antialias, &placed, &total)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const bool updateCp = (dc->textAlign & TA_UPDATECP) != 0;
  const LONG refX = updateCp ? dc->position.x : x;
  const LONG refY = updateCp ? dc->position.y : y;
  const TEXTMETRICW& tm = font->Metrics();
  const LONG x0 = StartX(dc->textAlign, refX, total);
  const LONG baseline = Baseline(dc->textAlign, refY, tm);
  // With TA_UPDATECP the position moves to the far end of the text, left for right-aligned text;
  // centred text leaves it alone.
  if (updateCp && (dc->textAlign & TA_CENTER) != TA_CENTER) {
    dc->position.x = (dc->textAlign & TA_CENTER) == TA_RIGHT ? refX - total : refX + total;
  }
  if (s == nullptr) return TRUE;  // the display draws nowhere

  const RECT bounds{0, 0, s->width, s->height};
  RECT clip = bounds;
  // ETO_OPAQUE fills the whole rectangle whatever the background mode; the text cell below is
  // filled separately and obeys the clip.
  if (prc != nullptr && (options & ETO_OPAQUE)) Fill(*s, Intersect(*prc, bounds), dc->bkColor);
  if (prc != nullptr && (options & ETO_CLIPPED)) clip = Intersect(*prc, bounds);
  if (dc->bkMode == OPAQUE) {
    const RECT cell{x0, baseline - tm.tmAscent, x0 + total, baseline + tm.tmDescent};
    Fill(*s, Intersect(cell, clip), dc->bkColor);
  }
  for (const Placed& p : placed) {
    DrawGlyph(*s, clip, *p.glyph, x0 + p.pen + p.glyph->left, baseline - p.glyph->top, dc->textColor);
  }
  return TRUE;
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR psz, int c) {
  // Checked before the cast, which would turn a negative count into a huge one.
  if (c < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return ExtTextOutW(hdc, x, y, 0, nullptr, psz, static_cast<UINT>(c), nullptr);
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR psz, int c, LPSIZE psizl) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  DCObject* dc = FindDC(hdc);
  if (dc == nullptr) return FALSE;
  RealFont* font = SelectedFont(*dc);
  LONG total = 0;
  // The font is tested before Layout because the call dereferences it.
  if (psizl == nullptr || c < 0 || (psz == nullptr && c != 0) || font == nullptr ||
      !Layout(*font, psz, static_cast<UINT>(c), nullptr, false, nullptr, &total)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  psizl->cx = total;
  // The height is the font's, not the text's, so an empty string measures 0 wide but a full line
  // high.
  psizl->cy = font->Metrics().tmHeight;
  return TRUE;
}
