/*
 * Keeps the device tree in the registry rather than in memory, so each lookup reads the keys as
 * they are at that moment. Identifiers are split at backslashes and matched level by level without
 * regard to case, and FindNode gives back the spelling that the keys use. The one state held in
 * the process is a locked table that numbers identifiers for HandleOf and IdOf. Interfaces live
 * under a separate key and point back to their node by identifier, so DeleteNode has to search
 * them all when a node goes.
 */
#include "platform/setupapi/DevTree.h"

#include <map>
#include <mutex>

#include "platform/base/WideCType.h"
#include "platform/registry/Registry.h"

namespace zu::devtree {
namespace {

// Gives one level more than there are backslashes, empty ones included: "A\\B" with a doubled
// backslash yields "A", "" and "B", and an empty text yields one empty level. IsInstanceId relies
// on this to reject such texts.
std::vector<std::u16string> Split(const std::u16string& ws) {
  std::vector<std::u16string> levels;
  size_t nStart = 0;
  for (;;) {
    const size_t nEnd = ws.find(u'\\', nStart);
    levels.push_back(ws.substr(nStart, nEnd == std::u16string::npos ? std::u16string::npos : nEnd - nStart));
    if (nEnd == std::u16string::npos) return levels;
    nStart = nEnd + 1;
  }
}

// The names are copied and the key is closed before returning, so callers may delete the listed
// keys while they loop over the result.
std::vector<std::u16string> Subkeys(const std::u16string& wsKey) {
  std::vector<std::u16string> names;
  HKEY hKey = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, wsKey.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) return names;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    // Set again on each round, because the call replaces the buffer size with the length of the
    // name it found.
    DWORD cch = 256;
    if (RegEnumKeyExW(hKey, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, cch);
  }
  RegCloseKey(hKey);
  return names;
}

bool ReadText(const std::u16string& wsKey, const WCHAR* pszName, std::u16string& wsValue) {
  DWORD cb = 0;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, wsKey.c_str(), pszName, RRF_RT_REG_SZ, nullptr, nullptr, &cb) != ERROR_SUCCESS)
    return false;
  // The first call only asked for the size in bytes. For "AB" with its terminator that is 6, which
  // gives 4 characters here, and the cut at the first null below brings the text back to 2.
  std::u16string ws(cb / sizeof(WCHAR) + 1, u'\0');
  if (RegGetValueW(HKEY_LOCAL_MACHINE, wsKey.c_str(), pszName, RRF_RT_REG_SZ, nullptr, ws.data(), &cb) !=
      ERROR_SUCCESS)
    return false;
  ws.resize(ws.find(u'\0') == std::u16string::npos ? ws.size() : ws.find(u'\0'));
  wsValue = ws;
  return true;
}

struct Handles {
  std::mutex lock;
  std::vector<std::u16string> ids;          // handle n names ids[n - 1]
  std::map<std::u16string, DWORD> byUpper;  // identifiers in capitals
};

Handles& TheHandles() {
  // Allocated once and never deleted, so the table stays usable for code that runs while the
  // process shuts down.
  static Handles* const s_p = new Handles;
  return *s_p;
}

std::u16string Upper(const std::u16string& ws) {
  std::u16string up = ws;
  for (WCHAR& c : up) c = static_cast<WCHAR>(towupper(c));
  return up;
}

int HexDigit(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Reads exactly nDigits characters without checking the length, so the caller must have done that.
// "1F" gives 1 * 16 + 15 = 31.
bool Hex(const std::u16string& ws, size_t nAt, size_t nDigits, unsigned long long& value) {
  value = 0;
  for (size_t i = 0; i < nDigits; ++i) {
    const int d = HexDigit(ws[nAt + i]);
    if (d < 0) return false;
    value = value * 16 + static_cast<unsigned>(d);
  }
  return true;
}

}  // namespace

std::vector<std::u16string> SubkeysOf(const std::u16string& wsKey) {
  return Subkeys(wsKey);
}

bool EqualNoCase(const std::u16string& a, const std::u16string& b) {
  return a.size() == b.size() && Upper(a) == Upper(b);
}

bool IsInstanceId(const std::u16string& wsId) {
  const std::vector<std::u16string> levels = Split(wsId);
  if (levels.size() != 3) return false;
  for (const std::u16string& level : levels)
    if (level.empty() || level == u"." || level == u"..") return false;
  return true;
}

