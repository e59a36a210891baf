/*
 * Draws a fax cover page into a memory bitmap and writes it out as a BMP file. DrawCoverPage sizes
 * a Canvas for the full page or the thumbnail, DrawLayout places text, rules, boxes and logo on it
 * from top to bottom, and Save writes the pixels. The layout code works in page-grid units
 * throughout, and the canvas turns them into pixels, so one layout serves both sizes. The canvas
 * must report Ready before anything is drawn, because the drawing methods write through its pixel
 * pointer unchecked.
 */
#include "sim/ui/DovecastDialogUI/CoverPageRenderer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/file/FileIo.h"
#include "platform/file/FileSystem.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiPlus.h"

namespace zu::sim::ui {

namespace {

// The layout is laid out on the page's 300-dpi grid and scaled to the bitmap drawn.
constexpr LONG kPageWidth = 2550;
constexpr LONG kPageHeight = 3300;
// 220/2550 and 280/3300 are not quite the same ratio (0.0863 and 0.0848), which is why the canvas
// keeps a separate scale for each axis.
constexpr LONG kThumbnailWidth = 220;
constexpr LONG kThumbnailHeight = 280;
constexpr LONG kMargin = 150;
constexpr const char16_t* kFace = u"DejaVu Sans";

struct Row {
  DWORD field;
  const char16_t* label;
};

// The sender rows of each template, as its grid shows them.
std::vector<Row> SenderRows(int type) {
  // The number is the key FieldText looks up in the request's field values. Each template below
  // picks its rows from this one set, and the order in its list is the order down the page.
  const Row from{3, u"From"}, company{14, u"Company name"}, address{17, u"Company address"}, city{15, u"City"},
      stateZip{16, u"ST ZIP Code"}, phone{5, u"Phone number"}, fax{4, u"Fax number"}, email{18, u"Email"},
      website{19, u"Website"}, senderRef{20, u"SENDER'S REFERENCE NUMBER:"}, yourRef{21, u"YOUR REFERENCE NUMBER:"};
  switch (type) {
    case 0:
      return {from, company, address, phone, fax, email, website};
    case 1:
      return {from, company, address, city, stateZip, senderRef, yourRef};
    case 2:
      return {from};
    case 3:
      return {from, company, address, phone, fax, city, stateZip};
    case 4:
      return {from, company, address, city, stateZip, phone, fax, email, website};
    // An unknown type, such as the -1 used for an unreadable one, gets no sender rows, while
    // StyleOf still gives it a title style.
    default:
      return {};
  }
}

struct Style {
  const char16_t* name;
  BYTE band;  // the title band's grey; 0xFF for none (the title then black on white)
  bool centred;
  bool logo;
};

// Type 0 has no case of its own: it shares the default with every unknown type.
Style StyleOf(int type) {
  switch (type) {
    case 1:
      return {u"Elegant", 0xFF, true, false};
    case 2:
      return {u"Professional", 0xFF, false, false};
    case 3:
      return {u"Simple Business", 0xD0, false, true};
    case 4:
      return {u"Urban", 0x30, false, true};
    default:
      return {u"Contemporary", 0x60, false, true};
  }
}

// The first entry with the id wins. A null list or an absent id gives empty text, so callers can
// append the result to a label without checking.
std::u16string FieldText(const ZuDovecastBusinessLogicLib::CoverPageFieldValues* fields, DWORD id) {
  if (!fields) return {};
  for (const auto& [field, text] : *fields)
    if (field == id) return text;
  return {};
}

// A memory context over a top-down 24-bit DIB section, white.
class Canvas {
 public:
  // Rows are padded to a multiple of four bytes, as DIBs require: 2550 pixels take 7650 bytes,
  // rounded up to 7652, while the thumbnail's 660 need no padding. Any step that fails leaves
  // m_bits null, which Ready reports.
  Canvas(LONG width, LONG height)
      : m_width(width),
        m_height(height),
        m_stride(static_cast<DWORD>((width * 3 + 3) & ~3)),
        m_sx(static_cast<double>(width) / kPageWidth),
        m_sy(static_cast<double>(height) / kPageHeight) {
    m_ic = CreateICW(u"DISPLAY", nullptr, nullptr, nullptr);
    m_dc = m_ic ? CreateCompatibleDC(m_ic) : nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // The negative height makes the section top-down, so row 0 starts at m_bits. The address
    // arithmetic in Fill and SetPixel and the row order in Save depend on it.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* pBits = nullptr;
    m_bitmap = m_dc ? CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &pBits, nullptr, 0) : nullptr;
    if (!m_bitmap) return;
    m_bits = static_cast<BYTE*>(pBits);
    std::memset(m_bits, 0xFF, static_cast<size_t>(m_stride) * static_cast<size_t>(height));
    m_old = SelectObject(m_dc, m_bitmap);
    // Without this, text would be drawn on an opaque background box and spoil the title band.
    SetBkMode(m_dc, TRANSPARENT);
  }
  // The bitmap has to be selected out of the context before it can be deleted, so the old object
  // goes back first. Each check lets a canvas whose constructor stopped halfway be destroyed.
  ~Canvas() {
    if (m_old) SelectObject(m_dc, m_old);
    if (m_bitmap) DeleteObject(m_bitmap);
    if (m_dc) DeleteDC(m_dc);
    if (m_ic) DeleteDC(m_ic);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  bool Ready() const { return m_bits != nullptr && m_old != nullptr; }
  // Truncates towards zero: on the thumbnail the margin of 150 becomes 12.94 and so pixel 12.
  LONG X(LONG x) const { return static_cast<LONG>(x * m_sx); }
  LONG Y(LONG y) const { return static_cast<LONG>(y * m_sy); }

  // A rectangle of the page grid in one grey; at least one pixel wide and high.
  void Fill(LONG x, LONG y, LONG w, LONG h, BYTE grey) {
    // Both edges are converted and then subtracted, rather than converting the width alone. On the
    // thumbnail a rule 8 high at y 790 has both edges at pixel 67, so the end is raised to 68 and
    // one row remains. The final clamp keeps the rows inside the bitmap.
    const LONG x0 = std::clamp<LONG>(X(x), 0, m_width), y0 = std::clamp<LONG>(Y(y), 0, m_height);
    const LONG x1 = std::clamp<LONG>(std::max<LONG>(X(x + w), x0 + 1), 0, m_width);
    const LONG y1 = std::clamp<LONG>(std::max<LONG>(Y(y + h), y0 + 1), 0, m_height);
    // One byte value can fill whole rows because a grey has equal blue, green and red.
    for (LONG row = y0; row < y1; ++row)
      std::memset(m_bits + static_cast<size_t>(row) * m_stride + static_cast<size_t>(x0) * 3, grey,
                  static_cast<size_t>(x1 - x0) * 3);
  }
  // The sides lie inside the rectangle, so the frame never extends past w and h.
  void Frame(LONG x, LONG y, LONG w, LONG h, LONG t) {
    Fill(x, y, w, t, 0);
    Fill(x, y + h - t, w, t, 0);
    Fill(x, y, t, h, 0);
    Fill(x + w - t, y, t, h, 0);
  }
  // Takes bitmap pixels, not grid units, unlike Fill and Text. Points outside are dropped, and the
  // bytes go in as blue, green, red, the order of a 24-bit DIB.
  void SetPixel(LONG x, LONG y, BYTE r, BYTE g, BYTE b) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    BYTE* p = m_bits + static_cast<size_t>(y) * m_stride + static_cast<size_t>(x) * 3;
    p[0] = b;
    p[1] = g;
    p[2] = r;
  }

