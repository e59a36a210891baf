#pragma once
// The wide string functions of the Windows C runtime over UTF-16 (WCHAR = char16_t). They overload the C
// library's wchar_t functions of the same names, so an argument of WCHAR* or a u"..." literal picks these.
// The _s forms keep MSVC's contract: they return 0, EINVAL, ERANGE or STRUNCATE and empty the destination on
// failure, but never abort through an invalid-parameter handler.
#include <cerrno>
#include <cstddef>
#include <cwchar>  // first, so that std:: using-declarations see only the C library's overloads

#include "platform/base/WinTypes.h"

using errno_t = int;
#ifndef _TRUNCATE
#define _TRUNCATE (static_cast<size_t>(-1))
#endif
#ifndef STRUNCATE
#define STRUNCATE 80
#endif

ZU_API size_t wcslen(const WCHAR* s);
ZU_API size_t wcsnlen(const WCHAR* s, size_t max);

// -1, 0 or 1 by code unit value.
ZU_API int wcscmp(const WCHAR* a, const WCHAR* b);
ZU_API int wcsncmp(const WCHAR* a, const WCHAR* b, size_t count);
// Case-insensitive as MSVC's "C" locale has it: only A-Z and a-z fold (see towlower in WideCType.h).
ZU_API int _wcsicmp(const WCHAR* a, const WCHAR* b);
ZU_API int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t count);

ZU_API errno_t wcscpy_s(WCHAR* dest, size_t destSize, const WCHAR* src);
ZU_API errno_t wcsncpy_s(WCHAR* dest, size_t destSize, const WCHAR* src, size_t count);  // count may be _TRUNCATE
ZU_API errno_t wcscat_s(WCHAR* dest, size_t destSize, const WCHAR* src);
ZU_API errno_t wcsncat_s(WCHAR* dest, size_t destSize, const WCHAR* src, size_t count);  // count may be _TRUNCATE
// Lower/upper-case in place with the "C" locale mapping; str must hold a terminator within size units.
ZU_API errno_t _wcslwr_s(WCHAR* str, size_t size);
ZU_API errno_t _wcsupr_s(WCHAR* str, size_t size);

// The array forms MSVC offers to C++ callers: the destination size comes from the array.
template <size_t N>
errno_t wcscpy_s(WCHAR (&dest)[N], const WCHAR* src) {
  return wcscpy_s(dest, N, src);
}
template <size_t N>
errno_t wcsncpy_s(WCHAR (&dest)[N], const WCHAR* src, size_t count) {
  return wcsncpy_s(dest, N, src, count);
}
template <size_t N>
errno_t wcscat_s(WCHAR (&dest)[N], const WCHAR* src) {
  return wcscat_s(dest, N, src);
}
template <size_t N>
errno_t wcsncat_s(WCHAR (&dest)[N], const WCHAR* src, size_t count) {
  return wcsncat_s(dest, N, src, count);
}
template <size_t N>
errno_t _wcslwr_s(WCHAR (&str)[N]) {
  return _wcslwr_s(str, N);
}
template <size_t N>
errno_t _wcsupr_s(WCHAR (&str)[N]) {
  return _wcsupr_s(str, N);
}

// The unchecked forms, with the C semantics (wcsncpy pads with zeros and may leave no terminator).
ZU_API WCHAR* wcscpy(WCHAR* dest, const WCHAR* src);
ZU_API WCHAR* wcsncpy(WCHAR* dest, const WCHAR* src, size_t count);
ZU_API WCHAR* wcscat(WCHAR* dest, const WCHAR* src);

ZU_API const WCHAR* wcschr(const WCHAR* s, WCHAR c);
ZU_API WCHAR* wcschr(WCHAR* s, WCHAR c);
ZU_API const WCHAR* wcsrchr(const WCHAR* s, WCHAR c);
ZU_API WCHAR* wcsrchr(WCHAR* s, WCHAR c);
ZU_API const WCHAR* wcsstr(const WCHAR* s, const WCHAR* find);
ZU_API WCHAR* wcsstr(WCHAR* s, const WCHAR* find);
ZU_API const WCHAR* wcspbrk(const WCHAR* s, const WCHAR* set);
ZU_API WCHAR* wcspbrk(WCHAR* s, const WCHAR* set);
ZU_API size_t wcsspn(const WCHAR* s, const WCHAR* set);
ZU_API size_t wcscspn(const WCHAR* s, const WCHAR* set);

// A copy in memory from malloc (release with free); null for a null argument or when memory runs out.
ZU_API WCHAR* _wcsdup(const WCHAR* s);

ZU_API WCHAR* wmemcpy(WCHAR* dest, const WCHAR* src, size_t count);
ZU_API WCHAR* wmemmove(WCHAR* dest, const WCHAR* src, size_t count);
ZU_API WCHAR* wmemset(WCHAR* dest, WCHAR c, size_t count);
ZU_API int wmemcmp(const WCHAR* a, const WCHAR* b, size_t count);

// Reentrant tokenizer: tokens are the maximal runs of characters not in delim; empty tokens never appear.
// Pass the string on the first call and null afterwards; *context keeps the position.
// wcstok_s returns null with errno EINVAL for a null delim or context, or a null str with no saved position.
ZU_API WCHAR* wcstok_s(WCHAR* str, const WCHAR* delim, WCHAR** context);
ZU_API WCHAR* wcstok(WCHAR* str, const WCHAR* delim, WCHAR** context);
