#pragma once
// Fills the device tree (DevTree.h) from tests and from zu-devtree. Each returns a Win32 error.
#include <string>
#include <vector>

#include "platform/base/Export.h"
#include "platform/base/WinTypes.h"

namespace zu::devtree {

struct NodeSpec {
  std::u16string wsId;
  std::vector<std::u16string> hardwareIds;
  std::vector<std::u16string> compatibleIds;
  std::u16string wsClassGuid;  // "{...}" text
  std::u16string wsDriver;     // "{class guid}\0000": names the driver key
  std::u16string wsFriendlyName;
  std::u16string wsDeviceDesc;
  std::u16string wsParentIdPrefix;
  std::u16string wsContainerId;
  DWORD dwConfigFlags = 0;
  bool bPresent = true;
  DWORD dwProblem = 0;
  bool bRemoveNeedsRestart = false;
};

// Creates or updates the node; empty texts and lists are not written.
ZU_API DWORD AddNode(const NodeSpec& node);
ZU_API DWORD SetNodeText(const std::u16string& wsId, const std::u16string& wsName, const std::u16string& wsValue);
ZU_API DWORD SetNodeDword(const std::u16string& wsId, const std::u16string& wsName, DWORD dwValue);
ZU_API DWORD SetDeviceParameter(const std::u16string& wsId, const std::u16string& wsName,
                                const std::u16string& wsValue);
ZU_API DWORD SetDeviceParameterDword(const std::u16string& wsId, const std::u16string& wsName, DWORD dwValue);
// A device interface of the class with its Windows-form path ("\\?\usb#vid_...#{guid}").
ZU_API DWORD AddInterface(const std::u16string& wsId, const std::u16string& wsClassGuid,
                          const std::u16string& wsPath);
// A value of the driver key "Control\Class\<driver>".
ZU_API DWORD SetDriverValue(const std::u16string& wsDriver, const std::u16string& wsName,
                            const std::u16string& wsValue);
// "\DosDevices\<letter>:" holding the text as UTF-16 bytes (the way Windows stores a volume's interface path).
ZU_API DWORD SetMountedDevice(WCHAR letter, const std::u16string& wsData);
// Removes the node with its interfaces.
ZU_API DWORD RemoveNode(const std::u16string& wsId);

// What the tree holds, for zu-devtree: one line per node, its values, parameters and interfaces indented.
ZU_API std::vector<std::u16string> Describe();

}  // namespace zu::devtree
