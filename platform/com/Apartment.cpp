/*
 * Keeps COM's apartment state in two places: a per-thread record of nested initialisations and a
 * process-wide count of threads in the multithreaded apartment. The other initialise calls go
 * through CoInitializeEx, and OLE adds its own count on top, so OleUninitialize gives back one of
 * each. CurrentApartment reads the thread's record first and falls back on the shared count.
 */
#include "platform/com/Apartment.h"

#include <atomic>

namespace {

constexpr DWORD kKnownCoInitFlags = COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY;

// Threads that hold the process's multithreaded apartment open.
std::atomic<int> g_mtaThreads{0};

struct ThreadApartment {
  int count = 0;  // balanced CoInitializeEx calls
  // Meaningful only while count is above 0; the next first call overwrites it.
  bool singleThreaded = false;
  int oleCount = 0;
  // A thread that ends without uninitialising no longer keeps the multithreaded apartment alive.
  ~ThreadApartment() {
    if (count > 0 && !singleThreaded) g_mtaThreads.fetch_sub(1);
  }
};

ThreadApartment& Current() {
  thread_local ThreadApartment apartment;
  return apartment;
}

}  // namespace

HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit) {
  if (pvReserved || (dwCoInit & ~kKnownCoInitFlags)) return E_INVALIDARG;
  ThreadApartment& a = Current();
  bool singleThreaded = (dwCoInit & COINIT_APARTMENTTHREADED) != 0;
  if (a.count > 0) {
    if (a.singleThreaded != singleThreaded) return RPC_E_CHANGED_MODE;
    ++a.count;
    return S_FALSE;
  }
  a.count = 1;
  a.singleThreaded = singleThreaded;
  // Counts threads, not calls: three multithreaded calls on one thread add 1 here, and just the
  // last matching CoUninitialize takes it off.
  if (!singleThreaded) g_mtaThreads.fetch_add(1);
  return S_OK;
}

HRESULT CoInitialize(LPVOID pvReserved) {
  return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
}

void CoUninitialize() {
  ThreadApartment& a = Current();
  if (a.count == 0) return;
  if (--a.count == 0 && !a.singleThreaded) g_mtaThreads.fetch_sub(1);
}

HRESULT OleInitialize(LPVOID pvReserved) {
  if (pvReserved) return E_INVALIDARG;
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(hr)) return hr;
  ThreadApartment& a = Current();
  // The first call passes hr on, so it gives S_FALSE when an earlier CoInitialize still holds this
  // thread's apartment.
  return a.oleCount++ == 0 ? hr : S_FALSE;
}

void OleUninitialize() {
  ThreadApartment& a = Current();
  if (a.oleCount == 0) return;
  --a.oleCount;
  CoUninitialize();
}

namespace zu::com {

ApartmentKind CurrentApartment() {
  const ThreadApartment& a = Current();
  if (a.count > 0) return a.singleThreaded ? ApartmentKind::SingleThreaded : ApartmentKind::MultiThreaded;
  return g_mtaThreads.load() > 0 ? ApartmentKind::ImplicitMultiThreaded : ApartmentKind::None;
}

HRESULT CheckApartment() {
  return CurrentApartment() == ApartmentKind::None ? CO_E_NOTINITIALIZED : S_OK;
}

}  // namespace zu::com
