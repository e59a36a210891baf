// zu-devtree: fills and shows the device tree of $ZU_ROOT (the nodes behind the configuration manager and the
// SetupAPI, the PnP-X values Function Discovery reads, the class installer's script and the WSD devices of the
// discovery fixture) from the shell. Argument handling only; the work is
// done by platform/setupapi (DevTreeFixture.h) and platform/functiondiscovery.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/Utf.h"
#include "platform/com/Guid.h"
#include "platform/functiondiscovery/FunctionDiscovery.h"
#include "platform/setupapi/CfgMgr.h"
#include "platform/setupapi/ClassInstaller.h"
#include "platform/setupapi/DevTreeFixture.h"

namespace {

// Help prints this text to stdout, and Usage prints it to stderr. The parsers below do not read
// it, so a new command or option has to be added here as well as in the code.
constexpr const char* kUsage =
    "usage: zu-devtree COMMAND ...\n"
    "  add ID [OPTION]...         create or update a node\n"
    "      --hwid ID --compat ID  a hardware or compatible identifier (repeatable)\n"
    "      --class GUID --driver CLASSGUID\\NNNN --name TEXT --desc TEXT --prefix PARENTIDPREFIX\n"
    "      --container GUID --config FLAGS --problem CODE --absent --restart\n"
    "  param ID NAME TEXT         a device parameter (REG_SZ); --dword NAME N for a number\n"
    "  value ID NAME TEXT         a REG_SZ value of the node's own key\n"
    "  iface ID GUID PATH         a device interface with its path (\\\\?\\usb#vid_...#{guid})\n"
    "  driver DRIVER NAME TEXT    a value of the driver key Control\\Class\\DRIVER (MatchingDeviceId ...)\n"
    "  mount LETTER TEXT          \\DosDevices\\LETTER: of SYSTEM\\MountedDevices, holding TEXT\n"
    "  pnpx ID [OPTION]...        PnP-X values of an existing node, which Function Discovery then lists\n"
    "      --identity TEXT --serial TEXT --name FRIENDLYNAME\n"
    "      --types TEXT --ip ADDRESS  a device type or an IP address (repeatable)\n"
    "  remove ID                  remove a node with its interfaces\n"
    "  installer KIND VERB ...    a rule of the scripted class installer (KIND: PRINT, FAX, SCAN, OTHER or *):\n"
    "      queue NAME | driver NAME | fail DIF ERROR | reboot DIF   (DIF: DIF_INSTALLDEVICE ... or a number)\n"
    "  installer --clear | --show the script emptied, or printed\n"
    "  wsd IDENTITY [OPTION]...   a WSD device of the discovery fixture that answers Function Discovery queries\n"
    "      --ip ADDRESS --name FRIENDLYNAME --serial TEXT --hwid ID --driver NAME --types TEXT (repeatable)\n"
    "      --delay MS (before its association's node and queue appear) --associate-fails --delete-fails\n"
    "  wsd --remove IDENTITY      forget a WSD device of the fixture\n"
    "  show                       print every node, its values, parameters and interfaces\n"
    "\n"
    "ID is a device instance identifier ENUMERATOR\\DEVICE\\INSTANCE, e.g. USB\\VID_1234&PID_5678\\SER123.\n"
    "--absent makes a node that is not present, --restart one whose removal asks for a restart.\n"
    "The tree is kept in the registry of $ZU_ROOT (HKLM\\SYSTEM\\CurrentControlSet\\Enum and beside it).\n"
    "Exit code 0 on success; 1 when the command fails; 2 for an unknown command or wrong arguments.\n";

// Returns 2 so that a caller can write "return Usage(...)" and end the program with the code for
// wrong arguments. With a null reason only the usage text is printed.
int Usage(const char* why) {
  if (why) std::fprintf(stderr, "zu-devtree: %s\n", why);
  std::fputs(kUsage, stderr);
  return 2;
}

// Turns a Win32 error into the exit code: 0 stays 0, and any other value is printed and becomes 1.
// Wrong arguments go through Usage instead, so that scripts can tell 1 from 2.
int Done(DWORD error) {
  if (error == 0) return 0;
  std::fprintf(stderr, "zu-devtree: failed, error %u\n", static_cast<unsigned>(error));
  return 1;
}

// A value for a node that is not there would make it up (a device nobody added): refused.
bool NodeExists(const std::string& id) {
  // The phantom flag makes the lookup find nodes that are not present as well. Without it, a node
  // added with --absent could not be given values afterwards. The string is not const because the
  // call takes a writable pointer.
  std::u16string ws = zu::ToUtf16(id);
  DEVINST inst = 0;
  if (CM_Locate_DevNodeW(&inst, ws.data(), CM_LOCATE_DEVNODE_PHANTOM) == CR_SUCCESS) return true;
  std::fprintf(stderr, "zu-devtree: there is no node %s (zu-devtree add %s ... makes it; show lists them)\n",
               id.c_str(), id.c_str());
  return false;
}

// 38 is the length of a GUID in braces: 32 digits, 4 hyphens and 2 braces.
bool IsGuid(const std::u16string& text) {
  GUID guid;
  return text.size() == 38 && CLSIDFromString(text.c_str(), &guid) == S_OK;
}

// Base 0 accepts decimal, 0x hexadecimal and octal with a leading 0, so "0x10" is 16 and "010" is
// 8. Empty text needs its own test, because strtoul then stops at the terminator as it does after
// a good number. The range test matters where unsigned long has 64 bits: 4294967296 is refused and
// not cut to 0. value is written only on success.
bool Number(const std::string& text, DWORD& value) {
  char* end = nullptr;
  const unsigned long v = std::strtoul(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || v > 0xFFFFFFFFul) return false;
  value = static_cast<DWORD>(v);
  return true;
}

// args[0] is the command and args[1] the identifier; main has checked that both are there. The
// options only fill the NodeSpec, and AddNode runs after the last of them, so a bad option leaves
// the tree as it was.
int Add(const std::vector<std::string>& args) {
  zu::devtree::NodeSpec node;
  node.wsId = zu::ToUtf16(args[1]);
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& opt = args[i];
    // The two flags take no value, so they are handled before the check for a missing one.
    // Otherwise "--absent" as the last argument would be refused.
    if (opt == "--absent") {
      node.bPresent = false;
      continue;
    }
    if (opt == "--restart") {
      node.bRemoveNeedsRestart = true;
      continue;
    }
    if (i + 1 >= args.size()) return Usage(("missing value for " + opt).c_str());
    // From here on args[i] is the option's value, while opt still refers to the option itself. The
    // messages and the Number calls below depend on that.
    const std::u16string value = zu::ToUtf16(args[++i]);
    // An option whose value does not pass its test falls through to a later branch. A --class that
    // is not a GUID reaches the second --class branch with its own message, and "--config 12x"
    // ends at "bad option --config".
    if (opt == "--hwid")
      node.hardwareIds.push_back(value);
    else if (opt == "--compat")
      node.compatibleIds.push_back(value);
    else if (opt == "--class" && IsGuid(value))
      node.wsClassGuid = value;
    else if (opt == "--class")
      return Usage((opt + " needs a GUID in braces, {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, not " + args[i]).c_str());
    else if (opt == "--driver")
      node.wsDriver = value;
    else if (opt == "--name")
      node.wsFriendlyName = value;
    else if (opt == "--desc")
      node.wsDeviceDesc = value;
    else if (opt == "--prefix")
      node.wsParentIdPrefix = value;
    else if (opt == "--container")
      node.wsContainerId = value;
    else if (opt == "--config" && Number(args[i], node.dwConfigFlags))
      continue;
    else if (opt == "--problem" && Number(args[i], node.dwProblem))
      continue;
    else
      return Usage(("bad option " + opt).c_str());
  }
  return Done(zu::devtree::AddNode(node));
}

