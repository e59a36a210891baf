#pragma once
// The export table of a pseudo-module: what GetProcAddress answers for "Kernel32.dll", "winspool.drv" … A name
// that is not in the table gives ERROR_PROC_NOT_FOUND; an entry without a function is declared but not built here
// and answers a stub that fails with ERROR_CALL_NOT_IMPLEMENTED.
#include <cstddef>

#include "platform/base/WinTypes.h"

namespace zu::module {

struct Export {
  const char* name;  // null for an entry reached by ordinal only
  WORD ordinal;      // 0 when the entry has none
  FARPROC proc;      // null: declared, not built
};

struct ExportTable {
  const Export* entries;
  size_t count;
};

template <class F>
FARPROC ExportOf(F* function) {
  // Through the generic function type, which the compiler accepts as a cast to any other.
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

}  // namespace zu::module

// An entry of a function the layer builds, by its Windows name.
#define ZU_EXPORT(fn) \
  { #fn, 0, ::zu::module::ExportOf(&::fn) }
#define ZU_EXPORT_ORDINAL(fn, ordinal) \
  { #fn, ordinal, ::zu::module::ExportOf(&::fn) }
// An entry the layer declares without building it.
#define ZU_EXPORT_STUB(name) \
  { name, 0, nullptr }
#define ZU_EXPORT_EMPTY(fn)                        \
  const ExportTable& fn() {                        \
    static const ExportTable table = {nullptr, 0}; \
    return table;                                  \
  }
