/*
 * Gives code written against the Win32 API its type names, constants and small helpers on this
 * platform. Integer names map to fixed-width types and names such as LPARAM or SIZE_T to
 * pointer-sized ones, while the calling-convention and parameter macros expand to nothing. The
 * structures keep the Windows field order, and static assertions stop the build if one of the
 * checked sizes changes. The helpers at the end pack and unpack words, resource ids and language
 * ids. Nothing here holds state.
 */
#pragma once
// The Win32 base types with their Windows sizes (LP64 Linux: long is 64-bit here, so LONG is not long).
#include <cstddef>
#include <cstdint>

#include "platform/base/Export.h"

#define WINAPI
#define CALLBACK
#define STDMETHODCALLTYPE
#define APIENTRY
#define IN
#define OUT
#define OPTIONAL

using BYTE = std::uint8_t;
using UCHAR = std::uint8_t;
using CHAR = char;
using WORD = std::uint16_t;
using USHORT = std::uint16_t;
using SHORT = std::int16_t;
using DWORD = std::uint32_t;
using ULONG = std::uint32_t;
using UINT = std::uint32_t;
using INT = std::int32_t;
using LONG = std::int32_t;
using BOOL = std::int32_t;
using BOOLEAN = std::uint8_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using DWORD64 = std::uint64_t;
using DWORDLONG = std::uint64_t;
using INT64 = std::int64_t;
using UINT64 = std::uint64_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using SSIZE_T = std::ptrdiff_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using ATOM = WORD;
using LCID = DWORD;
using LANGID = WORD;
using HRESULT = LONG;
using FLOAT = float;

using WCHAR = char16_t;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using PWSTR = WCHAR*;
using PCWSTR = const WCHAR*;
using LPSTR = CHAR*;
using LPCSTR = const CHAR*;
using PSTR = CHAR*;
using PCSTR = const CHAR*;
using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;
using LPBYTE = BYTE*;
using PBYTE = BYTE*;
using LPDWORD = DWORD*;
using PDWORD = DWORD*;
using LPLONG = LONG*;
using PLONG = LONG*;
using LPBOOL = BOOL*;
using PBOOL = BOOL*;
using LPWORD = WORD*;
using PULONG = ULONG*;
using LPINT = INT*;
using PUINT = UINT*;

using HANDLE = void*;
using PHANDLE = HANDLE*;
using LPHANDLE = HANDLE*;

// Each handle type points to a struct of its own, so passing an HDC where an HWND is expected does
// not compile. A plain HANDLE is void* and gives no such check.
#define ZU_DECLARE_HANDLE(name) \
  struct name##__ {             \
    int unused;                 \
  };                            \
  using name = name##__*
ZU_DECLARE_HANDLE(HWND);
ZU_DECLARE_HANDLE(HINSTANCE);
ZU_DECLARE_HANDLE(HKEY);
ZU_DECLARE_HANDLE(HDC);
ZU_DECLARE_HANDLE(HICON);
ZU_DECLARE_HANDLE(HMENU);
ZU_DECLARE_HANDLE(HBITMAP);
ZU_DECLARE_HANDLE(HFONT);
ZU_DECLARE_HANDLE(HBRUSH);
ZU_DECLARE_HANDLE(HRSRC);
ZU_DECLARE_HANDLE(HWINSTA);
ZU_DECLARE_HANDLE(HDESK);
// As on Windows, any GDI handle converts to HGDIOBJ (SelectObject(hdc, hFont)).
using HGDIOBJ = void*;
using HMODULE = HINSTANCE;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;
using PHKEY = HKEY*;
using HCURSOR = HICON;