int PnPX(const std::vector<std::string>& args) {
  zu::fd::PnPXValues values;
  std::u16string wsName;
  // Each option here has a value, so the loop moves in pairs and needs no separate case for flags.
  for (size_t i = 2; i < args.size(); i += 2) {
    const std::string& opt = args[i];
    if (i + 1 >= args.size()) return Usage(("missing value for " + opt).c_str());
    const std::u16string value = zu::ToUtf16(args[i + 1]);
    if (opt == "--identity")
      values.wsGlobalIdentity = value;
    else if (opt == "--types")
      values.types.push_back(value);
    else if (opt == "--serial")
      values.wsSerialNumber = value;
    else if (opt == "--ip")
      values.ipAddresses.push_back(value);
    else if (opt == "--name")
      wsName = value;
    else
      return Usage(("bad option " + opt).c_str());
  }
  const std::u16string wsId = zu::ToUtf16(args[1]);
  DWORD error = zu::fd::SetPnPXValues(wsId, values);
  // The friendly name belongs to the node and not to the PnP-X values, so it is written in a
  // second step, and only if the first succeeded. An empty name counts as not given.
  if (error == 0 && !wsName.empty()) error = zu::devtree::SetNodeText(wsId, u"FriendlyName", wsName);
  return Done(error);
}

