/*
 * Lists folder entries that match a Windows wildcard pattern. FindFirstFileW splits its argument
 * into folder and pattern, and Collect reads the whole folder at once, keeping the names that
 * Matcher accepts. The result is a fixed list inside a FindObject, so later changes to the folder
 * do not show in a running search. FindNextFileW only steps through that list, and FindClose
 * removes the handle. MatchesPattern offers the same comparison without a folder.
 */
#include "platform/file/Find.h"

#include "platform/base/Utf.h"
#include "platform/file/FileError.h"
#include "platform/file/FileInternal.h"
#include "platform/file/FileIo.h"
#include "platform/file/PathMap.h"
#include "platform/kernel/Handle.h"

#include <algorithm>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace zu::file {
namespace {

// Upper case for the letters whose case Windows folds in names (Latin, Greek and Cyrillic blocks).
char16_t UpperOf(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c < 0xE0) return c;
  // Capitals lie 32 below in these blocks: 0xE9 becomes 0xC9. The exceptions are the division sign
  // 0xF7, which has no case, and final sigma 0x3C2, as 0x3A2 is no letter.
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) || (c >= 0x430 && c <= 0x44F))
    return static_cast<char16_t>(c - 32);
  // These Cyrillic letters have their capitals 80 below, so 0x451 becomes 0x401.
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 80);
  // The capital of this letter lies outside the Latin-1 block, so no fixed distance reaches it.
  if (c == 0xFF) return 0x178;
  return c;
}

std::u16string Upper(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out) c = UpperOf(c);
  return out;
}

enum class Tok { Char, Star, DosStar, DosQm, DosDot };
struct Element {
  Tok tok;
  char16_t c;
};

// The pattern as the file system compares it: "?" is DOS_QM, "." before a wildcard or at the end DOS_DOT,
// "*" before a "." DOS_STAR; "*.*" is "*". "<", ">" and '"' stand for the DOS forms themselves.
std::vector<Element> Translate(std::u16string_view p) {
  std::vector<Element> out;
  if (p == u"*.*") p = u"*";
  for (size_t i = 0; i < p.size(); ++i) {
    const char16_t c = p[i];
    // Zero marks the end of the pattern, which makes a final "." a DosDot. In "*.txt" the star
    // sees "." next and becomes DosStar, while the "." sees "t" and stays a plain character.
    const char16_t next = i + 1 < p.size() ? p[i + 1] : u'\0';
    if (c == u'?' || c == u'>') out.push_back({Tok::DosQm, 0});
    else if (c == u'*') out.push_back({next == u'.' ? Tok::DosStar : Tok::Star, 0});
    else if (c == u'<') out.push_back({Tok::DosStar, 0});
    else if (c == u'"' || (c == u'.' && (next == u'?' || next == u'*' || next == u'\0'))) out.push_back({Tok::DosDot, 0});
    else out.push_back({Tok::Char, UpperOf(c)});
  }
  return out;
}

// Compares one name with one translated pattern by recursion over positions in both. Step decides
// a pair of positions, and Match remembers the answer, so a pattern with many stars does not try
// the same pair again and again.
class Matcher {
 public:
  Matcher(std::vector<Element> pattern, std::u16string_view name)
      : m_p(std::move(pattern)), m_n(Upper(name)), m_memo((m_p.size() + 1) * (m_n.size() + 1), -1) {
    size_t dot = m_n.rfind(u'.');
    // A name without a dot gets its length here, so DosStar may then run to the end.
    m_lastDot = dot == std::u16string::npos ? m_n.size() : dot;
  }
  bool Match(size_t pi, size_t ni) {
    // One slot for each pair of positions, both ends included; -1 means not yet decided. The
    // vector keeps its size, so the reference stays valid while Step recurses.
    signed char& memo = m_memo[pi * (m_n.size() + 1) + ni];
    if (memo < 0) memo = Step(pi, ni) ? 1 : 0;
    return memo == 1;
  }

