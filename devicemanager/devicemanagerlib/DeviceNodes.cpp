/*
 * Reads and writes device nodes as registry keys below HKEY_LOCAL_MACHINE. An instance identifier
 * is checked and turned into a key path by DeviceNodeKey, and the other public functions go
 * through it, so an unusable identifier is refused before the registry is touched. Parameters live
 * in a subkey of the node, the parent's identifier in a value of the node itself. The functions in
 * the testing namespace build and remove such nodes.
 */
#include "devicemanager/devicemanagerlib/DeviceNodes.h"

#include <vector>

#include "devicemanager/devicemanagerlib/DeviceManagerTesting.h"
#include "foundation/logging/Logging.h"
#include "platform/registry/Registry.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DeviceManagerLib);

namespace ZuDeviceManager {
namespace {

// Every level non-empty and none of them "." or "..", so that an identifier names one node below Enum.
bool IsPlainIdentifier(const std::u16string& wsId) {
  if (wsId.empty()) return false;
  size_t nStart = 0;
  while (nStart <= wsId.size()) {
    size_t nEnd = wsId.find(u'\\', nStart);
    if (nEnd == std::u16string::npos) nEnd = wsId.size();
    const std::u16string wsLevel = wsId.substr(nStart, nEnd - nStart);
    if (wsLevel.empty() || wsLevel == u"." || wsLevel == u"..") return false;
    nStart = nEnd + 1;
  }
  return true;
}

// A REG_SZ value of a key below HKLM, read whole whatever its length.
bool ReadText(const std::u16string& wsKey, const std::u16string& wsName, std::u16string& wsValue) {
  // The first call asks only for the size in bytes, terminator included; less than one character
  // means there is no usable text.
  DWORD cb = 0;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, wsKey.c_str(), wsName.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &cb) !=
          ERROR_SUCCESS ||
      cb < sizeof(WCHAR))
    return false;
  // One character more than reported: abc takes 8 bytes, which gives 5 characters. The spare zero
  // keeps the text terminated.
  std::vector<WCHAR> buffer(cb / sizeof(WCHAR) + 1, u'\0');
  // If the value grew since the size was asked, this call fails and wsValue stays unchanged.
  if (RegGetValueW(HKEY_LOCAL_MACHINE, wsKey.c_str(), wsName.c_str(), RRF_RT_REG_SZ, nullptr, buffer.data(), &cb) !=
      ERROR_SUCCESS)
    return false;
  wsValue.assign(buffer.data());
  return true;
}

DWORD WriteText(const std::u16string& wsKey, const std::u16string& wsName, const std::u16string& wsValue) {
  HKEY hKey = nullptr;
  DWORD dwError = RegCreateKeyExW(HKEY_LOCAL_MACHINE, wsKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                  nullptr, &hKey, nullptr);
  if (dwError != ERROR_SUCCESS) return dwError;
  // The size is in bytes and includes the terminator, so abc is written as (3 + 1) * 2 = 8 bytes.
  dwError = RegSetValueExW(hKey, wsName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wsValue.c_str()),
                           static_cast<DWORD>((wsValue.size() + 1) * sizeof(WCHAR)));
  RegCloseKey(hKey);
  return dwError;
}

}  // namespace

// An empty result means that the identifier is not usable; callers must test for it before they
// open, write or delete a key.
std::u16string DeviceNodeKey(const std::u16string& wsInstanceId) {
  if (!IsPlainIdentifier(wsInstanceId)) return std::u16string();
  return std::u16string(kEnumKey) + u"\\" + wsInstanceId;
}

bool DeviceNodeExists(const std::u16string& wsInstanceId) {
  const std::u16string wsKey = DeviceNodeKey(wsInstanceId);
  if (wsKey.empty()) return false;
  HKEY hKey = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, wsKey.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) return false;
  RegCloseKey(hKey);
  return true;
}

bool ReadDeviceParameter(const std::u16string& wsInstanceId, const std::u16string& wsName, std::u16string& wsValue) {
  const std::u16string wsKey = DeviceNodeKey(wsInstanceId);
  if (wsKey.empty() || wsName.empty()) return false;
  return ReadText(wsKey + u"\\" + kDeviceParametersKey, wsName, wsValue);
}

bool ReadDeviceParent(const std::u16string& wsInstanceId, std::u16string& wsParentId) {
  const std::u16string wsKey = DeviceNodeKey(wsInstanceId);
  if (wsKey.empty()) return false;
  std::u16string wsParent;
  // A stored parent that is not a plain identifier counts as no parent, and wsParentId is written
  // only on success.
  if (!ReadText(wsKey, kParentValue, wsParent) || !IsPlainIdentifier(wsParent)) return false;
  wsParentId = wsParent;
  return true;
}

namespace testing {

DWORD SetDeviceParameter(const std::u16string& wsInstanceId, const std::u16string& wsName,
                         const std::u16string& wsValue) {
  const std::u16string wsKey = DeviceNodeKey(wsInstanceId);
  if (wsKey.empty() || wsName.empty()) return ERROR_INVALID_PARAMETER;
  return WriteText(wsKey + u"\\" + kDeviceParametersKey, wsName, wsValue);
}

DWORD SetDeviceParent(const std::u16string& wsInstanceId, const std::u16string& wsParentId) {
  const std::u16string wsKey = DeviceNodeKey(wsInstanceId);
  const std::u16string wsParentKey = DeviceNodeKey(wsParentId);
  if (wsKey.empty() || wsParentKey.empty()) return ERROR_INVALID_PARAMETER;
  HKEY hKey = nullptr;
  // Creates the parent's key, or opens it if it exists, so that the stored link points to a node
  // that DeviceNodeExists can find.
  const DWORD dwError = RegCreateKeyExW(HKEY_LOCAL_MACHINE, wsParentKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                        KEY_WRITE, nullptr, &hKey, nullptr);
  if (dwError != ERROR_SUCCESS) return dwError;
  RegCloseKey(hKey);
  return WriteText(wsKey, kParentValue, wsParentId);
}

DWORD RemoveDeviceNode(const std::u16string& wsInstanceId) {
  const std::u16string wsKey = DeviceNodeKey(wsInstanceId);
  // Refusing an empty path matters most here, because the call below deletes the key with its
  // whole subtree.
  if (wsKey.empty()) return ERROR_INVALID_PARAMETER;
  return RegDeleteTreeW(HKEY_LOCAL_MACHINE, wsKey.c_str());
}

}  // namespace testing
}  // namespace ZuDeviceManager
