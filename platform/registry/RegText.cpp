/*
 * Translates between registry data and text: rooted key paths, command arguments, plain output and
 * the export form. Writing and reading an export mirror each other, FormatExportText building its
 * lines through FormatValueLine and FormatData, and ParseExportText taking them apart through
 * ParseSection, ParseValueLine and ParseData. FormatData uses a readable form only when ParseData
 * would rebuild exactly the same bytes from it, and falls back to hexadecimal with the type number
 * otherwise. A change to one side therefore needs the matching change on the other.
 */
#include "platform/registry/RegText.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/base/Utf.h"
#include "platform/registry/KeyName.h"

namespace zu::reg {
namespace {

// Must be the first line of an export that is neither blank nor a comment.
constexpr std::string_view kHeader = "ZuRegistry 1";

struct RootEntry {
  const char16_t* shortName;
  const char16_t* longName;
  // The handle's number, equal to the one Predefined in KeyTable.cpp recognises.
  ULONG_PTR value;
};
constexpr RootEntry kRoots[] = {
    {u"HKCR", u"HKEY_CLASSES_ROOT", 0x80000000u},
    {u"HKCU", u"HKEY_CURRENT_USER", 0x80000001u},
    {u"HKLM", u"HKEY_LOCAL_MACHINE", 0x80000002u},
    {u"HKU", u"HKEY_USERS", 0x80000003u},
};

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// Text that survives the trip through UTF-8 and a quoted string unchanged.
bool IsPlain(std::u16string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    // A line break inside a name or string would split its line in the export.
    if (c < 0x20 || c == 0x7F) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      // A surrogate without its partner has no valid UTF-8 form; a proper pair is stepped over as
      // two units.
      if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

// An odd last byte is dropped: 5 bytes give 2 units. Callers that must not lose it check the size
// first.
std::u16string Units(const std::vector<BYTE>& data) {
  std::u16string s(data.size() / 2, u'\0');
  if (!s.empty()) std::memcpy(s.data(), data.data(), s.size() * 2);
  return s;
}

std::vector<BYTE> ToBytes(std::u16string_view s) {
  std::vector<BYTE> out(s.size() * 2);
  if (!s.empty()) std::memcpy(out.data(), s.data(), out.size());
  return out;
}

// Escaping byte by byte is enough, since in UTF-8 the bytes of a longer sequence are never a
// backslash or a quote. C:\a becomes "C:\\a" with its quotes.
std::string Quote(std::u16string_view s) {
  std::string out = "\"";
  for (char c : ToUtf8(s)) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

std::string Hex(const std::vector<BYTE>& data, const char* sep) {
  std::string out;
  char buf[4];
  for (size_t i = 0; i < data.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02x", data[i]);
    if (i) out += sep;
    out += buf;
  }
  return out;
}

// Reads sizeof(T) bytes without checking, so callers compare the size first. The bytes 78 56 34 12
// give 0x12345678.
template <class T>
T LittleEndian(const std::vector<BYTE>& data) {
  T v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<T>(data[i]) << (8 * i);
  return v;
}

// The reverse of LittleEndian, independent of the machine's byte order.
template <class T>
std::vector<BYTE> LittleEndianBytes(T v) {
  std::vector<BYTE> out(sizeof(T));
  for (size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<BYTE>(v >> (8 * i));
  return out;
}

// A string of one terminator and no other NUL: its text; otherwise false.
bool SingleString(const std::vector<BYTE>& data, std::u16string& text) {
  // Anything that Terminated would not rebuild byte for byte is refused: an odd size, a missing
  // terminator or a second one. Two zero bytes are the empty string.
  if (data.size() < 2 || data.size() % 2) return false;
  std::u16string s = Units(data);
  if (s.back() != 0) return false;
  s.pop_back();
  if (s.find(u'\0') != std::u16string::npos || !IsPlain(s)) return false;
  text = std::move(s);
  return true;
}

// Non-empty items, each terminated, and the closing terminator (a lone terminator is the empty list).
bool StringList(const std::vector<BYTE>& data, std::vector<std::u16string>& items) {
  if (data.size() < 2 || data.size() % 2) return false;
  std::u16string s = Units(data);
  items.clear();
  if (s.size() == 1) return s[0] == 0;
  // Two lone terminators are refused as well, because the empty list is written back with just
  // one.
  if (s.size() < 3 || s[s.size() - 1] != 0 || s[s.size() - 2] != 0) return false;
  size_t start = 0;
  // Units a 0 b 0 0: "a" moves start to 2, "b" to 4, and the loop ends at the closing terminator.
  // As the last two units are 0, find succeeds on every round.
  while (start < s.size() - 1) {
    size_t end = s.find(u'\0', start);
    // An empty item, as in a 0 0 0, could not be told from the end of the list.
    if (end == start) return false;
    std::u16string item = s.substr(start, end - start);
    if (!IsPlain(item)) return false;
    items.push_back(std::move(item));
    start = end + 1;
  }
  return true;
}

bool ParseUnsigned(const std::string& text, unsigned long long max, unsigned long long& value) {
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  // "0x" alone is not taken as hexadecimal; it is then read as decimal, stops at the x and is
  // refused.
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  // On overflow strtoull returns the largest value, which is also a valid input; only errno tells
  // them apart, so it is cleared first. The explicit base 10 makes "010" ten, not eight.
  errno = 0;
  char* end = nullptr;
  value = std::strtoull(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
  return errno == 0 && end && *end == 0 && end != text.c_str() + (hex ? 2 : 0) && value <= max;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hexadecimal byte pairs; `separators` may stand between pairs.
bool ParseHexBytes(std::string_view text, std::string_view separators, std::vector<BYTE>& out) {
  out.clear();
  // The first digit of a pair, or -1 between pairs.
  int high = -1;
  for (char c : text) {
    int d = HexDigit(c);
    if (d < 0) {
      // A separator inside a pair is refused: "0a,ff" and "0aff" both give 0a ff, but "0,aff"
      // fails.
      if (high >= 0 || separators.find(c) == std::string_view::npos) return false;
      continue;
    }
    if (high < 0) {
      high = d;
    } else {
      out.push_back(static_cast<BYTE>(high * 16 + d));
      high = -1;
    }
  }
  // A digit left without its partner fails; empty text is valid and gives no bytes.
  return high < 0;
}

bool Utf16FromUtf8(std::string_view utf8, std::u16string& out) {
  out = ToUtf16(utf8);
  // Text that does not come back byte for byte is refused, so input is not altered silently.
  return ToUtf8(out) == utf8;
}

std::vector<BYTE> Terminated(std::u16string_view s) {
  std::vector<BYTE> out = ToBytes(s);
  // Two zero bytes are one UTF-16 terminator.
  out.insert(out.end(), {0, 0});
  return out;
}

// Reads the export file's tokens from one line.
class LineReader {
 public:
  // Keeps a view only, so the line must outlive the reader.
  explicit LineReader(std::string_view line) : m_line(line) {}
  bool AtEnd() const { return m_pos == m_line.size(); }
  // Moves on only when the token matches, which lets ParseData try one prefix after another at the
  // same position.
  bool Take(std::string_view token) {
    if (m_line.substr(m_pos, token.size()) != token) return false;
    m_pos += token.size();
    return true;
  }
  std::string_view Rest() const { return m_line.substr(m_pos); }
  std::string_view TakeRest() {
    std::string_view rest = Rest();
    m_pos = m_line.size();
    return rest;
  }
  // A quoted string with \\ and \" escapes.
  bool Quoted(std::u16string& out) {
    // A failure may leave the position in the middle of the string; callers give up the line then.
    if (!Take("\"")) return false;
    std::string raw;
    while (m_pos < m_line.size()) {
      char c = m_line[m_pos++];
      // Converted only at the closing quote, so a character of several bytes is never cut.
      if (c == '"') return Utf16FromUtf8(raw, out);
      if (c == '\\') {
        // Other escapes are errors, not literal text: a backslash before n fails.
        if (m_pos >= m_line.size() || (m_line[m_pos] != '\\' && m_line[m_pos] != '"')) return false;
        c = m_line[m_pos++];
      }
      raw.push_back(c);
    }
    return false;
  }

 private:
  std::string_view m_line;
  size_t m_pos = 0;
};

// 1 to `maxDigits` hexadecimal digits, the whole text.
bool ParseHexNumber(std::string_view text, size_t maxDigits, std::uint64_t& value) {
  // With at most 16 digits the value fits 64 bits, so the sum below cannot overflow.
  if (text.empty() || text.size() > maxDigits) return false;
  value = 0;
  for (char c : text) {
    int d = HexDigit(c);
    if (d < 0) return false;
    value = value * 16 + static_cast<std::uint64_t>(d);
  }
  return true;
}

// The data after "=", to the end of the line: false with `why` for anything malformed.
bool ParseData(LineReader& r, TextValue& v, std::string& why) {
  std::u16string text;
  std::uint64_t number = 0;
  // Each failure must set `why`, because ParseExportText goes by that text and not by the result.
  if (r.Take("-")) {
    v.remove = true;
  } else if (r.Rest().substr(0, 1) == "\"") {
    if (!r.Quoted(text)) return why = "bad string", false;
    v.type = REG_SZ;
    v.data = Terminated(text);
  } else if (r.Take("expand:")) {
    if (!r.Quoted(text)) return why = "bad string", false;
    v.type = REG_EXPAND_SZ;
    v.data = Terminated(text);
  } else if (r.Take("multi:")) {
    v.type = REG_MULTI_SZ;
    v.data.clear();
    // Nothing after "multi:" is the empty list. A comma at the end fails, since another quoted
    // item has to follow it.
    for (bool first = true; !r.AtEnd(); first = false) {
      if (!first && !r.Take(",")) return why = "bad list", false;
      // An empty item would read as the end of the list.
      if (!r.Quoted(text) || text.empty()) return why = "bad list item", false;
      std::vector<BYTE> item = Terminated(text);
      v.data.insert(v.data.end(), item.begin(), item.end());
    }
    v.data.insert(v.data.end(), {0, 0});
  } else if (r.Take("dword:")) {
    if (!ParseHexNumber(r.TakeRest(), 8, number)) return why = "bad dword", false;
    v.type = REG_DWORD;
    v.data = LittleEndianBytes(static_cast<std::uint32_t>(number));
  } else if (r.Take("qword:")) {
    if (!ParseHexNumber(r.TakeRest(), 16, number)) return why = "bad qword", false;
    v.type = REG_QWORD;
    v.data = LittleEndianBytes(number);
  } else if (r.Take("hex:")) {
    v.type = REG_BINARY;
    if (!ParseHexBytes(r.TakeRest(), ", ", v.data)) return why = "bad hexadecimal bytes", false;
  } else if (r.Take("hex(")) {
    std::string_view rest = r.TakeRest();
    // "hex(1):61,00" gives type 1 and the bytes 61 00. The type may be any 32-bit number, so data
    // of unknown types survives an export too.
    size_t close = rest.find("):");
    if (close == std::string_view::npos || !ParseHexNumber(rest.substr(0, close), 8, number))
      return why = "bad hex(type)", false;
    v.type = static_cast<DWORD>(number);
    if (!ParseHexBytes(rest.substr(close + 2), ", ", v.data)) return why = "bad hexadecimal bytes", false;
  } else {
    return why = "unknown data form", false;
  }
  // Catches a string or "-" followed by more, such as "a" x; the number and hexadecimal forms have
  // already taken the rest of the line.
  if (!r.AtEnd()) return why = "text after the data", false;
  return true;
}

// "[ROOT\path]" or "[-ROOT\path]".
bool ParseSection(std::string_view line, TextKey& key, std::string& why) {
  // The caller has checked both brackets and a length of at least 2.
  std::string_view inner = line.substr(1, line.size() - 2);
  key.remove = !inner.empty() && inner[0] == '-';
  if (key.remove) inner.remove_prefix(1);
  std::u16string path;
  if (!Utf16FromUtf8(inner, path)) return why = "the key is not UTF-8", false;
  if (!IsPlain(path)) return why = "control characters in a key name", false;
  if (!ParseKeyPath(path, key.root, key.path)) return why = "unknown root key", false;
  // The names serve only as a check; key.path keeps the text as written.
  std::vector<std::u16string> names;
  if (SplitKeyPath(key.path, names) != ERROR_SUCCESS) return why = "bad key path", false;
  // Refused while parsing, before any section of the file has been applied.
  if (key.remove && names.empty()) return why = "a root key cannot be deleted", false;
  return true;
}

bool ParseValueLine(std::string_view line, TextValue& v, std::string& why) {
  LineReader r(line);
  // Both @ and an empty quoted name stand for the default value.
  if (r.Take("@")) {
    v.name.clear();
  } else if (!r.Quoted(v.name)) {
    return why = "bad value name", false;
  }
  if (!IsPlain(v.name)) return why = "control characters in a value name", false;
  // Counted in UTF-16 units; a name of exactly the limit passes.
  if (v.name.size() > ZU_REG_MAX_VALUE_NAME) return why = "value name too long", false;
  if (!r.Take("=")) return why = "\"=\" expected", false;
  return ParseData(r, v, why);
}

// Also takes the carriage return off lines that end in CR LF.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

}  // namespace

// Only the first backslash splits: HKCU\Software\A gives the root and "Software\A". What follows
// is not checked here; that is left to SplitKeyPath.
bool ParseKeyPath(std::u16string_view text, HKEY& root, std::u16string& subKey) {
  size_t slash = text.find(u'\\');
  std::u16string_view head = text.substr(0, slash);
  for (const auto& r : kRoots) {
    if (NamesEqual(head, r.shortName) || NamesEqual(head, r.longName)) {
      root = reinterpret_cast<HKEY>(r.value);
      subKey = slash == std::u16string_view::npos ? std::u16string() : std::u16string(text.substr(slash + 1));
      return true;
    }
  }
  return false;
}

std::u16string RootName(HKEY root) {
  for (const auto& r : kRoots)
    if (reinterpret_cast<ULONG_PTR>(root) == r.value) return r.longName;
  return {};
}

bool ParseTypeName(std::string_view name, DWORD& type) {
  std::string n = Lower(name);
  // "REG_DWORD", "reg_dword" and "dword" all name the same type.
  if (n.rfind("reg_", 0) == 0) n = n.substr(4);
  static const struct {
    const char* name;
    DWORD type;
  } kTypes[] = {{"none", REG_NONE},     {"sz", REG_SZ},       {"expand_sz", REG_EXPAND_SZ},
                {"binary", REG_BINARY}, {"dword", REG_DWORD}, {"multi_sz", REG_MULTI_SZ},
                {"qword", REG_QWORD}};
  for (const auto& t : kTypes)
    if (n == t.name) {
      type = t.type;
      return true;
    }
  return false;
}

// On failure `data` may hold the items converted so far; use it only after ERROR_SUCCESS.
DWORD DataFromArguments(DWORD type, const std::vector<std::string>& args, std::vector<BYTE>& data,
                        std::string& error) {
  auto fail = [&](std::string why) {
    error = std::move(why);
    return ERROR_INVALID_DATA;
  };
  std::u16string text;
  unsigned long long number = 0;
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      if (args.size() != 1) return fail("a string value takes one argument");
      if (!Utf16FromUtf8(args[0], text)) return fail("the text is not UTF-8");
      data = Terminated(text);
      return ERROR_SUCCESS;
    case REG_MULTI_SZ:
      data.clear();
      // No arguments leave just the closing terminator, the empty list.
      for (const auto& a : args) {
        if (a.empty()) return fail("a list item cannot be empty");
        if (!Utf16FromUtf8(a, text)) return fail("an item is not UTF-8");
        std::vector<BYTE> item = Terminated(text);
        data.insert(data.end(), item.begin(), item.end());
      }
      data.insert(data.end(), {0, 0});
      return ERROR_SUCCESS;
    case REG_DWORD:
      if (args.size() != 1 || !ParseUnsigned(args[0], 0xFFFFFFFFull, number))
        return fail("a dword takes one number from 0 to 4294967295 (or 0x0 to 0xffffffff)");
      data = LittleEndianBytes(static_cast<std::uint32_t>(number));
      return ERROR_SUCCESS;
    case REG_QWORD:
      if (args.size() != 1 || !ParseUnsigned(args[0], ~0ull, number))
        return fail("a qword takes one number from 0 to 18446744073709551615 (or 0x-hexadecimal)");
      data = LittleEndianBytes(static_cast<std::uint64_t>(number));
      return ERROR_SUCCESS;
    // Without arguments the value is empty; with one, it is read like binary data.
    case REG_NONE:
      if (args.empty()) {
        data.clear();
        return ERROR_SUCCESS;
      }
      [[fallthrough]];
    case REG_BINARY:
      // Colons are accepted here besides the separators of the export form.
      if (args.size() != 1 || !ParseHexBytes(args[0], ", :", data))
        return fail("binary data is one argument of hexadecimal byte pairs");
      return ERROR_SUCCESS;
    default:
      return fail("unsupported type");
  }
}

// A break means that the bytes do not fit their type's readable form, and leads to the fallback at
// the end.
std::string FormatData(DWORD type, const std::vector<BYTE>& data) {
  std::u16string text;
  std::vector<std::u16string> items;
  char buf[32];
  switch (type) {
    case REG_SZ:
      if (SingleString(data, text)) return Quote(text);
      break;
    case REG_EXPAND_SZ:
      if (SingleString(data, text)) return "expand:" + Quote(text);
      break;
    case REG_MULTI_SZ:
      if (StringList(data, items)) {
        std::string out = "multi:";
        for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + Quote(items[i]);
        return out;
      }
      break;
    case REG_DWORD:
      if (data.size() == 4) {
        std::snprintf(buf, sizeof buf, "dword:%08x", LittleEndian<std::uint32_t>(data));
        return buf;
      }
      break;
    case REG_QWORD:
      if (data.size() == 8) {
        std::snprintf(buf, sizeof buf, "qword:%016llx",
                      static_cast<unsigned long long>(LittleEndian<std::uint64_t>(data)));
        return buf;
      }
      break;
    case REG_BINARY:
      return "hex:" + Hex(data, ",");
    default:
      break;
  }
  // Keeps type and bytes exactly: a REG_DWORD of the three bytes 1, 2, 3 becomes
  // "hex(4):01,02,03".
  std::snprintf(buf, sizeof buf, "hex(%x):", type);
  return buf + Hex(data, ",");
}

bool FormatValueLine(std::u16string_view name, DWORD type, const std::vector<BYTE>& data, std::string& line) {
  // Only the name can make this fail, since FormatData has a form for any data.
  if (!IsPlain(name)) return false;
  line = (name.empty() ? std::string("@") : Quote(name)) + "=" + FormatData(type, data);
  return true;
}

// Meant for reading, not for import: the type is not shown, and string data after the first
// terminator is left out.
std::string PlainData(DWORD type, const std::vector<BYTE>& data) {
  std::u16string units = Units(data);
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      return ToUtf8(units.substr(0, units.find(u'\0'))) + "\n";
    case REG_MULTI_SZ: {
      std::string out;
      size_t start = 0;
      while (start < units.size()) {
        size_t end = units.find(u'\0', start);
        if (end == start) break;
        // A last item without a terminator is still given; start then passes the end and the loop
        // stops.
        if (end == std::u16string::npos) end = units.size();
        out += ToUtf8(units.substr(start, end - start)) + "\n";
        start = end + 1;
      }
      return out;
    }
    case REG_DWORD:
      if (data.size() == 4) return std::to_string(LittleEndian<std::uint32_t>(data)) + "\n";
      break;
    case REG_QWORD:
      if (data.size() == 8) return std::to_string(LittleEndian<std::uint64_t>(data)) + "\n";
      break;
    default:
      break;
  }
  // Reached by binary and unknown types, and by numbers of the wrong size.
  return Hex(data, " ") + "\n";
}

DWORD ParseExportText(std::string_view text, std::vector<TextKey>& keys, std::string& error) {
  keys.clear();
  // Skips a UTF-8 byte order mark, which would otherwise hide the header.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  bool header = false;
  size_t lineNo = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Blank lines and comments count too, so the number in a message is the one an editor shows.
    ++lineNo;
    std::string_view line = Trim(raw);
    if (line.empty() || line[0] == ';') continue;
    std::string why;
    if (!header) {
      if (line != kHeader) why = "the file does not start with \"" + std::string(kHeader) + "\"";
      header = true;
    } else if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      TextKey key;
      // A key named twice gets two entries, which ImportText applies in file order.
      if (ParseSection(line, key, why)) keys.push_back(std::move(key));
    } else if (keys.empty() || keys.back().remove) {
      // A removed key takes no values, so a value line after such a section is an error as well.
      why = "a value outside a key";
    } else {
      TextValue v;
      if (ParseValueLine(line, v, why)) keys.back().values.push_back(std::move(v));
    }
    if (!why.empty()) {
      error = "line " + std::to_string(lineNo) + ": " + why;
      // No partly read list is left for a caller to apply.
      keys.clear();
      return ERROR_INVALID_DATA;
    }
  }
  // Only blank lines and comments, or nothing at all.
  if (!header) {
    error = "the file does not start with \"" + std::string(kHeader) + "\"";
    return ERROR_INVALID_DATA;
  }
  return ERROR_SUCCESS;
}

DWORD FormatExportText(const std::vector<TextKey>& keys, std::string& text, std::string& error) {
  std::string out = std::string(kHeader) + "\n";
  for (const auto& k : keys) {
    // A root by itself is written without a trailing backslash.
    std::u16string full = RootName(k.root) + (k.path.empty() ? u"" : u"\\" + k.path);
    if (!IsPlain(full)) {
      error = "a key name with control characters cannot be exported: " + ToUtf8(full);
      return ERROR_INVALID_DATA;
    }
    out += "\n[" + std::string(k.remove ? "-" : "") + ToUtf8(full) + "]\n";
    for (const auto& v : k.values) {
      std::string line;
      if (v.remove) {
        line = (v.name.empty() ? std::string("@") : Quote(v.name)) + "=-";
      } else if (!FormatValueLine(v.name, v.type, v.data, line)) {
        error = "a value name with control characters cannot be exported, in " + ToUtf8(full);
        return ERROR_INVALID_DATA;
      }
      out += line + "\n";
    }
  }
  // Assigned only at the end, so a failure leaves the caller's text as it was.
  text = std::move(out);
  return ERROR_SUCCESS;
}

}  // namespace zu::reg