int Installer(const std::vector<std::string>& args) {
  if (args.size() == 2 && args[1] == "--clear") return Done(zu::devtree::ClearInstallerScript());
  if (args.size() == 2 && args[1] == "--show") {
    // Prints each rule in the word order that the command takes: kind, verb, then the request and
    // the value where they are set.
    for (const zu::devtree::InstallerRule& r : zu::devtree::ReadInstallerScript())
      std::printf("%s %s%s%s\n", zu::ToUtf8(r.wsKind).c_str(), zu::ToUtf8(r.wsVerb).c_str(),
                  r.wsRequest.empty() ? "" : (" " + zu::ToUtf8(r.wsRequest)).c_str(),
                  r.wsValue.empty() ? "" : (" " + zu::ToUtf8(r.wsValue)).c_str());
    return 0;
  }
  if (args.size() < 3) return Usage("installer needs KIND and VERB");
  zu::devtree::InstallerRule rule;
  rule.wsKind = zu::ToUtf16(args[1]);
  rule.wsVerb = zu::ToUtf16(args[2]);
  std::vector<std::string> rest(args.begin() + 3, args.end());
  // Only fail and reboot have a DIF request before the value. "PRINT fail DIF_INSTALLDEVICE 5"
  // gives the request DIF_INSTALLDEVICE and the value "5", while "PRINT queue My Printer" leaves
  // both words for the value.
  if ((args[2] == "fail" || args[2] == "reboot") && !rest.empty()) {
    rule.wsRequest = zu::ToUtf16(rest[0]);
    rest.erase(rest.begin());
  }
  std::string value;
  // The remaining words are joined with single spaces, so a name with spaces needs no quotes in
  // the shell.
  for (const std::string& word : rest) value += (value.empty() ? "" : " ") + word;
  rule.wsValue = zu::ToUtf16(value);
  const DWORD error = zu::devtree::AddInstallerRule(rule);
  // Kind and verb are not checked in this function. ERROR_INVALID_PARAMETER from AddInstallerRule
  // is taken to mean a badly written rule and ends with 2; other errors go through Done and end
  // with 1.
  return error == ERROR_INVALID_PARAMETER ? Usage("bad installer rule") : Done(error);
}

