/*
 * Reads and edits INI files as a list of lines: Load decodes a file and ParseLine classifies each
 * line, keeping its text so that untouched lines go back out as they were apart from line ends.
 * Reads take no lock and fill the caller's buffer through CopyString or CopyList, which hold the
 * size rules. Writes go through Modify, which locks, loads, applies one change to the list and has
 * Store replace the whole file. No parsed data outlives a call.
 */
#include "platform/file/Profile.h"

#include "platform/base/FileStore.h"
#include "platform/base/Root.h"
#include "platform/file/FileError.h"
#include "platform/file/FileInternal.h"
#include "platform/file/PathMap.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zu::file {
namespace {

// Characters for bytes 0x80 to 0x9F, indexed by byte minus 0x80. EncodeAnsi searches it by value,
// so no character may appear twice.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Store writes only the text, so changing name or value alone would never reach the file; build a
// new Line with ParseLine or MakeEntry instead.
struct Line {
  enum Kind { Section, Entry, Other } kind = Other;
  std::u16string text;   // the line as read (written back unchanged unless replaced)
  std::u16string name;   // section or key name, trimmed
  std::u16string value;  // trimmed, quotes kept
};

struct Ini {
  bool utf16 = false;
  std::vector<Line> lines;
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string Trim(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return std::u16string(s.substr(b, e - b));
}

// Folds by subtracting 32, so 0xE9 becomes 0xC9. 0xF7 is left out because it is the division sign,
// and 0xFF because its capital does not lie 32 below.
char16_t FoldChar(char16_t c) {
  if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<char16_t>(c - 32);
  return c;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldChar(a[i]) != FoldChar(b[i])) return false;
  return true;
}

// Blank lines and comments stay Other, so searches pass over them. For " Size = 10 " the name is
// "Size" and the value "10"; only the first "=" splits, so "a=b=c" has the value "b=c".
Line ParseLine(std::u16string text) {
  Line l;
  l.text = text;
  std::u16string t = Trim(text);
  if (t.empty() || t[0] == u';') return l;
  if (t[0] == u'[') {
    size_t close = t.find(u']');
    l.kind = Line::Section;
    // With "[Main] x" the bracket is at 5, so 4 characters from index 1 give "Main" and the rest
    // is ignored. Without a closing bracket the whole remainder is the name.
    l.name = Trim(std::u16string_view(t).substr(1, close == std::u16string::npos ? std::u16string::npos : close - 1));
    return l;
  }
  l.kind = Line::Entry;
  size_t eq = t.find(u'=');
  l.name = Trim(std::u16string_view(t).substr(0, eq));
  if (eq != std::u16string::npos) l.value = Trim(std::u16string_view(t).substr(eq + 1));
  return l;
}

std::u16string Unquoted(const std::u16string& v) {
  // The length test keeps a lone quote character from matching itself as both ends.
  if (v.size() >= 2 && (v[0] == u'"' || v[0] == u'\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
  return v;
}

std::u16string DecodeText(const std::string& bytes, bool& utf16) {
  utf16 = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
          static_cast<unsigned char>(bytes[1]) == 0xFE;
  if (!utf16) return DecodeAnsi(bytes);
  std::u16string out;
  // Starts behind the two mark bytes and joins pairs low byte first: AC 20 gives 0x20AC. An odd
  // byte at the end is dropped.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    out += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  return out;
}

std::string EncodeText(const std::u16string& text, bool utf16) {
  if (!utf16) return EncodeAnsi(text);
  std::string out = "\xFF\xFE";
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

// Reads the file; a missing one is empty. Returns 0 or the Win32 error.
DWORD Load(const std::string& path, Ini& ini) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? MissingError(path.c_str()) : Win32FromErrno(errno);
  std::string bytes;
  char buf[8192];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) bytes.append(buf, static_cast<size_t>(n));
  // errno is saved here because close may overwrite it. On an error nothing is parsed, so ini
  // stays empty rather than holding half a file.
  const int readErr = n < 0 ? errno : 0;
  close(fd);
  if (readErr) return Win32FromErrno(readErr);
  std::u16string text = DecodeText(bytes, ini.utf16);
  size_t i = 0;
  while (i < text.size()) {
    size_t j = text.find_first_of(u"\r\n", i);
    if (j == std::u16string::npos) j = text.size();
    ini.lines.push_back(ParseLine(text.substr(i, j - i)));
    // A CR LF pair counts as one line end; without this step each pair would yield an extra blank
    // line. A lone CR or LF also ends a line.
    if (j < text.size() && text[j] == u'\r' && j + 1 < text.size() && text[j + 1] == u'\n') ++j;
    i = j + 1;
  }
  return 0;
}

// Index of the first section of that name, or none.
std::optional<size_t> FindSection(const Ini& ini, std::u16string_view name) {
  for (size_t i = 0; i < ini.lines.size(); ++i)
    if (ini.lines[i].kind == Line::Section && SameName(ini.lines[i].name, name)) return i;
  return std::nullopt;
}

// One past the section's last line (the next section header or the end).
size_t SectionEnd(const Ini& ini, size_t section) {
  size_t i = section + 1;
  while (i < ini.lines.size() && ini.lines[i].kind != Line::Section) ++i;
  return i;
}

// Returns an index into ini.lines, not one relative to the section; it goes stale once lines are
// inserted or erased.
std::optional<size_t> FindKey(const Ini& ini, size_t section, std::u16string_view key) {
  for (size_t i = section + 1; i < SectionEnd(ini, section); ++i)
    if (ini.lines[i].kind == Line::Entry && SameName(ini.lines[i].name, key)) return i;
  return std::nullopt;
}

// Maps the caller's file name; a bare name lives in the Windows folder.
bool MapProfile(LPCWSTR file, std::string& path) {
  std::u16string name = file ? std::u16string(file) : std::u16string(u"win.ini");
  if (name.find_first_of(u"\\/:") == std::u16string::npos) name = u"C:\\Windows\\" + name;
  return MapName(name.c_str(), path);
}

// The profile writers of all processes of the root take turns.
class WriterLock {
 public:
  WriterLock() : m_lock(RootDir() + "/.share/profile.lock", true) {}

 private:
  store::Lock m_lock;
};

// Writes the whole file beside the old one and renames it into place; 0 or the Win32 error. The file may lie
// outside the root, where writers of other roots do not take this root's lock: the temporary name is this
// writer's own.
DWORD Store(const std::string& path, const Ini& ini) {
  std::u16string text;
  // Each line gets CR LF, the last one too, so a file that used bare LF is converted by its first
  // change.
  for (const auto& l : ini.lines) text += l.text + u"\r\n";
  const std::string bytes = EncodeText(text, ini.utf16);
  struct stat st {};
  // A rename needs write permission on the folder and not on the file, so without this test a
  // read-only file could simply be replaced.
  if (stat(path.c_str(), &st) == 0 && IsReadOnly(st)) return ERROR_ACCESS_DENIED;
  store::WriteOptions options;
  options.locked = false;
  int err = store::ReplaceFile(path, bytes, options);
  if (err == ENOENT || err == ENOTDIR) return ERROR_PATH_NOT_FOUND;
  return err ? Win32FromErrno(err) : ERROR_SUCCESS;
}

// Result of a string read into the caller's buffer: cut to nSize - 1.
DWORD CopyString(const std::u16string& s, LPWSTR buf, DWORD n) {
  // Must come before n - 1, which would wrap to a huge limit for an unsigned zero.
  if (!n) return 0;
  const size_t len = std::min<size_t>(s.size(), n - 1);
  s.copy(buf, len);
  buf[len] = u'\0';
  return static_cast<DWORD>(len);
}

// A zero-separated list with a final zero; cut with two zeros and nSize - 2 when it does not fit.
DWORD CopyList(const std::vector<std::u16string>& items, LPWSTR buf, DWORD n) {
  std::u16string all;
  for (const auto& s : items) all += s + u'\0';
  if (n == 0) return 0;
  // "a" and "bc" make 5 characters with their zeros and need n of at least 6; the result is 5,
  // leaving out the final zero. With n = 5 the code below copies "a", zero, "b", adds two zeros
  // and returns 3.
  if (all.size() + 1 <= n) {
    all.copy(buf, all.size());
    buf[all.size()] = u'\0';
    // An empty list still gets two zeros when there is room, so callers that look for a double
    // zero find one.
    if (all.empty() && n >= 2) buf[1] = u'\0';
    return static_cast<DWORD>(all.size());
  }
  if (n < 2) {
    buf[0] = u'\0';
    return 0;
  }
  all.copy(buf, n - 2);
  buf[n - 2] = buf[n - 1] = u'\0';
  return n - 2;
}

std::vector<std::u16string> SectionNames(const Ini& ini) {
  std::vector<std::u16string> out;
  for (const auto& l : ini.lines)
    if (l.kind == Line::Section) out.push_back(l.name);
  return out;
}

std::vector<std::u16string> KeyNames(const Ini& ini, std::u16string_view section) {
  std::vector<std::u16string> out;
  if (auto s = FindSection(ini, section))
    for (size_t i = *s + 1; i < SectionEnd(ini, *s); ++i)
      if (ini.lines[i].kind == Line::Entry) out.push_back(ini.lines[i].name);
  return out;
}

// A null app is decided before key, and a null key before any value lookup, so the two list forms
// ignore def. Names are trimmed here because the parsed names are trimmed too.
DWORD ReadString(LPCWSTR app, LPCWSTR key, LPCWSTR def, LPWSTR buf, DWORD n, LPCWSTR file) {
  if (!buf) return Fail(ERROR_INVALID_PARAMETER);
  std::string path;
  if (!MapProfile(file, path)) {
    if (n) buf[0] = u'\0';
    return 0;
  }
  Ini ini;
  DWORD loadErr = Load(path, ini);
  // The load error is only recorded; ini is empty then, and the normal path goes on to an empty
  // list or the default.
  if (loadErr) SetLastError(loadErr);
  if (!app) return CopyList(SectionNames(ini), buf, n);
  const std::u16string section = Trim(app);
  if (!key) return CopyList(KeyNames(ini, section), buf, n);
  if (auto s = FindSection(ini, section))
    if (auto k = FindKey(ini, *s, Trim(key))) return CopyString(Unquoted(ini.lines[*k].value), buf, n);
  std::u16string d = def ? std::u16string(def) : std::u16string();
  while (!d.empty() && d.back() == u' ') d.pop_back();
  return CopyString(d, buf, n);
}

// The read-modify-write of one change, under the writers' lock.
template <class Change>
BOOL Modify(LPCWSTR file, Change change) {
  std::string path;
  if (!MapProfile(file, path)) return FALSE;
  // Taken before Load and kept past Store's rename. If it covered only the write, two writers
  // could load the same text and the later one would undo the earlier change.
  WriterLock lock;
  Ini ini;
  DWORD err = Load(path, ini);
  // A missing file counts as empty, so a first write creates it. Any other load error must stop
  // here, or Store would replace an unreadable file with just the new lines.
  if (err && err != ERROR_FILE_NOT_FOUND) return Fail(err);
  if (!change(ini)) return TRUE;  // nothing changed: the file stays as it is
  if ((err = Store(path, ini))) return Fail(err);
  return TRUE;
}

Line MakeEntry(const std::u16string& key, const std::u16string& value) {
  return ParseLine(key + u"=" + value);
}

// Where a new key of the section goes: after its last non-blank line.
size_t InsertionPoint(const Ini& ini, size_t section) {
  // For the lines "[A]", "x=1", "" and "[B]" the section ends at 3, and the blank line moves the
  // point back to 2, which keeps the gap before "[B]".
  size_t end = SectionEnd(ini, section);
  while (end > section + 1 && Trim(ini.lines[end - 1].text).empty()) --end;
  return end;
}

bool SetValue(Ini& ini, const std::u16string& app, const std::u16string& key, const std::u16string& value) {
  auto s = FindSection(ini, app);
  if (!s) {
    Line header = ParseLine(u"[" + app + u"]");
    ini.lines.push_back(header);
    ini.lines.push_back(MakeEntry(key, value));
    return true;
  }
  if (auto k = FindKey(ini, *s, key)) {
    Line& l = ini.lines[*k];
    // An equal value needs no rewrite, but a bare "key" line also has an empty value and must
    // still gain its "=".
    if (l.text.find(u'=') != std::u16string::npos && l.value == value) return false;
    // Reuses the name from the file, so the key keeps its spelling there even if the caller's
    // differs in case.
    l = MakeEntry(l.name, value);
    return true;
  }
  ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(InsertionPoint(ini, *s)), MakeEntry(key, value));
  return true;
}

bool DeleteKey(Ini& ini, const std::u16string& app, const std::u16string& key) {
  auto s = FindSection(ini, app);
  if (!s) return false;
  auto k = FindKey(ini, *s, key);
  if (!k) return false;
  ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(*k));
  return true;
}

