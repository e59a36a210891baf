// A WAB library of its own, as a registry value may name one: it counts its openings and hands them on to the
// system's book.
#include "platform/module/Library.h"
// The layer's own declaration is C++; this library's entry is the plain C name.
#define WABOpen LayerWABOpen
#include "platform/wab/Wab.h"
#undef WABOpen

namespace {
int g_opened = 0;
}

ZU_ENTRY HRESULT WABOpen(LPADRBOOK* lppAdrBook, LPWABOBJECT* lppWABObject, LPWAB_PARAM lpWP, DWORD reserved) {
  ++g_opened;
  HMODULE system = LoadLibraryW(u"C:\\Windows\\System32\\wab32.dll");
  auto open = zu::ProcAs<LPWABOPEN>(GetProcAddress(system, "WABOpen"));
  return open ? open(lppAdrBook, lppWABObject, lpWP, reserved) : E_FAIL;
}

ZU_ENTRY int TestWabOpened() { return g_opened; }