// Reads its options as Add does: flags first, then options with a value, and nothing is stored
// until all have been read. Only --types adds up when repeated; for the others the last value
// counts.
int Wsd(const std::vector<std::string>& args) {
  if (args.size() == 3 && args[1] == "--remove") return Done(zu::fd::RemoveWSDDevice(zu::ToUtf16(args[2])));
  zu::fd::WSDDevice device;
  device.wsIdentity = zu::ToUtf16(args[1]);
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& opt = args[i];
    if (opt == "--associate-fails") {
      device.bAssociateFails = true;
      continue;
    }
    if (opt == "--delete-fails") {
      device.bDeleteFails = true;
      continue;
    }
    if (i + 1 >= args.size()) return Usage(("missing value for " + opt).c_str());
    const std::u16string value = zu::ToUtf16(args[++i]);
    if (opt == "--ip")
      device.wsAddress = value;
    else if (opt == "--name")
      device.wsFriendlyName = value;
    else if (opt == "--serial")
      device.wsSerialNumber = value;
    else if (opt == "--hwid")
      device.wsHardwareId = value;
    else if (opt == "--driver")
      device.wsDriver = value;
    else if (opt == "--types")
      device.types.push_back(value);
    else if (opt == "--delay" && Number(args[i], device.dwAssociateDelayMs))
      continue;
    else
      return Usage(("bad option " + opt).c_str());
  }
  return Done(zu::fd::AddWSDDevice(device));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("no command");
  const std::string& cmd = args[0];
  if (cmd == "-h" || cmd == "--help" || cmd == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // Converts one argument. It does not check the index, so each use has to come after a test of
  // args.size().
  auto wide = [&](size_t i) { return zu::ToUtf16(args[i]); };
  if (cmd == "add" && args.size() >= 2) return Add(args);
  // True only when a command that needs an existing node also has the right number of arguments. A
  // wrong count therefore skips the lookup and ends in the usage error below, not in a message
  // about a missing node. The commands driver and mount name no node, so they are not included.
  const bool onNode = (cmd == "param" && (args.size() == 4 || args.size() == 5)) ||
                      ((cmd == "value" || cmd == "iface") && args.size() == 4) || (cmd == "pnpx" && args.size() >= 2);
  if (onNode && !NodeExists(args[1])) return 1;
  // The form with five arguments is "param ID --dword NAME N", so the name is args[3] and the
  // number args[4]. Five arguments without --dword match no later branch and end as bad arguments.
  if (cmd == "param" && args.size() == 5 && args[2] == "--dword") {
    DWORD value = 0;
    if (!Number(args[4], value)) return Usage("bad number");
    return Done(zu::devtree::SetDeviceParameterDword(wide(1), wide(3), value));
  }
  if (cmd == "param" && args.size() == 4) return Done(zu::devtree::SetDeviceParameter(wide(1), wide(2), wide(3)));
  if (cmd == "value" && args.size() == 4) return Done(zu::devtree::SetNodeText(wide(1), wide(2), wide(3)));
  if (cmd == "iface" && args.size() == 4) return Done(zu::devtree::AddInterface(wide(1), wide(2), wide(3)));
  if (cmd == "driver" && args.size() == 4) return Done(zu::devtree::SetDriverValue(wide(1), wide(2), wide(3)));
  // The letter must be exactly one character, because only args[1][0] is passed on. "C:" does not
  // match and gives the usage error.
  if (cmd == "mount" && args.size() == 3 && args[1].size() == 1)
    return Done(zu::devtree::SetMountedDevice(static_cast<WCHAR>(args[1][0]), wide(2)));
  if (cmd == "pnpx" && args.size() >= 2) return PnPX(args);
  if (cmd == "remove" && args.size() == 2) return Done(zu::devtree::RemoveNode(wide(1)));
  if (cmd == "installer" && args.size() >= 2) return Installer(args);
  if (cmd == "wsd" && args.size() >= 2) return Wsd(args);
  if (cmd == "show" && args.size() == 1) {
    for (const std::u16string& line : zu::devtree::Describe()) std::printf("%s\n", zu::ToUtf8(line).c_str());
    return 0;
  }
  // Reached by an unknown command as well as by a known one with the wrong number of arguments.
  // The branches above test name and count together and return when they match.
  return Usage(("bad arguments for \"" + cmd + "\"").c_str());
}
