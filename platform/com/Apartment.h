#pragma once
// Apartments: CoInitializeEx and its relatives, counted per thread.
//
// A thread enters an apartment with its first successful CoInitializeEx (S_OK); further calls with the same
// model return S_FALSE and must be balanced by CoUninitialize too; a call with the other model fails with
// RPC_E_CHANGED_MODE and counts nothing. A thread that never initialised COM still belongs to the process's
// multithreaded apartment while any thread holds it open (the implicit multithreaded apartment of Windows).
#include "platform/com/ComTypes.h"

HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
HRESULT CoInitialize(LPVOID pvReserved);
void CoUninitialize();
// A single-threaded apartment plus OLE's own count; RPC_E_CHANGED_MODE on a multithreaded thread.
HRESULT OleInitialize(LPVOID pvReserved);
void OleUninitialize();

namespace zu::com {

enum class ApartmentKind { None, SingleThreaded, MultiThreaded, ImplicitMultiThreaded };

// The calling thread's apartment.
ApartmentKind CurrentApartment();
// S_OK when the calling thread may make COM calls, CO_E_NOTINITIALIZED otherwise.
HRESULT CheckApartment();

}  // namespace zu::com