bool DeleteSection(Ini& ini, const std::u16string& app) {
  auto s = FindSection(ini, app);
  if (!s) return false;
  // Removes the header and all lines up to the next one, comments and blank lines included.
  ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(*s),
                  ini.lines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(ini, *s)));
  return true;
}

std::u16string Widen(LPCSTR s) { return DecodeAnsi(s); }

}  // namespace

std::u16string DecodeAnsi(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  // Gives exactly one character per byte, which GetPrivateProfileStringA relies on for its sizes.
  for (unsigned char b : bytes) out += (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : static_cast<char16_t>(b);
  return out;
}

std::string EncodeAnsi(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += static_cast<char>(c);
      continue;
    }
    char byte = '?';
    for (int i = 0; i < 32; ++i)
      if (kCp1252High[i] == c) byte = static_cast<char>(0x80 + i);
    out += byte;
  }
  return out;
}

}  // namespace zu::file

using namespace zu::file;

DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault, LPWSTR lpReturnedString,
                               DWORD nSize, LPCWSTR lpFileName) {
  return ReadString(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, lpFileName);
}

DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize, LPCSTR lpFileName) {
  if (!lpReturnedString) return Fail(ERROR_INVALID_PARAMETER);
  // Null and empty mean different things to ReadString, so null pointers are passed on as null
  // below and not as these empty strings.
  std::u16string app = lpAppName ? Widen(lpAppName) : u"", key = lpKeyName ? Widen(lpKeyName) : u"";
  std::u16string def = lpDefault ? Widen(lpDefault) : u"", file = lpFileName ? Widen(lpFileName) : u"";
  std::u16string wide(nSize, u'\0');
  // Code page 1252 has one byte per character, so the limits in characters are the limits in bytes.
  DWORD n = ReadString(lpAppName ? app.c_str() : nullptr, lpKeyName ? key.c_str() : nullptr,
                       lpDefault ? def.c_str() : nullptr, wide.data(), nSize, lpFileName ? file.c_str() : nullptr);
  const DWORD err = GetLastError();
  // n leaves out the closing zeros: one after a string, two after a list. "abc" with nSize 10
  // gives n = 3 and 4 bytes copied.
  const size_t used = std::min<size_t>(nSize, n + (lpAppName && lpKeyName ? 1 : 2));
  std::string bytes = EncodeAnsi(std::u16string_view(wide.data(), used));
  bytes.copy(lpReturnedString, bytes.size());
  SetLastError(err);
  return n;
}

UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName) {
  if (!lpAppName || !lpKeyName) return static_cast<UINT>(nDefault);
  WCHAR buf[64];
  // Only the first 63 characters count. The empty default makes a missing key return 0 characters,
  // just like an empty value.
  DWORD n = ReadString(lpAppName, lpKeyName, u"", buf, 64, lpFileName);
  if (n == 0) return static_cast<UINT>(nDefault);
  // The value was trimmed before its quotes came off, so blanks from inside the quotes can still
  // lead.
  const char16_t* p = buf;
  while (IsBlank(*p)) ++p;
  bool negative = *p == u'-';
  if (*p == u'-' || *p == u'+') ++p;
  std::uint64_t v = 0;
  if (p[0] == u'0' && (p[1] == u'x' || p[1] == u'X')) {
    for (p += 2;; ++p) {
      int d = (*p >= u'0' && *p <= u'9') ? *p - u'0' : (*p >= u'a' && *p <= u'f') ? *p - u'a' + 10
                                                      : (*p >= u'A' && *p <= u'F') ? *p - u'A' + 10 : -1;
      if (d < 0) break;
      v = (v * 16 + static_cast<unsigned>(d)) & 0xFFFFFFFFull;
    }
  } else {
    // The mask keeps the low 32 bits at each step: "4294967297" gives 1.
    for (; *p >= u'0' && *p <= u'9'; ++p) v = (v * 10 + static_cast<unsigned>(*p - u'0')) & 0xFFFFFFFFull;
  }
  // "-5" becomes 0 - 5, and the cast leaves 0xFFFFFFFB, the bit pattern of the INT -5.
  return static_cast<UINT>(negative ? (0 - v) : v);
}

BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName) {
  if (!lpAppName) {
    // All null flushes the cache; there is none.
    if (!lpKeyName && !lpString) return TRUE;
    return Fail(ERROR_INVALID_PARAMETER);
  }
  const std::u16string app = Trim(lpAppName);
  // The lambdas capture by reference, which holds because Modify runs them before it returns. A
  // null key wins over lpString, which is then ignored.
  if (!lpKeyName) return Modify(lpFileName, [&](Ini& ini) { return DeleteSection(ini, app); });
  const std::u16string key = Trim(lpKeyName);
  if (!lpString) return Modify(lpFileName, [&](Ini& ini) { return DeleteKey(ini, app, key); });
  const std::u16string value = lpString;
  return Modify(lpFileName, [&](Ini& ini) { return SetValue(ini, app, key, value); });
}

BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
  std::u16string app = lpAppName ? Widen(lpAppName) : u"", key = lpKeyName ? Widen(lpKeyName) : u"";
  std::u16string value = lpString ? Widen(lpString) : u"", file = lpFileName ? Widen(lpFileName) : u"";
  return WritePrivateProfileStringW(lpAppName ? app.c_str() : nullptr, lpKeyName ? key.c_str() : nullptr,
                                    lpString ? value.c_str() : nullptr, lpFileName ? file.c_str() : nullptr);
}

