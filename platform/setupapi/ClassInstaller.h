#pragma once
// The stand-in class installer that SetupDiCallClassInstaller runs for software device nodes, and its script.
//
// What it does per request, for a node whose hardware identifier ends in "&IP_PRINT", "&IP_FAX" or "&IP_SCAN"
// (its kind; any other node is of kind "OTHER"):
//   DIF_REGISTERDEVICE  the node becomes present (SetupDiCreateDeviceInfoW made it as a phantom)
//   DIF_ALLOW_INSTALL   ERROR_DI_DO_DEFAULT, as class installers answer when they have no objection
//   DIF_INSTALLDEVICE   writes the driver key ("MatchingDeviceId", "DriverDesc", "FriendlyName") and names it in
//                       the node's "Driver"; for PRINT and FAX a print queue on the node's "PortName" device
//                       parameter with that driver, its printer data "PnPData"/"DeviceInstanceId" the node and
//                       "PnPData"/"HardwareID" the node's first hardware identifier
//   DIF_REMOVE          deletes the queues whose "PnPData"/"DeviceInstanceId" is the node, its driver key and the
//                       node
//   others              succeed
//
// The script, $ZU_ROOT/setupapi/class-installer.txt (UTF-8, one instruction a line, "#" starts a comment):
//   KIND queue NAME         the queue's name (default: the node's description; "Fax - " before it for FAX)
//   KIND driver NAME        the driver's name (default: the node's description; " Fax" after it for FAX)
//   KIND fail DIF ERROR     the request (DIF_INSTALLDEVICE ... or its number) fails with that Win32 error
//   KIND reboot DIF         the request succeeds and sets DI_NEEDREBOOT
// KIND is PRINT, FAX, SCAN, OTHER or * (every kind). tools/zu-devtree writes it.
#include <string>
#include <vector>

#include "platform/base/Export.h"
#include "platform/setupapi/SetupDi.h"

namespace zu::devtree {

struct InstallerRule {
  std::u16string wsKind;
  std::u16string wsVerb;  // queue, driver, fail, reboot
  std::u16string wsRequest;  // fail and reboot: the request's name or number
  std::u16string wsValue;    // queue and driver: the name; fail: the error
};

// The script's rules in order; a line that does not parse is left out.
ZU_API std::vector<InstallerRule> ReadInstallerScript();
// ERROR_INVALID_PARAMETER for an unknown kind or verb or a rule without its value.
ZU_API DWORD AddInstallerRule(const InstallerRule& rule);
ZU_API DWORD ClearInstallerScript();
// "DIF_INSTALLDEVICE" for 2 …; empty for a request without a name.
ZU_API std::u16string RequestName(DI_FUNCTION request);

// Runs the class installer for the node; `flags` are the node's install parameters (DI_NEEDREBOOT added when the
// script says so). A Win32 error, or 0.
DWORD RunClassInstaller(DI_FUNCTION request, const std::u16string& wsNode, DWORD& flags);
// The node's driver key name ("{class}\NNNN"), chosen (the class from the node's kind when it has none) and
// written into the node's "Driver" when it has none yet.
DWORD EnsureDriverKey(const std::u16string& wsNode, std::u16string& wsDriver);

}  // namespace zu::devtree
