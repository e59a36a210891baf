/*
 * Carries out device install requests for a node of the device tree, steered by a rule script on
 * disk. RunClassInstaller reads the script afresh, takes the node's kind from its first hardware
 * identifier, lets a matching fail rule end the request, then does the work and applies the reboot
 * rules. Installing makes a print queue for PRINT and FAX nodes and then fills a driver key under
 * the class key; removing finds both again through values that installing stored. AddInstallerRule
 * and ClearInstallerScript change the script under one lock file.
 */
#include "platform/setupapi/ClassInstaller.h"

#include <cerrno>
#include <sstream>

#include "platform/base/FileStore.h"
#include "platform/base/Root.h"
#include "platform/base/Trace.h"
#include "platform/base/Utf.h"
#include "platform/registry/Registry.h"
#include "platform/setupapi/DevTree.h"
#include "platform/setupapi/DevTreeFixture.h"
#include "platform/spooler/SpoolAdmin.h"
#include "platform/spooler/SpoolCommands.h"
#include "platform/spooler/Spooler.h"

namespace zu::devtree {
namespace {

constexpr size_t kMaxScript = 1 << 20;
// The fallback classes of DriverKeyOf: the printer class for PRINT and FAX, the image class for
// SCAN, the system class for the rest.
constexpr const WCHAR* kPrinterClass = u"{4D36E979-E325-11CE-BFC1-08002BE10318}";
constexpr const WCHAR* kImageClass = u"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}";
constexpr const WCHAR* kSystemClass = u"{4D36E97D-E325-11CE-BFC1-08002BE10318}";

std::string ScriptFolder() {
  return zu::RootDir() + "/setupapi";
}
std::string ScriptPath() {
  return ScriptFolder() + "/class-installer.txt";
}

// Compared exactly, so a rule that starts with "print" in lower case is dropped. "*" stands for
// all kinds.
bool KnownKind(const std::u16string& ws) {
  return ws == u"PRINT" || ws == u"FAX" || ws == u"SCAN" || ws == u"OTHER" || ws == u"*";
}

// One rule a line: KIND VERB, then the request (fail, reboot) and the value.
bool ParseRule(const std::string& line, InstallerRule& rule) {
  std::istringstream in(line);
  std::string kind, verb;
  if (!(in >> kind >> verb)) return false;
  rule.wsKind = zu::ToUtf16(kind);
  rule.wsVerb = zu::ToUtf16(verb);
  std::string rest;
  // The rest of the line is taken whole, since a queue or driver name may hold spaces: "PRINT
  // queue Front Desk" gives the value "Front Desk".
  std::getline(in, rest);
  const size_t nStart = rest.find_first_not_of(" \t");
  rest = nStart == std::string::npos ? std::string() : rest.substr(nStart);
  if (verb == "fail" || verb == "reboot") {
    std::istringstream args(rest);
    std::string request, value;
    args >> request >> value;
    rule.wsRequest = zu::ToUtf16(request);
    rule.wsValue = zu::ToUtf16(value);
    // A fail rule needs an error number; a reboot rule needs only its request.
    return !request.empty() && (verb == "reboot" || !value.empty());
  }
  rule.wsValue = zu::ToUtf16(rest);
  return (verb == "queue" || verb == "driver") && !rest.empty();
}

std::u16string ReadText(const std::u16string& wsKey, const WCHAR* pszName) {
  DWORD cb = 0;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, wsKey.c_str(), pszName, RRF_RT_REG_SZ, nullptr, nullptr, &cb) != ERROR_SUCCESS)
    return u"";
  // One character more than the stored size, so a terminator is there to find. "abc" with its
  // terminator is 8 bytes, giving 5 characters, and the result is cut back to 3.
  std::u16string ws(cb / sizeof(WCHAR) + 1, u'\0');
  if (RegGetValueW(HKEY_LOCAL_MACHINE, wsKey.c_str(), pszName, RRF_RT_REG_SZ, nullptr, ws.data(), &cb) !=
      ERROR_SUCCESS)
    return u"";
  return ws.substr(0, ws.find(u'\0'));
}

std::u16string FirstHardwareId(const std::u16string& wsNode) {
  DWORD cb = 0;
  const std::u16string wsKey = NodeKey(wsNode);
  if (RegGetValueW(HKEY_LOCAL_MACHINE, wsKey.c_str(), u"HardwareID", RRF_RT_REG_MULTI_SZ, nullptr, nullptr, &cb) !=
      ERROR_SUCCESS)
    return u"";
  std::u16string ws(cb / sizeof(WCHAR) + 2, u'\0');
  if (RegGetValueW(HKEY_LOCAL_MACHINE, wsKey.c_str(), u"HardwareID", RRF_RT_REG_MULTI_SZ, nullptr, ws.data(), &cb) !=
      ERROR_SUCCESS)
    return u"";
  // The list's entries are separated by terminators, so cutting at the first one leaves the first
  // entry.
  return ws.substr(0, ws.find(u'\0'));
}