DWORD GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
  if (!lpAppName || !lpReturnedString) return Fail(ERROR_INVALID_PARAMETER);
  std::string path;
  if (!MapProfile(lpFileName, path)) return 0;
  Ini ini;
  Load(path, ini);
  std::vector<std::u16string> lines;
  if (auto s = FindSection(ini, lpAppName))
    for (size_t i = *s + 1; i < SectionEnd(ini, *s); ++i)
      if (ini.lines[i].kind == Line::Entry) lines.push_back(Trim(ini.lines[i].text));
  return CopyList(lines, lpReturnedString, nSize);
}

DWORD GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize, LPCWSTR lpFileName) {
  if (!lpszReturnBuffer) return Fail(ERROR_INVALID_PARAMETER);
  // A null section takes the list path at once, so the null key and default are never looked at.
  return ReadString(nullptr, nullptr, nullptr, lpszReturnBuffer, nSize, lpFileName);
}

BOOL WritePrivateProfileSectionW(LPCWSTR lpAppName, LPCWSTR lpString, LPCWSTR lpFileName) {
  if (!lpAppName) return Fail(ERROR_INVALID_PARAMETER);
  const std::u16string app = Trim(lpAppName);
  std::vector<Line> entries;
  // Each step skips one string and its zero; an empty string ends the list. A null lpString gives
  // no entries and becomes a delete below.
  for (const char16_t* p = lpString; p && *p; p += std::char_traits<char16_t>::length(p) + 1)
    entries.push_back(ParseLine(p));
  return Modify(lpFileName, [&](Ini& ini) {
    if (!lpString) return DeleteSection(ini, app);
    auto s = FindSection(ini, app);
    if (!s) {
      ini.lines.push_back(ParseLine(u"[" + app + u"]"));
      ini.lines.insert(ini.lines.end(), entries.begin(), entries.end());
      return true;
    }
    // Comments and blank lines at the section's end stay; its keys give way to the new ones.
    const size_t end = SectionEnd(ini, *s);
    // Builds the new list in order: all up to and including the header, the new entries, the
    // section's old non-entry lines, then the rest of the file. An empty but non-null list thus
    // clears the keys and keeps the header.
    std::vector<Line> kept(ini.lines.begin(), ini.lines.begin() + static_cast<std::ptrdiff_t>(*s) + 1);
    kept.insert(kept.end(), entries.begin(), entries.end());
    for (size_t i = *s + 1; i < end; ++i)
      if (ini.lines[i].kind != Line::Entry) kept.push_back(ini.lines[i]);
    kept.insert(kept.end(), ini.lines.begin() + static_cast<std::ptrdiff_t>(end), ini.lines.end());
    ini.lines = std::move(kept);
    return true;
  });
}
