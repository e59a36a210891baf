/*
 * Finds out which ELF object of the process an address or handle belongs to and gives that object
 * a Windows-style name. A module handle is the base address that dladdr reports, so handles
 * obtained by different routes compare equal. File paths are made canonical where possible and
 * turned into Windows names only on request. The name helpers and the loader lock at the end serve
 * the module functions built on top.
 */
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <cstring>

#include "platform/base/Utf.h"
#include "platform/base/WinError.h"
#include "platform/file/PathMap.h"
#include "platform/module/ModuleInternal.h"

namespace zu::module::detail {
namespace {

// readlink adds no terminator, so the length comes from its result. Failure gives an empty path.
std::string ExecutablePath() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<size_t>(n));
}

// Falls back to the path as given when it can't be resolved. The buffer from realpath belongs to
// this function and must be freed.
std::string AbsolutePath(const char* path) {
  if (!path || !*path) return {};
  char* real = realpath(path, nullptr);
  if (!real) return path;
  std::string out(real);
  free(real);
  return out;
}

bool EndsWithNoCase(std::u16string_view s, std::u16string_view tail) {
  return s.size() >= tail.size() && EqualNoCase(s.substr(s.size() - tail.size()), tail);
}

// Called by dl_iterate_phdr once per object; returning 0 continues the walk, so objects without a
// usable image are just skipped.
int CollectImage(dl_phdr_info* info, size_t, void* data) {
  auto& out = *static_cast<std::vector<Image>*>(data);
  const ElfW(Phdr)* load = nullptr;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    if (info->dlpi_phdr[i].p_type == PT_LOAD) {
      load = &info->dlpi_phdr[i];
      break;
    }
  }
  if (!load) return 0;
  Dl_info dl{};
  // An address inside the first loaded segment is looked up because dlpi_addr is only a load
  // offset, which is 0 for an executable linked at a fixed address.
  if (!dladdr(reinterpret_cast<void*>(info->dlpi_addr + load->p_vaddr), &dl) || !dl.dli_fbase) return 0;
  Image image;
  image.base = static_cast<HMODULE>(dl.dli_fbase);
  image.main = image.base == MainModule();
  if (image.main) {
    image.path = ExecutablePath();
  } else {
    if (!info->dlpi_name || info->dlpi_name[0] != '/') return 0;  // the vDSO has no file
    image.path = AbsolutePath(info->dlpi_name);
  }
  out.push_back(std::move(image));
  return 0;
}

}  // namespace

HMODULE MainModule() {
  static HMODULE main = [] {
    Dl_info dl{};
    // The kernel passes the address of the executable's own program headers, which lie inside its
    // image.
    void* phdr = reinterpret_cast<void*>(getauxval(AT_PHDR));
    return phdr && dladdr(phdr, &dl) ? static_cast<HMODULE>(dl.dli_fbase) : nullptr;
  }();
  return main;
}

bool ImageFromAddress(const void* address, Image& out) {
  Dl_info dl{};
  if (!address || !dladdr(address, &dl) || !dl.dli_fbase) return false;
  out.base = static_cast<HMODULE>(dl.dli_fbase);
  out.main = out.base == MainModule();
  out.path = out.main ? ExecutablePath() : AbsolutePath(dl.dli_fname);
  return !out.path.empty();
}

// Demands the exact base, so an address somewhere inside a module is not accepted as its handle.
bool ImageFromBase(HMODULE base, Image& out) {
  return base && ImageFromAddress(base, out) && out.base == base;
}

std::vector<Image> LoadedImages() {
  std::vector<Image> out;
  dl_iterate_phdr(CollectImage, &out);
  // Puts the executable first, so name searches meet it before any library.
  for (size_t i = 1; i < out.size(); ++i) {
    if (out[i].main) std::swap(out[0], out[i]);
  }
  return out;
}

// `tool` becomes `tool.exe` for the executable, and `x.so` becomes `x.dll`; a library named
// `x.so.6` keeps its name.
std::u16string WindowsImageName(const Image& image) {
  std::u16string name = ToWindowsPath(image.path);
  if (image.main) {
    if (!EndsWithNoCase(name, u".exe")) name += u".exe";
  } else if (EndsWithNoCase(name, u".so")) {
    name.replace(name.size() - 3, 3, u".dll");
  }
  return name;
}

std::u16string_view BaseName(std::u16string_view path) {
  size_t cut = path.find_last_of(u"\\/");
  return cut == std::u16string_view::npos ? path : path.substr(cut + 1);
}

std::u16string LowerAscii(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return out;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  return LowerAscii(a) == LowerAscii(b);
}

// A name of 5 characters needs nSize 6. With nSize 5 the buffer gets 4 characters and a
// terminator, and the result is 5.
DWORD CopyName(const std::u16string& name, LPWSTR buffer, DWORD nSize) {
  if (nSize == 0) return Fail<DWORD>(ERROR_INSUFFICIENT_BUFFER, 0);
  if (!buffer) return Fail<DWORD>(ERROR_INVALID_PARAMETER, 0);
  if (name.size() < nSize) {
    std::memcpy(buffer, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    return static_cast<DWORD>(name.size());
  }
  std::memcpy(buffer, name.data(), (nSize - 1) * sizeof(WCHAR));
  buffer[nSize - 1] = 0;
  return Fail<DWORD>(ERROR_INSUFFICIENT_BUFFER, nSize);
}

// Recursive because a DllMain that runs under this lock may itself load or free a library on the
// same thread.
std::recursive_mutex& LoaderLock() {
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace zu::module::detail
