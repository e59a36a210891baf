#include "platform/module/Library.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cstring>
#include <map>

#include "platform/base/NotBuilt.h"
#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"
#include "platform/module/ModuleInternal.h"
#include "platform/module/PseudoModule.h"
#include "platform/module/StandIn.h"

using namespace zu::module;
using namespace zu::module::detail;

namespace {

// One dlopen reference stands behind `dl`, however large `refs` grows. `pinned` is never reset and
// keeps the module loaded when the count reaches zero. `dllMain` is null when the library has none
// of its own or was first loaded without calling it; then no detach is sent either.
struct Loaded {
  void* dl = nullptr;
  DWORD refs = 0;
  bool pinned = false;
  PDLL_MAIN dllMain = nullptr;
};

// Modules that LoadLibrary loaded; other images of the process (the executable, linked libraries) are never
// unloaded and need no count.
std::map<HMODULE, Loaded>& Table() {
  static std::map<HMODULE, Loaded> table;
  return table;
}

constexpr DWORD kUnsupportedFlags =
    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE;

bool IsSeparator(char16_t c) {
  return c == u'\\' || c == u'/';
}

// The name must not be empty, since its first character is read; the exported functions reject
// empty names before they get here. A relative name such as `sub\x.dll` is not a path in this
// sense and is looked up beside the caller.
bool IsPathName(std::u16string_view name) {
  return (name.size() >= 2 && name[1] == u':') || IsSeparator(name[0]);
}

bool EndsWithNoCase(std::u16string_view s, std::u16string_view tail) {
  return s.size() >= tail.size() && EqualNoCase(s.substr(s.size() - tail.size()), tail);
}

// ".dll" is assumed without an extension; a trailing dot means none.
std::u16string WithDefaultExtension(std::u16string_view name) {
  // Looks at the last path component only, so a dot in a folder name doesn't count: `a.b\foo`
  // becomes `a.b\foo.dll`, `foo.` becomes `foo`, and `foo.drv` stays.
  std::u16string out(name);
  std::u16string_view base = BaseName(out);
  if (!base.empty() && base.back() == u'.') {
    out.pop_back();
  } else if (base.find(u'.') == std::u16string_view::npos) {
    out += u".dll";
  }
  return out;
}

// A ".dll" file is the ".so" beside it.
std::u16string SharedObjectName(std::u16string_view name) {
  std::u16string out = WithDefaultExtension(name);
  if (EndsWithNoCase(out, u".dll")) out.replace(out.size() - 4, 4, u".so");
  return out;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Folder(const std::string& path) {
  size_t cut = path.rfind('/');
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// The Linux file a DLL name means, or a Win32 error.
DWORD ResolveFile(std::u16string_view name, const void* caller, std::string& out) {
  std::u16string so = SharedObjectName(name);
  if (IsPathName(name)) {
    DWORD err = zu::MapToLinuxPath(so, out);
    // Errors about the form of the name are passed on; any other mapping failure becomes a missing
    // module.
    if (err) return err == ERROR_INVALID_NAME || err == ERROR_FILENAME_EXCED_RANGE ? err : ERROR_MOD_NOT_FOUND;
  } else {
    Image image;
    // A return address points behind the call and may already lie past the end of the calling
    // code, so one byte is taken off to land inside the call itself.
    if (!ImageFromAddress(static_cast<const char*>(caller) - 1, image)) return ERROR_MOD_NOT_FOUND;
    std::string relative = zu::ToUtf8(so);
    for (auto& c : relative)
      if (c == '\\') c = '/';
    // The caller's folder is the only place searched. From a library in `/opt/app`, `sub\foo`
    // means `/opt/app/sub/foo.so`.
    out = Folder(image.path) + "/" + relative;
  }
  return IsRegularFile(out) ? 0 : ERROR_MOD_NOT_FOUND;
}

// dlopen gives no error number, so its message text is matched. Unrecognized or absent text counts
// as a bad file format.
DWORD ErrorFromDlerror(const char* text) {
  std::string_view t = text ? text : "";
  if (t.find("undefined symbol") != std::string_view::npos) return ERROR_PROC_NOT_FOUND;
  if (t.find("cannot open shared object") != std::string_view::npos) return ERROR_MOD_NOT_FOUND;
  return ERROR_BAD_EXE_FORMAT;
}

// Takes the address of the dynamic section, which lies inside the object, and asks dladdr for the
// base. That yields the same value as the image lookups, so it can serve as the table key.
HMODULE BaseOf(void* dl) {
  link_map* map = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || !map) return nullptr;
  Dl_info info{};
  return dladdr(map->l_ld, &info) ? static_cast<HMODULE>(info.dli_fbase) : nullptr;
}

// A symbol of the object itself (dlsym also searches the libraries it depends on).
void* OwnSymbol(void* dl, HMODULE base, const char* name) {
  void* sym = dlsym(dl, name);
  Dl_info info{};
  // Without the base check, a library that has no DllMain could end up running that of a library
  // it depends on.
  if (!sym || !dladdr(sym, &info) || info.dli_fbase != base) return nullptr;
  return sym;
}

// An exception must not travel out through the loader, so it counts as a refusal. On detach the
// callers ignore the result.
bool CallDllMain(PDLL_MAIN dllMain, HMODULE base, DWORD reason) {
  try {
    return dllMain(reinterpret_cast<HINSTANCE>(base), reason, nullptr) != FALSE;
  } catch (...) {
    return false;
  }
}

// The caller must hold the loader lock, as the table is read and changed here. Failure leaves no
// table entry behind.
HMODULE LoadImage(const std::string& path, bool callDllMain) {
  Image self;
  // A path that leads to the executable itself gives its handle without dlopen and without a table
  // entry.
  if (ImageFromBase(MainModule(), self)) {
    char* real = realpath(path.c_str(), nullptr);
    bool isMain = real && self.path == real;
    free(real);
    if (isMain) return MainModule();
  }
  // Clears any older message, so that the text read after a failure belongs to this dlopen.
  dlerror();
  void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) return Fail<HMODULE>(ErrorFromDlerror(dlerror()), nullptr);
  HMODULE base = BaseOf(dl);
  if (!base) {
    dlclose(dl);
    return Fail<HMODULE>(ERROR_BAD_EXE_FORMAT, nullptr);
  }
  auto it = Table().find(base);
  if (it != Table().end()) {
    ++it->second.refs;
    // The repeated dlopen raised the system's own count; closing it at once keeps a single
    // reference per table entry, while `refs` records the extra load.
    dlclose(dl);
    return base;
  }
  // The entry exists before DllMain runs, so a nested load of the same module finds it and only
  // counts. The reference stays valid if DllMain loads others, because std::map doesn't move its
  // elements.
  Loaded& entry = Table()[base];
  entry.dl = dl;
  entry.refs = 1;
  if (callDllMain) entry.dllMain = reinterpret_cast<PDLL_MAIN>(OwnSymbol(dl, base, "DllMain"));
  if (entry.dllMain && !CallDllMain(entry.dllMain, base, DLL_PROCESS_ATTACH)) {
    // As Windows does after a refused attach: the module hears the detach and goes.
    CallDllMain(entry.dllMain, base, DLL_PROCESS_DETACH);
    Table().erase(base);
    dlclose(dl);
    return Fail<HMODULE>(ERROR_DLL_INIT_FAILED, nullptr);
  }
  return base;
}

// The dlopen handle of any image in the process, for symbol lookups; `owned` when the caller must dlclose it.
void* HandleForLookup(HMODULE module, bool& owned) {
  owned = false;
  auto it = Table().find(module);
  if (it != Table().end()) return it->second.dl;
  Image image;
  if (!ImageFromBase(module, image)) return nullptr;
  if (image.main) return dlopen(nullptr, RTLD_LAZY);  // the main program's handle needs no close
  owned = true;
  // RTLD_NOLOAD never brings in a new file, but it does add a reference to a library already
  // present, hence `owned`.
  return dlopen(image.path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
}

// `wanted` must already carry its extension. A full name is compared as a whole with slashes
// unified, any other against the file name only.
bool NameMatches(const Image& image, std::u16string_view wanted, bool full) {
  std::u16string name = WindowsImageName(image);
  if (full) {
    std::u16string w(wanted);
    for (auto& c : w)
      if (c == u'/') c = u'\\';
    return EqualNoCase(name, w);
  }
  return EqualNoCase(BaseName(name), wanted);
}

HMODULE FindLoaded(std::u16string_view name) {
  // The Windows-style names are compared, so `foo` becomes `foo.dll` and matches a loaded
  // `foo.so`.
  std::u16string wanted = WithDefaultExtension(name);
  bool full = IsPathName(name);
  for (const Image& image : LoadedImages())
    if (NameMatches(image, wanted, full)) return image.base;
  return nullptr;
}

// The stand-in registered for a library name (".dll" assumed without an extension), or empty.
std::string StandInFor(std::u16string_view name) {
  std::u16string bare;
  return SystemBareName(name, bare) ? zu::FindStandIn(WithDefaultExtension(bare)) : std::string();
}

HMODULE FindStandInImage(const std::string& path) {
  // Loaded images carry resolved paths, so a link in the registered path has to be resolved as
  // well before comparing.
  char* real = realpath(path.c_str(), nullptr);
  std::string wanted = real ? real : path;
  free(real);
  for (const Image& image : LoadedImages())
    if (image.path == wanted) return image.base;
  return nullptr;
}

}  // namespace

namespace zu {

HMODULE LoadLibraryFromCaller(LPCWSTR lpLibFileName, DWORD dwFlags, const void* callerAddress) {
  if (!lpLibFileName || !*lpLibFileName) return Fail<HMODULE>(ERROR_INVALID_PARAMETER, nullptr);
  if (dwFlags & kUnsupportedFlags)
    return zu::NotBuilt<HMODULE>(zu::trace::Channel::Module, "LoadLibraryExW as a data file or image resource", nullptr);
  std::u16string_view name = lpLibFileName;
  // Held until the load is complete, DllMain included, so another thread can't receive a module
  // through this function while its attach is still running.
  std::lock_guard lock(LoaderLock());
  std::string standIn = StandInFor(name);
  if (!standIn.empty()) return LoadImage(standIn, !(dwFlags & DONT_RESOLVE_DLL_REFERENCES));
  if (const PseudoModule* pseudo = FindPseudoModule(name)) return HandleOf(*pseudo);
  std::string path;
  if (DWORD err = ResolveFile(name, callerAddress, path)) return Fail<HMODULE>(err, nullptr);
  return LoadImage(path, !(dwFlags & DONT_RESOLVE_DLL_REFERENCES));
}

std::string ModuleLinuxPath(HMODULE module) {
  Image image;
  return ImageFromBase(module ? module : MainModule(), image) ? image.path : std::string();
}

}  // namespace zu

// Must not be inlined: the return address has to be the application's call, because its image
// decides which folder is searched. For the same reason this doesn't go through LoadLibraryExW,
// whose caller would then be this function.
__attribute__((noinline)) HMODULE LoadLibraryW(LPCWSTR lpLibFileName) {
  return zu::LoadLibraryFromCaller(lpLibFileName, 0, __builtin_return_address(0));
}

__attribute__((noinline)) HMODULE LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
  if (hFile) return Fail<HMODULE>(ERROR_INVALID_PARAMETER, nullptr);
  return zu::LoadLibraryFromCaller(lpLibFileName, dwFlags, __builtin_return_address(0));
}

