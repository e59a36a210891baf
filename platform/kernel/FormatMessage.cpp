/*
 * Builds a message in steps: FormatMessageW picks the template, collects as many arguments as its
 * highest insert number asks for, and passes both to Expand, whose result Store hands to the
 * caller. MaxInsert and Expand both recognise inserts through ParseInsert, so they agree on
 * numbering. Failures set the last error and return 0; success returns the length without the
 * terminator.
 */
#include "platform/kernel/FormatMessage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/Utf.h"
#include "platform/base/WinError.h"
#include "platform/kernel/Memory.h"
#include "platform/kernel/SystemMessages.h"

namespace {

// An insert number has at most two digits, so 99 is the highest.
constexpr DWORD kMaxInsert = 99;

DWORD Fail(DWORD err) {
  SetLastError(err);
  return 0;
}

bool EnglishOrNeutral(DWORD lang) {
  WORD primary = PRIMARYLANGID(static_cast<WORD>(lang));
  return lang <= 0xFFFF && (primary == LANG_NEUTRAL || primary == LANG_ENGLISH);
}

// An insert's optional "!fmt!" in printf terms, split into its parts.
struct Spec {
  std::string flags;        // "-+ 0#" and width/precision as written
  bool wide64 = false;      // I64 / ll
  bool narrowText = false;  // h or S/C: narrow string or character
  char conv = 's';
};

// Reads flags, width and precision, size prefix and conversion, in that order: "-08I64x" gives
// flags "-08", wide64 and 'x'. The prefixes l and w are accepted but change nothing.
bool ParseSpec(const std::u16string& f, Spec& s) {
  size_t i = 0;
  while (i < f.size() && std::strchr("-+ 0#", static_cast<char>(f[i])) && f[i] < 0x80) s.flags += static_cast<char>(f[i++]);
  while (i < f.size() && ((f[i] >= u'0' && f[i] <= u'9') || f[i] == u'.')) s.flags += static_cast<char>(f[i++]);
  if (f.compare(i, 3, u"I64") == 0) {
    s.wide64 = true;
    i += 3;
  } else if (f.compare(i, 2, u"ll") == 0) {
    s.wide64 = true;
    i += 2;
  } else if (i < f.size() && (f[i] == u'h' || f[i] == u'l' || f[i] == u'w')) {
    s.narrowText = f[i] == u'h';
    ++i;
  }
  // Exactly one character, the conversion, must be left; a missing one or trailing text is
  // refused.
  if (i + 1 != f.size()) return false;
  char c = static_cast<char>(f[i]);
  // The range test is needed because the cast keeps only the low byte: U+0173 would otherwise pass
  // as 's'.
  if (!std::strchr("sScCdiuxXop", c) || f[i] >= 0x80) return false;
  if (c == 'S' || c == 'C') s.narrowText = true;
  s.conv = static_cast<char>(c == 'S' ? 's' : c == 'C' ? 'c' : c);
  return true;
}

// Width and precision of a text insert, as printf would apply them.
std::u16string Pad(std::u16string text, const std::string& flags) {
  bool left = flags.find('-') != std::string::npos;
  size_t dot = flags.find('.');
  std::string digits = flags.substr(0, dot);
  // Drops the flag characters before the width, so "-010" leaves "10"; text is padded with blanks
  // even when the 0 flag is given.
  digits.erase(0, digits.find_first_of("123456789") == std::string::npos ? digits.size()
                                                                         : digits.find_first_of("123456789"));
  size_t width = digits.empty() ? 0 : std::stoul(digits);
  if (dot != std::string::npos) {
    std::string p = flags.substr(dot + 1);
    size_t precision = p.empty() ? 0 : std::stoul(p);
    // Precision cuts before width pads: "abcdef" with "-10.3" becomes "abc" followed by seven
    // blanks.
    if (text.size() > precision) text.resize(precision);
  }
  if (text.size() < width) text.insert(left ? text.end() : text.begin(), width - text.size(), u' ');
  return text;
}

// The value is an untyped machine word, and the spec alone decides whether it is a string pointer,
// a character or a number. A text insert must therefore really be given a pointer of the matching
// width.
std::u16string FormatInsert(DWORD_PTR value, const Spec& s) {
  if (s.conv == 's') {
    if (!value) return Pad(u"(null)", s.flags);
    std::u16string t = s.narrowText ? zu::ToUtf16(reinterpret_cast<const char*>(value))
                                    : std::u16string(reinterpret_cast<const char16_t*>(value));
    return Pad(t, s.flags);
  }
  if (s.conv == 'c') return Pad(std::u16string(1, static_cast<char16_t>(value & (s.narrowText ? 0xFF : 0xFFFF))), s.flags);
  char buf[80];
  std::string fmt = "%" + s.flags;
  if (s.conv == 'p') {
    // Pointers ignore flags and width and take 16 upper-case digits: 0x1F gives 000000000000001F.
    std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(value));
  } else if (s.wide64) {
    fmt += std::string("ll") + s.conv;
    std::snprintf(buf, sizeof buf, fmt.c_str(), static_cast<long long>(value));
  } else {
    fmt += s.conv;
    // Only the low 32 bits count, matching the int that the format expects: 0xFFFFFFFF with d
    // prints -1.
    std::snprintf(buf, sizeof buf, fmt.c_str(), static_cast<int>(static_cast<DWORD>(value)));
  }
  return zu::ToUtf16(buf);
}

