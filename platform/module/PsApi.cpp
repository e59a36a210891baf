/*
 * Answers the process-status calls from /proc and from the loader's list of images. Where a
 * process handle is given, it is resolved first and the work then splits: this process is answered
 * from its loaded images and pseudo-modules, another one only through its /proc entry. Both name
 * functions get their text from ModuleName, which returns an error code instead of setting the
 * last error; they pass a nonzero code to Fail or copy the name out through CopyName.
 */
#include "platform/module/PsApi.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/base/ErrnoMap.h"
#include "platform/base/NotBuilt.h"
#include "platform/base/Utf.h"
#include "platform/base/WinError.h"
#include "platform/file/PathMap.h"
#include "platform/module/Library.h"
#include "platform/module/ModuleInternal.h"
#include "platform/module/ProcessObject.h"
#include "platform/module/PseudoModule.h"

using namespace zu::module;
using namespace zu::module::detail;

namespace {

// The Windows file name of a module of a process, or a Win32 error.
DWORD ModuleName(HANDLE hProcess, HMODULE hModule, std::u16string& name) {
  auto state = ProcessFromHandle(hProcess);
  if (!state) return ERROR_INVALID_HANDLE;
  if (state->self || state->pid == getpid()) {
    // Pseudo-modules come first because their handle is a descriptor's address, not the base of a
    // loaded image.
    if (const PseudoModule* pseudo = PseudoModuleFromHandle(hModule)) {
      name = PseudoModulePath(*pseudo);
      return 0;
    }
    Image image;
    if (!ImageFromBase(hModule ? hModule : MainModule(), image)) return ERROR_MOD_NOT_FOUND;
    name = WindowsImageName(image);
    return 0;
  }
  if (hModule) return ERROR_CALL_NOT_IMPLEMENTED;
  if (state->HasExited()) return ERROR_PARTIAL_COPY;
  char buf[4096];
  std::string link = "/proc/" + std::to_string(state->pid) + "/exe";
  ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
  // ENOENT means the process went away after the HasExited check, so it gets the same error as one
  // that had already exited.
  if (n <= 0) return errno == ENOENT ? ERROR_PARTIAL_COPY : ERROR_ACCESS_DENIED;
  Image image;
  // readlink writes no terminator, so the length must come from n.
  image.path.assign(buf, static_cast<size_t>(n));
  image.main = true;
  name = WindowsImageName(image);
  return 0;
}

}  // namespace

BOOL EnumProcesses(DWORD* lpidProcess, DWORD cb, LPDWORD lpcbNeeded) {
  if (!lpcbNeeded || (!lpidProcess && cb)) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  DIR* dir = opendir("/proc");
  if (!dir) return Fail<BOOL>(zu::Win32FromErrno(errno), FALSE);
  DWORD count = 0;
  while (dirent* e = readdir(dir)) {
    char* end = nullptr;
    unsigned long pid = std::strtoul(e->d_name, &end, 10);
    // Keeps only names that are numbers throughout: "1234" passes, while "self" leaves end on a
    // letter and is skipped.
    if (!*e->d_name || *end || pid == 0 || pid > 0xFFFFFFFFul) continue;
    // Only whole identifiers are stored: with cb 10 two fit in 8 bytes, and a third would need 12.
    if ((count + 1) * sizeof(DWORD) > cb) break;
    lpidProcess[count++] = static_cast<DWORD>(pid);
  }
  closedir(dir);
  *lpcbNeeded = count * static_cast<DWORD>(sizeof(DWORD));
  return TRUE;
}

BOOL EnumProcessModules(HANDLE hProcess, HMODULE* lphModule, DWORD cb, LPDWORD lpcbNeeded) {
  auto state = ProcessFromHandle(hProcess);
  if (!state) return FALSE;
  if (!lpcbNeeded || (!lphModule && cb)) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  if (!state->self && state->pid != getpid())
    return zu::NotBuilt(zu::trace::Channel::Module, "EnumProcessModules of another process", FALSE);
  std::vector<Image> images = LoadedImages();
  // Copies what fits, but the size reported below covers all images, so a call with cb 0 serves to
  // size the buffer.
  for (size_t i = 0; i < images.size() && (i + 1) * sizeof(HMODULE) <= cb; ++i) lphModule[i] = images[i].base;
  *lpcbNeeded = static_cast<DWORD>(images.size() * sizeof(HMODULE));
  return TRUE;
}

DWORD GetModuleFileNameExW(HANDLE hProcess, HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  std::u16string name;
  if (DWORD err = ModuleName(hProcess, hModule, name)) return Fail<DWORD>(err, 0);
  return CopyName(name, lpFilename, nSize);
}

DWORD GetModuleBaseNameW(HANDLE hProcess, HMODULE hModule, LPWSTR lpBaseName, DWORD nSize) {
  std::u16string name;
  if (DWORD err = ModuleName(hProcess, hModule, name)) return Fail<DWORD>(err, 0);
  return CopyName(std::u16string(BaseName(name)), lpBaseName, nSize);
}
