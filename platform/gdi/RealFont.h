#pragma once
// A logical font realised: the face fontconfig chose, loaded with FreeType at the pixel size the LOGFONTW asks for,
// its Windows-style metrics and its rendered glyphs. Used under the GDI lock only.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/GdiTypes.h"

namespace zu::gdi {

struct Glyph {
  LONG advance = 0;  // whole pixels
  LONG left = 0;     // from the pen position to the bitmap's first column
  LONG top = 0;      // from the baseline up to the bitmap's first row
  LONG width = 0;
  LONG rows = 0;
  bool mono = true;        // one bit per pixel, most significant first; else one coverage byte per pixel
  DWORD pitch = 0;         // bytes per bitmap row
  std::vector<BYTE> bits;  // rows × pitch
};

class RealFont {
 public:
  // Null when no face can be found or loaded for it.
  static std::shared_ptr<RealFont> Create(const LOGFONTW& lf);
  ~RealFont();
  RealFont(const RealFont&) = delete;
  RealFont& operator=(const RealFont&) = delete;

  const TEXTMETRICW& Metrics() const { return m_metrics; }
  const std::u16string& FamilyName() const { return m_family; }
  const std::string& FilePath() const { return m_file; }
  LONG EmHeight() const { return m_emY; }
  bool WantsAntialiasing() const { return m_antialias; }

  // Whether the face has a glyph of its own for the code point.
  bool HasGlyph(char32_t cp) const;
  // The glyph of a code point (the font's missing-glyph box when it has none); null when it cannot be rendered.
  const Glyph* GetGlyph(char32_t cp, bool antialias);

 private:
  RealFont() = default;
  bool Load(const LOGFONTW& lf, const std::string& file, int index);
  void ComputeMetrics(const LOGFONTW& lf);

  void* m_face = nullptr;  // FT_Face
  std::string m_file;
  std::u16string m_family;
  LONG m_emX = 0;
  LONG m_emY = 0;
  bool m_antialias = false;
  TEXTMETRICW m_metrics{};
  std::map<std::pair<char32_t, bool>, std::unique_ptr<Glyph>> m_glyphs;
};

// The fontconfig language of a Windows character set ("ja" for SHIFTJIS_CHARSET), or null.
const char* LanguageOfCharset(BYTE charset);

// The code points of a UTF-16 text; a lone surrogate becomes U+FFFD.
std::u32string CodePoints(const WCHAR* text, size_t count);

}  // namespace zu::gdi