// Parses "%n" or "%nn" with its optional "!fmt!" at text[i] (just after '%'); returns false if it is no insert.
bool ParseInsert(const std::u16string& text, size_t& i, DWORD& index, std::u16string& fmt) {
  // The first digit must be 1 to 9, so "%0" is left to Expand as the end mark. "%123" is insert 12
  // followed by a literal 3. On false, i is unchanged.
  if (i >= text.size() || text[i] < u'1' || text[i] > u'9') return false;
  index = text[i++] - u'0';
  if (i < text.size() && text[i] >= u'0' && text[i] <= u'9') index = index * 10 + (text[i++] - u'0');
  fmt = u"s";
  if (i < text.size() && text[i] == u'!') {
    size_t end = text.find(u'!', i + 1);
    // Without a closing '!' the mark stays ordinary text: "%1!" prints the argument and then "!".
    if (end != std::u16string::npos) {
      fmt = text.substr(i + 1, end - i - 1);
      i = end + 1;
    }
  }
  return true;
}

DWORD MaxInsert(const std::u16string& text) {
  DWORD max = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'%') continue;
    size_t j = i + 1;
    DWORD index;
    std::u16string fmt;
    if (ParseInsert(text, j, index, fmt)) {
      max = std::max(max, index);
      // The loop's own increment then lands just after the insert.
      i = j - 1;
    } else {
      ++i;  // an escape such as %% takes the next character with it
    }
  }
  return max;
}

// Expands escapes and inserts; returns 0 or the error.
DWORD Expand(const std::u16string& text, DWORD flags, const std::vector<DWORD_PTR>& args, std::u16string& out) {
  bool ignoreInserts = (flags & FORMAT_MESSAGE_IGNORE_INSERTS) != 0;
  // Any bit of the width mask turns joining on.
  bool joinLines = (flags & FORMAT_MESSAGE_MAX_WIDTH_MASK) != 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      // When joining, "\r\n" gives one blank: the \r is skipped because \n follows, and the \n
      // writes it. A lone \r or \n gives one too, while "%n" still breaks the line.
      if (!joinLines) out += c;
      else if (c == u'\n' || i + 1 >= text.size() || text[i + 1] != u'\n') out += u' ';
      continue;
    }
    if (c != u'%') {
      out += c;
      continue;
    }
    size_t start = i;
    size_t j = i + 1;
    DWORD index;
    std::u16string fmt;
    if (ParseInsert(text, j, index, fmt)) {
      i = j - 1;
      // The insert is copied as written, with its "!fmt!"; escapes such as "%n" are still
      // expanded.
      if (ignoreInserts) {
        out += text.substr(start, j - start);
        continue;
      }
      Spec spec;
      if (index > args.size() || !ParseSpec(fmt, spec)) return ERROR_INVALID_PARAMETER;
      out += FormatInsert(args[index - 1], spec);
      continue;
    }
    // A single '%' at the very end is dropped.
    if (j >= text.size()) break;
    i = j;
    switch (text[j]) {
      // "%0" ends the message here, successfully, and any text after it is left out.
      case u'0': return 0;
      case u'n': out += u"\r\n"; break;
      case u'r': out += u'\r'; break;
      case u't': out += u'\t'; break;
      default: out += text[j]; break;  // "%%", "%.", "%!", "% " and the like give the character
    }
  }
  return 0;
}

