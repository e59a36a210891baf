#pragma once
// In-process servers registered under HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32.
#include "platform/com/Unknown.h"

namespace zu::com {

// The class object from the registered module's DllGetClassObject; REGDB_E_CLASSNOTREG when the class has no
// registered module, CO_E_DLLNOTFOUND when the module does not load, CO_E_ERRORINDLL when it has no
// DllGetClassObject. A module stays loaded until FreeUnusedInprocServers finds it unused.
HRESULT InprocServerClassObject(REFCLSID clsid, REFIID riid, void** ppv);
// Unloads every loaded server module whose DllCanUnloadNow answers S_OK.
void FreeUnusedInprocServers();

}  // namespace zu::com
