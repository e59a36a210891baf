#pragma once
// printf-style formatting with MSVC's rules, over UTF-16.
//
// In the wide functions %s, %ls, %ws are wide strings and %S, %hs narrow ones; %c, %lc, %wc a wide character,
// %C, %hc a narrow one. In the narrow functions %s, %hs, %c, %hc are narrow and %S, %ls, %ws, %C, %lc wide.
// Narrow text entering wide output is read as code page 1252 (this layer's ANSI code page); wide text entering
// narrow output is converted as WideCharToMultiByte(CP_ACP, 0) does (best fit, else '?').
// Integer sizes are Windows': none and l are 32-bit (long is 32-bit on Windows), h 16, hh 8, ll/I64/j 64,
// I32 32, I/z/t pointer-sized; L on floating point reads a double (long double is double on Windows).
// %p prints 16 upper-case hexadecimal digits without 0x. Floating point prints the digits printf prints; %a
// without precision gives 13 hexadecimal digits; infinity is "inf", NaN "nan" (the indeterminate NaN
// "-nan(ind)", a signalling one "nan(snan)"), upper case for %E %F %G %A.
// A null string argument prints "(null)". %n, an unknown conversion or a format ending in '%' is refused:
// the function returns -1 (and the _s forms empty the buffer).
#include <cstdarg>
#include <cstddef>
#include <string>

#include "platform/base/Export.h"
#include "platform/base/WideString.h"

// Returns the length written; -1 with the buffer emptied when it is too small, when buf is null or count 0.
ZU_API int swprintf_s(WCHAR* buf, size_t count, const WCHAR* fmt, ...);
ZU_API int vswprintf_s(WCHAR* buf, size_t count, const WCHAR* fmt, va_list args);
// Writes at most maxCount units (or what fits with maxCount = _TRUNCATE), always terminated; returns -1 when
// the text was cut. A text that does not fit bufSize with maxCount >= bufSize empties the buffer, returns -1.
ZU_API int _snwprintf_s(WCHAR* buf, size_t bufSize, size_t maxCount, const WCHAR* fmt, ...);
ZU_API int _vsnwprintf_s(WCHAR* buf, size_t bufSize, size_t maxCount, const WCHAR* fmt, va_list args);
// The legacy form: writes at most count units; terminated only when shorter than count; -1 when cut.
ZU_API int _snwprintf(WCHAR* buf, size_t count, const WCHAR* fmt, ...);
ZU_API int _vsnwprintf(WCHAR* buf, size_t count, const WCHAR* fmt, va_list args);
// The length the text would have, without terminator.
ZU_API int _scwprintf(const WCHAR* fmt, ...);
ZU_API int _vscwprintf(const WCHAR* fmt, va_list args);
// user32's formatter: a 1024-unit buffer at most, cut silently; no floating point (such a conversion is
// copied as text). Returns the units stored without terminator.
ZU_WINAPI int wsprintfW(WCHAR* buf, const WCHAR* fmt, ...);
ZU_WINAPI int wvsprintfW(WCHAR* buf, const WCHAR* fmt, va_list args);

template <size_t N>
int swprintf_s(WCHAR (&buf)[N], const WCHAR* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int r = vswprintf_s(buf, N, fmt, args);
  va_end(args);
  return r;
}
template <size_t N>
int _snwprintf_s(WCHAR (&buf)[N], size_t maxCount, const WCHAR* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int r = _vsnwprintf_s(buf, N, maxCount, fmt, args);
  va_end(args);
  return r;
}

// The narrow MSVC forms (same rules, narrow output).
ZU_API int sprintf_s(char* buf, size_t count, const char* fmt, ...);
ZU_API int vsprintf_s(char* buf, size_t count, const char* fmt, va_list args);
ZU_API int _snprintf_s(char* buf, size_t bufSize, size_t maxCount, const char* fmt, ...);
ZU_API int _vsnprintf_s(char* buf, size_t bufSize, size_t maxCount, const char* fmt, va_list args);
ZU_API int _snprintf(char* buf, size_t count, const char* fmt, ...);
ZU_API int _vsnprintf(char* buf, size_t count, const char* fmt, va_list args);
ZU_API int _scprintf(const char* fmt, ...);
ZU_API int _vscprintf(const char* fmt, va_list args);

template <size_t N>
int sprintf_s(char (&buf)[N], const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int r = vsprintf_s(buf, N, fmt, args);
  va_end(args);
  return r;
}

namespace zu {

// The formatted text; an empty string when the format is refused.
ZU_API std::u16string FormatW(const WCHAR* fmt, ...);
ZU_API std::u16string VFormatW(const WCHAR* fmt, va_list args);
ZU_API std::string FormatA(const char* fmt, ...);
ZU_API std::string VFormatA(const char* fmt, va_list args);

}  // namespace zu
