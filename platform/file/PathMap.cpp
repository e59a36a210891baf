/*
 * Translates path names between the Windows and the Linux form, both ways. Going to Linux, Parse
 * sorts the text by its root into a Parsed, Resolve cleans the names, and then Format writes the
 * full Windows form or MapToLinuxPath picks a folder and lets MatchCase correct the spelling from
 * disk. Going back, ToWindowsPath normalises the Linux path and BelowRoot recognises the drive and
 * unc folders. Relative input depends on the process's current directory, which ParseCurrent gets
 * through CurrentWindowsDirectory; that way back never calls Parse, so the two directions do not
 * recurse.
 */
#include "platform/file/PathMap.h"

#include "platform/base/Root.h"
#include "platform/base/Utf.h"
#include "platform/base/WideCType.h"
#include "platform/base/WinError.h"
#include "platform/file/RootFolders.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zu {
namespace {

constexpr size_t kMaxPath = 32767;

enum class Kind { Drive, Unc, Device };

// A path taken apart: its root (drive letter or server and share) and its names below the root.
struct Parsed {
  Kind kind = Kind::Drive;
  char16_t drive = 0;  // upper case
  // The share stays empty when a UNC path names only a server: Format can still write that,
  // MapToLinuxPath refuses it.
  std::u16string server, share, device;
  std::vector<std::u16string> names;
  bool trailing = false;  // ends with a separator
  bool verbatim = false;  // came with "\\?\": no trimming
  std::u16string prefix;  // "\\?\", "\\.\" or empty
};

bool IsSep(char16_t c) { return c == u'\\' || c == u'/'; }
bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// Runs of separators give no empty names, which lets Resolve call back() on each name. "a\\b\"
// gives a and b with trailing set; a lone "\" gives no names, but trailing is set too.
std::vector<std::u16string> SplitNames(std::u16string_view s, bool& trailing) {
  std::vector<std::u16string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsSep(s[i])) ++i;
    size_t j = i;
    while (j < s.size() && !IsSep(s[j])) ++j;
    if (j > i) out.emplace_back(s.substr(i, j - i));
    i = j;
  }
  trailing = !s.empty() && IsSep(s.back());
  return out;
}

// Applies "." and ".." (clamped at the root) and, outside "\\?\" paths, the trimming of dots and blanks.
void Resolve(Parsed& p) {
  std::vector<std::u16string> out;
  for (size_t i = 0; i < p.names.size(); ++i) {
    std::u16string n = p.names[i];
    // Whether a name is the last is judged on the list as parsed, before "." and ".." take names
    // away.
    bool last = i + 1 == p.names.size();
    if (n == u".") continue;
    if (n == u"..") {
      if (!out.empty()) out.pop_back();
      continue;
    }
    if (!p.verbatim) {
      // The last name loses its whole tail of dots and blanks ("a. ." becomes "a"), while a name
      // with a separator after it loses a single dot ("b.." becomes "b."). A name made only of
      // dots, such as "...", is dropped at the end of a path but kept in the middle.
      if (last && !p.trailing) {
        while (!n.empty() && (n.back() == u'.' || n.back() == u' ')) n.pop_back();
      } else if (n.back() == u'.' && n.find_first_not_of(u'.') != std::u16string::npos) {
        n.pop_back();
      }
      if (n.empty()) continue;
    }
    out.push_back(std::move(n));
  }
  p.names = std::move(out);
}

// The server and share go into their own fields and not into names, so ".." in Resolve cannot
// remove them. "srv\pub\a\b" gives server srv, share pub and the names a and b.
DWORD ParseUnc(std::u16string_view rest, Parsed& p) {
  p.kind = Kind::Unc;
  bool trailing = false;
  auto names = SplitNames(rest, trailing);
  if (names.empty()) return ERROR_INVALID_NAME;
  p.server = names[0];
  if (names.size() > 1) p.share = names[1];
  // The minimum keeps the start iterator inside the list when only a server was given.
  p.names.assign(names.begin() + std::min<size_t>(2, names.size()), names.end());
  p.trailing = trailing;
  return 0;
}

