/*
 * Turns UTF-16 text into integers and floating-point values. The integer functions end in
 * ParseSigned or ParseUnsigned, which reject bad arguments, let ReadInteger collect a sign and an
 * unsigned magnitude, and then fit these to the result type. The floating-point functions share
 * ParseFloat, which gives the C library an ASCII copy and maps its stop position back to the
 * original string. Success never resets errno, so a caller that tests it must clear it first.
 */
#include "platform/base/WideParse.h"

#include <locale.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/base/WideCType.h"

namespace {

// The value of a digit in bases up to 36, or 99.
int DigitValue(WCHAR c) {
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  int d = zu::DecimalDigitValue(c);
  return d < 0 ? 99 : d;
}

struct Parsed {
  uint64_t magnitude = 0;
  bool negative = false;
  bool overflow = false;  // the magnitude passed `limit`
  const WCHAR* end;       // after the last digit, or the start when nothing was read
};

// Reads sign, prefix and digits; the magnitude saturates at limit + 1 so the caller can tell overflow.
Parsed ReadInteger(const WCHAR* s, int base, uint64_t limit) {
  Parsed r;
  r.end = s;
  const WCHAR* p = s;
  while (iswspace(*p)) ++p;
  if (*p == u'-' || *p == u'+') r.negative = *p++ == u'-';
  // The prefix counts only when a hexadecimal digit follows: "0xg" reads as 0 and ends at the x.
  // Short-circuiting keeps the look-ahead from passing the terminator.
  bool hexPrefix = p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && DigitValue(p[2]) < 16;
  if (base == 0) base = hexPrefix ? 16 : (p[0] == u'0' ? 8 : 10);
  if (base == 16 && hexPrefix) p += 2;
  const WCHAR* digits = p;
  for (int d; (d = DigitValue(*p)) < base; ++p) {
    // Digits after an overflow are still consumed, so the end pointer lands after the whole
    // number.
    if (r.overflow) continue;
    // Tested before multiplying, so nothing wraps. With limit 2147483648 and base 10, 214748364
    // followed by 8 passes, as (limit - 8) / 10 is 214748364; followed by 9 the quotient is
    // 214748363 and the flag is set.
    if (r.magnitude > (limit - d) / base)
      r.overflow = true;
    else
      r.magnitude = r.magnitude * base + d;
  }
  if (p != digits) r.end = p;
  return r;
}

bool BadArgs(const WCHAR* s, WCHAR** endptr, int base) {
  if (s && base >= 0 && base != 1 && base <= 36) return false;
  if (endptr) *endptr = const_cast<WCHAR*>(s);
  errno = EINVAL;
  return true;
}

template <typename T>
T ParseSigned(const WCHAR* s, WCHAR** endptr, int base, T min, T max) {
  if (BadArgs(s, endptr, base)) return 0;
  // The limit is max + 1 because the negative range reaches one further; for LONG a positive
  // 2147483648 gets through here and is caught by the comparison with top.
  Parsed r = ReadInteger(s, base, static_cast<uint64_t>(max) + 1);
  if (endptr) *endptr = const_cast<WCHAR*>(r.end);
  uint64_t top = r.negative ? static_cast<uint64_t>(max) + 1 : static_cast<uint64_t>(max);
  if (r.overflow || r.magnitude > top) {
    errno = ERANGE;
    return r.negative ? min : max;
  }
  // Negating in unsigned arithmetic yields the minimum without signed overflow.
  return r.negative ? static_cast<T>(0 - r.magnitude) : static_cast<T>(r.magnitude);
}

template <typename T>
T ParseUnsigned(const WCHAR* s, WCHAR** endptr, int base, T max) {
  if (BadArgs(s, endptr, base)) return 0;
  Parsed r = ReadInteger(s, base, max);
  if (endptr) *endptr = const_cast<WCHAR*>(r.end);
  if (r.overflow) {
    errno = ERANGE;
    return max;
  }
  T v = static_cast<T>(r.magnitude);
  return r.negative ? static_cast<T>(0 - v) : v;
}

locale_t CLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", nullptr);
  return loc;
}

// strtod reads a narrow copy; only ASCII can belong to a number, so the copy stops at the first other unit.
template <typename T>
T ParseFloat(const WCHAR* s, WCHAR** endptr, T (*parse)(const char*, char**, locale_t)) {
  if (!s) {
    if (endptr) *endptr = nullptr;
    errno = EINVAL;
    return 0;
  }
  const WCHAR* p = s;
  while (iswspace(*p)) ++p;
  std::string narrow;
  for (const WCHAR* q = p; *q > 0 && *q < 0x80; ++q) narrow += static_cast<char>(*q);
  char* stop = nullptr;
  T v = parse(narrow.c_str(), &stop, CLocale());
  size_t used = static_cast<size_t>(stop - narrow.c_str());
  // Each narrow character stands for one UTF-16 unit, so the count is also the offset: in "  1.5x"
  // p is at 2, 3 are used and the end is 5. When nothing was parsed the end is s, before the white
  // space.
  if (endptr) *endptr = const_cast<WCHAR*>(used ? p + used : s);
  return v;
}

}  // namespace

LONG wcstol(const WCHAR* s, WCHAR** endptr, int base) {
  return ParseSigned<LONG>(s, endptr, base, INT32_MIN, INT32_MAX);
}
ULONG wcstoul(const WCHAR* s, WCHAR** endptr, int base) {
  return ParseUnsigned<ULONG>(s, endptr, base, UINT32_MAX);
}
LONGLONG _wcstoi64(const WCHAR* s, WCHAR** endptr, int base) {
  return ParseSigned<LONGLONG>(s, endptr, base, INT64_MIN, INT64_MAX);
}
ULONGLONG _wcstoui64(const WCHAR* s, WCHAR** endptr, int base) {
  return ParseUnsigned<ULONGLONG>(s, endptr, base, UINT64_MAX);
}
LONGLONG wcstoll(const WCHAR* s, WCHAR** endptr, int base) {
  return _wcstoi64(s, endptr, base);
}
ULONGLONG wcstoull(const WCHAR* s, WCHAR** endptr, int base) {
  return _wcstoui64(s, endptr, base);
}

double wcstod(const WCHAR* s, WCHAR** endptr) {
  return ParseFloat<double>(s, endptr, strtod_l);
}
float wcstof(const WCHAR* s, WCHAR** endptr) {
  return ParseFloat<float>(s, endptr, strtof_l);
}

int _wtoi(const WCHAR* s) {
  // Testing for null here gives 0 without the EINVAL that wcstol would set.
  return s ? static_cast<int>(wcstol(s, nullptr, 10)) : 0;
}
LONG _wtol(const WCHAR* s) {
  return s ? wcstol(s, nullptr, 10) : 0;
}
LONGLONG _wtoi64(const WCHAR* s) {
  return s ? _wcstoi64(s, nullptr, 10) : 0;
}
double _wtof(const WCHAR* s) {
  return s ? wcstod(s, nullptr) : 0.0;
}
