// The configuration manager over the device tree (DevTree.h).
#include "platform/setupapi/CfgMgr.h"

#include <cstring>
#include <vector>

#include "platform/registry/Registry.h"
#include "platform/setupapi/DevTree.h"

namespace {

using namespace zu::devtree;

// The node behind a handle, while it is still in the tree.
CONFIGRET NodeOf(DEVINST dnDevInst, std::u16string& wsId) {
  std::u16string ws;
  // Two failures are told apart: a handle that maps to no identifier, and one whose node has since
  // left the tree.
  if (!IdOf(dnDevInst, ws)) return CR_INVALID_DEVNODE;
  std::u16string wsCanonical;
  if (!FindNode(ws, wsCanonical)) return CR_NO_SUCH_DEVINST;
  // Written only on success, in the spelling FindNode gave back.
  wsId = wsCanonical;
  return CR_SUCCESS;
}

// The node's value that carries a CM_DRP_ property.
const WCHAR* PropertyValue(ULONG ulProperty) {
  // Reads and writes share this mapping, so a property is either open to both or answers
  // CR_INVALID_PROPERTY for both.
  switch (ulProperty) {
    case CM_DRP_DEVICEDESC:
      return u"DeviceDesc";
    case CM_DRP_HARDWAREID:
      return u"HardwareID";
    case CM_DRP_COMPATIBLEIDS:
      return u"CompatibleIDs";
    case CM_DRP_SERVICE:
      return u"Service";
    case CM_DRP_CLASS:
      return u"Class";
    case CM_DRP_CLASSGUID:
      return u"ClassGUID";
    case CM_DRP_DRIVER:
      return u"Driver";
    case CM_DRP_CONFIGFLAGS:
      return u"ConfigFlags";
    case CM_DRP_MFG:
      return u"Mfg";
    case CM_DRP_FRIENDLYNAME:
      return u"FriendlyName";
    case CM_DRP_LOCATION_INFORMATION:
      return u"LocationInformation";
    case CM_DRP_UPPERFILTERS:
      return u"UpperFilters";
    case CM_DRP_LOWERFILTERS:
      return u"LowerFilters";
    default:
      return nullptr;
  }
}

}  // namespace

CONFIGRET CM_Locate_DevNodeW(PDEVINST pdnDevInst, DEVINSTID_W pDeviceID, ULONG ulFlags) {
  if (!pdnDevInst) return CR_INVALID_POINTER;
  *pdnDevInst = 0;
  // The cancel-remove and no-validation bits are accepted but change nothing below; a bit outside
  // these three is refused.
  if (ulFlags & ~(CM_LOCATE_DEVNODE_PHANTOM | CM_LOCATE_DEVNODE_CANCELREMOVE | CM_LOCATE_DEVNODE_NOVALIDATION))
    return CR_INVALID_FLAG;
  if (!pDeviceID || !IsInstanceId(pDeviceID)) return CR_INVALID_DEVICE_ID;
  std::u16string wsCanonical;
  if (!FindNode(pDeviceID, wsCanonical)) return CR_NO_SUCH_DEVNODE;
  // The phantom flag widens the search to nodes that are in the tree but not present.
  if (!(ulFlags & CM_LOCATE_DEVNODE_PHANTOM) && !IsPresent(wsCanonical)) return CR_NO_SUCH_DEVNODE;
  *pdnDevInst = HandleOf(wsCanonical);
  return CR_SUCCESS;
}

CONFIGRET CM_Get_DevNode_Status(PULONG pulStatus, PULONG pulProblemNumber, DEVINST dnDevInst, ULONG ulFlags) {
  if (!pulStatus || !pulProblemNumber) return CR_INVALID_POINTER;
  if (ulFlags != 0) return CR_INVALID_FLAG;
  std::u16string wsId;
  // CR_SUCCESS is 0, so the branch is taken only for a failure, which goes to the caller
  // unchanged.
  if (CONFIGRET cr = NodeOf(dnDevInst, wsId)) return cr;
  // A node that is not present has no status, as on Windows.
  if (!IsPresent(wsId)) return CR_NO_SUCH_DEVINST;
  // Zero means no problem. The status follows from this number alone: either the problem bit, or
  // driver loaded and started together.
  const DWORD dwProblem = NodeDword(wsId, kProblemValue, 0);
  *pulProblemNumber = dwProblem;
  *pulStatus = dwProblem != 0 ? DN_HAS_PROBLEM : (DN_DRIVER_LOADED | DN_STARTED);
  return CR_SUCCESS;
}

CONFIGRET CM_Get_Device_IDW(DEVINST dnDevInst, PWSTR Buffer, ULONG BufferLen, ULONG ulFlags) {
  if (!Buffer) return CR_INVALID_POINTER;
  if (ulFlags != 0) return CR_INVALID_FLAG;
  std::u16string wsId;
  if (CONFIGRET cr = NodeOf(dnDevInst, wsId)) return cr;
  // Both sizes count characters. For a 20-character identifier, 19 is too small, 20 gets the bare
  // text and 21 gets the text with its terminator.
  if (wsId.size() > BufferLen) return CR_BUFFER_SMALL;
  std::memcpy(Buffer, wsId.data(), wsId.size() * sizeof(WCHAR));
  // Windows leaves out the terminator when the identifier fills the buffer exactly.
  if (wsId.size() < BufferLen) Buffer[wsId.size()] = u'\0';
  return CR_SUCCESS;
}

