// Device information sets over the device tree (DevTree.h): sets live in the process, members are nodes of the
// tree, DIF_REMOVE deletes the node.
#include "platform/setupapi/SetupDi.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/base/NotBuilt.h"
#include "platform/registry/Registry.h"
#include "platform/setupapi/CfgMgr.h"
#include "platform/setupapi/ClassInstaller.h"
#include "platform/setupapi/DevTree.h"
#include "platform/setupapi/DevTreeFixture.h"

namespace {

using namespace zu::devtree;

// The Win32 code returned here when a caller's structure has the wrong cbSize or a required output
// structure is missing.
constexpr DWORD ERROR_INVALID_USER_BUFFER = 1784;

// One device of a set, as it looked when it was added. The node itself lives in the device tree
// and can vanish while the member stays, so functions that act on the node look it up again with
// FindNode.
struct Member {
  // Instance identifier used to find the node again; MakeMember receives it from FindNode,
  // AllNodes or the creation path.
  std::u16string wsId;
  // The number callers carry in SP_DEVINFO_DATA. MemberOf compares nothing else, so it must be
  // unique within a set.
  DWORD dwDevInst;
  // Read from the registry once by MakeMember; a later change of the node's ClassGUID does not
  // reach an existing member.
  GUID classGuid;
  // Flags last stored by SetupDiSetDeviceInstallParamsW, passed on to RunClassInstaller. A removal
  // may add DI_NEEDRESTART.
  DWORD dwInstallFlags = 0;
  // Own copy of the caller's whole parameter block, header included; empty when none is set.
  std::vector<BYTE> classInstallParams;
  // Made by SetupDiCreateDeviceInfoW: a phantom that goes with the set unless DIF_REGISTERDEVICE registered it.
  bool bCreated = false;
  // Set once RunClassInstaller has succeeded for DIF_REGISTERDEVICE. From then on, destroying the
  // set leaves the node in the tree.
  bool bRegistered = false;
  // Set by SetupDiBuildDriverInfoList and cleared by SetupDiDestroyDriverInfoList; both driver
  // list types share it.
  bool bDriverList = false;
};

// What an HDEVINFO stands for. Both vectors are appended to but never shortened while the set
// lives, so an index handed to a caller keeps its meaning.
struct DeviceSet {
  // When present, opening or creating a device of another setup class fails with
  // ERROR_CLASS_MISMATCH. It stays empty for interface sets and for DIGCF_ALLCLASSES.
  std::optional<GUID> classGuid;
  std::vector<Member> members;
  // Filled by SetupDiGetClassDevsW with DIGCF_DEVICEINTERFACE. SP_DEVICE_INTERFACE_DATA::Reserved
  // refers to positions in this vector.
  std::vector<Interface> interfaces;
};

// The process-wide table of open sets. The one lock guards the map and also the contents of each
// set, so a DeviceSet or Member pointer may be used only while it is held.
struct Sets {
  std::mutex lock;
  std::map<HDEVINFO, std::unique_ptr<DeviceSet>> live;
};

// The table is allocated on first use and never deleted, so calls made during static destruction
// at process exit still find a live mutex and map.
Sets& TheSets() {
  static Sets* const s_p = new Sets;
  return *s_p;
}

// Returns FALSE so that an error path can set the last error and leave in one statement.
BOOL Fail(DWORD dwError) {
  SetLastError(dwError);
  return FALSE;
}

// Reads the node's ClassGUID text in two steps, size first and then data. A missing value or a
// failed read, including one that grew in between, gives GUID_NULL, which then matches no real
// class filter.
GUID NodeClass(const std::u16string& wsId) {
  GUID guid = GUID_NULL;
  DWORD cb = 0;
  const std::u16string wsKey = NodeKey(wsId);
  if (RegGetValueW(HKEY_LOCAL_MACHINE, wsKey.c_str(), u"ClassGUID", RRF_RT_REG_SZ, nullptr, nullptr, &cb) ==
      ERROR_SUCCESS) {
    // cb counts bytes. The extra unit guarantees a terminator for the find below: a 38-character
    // GUID text with its terminator is 78 bytes, which gives 40 units.
    std::u16string ws(cb / sizeof(WCHAR) + 1, u'\0');
    if (RegGetValueW(HKEY_LOCAL_MACHINE, wsKey.c_str(), u"ClassGUID", RRF_RT_REG_SZ, nullptr, ws.data(), &cb) ==
        ERROR_SUCCESS)
      ParseGuid(ws.substr(0, ws.find(u'\0')), guid);
  }
  return guid;
}

// Expects an identifier whose node already exists, since both the handle and the class are derived
// from it.
Member MakeMember(const std::u16string& wsCanonical) {
  return Member{wsCanonical, HandleOf(wsCanonical), NodeClass(wsCanonical), 0, {}};
}

// Leaves cbSize alone: it belongs to the caller, and the public functions have checked it before
// coming here.
void Fill(const Member& m, PSP_DEVINFO_DATA pData) {
  pData->ClassGuid = m.classGuid;
  pData->DevInst = m.dwDevInst;
  pData->Reserved = 0;
}

// A node given as enumerator: its first level, or the whole identifier.
bool MatchesEnumerator(const std::u16string& wsId, PCWSTR pszEnumerator) {
  // No filter given, so each node passes.
  if (!pszEnumerator || !*pszEnumerator) return true;
  const std::u16string wsEnum = pszEnumerator;
  if (EqualNoCase(wsId, wsEnum)) return true;
  // Without a backslash, find gives npos and the whole identifier is compared. For
  // "USB\VID_1234\5" the filter "USB" matches, but "USB\VID_1234" does not, being neither the
  // first level nor the whole identifier.
  const size_t nSlash = wsId.find(u'\\');
  return EqualNoCase(wsId.substr(0, nSlash), wsEnum);
}

// Takes ownership of a finished set and publishes it. The lock is needed only here, because nobody
// else can reach the set before it is in the table.
HDEVINFO Enter(std::unique_ptr<DeviceSet> set) {
  Sets& sets = TheSets();
  std::lock_guard<std::mutex> guard(sets.lock);
  // The set's address serves as the handle. It is taken before the move, after which set is null
  // and could no longer supply the return value.
  HDEVINFO h = set.get();
  sets.live.emplace(h, std::move(set));
  return h;
}

// The set behind a handle with the table's lock held by the caller's guard.
DeviceSet* SetOf(HDEVINFO h) {
  // The handle is only looked up, never dereferenced, so null, INVALID_HANDLE_VALUE or a closed
  // handle with no entry gives nullptr.
  auto it = TheSets().live.find(h);
  return it == TheSets().live.end() ? nullptr : it->second.get();
}

// Null data, a wrong cbSize and an unknown DevInst all give nullptr, so callers that accept null
// must test pData first. The result points into the members vector and a push_back may invalidate
// it.
Member* MemberOf(DeviceSet& set, PSP_DEVINFO_DATA pData) {
  if (!pData || pData->cbSize != sizeof(SP_DEVINFO_DATA)) return nullptr;
  for (Member& m : set.members)
    if (m.dwDevInst == pData->DevInst) return &m;
  return nullptr;
}

// The member whose install parameters are read or written (null: the set's own); 0 or a Win32 error.
DWORD InstallParamsTarget(HDEVINFO hSet, PSP_DEVINFO_DATA pData, PSP_DEVINSTALL_PARAMS_W pParams, Member*& pMember) {
  // The handle is checked first, then the parameter structure, then the device, which fixes the
  // error reported when several are wrong.
  DeviceSet* pSet = SetOf(hSet);
  if (!pSet) return ERROR_INVALID_HANDLE;
  if (!pParams || pParams->cbSize != sizeof(SP_DEVINSTALL_PARAMS_W)) return ERROR_INVALID_USER_BUFFER;
  pMember = nullptr;
  // A device that was given but not found is an error; success with a null pMember therefore means
  // the set itself.
  if (pData && !(pMember = MemberOf(*pSet, pData))) return ERROR_INVALID_PARAMETER;
  return ERROR_SUCCESS;
}

}  // namespace