BOOL FreeLibrary(HMODULE hLibModule) {
  if (PseudoModuleFromHandle(hLibModule)) return TRUE;
  std::lock_guard lock(LoaderLock());
  auto it = Table().find(hLibModule);
  if (it == Table().end()) {
    Image image;
    // An image that is not in the table is never unloaded, but a valid handle still reports
    // success.
    return ImageFromBase(hLibModule, image) ? TRUE : Fail<BOOL>(ERROR_MOD_NOT_FOUND, FALSE);
  }
  if (--it->second.refs > 0 || it->second.pinned) return TRUE;
  // Copied because the erase below destroys the entry while its handle is still needed. Erasing
  // before dlclose means that destructors run by the close no longer find the module in the table.
  Loaded entry = it->second;
  if (entry.dllMain) CallDllMain(entry.dllMain, hLibModule, DLL_PROCESS_DETACH);
  Table().erase(hLibModule);
  dlclose(entry.dl);
  return TRUE;
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  if (const PseudoModule* pseudo = PseudoModuleFromHandle(hModule)) return FindExport(*pseudo, lpProcName);
  HMODULE module = hModule ? hModule : MainModule();
  std::lock_guard lock(LoaderLock());
  bool owned = false;
  void* dl = HandleForLookup(module, owned);
  if (!dl) return Fail<FARPROC>(ERROR_MOD_NOT_FOUND, nullptr);
  // A value below 0x10000 is an ordinal, not a pointer, and must not be read as text. Shared
  // objects have no ordinals, so it ends as a missing procedure.
  void* sym = reinterpret_cast<ULONG_PTR>(lpProcName) < 0x10000 ? nullptr : OwnSymbol(dl, module, lpProcName);
  if (owned) dlclose(dl);
  if (!sym) return Fail<FARPROC>(ERROR_PROC_NOT_FOUND, nullptr);
  return reinterpret_cast<FARPROC>(sym);
}

