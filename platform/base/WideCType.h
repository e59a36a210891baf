#pragma once
// Classification and case of UTF-16 code units, independent of the process locale.
//
// Classification follows Unicode general categories over the whole BMP, as MSVC's wide classification does
// (é is a letter, Arabic-Indic digits are digits):
//   iswupper Lu, iswlower Ll, iswalpha any letter (L*), iswdigit decimal digits (Nd), iswxdigit 0-9 A-F a-f,
//   iswspace 9-13, U+0085 and the separators Zs/Zl/Zp, iswpunct punctuation and symbols (P*, S*),
//   iswcntrl Cc, iswprint letters, marks, numbers, punctuation, symbols and Zs.
// Surrogates, private-use and unassigned units belong to no class.
//
// towupper/towlower keep MSVC's "C" locale behaviour: only A-Z and a-z change; every other unit is returned
// as it is (towupper(u'é') == u'é'). Text that must fold the way Windows' CharUpperW, LCMapStringW or NTFS
// name comparison do uses zu::ToUpperInvariant/ToLowerInvariant: Unicode's simple one-to-one mapping of
// every BMP unit (é -> É, ÿ -> Ÿ, σ/ς -> Σ; ß has no one-unit upper case and stays).
//
// These overload the C library's wint_t functions; call them with a WCHAR (an int argument is ambiguous).
#include <cwchar>  // first, so that std:: using-declarations see only the C library's overloads
#include <cwctype>
#include <string>
#include <string_view>

#include "platform/base/WinTypes.h"

ZU_API int iswalpha(WCHAR c);
ZU_API int iswdigit(WCHAR c);
ZU_API int iswalnum(WCHAR c);
ZU_API int iswspace(WCHAR c);
ZU_API int iswupper(WCHAR c);
ZU_API int iswlower(WCHAR c);
ZU_API int iswxdigit(WCHAR c);
ZU_API int iswpunct(WCHAR c);
ZU_API int iswcntrl(WCHAR c);
ZU_API int iswprint(WCHAR c);

ZU_API WCHAR towupper(WCHAR c);
ZU_API WCHAR towlower(WCHAR c);

namespace zu {

ZU_API WCHAR ToUpperInvariant(WCHAR c);
ZU_API WCHAR ToLowerInvariant(WCHAR c);
ZU_API std::u16string ToUpperInvariant(std::u16string_view s);
ZU_API std::u16string ToLowerInvariant(std::u16string_view s);
ZU_API void ToUpperInvariantInPlace(WCHAR* s, size_t count);
ZU_API void ToLowerInvariantInPlace(WCHAR* s, size_t count);

// Ordinal comparison of the invariant upper-case forms (as CompareStringOrdinal with ignoreCase): <0, 0, >0.
ZU_API int CompareNoCase(std::u16string_view a, std::u16string_view b);
ZU_API bool EqualsNoCase(std::u16string_view a, std::u16string_view b);

// The value 0-9 of a decimal digit of any script (Nd), or -1.
ZU_API int DecimalDigitValue(WCHAR c);

}  // namespace zu
