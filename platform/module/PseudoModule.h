#pragma once
// Pseudo-modules: the Windows system libraries as this layer provides them. Loading one never touches a file; its
// handle is the address of its descriptor, and its exports are the layer's own functions.
#include <span>
#include <string>
#include <string_view>

#include "platform/module/ExportTable.h"

namespace zu::module {

struct PseudoModule {
  const char16_t* name;  // canonical file name, "kernel32.dll"
  const ExportTable& (*exports)();
};

// Every pseudo-module. The export tables take every family of the layer, so they sit above the loader, which
// does not link them: they hand themselves over when the library that holds them starts, before any other of its
// initialisers runs (platform/exports/PseudoModules.cpp). A program with the loader alone has none.
std::span<const PseudoModule> PseudoModules();
// Called once, at start-up, by the export tables.
void SetPseudoModules(std::span<const PseudoModule> modules);

// The pseudo-module a name stands for: a bare name or one in a system folder, without case, with its own
// extension or none ("Kernel32", "KERNEL32.DLL", "C:\Windows\System32\kernel32.dll"); null when none does.
const PseudoModule* FindPseudoModule(std::u16string_view windowsName);
const PseudoModule* PseudoModuleFromHandle(HMODULE module);
HMODULE HandleOf(const PseudoModule& module);
// "C:\Windows\System32\kernel32.dll".
std::u16string PseudoModulePath(const PseudoModule& module);

// The export for a name or an ordinal (a value below 0x10000), the stub for an unbuilt one, or null with
// ERROR_PROC_NOT_FOUND.
FARPROC FindExport(const PseudoModule& module, LPCSTR procName);

// The bare name of a Windows name that is bare or lies in a system folder ("C:\Windows\System32\x.dll" -> x.dll);
// false for any other path.
bool SystemBareName(std::u16string_view windowsName, std::u16string& bare);

}  // namespace zu::module