// Builds a snapshot of the tree: later additions do not show up in the set. No match still gives a
// valid, empty set, while failure gives INVALID_HANDLE_VALUE and not null.
HDEVINFO SetupDiGetClassDevsW(const GUID* ClassGuid, PCWSTR Enumerator, HWND, DWORD Flags) {
  const bool bAllClasses = (Flags & DIGCF_ALLCLASSES) != 0;
  // Past this check ClassGuid may be null only together with DIGCF_ALLCLASSES, which the
  // dereferences below rely on.
  if (!ClassGuid && !bAllClasses) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const bool bPresentOnly = (Flags & DIGCF_PRESENT) != 0;
  auto set = std::make_unique<DeviceSet>();
  // This flag changes what ClassGuid means: here it is an interface class, in the other branch a
  // setup class. That is why only the other branch stores it in the set.
  if (Flags & DIGCF_DEVICEINTERFACE) {
    for (const Interface& iface : AllInterfaces()) {
      std::u16string wsNode;
      if (!bAllClasses && !(iface.classGuid == *ClassGuid)) continue;
      // FindNode also fills wsNode with the tree's own spelling, which the duplicate test below
      // needs. Interfaces whose node no longer exists are skipped.
      if (!FindNode(iface.wsInstanceId, wsNode) || !MatchesEnumerator(wsNode, Enumerator)) continue;
      if (bPresentOnly && !IsPresent(wsNode)) continue;
      bool bKnown = false;
      // A device with two matching interfaces becomes one member with two interface entries.
      for (const Member& m : set->members) bKnown = bKnown || m.wsId == wsNode;
      if (!bKnown) set->members.push_back(MakeMember(wsNode));
      set->interfaces.push_back({iface.classGuid, iface.wsPath, wsNode});
    }
  } else {
    if (ClassGuid && !bAllClasses) set->classGuid = *ClassGuid;
    for (const std::u16string& wsId : AllNodes()) {
      if (!MatchesEnumerator(wsId, Enumerator) || (bPresentOnly && !IsPresent(wsId))) continue;
      Member m = MakeMember(wsId);
      // Nodes without a readable class carry GUID_NULL, so a filter for a real class drops them.
      if (set->classGuid && !(m.classGuid == *set->classGuid)) continue;
      set->members.push_back(std::move(m));
    }
  }
  return Enter(std::move(set));
}

