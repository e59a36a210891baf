// Fonts and text as the fax header draws them: the face a name maps to, the metrics GDI reports for a height,
// the three alignments in a one-bit strip, and the background modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/WinError.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/RealFont.h"

namespace {

LOGFONTW Font(LONG height, const char16_t* face, BYTE charset = 11) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = charset;
  lf.lfOutPrecision = OUT_STROKE_PRECIS;
  lf.lfClipPrecision = CLIP_TT_ALWAYS;
  lf.lfQuality = PROOF_QUALITY;
  lf.lfPitchAndFamily = VARIABLE_PITCH;
  for (size_t i = 0; face[i] != 0 && i + 1 < LF_FACESIZE; ++i) lf.lfFaceName[i] = face[i];
  return lf;
}

// A memory context with a one-bit strip selected, as the header transform draws.
class Strip {
 public:
  Strip(LONG width, LONG rows, const LOGFONTW& lf) : m_width(width), m_rows(rows), m_row((width + 15) / 16 * 2) {
    m_ic = CreateICW(u"DISPLAY", nullptr, nullptr, nullptr);
    m_dc = CreateCompatibleDC(m_ic);
    m_font = CreateFontIndirectW(&lf);
    SelectObject(m_dc, m_font);
    m_bitmap = CreateBitmap(static_cast<int>(m_row * 8), rows, 1, 1, nullptr);
    m_old = SelectObject(m_dc, m_bitmap);
    SetTextColor(m_dc, 0xFFFFFF);
    SetBkColor(m_dc, 0);
  }
  ~Strip() {
    SelectObject(m_dc, m_old);
    SelectObject(m_dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(m_bitmap);
    DeleteObject(m_font);
    DeleteDC(m_dc);
    DeleteDC(m_ic);
  }
  HDC dc() const { return m_dc; }
  bool Ready() const { return m_ic && m_dc && m_font && m_bitmap && m_old; }

  void Draw(UINT align, LONG x, const std::u16string& text) {
    SetTextAlign(m_dc, align | TA_TOP);
    ASSERT_TRUE(TextOutW(m_dc, x, 0, text.c_str(), static_cast<int>(text.size())));
  }
  // The columns that hold a set bit, first and one past the last; {0, 0} for none.
  std::pair<LONG, LONG> InkColumns() const {
    std::vector<BYTE> bits(static_cast<size_t>(m_row) * m_rows);
    GetBitmapBits(m_bitmap, static_cast<LONG>(bits.size()), bits.data());
    LONG first = -1, last = -1;
    for (LONG y = 0; y < m_rows; ++y)
      for (LONG x = 0; x < m_row * 8; ++x)
        if ((bits[static_cast<size_t>(y) * m_row + x / 8] >> (7 - x % 8)) & 1) {
          if (first < 0 || x < first) first = x;
          if (x > last) last = x;
        }
    return first < 0 ? std::pair<LONG, LONG>(0, 0) : std::pair<LONG, LONG>(first, last + 1);
  }

 private:
  LONG m_width, m_rows, m_row;
  HDC m_ic = nullptr, m_dc = nullptr;
  HFONT m_font = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_old = nullptr;
};

TEST(GdiFont, ArialHasTheMetricsOfArial) {
  // Arial's Windows metrics: usWinAscent 1854, usWinDescent 434 of 2048 units.
  struct Case {
    LONG height;
    LONG tmHeight, tmAscent, tmDescent;
  } cases[] = {
      {-25, 28, 23, 5},   // 9 points at 200 dpi
      {-38, 42, 34, 8},   // 9 points at 300 dpi
      {-50, 56, 45, 11},  // 18 points at 200 dpi
      {28, 28, 23, 5},    // a positive height asks for the cell
  };
  HDC dc = CreateCompatibleDC(nullptr);
  for (const Case& c : cases) {
    LOGFONTW lf = Font(c.height, u"Arial");
    HFONT font = CreateFontIndirectW(&lf);
    ASSERT_NE(font, nullptr) << c.height;
    SelectObject(dc, font);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc, &tm));
    EXPECT_EQ(tm.tmHeight, c.tmHeight) << "height " << c.height;
    EXPECT_EQ(tm.tmAscent, c.tmAscent) << "height " << c.height;
    EXPECT_EQ(tm.tmDescent, c.tmDescent) << "height " << c.height;
    EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - (c.height < 0 ? -c.height : 25)) << "height " << c.height;
    EXPECT_EQ(tm.tmWeight, FW_NORMAL);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
  }
  DeleteDC(dc);
}

TEST(GdiFont, FacesResolveThroughFontconfig) {
  auto arial = zu::gdi::RealFont::Create(Font(-25, u"Arial"));
  ASSERT_TRUE(arial);
  EXPECT_EQ(arial->FamilyName(), u"Liberation Sans");

  // No "MS Mincho" here: the Japanese character set finds a font that has the kanji.
  auto mincho = zu::gdi::RealFont::Create(Font(-25, u"MS Mincho", SHIFTJIS_CHARSET));
  ASSERT_TRUE(mincho);
  EXPECT_TRUE(mincho->HasGlyph(U'\u65E5')) << "family " << std::string(mincho->FamilyName().begin(),
                                                                         mincho->FamilyName().end());
  EXPECT_TRUE(mincho->HasGlyph(U'p'));

  // A face nobody has falls back to the default and still draws.
  auto unknown = zu::gdi::RealFont::Create(Font(-25, u"No Such Face Anywhere"));
  ASSERT_TRUE(unknown);
  EXPECT_TRUE(unknown->HasGlyph(U'A'));
}