DWORD Store(const std::u16string& out, DWORD flags, LPWSTR lpBuffer, DWORD nSize) {
  if (!lpBuffer) return Fail(ERROR_INVALID_PARAMETER);
  size_t chars = out.size() + 1;
  // In this mode lpBuffer is really the address of a pointer, and nSize is a minimum: a text of 5
  // characters takes 6 units with nSize 0, but 100 with nSize 100. The caller frees the block with
  // LocalFree.
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    auto* block = static_cast<WCHAR*>(LocalAlloc(LMEM_FIXED, std::max<size_t>(chars, nSize) * sizeof(WCHAR)));
    if (!block) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    std::memcpy(block, out.c_str(), chars * sizeof(WCHAR));
    *reinterpret_cast<LPWSTR*>(lpBuffer) = block;
  } else {
    if (chars > nSize) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(lpBuffer, out.c_str(), chars * sizeof(WCHAR));
  }
  return static_cast<DWORD>(out.size());
}

}  // namespace

DWORD FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPWSTR lpBuffer,
                     DWORD nSize, va_list* Arguments) {
  std::u16string text;
  // The caller's string wins when the flag for the system table is set too.
  if (dwFlags & FORMAT_MESSAGE_FROM_STRING) {
    if (!lpSource) return Fail(ERROR_INVALID_PARAMETER);
    text = static_cast<const char16_t*>(lpSource);
  } else if (dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) {
    if (!EnglishOrNeutral(dwLanguageId)) return Fail(ERROR_RESOURCE_LANG_NOT_FOUND);
    const char16_t* t = zu::kernel::detail::SystemMessageText(dwMessageId);
    // An HRESULT that wraps a Win32 code is looked up again by its low half: 0x80070005 becomes 5.
    if (!t && (dwMessageId & 0xFFFF0000u) == 0x80070000u) t = zu::kernel::detail::SystemMessageText(dwMessageId & 0xFFFF);
    if (!t) return Fail(ERROR_MR_MID_NOT_FOUND);
    text = t;
  } else if (dwFlags & FORMAT_MESSAGE_FROM_HMODULE) {
    return Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
  } else {
    return Fail(ERROR_INVALID_PARAMETER);
  }

  std::vector<DWORD_PTR> args;
  if (!(dwFlags & FORMAT_MESSAGE_IGNORE_INSERTS)) {
    // Neither form of argument list carries its length, so the template decides how many values
    // are read; the caller must supply that many.
    DWORD needed = std::min(MaxInsert(text), kMaxInsert);
    if (needed > 0 && !Arguments) return Fail(ERROR_INVALID_PARAMETER);
    if (needed > 0 && (dwFlags & FORMAT_MESSAGE_ARGUMENT_ARRAY)) {
      const auto* array = reinterpret_cast<const DWORD_PTR*>(Arguments);
      args.assign(array, array + needed);
    } else if (needed > 0) {
      va_list ap;
      // Reading from a copy leaves the caller's own list where it was.
      va_copy(ap, *Arguments);
      for (DWORD i = 0; i < needed; ++i) args.push_back(va_arg(ap, DWORD_PTR));
      va_end(ap);
    }
  }
  std::u16string out;
  if (DWORD err = Expand(text, dwFlags, args, out)) return Fail(err);
  return Store(out, dwFlags, lpBuffer, nSize);
}
