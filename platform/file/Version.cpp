/*
 * Reads the version block out of a module's ELF file and looks up values in it. The size and the
 * copy function each open the file anew, find the section through the section headers and close
 * the file again; they share no state. VerQueryValueW works on the caller's copy alone, going down
 * one block per path component with FindChild and ParseBlock. Sizes and offsets from the file are
 * checked against the file size, and those in a block against its parent, before they are used.
 */
#include "platform/file/Version.h"

#include "platform/file/FileError.h"
#include "platform/file/FileInternal.h"
#include "platform/file/PathMap.h"

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zu::file {
namespace {

constexpr char kSection[] = ".zu_version";

// A short read counts as a failure, just like an error. pread leaves the file position alone, so
// the order of reads is free.
bool ReadAt(int fd, void* out, size_t size, off_t at) {
  return pread(fd, out, size, at) == static_cast<ssize_t>(size);
}

// Only s is folded, and only its ASCII letters, so the suffix must be given in lower case.
bool EndsWithNoCase(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = s[s.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != suffix[i]) return false;
  }
  return true;
}

// The Linux file behind a module name: the name itself, else X.so for X.dll and X for X.exe.
bool OpenModuleFile(LPCWSTR name, int& fd) {
  // On success the caller owns fd and must close it. When every name fails, the error is that of
  // the last one tried, as errno is overwritten by each open.
  std::string path;
  if (!MapName(name, path)) return false;
  std::vector<std::string> tries{path};
  if (EndsWithNoCase(path, ".dll")) tries.push_back(path.substr(0, path.size() - 4) + ".so");
  if (EndsWithNoCase(path, ".exe")) tries.push_back(path.substr(0, path.size() - 4));
  for (const auto& p : tries) {
    fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) return true;
  }
  return Fail(errno == ENOENT ? MissingError(path.c_str()) : Win32FromErrno(errno));
}

// Offset and size of the version section; false with the last error.
bool FindSection(int fd, off_t& offset, size_t& size) {
  Elf64_Ehdr eh;
  if (!ReadAt(fd, &eh, sizeof eh, 0) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
      eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_shentsize != sizeof(Elf64_Shdr))
    return Fail(ERROR_BAD_FORMAT);
  struct stat st {};
  fstat(fd, &st);
  const auto fileSize = static_cast<std::uint64_t>(st.st_size);
  // Written as a subtraction after the test of e_shoff, because a sum of offset and size from a
  // damaged header could wrap around and pass. It also bounds the vector below by the file's size.
  if (eh.e_shnum == 0 || eh.e_shstrndx >= eh.e_shnum || eh.e_shoff > fileSize ||
      static_cast<std::uint64_t>(eh.e_shnum) * sizeof(Elf64_Shdr) > fileSize - eh.e_shoff)
    return Fail(ERROR_BAD_FORMAT);
  std::vector<Elf64_Shdr> sh(eh.e_shnum);
  if (!ReadAt(fd, sh.data(), sh.size() * sizeof(Elf64_Shdr), static_cast<off_t>(eh.e_shoff)))
    return Fail(ERROR_BAD_FORMAT);
  const Elf64_Shdr& names = sh[eh.e_shstrndx];
  if (names.sh_offset > fileSize || names.sh_size > fileSize - names.sh_offset) return Fail(ERROR_BAD_FORMAT);
  // The string ends with a terminator of its own, so strcmp stops even when the table in the file
  // lacks the last one.
  std::string strtab(names.sh_size, '\0');
  if (!ReadAt(fd, strtab.data(), strtab.size(), static_cast<off_t>(names.sh_offset))) return Fail(ERROR_BAD_FORMAT);
  for (const auto& s : sh) {
    if (s.sh_name >= strtab.size() || std::strcmp(strtab.c_str() + s.sh_name, kSection) != 0) continue;
    // A NOBITS section has no bytes in the file. A block needs at least its three header words, 6
    // bytes, and cannot exceed 0xFFFF because its length is stored in one WORD.
    if (s.sh_type == SHT_NOBITS || s.sh_offset > fileSize || s.sh_size > fileSize - s.sh_offset || s.sh_size < 6 ||
        s.sh_size > 0xFFFF)
      return Fail(ERROR_BAD_FORMAT);
    offset = static_cast<off_t>(s.sh_offset);
    size = s.sh_size;
    return true;
  }
  return Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
}

// One block of the tree, bounded by its parent.
struct Block {
  // Points into the caller's buffer, so a Block is valid only as long as that buffer. The offsets
  // below count from here.
  const unsigned char* at;
  size_t length;  // bytes, within the parent
  WORD valueLength;
  WORD type;
  std::u16string key;
  size_t valueAt;     // offset of the value
  size_t childrenAt;  // offset of the first child
};