bool EndsWithNoCase(const std::u16string& ws, const std::u16string& wsEnd) {
  // The length test comes first because the subtraction would wrap around for a text shorter than
  // the ending.
  return ws.size() >= wsEnd.size() && EqualNoCase(ws.substr(ws.size() - wsEnd.size()), wsEnd);
}

// The kind is the ending of the hardware identifier: one that ends in "&IP_FAX" is FAX, and one
// with none of the three endings, or an empty one, is OTHER.
std::u16string KindOf(const std::u16string& wsHardwareId) {
  for (const WCHAR* psz : {u"PRINT", u"FAX", u"SCAN"})
    if (EndsWithNoCase(wsHardwareId, std::u16string(u"&IP_") + psz)) return psz;
  return u"OTHER";
}

bool RuleApplies(const InstallerRule& rule, const std::u16string& wsKind, const std::u16string& wsVerb) {
  return rule.wsVerb == wsVerb && (rule.wsKind == u"*" || rule.wsKind == wsKind);
}

// A rule may give the request by name or by number. Base 0 takes decimal, 0x hexadecimal and
// leading-zero octal, and the whole text must be used up. A request without a name here can be
// matched by number only.
bool SameRequest(const std::u16string& wsRule, DI_FUNCTION request) {
  if (EqualNoCase(wsRule, RequestName(request))) return true;
  const std::string s = zu::ToUtf8(wsRule);
  char* end = nullptr;
  const unsigned long n = std::strtoul(s.c_str(), &end, 0);
  return !s.empty() && *end == '\0' && n == request;
}

DWORD ParseError(const std::u16string& ws) {
  const std::string s = zu::ToUtf8(ws);
  char* end = nullptr;
  const unsigned long n = std::strtoul(s.c_str(), &end, 0);
  // A fail rule must not turn into a success, so "0" and text that is not wholly a number become
  // ERROR_GEN_FAILURE; "5" gives 5.
  return !s.empty() && *end == '\0' && n != 0 ? static_cast<DWORD>(n) : ERROR_GEN_FAILURE;
}

// The last rule of the verb for the kind, or the default.
std::u16string Setting(const std::vector<InstallerRule>& rules, const std::u16string& wsKind, const WCHAR* pszVerb,
                       const std::u16string& wsDefault) {
  std::u16string ws = wsDefault;
  // No early exit, so a later line overrides an earlier one, even when the later one is for "*"
  // and the earlier one names the kind.
  for (const InstallerRule& rule : rules)
    if (RuleApplies(rule, wsKind, pszVerb)) ws = rule.wsValue;
  return ws;
}

DWORD WriteText(const std::u16string& wsKey, const WCHAR* pszName, const std::u16string& wsValue) {
  HKEY hKey = nullptr;
  DWORD e = static_cast<DWORD>(RegCreateKeyExW(HKEY_LOCAL_MACHINE, wsKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                               KEY_WRITE, nullptr, &hKey, nullptr));
  if (e != ERROR_SUCCESS) return e;
  // The size is in bytes and includes the terminator: "AB" is stored as 6 bytes.
  e = static_cast<DWORD>(RegSetValueExW(hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(wsValue.c_str()),
                                        static_cast<DWORD>((wsValue.size() + 1) * sizeof(WCHAR))));
  RegCloseKey(hKey);
  return e;
}

bool KeyExists(const std::u16string& wsKey) {
  HKEY hKey = nullptr;
  // A key that cannot be opened for reading counts as absent.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, wsKey.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) return false;
  RegCloseKey(hKey);
  return true;
}