  // Text of the page grid's height at its top left; centred on x when asked. White on a dark band.
  void Text(LONG x, LONG y, LONG height, const std::u16string& text, bool bold = false, bool centred = false,
            COLORREF colour = 0) {
    if (text.empty()) return;
    HFONT font = MakeFont(height, bold);
    if (!font) return;
    HGDIOBJ previous = SelectObject(m_dc, font);
    SetTextColor(m_dc, colour);
    // Colour and alignment stay set in the context between calls, so Text and Paragraph each set
    // both before drawing.
    SetTextAlign(m_dc, (centred ? TA_CENTER : TA_LEFT) | TA_TOP);
    TextOutW(m_dc, X(x), Y(y), text.c_str(), static_cast<int>(text.size()));
    // A font must not be deleted while it is selected, so the previous one goes back first.
    SelectObject(m_dc, previous);
    DeleteObject(font);
  }

  // Words wrapped within the width from the top; the y below the last line.
  LONG Paragraph(LONG x, LONG y, LONG width, LONG height, LONG bottom, const std::u16string& text) {
    HFONT font = MakeFont(height, false);
    if (!font) return y;
    HGDIOBJ previous = SelectObject(m_dc, font);
    SetTextColor(m_dc, 0);
    SetTextAlign(m_dc, TA_LEFT | TA_TOP);
    // Line spacing in grid units, one and a half times the text height in whole numbers: 45 gives
    // 67.
    const LONG step = height * 3 / 2;
    std::u16string line;
    // Moves y down even when nothing is drawn, so empty lines keep their height. Lines that would
    // pass the bottom are dropped, yet still count in the y returned.
    auto flush = [&] {
      if (!line.empty() && y + step <= bottom)
        TextOutW(m_dc, X(x), Y(y), line.c_str(), static_cast<int>(line.size()));
      line.clear();
      y += step;
    };
    size_t start = 0;
    // Start may equal the size: empty text, or text ending in a separator, then gets a last pass
    // with an empty word. That pass sets start beyond the size and ends the loop.
    while (start <= text.size()) {
      size_t end = text.find_first_of(u" \n", start);
      if (end == std::u16string::npos) end = text.size();
      const std::u16string word = text.substr(start, end - start);
      const std::u16string candidate = line.empty() ? word : line + u" " + word;
      SIZE size{};
      GetTextExtentPoint32W(m_dc, candidate.c_str(), static_cast<int>(candidate.size()), &size);
      // The extent is measured in pixels, so the width is scaled before comparing. A word too wide
      // by itself is not broken: with an empty line it is taken whole.
      if (!line.empty() && size.cx > X(width)) {
        flush();
        line = word;
      } else {
        line = candidate;
      }
      // A newline ends the line even if the word before it has just been wrapped, so one pass can
      // flush twice.
      if (end < text.size() && text[end] == u'\n') flush();
      start = end + 1;
    }
    if (!line.empty()) flush();
    SelectObject(m_dc, previous);
    DeleteObject(font);
    return y;
  }