DWORD ParseDriveAbsolute(char16_t letter, std::u16string_view rest, Parsed& p) {
  p.kind = Kind::Drive;
  p.drive = Upper(letter);
  p.names = SplitNames(rest, p.trailing);
  return 0;
}

// Parsed form of the current directory; false when there is none.
bool ParseCurrent(Parsed& p) {
  std::u16string cur = CurrentWindowsDirectory();
  if (cur.size() >= 2 && cur[1] == u':') return ParseDriveAbsolute(cur[0], std::u16string_view(cur).substr(2), p) == 0;
  if (cur.size() > 2 && IsSep(cur[0]) && IsSep(cur[1])) return ParseUnc(std::u16string_view(cur).substr(2), p) == 0;
  return false;
}

DWORD ParseRelative(std::u16string_view s, bool rootRelative, Parsed& p) {
  if (!ParseCurrent(p)) return ERROR_PATH_NOT_FOUND;
  // A path such as "\a" keeps just the root of the current directory: C:\work\x gives C:\a, and
  // \\srv\pub\d gives \\srv\pub\a.
  if (rootRelative) p.names.clear();
  bool trailing = false;
  for (auto& n : SplitNames(s, trailing)) p.names.push_back(std::move(n));
  // Replaces the flag ParseCurrent left behind, which is true when the current directory is a
  // drive root like "C:\".
  p.trailing = trailing;
  return 0;
}

// There is one current directory, not one for each drive. With C:\work current, "c:a" means
// C:\work\a, but "D:a" starts from the root and means D:\a.
DWORD ParseDriveRelative(char16_t letter, std::u16string_view rest, Parsed& p) {
  Parsed cur;
  if (ParseCurrent(cur) && cur.kind == Kind::Drive && cur.drive == Upper(letter)) {
    p = cur;
  } else {
    p = Parsed{};
    p.drive = Upper(letter);
  }
  bool trailing = false;
  for (auto& n : SplitNames(rest, trailing)) p.names.push_back(std::move(n));
  p.trailing = trailing;
  return 0;
}

// Only "\\?\" turns trimming off; "\\.\C:\a." is still trimmed. A drive needs a separator or the
// end after its colon, so "\\?\C:a" counts as a device, and so does "\\.\UNC\srv\pub", because the
// UNC form is accepted only after "\\?\". The prefix is stored with backslashes even if it was
// written with "/".
DWORD ParsePrefixed(std::u16string_view rest, bool question, Parsed& p) {
  p.verbatim = question;
  p.prefix = question ? u"\\\\?\\" : u"\\\\.\\";
  if (rest.size() >= 2 && IsLetter(rest[0]) && rest[1] == u':' && (rest.size() == 2 || IsSep(rest[2])))
    return ParseDriveAbsolute(rest[0], rest.substr(2), p);
  if (question && rest.size() >= 3 && (rest[0] == u'U' || rest[0] == u'u') && (rest[1] == u'N' || rest[1] == u'n') &&
      (rest[2] == u'C' || rest[2] == u'c') && (rest.size() == 3 || IsSep(rest[3])))
    return ParseUnc(rest.substr(3), p);
  p.kind = Kind::Device;
  p.device = std::u16string(rest);
  return rest.empty() ? ERROR_INVALID_NAME : 0;
}

// Expects a fresh Parsed, since fields that a form does not use are not reset.
DWORD Parse(std::u16string_view s, Parsed& p) {
  if (s.empty()) return ERROR_INVALID_NAME;
  if (s.size() > kMaxPath) return ERROR_FILENAME_EXCED_RANGE;
  if (s.find(u'\0') != std::u16string_view::npos) return ERROR_INVALID_NAME;
  // This test must come before the UNC one: "\\?\C:\a" also starts with two separators and would
  // otherwise be read as a server named "?".
  if (s.size() >= 4 && IsSep(s[0]) && IsSep(s[1]) && (s[2] == u'?' || s[2] == u'.') && IsSep(s[3]))
    return ParsePrefixed(s.substr(4), s[2] == u'?', p);
  if (s.size() >= 2 && IsSep(s[0]) && IsSep(s[1])) return ParseUnc(s.substr(2), p);
  if (s.size() >= 2 && s[1] == u':') {
    if (!IsLetter(s[0])) return ERROR_INVALID_NAME;
    if (s.size() > 2 && IsSep(s[2])) return ParseDriveAbsolute(s[0], s.substr(2), p);
    return ParseDriveRelative(s[0], s.substr(2), p);
  }
  return ParseRelative(s, IsSep(s[0]), p);
}

