/*
 * Answers questions about a device node by turning its handle into a device id and then reading
 * the registry keys built from that id, or by asking the configuration manager for a property
 * directly. Properties pass through ReadProperty, which queries the size first and accepts only
 * the wanted type. The driver key and the drive letter are not taken on trust but confirmed by
 * comparing ids or paths. Parent, child and sibling come from the device-node cache, and those
 * steps fail when the process has none. Nothing but the handle is kept, so a repeated query reads
 * the system again.
 */
#include "devicemanager/devicemanagerlib/DevNode.h"

#include <set>

#include "devicemanager/devicemanagerlib/DevNodeCache.h"
#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"
#include "devicemanager/devicemanagerlib/RegUtil.h"
#include "foundation/logging/Logging.h"
#include "foundation/winapi/RegistryApi.h"
#include "foundation/winapi/SetupApi.h"
#include "platform/base/WideCType.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DeviceManagerLib);

namespace ZuDeviceManager {
namespace {

constexpr const WCHAR* kEnumKey = u"System\\CurrentControlSet\\Enum";
constexpr const WCHAR* kClassKey = u"System\\CurrentControlSet\\Control\\Class";
constexpr GUID kVolumeInterface = {0x53F5630D, 0xB6BF, 0x11D0, {0x94, 0xF2, 0x00, 0xA0, 0xC9, 0x1E, 0xFB, 0x8B}};
constexpr GUID kDiskInterface = {0x53F56307, 0xB6BF, 0x11D0, {0x94, 0xF2, 0x00, 0xA0, 0xC9, 0x1E, 0xFB, 0x8B}};

// Folding one UTF-16 unit at a time keeps the length, so folded texts can be compared index by
// index.
WCHAR Fold(WCHAR c) {
  return static_cast<WCHAR>(towupper(c));
}

// The -1 for anything else is what ends a field in ScanHex.
int HexValue(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Reads up to nMax hex digits as scanf's %Nx does; false without any.
bool ScanHex(const std::u16string& ws, size_t& nAt, size_t nMax, unsigned long& value) {
  value = 0;
  size_t n = 0;
  // Stops after nMax digits even when more follow, so adjoining fields need no separator: "94F2"
  // read twice with nMax 2 gives 0x94 and then 0xF2. The fields here have at most 8 digits, which
  // fit an unsigned long.
  while (n < nMax && nAt < ws.size() && HexValue(ws[nAt]) >= 0) {
    value = value * 16 + static_cast<unsigned long>(HexValue(ws[nAt]));
    ++nAt;
    ++n;
  }
  return n > 0;
}

// Moves the position only on a match, and the end of the text counts as a mismatch.
bool Expect(const std::u16string& ws, size_t& nAt, WCHAR c) {
  if (nAt >= ws.size() || ws[nAt] != c) return false;
  ++nAt;
  return true;
}

// "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}" with all eleven fields.
bool ParseClassGuid(const std::u16string& ws, GUID& guid) {
  // All fields share this one position, and the short-circuit order of the tests below is the
  // order of the text.
  size_t n = 0;
  unsigned long v[11];
  if (!Expect(ws, n, u'{') || !ScanHex(ws, n, 8, v[0]) || !Expect(ws, n, u'-') || !ScanHex(ws, n, 4, v[1]) ||
      !Expect(ws, n, u'-') || !ScanHex(ws, n, 4, v[2]) || !Expect(ws, n, u'-') || !ScanHex(ws, n, 2, v[3]) ||
      !ScanHex(ws, n, 2, v[4]) || !Expect(ws, n, u'-'))
    return false;
  // The six bytes after the last dash go to v[5] to v[10]. As with scanf, what follows the
  // eleventh field, the closing brace included, is not looked at.
  for (int i = 5; i < 11; ++i)
    if (!ScanHex(ws, n, 2, v[i])) return false;
  guid.Data1 = static_cast<DWORD>(v[0]);
  guid.Data2 = static_cast<WORD>(v[1]);
  guid.Data3 = static_cast<WORD>(v[2]);
  // v[3] and v[4], the pair before the last dash, become the first two bytes of Data4 and the
  // other six follow.
  for (int i = 0; i < 8; ++i) guid.Data4[i] = static_cast<BYTE>(v[3 + i]);
  return true;
}

// Raw property data after the size query, when its type is dwWantType.
bool ReadProperty(DEVINST dn, ULONG ulProperty, ULONG ulWantType, std::u16string& wsData) {
  ULONG ulType = 0;
  ULONG cb = 0;
  // With no buffer, "too small" is the answer that carries a size; any other means there is
  // nothing to read.
  if (ZuWinApi::g_pSetupApi->CM_Get_DevNode_Registry_PropertyW(dn, ulProperty, &ulType, nullptr, &cb, 0) !=
          CR_BUFFER_SMALL ||
      ulType != ulWantType || cb == 0)
    return false;
  // The extra unit leaves room for an odd byte count and a closing zero: 7 bytes get 4 units,
  // which hold 8.
  std::u16string ws(cb / sizeof(WCHAR) + 1, u'\0');
  ULONG cbRead = cb;
  if (ZuWinApi::g_pSetupApi->CM_Get_DevNode_Registry_PropertyW(dn, ulProperty, &ulType, ws.data(), &cbRead, 0) !=
          CR_SUCCESS ||
      cbRead > cb)
    return false;
  // The size of the second call counts, as the value may have become shorter in between.
  // Terminators inside the data stay, and the callers cut or split at them.
  ws.resize(cbRead / sizeof(WCHAR));
  wsData = std::move(ws);
  return true;
}

}  // namespace

// An empty prefix matches every text, so callers for whom that would be wrong must test for it
// first.
bool StartsWithNoCase(const std::u16string& wsText, const std::u16string& wsPrefix) {
  if (wsText.size() < wsPrefix.size()) return false;
  for (size_t i = 0; i < wsPrefix.size(); ++i)
    if (Fold(wsText[i]) != Fold(wsPrefix[i])) return false;
  return true;
}

bool EqualsNoCase(const std::u16string& a, const std::u16string& b) {
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

CDevNode::CDevNode(const std::u16string& wsInstanceId) {
  // The configuration manager takes a writable pointer, hence the copy.
  std::u16string ws = wsInstanceId;
  DEVINST dn = 0;
  if (ZuWinApi::g_pSetupApi->CM_Locate_DevNodeW(&dn, ws.data(), CM_LOCATE_DEVNODE_PHANTOM) == CR_SUCCESS)
    m_dnDevInst = dn;
}

// Valid means that the manager still knows an id for the handle; a device that is not present can
// pass.
bool CDevNode::IsValid() const {
  std::u16string ws;
  return GetDeviceID(ws);
}

bool CDevNode::IsOnline() const {
  if (!IsValid()) return false;
  ULONG ulStatus = 0;
  ULONG ulProblem = 0;
  if (ZuWinApi::g_pSetupApi->CM_Get_DevNode_Status(&ulStatus, &ulProblem, m_dnDevInst, 0) != CR_SUCCESS) return false;
  // Only these three problem numbers make a node offline. A node with any other problem still
  // counts as online, so a true answer does not say that the device works.
  return ulProblem != 22 && ulProblem != 24 && ulProblem != 45;
}

bool CDevNode::GetDeviceID(std::u16string& wsId) const {
  // One unit more than the call is told of, and zero-filled, so the text is terminated at any
  // length.
  WCHAR buffer[200 + 1] = {};
  if (ZuWinApi::g_pSetupApi->CM_Get_Device_IDW(m_dnDevInst, buffer, 200, 0) != CR_SUCCESS) return false;
  wsId.assign(buffer);
  return true;
}

bool CDevNode::GetDeviceIDPart(std::u16string& wsPart) const {
  std::u16string wsId;
  if (!GetDeviceID(wsId)) return false;
  // The instance part follows the last backslash: "USB\VID_AAAA&PID_BBBB\7&1&0" splits into
  // "USB\VID_AAAA&PID_BBBB" here and "7&1&0" in GetInstanceIDPart.
  const size_t n = wsId.rfind(u'\\');
  if (n == std::u16string::npos) return false;
  wsPart = wsId.substr(0, n);
  return true;
}

bool CDevNode::GetInstanceIDPart(std::u16string& wsPart) const {
  std::u16string wsId;
  if (!GetDeviceID(wsId)) return false;
  const size_t n = wsId.rfind(u'\\');
  if (n == std::u16string::npos) return false;
  wsPart = wsId.substr(n + 1);
  return true;
}

bool CDevNode::GetClassGUID(GUID& guid) const {
  std::u16string ws;
  // Parsing goes to a local, so a text that fails leaves the caller's value alone.
  GUID parsed;
  if (!GetRegistryProperty(CM_DRP_CLASSGUID, ws) || !ParseClassGuid(ws, parsed)) return false;
  guid = parsed;
  return true;
}

bool CDevNode::GetRegistryProperty(ULONG ulProperty, std::u16string& wsValue) const {
  std::u16string wsData;
  if (!ReadProperty(m_dnDevInst, ulProperty, REG_SZ, wsData)) return false;
  // Cuts at the first terminator; data without one is kept whole.
  wsValue = wsData.substr(0, wsData.find(u'\0'));
  return true;
}

bool CDevNode::GetRegistryPropertyList(ULONG ulProperty, std::vector<std::u16string>& values) const {
  std::u16string wsData;
  if (!ReadProperty(m_dnDevInst, ulProperty, REG_MULTI_SZ, wsData)) return false;
  // The length is passed along because the list has zeros between its strings and cannot be
  // measured as one string.
  values = SplitMultiString(wsData.data(), wsData.size());
  return true;
}

bool CDevNode::GetEnumValue(const std::u16string& wsName, std::u16string& wsValue) const {
  std::u16string wsKey;
  // NodeKey comes first and the && stops there, so no registry read happens with a key that was
  // never built.
  return NodeKey(u"", wsKey) && CRegUtil::GetValue(wsKey.c_str(), wsName.c_str(), wsValue) == S_OK;
}

bool CDevNode::GetDeviceParameter(const std::u16string& wsName, std::u16string& wsValue) const {
  std::u16string wsKey;
  return NodeKey(u"\\Device Parameters", wsKey) && CRegUtil::GetValue(wsKey.c_str(), wsName.c_str(), wsValue) == S_OK;
}

bool CDevNode::GetDeviceParameterDWORD(const std::u16string& wsName, DWORD& dwValue) const {
  std::u16string wsKey;
  return NodeKey(u"\\Device Parameters", wsKey) && CRegUtil::GetValue(wsKey.c_str(), wsName.c_str(), dwValue) == S_OK;
}

bool CDevNode::NodeKey(const WCHAR* pszBelow, std::u16string& wsKey) const {
  std::u16string wsId;
  if (!GetDeviceID(wsId)) return false;
  // The id's own backslashes become key levels, so the text below it, such as "\Device
  // Parameters", must bring its own leading one or be empty.
  wsKey = std::u16string(kEnumKey) + u"\\" + wsId + pszBelow;
  return true;
}

bool CDevNode::GetDriverKeyPath(std::u16string& wsPath) const {
  std::u16string wsDriver;
  if (!GetRegistryProperty(CM_DRP_DRIVER, wsDriver)) return false;
  // The driver property is a path relative to the Class key, made of the class GUID and a number,
  // such as "{...}\0001".
  const std::u16string wsKey = std::u16string(kClassKey) + u"\\" + wsDriver;
  std::u16string wsMatching;
  if (CRegUtil::GetValue(wsKey.c_str(), u"MatchingDeviceId", wsMatching) != S_OK) return false;
  // The key is accepted only when its MatchingDeviceId is among the node's own hardware or
  // compatible ids, which keeps a key that describes other hardware from being reported.
  for (ULONG ulList : {CM_DRP_HARDWAREID, CM_DRP_COMPATIBLEIDS}) {
    std::vector<std::u16string> ids;
    // A node may lack one of the lists, and the other can still confirm the key.
    if (!GetRegistryPropertyList(ulList, ids)) continue;
    for (const std::u16string& id : ids) {
      if (!EqualsNoCase(id, wsMatching)) continue;
      wsPath = wsKey;
      return true;
    }
  }
  return false;
}

bool CDevNode::GetDriverValue(const std::u16string& wsName, std::u16string& wsValue) const {
  std::u16string wsPath;
  return GetDriverKeyPath(wsPath) && CRegUtil::GetValue(wsPath.c_str(), wsName.c_str(), wsValue) == S_OK;
}

bool CDevNode::GetDevicePath(const GUID& interfaceClass, std::u16string& wsPath) const {
  ZU_LOG_BOOL_FUNCTION(u"ZuDeviceManager::CDevNode::GetDevicePath");
  std::u16string wsId;
  if (!GetDeviceID(wsId)) return false;
  // The device id as enumerator limits the set to this node's interfaces. The present-only flag is
  // not given, so interfaces of absent devices qualify too.
  HDEVINFO hSet =
      ZuWinApi::g_pSetupApi->SetupDiGetClassDevsW(&interfaceClass, wsId.c_str(), nullptr, DIGCF_DEVICEINTERFACE);
  if (hSet == INVALID_HANDLE_VALUE) return false;
  bool bFound = false;
  try {
    SP_DEVICE_INTERFACE_DATA data = {};
    data.cbSize = sizeof data;
    DWORD cbNeeded = 0;
    // Only the first interface of the class, index 0, is used. The size query has to fail with
    // ERROR_INSUFFICIENT_BUFFER, and the error is read before another call can replace it.
    if (ZuWinApi::g_pSetupApi->SetupDiEnumDeviceInterfaces(hSet, nullptr, &interfaceClass, 0, &data) &&
        !ZuWinApi::g_pSetupApi->SetupDiGetDeviceInterfaceDetailW(hSet, &data, nullptr, 0, &cbNeeded, nullptr) &&
        ::GetLastError() == ERROR_INSUFFICIENT_BUFFER && cbNeeded >= sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) {
      std::vector<BYTE> buffer(cbNeeded + sizeof(WCHAR), 0);
      auto* pDetail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(buffer.data());
      // SetupAPI expects the size of the fixed structure here, not the length of the buffer.
      pDetail->cbSize = 8;
      if (ZuWinApi::g_pSetupApi->SetupDiGetDeviceInterfaceDetailW(hSet, &data, pDetail, cbNeeded, nullptr, nullptr)) {
        // The path starts after the 4-byte cbSize, so 104 bytes needed leave at most 50
        // characters. The copy is bounded by that and then cut at the terminator.
        const size_t cchMax = (cbNeeded - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath)) / sizeof(WCHAR);
        std::u16string ws(pDetail->DevicePath, cchMax);
        wsPath = ws.substr(0, ws.find(u'\0'));
        bFound = true;
      }
    }
  } catch (...) {
    // No object owns the set, so an exception, from an allocation for instance, must destroy it
    // here before it travels on.
    if (!ZuWinApi::g_pSetupApi->SetupDiDestroyDeviceInfoList(hSet))
      ZU_LOG(ZuLogging::kLogError, u"DestroyDeviceInfoList failed with err = %d", ::GetLastError());
    throw;
  }
  if (!ZuWinApi::g_pSetupApi->SetupDiDestroyDeviceInfoList(hSet))
    ZU_LOG(ZuLogging::kLogError, u"DestroyDeviceInfoList failed with err = %d", ::GetLastError());
  return zuLog.SetResult(bFound);
}

bool CDevNode::DriveLetterOfThisNode(std::u16string& wsDrive) const {
  std::u16string wsPath;
  // The volume interface is asked first and the disk interface is the fallback.
  if (!GetDevicePath(kVolumeInterface, wsPath) && !GetDevicePath(kDiskInterface, wsPath)) return false;
  if (StartsWithNoCase(wsPath, u"\\\\?\\")) wsPath.erase(0, 4);
  // An empty text would be found in the data of every letter.
  if (wsPath.empty()) return false;
  HKEY hKey = nullptr;
  if (ZuWinApi::g_pRegistryApi->RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\MountedDevices", KEY_READ, &hKey) !=
      ERROR_SUCCESS)
    return false;
  bool bFound = false;
  for (WCHAR letter = u'A'; letter <= u'Z' && !bFound; ++letter) {
    const std::u16string wsName = std::u16string(u"\\DosDevices\\") + letter + u":";
    DWORD dwType = 0;
    DWORD cb = 0;
    if (ZuWinApi::g_pRegistryApi->RegQueryValueExW(hKey, wsName.c_str(), &dwType, nullptr, &cb) != ERROR_SUCCESS ||
        dwType != REG_BINARY || cb == 0)
      continue;
    // The two spare units take an odd last byte and still leave a zero at the end: 13 bytes get 8
    // units.
    std::u16string wsData(cb / sizeof(WCHAR) + 2, u'\0');
    DWORD cbRead = cb;
    if (ZuWinApi::g_pRegistryApi->RegQueryValueExW(hKey, wsName.c_str(), &dwType,
                                                   reinterpret_cast<BYTE*>(wsData.data()), &cbRead) != ERROR_SUCCESS)
      continue;
    std::u16string wsUpper = wsData.substr(0, wsData.find(u'\0'));
    std::u16string wsFind = wsPath;
    for (WCHAR& c : wsUpper) c = Fold(c);
    for (WCHAR& c : wsFind) c = Fold(c);
    // Values that hold something other than a path just fail this search, and the next letter is
    // tried.
    if (wsUpper.find(wsFind) == std::u16string::npos) continue;
    // The last two characters of the value name, such as "E:".
    wsDrive = wsName.substr(wsName.size() - 2);
    bFound = true;
  }
  // The loop is left only through its condition, so this one call closes the key on both outcomes.
  ZuWinApi::g_pRegistryApi->RegCloseKey(hKey);
  return bFound;
}

bool CDevNode::GetDriveLetter(std::u16string& wsDrive) const {
  // A loop of prefixes ends the walk down the first-child chain at a node already seen.
  std::set<DEVINST> visited;
  // The insertion is the loop's condition: it fails for a handle met before and ends the walk.
  for (CDevNode node = *this; visited.insert(node.m_dnDevInst).second;) {
    if (node.DriveLetterOfThisNode(wsDrive)) return true;
    CDevNode child;
    // Only first children are followed; a drive below a later sibling is not found.
    if (GetDevNodeCache() == nullptr || !node.GetFirstChild(child, nullptr)) return false;
    node = child;
  }
  return false;
}

bool CDevNode::GetParent(CDevNode& parent, ZuUtils::IProgress* pProgress) const {
  CDevNodeCache* pCache = GetDevNodeCache();
  DEVINST dn = 0;
  // The progress goes to the cache because a lookup there can rebuild the whole map. The child and
  // sibling steps work the same way.
  if (pCache == nullptr || !pCache->GetParent(m_dnDevInst, pProgress, dn)) return false;
  parent = CDevNode(dn);
  return true;
}

bool CDevNode::GetFirstChild(CDevNode& child, ZuUtils::IProgress* pProgress) const {
  CDevNodeCache* pCache = GetDevNodeCache();
  DEVINST dn = 0;
  if (pCache == nullptr || !pCache->GetFirstChild(m_dnDevInst, pProgress, dn)) return false;
  child = CDevNode(dn);
  return true;
}

bool CDevNode::GetNextSibling(CDevNode& sibling, ZuUtils::IProgress* pProgress) const {
  CDevNodeCache* pCache = GetDevNodeCache();
  DEVINST dn = 0;
  if (pCache == nullptr || !pCache->GetNextSibling(m_dnDevInst, pProgress, dn)) return false;
  sibling = CDevNode(dn);
  return true;
}

}  // namespace ZuDeviceManager
