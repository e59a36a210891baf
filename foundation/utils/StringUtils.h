#pragma once
// Text operations shared by the subsystems. Wide strings are UTF-16; narrow strings hold UTF-8.
#include "platform/base/WinTypes.h"

#include <cstddef>
#include <string>
#include <vector>

namespace ZuUtils {

class CStringUtils {
 public:
  CStringUtils() = delete;

  // Exact, case-sensitive; an empty prefix or suffix matches every text.
  static bool StartsWith(const std::u16string& text, const std::u16string& prefix);
  static bool EndsWith(const std::u16string& text, const std::u16string& suffix);

  // UTF-8 to UTF-16 and back. A null text gives the empty string; -1 converts up to the text's zero. An explicit
  // length must not exceed the text's own length: the text is read only up to its zero, never beyond. Failures
  // give the empty string; invalid sequences become U+FFFD.
  static std::u16string MultiByteToWide(const char* text, INT length = -1);
  static std::string WideToMultiByte(const WCHAR* text, INT length = -1);
  static std::u16string MultiByteToWide(const std::string& text);
  static std::string WideToMultiByte(const std::u16string& text);

  // Drops leading space, tab, line feed, carriage return, form feed and vertical tab (no other white space).
  static std::u16string TrimLeft(const std::u16string& text);

  // The non-empty runs of characters outside the delimiter set, in order. The list is emptied first; an empty
  // delimiter set gives the whole text as one item. E_OUTOFMEMORY or E_FAIL leave the items found so far.
  static HRESULT Split(const std::u16string& text, const std::u16string& delimiters,
                       std::vector<std::u16string>& items);

  // Every non-overlapping occurrence, left to right; an empty search text changes nothing.
  static std::u16string ReplaceAll(const std::u16string& text, const std::u16string& search,
                                   const std::u16string& replacement);

  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in either letter case; false (and the GUID untouched) otherwise.
  static bool StringToGuid(const std::u16string& text, GUID& guid);
  // Upper case, in braces, always 38 characters; always true.
  static bool GuidToString(const GUID& guid, std::u16string& text);

  // Letters (also outside ASCII), digits and "-_.!*'()" stay; every other character becomes its UTF-8 bytes as
  // "%XX" (upper-case hexadecimal). Stops at the first zero.
  static std::u16string UrlEscape(const std::u16string& text);

  // Position of the first case-insensitive occurrence, at or after start, of the search text's first length
  // characters (a longer length means the whole search text); npos when there is none.
  static std::size_t FindNoCase(const std::u16string& text, const std::u16string& search, std::size_t start,
                                std::size_t length);

  // Lower-cases each UTF-16 unit in place (towlower of the current C locale).
  static void MakeLower(std::u16string& text);
};

}  // namespace ZuUtils
