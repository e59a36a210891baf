/*
 * Classifies, folds and compares UTF-16 units, mostly through the generated two-stage tables. The
 * isw functions test class bits through Is, while towupper, towlower and iswxdigit work on ASCII
 * ranges alone. The invariant functions and CompareNoCase share the table mapping of one unit to
 * one unit, so folding never changes a string's length.
 */
#include "platform/base/WideCType.h"

#include <algorithm>

#include "platform/base/UnicodeTables.h"

using namespace zu::tables;

namespace {

int Is(WCHAR c, uint8_t bits) {
  return (ClassOf(c) & bits) != 0 ? 1 : 0;
}

}  // namespace

int iswalpha(WCHAR c) {
  return Is(c, kAlpha);
}
int iswdigit(WCHAR c) {
  return Is(c, kDigit);
}
int iswalnum(WCHAR c) {
  return Is(c, kAlpha | kDigit);
}
int iswspace(WCHAR c) {
  return Is(c, kSpace);
}
int iswupper(WCHAR c) {
  return Is(c, kUpper);
}
int iswlower(WCHAR c) {
  return Is(c, kLower);
}
int iswpunct(WCHAR c) {
  return Is(c, kPunct);
}
int iswcntrl(WCHAR c) {
  return Is(c, kCntrl);
}
int iswprint(WCHAR c) {
  return Is(c, kPrint);
}
int iswxdigit(WCHAR c) {
  // Tested by range because the digit class also holds the digits of other scripts, which are not
  // hexadecimal.
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') ? 1 : 0;
}

WCHAR towupper(WCHAR c) {
  return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - 0x20) : c;
}
WCHAR towlower(WCHAR c) {
  return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c + 0x20) : c;
}

namespace zu {

WCHAR ToUpperInvariant(WCHAR c) {
  return UpperOf(c);
}
WCHAR ToLowerInvariant(WCHAR c) {
  return LowerOf(c);
}

std::u16string ToUpperInvariant(std::u16string_view s) {
  std::u16string out(s);
  ToUpperInvariantInPlace(out.data(), out.size());
  return out;
}

std::u16string ToLowerInvariant(std::u16string_view s) {
  std::u16string out(s);
  ToLowerInvariantInPlace(out.data(), out.size());
  return out;
}

void ToUpperInvariantInPlace(WCHAR* s, size_t count) {
  for (size_t i = 0; i < count; ++i) s[i] = UpperOf(s[i]);
}

void ToLowerInvariantInPlace(WCHAR* s, size_t count) {
  for (size_t i = 0; i < count; ++i) s[i] = LowerOf(s[i]);
}

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    WCHAR x = UpperOf(a[i]), y = UpperOf(b[i]);
    // The first differing folded unit decides, by its numeric value and not by any language's
    // order. When one text is a prefix of the other, the shorter sorts first.
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  // Folding keeps lengths, so texts of different length cannot be equal and need no comparison.
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

int DecimalDigitValue(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c < 0x80 || !(ClassOf(c) & kDigit)) return -1;
  const uint16_t* end = kDigitZeros + kDigitZeroCount;
  // Finds the first zero above `c`, so the entry before it is the nearest zero at or below. For
  // U+0663 that is U+0660, which gives 3.
  const uint16_t* it = std::upper_bound(kDigitZeros, end, c);
  if (it == kDigitZeros) return -1;
  int v = c - *(it - 1);
  return v <= 9 ? v : -1;
}

}  // namespace zu