 private:
  bool Step(size_t pi, size_t ni) {
    const size_t len = m_n.size();
    if (pi == m_p.size()) return ni == len;
    const Element& e = m_p[pi];
    switch (e.tok) {
      case Tok::Char: return ni < len && m_n[ni] == e.c && Match(pi + 1, ni + 1);
      case Tok::Star:
        // Starts with the empty run and includes the end of the name, so a star may match nothing
        // or all that is left.
        for (size_t k = ni; k <= len; ++k)
          if (Match(pi + 1, k)) return true;
        return false;
      case Tok::DosStar: {
        // Any run of characters that stops at or before the last dot of the name.
        const size_t limit = m_lastDot >= ni ? m_lastDot : len;
        for (size_t k = ni; k <= limit; ++k)
          if (Match(pi + 1, k)) return true;
        return false;
      }
      case Tok::DosQm:
        if (ni < len && m_n[ni] != u'.') return Match(pi + 1, ni + 1);
        // At a dot or the end the whole run of "?" matches nothing.
        while (pi < m_p.size() && m_p[pi].tok == Tok::DosQm) ++pi;
        return Match(pi, ni);
      case Tok::DosDot:
        if (ni < len && m_n[ni] == u'.') return Match(pi + 1, ni + 1);
        // At the end of the name the dot may be absent: "readme.*" finds "readme", and "*." finds
        // names without a dot.
        return ni == len && Match(pi + 1, ni);
    }
    return false;
  }

  // m_p and m_n must stay declared before m_memo, whose size is computed from them during
  // construction.
  std::vector<Element> m_p;
  std::u16string m_n;
  std::vector<signed char> m_memo;
  size_t m_lastDot;
};

class FindObject : public kernel::KernelObject {
 public:
  explicit FindObject(std::vector<WIN32_FIND_DATAW> entries)
      : KernelObject(kernel::ObjectKind::FindFile), m_entries(std::move(entries)) {}
  // The next entry, or false at the end.
  bool Next(WIN32_FIND_DATAW& out) {
    // Threads may share one search handle; the lock makes reading the entry and advancing m_next
    // one step, so no entry is handed out twice.
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_next >= m_entries.size()) return false;
    out = m_entries[m_next++];
    return true;
  }

 private:
  std::mutex m_lock;
  std::vector<WIN32_FIND_DATAW> m_entries;
  size_t m_next = 0;
};

bool IsSep(char16_t c) { return c == u'\\' || c == u'/'; }

// A drive root ("C:\", "Z:\") or a share root ("\\srv\share") has no "." and "..".
bool IsRoot(std::u16string_view full) {
  std::u16string_view s = full;
  if (s.substr(0, 4) == u"\\\\?\\" || s.substr(0, 4) == u"\\\\.\\") s.remove_prefix(4);
  if (s.size() == 3 && s[1] == u':') return true;
  if (s.substr(0, 4) == u"UNC\\") s.remove_prefix(2);
  if (s.substr(0, 2) != u"\\\\") return false;
  while (!s.empty() && IsSep(s.back())) s.remove_suffix(1);
  // Counts separators after the leading two: "srv\share" has one and is a root, "srv\share\dir"
  // has two and is not.
  return std::count(s.begin() + 2, s.end(), u'\\') <= 1;
}

bool Fill(WIN32_FIND_DATAW& d, const std::string& path, std::u16string_view name, std::string_view linuxName) {
  struct stat st {};
  bool link = false;
  // A name needs room for its terminator in cFileName, so one of MAX_PATH characters or more is
  // refused. Callers leave out an entry that fails here, for instance one deleted since it was
  // read.
  if (name.size() >= MAX_PATH || !StatEntry(path, st, link)) return false;
  // Clearing the structure also supplies the terminator, as the copy of the name below writes
  // none.
  d = WIN32_FIND_DATAW{};
  d.dwFileAttributes = EntryAttributes(st, link, linuxName);
  d.ftLastWriteTime = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  d.ftLastAccessTime = FileTimeFromUnix(st.st_atim.tv_sec, st.st_atim.tv_nsec);
  d.ftCreationTime = d.ftLastWriteTime;
  const std::uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
  d.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  d.nFileSizeLow = static_cast<DWORD>(size);
  name.copy(d.cFileName, name.size());
  return true;
}

