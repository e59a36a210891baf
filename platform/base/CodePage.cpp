/*
 * Converts text between UTF-16 and UTF-8 or one of three single-byte pages, and between UTF-16 and
 * little-endian bytes. Both Windows calls take the same path: check the arguments, turn the page
 * number into a real page through Resolve, refuse flags that page does not take, convert the whole
 * text into a local string, and hand it to Deliver. The caller's buffer is therefore untouched
 * until conversion has succeeded. The single-byte coders are shared with the zu helpers, which
 * skip the argument checks and set no last error.
 */
#include "platform/base/CodePage.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/base/UnicodeTables.h"
#include "platform/base/Utf.h"
#include "platform/base/WinError.h"

using namespace zu::tables;

namespace {

constexpr UINT kAscii = 20127;
constexpr UINT kOem = 437;
constexpr UINT kAnsi = 1252;

// The code page a caller's number stands for, or 0 when this layer has none.
UINT Resolve(UINT codePage) {
  switch (codePage) {
    case CP_ACP:
    case CP_THREAD_ACP:
      return kAnsi;
    case CP_OEMCP:
      return kOem;
    case kAnsi:
    case kOem:
    case kAscii:
    case CP_UTF8:
      return codePage;
    default:
      return 0;
  }
}

// Lets a conversion set the last error and return 0 in one statement. Both calls refuse an empty
// source, so 0 can stand for failure.
int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

// One byte of a single-byte page as UTF-16; false when the byte has no character there.
bool DecodeByte(UINT cp, unsigned char b, WCHAR* out) {
  if (b < 0x80) return *out = b, true;
  // The low seven bits are stored even though the answer is false, so a lenient caller still gets
  // a character: 0xC1 reads as 0x41, 'A'.
  if (cp == kAscii) return *out = static_cast<WCHAR>(b & 0x7F), false;
  *out = (cp == kAnsi ? kCp1252High : kCp437High)[b - 0x80];
  return true;
}

// The byte for a character the page has directly.
bool EncodeDirect(UINT cp, WCHAR c, unsigned char* out) {
  if (c < 0x80) return *out = static_cast<unsigned char>(c), true;
  if (cp == kAscii) return false;
  // From 0xA0 up, 1252 bytes equal their Unicode values, so U+00E9 is byte 0xE9 without a search.
  if (cp == kAnsi && c >= 0xA0 && c <= 0xFF) return *out = static_cast<unsigned char>(c), true;
  const uint16_t* table = cp == kAnsi ? kCp1252High : kCp437High;
  // The decoding table is searched backwards; a hit at index 5 means byte 0x85.
  const uint16_t* hit = std::find(table, table + 128, c);
  if (hit == table + 128) return false;
  *out = static_cast<unsigned char>(0x80 + (hit - table));
  return true;
}

// The binary search needs kBestFit sorted by ascending `from`. The replacement goes through
// EncodeDirect again, so one that this page lacks counts as no fit, and for 20127 only
// replacements below 0x80 are usable.
bool EncodeBestFit(UINT cp, WCHAR c, unsigned char* out) {
  const BestFit* end = kBestFit + kBestFitCount;
  const BestFit* it = std::lower_bound(kBestFit, end, c, [](const BestFit& e, WCHAR v) { return e.from < v; });
  return it != end && it->from == c && EncodeDirect(cp, it->to, out);
}

// Converts a whole single-byte text; returns false when MB_ERR_INVALID_CHARS rejects a byte.
bool DecodeSingleByte(UINT cp, std::string_view in, bool strict, std::u16string& out) {
  // One byte gives exactly one UTF-16 unit, so the size is known up front. After a strict
  // rejection `out` is only partly filled and must not be used.
  out.resize(in.size());
  for (size_t i = 0; i < in.size(); ++i)
    if (!DecodeByte(cp, static_cast<unsigned char>(in[i]), &out[i]) && strict) return false;
  return true;
}

// Works unit by unit, so the two halves of a surrogate pair are looked up separately and the
// output has as many bytes as the input has units. A best fit does not count as use of the default
// character.
std::string EncodeSingleByte(UINT cp, std::u16string_view in, bool bestFit, char defaultChar, bool* usedDefault) {
  std::string out(in.size(), '\0');
  bool used = false;
  for (size_t i = 0; i < in.size(); ++i) {
    unsigned char b;
    if (EncodeDirect(cp, in[i], &b) || (bestFit && EncodeBestFit(cp, in[i], &b))) {
      out[i] = static_cast<char>(b);
    } else {
      out[i] = defaultChar;
      used = true;
    }
  }
  if (usedDefault) *usedDefault = used;
  return out;
}

bool HasLoneSurrogate(std::u16string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    // A high half followed by a low half is stepped over as one; either half elsewhere is lone, so
    // DC00 D800 already fails at its first unit.
    if (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
      ++i;
    else if (s[i] >= 0xD800 && s[i] <= 0xDFFF)
      return true;
  }
  return false;
}

// The size query or the copy into the caller's buffer, as both functions end.
template <typename Unit, typename Str>
int Deliver(const Str& out, Unit* dest, int destSize) {
  // The count is returned as an int, so a longer result could not be reported.
  if (out.size() > static_cast<size_t>(INT_MAX)) return Fail(ERROR_INVALID_PARAMETER);
  int n = static_cast<int>(out.size());
  // The size query is answered before `dest` is touched, since it may be null here.
  if (destSize == 0) return n;
  if (n > destSize) {
    std::memcpy(dest, out.data(), destSize * sizeof(Unit));  // Windows fills what fits before failing
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(dest, out.data(), n * sizeof(Unit));
  return n;
}

}  // namespace

UINT GetACP() {
  return kAnsi;
}
UINT GetOEMCP() {
  return kOem;
}
BOOL IsValidCodePage(UINT codePage) {
  // 0 to 3 are selectors rather than real page numbers, so they are refused here although Resolve
  // accepts some of them.
  return codePage > CP_THREAD_ACP && Resolve(codePage) ? TRUE : FALSE;
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCCH src, int srcBytes, LPWSTR dest, int destChars) {
  if (!src || srcBytes == 0 || srcBytes < -1 || destChars < 0 || (destChars > 0 && !dest) ||
      static_cast<const void*>(src) == static_cast<const void*>(dest))
    return Fail(ERROR_INVALID_PARAMETER);
  UINT cp = Resolve(codePage);
  if (!cp) return Fail(ERROR_INVALID_PARAMETER);
  DWORD allowed = cp == CP_UTF8 ? MB_ERR_INVALID_CHARS : MB_PRECOMPOSED | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
  if (flags & ~allowed) return Fail(ERROR_INVALID_FLAGS);
  bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
  // With -1 the terminator is part of the text: "abc" converts four bytes and the returned count
  // includes the null.
  std::string_view in(src, srcBytes == -1 ? std::strlen(src) + 1 : static_cast<size_t>(srcBytes));
  std::u16string out;
  if (cp == CP_UTF8) {
    out = zu::ToUtf16(in);
    // Strictness is tested by a round trip: a replaced byte comes back as EF BF BD and differs
    // from the input, while a genuine U+FFFD in the source comes back unchanged and passes.
    if (strict && zu::ToUtf8(out) != in) return Fail(ERROR_NO_UNICODE_TRANSLATION);
  } else if (!DecodeSingleByte(cp, in, strict, out)) {
    return Fail(ERROR_NO_UNICODE_TRANSLATION);
  }
  return Deliver(out, dest, destChars);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWCH src, int srcChars, LPSTR dest, int destBytes,
                        LPCCH defaultChar, LPBOOL usedDefaultChar) {
  if (!src || srcChars == 0 || srcChars < -1 || destBytes < 0 || (destBytes > 0 && !dest) ||
      static_cast<const void*>(src) == static_cast<const void*>(dest))
    return Fail(ERROR_INVALID_PARAMETER);
  UINT cp = Resolve(codePage);
  if (!cp) return Fail(ERROR_INVALID_PARAMETER);
  size_t n = 0;
  if (srcChars == -1) {
    while (src[n]) ++n;
    ++n;
  } else {
    n = static_cast<size_t>(srcChars);
  }
  std::u16string_view in(src, n);
  std::string out;
  if (cp == CP_UTF8) {
    if (flags & ~WC_ERR_INVALID_CHARS) return Fail(ERROR_INVALID_FLAGS);
    if (defaultChar || usedDefaultChar) return Fail(ERROR_INVALID_PARAMETER);
    // Checked before converting, because ToUtf8 would replace the lone half and leave no trace of
    // it.
    if ((flags & WC_ERR_INVALID_CHARS) && HasLoneSurrogate(in)) return Fail(ERROR_NO_UNICODE_TRANSLATION);
    out = zu::ToUtf8(in);
  } else {
    if (flags & ~WC_NO_BEST_FIT_CHARS) return Fail(ERROR_INVALID_FLAGS);
    bool used = false;
    // Best fit is on unless the flag turns it off, and only the first byte of the caller's default
    // is used.
    out = EncodeSingleByte(cp, in, !(flags & WC_NO_BEST_FIT_CHARS), defaultChar ? defaultChar[0] : '?', &used);
    if (usedDefaultChar) *usedDefaultChar = used ? TRUE : FALSE;
  }
  return Deliver(out, dest, destBytes);
}

namespace zu {

std::u16string Cp1252ToUtf16(std::string_view bytes) {
  std::u16string out;
  DecodeSingleByte(kAnsi, bytes, false, out);
  return out;
}

std::string Utf16ToCp1252(std::u16string_view text, bool* usedDefault) {
  return EncodeSingleByte(kAnsi, text, true, '?', usedDefault);
}

std::string Utf16ToLeBytes(std::u16string_view text) {
  std::string out(text.size() * 2, '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    // Shifts and masks fix the byte order whatever the host's: U+20AC becomes AC 20.
    out[2 * i] = static_cast<char>(text[i] & 0xFF);
    out[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  return out;
}

std::u16string LeBytesToUtf16(const void* bytes, size_t size) {
  if (!bytes) return {};
  const auto* b = static_cast<const unsigned char*>(bytes);
  // The division drops an odd last byte, so five bytes give two units.
  std::u16string out(size / 2, u'\0');
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char16_t>(b[2 * i] | (b[2 * i + 1] << 8));
  return out;
}

}  // namespace zu
