/*
 * Converts records to and from lines of "key=value" text under a header naming their kind, and
 * turns object names into plain file names. EncodeText and EncodeHex produce values without line
 * breaks, which is what lets RecordText::Parse split a file at each newline. The getters of
 * RecordText decode on demand and leave their target unchanged on failure. FileNameOf works in one
 * direction only, so the real name has to be kept inside the record.
 */
#include "platform/spooler/SpoolText.h"

#include "platform/base/Utf.h"

#include <cstdio>
#include <cstring>

#include "platform/base/WideCType.h"

namespace zu::spool {
namespace {

// The longest result of FileNameOf, in bytes. It leaves room for suffixes such as ".spl" below the
// 255 bytes that common file systems allow.
constexpr size_t kMaxFileName = 160;

bool IsHigh(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLow(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

void AppendUnitEscape(std::string& out, char16_t c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
  out += buf;
}

// UTF-8 of a text; lone surrogates, which have no UTF-8 form, as escapes when `escape`, else as U+FFFD.
std::string Utf8Of(std::u16string_view text, bool escape) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    // The backslash is doubled so that DecodeText can tell a literal one from the start of an
    // escape.
    if (escape && c == u'\\') {
      out += "\\\\";
    } else if (escape && c < 0x20) {
      AppendUnitEscape(out, c);
    } else if (IsHigh(c) && i + 1 < text.size() && IsLow(text[i + 1])) {
      // Both halves of a surrogate pair are converted together, since neither has a UTF-8 form
      // alone; the extra step skips the low half.
      out += zu::ToUtf8(text.substr(i, 2));
      ++i;
    } else if (IsHigh(c) || IsLow(c)) {
      if (escape)
        AppendUnitEscape(out, c);
      else
        out += zu::ToUtf8(u"\uFFFD");
    } else {
      out += zu::ToUtf8(text.substr(i, 1));
    }
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One UTF-8 sequence at text[i]; false for a malformed or overlong one.
bool ReadUtf8(std::string_view text, size_t& i, char32_t& cp) {
  auto b = static_cast<unsigned char>(text[i]);
  // The leading bits give the length: 110 means 2 bytes, 1110 means 3, 11110 means 4. A
  // continuation byte in first place gives 0 and is refused.
  size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > text.size()) return false;
  cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (size_t k = 1; k < len; ++k) {
    auto c = static_cast<unsigned char>(text[i + k]);
    if ((c >> 6) != 2) return false;
    cp = (cp << 6) | (c & 0x3F);
  }
  // The smallest code point for each length, indexed by length. The bytes C0 80 decode to 0, below
  // the 0x80 that two bytes require, and are refused as overlong.
  static const char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  i += len;
  return true;
}

// FNV-1a in 64 bits. Its result becomes part of stored file names, so a change here would make
// existing records with long names impossible to find.
std::uint64_t Fnv1a(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

}  // namespace

std::string EncodeText(std::u16string_view text) {
  return Utf8Of(text, true);
}

bool DecodeText(std::string_view text, std::u16string& out) {
  std::u16string result;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\\') {
      if (i + 1 < text.size() && text[i + 1] == '\\') {
        result += u'\\';
        i += 2;
        continue;
      }
      // The length is tested first, so the five characters after the backslash are known to exist
      // when they are read.
      if (i + 6 > text.size() || text[i + 1] != 'u') return false;
      unsigned v = 0;
      for (size_t k = 2; k < 6; ++k) {
        int h = HexValue(text[i + k]);
        if (h < 0) return false;
        v = v * 16 + static_cast<unsigned>(h);
      }
      result += static_cast<char16_t>(v);
      i += 6;
      continue;
    }
    // EncodeText escapes control characters, so a raw one is damage.
    if (static_cast<unsigned char>(text[i]) < 0x20) return false;
    char32_t cp = 0;
    if (!ReadUtf8(text, i, cp)) return false;
    if (cp >= 0x10000) {
      // U+1F600 less 0x10000 is 0xF600: the upper ten bits give D83D, the lower ten DE00.
      result += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      result += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      result += static_cast<char16_t>(cp);
    }
  }
  out = std::move(result);
  return true;
}

std::string EncodeHex(const std::vector<BYTE>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (BYTE b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

bool DecodeHex(std::string_view text, std::vector<BYTE>& out) {
  // Each byte takes two digits, so an odd length means a digit was lost.
  if (text.size() % 2) return false;
  std::vector<BYTE> result(text.size() / 2);
  for (size_t i = 0; i < result.size(); ++i) {
    int hi = HexValue(text[2 * i]), lo = HexValue(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    result[i] = static_cast<BYTE>(hi * 16 + lo);
  }
  out = std::move(result);
  return true;
}

std::string FileNameOf(std::u16string_view name) {
  // Upper case first, so names that differ only in case share one file.
  std::string utf8 = Utf8Of(zu::ToUpperInvariant(name), false);
  std::string out;
  for (unsigned char c : utf8) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
      out += static_cast<char>(c);
    } else {
      // "LPT1:" becomes "LPT1%3A". Dots and slashes are escaped as well, so a name can neither
      // leave its folder nor look like a temporary file.
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  if (out.size() <= kMaxFileName) return out;
  // Cut before an escape that would be split, then make the name unique again.
  size_t cut = kMaxFileName - 17;
  // The cut starts at 160 - 17 = 143, leaving room for "~" and 16 digits. A "%" at index 142 or
  // 141 would lose digits of its escape, so the cut moves to just before it.
  if (out[cut - 1] == '%')
    cut -= 1;
  else if (out[cut - 2] == '%')
    cut -= 2;
  char hash[20];
  // The hash covers the whole escaped name, so long names with the same beginning still differ.
  // "~" never comes from escaping, so a shortened name cannot equal a full one.
  std::snprintf(hash, sizeof hash, "~%016llx", static_cast<unsigned long long>(Fnv1a(out)));
  return out.substr(0, cut) + hash;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
  return zu::EqualsNoCase(a, b);
}

// Adds a line without replacing an earlier one of the same key; lists rely on this.
void RecordText::Put(const char* key, std::u16string_view text) {
  m_fields.emplace_back(key, EncodeText(text));
}

void RecordText::PutNumber(const char* key, std::uint64_t value) {
  m_fields.emplace_back(key, std::to_string(value));
}

void RecordText::PutBytes(const char* key, const std::vector<BYTE>& bytes) {
  m_fields.emplace_back(key, EncodeHex(bytes));
}

// Keys go out unescaped, so they must not contain "=" or a line break.
std::string RecordText::Serialize(const char* kind) const {
  std::string out = std::string("ZuSpool 1 ") + kind + "\n";
  for (const auto& [key, value] : m_fields) out += key + "=" + value + "\n";
  return out;
}

bool RecordText::Parse(std::string_view file, const char* kind, RecordText& out) {
  std::string header = std::string("ZuSpool 1 ") + kind + "\n";
  // The kind is part of the header, so a port record in a printer's place is refused.
  if (file.substr(0, header.size()) != header) return false;
  RecordText result;
  size_t pos = header.size();
  while (pos < file.size()) {
    size_t end = file.find('\n', pos);
    if (end == std::string_view::npos) return false;  // a file is always complete, so this is damage
    std::string_view line = file.substr(pos, end - pos);
    pos = end + 1;
    // Splits at the first "=", so a value may contain more of them.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0) return false;
    result.m_fields.emplace_back(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
  }
  out = std::move(result);
  return true;
}

// Returns the first match; the pointer is valid only while the fields stay unchanged.
const std::string* RecordText::Find(const char* key) const {
  for (const auto& [k, v] : m_fields)
    if (k == key) return &v;
  return nullptr;
}

bool RecordText::Text(const char* key, std::u16string& out) const {
  const std::string* v = Find(key);
  return v && DecodeText(*v, out);
}

bool RecordText::Number(const char* key, std::uint64_t& out) const {
  const std::string* v = Find(key);
  if (!v || v->empty() || v->size() > 20) return false;
  std::uint64_t n = 0;
  for (char c : *v) {
    if (c < '0' || c > '9') return false;
    std::uint64_t next = n * 10 + static_cast<std::uint64_t>(c - '0');
    // Detects overflow: for 18446744073709551616 the last step wraps to 0, and 0 / 10 no longer
    // equals the previous n.
    if (next / 10 != n) return false;
    n = next;
  }
  out = n;
  return true;
}

bool RecordText::Number32(const char* key, DWORD& out) const {
  std::uint64_t n = 0;
  // A value too large for a DWORD is refused, not cut: 4294967296 would otherwise turn into 0.
  if (!Number(key, n) || n > 0xFFFFFFFFull) return false;
  out = static_cast<DWORD>(n);
  return true;
}

bool RecordText::Bytes(const char* key, std::vector<BYTE>& out) const {
  const std::string* v = Find(key);
  return v && DecodeHex(*v, out);
}

std::vector<std::u16string> RecordText::Texts(const char* key) const {
  std::vector<std::u16string> out;
  for (const auto& [k, v] : m_fields) {
    std::u16string t;
    // An entry that does not decode is left out, and the others keep their order.
    if (k == key && DecodeText(v, t)) out.push_back(std::move(t));
  }
  return out;
}

}  // namespace zu::spool