std::u16string JoinNames(const Parsed& p) {
  std::u16string out;
  for (size_t i = 0; i < p.names.size(); ++i) {
    if (i) out += u'\\';
    out += p.names[i];
  }
  // Without names the root has already written its own separator, so adding one here would double
  // it.
  if (p.trailing && !p.names.empty()) out += u'\\';
  return out;
}

std::u16string Format(const Parsed& p) {
  std::u16string out = p.prefix;
  // Device text goes back exactly as it came, because Resolve works on names and a device has
  // none.
  if (p.kind == Kind::Device) return out + p.device;
  if (p.kind == Kind::Drive) {
    out += p.drive;
    out += u":\\";
    return out + JoinNames(p);
  }
  out += p.prefix.empty() ? u"\\\\" : u"UNC\\";
  out += p.server;
  if (!p.share.empty()) out += u"\\" + p.share;
  // JoinNames does not start with a separator, so the one after the share is written here.
  // "\\srv\pub" and "\\srv\pub\" stay distinct.
  if (!p.names.empty() || p.trailing) out += u'\\';
  return out + JoinNames(p);
}

// Names that Windows never allows; wildcards pass (patterns are names too, and file calls check them).
bool HasBadCharacter(std::u16string_view name) {
  // The colon of a drive has been parsed off by now, so one found here lies inside a name, as in
  // "a.txt:s".
  for (char16_t c : name)
    if (c < 0x20 || c == u'|' || c == u':') return true;
  return false;
}

std::string Joined(const std::vector<std::string>& names, size_t from) {
  std::string out;
  for (size_t i = from; i < names.size(); ++i) {
    if (i > from) out += '/';
    out += names[i];
  }
  return out;
}

std::vector<std::string> Utf8Names(const std::vector<std::u16string>& names) {
  std::vector<std::string> out;
  out.reserve(names.size());
  for (const auto& n : names) out.push_back(ToUtf8(n));
  return out;
}