// A class given here binds the set, and later opens and creations are checked against it; null
// accepts devices of different classes.
HDEVINFO SetupDiCreateDeviceInfoList(const GUID* ClassGuid, HWND) {
  auto set = std::make_unique<DeviceSet>();
  if (ClassGuid) set->classGuid = *ClassGuid;
  return Enter(std::move(set));
}

// Takes the set out of the table under the lock, then deletes nodes that were created through it
// but never registered. Once erased, the handle is unknown to other calls, so that second part
// needs no lock.
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) {
  std::unique_ptr<DeviceSet> set;
  {
    std::lock_guard<std::mutex> guard(TheSets().lock);
    auto it = TheSets().live.find(DeviceInfoSet);
    if (it == TheSets().live.end()) return Fail(ERROR_INVALID_HANDLE);
    set = std::move(it->second);
    TheSets().live.erase(it);
  }
  for (const Member& m : set->members) {
    std::u16string wsCanonical;
    // FindNode skips a created node that has already been removed, for example by DIF_REMOVE.
    if (m.bCreated && !m.bRegistered && FindNode(m.wsId, wsCanonical)) DeleteNode(wsCanonical);
  }
  return TRUE;
}

// Meant to be called with indexes from 0 until ERROR_NO_MORE_ITEMS: with three members 0, 1 and 2
// succeed and 3 ends the loop. Removed devices keep their place, so removing inside such a loop
// skips nobody.
BOOL SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex, PSP_DEVINFO_DATA DeviceInfoData) {
  std::lock_guard<std::mutex> guard(TheSets().lock);
  DeviceSet* pSet = SetOf(DeviceInfoSet);
  if (!pSet) return Fail(ERROR_INVALID_HANDLE);
  if (!DeviceInfoData || DeviceInfoData->cbSize != sizeof(SP_DEVINFO_DATA)) return Fail(ERROR_INVALID_USER_BUFFER);
  if (MemberIndex >= pSet->members.size()) return Fail(ERROR_NO_MORE_ITEMS);
  Fill(pSet->members[MemberIndex], DeviceInfoData);
  return TRUE;
}