// The node's driver key name ("{class}\NNNN"), chosen and written into the node when it has none.
DWORD DriverKeyOf(const std::u16string& wsNode, const std::u16string& wsKind, std::u16string& wsDriver) {
  const std::u16string wsNodeKey = NodeKey(wsNode);
  wsDriver = ReadText(wsNodeKey, u"Driver");
  // A name chosen earlier is kept, so installing a node again writes to the same driver key.
  if (!wsDriver.empty()) return ERROR_SUCCESS;
  std::u16string wsClass = ReadText(wsNodeKey, u"ClassGUID");
  // The class is stored in the node as well, so that it and the driver key name agree.
  if (wsClass.empty() || wsClass == GuidText(GUID_NULL)) {
    wsClass = wsKind == u"PRINT" || wsKind == u"FAX" ? kPrinterClass : wsKind == u"SCAN" ? kImageClass : kSystemClass;
    if (DWORD e = WriteText(wsNodeKey, u"ClassGUID", wsClass)) return e;
  }
  for (int n = 0; n < 10000; ++n) {
    WCHAR index[5];
    // Fills the four digits from the right: 12 becomes "0012".
    for (int i = 3, v = n; i >= 0; --i, v /= 10) index[i] = static_cast<WCHAR>(u'0' + v % 10);
    index[4] = 0;
    const std::u16string wsCandidate = wsClass + u"\\" + index;
    // The first index without a key is taken. Only its name is stored here; the key comes into
    // being when InstallDevice writes its first value.
    if (KeyExists(std::u16string(kClassKey) + u"\\" + wsCandidate)) continue;
    wsDriver = wsCandidate;
    return WriteText(wsNodeKey, u"Driver", wsDriver);
  }
  return ERROR_NO_MORE_ITEMS;
}

bool QueueExists(const std::u16string& wsName) {
  // OpenPrinterW takes a writable string, hence the copy.
  std::u16string ws = wsName;
  HANDLE h = nullptr;
  if (!OpenPrinterW(ws.data(), &h, nullptr)) return false;
  ClosePrinter(h);
  return true;
}

DWORD SetQueueText(const std::u16string& wsQueue, const WCHAR* pszValue, const std::u16string& wsText) {
  const BYTE* p = reinterpret_cast<const BYTE*>(wsText.c_str());
  return zu::spool::SetPrinterData(wsQueue, u"PnPData", pszValue, REG_SZ,
                                   std::vector<BYTE>(p, p + (wsText.size() + 1) * sizeof(WCHAR)));
}

DWORD CreateQueue(const std::u16string& wsNode, const std::u16string& wsHardwareId, const std::u16string& wsWanted,
                  const std::u16string& wsDriver, std::u16string& wsQueue) {
  // The port must already be in the node's Device Parameters; without one no queue is made.
  const std::u16string wsPort = ReadText(NodeKey(wsNode) + u"\\Device Parameters", u"PortName");
  if (wsPort.empty()) return ERROR_UNKNOWN_PORT;
  wsQueue = wsWanted;
  // As Windows names a second queue of the same name.
  for (int n = 1; QueueExists(wsQueue); ++n) wsQueue = wsWanted + u" (Copy " + zu::ToUtf16(std::to_string(n)) + u")";
  zu::spool::PrinterOptions options;
  options.driver = wsDriver;
  options.port = wsPort;
  std::string message;
  if (DWORD e = zu::spool::AddPrinterCommand(wsQueue, options, message)) return e;
  // RemoveQueuesOf finds a node's queues by this value. A queue that lacks it would stay behind
  // after the device is removed, so the new queue is taken away again when either value cannot be
  // stored.
  DWORD e = SetQueueText(wsQueue, u"DeviceInstanceId", wsNode);
  if (e == ERROR_SUCCESS) e = SetQueueText(wsQueue, u"HardwareID", wsHardwareId);
  if (e != ERROR_SUCCESS) zu::spool::RemovePrinterCommand(wsQueue, message);
  return e;
}

DWORD InstallDevice(const std::vector<InstallerRule>& rules, const std::u16string& wsNode,
                    const std::u16string& wsKind, const std::u16string& wsHardwareId) {
  const std::u16string wsDesc = ReadText(NodeKey(wsNode), u"DeviceDesc");
  // For a FAX node described as "Model 5" the defaults are the driver "Model 5 Fax" and the queue
  // "Fax - Model 5"; other kinds use the description as it stands. A driver or queue rule replaces
  // its default.
  const std::u16string wsDriverName = Setting(rules, wsKind, u"driver", wsKind == u"FAX" ? wsDesc + u" Fax" : wsDesc);
  std::u16string wsFriendly = wsDesc;
  std::u16string wsQueue;
  const bool bQueue = wsKind == u"PRINT" || wsKind == u"FAX";
  if (bQueue) {
    const std::u16string wsWanted = Setting(rules, wsKind, u"queue", wsKind == u"FAX" ? u"Fax - " + wsDesc : wsDesc);
    // The queue comes before the driver key because its final name, perhaps with " (Copy 1)"
    // added, becomes the friendly name there.
    if (DWORD e = CreateQueue(wsNode, wsHardwareId, wsWanted, wsDriverName, wsQueue)) return e;
    wsFriendly = wsQueue;
  }
  std::u16string wsDriver;
  DWORD e = DriverKeyOf(wsNode, wsKind, wsDriver);
  // If no driver key was found, wsDriver is empty and this names the class root; the checks on e
  // keep it from being written.
  const std::u16string wsDriverKey = std::u16string(kClassKey) + u"\\" + wsDriver;
  if (e == ERROR_SUCCESS) e = WriteText(wsDriverKey, u"MatchingDeviceId", wsHardwareId);
  if (e == ERROR_SUCCESS) e = WriteText(wsDriverKey, u"DriverDesc", wsDriverName);
  if (e == ERROR_SUCCESS) e = WriteText(wsDriverKey, u"FriendlyName", wsFriendly);
  // A failed install must not leave a queue behind. The error returned is that of the step that
  // failed, not of this removal.
  if (e != ERROR_SUCCESS && bQueue) {
    std::string message;
    zu::spool::RemovePrinterCommand(wsQueue, message);
  }
  return e;
}

