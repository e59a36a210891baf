/*
 * Fills the registry-backed device tree with nodes, interfaces, driver values and mounted devices,
 * and prints it back as lines of text. Functions that set something on a node first turn its
 * identifier into a key path with NodeKeyFor, and all writes end in Write, which creates missing
 * keys on the way. A node can therefore come into being through any of these setters, while
 * AddInterface and RemoveNode need one that exists. Results are Win32 errors with 0 for success,
 * and a failure part way leaves the earlier writes in place.
 */
#include "platform/setupapi/DevTreeFixture.h"

#include <cstring>
#include <string>

#include "platform/registry/Registry.h"
#include "platform/setupapi/DevTree.h"

namespace zu::devtree {
namespace {

// Opens and closes the key for each single value, so no handle outlives the call, whether setting
// the value succeeds or not.
DWORD Write(const std::u16string& wsKey, const std::u16string& wsName, DWORD dwType, const void* pData, size_t cb) {
  HKEY hKey = nullptr;
  DWORD dwError = static_cast<DWORD>(RegCreateKeyExW(HKEY_LOCAL_MACHINE, wsKey.c_str(), 0, nullptr,
                                                     REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &hKey, nullptr));
  if (dwError != ERROR_SUCCESS) return dwError;
  dwError = static_cast<DWORD>(
      RegSetValueExW(hKey, wsName.c_str(), 0, dwType, static_cast<const BYTE*>(pData), static_cast<DWORD>(cb)));
  RegCloseKey(hKey);
  return dwError;
}

DWORD WriteText(const std::u16string& wsKey, const std::u16string& wsName, const std::u16string& wsValue) {
  // The size counts the terminator: "AB" is stored as 3 characters, 6 bytes.
  return Write(wsKey, wsName, REG_SZ, wsValue.c_str(), (wsValue.size() + 1) * sizeof(WCHAR));
}

DWORD WriteDword(const std::u16string& wsKey, const std::u16string& wsName, DWORD dw) {
  return Write(wsKey, wsName, REG_DWORD, &dw, sizeof dw);
}

// Each item gets its own null and one more ends the list: "A" and "B" become 5 characters, 10
// bytes. An empty item would look like the end of the list to a reader.
DWORD WriteList(const std::u16string& wsKey, const std::u16string& wsName, const std::vector<std::u16string>& list) {
  std::u16string ws;
  for (const std::u16string& item : list) ws += item + u'\0';
  ws += u'\0';
  return Write(wsKey, wsName, REG_MULTI_SZ, ws.data(), ws.size() * sizeof(WCHAR));
}

// A driver name below the class key: levels without "." or "..".
bool IsDriverName(const std::u16string& ws) {
  if (ws.empty()) return false;
  size_t nStart = 0;
  for (;;) {
    const size_t nEnd = ws.find(u'\\', nStart);
    const std::u16string level =
        ws.substr(nStart, nEnd == std::u16string::npos ? std::u16string::npos : nEnd - nStart);
    // Refuses a leading, trailing or doubled backslash as well, since each leaves an empty level.
    // Unlike a node identifier, the name may have any number of levels.
    if (level.empty() || level == u"." || level == u"..") return false;
    if (nEnd == std::u16string::npos) return true;
    nStart = nEnd + 1;
  }
}

// The node's key, created when needed.
DWORD NodeKeyFor(const std::u16string& wsId, std::u16string& wsKey) {
  std::u16string wsCanonical;
  // An existing node is addressed in the tree's own spelling, a new one as the caller wrote it.
  // Only the path is chosen here; the key appears with the first Write to it.
  wsKey = NodeKey(FindNode(wsId, wsCanonical) ? wsCanonical : wsId);
  return wsKey.empty() ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
}

// Returns the value as readable text and its name through wsName. The text u"\x01" tells
// DescribeKey that there is nothing more to read.
std::u16string ValueText(HKEY hKey, DWORD dwIndex, std::u16string& wsName) {
  WCHAR name[256];
  DWORD cchName = 256;
  DWORD dwType = 0;
  std::vector<BYTE> buffer(1 << 16);
  BYTE* data = buffer.data();
  DWORD cb = static_cast<DWORD>(buffer.size());
  const LSTATUS status = RegEnumValueW(hKey, dwIndex, name, &cchName, nullptr, &dwType, data, &cb);
  // A value larger than the 65536 bytes of the buffer still gets a line, so the ones after it are
  // listed too.
  if (status == ERROR_MORE_DATA) {
    wsName.assign(name, cchName);
    return u"(too long to show)";
  }
  if (status != ERROR_SUCCESS) return u"\x01";
  wsName.assign(name, cchName);
  if (dwType == REG_DWORD && cb == 4) {
    DWORD dw;
    std::memcpy(&dw, data, 4);
    const std::string s = std::to_string(dw);
    return std::u16string(s.begin(), s.end());
  }
  // Whatever is not a four-byte REG_DWORD is read as UTF-16 text. Nulls at the end are dropped and
  // inner ones become ";", so a list of "A" and "B" shows as "A;B".
  std::u16string ws(reinterpret_cast<const WCHAR*>(data), cb / 2);
  while (!ws.empty() && ws.back() == u'\0') ws.pop_back();
  for (WCHAR& c : ws)
    if (c == u'\0') c = u';';
  return dwType == REG_BINARY ? u"(binary) " + ws : ws;
}

// Lists values only, not sub-keys, and adds nothing when the key cannot be opened.
void DescribeKey(const std::u16string& wsKey, const std::u16string& wsIndent, std::vector<std::u16string>& lines) {
  HKEY hKey = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, wsKey.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) return;
  for (DWORD i = 0;; ++i) {
    std::u16string wsName;
    const std::u16string wsValue = ValueText(hKey, i, wsName);
    if (wsValue == u"\x01") break;
    lines.push_back(wsIndent + wsName + u" = " + wsValue);
  }
  RegCloseKey(hKey);
}

}  // namespace

