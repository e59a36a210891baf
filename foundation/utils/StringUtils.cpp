/*
 * Text helpers for prefixes, UTF-8 conversion, splitting, replacing, GUIDs, URL escaping and
 * case-blind search. The conversions from raw pointers do the work, and the overloads for string
 * objects call them with an explicit length. Conversion and splitting catch a failed allocation:
 * the first then gives an empty result, the second an error code. The GUID parser is built from
 * small scanners that move a shared pointer forward and stop at the first mismatch.
 */
#include "foundation/utils/StringUtils.h"

#include "platform/base/WideText.h"
#include "platform/base/WinError.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace ZuUtils {
namespace {

// The byte or unit count a conversion reads: -1 takes the text with its zero; other negatives are refused.
bool ConversionLength(INT length, std::size_t textLength, std::size_t& count) {
  if (length == -1) {
    // Leaves room for the added zero, so the count still fits the int the Windows calls take.
    // "abc" with -1 gives 4.
    if (textLength >= static_cast<std::size_t>(INT_MAX)) return false;
    count = textLength + 1;
    return true;
  }
  if (length < 0) return false;
  count = static_cast<std::size_t>(length);
  return true;
}

template <typename String>
void DropOneTerminator(String& text) {
  // The zero counted for a length of -1 is converted like a character and comes back at the end.
  // Only one is removed, so further zeros inside the counted text survive.
  if (!text.empty() && text.back() == 0) text.pop_back();
}

bool IsUrlSafe(WCHAR c) {
  static constexpr char16_t kMarks[] = u"-_.!*'()";
  // The array size includes the closing zero; the -1 keeps a zero character from matching.
  // Whatever iswalnum accepts is left unescaped.
  return iswalnum(c) || std::char_traits<char16_t>::find(kMarks, sizeof(kMarks) / sizeof(kMarks[0]) - 1, c);
}

void AppendEscapedUtf8(std::u16string& out, std::u16string_view character) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  // One character may give several bytes, each written as its high and low hex digit: U+20AC
  // becomes E2 82 AC and so "%E2%82%AC".
  for (unsigned char byte : zu::ToUtf8(character)) {  // a lone surrogate comes out as U+FFFD
    out += u'%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
  }
}

int HexValue(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// One "%<width>x" field as the C library's scanner reads it: white space skipped, then 1 to width digits.
bool ScanHex(const WCHAR*& p, int width, DWORD& value) {
  while (*p != 0 && iswspace(*p)) ++p;
  value = 0;
  int digits = 0;
  // Each digit shifts the value by 4 bits: "1a2-" with width 4 gives 0x1A2 and leaves p on the
  // dash. The widest field used is 8 digits, which just fills a DWORD.
  for (int d; digits < width && (d = HexValue(*p)) >= 0; ++digits, ++p) value = (value << 4) | static_cast<DWORD>(d);
  return digits > 0;
}

bool ScanLiteral(const WCHAR*& p, WCHAR c) {
  if (*p != c) return false;
  ++p;
  return true;
}

}  // namespace

