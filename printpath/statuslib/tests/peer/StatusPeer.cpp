// A loadable stand-in for the status monitor's DLL, built beside the tests as DovecastStatus.so.
#include "platform/base/WinTypes.h"

extern "C" BOOL DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
