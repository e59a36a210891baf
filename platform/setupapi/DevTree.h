#pragma once
// The device tree behind the configuration manager and the SetupAPI, kept where Windows keeps it, in
// HKEY_LOCAL_MACHINE:
//   SYSTEM\CurrentControlSet\Enum\<enumerator>\<device>\<instance>   a node: its properties ("HardwareID",
//       "CompatibleIDs", "ClassGUID", "Driver", "ConfigFlags", "FriendlyName", ...), "ParentIdPrefix",
//       "ContainerID", and the subkey "Device Parameters"
//   SYSTEM\CurrentControlSet\Control\Class\<driver>                  driver keys ("MatchingDeviceId", ...)
//   SYSTEM\CurrentControlSet\Control\DeviceClasses\{guid}\<link>     device interfaces: <link> is the interface's
//       path with every "\" written as "#", its "DeviceInstance" value the node
//   SYSTEM\MountedDevices                                            "\DosDevices\X:" volume data
// and three values of the stand-in's own on a node: "ZuPresent" (REG_DWORD, 0 for a node that is not present;
// absent means present), "ZuProblem" (REG_DWORD problem code) and "ZuRemoveNeedsRestart" (REG_DWORD, non-zero:
// the node's removal asks for a restart). DEVINST handles are numbers of the process's own table.
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"

namespace zu::devtree {

constexpr const WCHAR* kEnumKey = u"SYSTEM\\CurrentControlSet\\Enum";
constexpr const WCHAR* kClassKey = u"SYSTEM\\CurrentControlSet\\Control\\Class";
constexpr const WCHAR* kDeviceClassesKey = u"SYSTEM\\CurrentControlSet\\Control\\DeviceClasses";
constexpr const WCHAR* kMountedDevicesKey = u"SYSTEM\\MountedDevices";
constexpr const WCHAR* kPresentValue = u"ZuPresent";
constexpr const WCHAR* kProblemValue = u"ZuProblem";
constexpr const WCHAR* kRestartValue = u"ZuRemoveNeedsRestart";

// Whether the text names one node: three non-empty levels, none "." or "..".
bool IsInstanceId(const std::u16string& wsId);
// "SYSTEM\CurrentControlSet\Enum\<id>", empty for a text that is no instance identifier.
std::u16string NodeKey(const std::u16string& wsId);
// The identifier as the tree spells it (the case of its keys); false when no such node exists.
bool FindNode(const std::u16string& wsId, std::u16string& wsCanonical);
// The names of a key's sub-keys below HKEY_LOCAL_MACHINE (none when it cannot be opened).
std::vector<std::u16string> SubkeysOf(const std::u16string& wsKey);
// Every node of the tree, in key order.
std::vector<std::u16string> AllNodes();
bool IsPresent(const std::u16string& wsId);
// A REG_DWORD of the node's key; wsDefault when absent.
DWORD NodeDword(const std::u16string& wsId, const WCHAR* pszName, DWORD dwDefault);

// The handle of a node (the same handle for the same node while the process lives), and its identifier.
DWORD HandleOf(const std::u16string& wsCanonical);
bool IdOf(DWORD dwHandle, std::u16string& wsId);

// Interface keys and paths.
std::u16string PathFromLink(const std::u16string& wsLink);
std::u16string LinkFromPath(const std::u16string& wsPath);
struct Interface {
  GUID classGuid;
  std::u16string wsPath;
  std::u16string wsInstanceId;
};
std::vector<Interface> AllInterfaces();

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" both ways; parsing ignores letter case.
std::u16string GuidText(const GUID& guid);
bool ParseGuid(const std::u16string& wsText, GUID& guid);

bool EqualNoCase(const std::u16string& a, const std::u16string& b);

// Deletes the node's key, its interfaces, and levels left empty above it.
DWORD DeleteNode(const std::u16string& wsCanonical);

}  // namespace zu::devtree
