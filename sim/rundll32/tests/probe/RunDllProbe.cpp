// Entries for the runner's tests: each writes what it was called with into $ZU_RUNDLL_PROBE_OUT.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/base/WinTypes.h"

namespace {

// Writes a header line of kind and show value, then the text's bytes without a terminator. An
// existing file is replaced.
void Record(const char* kind, const void* text, size_t bytes, int show) {
  const char* out = std::getenv("ZU_RUNDLL_PROBE_OUT");
  if (out == nullptr) return;
  if (FILE* f = std::fopen(out, "wb")) {
    std::fprintf(f, "%s %d\n", kind, show);
    std::fwrite(text, 1, bytes, f);
    std::fclose(f);
  }
}

}  // namespace

// The runner adds the W to the "Probe" of its command line. The length is counted in 16-bit units,
// then turned into bytes.
extern "C" __attribute__((visibility("default"))) void ProbeW(HWND, HINSTANCE, LPWSTR text, int show) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  Record("wide", text, n * sizeof(WCHAR), show);
}

extern "C" __attribute__((visibility("default"))) void AnsiOnly(HWND, HINSTANCE, LPSTR text, int show) {
  Record("ansi", text, std::strlen(text), show);
}
