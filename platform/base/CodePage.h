#pragma once
// Code-page conversion with the contract of Windows' MultiByteToWideChar and WideCharToMultiByte.
//
// Code pages: CP_ACP (= 1252 here), CP_OEMCP (= 437 here), CP_THREAD_ACP (= 1252), CP_UTF8, 1252, 437 and
// 20127 (US-ASCII, whose bytes 0x80-0xFF read as their low seven bits, as on Windows). Any other gives
// ERROR_INVALID_PARAMETER.
// - A source length of -1 means up to and including the terminator (which is then converted and counted).
// - An output size of 0 asks for the size needed; a smaller output fails with ERROR_INSUFFICIENT_BUFFER.
// - Invalid UTF-8 becomes U+FFFD (one per byte that does not begin a valid sequence), a lone surrogate
//   written as UTF-8 becomes U+FFFD; with MB_ERR_INVALID_CHARS / WC_ERR_INVALID_CHARS either fails with
//   ERROR_NO_UNICODE_TRANSLATION instead. The five bytes 1252 leaves unassigned read as U+0081, U+008D ...
// - WideCharToMultiByte to a single-byte code page without WC_NO_BEST_FIT_CHARS replaces a character the page
//   lacks by its best fit (Ā -> A, ł -> l, ‐ -> -, fullwidth Ａ -> A; the table is a subset of Windows', built
//   from Latin letters with diacritics, typographic punctuation and spaces, and the fullwidth forms); with no
//   best fit it writes the default character ('?', or the first byte of lpDefaultChar) and sets
//   *lpUsedDefaultChar. For CP_UTF8 lpDefaultChar and lpUsedDefaultChar must be null.
// - Flags: MB_PRECOMPOSED and MB_USEGLYPHCHARS are accepted (no effect); MB_COMPOSITE, WC_COMPOSITECHECK,
//   WC_DISCARDNS and WC_SEPCHARS are not built and fail with ERROR_INVALID_FLAGS, as does a flag the code page
//   does not take (UTF-8 takes only MB_ERR_INVALID_CHARS / WC_ERR_INVALID_CHARS).
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base/WinTypes.h"

using LPCCH = const CHAR*;
using LPCWCH = const WCHAR*;
using LPCH = CHAR*;
using LPWCH = WCHAR*;

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_MACCP = 2;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_UTF7 = 65000;
constexpr UINT CP_UTF8 = 65001;

constexpr DWORD MB_PRECOMPOSED = 0x01;
constexpr DWORD MB_COMPOSITE = 0x02;
constexpr DWORD MB_USEGLYPHCHARS = 0x04;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x08;

constexpr DWORD WC_DISCARDNS = 0x10;
constexpr DWORD WC_SEPCHARS = 0x20;
constexpr DWORD WC_DEFAULTCHAR = 0x40;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x80;
constexpr DWORD WC_COMPOSITECHECK = 0x200;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x400;

ZU_WINAPI UINT GetACP();
ZU_WINAPI UINT GetOEMCP();
ZU_WINAPI BOOL IsValidCodePage(UINT codePage);

ZU_WINAPI int MultiByteToWideChar(UINT codePage, DWORD flags, LPCCH src, int srcBytes, LPWSTR dest, int destChars);
ZU_WINAPI int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWCH src, int srcChars, LPSTR dest, int destBytes,
                                  LPCCH defaultChar, LPBOOL usedDefaultChar);

namespace zu {

// 1252 both ways as WideCharToMultiByte/MultiByteToWideChar without flags (best fit, else '?').
ZU_API std::u16string Cp1252ToUtf16(std::string_view bytes);
ZU_API std::string Utf16ToCp1252(std::u16string_view text, bool* usedDefault = nullptr);

// UTF-16 as little-endian bytes (file and wire form) and back; an odd trailing byte is dropped.
ZU_API std::string Utf16ToLeBytes(std::u16string_view text);
ZU_API std::u16string LeBytesToUtf16(const void* bytes, size_t size);

}  // namespace zu
