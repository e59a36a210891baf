#pragma once
// The stand-in's device tree, kept where Windows keeps it: a node is the registry key
//   HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Enum\<device instance identifier>
// (the identifier's backslashes are key levels, letter case is ignored as in every registry name), its device
// parameters are the REG_SZ values of that key's subkey "Device Parameters", and its parent is the instance
// identifier in the node's REG_SZ value "ZuParentId" (the stand-in's own value; a node without it has no parent).
// Shell users fill it with zu-reg, tests with ZuDeviceManager::testing (DeviceManagerTesting.h).
#include <string>

#include "platform/base/WinTypes.h"

namespace ZuDeviceManager {

constexpr const WCHAR* kEnumKey = u"SYSTEM\\CurrentControlSet\\Enum";
constexpr const WCHAR* kDeviceParametersKey = u"Device Parameters";
constexpr const WCHAR* kParentValue = u"ZuParentId";

// "SYSTEM\CurrentControlSet\Enum\<id>"; empty for an identifier that is empty or would climb out of the node's
// place ("..", empty levels).
std::u16string DeviceNodeKey(const std::u16string& wsInstanceId);

// Whether the node exists.
bool DeviceNodeExists(const std::u16string& wsInstanceId);
// The REG_SZ device parameter; false when the node or the value is missing or the value is no text.
bool ReadDeviceParameter(const std::u16string& wsInstanceId, const std::u16string& wsName, std::u16string& wsValue);
// The parent node's identifier; false when there is none.
bool ReadDeviceParent(const std::u16string& wsInstanceId, std::u16string& wsParentId);

}  // namespace ZuDeviceManager