// Adds an existing node to the set, or finds it there if it is already a member. The window and
// the open flags have no effect.
BOOL SetupDiOpenDeviceInfoW(HDEVINFO DeviceInfoSet, PCWSTR DeviceInstanceId, HWND, DWORD,
                            PSP_DEVINFO_DATA DeviceInfoData) {
  std::lock_guard<std::mutex> guard(TheSets().lock);
  DeviceSet* pSet = SetOf(DeviceInfoSet);
  if (!pSet) return Fail(ERROR_INVALID_HANDLE);
  if (DeviceInfoData && DeviceInfoData->cbSize != sizeof(SP_DEVINFO_DATA)) return Fail(ERROR_INVALID_USER_BUFFER);
  // A malformed identifier and a well-formed one without a node are reported with different
  // errors.
  if (!DeviceInstanceId || !IsInstanceId(DeviceInstanceId)) return Fail(ERROR_INVALID_DEVINST_NAME);
  std::u16string wsCanonical;
  if (!FindNode(DeviceInstanceId, wsCanonical)) return Fail(ERROR_NO_SUCH_DEVINST);
  Member m = MakeMember(wsCanonical);
  if (pSet->classGuid && !(m.classGuid == *pSet->classGuid)) return Fail(ERROR_CLASS_MISMATCH);
  Member* pKnown = nullptr;
  // Reusing the known member keeps DevInst unique in the set and preserves its flags and
  // parameters.
  for (Member& known : pSet->members)
    if (known.dwDevInst == m.dwDevInst) pKnown = &known;
  if (!pKnown) {
    pSet->members.push_back(std::move(m));
    // Taken after push_back, which may have moved the vector's elements.
    pKnown = &pSet->members.back();
  }
  if (DeviceInfoData) Fill(*pKnown, DeviceInfoData);
  return TRUE;
}

// Finds the MemberIndex-th interface of the class, optionally for one device only, and gives the
// caller a token for SetupDiGetDeviceInterfaceDetailW.
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                 const GUID* InterfaceClassGuid, DWORD MemberIndex,
                                 PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData) {
  std::lock_guard<std::mutex> guard(TheSets().lock);
  DeviceSet* pSet = SetOf(DeviceInfoSet);
  if (!pSet) return Fail(ERROR_INVALID_HANDLE);
  if (!InterfaceClassGuid) return Fail(ERROR_INVALID_PARAMETER);
  if (!DeviceInterfaceData || DeviceInterfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA))
    return Fail(ERROR_INVALID_USER_BUFFER);
  const Member* pOnly = nullptr;
  if (DeviceInfoData && !(pOnly = MemberOf(*pSet, DeviceInfoData))) return Fail(ERROR_INVALID_PARAMETER);
  DWORD n = 0;
  for (size_t i = 0; i < pSet->interfaces.size(); ++i) {
    const Interface& iface = pSet->interfaces[i];
    if (!(iface.classGuid == *InterfaceClassGuid) || (pOnly && !EqualNoCase(pOnly->wsId, iface.wsInstanceId)))
      continue;
    // n counts matches, not positions. With classes A, B, A and index 1 for A, position 0 is
    // passed over as match 0, B is not counted, and position 2 is returned.
    if (n++ != MemberIndex) continue;
    DeviceInterfaceData->InterfaceClassGuid = iface.classGuid;
    // Presence is asked for now, so it can differ from the state when the set was built.
    DeviceInterfaceData->Flags = IsPresent(iface.wsInstanceId) ? SPINT_ACTIVE : 0;
    // Position plus one, which leaves 0 to mean that the structure was never filled by this
    // function.
    DeviceInterfaceData->Reserved = i + 1;
    return TRUE;
  }
  return Fail(ERROR_NO_MORE_ITEMS);
}

