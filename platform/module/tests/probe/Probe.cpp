// A test module: its DllMain appends "<reason> <instance> <file>" to the file that ZU_PROBE_LOG names, and refuses
// the attach when ZU_PROBE_REFUSE is set.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/base/WinTypes.h"

ZU_ENTRY BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (const char* log = std::getenv("ZU_PROBE_LOG")) {
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&DllMain), &info);
    const char* file = info.dli_fname ? std::strrchr(info.dli_fname, '/') : nullptr;
    if (FILE* f = std::fopen(log, "a")) {
      std::fprintf(f, "%u %p %s\n", reason, static_cast<void*>(instance), file ? file + 1 : "?");
      std::fclose(f);
    }
  }
  return reason == 1 && std::getenv("ZU_PROBE_REFUSE") ? FALSE : TRUE;
}

ZU_ENTRY int ProbeAnswer() {
  return 42;
}