// Queues of the node go with it; a queue that cannot be read is left alone.
void RemoveQueuesOf(const std::u16string& wsNode) {
  DWORD cbNeeded = 0, nReturned = 0;
  // The first call, without a buffer, only asks for the size; zero means there is nothing to list.
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 5, nullptr, 0, &cbNeeded, &nReturned);
  if (cbNeeded == 0) return;
  std::vector<BYTE> buffer(cbNeeded);
  if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 5, buffer.data(), cbNeeded, &cbNeeded, &nReturned)) return;
  // The names are gathered first, so removing queues does not disturb the list being walked.
  std::vector<std::u16string> names;
  const auto* pInfo = reinterpret_cast<const PRINTER_INFO_5W*>(buffer.data());
  for (DWORD i = 0; i < nReturned; ++i)
    if (pInfo[i].pPrinterName) names.emplace_back(pInfo[i].pPrinterName);
  for (const std::u16string& wsName : names) {
    DWORD dwType = 0;
    std::vector<BYTE> data;
    if (zu::spool::GetPrinterData(wsName, u"PnPData", u"DeviceInstanceId", dwType, data) != ERROR_SUCCESS ||
        dwType != REG_SZ)
      continue;
    // Built from the byte count, so data without a terminator is not read past its end; a
    // terminator that is there is cut off next.
    std::u16string wsId(reinterpret_cast<const WCHAR*>(data.data()), data.size() / sizeof(WCHAR));
    wsId = wsId.substr(0, wsId.find(u'\0'));
    if (!EqualNoCase(wsId, wsNode)) continue;
    std::string message;
    // A queue that cannot be removed is traced and the loop goes on, so the others still go and
    // DIF_REMOVE does not fail for it.
    if (DWORD e = zu::spool::RemovePrinterCommand(wsName, message))
      zu::trace::Line(zu::trace::Channel::SetupApi, "DIF_REMOVE: queue %s stays, error %u", zu::ToUtf8(wsName).c_str(),
                      static_cast<unsigned>(e));
  }
}

void RemoveDriverKey(const std::u16string& wsNode) {
  const std::u16string wsDriver = ReadText(NodeKey(wsNode), u"Driver");
  // An empty name would make the path below the class root itself, and the delete would take the
  // driver keys of all classes with it.
  if (wsDriver.empty() || wsDriver.find(u"..") != std::u16string::npos) return;
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, (std::u16string(kClassKey) + u"\\" + wsDriver).c_str());
}

}  // namespace

// Uses the same choice as an install and stores it in the node, so a later DIF_INSTALLDEVICE picks
// up the same key name.
DWORD EnsureDriverKey(const std::u16string& wsNode, std::u16string& wsDriver) {
  return DriverKeyOf(wsNode, KindOf(FirstHardwareId(wsNode)), wsDriver);
}

std::vector<InstallerRule> ReadInstallerScript() {
  std::vector<InstallerRule> rules;
  std::string text;
  // A script that cannot be read gives no rules, so requests then run with their defaults.
  if (zu::store::ReadFile(ScriptPath(), text, kMaxScript) != 0) return rules;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t nStart = line.find_first_not_of(" \t");
    if (nStart == std::string::npos || line[nStart] == '#') continue;
    InstallerRule rule;
    // A line that does not parse is passed over without an error, and the lines after it still
    // count.
    if (ParseRule(line, rule) && KnownKind(rule.wsKind)) rules.push_back(std::move(rule));
  }
  return rules;
}