// Usually called twice, first without a buffer to learn the size and then with one. The size and
// the device are written before the buffer check, so the first call delivers them although it
// returns FALSE.
BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO DeviceInfoSet, PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_W DeviceInterfaceDetailData,
                                      DWORD DeviceInterfaceDetailDataSize, PDWORD RequiredSize,
                                      PSP_DEVINFO_DATA DeviceInfoData) {
  std::lock_guard<std::mutex> guard(TheSets().lock);
  DeviceSet* pSet = SetOf(DeviceInfoSet);
  if (!pSet) return Fail(ERROR_INVALID_HANDLE);
  // Reserved comes back from the caller, so its range is checked against this set before it is
  // used as an index.
  if (!DeviceInterfaceData || DeviceInterfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA) ||
      DeviceInterfaceData->Reserved == 0 || DeviceInterfaceData->Reserved > pSet->interfaces.size())
    return Fail(ERROR_INVALID_PARAMETER);
  if (DeviceInfoData && DeviceInfoData->cbSize != sizeof(SP_DEVINFO_DATA)) return Fail(ERROR_INVALID_USER_BUFFER);
  if (!DeviceInterfaceDetailData && DeviceInterfaceDetailDataSize != 0) return Fail(ERROR_INVALID_USER_BUFFER);
  if (DeviceInterfaceDetailData && DeviceInterfaceDetailData->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W))
    return Fail(ERROR_INVALID_USER_BUFFER);
  const Interface& iface = pSet->interfaces[DeviceInterfaceData->Reserved - 1];
  // Counted from the start of DevicePath at offset 4, not from the padded structure size of 8: a
  // path of 10 characters needs 4 + 11 * 2 = 26 bytes.
  const DWORD cbNeeded =
      static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) + (iface.wsPath.size() + 1) * 2);
  if (RequiredSize) *RequiredSize = cbNeeded;
  if (DeviceInfoData) {
    for (const Member& m : pSet->members)
      if (EqualNoCase(m.wsId, iface.wsInstanceId)) Fill(m, DeviceInfoData);
  }
  // A missing buffer reports the same error as a short one, which is what a sizing call expects.
  if (!DeviceInterfaceDetailData || DeviceInterfaceDetailDataSize < cbNeeded) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(DeviceInterfaceDetailData->DevicePath, iface.wsPath.c_str(), (iface.wsPath.size() + 1) * 2);
  return TRUE;
}

BOOL SetupDiGetDeviceInstallParamsW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                    PSP_DEVINSTALL_PARAMS_W DeviceInstallParams) {
  std::lock_guard<std::mutex> guard(TheSets().lock);
  Member* pMember = nullptr;
  if (const DWORD dwError = InstallParamsTarget(DeviceInfoSet, DeviceInfoData, DeviceInstallParams, pMember))
    return Fail(dwError);
  // Clears everything behind cbSize, so fields that are not stored here come back as zero or null.
  std::memset(reinterpret_cast<BYTE*>(DeviceInstallParams) + sizeof(DWORD), 0,
              sizeof(SP_DEVINSTALL_PARAMS_W) - sizeof(DWORD));
  // Also the way to learn after DIF_REMOVE whether DI_NEEDRESTART was added.
  DeviceInstallParams->Flags = pMember ? pMember->dwInstallFlags : 0;
  return TRUE;
}