// lstat does not follow links, so a dangling link counts as present. Other errors, such as a
// folder without access, also count as present: the caller's spelling is then kept and the later
// file call meets the error itself.
bool Missing(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// The one entry of `folder` whose name equals `name` in ordinal upper case: 0 with `found` set, 0 with `found`
// empty when there is none, 1921 when several match (say "report.txt" and "REPORT.txt" for "Report.txt").
bool IsAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// For ASCII the ordinal upper case is the ASCII one: most names compare without a conversion.
bool EqualsNoCaseAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// narrow is name in UTF-8, and ascii tells whether it is pure ASCII; the caller works out both
// once for the whole folder. Bytes are compared directly only if both sides are ASCII. An entry
// that does not survive the round trip through UTF-16 never matches.
bool NameMatches(std::string_view entry, const std::u16string& name, const std::string& narrow, bool ascii) {
  if (ascii && IsAscii(entry)) return EqualsNoCaseAscii(entry, narrow);
  std::u16string wide = ToUtf16(entry);
  return wide.size() == name.size() && EqualsNoCase(wide, name) && ToUtf8(wide) == entry;
}

DWORD FindNoCase(const std::string& folder, const std::u16string& name, std::string& found) {
  found.clear();
  // The base of drive Z: is an empty string, which stands for "/" here. A folder that cannot be
  // opened counts as having no match.
  DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
  if (!dir) return 0;
  const std::string narrow = ToUtf8(name);
  const bool ascii = IsAscii(narrow);
  DWORD err = 0;
  while (dirent* e = readdir(dir)) {
    std::string_view entry(e->d_name);
    if (entry == "." || entry == ".." || !NameMatches(entry, name, narrow, ascii)) continue;
    // The scan goes on after a first match, since only a second one shows that the name is
    // ambiguous.
    if (!found.empty()) {
      err = ERROR_CANT_RESOLVE_FILENAME;
      break;
    }
    found = entry;
  }
  closedir(dir);
  if (err) found.clear();
  return err;
}

// Windows finds names without regard to case; Linux does not. Where the exact path is missing, each name missing
// as written takes the one entry of its folder that matches it in upper case. From the first name with no match
// on, names stay as written, so a file or folder being created keeps its caller's spelling. Names that differ
// only in case are refused rather than guessed between when none of them is the exact one.
DWORD MatchCase(const std::string& base, const std::vector<std::u16string>& wide, std::vector<std::string>& names) {
  names = Utf8Names(wide);
  // One lstat of the whole path settles the common case, so a correctly spelled path reads no
  // folder.
  if (names.empty() || !Missing(base + "/" + Joined(names, 0))) return 0;
  std::string path = base;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string next = path + "/" + names[i];
    if (Missing(next)) {
      std::string found;
      if (DWORD err = FindNoCase(path, wide[i], found)) return err;
      // Names corrected so far stay corrected. With a folder "docs" on disk, "Docs\New.txt"
      // becomes docs/New.txt when no entry matches the file.
      if (found.empty()) return 0;
      names[i] = found;
      next = path + "/" + found;
    }
    path = std::move(next);
  }
  return 0;
}

// Works on the text alone and follows no links. "/a/./b//../c/" becomes "/a/c/": a trailing slash
// is kept, and ".." at the top is ignored.
std::string Normalise(const std::string& abs) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < abs.size()) {
    while (i < abs.size() && abs[i] == '/') ++i;
    size_t j = abs.find('/', i);
    if (j == std::string::npos) j = abs.size();
    std::string n = abs.substr(i, j - i);
    if (n == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!n.empty() && n != ".") {
      parts.push_back(n);
    }
    i = j;
  }
  std::string out;
  for (auto& n : parts) out += "/" + n;
  if (out.empty()) return "/";
  if (abs.back() == '/') out += '/';
  return out;
}

std::u16string Backslashed(std::string_view s) {
  std::u16string out = ToUtf16(s);
  for (auto& c : out)
    if (c == u'/') c = u'\\';
  return out;
}

// The Windows form of a normalised absolute path below the root, or empty when it lies outside the root's drives.
std::u16string BelowRoot(const std::string& abs, const std::string& root) {
  if (root.empty() || abs.compare(0, root.size(), root) != 0) return {};
  // The slash check stops a root /srv/zu from claiming /srv/zu2/c. The root folder itself is on no
  // drive and gives an empty result.
  if (abs.size() == root.size() || abs[root.size()] != '/') return {};
  std::string rel = abs.substr(root.size() + 1);
  size_t slash = rel.find('/');
  std::string first = rel.substr(0, slash);
  std::string rest = slash == std::string::npos ? std::string() : rel.substr(slash + 1);
  // The range ends at y because drive Z: is the Linux root; a folder "z" below the root gets the
  // "Z:\" form like other outside paths. With root /srv/zu, /srv/zu/c/a/b splits into "c" and
  // "a/b" and gives C:\a\b.
  if (first.size() == 1 && first[0] >= 'a' && first[0] <= 'y') {
    std::u16string out(1, static_cast<char16_t>(first[0] - 32));
    return out + u":\\" + Backslashed(rest);
  }
  if (first == "unc" && !rest.empty()) return u"\\\\" + Backslashed(rest);
  return {};
}

}  // namespace