// The matching entries of the folder, in order; false with the last error when the folder cannot be read.
bool Collect(const std::string& dir, bool root, std::u16string_view pattern, std::vector<WIN32_FIND_DATAW>& out) {
  DIR* d = opendir(dir.c_str());
  if (!d) return Fail(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32FromErrno(errno));
  std::vector<std::pair<std::u16string, WIN32_FIND_DATAW>> found;
  const std::vector<Element> expr = Translate(pattern);
  while (dirent* e = readdir(d)) {
    std::string_view ln(e->d_name);
    // Skipped here because they must come before the sorted names and be absent in a root.
    if (ln == "." || ln == "..") continue;
    std::u16string name = ToUtf16(ln);
    if (!Matcher(expr, name).Match(0, 0)) continue;
    WIN32_FIND_DATAW data;
    // The upper-case name is only the sort key; the data keeps the spelling found on disk.
    if (Fill(data, dir + "/" + std::string(ln), name, ln)) found.emplace_back(Upper(name), data);
  }
  closedir(d);
  // readdir gives no useful order, so names are sorted by their upper-case 16-bit units, without
  // regard to case.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (!root) {
    for (const char* dots : {".", ".."}) {
      std::u16string name = ToUtf16(dots);
      WIN32_FIND_DATAW data;
      // The dot entries must match the pattern as well: "*" lists them, "*.txt" does not.
      if (Matcher(expr, name).Match(0, 0) && Fill(data, dir + "/" + dots, name, dots)) out.push_back(data);
    }
  }
  for (auto& f : found) out.push_back(f.second);
  return true;
}

}  // namespace

bool MatchesPattern(std::u16string_view pattern, std::u16string_view name) {
  return Matcher(Translate(pattern), name).Match(0, 0);
}

}  // namespace zu::file

using namespace zu::file;

HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpData) {
  if (!lpFileName || !lpData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // The pattern is taken as written: the trimming of trailing dots that path names get would change "*.".
  std::u16string_view raw(lpFileName);
  size_t cut = raw.find_last_of(u"\\/");
  // A drive letter without a separator also ends the folder part: "C:*.txt" gives "C:" and
  // "*.txt".
  if (cut == std::u16string_view::npos && raw.size() >= 2 && raw[1] == u':') cut = 1;
  // The separator stays with the folder, so "C:\logs\*.txt" gives "C:\logs\" and "*.txt". A bare
  // pattern searches the current folder.
  std::u16string dirPart = cut == std::u16string_view::npos ? u"." : std::u16string(raw.substr(0, cut + 1));
  std::u16string_view pattern = cut == std::u16string_view::npos ? raw : raw.substr(cut + 1);
  std::string dir;
  std::u16string full;
  if (raw.empty() || pattern.empty()) {
    SetLastError(raw.empty() ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (pattern.find_first_of(u"|:") != pattern.npos || !MapName(dirPart.c_str(), dir) ||
      zu::GetFullWindowsPath(dirPart, full) != 0) {
    // Set only for a bad character in the pattern, as MapName has already set the error for a
    // folder name it refuses.
    if (pattern.find_first_of(u"|:") != pattern.npos) SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  std::vector<WIN32_FIND_DATAW> entries;
  if (!Collect(dir, IsRoot(full), pattern, entries)) return INVALID_HANDLE_VALUE;
  if (entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto find = std::make_shared<FindObject>(std::move(entries));
  // The list is not empty, so this cannot fail; it also moves the position on, so that
  // FindNextFileW starts with the second entry.
  find->Next(*lpData);
  HANDLE h = zu::kernel::InsertHandle(find);
  // Failure of this call is INVALID_HANDLE_VALUE, not null, so the null has to be translated.
  if (!h) return INVALID_HANDLE_VALUE;
  SetLastError(ERROR_SUCCESS);
  return h;
}

BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpData) {
  auto find = zu::kernel::LookupHandleAs<FindObject>(hFindFile);
  if (!find) return Fail(ERROR_INVALID_HANDLE);
  if (!lpData) return Fail(ERROR_INVALID_PARAMETER);
  // Reaching the end leaves the handle open; further calls give the same error until FindClose.
  if (!find->Next(*lpData)) return Fail(ERROR_NO_MORE_FILES);
  return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
  // The kind is checked first so that a handle to some other object is refused and not closed.
  if (!zu::kernel::LookupHandle(hFindFile, zu::kernel::ObjectKind::FindFile)) return Fail(ERROR_INVALID_HANDLE);
  // Fails when another thread has closed the handle since the check above.
  if (!zu::kernel::RemoveHandle(hFindFile)) return Fail(ERROR_INVALID_HANDLE);
  return TRUE;
}