HMODULE GetModuleHandleW(LPCWSTR lpModuleName) {
  if (!lpModuleName) return MainModule();
  if (!*lpModuleName) return Fail<HMODULE>(ERROR_MOD_NOT_FOUND, nullptr);
  std::string standIn = StandInFor(lpModuleName);
  if (!standIn.empty()) {
    HMODULE loaded = FindStandInImage(standIn);
    return loaded ? loaded : Fail<HMODULE>(ERROR_MOD_NOT_FOUND, nullptr);
  }
  if (const PseudoModule* pseudo = FindPseudoModule(lpModuleName)) return HandleOf(*pseudo);
  HMODULE found = FindLoaded(lpModuleName);
  return found ? found : Fail<HMODULE>(ERROR_MOD_NOT_FOUND, nullptr);
}

BOOL GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE* phModule) {
  constexpr DWORD kKnown = GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT |
                           GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
  if (!phModule) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  *phModule = nullptr;
  bool pin = dwFlags & GET_MODULE_HANDLE_EX_FLAG_PIN;
  bool unchanged = dwFlags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
  // Pinning and leaving the count unchanged contradict each other, so the pair is refused like an
  // unknown flag. The output handle is already null by then.
  if ((dwFlags & ~kKnown) || (pin && unchanged)) return Fail<BOOL>(ERROR_INVALID_PARAMETER, FALSE);
  HMODULE module = nullptr;
  if (dwFlags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
    Image image;
    // With this flag the name parameter is an address anywhere inside the module, not a string.
    if (!ImageFromAddress(lpModuleName, image)) return Fail<BOOL>(ERROR_MOD_NOT_FOUND, FALSE);
    module = image.base;
  } else {
    module = GetModuleHandleW(lpModuleName);
    if (!module) return FALSE;
  }
  // Each success without the unchanged flag needs its own FreeLibrary: one load plus one call here
  // takes two releases. Modules outside the table have no count to raise.
  if (!unchanged) {
    std::lock_guard lock(LoaderLock());
    auto it = Table().find(module);
    if (it != Table().end()) {
      ++it->second.refs;
      it->second.pinned = it->second.pinned || pin;
    }
  }
  *phModule = module;
  return TRUE;
}

// A null handle means the executable. Pseudo-modules have no file image, so their path comes from
// their own table; both names then follow CopyName's truncation rule.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  std::u16string name;
  if (const PseudoModule* pseudo = PseudoModuleFromHandle(hModule)) {
    name = PseudoModulePath(*pseudo);
  } else {
    Image image;
    if (!ImageFromBase(hModule ? hModule : MainModule(), image)) return Fail<DWORD>(ERROR_MOD_NOT_FOUND, 0);
    name = WindowsImageName(image);
  }
  return CopyName(name, lpFilename, nSize);
}