  // Writes the pixels top row first under a positive height; a file cut short is removed.
  bool Save(const std::u16string& path, std::string& error) const {
    // The padding counts as image data: 7652 * 3300 = 25,251,600 bytes for the full page.
    const DWORD imageSize = m_stride * static_cast<DWORD>(m_height);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    file.bfSize = file.bfOffBits + imageSize;
    BITMAPINFOHEADER info{};
    info.biSize = sizeof(BITMAPINFOHEADER);
    info.biWidth = m_width;
    info.biHeight = m_height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = imageSize;
    // The unit is pixels per metre: 300 / 0.0254 is about 11811. The thumbnail carries the same
    // figure.
    info.biXPelsPerMeter = info.biYPelsPerMeter = 11811;  // 300 dpi
    // An existing file at the path is replaced, so its former contents are gone even if writing
    // then fails.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      error = "cannot create the file (error " + std::to_string(GetLastError()) + ")";
      return false;
    }
    DWORD written = 0;
    bool ok = WriteFile(h, &file, sizeof file, &written, nullptr) && written == sizeof file;
    ok = ok && WriteFile(h, &info, sizeof info, &written, nullptr) && written == sizeof info;
    ok = ok && WriteFile(h, m_bits, imageSize, &written, nullptr) && written == imageSize;
    // CloseHandle stands first so that the handle is closed even after a failed write. The file is
    // deleted only afterwards, since it was opened without sharing.
    ok = CloseHandle(h) && ok;
    if (!ok) {
      error = "the file could not be written whole";
      DeleteFileW(path.c_str());
    }
    return ok;
  }

 private:
  HFONT MakeFont(LONG height, bool bold) const {
    // The negative height passed to CreateFontW asks for character height rather than cell height.
    // At least 3 pixels are kept: a height of 45 is 3.8 on the thumbnail and becomes 3. The caller
    // deletes the font.
    const int pixels = static_cast<int>(std::max<LONG>(3, Y(height)));
    return CreateFontW(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                       ANTIALIASED_QUALITY, 0, kFace);
  }

  LONG m_width, m_height;
  DWORD m_stride;
  double m_sx, m_sy;
  HDC m_ic = nullptr, m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_old = nullptr;
  // Points into m_bitmap's memory, so it is not freed separately and ends with the bitmap.
  BYTE* m_bits = nullptr;
};

