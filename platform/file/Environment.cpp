/*
 * Gives the process a Windows-style environment on top of the Linux one. A lookup folds the name
 * to upper case, searches environ, and falls back to a table of computed defaults when the
 * variable is missing or holds a Linux path where a Windows one is expected. Setting and deleting
 * change environ itself, and a set of deleted names keeps the defaults from returning. One mutex
 * guards environ and that set; the exported functions at the end convert results to the Windows
 * buffer and error rules.
 */
#include "platform/file/Environment.h"

#include "platform/base/Utf.h"
#include "platform/base/WinError.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pwd.h>
#include <set>
#include <unistd.h>

extern char** environ;

namespace zu {
namespace {

// Not recursive. FindEntry, UnsetAll and Deleted rely on the caller holding it, while
// GetEnvironmentValue takes it itself and must not be called with it held.
std::mutex& EnvLock() {
  static std::mutex m;
  return m;
}

// Names deleted in this process: their layer default must not come back.
std::set<std::string>& Deleted() {
  // Holds folded names, so a deletion under one spelling covers the others.
  static std::set<std::string> s;
  return s;
}

// Changes the ASCII letters a to z and leaves other bytes as they are, so UTF-8 sequences survive
// and the locale has no influence. "Path" becomes "PATH"; letters outside ASCII still have to
// match in case.
std::string Folded(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

// The entry of environ whose name matches without regard to case; null when there is none.
const char* FindEntry(const std::string& folded) {
  for (char** e = environ; e && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    // Skips entries without "=" and entries with nothing before it, as neither has a name to
    // compare.
    if (!eq || eq == *e) continue;
    if (Folded(std::string_view(*e, eq - *e)) == folded) return *e;
  }
  return nullptr;
}

// Looks at the first two characters: a colon in second place, as in "C:\Temp", or two backslashes.
// A Linux PATH such as "/usr/bin:/bin" fails, since its second character is "u".
bool IsWindowsPath(std::string_view v) {
  return (v.size() >= 2 && v[1] == ':') || (v.size() >= 2 && v[0] == '\\' && v[1] == '\\');
}

struct Default {
  const char* name;    // folded
  bool path;           // the environment counts only with a Windows path
  // A function and not a stored string, so the user and computer names are read when the value is
  // asked for.
  std::u16string (*value)();
};

std::u16string Profile() { return u"C:\\Users\\" + WindowsUserName(); }

// Names must be in upper case here, because FindDefault compares them with an already folded name.
const Default kDefaults[] = {
    {"ALLUSERSPROFILE", true, [] { return std::u16string(u"C:\\ProgramData"); }},
    {"APPDATA", true, [] { return Profile() + u"\\AppData\\Roaming"; }},
    {"COMMONPROGRAMFILES", true, [] { return std::u16string(u"C:\\Program Files\\Common Files"); }},
    {"COMMONPROGRAMFILES(X86)", true, [] { return std::u16string(u"C:\\Program Files (x86)\\Common Files"); }},
    {"COMPUTERNAME", false, [] { return WindowsComputerName(); }},
    {"COMSPEC", true, [] { return std::u16string(u"C:\\Windows\\System32\\cmd.exe"); }},
    {"HOMEDRIVE", false, [] { return std::u16string(u"C:"); }},
    {"HOMEPATH", false, [] { return u"\\Users\\" + WindowsUserName(); }},
    {"LOCALAPPDATA", true, [] { return Profile() + u"\\AppData\\Local"; }},
    {"OS", false, [] { return std::u16string(u"Windows_NT"); }},
    {"PATH", true, [] { return std::u16string(u"C:\\Windows\\System32;C:\\Windows"); }},
    {"PATHEXT", false, [] { return std::u16string(u".COM;.EXE;.BAT;.CMD"); }},
    {"PROCESSOR_ARCHITECTURE", false, [] { return std::u16string(u"AMD64"); }},
    {"PROGRAMDATA", true, [] { return std::u16string(u"C:\\ProgramData"); }},
    {"PROGRAMFILES", true, [] { return std::u16string(u"C:\\Program Files"); }},
    {"PROGRAMFILES(X86)", true, [] { return std::u16string(u"C:\\Program Files (x86)"); }},
    {"PROGRAMW6432", true, [] { return std::u16string(u"C:\\Program Files"); }},
    {"PUBLIC", true, [] { return std::u16string(u"C:\\Users\\Public"); }},
    {"SYSTEMDRIVE", false, [] { return std::u16string(u"C:"); }},
    {"SYSTEMROOT", true, [] { return std::u16string(u"C:\\Windows"); }},
    {"TEMP", true, [] { return Profile() + u"\\AppData\\Local\\Temp"; }},
    {"TMP", true, [] { return Profile() + u"\\AppData\\Local\\Temp"; }},
    {"USERDOMAIN", false, [] { return WindowsComputerName(); }},
    {"USERNAME", false, [] { return WindowsUserName(); }},
    {"USERPROFILE", true, [] { return Profile(); }},
    {"WINDIR", true, [] { return std::u16string(u"C:\\Windows"); }},
};

const Default* FindDefault(const std::string& folded) {
  for (const auto& d : kDefaults)
    if (folded == d.name) return &d;
  return nullptr;
}

// Removes every entry of the name in any letter case (Linux may hold several; Windows holds one).
void UnsetAll(const std::string& folded) {
  while (const char* e = FindEntry(folded)) unsetenv(std::string(e, std::strchr(e, '=') - e).c_str());
}

bool ValidName(std::string_view n) { return !n.empty() && n.find('=', 1) == std::string_view::npos; }

}  // namespace

// Tries the account of the effective user id, then USER, then a fixed name, so the result is never
// empty. An account record too large for the buffer makes getpwuid_r fail and leads to the USER
// step.
std::u16string WindowsUserName() {
  struct passwd pw {};
  struct passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(geteuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_name[0])
    return ToUtf16(found->pw_name);
  // Reads the environment directly. GetEnvironmentValue computes defaults while it holds the lock,
  // so going through it here would deadlock.
  if (const char* env = std::getenv("USER"); env && *env) return ToUtf16(env);
  return u"user";
}

std::u16string WindowsComputerName() {
  char host[256] = {};
  // The last byte of the zeroed buffer is held back, so the name stays terminated even when it is
  // cut.
  if (gethostname(host, sizeof host - 1) != 0 || !host[0]) return u"LOCALHOST";
  std::string name(host);
  // Keeps the part before the first dot, at most 15 bytes of it, in upper case:
  // "build-server-0001.example.org" becomes "BUILD-SERVER-00".
  name = Folded(name.substr(0, name.find('.')).substr(0, 15));
  return ToUtf16(name);
}

// Answers from the table alone: neither the process environment nor an earlier deletion changes
// the result.
std::optional<std::u16string> DefaultEnvironmentValue(std::u16string_view name) {
  const Default* def = FindDefault(Folded(ToUtf8(name)));
  if (!def) return std::nullopt;
  return def->value();
}

std::optional<std::u16string> GetEnvironmentValue(std::u16string_view name) {
  const std::string folded = Folded(ToUtf8(name));
  const Default* def = FindDefault(folded);
  std::lock_guard<std::mutex> lock(EnvLock());
  if (const char* e = FindEntry(folded)) {
    std::string_view value(std::strchr(e, '=') + 1);
    // A variable without a default, or with one that is not a path, is returned as it stands. A
    // path variable with a Linux value falls through to its default.
    if (!def || !def->path || IsWindowsPath(value)) return ToUtf16(value);
  }
  if (!def || Deleted().count(folded)) return std::nullopt;
  return def->value();
}

// Replaces each %NAME% in one pass from left to right. Inserted values are not scanned again, so a
// "%" inside a value stays as it is.
std::u16string ExpandEnvironment(std::u16string_view text) {
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t open = text.find(u'%', i);
    if (open == std::u16string_view::npos) break;
    size_t close = text.find(u'%', open + 1);
    if (close == std::u16string_view::npos) break;
    out.append(text.substr(i, open - i));
    std::u16string_view name = text.substr(open + 1, close - open - 1);
    std::optional<std::u16string> value;
    if (!name.empty()) value = GetEnvironmentValue(name);
    if (value) {
      out += *value;
      i = close + 1;
    } else {
      // An undefined name stays as written; its closing "%" may open the next name.
      out.append(text.substr(open, close - open));
      // With A undefined, "%A%OS%" copies "%A" and continues at the second "%", which then opens
      // "%OS%".
      i = close;
    }
  }
  // Copies what follows the last pair, including a single "%" that has no partner.
  out.append(text.substr(std::min(i, text.size())));
  return out;
}

}  // namespace zu