DWORD AddInstallerRule(const InstallerRule& rule) {
  std::string line = zu::ToUtf8(rule.wsKind) + " " + zu::ToUtf8(rule.wsVerb);
  if (rule.wsVerb == u"fail" || rule.wsVerb == u"reboot") line += " " + zu::ToUtf8(rule.wsRequest);
  if (!rule.wsValue.empty()) line += " " + zu::ToUtf8(rule.wsValue);
  InstallerRule check;
  // The finished line goes through the reader's own checks, so a rule is stored only if it will be
  // read back. Line breaks are refused first, as one inside a value would start a second rule.
  if (line.find_first_of("\r\n") != std::string::npos || !ParseRule(line, check) || !KnownKind(check.wsKind))
    return ERROR_INVALID_PARAMETER;
  if (zu::store::MakeFolders(ScriptFolder()) != 0) return ERROR_PATH_NOT_FOUND;
  // Held across the read and the replace, so two writers that add rules at once do not lose one of
  // them.
  zu::store::Lock lock(ScriptFolder() + "/class-installer.lock", true);
  if (lock.Error() != 0) return ERROR_CANTOPEN;
  std::string text;
  const int err = zu::store::ReadFile(ScriptPath(), text, kMaxScript);
  // A missing script is simply the first rule's start. With another error the old rules are
  // unknown, and replacing the file would drop them.
  if (err != 0 && err != ENOENT) return ERROR_CANTREAD;
  // Without this the new rule would be joined to an unfinished last line.
  if (!text.empty() && text.back() != '\n') text += '\n';
  text += line + "\n";
  return zu::store::ReplaceFile(ScriptPath(), text) == 0 ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

DWORD ClearInstallerScript() {
  if (zu::store::MakeFolders(ScriptFolder()) != 0) return ERROR_PATH_NOT_FOUND;
  zu::store::Lock lock(ScriptFolder() + "/class-installer.lock", true);
  if (lock.Error() != 0) return ERROR_CANTOPEN;
  // The script is emptied, not deleted; an empty one reads as no rules.
  return zu::store::ReplaceFile(ScriptPath(), "") == 0 ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

std::u16string RequestName(DI_FUNCTION request) {
  switch (request) {
    case DIF_INSTALLDEVICE:
      return u"DIF_INSTALLDEVICE";
    case DIF_REMOVE:
      return u"DIF_REMOVE";
    case DIF_INSTALLDEVICEFILES:
      return u"DIF_INSTALLDEVICEFILES";
    case DIF_SELECTBESTCOMPATDRV:
      return u"DIF_SELECTBESTCOMPATDRV";
    case DIF_ALLOW_INSTALL:
      return u"DIF_ALLOW_INSTALL";
    case DIF_REGISTERDEVICE:
      return u"DIF_REGISTERDEVICE";
    case DIF_INSTALLINTERFACES:
      return u"DIF_INSTALLINTERFACES";
    case DIF_REGISTER_COINSTALLERS:
      return u"DIF_REGISTER_COINSTALLERS";
    default:
      return u"";
  }
}

DWORD RunClassInstaller(DI_FUNCTION request, const std::u16string& wsNode, DWORD& flags) {
  const std::vector<InstallerRule> rules = ReadInstallerScript();
  const std::u16string wsHardwareId = FirstHardwareId(wsNode);
  const std::u16string wsKind = KindOf(wsHardwareId);
  // The first matching fail rule ends the request before any work, so the node, its queues and its
  // driver key stay as they were.
  for (const InstallerRule& rule : rules)
    if (RuleApplies(rule, wsKind, u"fail") && SameRequest(rule.wsRequest, request)) return ParseError(rule.wsValue);
  DWORD e = ERROR_SUCCESS;
  switch (request) {
    case DIF_REGISTERDEVICE:
      e = SetNodeDword(wsNode, kPresentValue, 1);
      break;
    case DIF_ALLOW_INSTALL:
      // Not a success code, so a reboot rule for this request sets no flag.
      e = ERROR_DI_DO_DEFAULT;
      break;
    case DIF_INSTALLDEVICE:
      e = InstallDevice(rules, wsNode, wsKind, wsHardwareId);
      break;
    case DIF_REMOVE:
      // Both steps read what installing stored: the queues carry the node's identifier, and the
      // node carries its driver key name. The node itself is not removed here.
      RemoveQueuesOf(wsNode);
      RemoveDriverKey(wsNode);
      break;
    default:
      break;
  }
  // The reboot bit is added to the caller's flags, which otherwise keep their value, and only
  // after a request that succeeded.
  if (e == ERROR_SUCCESS)
    for (const InstallerRule& rule : rules)
      if (RuleApplies(rule, wsKind, u"reboot") && SameRequest(rule.wsRequest, request)) flags |= DI_NEEDREBOOT;
  return e;
}

}  // namespace zu::devtree
