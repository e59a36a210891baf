#pragma once
// The device-manager library's start and stop, its result codes, and the process's device-node cache.
#include "platform/base/WinError.h"

namespace ZuDeviceManager {

class CDevNodeCache;

constexpr HRESULT ZU_E_DM_FAILURE = ZU_HRESULT(0xFAFF);
constexpr HRESULT ZU_E_DM_OUTOFMEMORY = ZU_HRESULT(0xFAFE);
constexpr HRESULT ZU_E_DM_NOT_FOUND = ZU_HRESULT(0xFAFD);
constexpr HRESULT ZU_E_DM_ALREADY_INSTALLED = ZU_HRESULT(0xFAFC);
constexpr HRESULT ZU_E_DM_NO_FUNCTION = ZU_HRESULT(0xFAFB);
constexpr HRESULT ZU_E_DM_ACCESS_DENIED = ZU_HRESULT(0xFAFA);
constexpr HRESULT ZU_E_DM_NO_INTERFACE = ZU_HRESULT(0xFAF9);
constexpr HRESULT ZU_E_DM_FUNCTION_MISSING = ZU_HRESULT(0xFAF8);
constexpr HRESULT ZU_E_DM_INVALID_ARG = ZU_HRESULT(0xFAF7);
constexpr HRESULT ZU_E_DM_RESTART_REQUIRED = ZU_HRESULT(0xFAF5);
constexpr HRESULT ZU_E_DM_WRONG_TYPE = ZU_HRESULT(0xFAF4);
constexpr HRESULT ZU_E_DM_VALUE_NOT_FOUND = ZU_HRESULT(0xFAF3);
constexpr HRESULT ZU_E_DM_NOT_INITIALIZED = ZU_HRESULT(0xFAF2);
constexpr HRESULT ZU_E_DM_DISCOVERY_COMPONENT = ZU_HRESULT(0xFAF1);
constexpr HRESULT ZU_E_DM_DISCOVERY_FAILED = ZU_HRESULT(0xFAF0);
constexpr HRESULT ZU_E_DM_MODEL_NOT_SUPPORTED = ZU_HRESULT(0xFAEF);
constexpr HRESULT ZU_E_DM_CANCELLED = ZU_HRESULT(0xFFFE);

// One use more of the library; the first creates the device-node cache. 0, or ZU_E_DM_OUTOFMEMORY with the count
// unchanged.
HRESULT InitDeviceManagerLib();
// One use less; the last destroys the device-node cache. 0, or ZU_E_DM_NOT_INITIALIZED without a use to give back.
HRESULT TermDeviceManagerLib();
// Whether a use is held (the device-node cache exists).
bool IsDeviceManagerLibInitialized();
// The process's device-node cache; null while the library is not started.
CDevNodeCache* GetDevNodeCache();

}  // namespace ZuDeviceManager
