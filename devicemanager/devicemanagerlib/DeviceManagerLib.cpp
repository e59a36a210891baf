/*
 * Counts the uses of the library and keeps the device-node cache alive while the count is above
 * zero. Count, cache pointer and injected test result live in one LibraryState and are guarded by
 * its lock. Init creates the cache on the first use; Term destroys the open managers before the
 * cache on the last.
 */
#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"

#include <mutex>
#include <new>

#include "devicemanager/devicemanagerlib/DevNodeCache.h"
#include "devicemanager/devicemanagerlib/DeviceManager.h"
#include "devicemanager/devicemanagerlib/DeviceManagerTesting.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DeviceManagerLib);

namespace ZuDeviceManager {
namespace {

struct LibraryState {
  std::mutex lock;
  DWORD dwUses = 0;
  CDevNodeCache* pCache = nullptr;
  // A failure set here by a test makes InitDeviceManagerLib return it before anything is counted
  // or created.
  HRESULT hrInjected = S_OK;
};

LibraryState& State() {
  static LibraryState* const s_pState = new LibraryState;
  return *s_pState;
}

}  // namespace

HRESULT InitDeviceManagerLib() {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::InitDeviceManagerLib");
  LibraryState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (FAILED(state.hrInjected)) return zuLog.SetResult(state.hrInjected);
  if (state.dwUses == 0 && state.pCache == nullptr) {
    state.pCache = new (std::nothrow) CDevNodeCache;
    if (state.pCache == nullptr) return zuLog.SetResult(ZU_E_DM_OUTOFMEMORY);
  }
  ++state.dwUses;
  return S_OK;
}

HRESULT TermDeviceManagerLib() {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::TermDeviceManagerLib");
  LibraryState& state = State();
  bool bLast = false;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.dwUses == 0) return zuLog.SetResult(ZU_E_DM_NOT_INITIALIZED);
    bLast = state.dwUses == 1;
  }
  // Outside the lock: a manager's devices still reach the device-node cache while they go.
  if (bLast) DestroyOpenDeviceManagers();
  std::lock_guard<std::mutex> guard(state.lock);
  // The count drops only now, so the cache existed during the destruction of the managers above.
  if (--state.dwUses == 0) {
    delete state.pCache;
    state.pCache = nullptr;
  }
  return S_OK;
}

bool IsDeviceManagerLibInitialized() {
  return GetDevNodeCache() != nullptr;
}

CDevNodeCache* GetDevNodeCache() {
  LibraryState& state = State();
  // Takes the non-recursive lock, so this function and IsDeviceManagerLibInitialized must not be
  // called by code that already holds it.
  std::lock_guard<std::mutex> guard(state.lock);
  return state.pCache;
}

namespace testing {

void FailInitialization(HRESULT hr) {
  LibraryState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.hrInjected = hr;
}

void ResetLibrary() {
  // Runs before the lock is taken and before the cache is deleted, in the same order as
  // TermDeviceManagerLib.
  DestroyOpenDeviceManagers();
  LibraryState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.dwUses = 0;
  delete state.pCache;
  state.pCache = nullptr;
  state.hrInjected = S_OK;
}

}  // namespace testing
}  // namespace ZuDeviceManager
