#pragma once
// Fills the stand-in's device tree (DeviceNodes.h) and steers the library's start, for tests and demonstrations.
// Each returns a Win32 error (ERROR_SUCCESS on success).
#include <string>

#include "platform/base/WinError.h"

namespace ZuDeviceManager::testing {

// Creates the node when needed and sets one device parameter (REG_SZ).
DWORD SetDeviceParameter(const std::u16string& wsInstanceId, const std::u16string& wsName,
                         const std::u16string& wsValue);
// Creates both nodes when needed and links the child to the parent.
DWORD SetDeviceParent(const std::u16string& wsInstanceId, const std::u16string& wsParentId);
// Removes the node with everything below it.
DWORD RemoveDeviceNode(const std::u16string& wsInstanceId);

// While hr is a failure, InitDeviceManagerLib answers it and counts nothing; S_OK starts it normally again.
void FailInitialization(HRESULT hr);
// Drops every use, as at process start.
void ResetLibrary();

}  // namespace ZuDeviceManager::testing
