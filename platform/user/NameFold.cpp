/*
 * Upper-cases a name one UTF-16 unit at a time by fixed ranges, with no locale involved, so the
 * result keeps the input's length and two folded names compare by plain equality.
 */
#include "platform/user/NameFold.h"

namespace zu::user {
namespace {

char16_t Upper(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
  if (c < 0x80) return c;
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<char16_t>(c - 0x20);
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
    // Latin Extended-A comes in upper/lower pairs; the pairs shift parity after U+0138 and again at U+0178.
    const bool evenLower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // In these ranges the even unit is the lower one: 0x13A becomes 0x139, whereas 0x101 below
    // becomes 0x100.
    if (evenLower) return (c & 1) ? c : static_cast<char16_t>(c - 1);
    if (c == 0x178) return c;
    return (c & 1) ? static_cast<char16_t>(c - 1) : c;
  }
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 0x20);
  // Final sigma shares its capital with 0x3C3; subtracting 0x20 would give 0x3A2 instead.
  if (c == 0x3C2) return 0x3A3;
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
  return c;
}

}  // namespace

std::u16string FoldName(std::u16string_view name) {
  std::u16string out(name);
  for (char16_t& c : out) c = Upper(c);
  return out;
}

}  // namespace zu::user