BOOL SetupDiSetDeviceInstallParamsW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                    PSP_DEVINSTALL_PARAMS_W DeviceInstallParams) {
  std::lock_guard<std::mutex> guard(TheSets().lock);
  Member* pMember = nullptr;
  if (const DWORD dwError = InstallParamsTarget(DeviceInfoSet, DeviceInfoData, DeviceInstallParams, pMember))
    return Fail(dwError);
  // Flags is the one field kept; it replaces the former value, so a caller reads, changes and
  // writes back to preserve other bits.
  if (pMember) pMember->dwInstallFlags = DeviceInstallParams->Flags;
  return TRUE;
}

BOOL SetupDiSetClassInstallParamsW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                   PSP_CLASSINSTALL_HEADER ClassInstallParams, DWORD ClassInstallParamsSize) {
  std::lock_guard<std::mutex> guard(TheSets().lock);
  DeviceSet* pSet = SetOf(DeviceInfoSet);
  if (!pSet) return Fail(ERROR_INVALID_HANDLE);
  // cbSize describes the header alone (8), while ClassInstallParamsSize covers the whole block,
  // for example 20 for SP_PROPCHANGE_PARAMS.
  if (ClassInstallParams && (ClassInstallParams->cbSize != sizeof(SP_CLASSINSTALL_HEADER) ||
                             ClassInstallParamsSize < sizeof(SP_CLASSINSTALL_HEADER)))
    return Fail(ERROR_INVALID_USER_BUFFER);
  Member* pMember = nullptr;
  if (DeviceInfoData && !(pMember = MemberOf(*pSet, DeviceInfoData))) return Fail(ERROR_INVALID_PARAMETER);
  if (pMember) {
    const BYTE* p = reinterpret_cast<const BYTE*>(ClassInstallParams);
    // Null parameters give an empty range whatever size was passed, which clears the stored block.
    pMember->classInstallParams.assign(p, p + (ClassInstallParams ? ClassInstallParamsSize : 0));
  }
  return TRUE;
}

// Runs the class installer for one member and afterwards does the set's own part of
// DIF_REGISTERDEVICE and DIF_REMOVE. The lock is held throughout and std::mutex is not recursive,
// so RunClassInstaller must not call back into functions that take it.
BOOL SetupDiCallClassInstaller(DI_FUNCTION InstallFunction, HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData) {
  std::lock_guard<std::mutex> guard(TheSets().lock);
  DeviceSet* pSet = SetOf(DeviceInfoSet);
  if (!pSet) return Fail(ERROR_INVALID_HANDLE);
  Member* pMember = MemberOf(*pSet, DeviceInfoData);
  if (!pMember) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string wsCanonical;
  // The node may have been deleted since the member was added, even through another set.
  if (!FindNode(pMember->wsId, wsCanonical)) return Fail(ERROR_NO_SUCH_DEVINST);
  // An error stops here, before the member is marked as registered or the node is deleted.
  if (const DWORD dwError = RunClassInstaller(InstallFunction, wsCanonical, pMember->dwInstallFlags))
    return Fail(dwError);
  if (InstallFunction == DIF_REGISTERDEVICE) pMember->bRegistered = true;
  if (InstallFunction != DIF_REMOVE) return TRUE;
  // Must be read before DeleteNode, because the value goes away with the node.
  const bool bRestart = NodeDword(wsCanonical, kRestartValue, 0) != 0;
  if (const DWORD dwError = DeleteNode(wsCanonical)) return Fail(dwError);
  // The member stays in the set without its node, so the flag can still be read through the
  // install parameters.
  if (bRestart) pMember->dwInstallFlags |= DI_NEEDRESTART;
  return TRUE;
}

