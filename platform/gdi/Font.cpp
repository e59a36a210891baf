// Logical fonts: creation, and the metrics and face of the font selected into a context.
#include <cstring>

#include "platform/base/WinError.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/RealFont.h"

using namespace zu::gdi;

HFONT CreateFontIndirectW(const LOGFONTW* plf) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  if (plf == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto font = std::make_unique<FontObject>();
  font->logfont = *plf;
  // A caller may fill the whole array without a terminator; GetTextFaceW later measures the name
  // up to its zero.
  font->logfont.lfFaceName[LF_FACESIZE - 1] = 0;
  // The face is resolved before the font enters the table, so a failure here leaves no handle
  // behind.
  font->real = RealFont::Create(font->logfont);
  if (!font->real) {
    SetLastError(ERROR_INVALID_PARAMETER);  // no installed face can stand for it
    return nullptr;
  }
  return reinterpret_cast<HFONT>(Insert(std::move(font)));
}

HFONT CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                  DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                  DWORD iQuality, DWORD iPitchAndFamily, LPCWSTR pszFaceName) {
  // Zeroing the structure also supplies the terminator that the name loop below does not write.
  LOGFONTW lf{};
  lf.lfHeight = cHeight;
  lf.lfWidth = cWidth;
  lf.lfEscapement = cEscapement;
  lf.lfOrientation = cOrientation;
  lf.lfWeight = cWeight;
  lf.lfItalic = static_cast<BYTE>(bItalic);
  lf.lfUnderline = static_cast<BYTE>(bUnderline);
  lf.lfStrikeOut = static_cast<BYTE>(bStrikeOut);
  lf.lfCharSet = static_cast<BYTE>(iCharSet);
  lf.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
  lf.lfQuality = static_cast<BYTE>(iQuality);
  lf.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
  if (pszFaceName != nullptr) {
    // Stops at LF_FACESIZE - 1 characters, so a longer name is cut and the last element stays
    // zero.
    for (size_t i = 0; i + 1 < LF_FACESIZE && pszFaceName[i] != 0; ++i) lf.lfFaceName[i] = pszFaceName[i];
  }
  return CreateFontIndirectW(&lf);
}

BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW ptm) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  DCObject* dc = FindDC(hdc);
  if (dc == nullptr) return FALSE;
  RealFont* font = SelectedFont(*dc);
  // A context whose font cannot be realised is reported in the same way as a null output pointer.
  if (ptm == nullptr || font == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *ptm = font->Metrics();
  return TRUE;
}

int GetTextFaceW(HDC hdc, int c, LPWSTR pszName) {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  DCObject* dc = FindDC(hdc);
  if (dc == nullptr) return 0;
  FontObject* font = FindFont(reinterpret_cast<HGDIOBJ>(dc->font));
  if (font == nullptr) return 0;
  // The logical face, as GDI reports it for a face that was substituted.
  const WCHAR* face = font->logfont.lfFaceName;
  const int length = static_cast<int>(std::char_traits<char16_t>::length(face));
  // The size query counts the terminator: "Arial" gives 6. The copy below returns the characters
  // without it.
  if (pszName == nullptr) return length + 1;
  if (c <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Leaves room for the terminator. With "Arial" and c = 4, n is 3: the buffer gets "Ari" and a
  // zero, and 3 is returned. With c = 1 only the zero is written.
  const int n = length < c - 1 ? length : c - 1;
  std::memcpy(pszName, face, static_cast<size_t>(n) * sizeof(WCHAR));
  pszName[n] = 0;
  return n;
}