WORD Word(const unsigned char* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
// Rounds up to a multiple of 4: 38 becomes 40, and 40 stays. Offsets counted from a block's start
// serve for the whole tree, since each child starts at such a multiple within its parent.
size_t Align(size_t n) { return (n + 3) & ~static_cast<size_t>(3); }

// Fills b from the bytes at `at`, of which room may be read; after false, b is only partly set.
// For the root key "VS_VERSION_INFO" the terminator is at 36, so the value starts at Align(38) =
// 40, and with 52 value bytes the children start at 92.
bool ParseBlock(const unsigned char* at, size_t room, Block& b) {
  if (room < 6) return false;
  b.at = at;
  b.length = Word(at);
  b.valueLength = Word(at + 2);
  b.type = Word(at + 4);
  if (b.length < 6 || b.length > room) return false;
  size_t i = 6;
  b.key.clear();
  for (;; i += 2) {
    if (i + 2 > b.length) return false;
    const WORD c = Word(at + i);
    if (!c) break;
    b.key += static_cast<char16_t>(c);
  }
  b.valueAt = Align(i + 2);
  const size_t valueBytes = b.type == 1 ? static_cast<size_t>(b.valueLength) * 2 : b.valueLength;
  // A block may end right after its key, without the padding. The clamp keeps the subtraction in
  // the next test from wrapping.
  if (b.valueAt > b.length) b.valueAt = b.length;
  if (valueBytes > b.length - b.valueAt) return false;
  b.childrenAt = Align(b.valueAt + valueBytes);
  return true;
}

bool SameKey(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Searches direct children only, and the first match wins. `out` is overwritten by each child
// passed, so it means something only after true. The search always moves on, since ParseBlock
// accepts no length below 6.
bool FindChild(const Block& parent, std::u16string_view key, Block& out) {
  for (size_t at = parent.childrenAt; at + 6 <= parent.length; at = Align(at + out.length)) {
    if (!ParseBlock(parent.at + at, parent.length - at, out)) return false;
    if (SameKey(out.key, key)) return true;
  }
  return false;
}

}  // namespace
}  // namespace zu::file

using namespace zu::file;

DWORD GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle) {
  if (lpdwHandle) *lpdwHandle = 0;
  int fd;
  if (!OpenModuleFile(lptstrFilename, fd)) return 0;
  off_t offset = 0;
  size_t size = 0;
  const bool found = FindSection(fd, offset, size);
  close(fd);
  return found ? static_cast<DWORD>(size) : 0;
}

BOOL GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
  if (!lpData) return Fail(ERROR_INVALID_PARAMETER);
  int fd;
  if (!OpenModuleFile(lptstrFilename, fd)) return FALSE;
  off_t offset = 0;
  size_t size = 0;
  bool ok = FindSection(fd, offset, size);
  if (ok) {
    // A larger buffer keeps its remaining bytes as they were; a smaller one gets the start of the
    // block.
    const size_t n = std::min<size_t>(size, dwLen);
    ok = ReadAt(fd, lpData, n, offset) || Fail(ERROR_READ_FAULT);
    // A block cut short by a small buffer must not claim more than was copied.
    if (ok && n >= 2 && n < size) {
      // With n = 300 (0x012C) the bytes become 2C 01. VerQueryValueW relies on this word as its
      // only bound.
      auto* p = static_cast<unsigned char*>(lpData);
      p[0] = static_cast<unsigned char>(n & 0xFF);
      p[1] = static_cast<unsigned char>((n >> 8) & 0xFF);
    }
  }
  close(fd);
  return ok ? TRUE : FALSE;
}

BOOL VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
  if (!pBlock || !lpSubBlock || !lplpBuffer) return Fail(ERROR_INVALID_PARAMETER);
  const auto* base = static_cast<const unsigned char*>(pBlock);
  Block block;
  // The buffer's size is not passed in, so the root's own length word serves as the room.
  if (!ParseBlock(base, Word(base), block)) return Fail(ERROR_INVALID_DATA);
  std::u16string_view path(lpSubBlock);
  size_t i = 0;
  // "\StringFileInfo\040904b0\FileVersion" takes three rounds. "\" or an empty path takes none
  // that descend, which leaves the root and its fixed part as the result.
  while (i < path.size()) {
    while (i < path.size() && path[i] == u'\\') ++i;
    if (i >= path.size()) break;
    size_t j = path.find(u'\\', i);
    if (j == std::u16string_view::npos) j = path.size();
    // A separate object, because FindChild still reads the parent while it writes the child.
    Block child;
    if (!FindChild(block, path.substr(i, j - i), child)) return Fail(ERROR_RESOURCE_TYPE_NOT_FOUND);
    block = child;
    i = j;
  }
  *lplpBuffer = const_cast<unsigned char*>(block.at + block.valueAt);
  if (puLen) *puLen = block.valueLength;
  return TRUE;
}