std::u16string NodeKey(const std::u16string& wsId) {
  if (!IsInstanceId(wsId)) return std::u16string();
  return std::u16string(kEnumKey) + u"\\" + wsId;
}

// Descends one level at a time, taking the first sub-key that matches without regard to case.
// wsCanonical is set only when all three levels were found.
bool FindNode(const std::u16string& wsId, std::u16string& wsCanonical) {
  if (!IsInstanceId(wsId)) return false;
  std::u16string wsKey = kEnumKey;
  std::u16string wsFound;
  for (const std::u16string& level : Split(wsId)) {
    bool bMatched = false;
    for (const std::u16string& name : Subkeys(wsKey)) {
      if (!EqualNoCase(name, level)) continue;
      wsKey += u"\\" + name;
      wsFound += (wsFound.empty() ? u"" : u"\\") + name;
      bMatched = true;
      break;
    }
    if (!bMatched) return false;
  }
  wsCanonical = wsFound;
  return true;
}

// Stops at the third level, so a node's "Device Parameters" sub-key is not taken for a node.
std::vector<std::u16string> AllNodes() {
  std::vector<std::u16string> ids;
  const std::u16string wsEnum = kEnumKey;
  for (const std::u16string& e : Subkeys(wsEnum))
    for (const std::u16string& d : Subkeys(wsEnum + u"\\" + e))
      for (const std::u16string& i : Subkeys(wsEnum + u"\\" + e + u"\\" + d))
        ids.push_back(e + u"\\" + d + u"\\" + i);
  return ids;
}

// The default also stands in when the value has another type or the node has no key.
DWORD NodeDword(const std::u16string& wsId, const WCHAR* pszName, DWORD dwDefault) {
  DWORD dw = 0;
  DWORD cb = sizeof dw;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, NodeKey(wsId).c_str(), pszName, RRF_RT_REG_DWORD, nullptr, &dw, &cb) !=
      ERROR_SUCCESS)
    return dwDefault;
  return dw;
}

bool IsPresent(const std::u16string& wsId) {
  return NodeDword(wsId, kPresentValue, 1) != 0;
}

DWORD HandleOf(const std::u16string& wsCanonical) {
  Handles& h = TheHandles();
  std::lock_guard<std::mutex> guard(h.lock);
  const std::u16string up = Upper(wsCanonical);
  auto it = h.byUpper.find(up);
  if (it != h.byUpper.end()) {
    // The handle stays the same when a node comes back in another letter case, but IdOf should
    // then answer with the newest spelling.
    h.ids[it->second - 1] = wsCanonical;
    return it->second;
  }
  h.ids.push_back(wsCanonical);
  // Taken after the push, so the first handle is 1 and 0 can mean no node. Entries are never
  // removed, which keeps earlier handles valid as indexes.
  const DWORD dw = static_cast<DWORD>(h.ids.size());
  h.byUpper[up] = dw;
  return dw;
}

// Success means only that the handle was given out; the node itself may have been deleted since.
bool IdOf(DWORD dwHandle, std::u16string& wsId) {
  Handles& h = TheHandles();
  std::lock_guard<std::mutex> guard(h.lock);
  if (dwHandle == 0 || dwHandle > h.ids.size()) return false;
  wsId = h.ids[dwHandle - 1];
  return true;
}

// Restores only the prefix: "##?#A#B" becomes "\\?\A#B". The later "#" characters stay, since they
// belong to the path itself.
std::u16string PathFromLink(const std::u16string& wsLink) {
  if (wsLink.size() >= 4 && wsLink.compare(0, 4, u"##?#") == 0) return u"\\\\?\\" + wsLink.substr(4);
  return wsLink;
}

std::u16string LinkFromPath(const std::u16string& wsPath) {
  std::u16string ws = wsPath;
  for (WCHAR& c : ws)
    if (c == u'\\') c = u'#';
  return ws;
}

