#pragma once
// Number parsing with the Windows C runtime's rules over UTF-16.
//
// Integers: leading white space (iswspace), an optional sign, then with base 0 a "0x"/"0X" prefix (hex), a
// leading 0 (octal) or decimal; base 16 accepts the "0x" prefix too. Digits are 0-9 of any script (Nd) and
// the letters a-z/A-Z up to the base. *endptr points after the last digit read, or at the start when nothing
// was read. Out of range: the limit of the type with errno ERANGE. A bad base (1, below 0, above 36) or a
// null string gives 0 with errno EINVAL. Windows' long is 32-bit, so wcstol/wcstoul are LONG/ULONG; the
// unsigned forms negate a negative value as the CRT does ("-1" gives 0xFFFFFFFF).
// Floating point: the C rules (decimal, hexadecimal, "inf", "infinity", "nan", "nan(...)"), ASCII digits,
// '.' as the decimal point whatever the process locale; ERANGE on overflow and underflow.
#include <cwchar>  // first, so that std:: using-declarations see only the C library's overloads

#include "platform/base/WinTypes.h"

ZU_API LONG wcstol(const WCHAR* s, WCHAR** endptr, int base);
ZU_API ULONG wcstoul(const WCHAR* s, WCHAR** endptr, int base);
ZU_API LONGLONG _wcstoi64(const WCHAR* s, WCHAR** endptr, int base);
ZU_API ULONGLONG _wcstoui64(const WCHAR* s, WCHAR** endptr, int base);
ZU_API LONGLONG wcstoll(const WCHAR* s, WCHAR** endptr, int base);
ZU_API ULONGLONG wcstoull(const WCHAR* s, WCHAR** endptr, int base);
ZU_API double wcstod(const WCHAR* s, WCHAR** endptr);
ZU_API float wcstof(const WCHAR* s, WCHAR** endptr);

// Base 10; saturating as the CRT's (INT_MAX/INT_MIN with ERANGE), 0 for a null string.
ZU_API int _wtoi(const WCHAR* s);
ZU_API LONG _wtol(const WCHAR* s);
ZU_API LONGLONG _wtoi64(const WCHAR* s);
ZU_API double _wtof(const WCHAR* s);
