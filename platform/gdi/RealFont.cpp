/*
 * Turns a LOGFONTW into a usable face: fontconfig picks the file, FreeType loads it, and the
 * object answers metrics and rendered glyphs. Create runs the steps in order: MatchFont finds file
 * and index, Load opens the face and fixes its pixel size, then ComputeMetrics scales the design
 * values to that size. GetGlyph relies on that size later and keeps what it renders for the font's
 * lifetime. The FreeType library and the fontconfig configuration are shared by the process and
 * set up on first use; if either fails, Create answers null.
 */
#include "platform/gdi/RealFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstring>

#include "platform/base/Utf.h"

namespace zu::gdi {

namespace {

// Far beyond any text the system draws; keeps hostile sizes from asking FreeType for huge glyph bitmaps.
constexpr LONG kMaxEm = 4096;
constexpr LONG kDefaultEm = 16;  // a height of 0: 12 points at 96 dpi

// Initialised once; a failure is remembered as null and not retried, which is why Create tests it
// before opening a face.
FT_Library Library() {
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    return lib;
  }();
  return library;
}

// The process's own configuration, given back at exit (the library's default one keeps memory it never frees).
class Fontconfig {
 public:
  Fontconfig() : m_config(FcInitLoadConfigAndFonts()) {}
  ~Fontconfig() {
    if (m_config != nullptr) FcConfigDestroy(m_config);
  }
  FcConfig* Get() const { return m_config; }

 private:
  FcConfig* m_config;
};

FcConfig* Config() {
  static Fontconfig config;
  return config.Get();
}

// Answers value × em / unitsPerEm. The product is formed in 64 bits because it can exceed a LONG.
// Load also uses it in reverse, passing the units per em as em and a design width or height as the
// divisor. The negative branch mirrors the positive one: -5 × 1 / 2 gives -3, as 5 gives 3.
LONG Scale(LONG value, LONG em, LONG unitsPerEm) {
  if (unitsPerEm <= 0) return 0;
  const long long v = static_cast<long long>(value) * em;
  // Round half away from zero, as the metrics of a face are.
  return static_cast<LONG>(v >= 0 ? (v + unitsPerEm / 2) / unitsPerEm : -((-v + unitsPerEm / 2) / unitsPerEm));
}

// The face name may fill the whole array without a terminator, so the scan is bounded by
// LF_FACESIZE.
std::string FamilyFor(const LOGFONTW& lf) {
  size_t n = 0;
  while (n < LF_FACESIZE && lf.lfFaceName[n] != 0) ++n;
  if (n != 0) return zu::ToUtf8(std::u16string_view(lf.lfFaceName, n));
  // No face: the family bits choose, as the font mapper does.
  const BYTE family = lf.lfPitchAndFamily & 0xF0;
  if (family == FF_ROMAN) return "Times New Roman";
  // The low two bits hold the pitch, so a fixed-pitch request gets a monospaced family even when
  // its family bits say nothing.
  if (family == FF_MODERN || (lf.lfPitchAndFamily & 0x03) == FIXED_PITCH) return "Courier New";
  return "Arial";
}

// The file and face index fontconfig picks for the logical font.
bool MatchFont(const LOGFONTW& lf, std::string* file, int* index) {
  FcConfig* config = Config();
  if (config == nullptr) return false;
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return false;
  const std::string family = FamilyFor(lf);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  // Asking for the character set's language steers the match towards a face that covers that
  // script, even if the named family does not.
  if (const char* lang = LanguageOfCharset(lf.lfCharSet)) {
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
  }
  // Zero (FW_DONTCARE) and negative weights count as normal. Fontconfig has a weight scale of its
  // own, so 400 becomes 80 and 700 becomes 200.
  const LONG weight = lf.lfWeight <= 0 ? FW_NORMAL : std::min<LONG>(lf.lfWeight, 1000);
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(static_cast<int>(weight)));
  FcPatternAddInteger(pattern, FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // FcFontMatch needs both substitutions done first: the configuration's rules, such as family
  // aliases, then defaults for what is still unset.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // This is a nearest match, so an uninstalled family normally still yields some face instead of a
  // failure.
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return false;
  FcChar8* path = nullptr;
  int faceIndex = 0;
  // The path belongs to the match pattern, so it is copied into the caller's string before the
  // pattern is destroyed.
  const bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr;
  if (found) {
    *file = reinterpret_cast<const char*>(path);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex) != FcResultMatch) faceIndex = 0;
    *index = faceIndex;
  }
  FcPatternDestroy(match);
  return found;
}

// The character set is echoed from the request without asking the face; anything outside the list,
// such as DEFAULT_CHARSET, is reported as ANSI_CHARSET.
BYTE ReportedCharset(BYTE asked) {
  switch (asked) {
    case SYMBOL_CHARSET: case SHIFTJIS_CHARSET: case HANGUL_CHARSET: case JOHAB_CHARSET: case GB2312_CHARSET:
    case CHINESEBIG5_CHARSET: case GREEK_CHARSET: case TURKISH_CHARSET: case VIETNAMESE_CHARSET:
    case HEBREW_CHARSET: case ARABIC_CHARSET: case BALTIC_CHARSET: case RUSSIAN_CHARSET: case THAI_CHARSET:
    case EASTEUROPE_CHARSET: case OEM_CHARSET:
      return asked;
    default:
      return ANSI_CHARSET;
  }
}

}  // namespace