// The logo fitted into the box, its proportions kept; nothing when it does not load.
void DrawLogo(Canvas& canvas, const std::u16string& path, LONG x, LONG y, LONG w, LONG h) {
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return;
  {
    // The inner block destroys the bitmap before GdiplusShutdown, which GDI+ requires of its
    // objects.
    Gdiplus::Bitmap logo(path.c_str());
    const LONG lw = static_cast<LONG>(logo.GetWidth()), lh = static_cast<LONG>(logo.GetHeight());
    if (logo.GetLastStatus() == Gdiplus::Ok && lw > 0 && lh > 0) {
      const LONG bw = canvas.X(x + w) - canvas.X(x), bh = canvas.Y(y + h) - canvas.Y(y);
      // The smaller ratio makes both sides fit. A 1400 x 350 logo in a 700 x 350 box has ratios
      // 0.5 and 1, so it is drawn 700 x 175, against the box's top left corner.
      const double scale = std::min(static_cast<double>(bw) / lw, static_cast<double>(bh) / lh);
      const LONG dw = std::max<LONG>(1, static_cast<LONG>(lw * scale)),
                 dh = std::max<LONG>(1, static_cast<LONG>(lh * scale));
      for (LONG dy = 0; dy < dh; ++dy)
        for (LONG dx = 0; dx < dw; ++dx) {
          Gdiplus::Color colour;
          // Takes the nearest source pixel for each target pixel. Multiplying before dividing
          // keeps the fraction, and as dx stays below dw the result stays below lw.
          logo.GetPixel(static_cast<INT>(dx * lw / dw), static_cast<INT>(dy * lh / dh), &colour);
          canvas.SetPixel(canvas.X(x) + dx, canvas.Y(y) + dy, colour.GetR(), colour.GetG(), colour.GetB());
        }
    }
  }
  Gdiplus::GdiplusShutdown(token);
}

void DrawLayout(Canvas& canvas, const CoverPageRequest& request) {
  const Style style = StyleOf(request.type);
  const auto* fields = request.fields;
  const LONG textWidth = kPageWidth - 2 * kMargin;
  if (style.band != 0xFF) canvas.Fill(0, 100, kPageWidth, 200, style.band);
  // Bands darker than 0x80 (0x30 and 0x60) take a white title; 0xD0 and no band take black.
  const COLORREF titleColour = style.band < 0x80 ? 0xFFFFFF : 0;
  if (style.centred)
    canvas.Text(kPageWidth / 2, 140, 110, style.name, true, true, titleColour);
  else
    canvas.Text(kMargin, 140, 110, style.name, true, false, titleColour);
  // The box ends at x 2400, the right margin, and at y 700, above the highest place the rule below
  // can take.
  if (style.logo && !request.logo.empty()) DrawLogo(canvas, request.logo, 1700, 350, 700, 350);

  LONG y = 400;
  for (const Row& row : SenderRows(request.type)) {
    canvas.Text(kMargin, y, 45, std::u16string(row.label) + u": " + FieldText(fields, row.field));
    y += 70;
  }
  // The rule sits at 790 at the highest, which leaves room for the logo. Nine sender rows end at
  // 1030 and push it to 1070.
  y = std::max<LONG>(y, 750) + 40;
  canvas.Fill(kMargin, y, textWidth, 8, 0);
  if (style.centred) canvas.Fill(kMargin, y + 20, textWidth, 4, 0);
  y += 80;
  const struct {
    DWORD field;
    const char16_t* label;
  } recipient[] = {{0, u"To"}, {1, u"Fax"}, {8, u"Subject"}};
  for (const auto& line : recipient) {
    canvas.Text(kMargin, y, 60, std::u16string(line.label) + u": " + FieldText(fields, line.field));
    y += 100;
  }
  y += 40;
  const struct {
    DWORD field;
    const char16_t* label;
  } flags[] = {{10, u"Urgent"}, {11, u"For Review"}, {12, u"Please Comment"}, {13, u"Please Reply"}};
  LONG x = kMargin;
  for (const auto& flag : flags) {
    canvas.Frame(x, y, 50, 50, 5);
    // Only the exact text "true" ticks the box. The mark is inset by 12 on each side: 12 + 26 + 12
    // = 50.
    if (FieldText(fields, flag.field) == u"true") canvas.Fill(x + 12, y + 12, 26, 26, 0);
    canvas.Text(x + 70, y, 45, flag.label);
    // Four boxes start at 150, 710, 1270 and 1830.
    x += 560;
  }
  y += 130;
  canvas.Text(kMargin, y, 50, u"Comments:", true);
  canvas.Paragraph(kMargin, y + 80, textWidth, 45, kPageHeight - kMargin, FieldText(fields, 9));
}

}  // namespace

// The error text is set only on failure. An empty path is refused before any bitmap is made.
bool DrawCoverPage(const CoverPageRequest& request, std::string& error) {
  if (request.path.empty()) {
    error = "no path";
    return false;
  }
  Canvas canvas(request.thumbnail ? kThumbnailWidth : kPageWidth, request.thumbnail ? kThumbnailHeight : kPageHeight);
  if (!canvas.Ready()) {
    error = "no bitmap to draw in";
    return false;
  }
  DrawLayout(canvas, request);
  return canvas.Save(request.path, error);
}

}  // namespace zu::sim::ui
