#include "platform/com/TaskMem.h"

#include <cstdlib>

// A zero-byte request still gives a distinct block, as on Windows.
LPVOID CoTaskMemAlloc(SIZE_T cb) {
  return std::malloc(cb ? cb : 1);
}

LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb) {
  if (!pv) return CoTaskMemAlloc(cb);
  if (cb == 0) {
    std::free(pv);
    return nullptr;
  }
  return std::realloc(pv, cb);
}

void CoTaskMemFree(LPVOID pv) {
  std::free(pv);
}