namespace {

// "ROOT\<NAME>\NNNN" with the first free four-digit instance.
bool GenerateId(const std::u16string& wsName, std::u16string& wsId) {
  // Upper-cases a to z only; other characters are kept as they are.
  std::u16string wsUpper = wsName;
  for (WCHAR& c : wsUpper)
    if (c >= u'a' && c <= u'z') c = static_cast<WCHAR>(c - u'a' + u'A');
  for (int n = 0; n < 10000; ++n) {
    WCHAR index[5];
    // Writes the digits from the right with leading zeros: 42 becomes "0042".
    for (int i = 3, v = n; i >= 0; --i, v /= 10) index[i] = static_cast<WCHAR>(u'0' + v % 10);
    index[4] = 0;
    std::u16string wsCanonical;
    const std::u16string wsCandidate = u"ROOT\\" + wsUpper + u"\\" + index;
    if (!FindNode(wsCandidate, wsCanonical)) {
      wsId = wsCandidate;
      return true;
    }
  }
  // All 10000 instances from 0000 to 9999 are taken.
  return false;
}

}  // namespace

// Creates a node in the tree and adds it to the set. The name is either a full instance identifier
// or, with DICD_GENERATE_ID, the middle part of a ROOT identifier. The node is written to the tree
// at once, not on registration.
BOOL SetupDiCreateDeviceInfoW(HDEVINFO DeviceInfoSet, PCWSTR DeviceName, const GUID* ClassGuid,
                              PCWSTR DeviceDescription, HWND, DWORD CreationFlags, PSP_DEVINFO_DATA DeviceInfoData) {
  std::lock_guard<std::mutex> guard(TheSets().lock);
  DeviceSet* pSet = SetOf(DeviceInfoSet);
  if (!pSet) return Fail(ERROR_INVALID_HANDLE);
  if (DeviceInfoData && DeviceInfoData->cbSize != sizeof(SP_DEVINFO_DATA)) return Fail(ERROR_INVALID_USER_BUFFER);
  if (CreationFlags & ~(DICD_GENERATE_ID | DICD_INHERIT_CLASSDRVS)) return Fail(ERROR_INVALID_FLAGS);
  if (!DeviceName || !*DeviceName) return Fail(ERROR_INVALID_DEVINST_NAME);
  // A null class counts as GUID_NULL, so a set bound to a real class refuses it below.
  const GUID classGuid = ClassGuid ? *ClassGuid : GUID_NULL;
  if (pSet->classGuid && !(classGuid == *pSet->classGuid)) return Fail(ERROR_CLASS_MISMATCH);
  std::u16string wsId;
  std::u16string wsCanonical;
  if (CreationFlags & DICD_GENERATE_ID) {
    const std::u16string wsName = DeviceName;
    // A backslash would add a level to the generated identifier, so it is refused.
    if (wsName.find(u'\\') != std::u16string::npos || wsName.size() > 64) return Fail(ERROR_INVALID_DEVINST_NAME);
    if (!GenerateId(wsName, wsId)) return Fail(ERROR_DEVINST_ALREADY_EXISTS);
  } else {
    wsId = DeviceName;
    if (!IsInstanceId(wsId) || wsId.size() > MAX_DEVICE_ID_LEN) return Fail(ERROR_INVALID_DEVINST_NAME);
    if (FindNode(wsId, wsCanonical)) return Fail(ERROR_DEVINST_ALREADY_EXISTS);
  }
  NodeSpec node;
  node.wsId = wsId;
  node.bPresent = false;
  if (!(classGuid == GUID_NULL)) node.wsClassGuid = GuidText(classGuid);
  if (DeviceDescription) node.wsDeviceDesc = DeviceDescription;
  // A failed AddNode may leave a node behind; it is deleted so that the same name can be tried
  // again.
  if (const DWORD dwError = AddNode(node)) {
    if (FindNode(wsId, wsCanonical)) DeleteNode(wsCanonical);
    return Fail(dwError);
  }
  Member m = MakeMember(wsId);
  // Hands the node's fate to SetupDiDestroyDeviceInfoList, which deletes it unless it was
  // registered.
  m.bCreated = true;
  pSet->members.push_back(std::move(m));
  if (DeviceInfoData) Fill(pSet->members.back(), DeviceInfoData);
  return TRUE;
}