std::vector<Interface> AllInterfaces() {
  std::vector<Interface> found;
  const std::u16string wsRoot = kDeviceClassesKey;
  for (const std::u16string& cls : Subkeys(wsRoot)) {
    GUID guid;
    // A class key whose name is no GUID is passed over, as is a link without a "DeviceInstance"
    // text below.
    if (!ParseGuid(cls, guid)) continue;
    for (const std::u16string& link : Subkeys(wsRoot + u"\\" + cls)) {
      std::u16string wsInstance;
      if (!ReadText(wsRoot + u"\\" + cls + u"\\" + link, u"DeviceInstance", wsInstance)) continue;
      found.push_back({guid, PathFromLink(link), wsInstance});
    }
  }
  return found;
}

std::u16string GuidText(const GUID& g) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string ws = u"{";
  auto put = [&](unsigned long long v, int nDigits) {
    // Starts with the highest four bits, which keeps leading zeros: 0x1A with 4 digits is written
    // as "001A".
    for (int i = nDigits - 1; i >= 0; --i) ws += kHex[(v >> (4 * i)) & 0xF];
  };
  put(g.Data1, 8);
  ws += u'-';
  put(g.Data2, 4);
  ws += u'-';
  put(g.Data3, 4);
  ws += u'-';
  put(g.Data4[0], 2);
  put(g.Data4[1], 2);
  ws += u'-';
  for (int i = 2; i < 8; ++i) put(g.Data4[i], 2);
  return ws + u"}";
}

bool ParseGuid(const std::u16string& ws, GUID& guid) {
  // The length is tested first, so the fixed positions here and in the reads below lie inside the
  // text.
  if (ws.size() != 38 || ws[0] != u'{' || ws[37] != u'}' || ws[9] != u'-' || ws[14] != u'-' || ws[19] != u'-' ||
      ws[24] != u'-')
    return false;
  unsigned long long v = 0;
  // Filled in separately so that the caller's guid is unchanged when a later digit turns out to be
  // invalid.
  GUID g;
  if (!Hex(ws, 1, 8, v)) return false;
  g.Data1 = static_cast<DWORD>(v);
  if (!Hex(ws, 10, 4, v)) return false;
  g.Data2 = static_cast<WORD>(v);
  if (!Hex(ws, 15, 4, v)) return false;
  g.Data3 = static_cast<WORD>(v);
  // Two digits per byte, with a jump from 22 to 25 over the dash at position 24.
  const size_t offsets[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!Hex(ws, offsets[i], 2, v)) return false;
    g.Data4[i] = static_cast<BYTE>(v);
  }
  guid = g;
  return true;
}

DWORD DeleteNode(const std::u16string& wsCanonical) {
  const std::u16string wsKey = NodeKey(wsCanonical);
  if (wsKey.empty()) return ERROR_INVALID_PARAMETER;
  // The node goes first: if that fails, its interfaces and the levels above are left untouched.
  const DWORD dwError = static_cast<DWORD>(RegDeleteTreeW(HKEY_LOCAL_MACHINE, wsKey.c_str()));
  if (dwError != ERROR_SUCCESS) return dwError;
  const std::u16string wsRoot = kDeviceClassesKey;
  for (const Interface& iface : AllInterfaces()) {
    if (!EqualNoCase(iface.wsInstanceId, wsCanonical)) continue;
    // Turning the path back into a link gives the key's own name again, because PathFromLink
    // changed nothing but the prefix.
    const std::u16string wsLink = wsRoot + u"\\" + GuidText(iface.classGuid) + u"\\" + LinkFromPath(iface.wsPath);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, wsLink.c_str());
  }
  // The device and enumerator levels go when their last instance does.
  const std::vector<std::u16string> levels = Split(wsCanonical);
  // Both indexes exist, as NodeKey returned a key only for an identifier of exactly three levels.
  const std::u16string wsDevice = std::u16string(kEnumKey) + u"\\" + levels[0] + u"\\" + levels[1];
  // The device level must go before the enumerator is tested, since the enumerator still counts it
  // as a sub-key until then.
  if (Subkeys(wsDevice).empty()) RegDeleteKeyW(HKEY_LOCAL_MACHINE, wsDevice.c_str());
  const std::u16string wsEnumerator = std::u16string(kEnumKey) + u"\\" + levels[0];
  if (Subkeys(wsEnumerator).empty()) RegDeleteKeyW(HKEY_LOCAL_MACHINE, wsEnumerator.c_str());
  return ERROR_SUCCESS;
}

}  // namespace zu::devtree
