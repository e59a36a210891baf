/*
 * Keeps the table of pseudo-modules and answers lookups in it by Windows name, by handle and by
 * export. The table is a span handed over through SetPseudoModules; until then it is empty and
 * name and handle lookups find nothing. A name is first reduced to its bare form by
 * SystemBareName, then compared by stem and extension. A handle is simply the address of a table
 * element, so the array behind the span must stay in place as long as handles are in use.
 */
#include "platform/module/PseudoModule.h"

#include <cstring>

#include "platform/base/Trace.h"
#include "platform/base/WinError.h"
#include "platform/module/ModuleInternal.h"

namespace zu::module {
namespace {

using detail::EqualNoCase;

// Lower case and without a closing backslash, the form to which SystemBareName brings a folder
// before it compares.
const char16_t* const kSystemFolders[] = {u"c:\\windows", u"c:\\windows\\system32", u"c:\\windows\\syswow64",
                                          u"c:\\windows\\sysnative"};

// What a declared entry without a function answers; its name was traced when it was looked up.
INT_PTR NotBuilt() {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return 0;
}

// Stem and extension of a bare name; a trailing dot means "no extension", as for LoadLibraryW.
void SplitExtension(std::u16string_view bare, std::u16string_view& stem, std::u16string_view& ext) {
  if (!bare.empty() && bare.back() == u'.') bare.remove_suffix(1);
  size_t dot = bare.rfind(u'.');
  stem = dot == std::u16string_view::npos ? bare : bare.substr(0, dot);
  // The extension keeps its dot: "kernel32.dll" gives "kernel32" and ".dll".
  ext = dot == std::u16string_view::npos ? std::u16string_view() : bare.substr(dot);
}

// Constant-initialised, so that it is empty, not unset, for whatever runs before the tables are handed over.
constinit std::span<const PseudoModule> g_modules;

}  // namespace

std::span<const PseudoModule> PseudoModules() { return g_modules; }

void SetPseudoModules(std::span<const PseudoModule> modules) { g_modules = modules; }

bool SystemBareName(std::u16string_view windowsName, std::u16string& bare) {
  std::u16string_view base = detail::BaseName(windowsName);
  // Equal lengths mean that BaseName cut nothing off, so the name has no folder part.
  if (base.size() == windowsName.size()) {
    bare.assign(base);
    return !bare.empty();
  }
  std::u16string folder = detail::LowerAscii(windowsName.substr(0, windowsName.size() - base.size()));
  for (auto& c : folder)
    if (c == u'/') c = u'\\';
  // The slashes are already turned here, so the prefix is recognised in either spelling.
  // "\\?\C:/Windows/System32/" ends up as "c:\windows\system32".
  if (folder.rfind(u"\\\\?\\", 0) == 0) folder.erase(0, 4);
  while (!folder.empty() && folder.back() == u'\\') folder.pop_back();
  for (const char16_t* f : kSystemFolders) {
    if (folder == f) {
      bare.assign(base);
      return !bare.empty();
    }
  }
  return false;
}

const PseudoModule* FindPseudoModule(std::u16string_view windowsName) {
  std::u16string bare;
  if (!SystemBareName(windowsName, bare)) return nullptr;
  std::u16string_view stem, ext;
  SplitExtension(bare, stem, ext);
  for (const auto& m : PseudoModules()) {
    std::u16string_view mstem, mext;
    SplitExtension(m.name, mstem, mext);
    // An empty extension in the request matches whatever the module has; a different one, as in
    // "kernel32.exe", does not.
    if (EqualNoCase(stem, mstem) && (ext.empty() || EqualNoCase(ext, mext))) return &m;
  }
  return nullptr;
}

const PseudoModule* PseudoModuleFromHandle(HMODULE module) {
  // The handle is only compared, not dereferenced, so an arbitrary value may be passed in.
  for (const auto& m : PseudoModules())
    if (reinterpret_cast<HMODULE>(const_cast<PseudoModule*>(&m)) == module) return &m;
  return nullptr;
}

HMODULE HandleOf(const PseudoModule& module) {
  return reinterpret_cast<HMODULE>(const_cast<PseudoModule*>(&module));
}

std::u16string PseudoModulePath(const PseudoModule& module) {
  return std::u16string(u"C:\\Windows\\System32\\") + module.name;
}

FARPROC FindExport(const PseudoModule& module, LPCSTR procName) {
  auto value = reinterpret_cast<ULONG_PTR>(procName);
  bool byOrdinal = value < 0x10000;
  const ExportTable& table = module.exports();
  for (size_t i = 0; i < table.count; ++i) {
    const Export& e = table.entries[i];
    // An ordinal must not reach strcmp, since it is a small number and not a pointer. A null
    // procName counts as ordinal 0, which matches nothing and ends in ERROR_PROC_NOT_FOUND.
    bool hit = byOrdinal ? value != 0 && e.ordinal == value : e.name && std::strcmp(e.name, procName) == 0;
    if (hit) {
      if (e.proc) return e.proc;
      if (e.name) zu::trace::Line(zu::trace::Channel::Module, "GetProcAddress: %s is declared, not built", e.name);
      else zu::trace::Line(zu::trace::Channel::Module, "GetProcAddress: ordinal %u is declared, not built", e.ordinal);
      // The caller gets a non-null address, so a missing function shows up when it is called and
      // not at lookup.
      return &NotBuilt;
    }
  }
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

}  // namespace zu::module