// Opens or creates the device's parameter key or its driver key. The caller owns the returned key
// and closes it.
HKEY SetupDiCreateDevRegKeyW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Scope, DWORD, DWORD KeyType,
                             HINF InfHandle, PCWSTR) {
  // Failure is this value and not null, so callers must compare with INVALID_HANDLE_VALUE.
  const HKEY kBadKey = reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE);
  std::lock_guard<std::mutex> guard(TheSets().lock);
  DeviceSet* pSet = SetOf(DeviceInfoSet);
  if (!pSet) return (SetLastError(ERROR_INVALID_HANDLE), kBadKey);
  Member* pMember = MemberOf(*pSet, DeviceInfoData);
  if (!pMember) return (SetLastError(ERROR_INVALID_PARAMETER), kBadKey);
  if (Scope != DICS_FLAG_GLOBAL || (KeyType != DIREG_DEV && KeyType != DIREG_DRV))
    return (SetLastError(ERROR_INVALID_FLAGS), kBadKey);
  // Null and INVALID_HANDLE_VALUE both mean no INF; a real handle is refused, as no INF section is
  // run here.
  if (InfHandle && InfHandle != INVALID_HANDLE_VALUE) return (SetLastError(ERROR_INVALID_PARAMETER), kBadKey);
  std::u16string wsCanonical;
  if (!FindNode(pMember->wsId, wsCanonical)) return (SetLastError(ERROR_NO_SUCH_DEVINST), kBadKey);
  std::u16string wsKey;
  if (KeyType == DIREG_DEV) {
    wsKey = NodeKey(wsCanonical) + u"\\Device Parameters";
  } else {
    std::u16string wsDriver;
    // The driver key hangs under the class key, not under the node; wsDriver receives its path
    // below kClassKey.
    if (const DWORD dwError = EnsureDriverKey(wsCanonical, wsDriver)) return (SetLastError(dwError), kBadKey);
    wsKey = std::u16string(kClassKey) + u"\\" + wsDriver;
  }
  HKEY hKey = nullptr;
  const LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, wsKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                         KEY_ALL_ACCESS, nullptr, &hKey, nullptr);
  // Registry functions return their error instead of setting it, so it is carried over to the last
  // error.
  if (status != ERROR_SUCCESS) return (SetLastError(static_cast<DWORD>(status)), kBadKey);
  return hKey;
}

namespace {

// Shared body of building and destroying a driver list. A null pData is accepted for the set as a
// whole and changes no member.
BOOL MarkDriverList(HDEVINFO hSet, PSP_DEVINFO_DATA pData, DWORD dwType, bool bBuilt) {
  std::lock_guard<std::mutex> guard(TheSets().lock);
  DeviceSet* pSet = SetOf(hSet);
  if (!pSet) return Fail(ERROR_INVALID_HANDLE);
  if (dwType != SPDIT_CLASSDRIVER && dwType != SPDIT_COMPATDRIVER) return Fail(ERROR_INVALID_PARAMETER);
  Member* pMember = nullptr;
  if (pData && !(pMember = MemberOf(*pSet, pData))) return Fail(ERROR_INVALID_PARAMETER);
  if (pMember) pMember->bDriverList = bBuilt;
  return TRUE;
}

}  // namespace

BOOL SetupDiBuildDriverInfoList(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD DriverType) {
  return MarkDriverList(DeviceInfoSet, DeviceInfoData, DriverType, true);
}

BOOL SetupDiDestroyDriverInfoList(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD DriverType) {
  return MarkDriverList(DeviceInfoSet, DeviceInfoData, DriverType, false);
}