const char* LanguageOfCharset(BYTE charset) {
  switch (charset) {
    case SHIFTJIS_CHARSET: return "ja";
    case HANGUL_CHARSET: case JOHAB_CHARSET: return "ko";
    case GB2312_CHARSET: return "zh-cn";
    case CHINESEBIG5_CHARSET: return "zh-tw";
    case GREEK_CHARSET: return "el";
    case TURKISH_CHARSET: return "tr";
    case VIETNAMESE_CHARSET: return "vi";
    case HEBREW_CHARSET: return "he";
    case ARABIC_CHARSET: return "ar";
    case BALTIC_CHARSET: return "lt";
    case RUSSIAN_CHARSET: return "ru";
    case THAI_CHARSET: return "th";
    case EASTEUROPE_CHARSET: return "pl";
    default: return nullptr;
  }
}

std::u32string CodePoints(const WCHAR* text, size_t count) {
  std::u32string out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      out.push_back(0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      out.push_back(0xFFFD);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::shared_ptr<RealFont> RealFont::Create(const LOGFONTW& lf) {
  std::string file;
  int index = 0;
  if (Library() == nullptr || !MatchFont(lf, &file, &index)) return nullptr;
  std::shared_ptr<RealFont> font(new RealFont());
  // Load may fail after opening the face; the destructor then closes it, because Load stores it in
  // m_face before its other checks.
  if (!font->Load(lf, file, index)) return nullptr;
  return font;
}

RealFont::~RealFont() {
  if (m_face != nullptr) FT_Done_Face(static_cast<FT_Face>(m_face));
}

bool RealFont::Load(const LOGFONTW& lf, const std::string& file, int index) {
  FT_Face face = nullptr;
  if (FT_New_Face(Library(), file.c_str(), index, &face) != 0) return false;
  m_face = face;
  m_file = file;
  // Everything below scales design units, so bitmap-only faces and a zero em are refused.
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) return false;
  m_family = face->family_name != nullptr ? zu::ToUtf16(face->family_name) : u"";

  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const LONG upem = face->units_per_EM;
  // FreeType gives the descender as a negative number, hence the subtraction when there is no OS/2
  // table.
  const LONG winCell = os2 != nullptr ? os2->usWinAscent + os2->usWinDescent : face->ascender - face->descender;
  LONG emY = kDefaultEm;
  // A negative height is the em size itself. INT32_MIN has no positive counterpart, so it goes
  // straight to the limit.
  if (lf.lfHeight < 0) emY = lf.lfHeight == INT32_MIN ? kMaxEm : -lf.lfHeight;
  // A positive height is the whole cell, ascent plus descent, so the em is derived from it: height
  // 16 with 1000 units per em and a 1200-unit cell gives 13.
  if (lf.lfHeight > 0 && winCell > 0) emY = Scale(lf.lfHeight, upem, winCell);
  m_emY = std::clamp<LONG>(emY, 1, kMaxEm);
  LONG emX = m_emY;
  // A width asks for an average character width, so the horizontal em is chosen to produce it:
  // width 8 with 2048 units per em and an average of 1024 gives 16. Without a width both ems are
  // equal and the face keeps its proportions.
  if (lf.lfWidth != 0 && os2 != nullptr && os2->xAvgCharWidth > 0) {
    emX = Scale(lf.lfWidth < 0 ? (lf.lfWidth == INT32_MIN ? kMaxEm : -lf.lfWidth) : lf.lfWidth, upem,
                os2->xAvgCharWidth);
  }
  m_emX = std::clamp<LONG>(emX, 1, kMaxEm);
  if (FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(m_emX), static_cast<FT_UInt>(m_emY)) != 0) return false;
  m_antialias = lf.lfQuality == ANTIALIASED_QUALITY || lf.lfQuality == CLEARTYPE_QUALITY;
  ComputeMetrics(lf);
  return true;
}