DWORD GetFullWindowsPath(std::u16string_view path, std::u16string& full) {
  Parsed p;
  if (DWORD err = Parse(path, p)) return err;
  Resolve(p);
  full = Format(p);
  // Checked again after Parse because joining a short relative path to the current directory can
  // pass the limit. The text is already in full by then.
  return full.size() > kMaxPath ? ERROR_FILENAME_EXCED_RANGE : 0;
}

// On an error linuxPath is left as it was.
DWORD MapToLinuxPath(std::u16string_view windowsPath, std::string& linuxPath) {
  Parsed p;
  if (DWORD err = Parse(windowsPath, p)) return err;
  if (p.kind == Kind::Device) return ERROR_FILE_NOT_FOUND;
  Resolve(p);
  // Names are checked after Resolve, so one that a later ".." removed does not count.
  for (const auto& n : p.names)
    if (HasBadCharacter(n)) return ERROR_INVALID_NAME;
  std::vector<std::string> names;
  if (p.kind == Kind::Unc) {
    // Resolve never sees the server and share, so "." and ".." have to be refused here; otherwise
    // they would lead out of the unc folder.
    if (p.share.empty() || HasBadCharacter(p.server) || HasBadCharacter(p.share) || p.server == u"." ||
        p.server == u".." || p.share == u"." || p.share == u"..")
      return ERROR_BAD_NETPATH;
    // Server and share lead the list so that their case is matched as well, which also guarantees
    // that names[0] and names[1] exist.
    std::vector<std::u16string> wide{p.server, p.share};
    wide.insert(wide.end(), p.names.begin(), p.names.end());
    const std::string base = RootDir() + "/unc";
    if (DWORD err = MatchCase(base, wide, names)) return err;
    linuxPath = base + "/" + names[0] + "/" + names[1];
    if (names.size() > 2 || p.trailing) linuxPath += "/" + Joined(names, 2);
  } else {
    std::string base;  // drive Z: is the Linux root
    if (p.drive != u'Z') {
      const std::string root = RootDir();
      if (p.drive == u'C') EnsureRootFolders(root);
      base = root + "/" + static_cast<char>(p.drive + 32);
    }
    if (DWORD err = MatchCase(base, p.names, names)) return err;
    linuxPath = base + "/" + Joined(names, 0);
  }
  // A bare share with a trailing separator got its slash above; testing p.names keeps it from
  // getting a second one.
  if (p.trailing && !p.names.empty()) linuxPath += '/';
  return 0;
}

std::string ToLinuxPath(std::u16string_view windowsPath) {
  std::string out;
  // The last error is set only on failure, so callers should test for an empty result first.
  if (DWORD err = MapToLinuxPath(windowsPath, out)) {
    SetLastError(err);
    return {};
  }
  return out;
}

std::u16string ToWindowsPath(const std::string& linuxPath) {
  std::string abs = linuxPath;
  // An empty path stands for the current directory.
  if (abs.empty() || abs[0] != '/') {
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) return {};
    abs = std::string(buf) + (abs.empty() ? "" : "/" + abs);
  }
  abs = Normalise(abs);
  std::string root = Normalise(RootDir());
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  std::u16string out = BelowRoot(abs, root);
  if (out.empty()) {
    // getcwd and realpath report the resolved form of a root that sits behind a symbolic link.
    if (char* real = realpath(root.c_str(), nullptr)) {
      out = BelowRoot(abs, real);
      std::free(real);
    }
  }
  // abs starts with "/", so adding "Z:" in front is enough: /tmp becomes Z:\tmp.
  if (!out.empty()) return out;
  return u"Z:" + Backslashed(abs);
}

bool IsDevicePath(std::u16string_view path) {
  Parsed p;
  // A bare "\\?\" fails to parse and so is not a device.
  return Parse(path, p) == 0 && p.kind == Kind::Device;
}

std::u16string CurrentWindowsDirectory() {
  char buf[PATH_MAX];
  if (!getcwd(buf, sizeof buf)) return {};
  std::u16string out = ToWindowsPath(buf);
  while (out.size() > 3 && out.back() == u'\\') out.pop_back();
  return out;
}

}  // namespace zu