bool CStringUtils::StartsWith(const std::u16string& text, const std::u16string& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool CStringUtils::EndsWith(const std::u16string& text, const std::u16string& suffix) {
  // The size test comes first, because the subtraction would wrap around for a suffix longer than
  // the text.
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::u16string CStringUtils::MultiByteToWide(const char* text, INT length) {
  std::u16string result;
  if (text == nullptr) return result;
  std::size_t count = 0;
  // The text is measured only for -1; with an explicit length it need not end in a zero.
  if (!ConversionLength(length, length == -1 ? std::strlen(text) : 0, count) || count == 0) return result;
  try {
    // The copy is zero-filled and read from the text only up to its zero, so a length beyond the text
    // converts zeros instead of reading past it.
    std::string copy(count + 1, '\0');
    std::memcpy(copy.data(), text, strnlen(text, count));
    const int bytes = static_cast<int>(count);
    // The first call only measures; the second writes into a string of that size.
    const int needed = MultiByteToWideChar(CP_UTF8, 0, copy.data(), bytes, nullptr, 0);
    if (needed <= 0) return result;
    result.resize(static_cast<std::size_t>(needed));
    const int written = MultiByteToWideChar(CP_UTF8, 0, copy.data(), bytes, result.data(), needed);
    result.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    DropOneTerminator(result);
  } catch (const std::bad_alloc&) {
    result.clear();
  }
  return result;
}

std::string CStringUtils::WideToMultiByte(const WCHAR* text, INT length) {
  std::string result;
  if (text == nullptr) return result;
  std::size_t count = 0;
  if (!ConversionLength(length, length == -1 ? wcslen(text) : 0, count) || count == 0) return result;
  try {
    std::u16string copy(count + 1, u'\0');
    // The length is in units but memcpy counts bytes. As in the other direction, the copy stops at
    // the text's own zero and the rest stays zero.
    std::memcpy(copy.data(), text, wcsnlen(text, count) * sizeof(WCHAR));
    const int units = static_cast<int>(count);
    const int needed = WideCharToMultiByte(CP_UTF8, 0, copy.data(), units, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return result;
    result.resize(static_cast<std::size_t>(needed));
    const int written =
        WideCharToMultiByte(CP_UTF8, 0, copy.data(), units, result.data(), needed, nullptr, nullptr);
    result.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    DropOneTerminator(result);
  } catch (const std::bad_alloc&) {
    result.clear();
  }
  return result;
}

std::u16string CStringUtils::MultiByteToWide(const std::string& text) {
  // Without this limit the cast could give a negative length, and -1 has a meaning of its own.
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return {};
  return MultiByteToWide(text.c_str(), static_cast<INT>(text.size()));
}

std::string CStringUtils::WideToMultiByte(const std::u16string& text) {
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return {};
  return WideToMultiByte(text.c_str(), static_cast<INT>(text.size()));
}

std::u16string CStringUtils::TrimLeft(const std::u16string& text) {
  const std::size_t first = text.find_first_not_of(u" \t\n\r\f\v");
  return first == std::u16string::npos ? std::u16string() : text.substr(first);
}

HRESULT CStringUtils::Split(const std::u16string& text, const std::u16string& delimiters,
                            std::vector<std::u16string>& items) {
  items.clear();
  if (text.empty()) return S_OK;
  try {
    if (delimiters.empty()) {
      items.push_back(text);
      return S_OK;
    }
    std::u16string copy = text;  // the tokenizer writes into its string
    WCHAR* context = nullptr;
    // Runs of delimiters count as one, so "a;;b" split at ";" gives "a" and "b" with no empty item
    // between. The context pointer carries the position from call to call.
    for (WCHAR* token = wcstok_s(copy.data(), delimiters.c_str(), &context); token != nullptr;
         token = wcstok_s(nullptr, delimiters.c_str(), &context))
      items.emplace_back(token);
  } catch (const std::bad_alloc&) {
    // Items gathered before the failure stay in the vector.
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
  return S_OK;
}

std::u16string CStringUtils::ReplaceAll(const std::u16string& text, const std::u16string& search,
                                        const std::u16string& replacement) {
  // An empty search text would match at each position without moving forward, and the loop would
  // not end.
  if (text.empty() || search.empty()) return text;
  std::u16string result;
  std::size_t from = 0;
  // The search goes on behind the match in the original text, so inserted text is not searched
  // again: replacing "aa" by "a" in "aaa" gives "aa".
  for (std::size_t at; (at = text.find(search, from)) != std::u16string::npos; from = at + search.size()) {
    result.append(text, from, at - from);
    result += replacement;
  }
  result.append(text, from, std::u16string::npos);
  return result;
}

bool CStringUtils::StringToGuid(const std::u16string& text, GUID& guid) {
  if (text.empty()) return false;
  // "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}": the closing brace is never reached by the scan.
  const WCHAR* p = text.c_str();
  DWORD data1 = 0, data2 = 0, data3 = 0, bytes[8] = {};
  // The || chain fixes the reading order, since each scanner starts where the previous one
  // stopped.
  if (!ScanLiteral(p, u'{') || !ScanHex(p, 8, data1) || !ScanLiteral(p, u'-') || !ScanHex(p, 4, data2) ||
      !ScanLiteral(p, u'-') || !ScanHex(p, 4, data3) || !ScanLiteral(p, u'-') || !ScanHex(p, 2, bytes[0]) ||
      !ScanHex(p, 2, bytes[1]) || !ScanLiteral(p, u'-'))
    return false;
  for (int i = 2; i < 8; ++i)
    if (!ScanHex(p, 2, bytes[i])) return false;
  // Written only after all fields were read, so a failed parse leaves guid as it was.
  guid.Data1 = data1;
  guid.Data2 = static_cast<WORD>(data2);
  guid.Data3 = static_cast<WORD>(data3);
  for (int i = 0; i < 8; ++i) guid.Data4[i] = static_cast<BYTE>(bytes[i]);
  return true;
}

bool CStringUtils::GuidToString(const GUID& guid, std::u16string& text) {
  // The text has 38 characters: 32 digits, 4 dashes and 2 braces; the last place is for the zero.
  WCHAR buffer[39] = {};
  swprintf_s(buffer, 39, u"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2, guid.Data3,
             guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
             guid.Data4[6], guid.Data4[7]);
  text = buffer;
  return true;
}

std::u16string CStringUtils::UrlEscape(const std::u16string& text) {
  std::u16string result;
  const std::u16string_view view(text.c_str());  // up to the first zero
  for (std::size_t i = 0; i < view.size(); ++i) {
    const WCHAR c = view[i];
    if (IsUrlSafe(c)) {
      result += c;
      continue;
    }
    // Both halves of a surrogate pair must be converted together to give one four-byte character:
    // D83D DE00 becomes "%F0%9F%98%80". The index then skips the second half.
    const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < view.size() && view[i + 1] >= 0xDC00 &&
                      view[i + 1] <= 0xDFFF;
    AppendEscapedUtf8(result, view.substr(i, pair ? 2 : 1));
    if (pair) ++i;
  }
  return result;
}

std::size_t CStringUtils::FindNoCase(const std::u16string& text, const std::u16string& search, std::size_t start,
                                     std::size_t length) {
  // length limits how much of the search text is compared, not how much of text is searched.
  const std::size_t count = std::min(length, search.size());
  // start is tested first, so the subtraction cannot wrap.
  if (start > text.size() || count > text.size() - start) return std::u16string::npos;
  const auto same = [](WCHAR a, WCHAR b) { return towupper(a) == towupper(b); };
  // One past the last position where count units still fit: 5 units of text and a count of 2 allow
  // starts 0 to 3.
  const auto end = text.begin() + static_cast<std::ptrdiff_t>(text.size() - count + 1);
  for (auto at = text.begin() + static_cast<std::ptrdiff_t>(start); at != end; ++at)
    if (std::equal(search.begin(), search.begin() + static_cast<std::ptrdiff_t>(count), at, same))
      return static_cast<std::size_t>(at - text.begin());
  return std::u16string::npos;
}

void CStringUtils::MakeLower(std::u16string& text) {
  // Works unit by unit in place, so the length stays the same.
  for (WCHAR& c : text) c = towlower(c);
}

}  // namespace ZuUtils