// Needs m_emX and m_emY already set: vertical values scale with the one, widths with the other.
void RealFont::ComputeMetrics(const LOGFONTW& lf) {
  const FT_Face face = static_cast<FT_Face>(m_face);
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const TT_HoriHeader* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  const LONG upem = face->units_per_EM;
  const LONG winAscent = os2 != nullptr ? os2->usWinAscent : face->ascender;
  const LONG winDescent = os2 != nullptr ? os2->usWinDescent : -face->descender;
  TEXTMETRICW& tm = m_metrics;
  tm.tmAscent = Scale(winAscent, m_emY, upem);
  tm.tmDescent = Scale(winDescent, m_emY, upem);
  // Summed from the rounded parts, so the height agrees exactly with the ascent and descent used
  // to place text.
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - m_emY);
  LONG lineGap = 0;
  if (hhea != nullptr) {
    // The Windows cell may already cover part of the face's line gap, and only the rest counts: a
    // gap of 100 with a 1200-unit cell against 1150 in hhea leaves 50. A negative rest becomes 0
    // below.
    lineGap = hhea->Line_Gap - ((winAscent + winDescent) - (hhea->Ascender - hhea->Descender));
  }
  tm.tmExternalLeading = std::max<LONG>(0, Scale(lineGap, m_emY, upem));
  tm.tmAveCharWidth = os2 != nullptr && os2->xAvgCharWidth > 0 ? Scale(os2->xAvgCharWidth, m_emX, upem)
                                                                 : Scale(face->max_advance_width / 2, m_emX, upem);
  tm.tmMaxCharWidth = Scale(face->bbox.xMax - face->bbox.xMin, m_emX, upem);
  // Weight and italic describe the face that was found, while underline and strikeout repeat the
  // request.
  tm.tmWeight = os2 != nullptr ? os2->usWeightClass : (lf.lfWeight > 0 ? lf.lfWeight : FW_NORMAL);
  tm.tmOverhang = 0;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFFFC;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = (face->style_flags & FT_STYLE_FLAG_ITALIC) ? 0xFF : 0;
  tm.tmUnderlined = lf.lfUnderline ? 0xFF : 0;
  tm.tmStruckOut = lf.lfStrikeOut ? 0xFF : 0;
  const BYTE family = (lf.lfPitchAndFamily & 0xF0) != 0 ? (lf.lfPitchAndFamily & 0xF0) : FF_SWISS;
  // TMPF_FIXED_PITCH has an inverted meaning in Windows: the bit is set for a variable-pitch font.
  tm.tmPitchAndFamily = static_cast<BYTE>(family | TMPF_VECTOR | TMPF_TRUETYPE |
                                          (FT_IS_FIXED_WIDTH(face) ? 0 : TMPF_FIXED_PITCH));
  tm.tmCharSet = ReportedCharset(lf.lfCharSet);
}

bool RealFont::HasGlyph(char32_t cp) const { return FT_Get_Char_Index(static_cast<FT_Face>(m_face), cp) != 0; }

// The key includes antialias because the two renderings differ in bitmap format. Entries are never
// removed, so a returned pointer stays valid as long as the font. A failure is not cached and is
// tried again on the next call.
const Glyph* RealFont::GetGlyph(char32_t cp, bool antialias) {
  const auto key = std::make_pair(cp, antialias);
  if (auto it = m_glyphs.find(key); it != m_glyphs.end()) return it->second.get();
  const FT_Face face = static_cast<FT_Face>(m_face);
  // Index 0 is the face's missing-glyph shape, so an unknown code point is still loaded and drawn.
  const FT_UInt index = FT_Get_Char_Index(face, cp);
  const FT_Int32 flags = antialias ? (FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL)
                                   : (FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME);
  if (FT_Load_Glyph(face, index, flags) != 0) return nullptr;
  const FT_GlyphSlot slot = face->glyph;
  // The slot is overwritten by the next load on this face, so the bitmap is copied out below.
  const FT_Bitmap& bm = slot->bitmap;
  auto glyph = std::make_unique<Glyph>();
  // Advances come in 64ths of a pixel: 672 (10.5) rounds to 11.
  glyph->advance = static_cast<LONG>((slot->advance.x + 32) >> 6);
  glyph->left = slot->bitmap_left;
  glyph->top = slot->bitmap_top;
  glyph->width = static_cast<LONG>(bm.width);
  glyph->rows = static_cast<LONG>(bm.rows);
  glyph->mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
  if (bm.pixel_mode != FT_PIXEL_MODE_MONO && bm.pixel_mode != FT_PIXEL_MODE_GRAY) {
    glyph->width = glyph->rows = 0;  // a mode GDI text never asks for: an empty glyph that still advances
  }
  // Rows are stored without FreeType's padding: a one-bit glyph 10 pixels wide takes 2 bytes a
  // row.
  const DWORD rowBytes = glyph->mono ? (static_cast<DWORD>(glyph->width) + 7) / 8 : static_cast<DWORD>(glyph->width);
  glyph->pitch = rowBytes;
  glyph->bits.resize(static_cast<size_t>(rowBytes) * static_cast<size_t>(glyph->rows));
  for (LONG r = 0; r < glyph->rows; ++r) {
    // A negative pitch means the buffer starts with the bottom row, so with 3 rows the top one
    // lies 2 pitches in. The copy is always top-down.
    const int pitch = bm.pitch;
    const BYTE* src = bm.buffer + (pitch >= 0 ? static_cast<ptrdiff_t>(r) * pitch
                                              : static_cast<ptrdiff_t>(glyph->rows - 1 - r) * -pitch);
    std::memcpy(glyph->bits.data() + static_cast<size_t>(r) * rowBytes, src, rowBytes);
  }
  const Glyph* result = glyph.get();
  m_glyphs.emplace(key, std::move(glyph));
  return result;
}

}  // namespace zu::gdi