TEST(GdiText, AlignmentsPlaceTheTextAsTheHeaderAsksForIt) {
  const LONG width = 1728, margin = 100;
  SIZE extent{};
  struct Case {
    UINT align;
    LONG x;
  } cases[] = {{TA_LEFT, margin}, {TA_CENTER, width / 2}, {TA_RIGHT, width - margin}};
  for (const Case& c : cases) {
    Strip strip(width, 28, Font(-25, u"Arial"));
    ASSERT_TRUE(strip.Ready());
    ASSERT_TRUE(GetTextExtentPoint32W(strip.dc(), u"p.01", 4, &extent));
    EXPECT_EQ(extent.cy, 28);
    strip.Draw(c.align, c.x, u"p.01");
    const auto [first, end] = strip.InkColumns();
    ASSERT_LT(first, end) << "align " << c.align << ": no ink";
    // The ink lies within the advance box, at most a few pixels of side bearing inside it.
    const LONG boxLeft = c.align == TA_LEFT ? c.x : (c.align == TA_RIGHT ? c.x - extent.cx : c.x - extent.cx / 2);
    EXPECT_GE(first, boxLeft) << "align " << c.align;
    EXPECT_LE(first, boxLeft + 4) << "align " << c.align;
    EXPECT_LE(end, boxLeft + extent.cx) << "align " << c.align;
    EXPECT_GE(end, boxLeft + extent.cx - 4) << "align " << c.align;
  }
}

TEST(GdiText, OpaqueBackgroundFillsTheCellTransparentLeavesIt) {
  // Black text on a white cell, as a mono strip with the usual colours: the cell becomes 1s around the glyphs.
  Strip strip(64, 28, Font(-25, u"Arial"));
  ASSERT_TRUE(strip.Ready());
  SetTextColor(strip.dc(), 0);
  SetBkColor(strip.dc(), 0xFFFFFF);
  SIZE extent{};
  GetTextExtentPoint32W(strip.dc(), u"i", 1, &extent);
  ASSERT_EQ(SetBkMode(strip.dc(), OPAQUE), OPAQUE);  // the default
  strip.Draw(TA_LEFT, 0, u"i");
  EXPECT_EQ(GetPixel(strip.dc(), 0, 0), 0xFFFFFFu) << "cell background";
  EXPECT_EQ(GetPixel(strip.dc(), extent.cx + 2, 0), 0u) << "outside the cell";

  Strip clear(64, 28, Font(-25, u"Arial"));
  SetTextColor(clear.dc(), 0);
  SetBkColor(clear.dc(), 0xFFFFFF);
  SetBkMode(clear.dc(), TRANSPARENT);
  clear.Draw(TA_LEFT, 0, u"i");
  EXPECT_EQ(GetPixel(clear.dc(), 0, 0), 0u) << "transparent mode leaves the background";
}

TEST(GdiText, ContextsAndHandlesAreChecked) {
  SetLastError(0xdeadbeef);
  EXPECT_EQ(CreateDCW(u"WINSPOOL", u"Fax", nullptr, nullptr), nullptr) << "a printer that does not exist";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);

  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  ASSERT_TRUE(DeleteDC(dc));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(TextOutW(dc, 0, 0, u"x", 1)) << "a deleted context";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // An information context measures but does not draw.
  HDC ic = CreateICW(u"DISPLAY", nullptr, nullptr, nullptr);
  SIZE extent{};
  EXPECT_TRUE(GetTextExtentPoint32W(ic, u"abc", 3, &extent));
  EXPECT_GT(extent.cx, 0);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(TextOutW(ic, 0, 0, u"abc", 3));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  DeleteDC(ic);

  SetLastError(0xdeadbeef);
  int local = 0;
  EXPECT_FALSE(DeleteObject(&local)) << "not a GDI object";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(DeleteObject(GetStockObject(SYSTEM_FONT))) << "stock objects stay";
  EXPECT_EQ(GetObjectType(GetStockObject(SYSTEM_FONT)), OBJ_FONT);
}

TEST(GdiText, AFontDeletedWhileSelectedStaysUntilSelectedOut) {
  HDC dc = CreateCompatibleDC(nullptr);
  LOGFONTW lf = Font(-25, u"Arial");
  HFONT font = CreateFontIndirectW(&lf);
  SelectObject(dc, font);
  EXPECT_TRUE(DeleteObject(font));
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(dc, &tm)) << "still selected, still usable";
  EXPECT_EQ(tm.tmHeight, 28);
  EXPECT_EQ(SelectObject(dc, GetStockObject(SYSTEM_FONT)), font);
  EXPECT_EQ(GetObjectType(font), 0u) << "gone once selected out";
  DeleteDC(dc);
}

}  // namespace