using FARPROC = INT_PTR (*)();

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
// Counts the terminating zero, so a buffer of this size holds a path of at most 259 characters.
constexpr DWORD MAX_PATH = 260;
constexpr DWORD INFINITE = 0xFFFFFFFFu;
// All bits set, not null, so a null test does not catch it. It is a macro because a
// reinterpret_cast to a pointer cannot be a constexpr value.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
static_assert(sizeof(GUID) == 16);
using IID = GUID;
using CLSID = GUID;
using UUID = GUID;
using LPGUID = GUID*;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
inline bool IsEqualGUID(const GUID& a, const GUID& b) { return a == b; }
inline bool IsEqualIID(const IID& a, const IID& b) { return a == b; }
inline bool IsEqualCLSID(const CLSID& a, const CLSID& b) { return a == b; }
constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  // Sits between month and day: an initializer list written as year, month, day puts the day in
  // here.
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
static_assert(sizeof(SYSTEMTIME) == 16);
using LPSYSTEMTIME = SYSTEMTIME*;

// Two 32-bit halves with 4-byte alignment. To do arithmetic, copy them into a ULARGE_INTEGER
// instead of casting the pointer to a 64-bit one.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
static_assert(sizeof(FILETIME) == 8);
using LPFILETIME = FILETIME*;
using PFILETIME = FILETIME*;

// The halves overlay QuadPart, low half first, which fits a little-endian machine: QuadPart
// 0x100000002 reads as LowPart 2 and HighPart 1. They are reached through u.
union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};
union ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  ULONGLONG QuadPart;
};
using PLARGE_INTEGER = LARGE_INTEGER*;
using PULARGE_INTEGER = ULARGE_INTEGER*;
static_assert(sizeof(LARGE_INTEGER) == 8);

struct POINT {
  LONG x;
  LONG y;
};
struct SIZE {
  LONG cx;
  LONG cy;
};
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
using POINTL = POINT;
using SIZEL = SIZE;
using RECTL = RECT;
using LPRECT = RECT*;
using LPPOINT = POINT*;

constexpr WORD LOWORD(DWORD_PTR v) { return static_cast<WORD>(v & 0xFFFF); }
// The result is unsigned: a packed coordinate of -1 comes back as 65535 and needs a cast to SHORT.
// Bits above 31 are dropped.
constexpr WORD HIWORD(DWORD_PTR v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(DWORD_PTR v) { return static_cast<BYTE>(v & 0xFF); }
constexpr BYTE HIBYTE(DWORD_PTR v) { return static_cast<BYTE>((v >> 8) & 0xFF); }
// hi is widened to DWORD first, since shifting a promoted int could reach the sign bit.
// MAKELONG(0x5678, 0x1234) gives 0x12345678.
constexpr DWORD MAKELONG(WORD lo, WORD hi) { return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16); }
constexpr WORD MAKEWORD(BYTE lo, BYTE hi) { return static_cast<WORD>(lo | (hi << 8)); }

// Resource names and language identifiers.
// Not constexpr: a pointer's value is never a constant expression.
inline bool IS_INTRESOURCE(const void* p) { return (reinterpret_cast<ULONG_PTR>(p) >> 16) == 0; }
// The result is a number in pointer form, which IS_INTRESOURCE recognises by its zero upper bits.
// It must not be dereferenced.
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
constexpr WORD LANG_NEUTRAL = 0x00;
constexpr WORD LANG_ENGLISH = 0x09;
constexpr WORD SUBLANG_NEUTRAL = 0x00;
constexpr WORD SUBLANG_DEFAULT = 0x01;
constexpr WORD SUBLANG_SYS_DEFAULT = 0x02;
constexpr WORD SUBLANG_ENGLISH_US = 0x01;
// The primary language takes the low 10 bits and the sublanguage the 6 above: MAKELANGID(0x09,
// 0x01) is 0x0400 | 0x09 = 0x0409.
constexpr WORD MAKELANGID(WORD primary, WORD sub) { return static_cast<WORD>((sub << 10) | primary); }
constexpr WORD PRIMARYLANGID(WORD lang) { return static_cast<WORD>(lang & 0x3FF); }
constexpr WORD SUBLANGID(WORD lang) { return static_cast<WORD>(lang >> 10); }
