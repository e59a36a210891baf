#pragma once
// The module's entry logic: the two class factories (rendering and user interface), their separate lock counts
// and the module handle. The module's exported entries forward here.
#include "platform/com/Unknown.h"

namespace ZuPlugin {

// The module's instance handle, kept in both globals through which the module reaches its own resources.
extern HINSTANCE g_hModule;
extern HINSTANCE g_hInstance;

BOOL ModuleMain(HINSTANCE hInstance, DWORD dwReason, void* pReserved);
HRESULT GetClassObject(REFCLSID rclsid, REFIID riid, void** ppv);
HRESULT CanUnloadNow();

// The lock counts (for tests).
LONG RenderLockCount();
LONG UILockCount();

}  // namespace ZuPlugin