DWORD GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize) {
  if (!lpName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::optional<std::u16string> value = zu::GetEnvironmentValue(lpName);
  if (!value) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  // Too small a buffer is left untouched and the size returned includes the terminator; success
  // returns the length without it. For "Windows_NT", a size of 10 returns 11, and a size of 11
  // copies the text and returns 10.
  if (!lpBuffer || nSize < value->size() + 1) return static_cast<DWORD>(value->size() + 1);
  value->copy(lpBuffer, value->size());
  lpBuffer[value->size()] = u'\0';
  // An empty value returns 0, just like a missing one; the cleared error lets the caller tell them
  // apart.
  if (value->empty()) SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(value->size());
}

BOOL SetEnvironmentVariableW(LPCWSTR lpName, LPCWSTR lpValue) {
  if (!lpName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string name = zu::ToUtf8(lpName);
  if (!zu::ValidName(name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string folded = zu::Folded(name);
  std::lock_guard<std::mutex> lock(zu::EnvLock());
  // Comes before setenv, which matches case exactly: setting "Path" beside an existing "PATH"
  // would leave two entries, and a lookup returns whichever stands first.
  zu::UnsetAll(folded);
  if (!lpValue) {
    zu::Deleted().insert(folded);
    return TRUE;
  }
  zu::Deleted().erase(folded);
  if (setenv(name.c_str(), zu::ToUtf8(lpValue).c_str(), 1) != 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}

DWORD ExpandEnvironmentStringsW(LPCWSTR lpSrc, LPWSTR lpDst, DWORD nSize) {
  if (!lpSrc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::u16string out = zu::ExpandEnvironment(lpSrc);
  // Counts the terminator on success too, unlike GetEnvironmentVariableW, so a caller detects a
  // short buffer by comparing the result with nSize.
  const DWORD needed = static_cast<DWORD>(out.size() + 1);
  if (!lpDst || nSize < needed) {
    if (lpDst && nSize) lpDst[0] = u'\0';
    return needed;
  }
  out.copy(lpDst, out.size());
  lpDst[out.size()] = u'\0';
  return needed;
}
