#pragma once
// The device-manager library as the print path and the status monitor start and stop it, and its result codes.
//
// Stand-in until the device manager itself exists: the library's "device-node cache" is the device tree kept in
// the registry (see DeviceNodes.h); starting the library only counts uses.
#include "platform/base/WinError.h"

namespace ZuDeviceManager {

constexpr HRESULT ZU_E_DM_FAILURE = ZU_HRESULT(0xFAFF);
constexpr HRESULT ZU_E_DM_OUTOFMEMORY = ZU_HRESULT(0xFAFE);
constexpr HRESULT ZU_E_DM_NOT_FOUND = ZU_HRESULT(0xFAFD);
constexpr HRESULT ZU_E_DM_ACCESS_DENIED = ZU_HRESULT(0xFAFA);
constexpr HRESULT ZU_E_DM_INVALID_ARG = ZU_HRESULT(0xFAF7);
constexpr HRESULT ZU_E_DM_WRONG_TYPE = ZU_HRESULT(0xFAF4);
constexpr HRESULT ZU_E_DM_VALUE_NOT_FOUND = ZU_HRESULT(0xFAF3);
constexpr HRESULT ZU_E_DM_NOT_INITIALIZED = ZU_HRESULT(0xFAF2);

// One use more of the library; 0, or a failure with the count unchanged.
HRESULT InitDeviceManagerLib();
// One use less; 0, or ZU_E_DM_NOT_INITIALIZED without a use to give back.
HRESULT TermDeviceManagerLib();
// Whether a use is held (the device-node cache exists).
bool IsDeviceManagerLibInitialized();

}  // namespace ZuDeviceManager