CONFIGRET CM_Get_DevNode_Registry_PropertyW(DEVINST dnDevInst, ULONG ulProperty, PULONG pulRegDataType, PVOID Buffer,
                                            PULONG pulLength, ULONG ulFlags) {
  // A null Buffer is allowed only with a length of 0, which is how a caller asks for the size.
  if (!pulLength || (!Buffer && *pulLength != 0)) return CR_INVALID_POINTER;
  if (ulFlags != 0) return CR_INVALID_FLAG;
  const WCHAR* pszValue = PropertyValue(ulProperty);
  if (!pszValue) return CR_INVALID_PROPERTY;
  std::u16string wsId;
  if (CONFIGRET cr = NodeOf(dnDevInst, wsId)) return cr;
  DWORD dwType = 0;
  DWORD cb = 0;
  const std::u16string wsKey = NodeKey(wsId);
  // The first read fetches only type and size. RRF_NOEXPAND hands an expandable string back as
  // stored, with its environment names unexpanded.
  if (RegGetValueW(HKEY_LOCAL_MACHINE, wsKey.c_str(), pszValue, RRF_RT_ANY | RRF_NOEXPAND, &dwType, nullptr, &cb) !=
      ERROR_SUCCESS)
    return CR_NO_SUCH_VALUE;
  // Set before the size check, so a caller that only asks for the size learns the type as well.
  if (pulRegDataType) *pulRegDataType = dwType;
  if (!Buffer || *pulLength < cb) {
    *pulLength = cb;
    return CR_BUFFER_SMALL;
  }
  // The second read goes into a buffer of exactly the size found first. If the value has grown in
  // between, the read fails and the caller's buffer stays untouched; if it shrank, cb drops to the
  // new size, so the copy still fits.
  std::vector<BYTE> data(cb);
  if (RegGetValueW(HKEY_LOCAL_MACHINE, wsKey.c_str(), pszValue, RRF_RT_ANY | RRF_NOEXPAND, &dwType, data.data(),
                   &cb) != ERROR_SUCCESS)
    return CR_REGISTRY_ERROR;
  // An empty vector may have a null data pointer, which memcpy must not be given.
  if (cb != 0) std::memcpy(Buffer, data.data(), cb);
  *pulLength = cb;
  return CR_SUCCESS;
}

CONFIGRET CM_Set_DevNode_Registry_PropertyW(DEVINST dnDevInst, ULONG ulProperty, PCVOID Buffer, ULONG ulLength,
                                            ULONG ulFlags) {
  if (ulFlags != 0) return CR_INVALID_FLAG;
  if (!Buffer && ulLength != 0) return CR_INVALID_POINTER;
  const WCHAR* pszValue = PropertyValue(ulProperty);
  if (!pszValue) return CR_INVALID_PROPERTY;
  std::u16string wsId;
  if (CONFIGRET cr = NodeOf(dnDevInst, wsId)) return cr;
  // The caller passes no type, so the property decides it: lists for identifiers and filters, a
  // number for the configuration flags, text for the rest.
  DWORD dwType = REG_SZ;
  switch (ulProperty) {
    case CM_DRP_HARDWAREID:
    case CM_DRP_COMPATIBLEIDS:
    case CM_DRP_UPPERFILTERS:
    case CM_DRP_LOWERFILTERS:
      dwType = REG_MULTI_SZ;
      break;
    case CM_DRP_CONFIGFLAGS:
      dwType = REG_DWORD;
      break;
    default:
      break;
  }
  // A length of 0 passes this and the next two checks because it asks for deletion, not for an
  // empty value.
  if (dwType == REG_DWORD && ulLength != 0 && ulLength != sizeof(DWORD)) return CR_INVALID_DATA;
  // A list must end in its two terminators, a text in one; anything else would read past the data later.
  const WCHAR* pText = static_cast<const WCHAR*>(Buffer);
  const size_t cch = ulLength / sizeof(WCHAR);
  // Six bytes holding "A" and two terminators pass; four bytes holding "A" and one terminator
  // fail. Two zero characters alone pass as an empty list.
  if (dwType == REG_MULTI_SZ && ulLength != 0 &&
      (ulLength % sizeof(WCHAR) != 0 || cch < 2 || pText[cch - 1] != 0 || pText[cch - 2] != 0))
    return CR_INVALID_DATA;
  // The evenness test must come first: a length of 1 gives cch 0, and pText[cch - 1] would then
  // read before the buffer.
  if (dwType == REG_SZ && ulLength != 0 && (ulLength % sizeof(WCHAR) != 0 || pText[cch - 1] != 0))
    return CR_INVALID_DATA;
  HKEY hKey = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, NodeKey(wsId).c_str(), 0, KEY_SET_VALUE, &hKey) != ERROR_SUCCESS)
    return CR_REGISTRY_ERROR;
  const LSTATUS status = ulLength == 0 ? RegDeleteValueW(hKey, pszValue)
                                       : RegSetValueExW(hKey, pszValue, 0, dwType,
                                                        static_cast<const BYTE*>(Buffer), ulLength);
  RegCloseKey(hKey);
  // Deleting a value that is already absent counts as done, so a delete can be repeated.
  if (status == ERROR_FILE_NOT_FOUND && ulLength == 0) return CR_SUCCESS;
  return status == ERROR_SUCCESS ? CR_SUCCESS : CR_REGISTRY_ERROR;
}