DWORD AddNode(const NodeSpec& node) {
  std::u16string wsKey;
  if (DWORD e = NodeKeyFor(node.wsId, wsKey)) return e;
  // Written unconditionally and first, so the node exists even when the rest of the specification
  // is empty.
  if (DWORD e = WriteDword(wsKey, kPresentValue, node.bPresent ? 1 : 0)) return e;
  const std::pair<const WCHAR*, const std::u16string*> texts[] = {
      {u"ClassGUID", &node.wsClassGuid},           {u"Driver", &node.wsDriver},
      {u"FriendlyName", &node.wsFriendlyName},     {u"DeviceDesc", &node.wsDeviceDesc},
      {u"ParentIdPrefix", &node.wsParentIdPrefix}, {u"ContainerID", &node.wsContainerId}};
  // Empty texts are skipped, not cleared: adding a node that already exists keeps its old value
  // for them. The same holds below for empty lists, a zero problem code and an unset restart flag.
  for (const auto& [pszName, pValue] : texts)
    if (!pValue->empty())
      if (DWORD e = WriteText(wsKey, pszName, *pValue)) return e;
  if (!node.hardwareIds.empty())
    if (DWORD e = WriteList(wsKey, u"HardwareID", node.hardwareIds)) return e;
  if (!node.compatibleIds.empty())
    if (DWORD e = WriteList(wsKey, u"CompatibleIDs", node.compatibleIds)) return e;
  if (DWORD e = WriteDword(wsKey, u"ConfigFlags", node.dwConfigFlags)) return e;
  if (node.dwProblem != 0)
    if (DWORD e = WriteDword(wsKey, kProblemValue, node.dwProblem)) return e;
  if (node.bRemoveNeedsRestart)
    if (DWORD e = WriteDword(wsKey, kRestartValue, 1)) return e;
  return ERROR_SUCCESS;
}

// For a node not yet in the tree this creates the key without kPresentValue, and IsPresent then
// reports it as present.
DWORD SetNodeText(const std::u16string& wsId, const std::u16string& wsName, const std::u16string& wsValue) {
  std::u16string wsKey;
  if (DWORD e = NodeKeyFor(wsId, wsKey)) return e;
  return wsName.empty() ? ERROR_INVALID_PARAMETER : WriteText(wsKey, wsName, wsValue);
}

DWORD SetNodeDword(const std::u16string& wsId, const std::u16string& wsName, DWORD dwValue) {
  std::u16string wsKey;
  if (DWORD e = NodeKeyFor(wsId, wsKey)) return e;
  return wsName.empty() ? ERROR_INVALID_PARAMETER : WriteDword(wsKey, wsName, dwValue);
}

