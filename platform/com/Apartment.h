#pragma once
// Apartments: CoInitializeEx and its relatives, counted per thread.
//
// A thread enters an apartment with its first successful CoInitializeEx (S_OK); further calls with the same
// model return S_FALSE and must be balanced by CoUninitialize too; a call with the other model fails with
// RPC_E_CHANGED_MODE and counts nothing. A thread that never initialised COM still belongs to the process's
// multithreaded apartment while any thread holds it open (the implicit multithreaded apartment of Windows).
#include "platform/base/Export.h"
#include "platform/com/ComTypes.h"

ZU_WINAPI HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
ZU_WINAPI HRESULT CoInitialize(LPVOID pvReserved);
ZU_WINAPI void CoUninitialize();
// A single-threaded apartment plus OLE's own count; RPC_E_CHANGED_MODE on a multithreaded thread.
ZU_WINAPI HRESULT OleInitialize(LPVOID pvReserved);
ZU_WINAPI void OleUninitialize();

namespace zu::com {

enum class ApartmentKind { None, SingleThreaded, MultiThreaded, ImplicitMultiThreaded };

// The calling thread's apartment.
ZU_API ApartmentKind CurrentApartment();
// S_OK when the calling thread may make COM calls, CO_E_NOTINITIALIZED otherwise.
ZU_API HRESULT CheckApartment();

}  // namespace zu::com
