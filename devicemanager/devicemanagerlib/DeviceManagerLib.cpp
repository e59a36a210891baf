#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"

#include <mutex>

#include "devicemanager/devicemanagerlib/DeviceManagerTesting.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DeviceManagerLib);

namespace ZuDeviceManager {
namespace {

struct LibraryState {
  std::mutex lock;
  DWORD dwUses = 0;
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
  ++state.dwUses;
  return S_OK;
}

HRESULT TermDeviceManagerLib() {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::TermDeviceManagerLib");
  LibraryState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.dwUses == 0) return zuLog.SetResult(ZU_E_DM_NOT_INITIALIZED);
  --state.dwUses;
  return S_OK;
}

bool IsDeviceManagerLibInitialized() {
  LibraryState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.dwUses > 0;
}

namespace testing {

void FailInitialization(HRESULT hr) {
  LibraryState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.hrInjected = hr;
}

void ResetLibrary() {
  LibraryState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.dwUses = 0;
  state.hrInjected = S_OK;
}

}  // namespace testing
}  // namespace ZuDeviceManager