// The parameters sit one level below the node. Writing them creates the node's key too if it was
// missing.
DWORD SetDeviceParameter(const std::u16string& wsId, const std::u16string& wsName, const std::u16string& wsValue) {
  std::u16string wsKey;
  if (DWORD e = NodeKeyFor(wsId, wsKey)) return e;
  return wsName.empty() ? ERROR_INVALID_PARAMETER : WriteText(wsKey + u"\\Device Parameters", wsName, wsValue);
}

DWORD SetDeviceParameterDword(const std::u16string& wsId, const std::u16string& wsName, DWORD dwValue) {
  std::u16string wsKey;
  if (DWORD e = NodeKeyFor(wsId, wsKey)) return e;
  return wsName.empty() ? ERROR_INVALID_PARAMETER : WriteDword(wsKey + u"\\Device Parameters", wsName, dwValue);
}

DWORD AddInterface(const std::u16string& wsId, const std::u16string& wsClassGuid, const std::u16string& wsPath) {
  GUID guid;
  std::u16string wsCanonical;
  // The path must be "\\?\" followed by at least one character and no further backslash. With one,
  // the link could not be turned back: "\\?\A\B" would return as "\\?\A#B".
  if (!ParseGuid(wsClassGuid, guid) || !FindNode(wsId, wsCanonical) || wsPath.size() <= 4 ||
      wsPath.compare(0, 4, u"\\\\?\\") != 0 || wsPath.find(u'\\', 4) != std::u16string::npos)
    return ERROR_INVALID_PARAMETER;
  const std::u16string wsKey =
      std::u16string(kDeviceClassesKey) + u"\\" + GuidText(guid) + u"\\" + LinkFromPath(wsPath);
  // Stores the tree's spelling of the node, not the caller's.
  return WriteText(wsKey, u"DeviceInstance", wsCanonical);
}

// The driver key is created on its own; no node has to name it in "Driver".
DWORD SetDriverValue(const std::u16string& wsDriver, const std::u16string& wsName, const std::u16string& wsValue) {
  if (!IsDriverName(wsDriver) || wsName.empty()) return ERROR_INVALID_PARAMETER;
  return WriteText(std::u16string(kClassKey) + u"\\" + wsDriver, wsName, wsValue);
}

DWORD SetMountedDevice(WCHAR letter, const std::u16string& wsData) {
  if (letter >= u'a' && letter <= u'z') letter = static_cast<WCHAR>(letter - u'a' + u'A');
  if (letter < u'A' || letter > u'Z') return ERROR_INVALID_PARAMETER;
  // The backslashes are harmless, as this is the name of a value and not a key path. The letter is
  // a capital by now, so 'c' and 'C' set the same value.
  const std::u16string wsName = std::u16string(u"\\DosDevices\\") + letter + u":";
  // The characters are stored as raw bytes without a terminator, two bytes for each.
  return Write(kMountedDevicesKey, wsName, REG_BINARY, wsData.data(), wsData.size() * sizeof(WCHAR));
}

DWORD RemoveNode(const std::u16string& wsId) {
  std::u16string wsCanonical;
  // Tested separately because FindNode answers false both for a malformed identifier and for a
  // missing node, and the two get different errors.
  if (!IsInstanceId(wsId)) return ERROR_INVALID_PARAMETER;
  if (!FindNode(wsId, wsCanonical)) return ERROR_FILE_NOT_FOUND;
  return DeleteNode(wsCanonical);
}

std::vector<std::u16string> Describe() {
  std::vector<std::u16string> lines;
  for (const std::u16string& wsId : AllNodes()) {
    lines.push_back(wsId);
    DescribeKey(NodeKey(wsId), u"  ", lines);
    const std::u16string wsParams = NodeKey(wsId) + u"\\Device Parameters";
    HKEY hKey = nullptr;
    // Opened only to learn whether the sub-key exists, so its heading appears even when it holds
    // no values.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, wsParams.c_str(), 0, KEY_READ, &hKey) == ERROR_SUCCESS) {
      RegCloseKey(hKey);
      lines.push_back(u"  Device Parameters");
      DescribeKey(wsParams, u"    ", lines);
    }
    // Interfaces are listed under their node, so one whose "DeviceInstance" matches no node in the
    // tree does not show up.
    for (const Interface& iface : AllInterfaces())
      if (EqualNoCase(iface.wsInstanceId, wsId))
        lines.push_back(u"  interface " + GuidText(iface.classGuid) + u" " + iface.wsPath);
  }
  lines.push_back(u"MountedDevices");
  DescribeKey(kMountedDevicesKey, u"  ", lines);
  return lines;
}

}  // namespace zu::devtree
