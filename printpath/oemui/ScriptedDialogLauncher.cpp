// The send dialog's stand-in launcher: the user's choices from a script.
#include "printpath/oemui/ScriptedDialogLauncher.h"

#include <cstdlib>
#include <vector>

#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"
#include "devicemanager/devicemanagerlib/PrintUtil.h"
#include "foundation/logging/Logging.h"
#include "platform/base/Utf.h"
#include "platform/com/Apartment.h"
#include "platform/kernel/Time.h"
#include "printpath/oemui/SendDialogLauncher.h"
#include "printpath/settings/DovecastSettingsInfo.h"
#include "printpath/settings/FaxContact.h"
#include "senddialog/launcher/NumberRule.h"

// Turns a text script into changes to a job settings record. The constructor starts COM and the
// device manager, runs the script and shuts both down in reverse order, so the finished object
// holds only results. Run first parses the whole script into a Choices value, then applies it to a
// copy of the record and assigns the copy back in one step; a bad line therefore leaves the
// caller's record as it was. RunScriptedDialog supplies the script from the environment and passes
// the launcher's result on.
ZU_LOG_SOURCE_FILE(ZuLogging::Modules::CorvoAioUniFaxDLLLogObj);

namespace ZuDovecastBusinessLogicLib {
namespace {

// Strips the carriage return too, so scripts with Windows line ends work. Once a first character
// is found, the search for the last cannot fail.
std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string> Lines(const std::string& script) {
  std::vector<std::string> lines;
  std::string line;
  // The added newline ends a last line that has none of its own; if the script already ended in
  // one, the extra empty line is dropped.
  for (char c : script + "\n") {
    if (c == '\n') {
      line = Trim(line);
      // A # starts a comment only as the first character of the trimmed line. In "resolution 2 #
      // fine" it belongs to the argument, which makes the line a bad one.
      if (!line.empty() && line[0] != '#') lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  return lines;
}

// Leaves value untouched on failure. The whole text must be a number between low and high, both
// included.
bool ParseNumber(const std::string& text, long low, long high, long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  // A bare "0x" is too short to count as hex; it is read as decimal, stops at the x and is
  // refused.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const long long v = hex ? static_cast<long long>(std::strtoull(text.c_str() + 2, &end, 16))
                          : std::strtoll(text.c_str(), &end, 10);
  if (end == nullptr || *end != 0 || v < low || v > high) return false;
  value = static_cast<long>(v);
  return true;
}

// What the script chose, applied to the record only when all of it was read.
struct Choices {
  std::vector<CFaxContact> contacts;
  // -1 lies outside the ranges accepted for these three, so it marks a setting the script did not
  // name and keeps 0 usable as a real choice.
  long resolution = -1, contrast = -1, color = -1;
  // Needed beside the text because an empty device is a choice too: the word device alone clears
  // the id.
  bool hasDevice = false;
  std::u16string device;
  bool cancel = false;
  long result = 0;
};

// False for a line the dialog would not take; `why` then holds the dialog's message where it has one.
bool ParseLine(const std::string& line, Choices& c, std::string& why) {
  const size_t space = line.find_first_of(" \t");
  const std::string word = line.substr(0, space);
  const std::string arg = space == std::string::npos ? std::string() : Trim(line.substr(space + 1));
  if (word == "to") {
    std::vector<std::string> parts;
    size_t start = 0;
    // Splits at the first two commas only, so the company may contain commas: "1,b,c,d" gives "1",
    // "b" and "c,d".
    for (size_t comma; (comma = arg.find(',', start)) != std::string::npos && parts.size() < 2; start = comma + 1)
      parts.push_back(Trim(arg.substr(start, comma - start)));
    parts.push_back(Trim(arg.substr(start)));
    if (parts[0].empty()) return false;
    why = RefusedNumber(parts[0]);
    if (!why.empty()) return false;
    CFaxContact contact;
    contact.m_nContactType = CFaxContact::kPerson;
    contact.m_nFaxNumType = CFaxContact::kPrimaryFax;
    contact.m_wsPrimaryFax = zu::ToUtf16(parts[0]);
    if (parts.size() > 1) contact.m_wsFirstName = zu::ToUtf16(parts[1]);
    if (parts.size() > 2) contact.m_wsCompanyName = zu::ToUtf16(parts[2]);
    c.contacts.push_back(contact);
    return true;
  }
  if (word == "resolution") return ParseNumber(arg, 0, 3, c.resolution);
  if (word == "contrast") return ParseNumber(arg, 0, 8, c.contrast);
  if (word == "color" || word == "colour") return ParseNumber(arg, 0, 1, c.color);
  // The range spans signed and unsigned 32-bit values, so a failure code can be written either
  // way: 0x80070057 is 2147942487 here and becomes -2147024809, E_INVALIDARG, when Run casts it to
  // INT.
  if (word == "result") return ParseNumber(arg, -2147483648L, 4294967295L, c.result);
  if (word == "device") {
    c.hasDevice = true;
    c.device = zu::ToUtf16(arg);
    return true;
  }
  if (word == "cancel" && arg.empty()) {
    c.cancel = true;
    return true;
  }
  return false;
}

}  // namespace

CScriptedDialogLauncher::CScriptedDialogLauncher(const std::u16string& wsPrinterName,
                                                 CDovecastSettingsInfo& settings, const std::string& script)
    : m_wsPrinterName(wsPrinterName) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDovecastBusinessLogicLib::CScriptedDialogLauncher::CScriptedDialogLauncher",
                       u"printer = %s", wsPrinterName.c_str());
  // Only a successful CoInitializeEx, S_FALSE included, may be matched by CoUninitialize, so a
  // failure returns before reaching it.
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    ZU_LOG(ZuLogging::kLogError, u"CoInitializeEx failed: no dialog");
    return;
  }
  if (ZuDeviceManager::InitDeviceManagerLib() != S_OK) {
    ZU_LOG(ZuLogging::kLogError, u"InitDeviceManagerLib failed: no dialog");
  } else {
    Run(settings, script);
    ZuDeviceManager::TermDeviceManagerLib();
  }
  CoUninitialize();
  zuLog.SetResult(m_hr);
}

CScriptedDialogLauncher::~CScriptedDialogLauncher() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CScriptedDialogLauncher::~CScriptedDialogLauncher");
}

void CScriptedDialogLauncher::Run(CDovecastSettingsInfo& settings, const std::string& script) {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CScriptedDialogLauncher::Run");
  Choices choices;
  for (const std::string& line : Lines(script)) {
    std::string why;
    if (!ParseLine(line, choices, why)) {
      m_sError = why.empty() ? line : line + ": " + why;
      ZU_LOG(ZuLogging::kLogError, u"The send dialog's script has a bad line: %s", zu::ToUtf16(line).c_str());
      // The record is still unchanged here; this nonzero result is what makes SendDialogThreadProc
      // cancel the job.
      m_hr = E_INVALIDARG;
      return;
    }
  }
  // The dialog edits a copy and hands it back when it ends.
  CDovecastSettingsInfo working(settings);
  // These three replace whatever the incoming record held, even when the script names none of
  // them.
  working.m_nResolutionIndex = 0;
  working.m_bColor = 0;
  working.m_nContrastIndex = 4;
  std::u16string wsDevice;
  // When the lookup does not return S_OK, the record keeps the device id it came with. The
  // script's device is applied afterwards and so wins over both.
  if (ZuDeviceManager::CPrintUtil::FindInstanceID(m_wsPrinterName, wsDevice) == S_OK) working.m_wsDeviceId = wsDevice;
  if (choices.hasDevice) working.m_wsDeviceId = choices.device;
  if (choices.resolution >= 0) working.m_nResolutionIndex = static_cast<INT>(choices.resolution);
  if (choices.contrast >= 0) working.m_nContrastIndex = static_cast<INT>(choices.contrast);
  if (choices.color >= 0) working.m_bColor = static_cast<INT>(choices.color);
  if (choices.cancel) {
    // A cancelled job still takes the script's device, resolution, contrast and colour, but keeps
    // its former recipients and creation tick.
    working.SetJobCancel(1);
  } else {
    working.InitializeRecipients(choices.contacts);
    working.m_dwCreationTick = GetTickCount();
    // Comes after InitializeRecipients so that the status reaches the recipients from the script.
    working.SetAllStatus(kStatusQueued);
  }
  settings = working;
  // Independent of the choices: a script with a nonzero result still changes the record and then
  // reports failure.
  m_hr = static_cast<INT>(choices.result);
}

INT RunScriptedDialog(const std::u16string& wsPrinterName, CDovecastSettingsInfo& settings) {
  const char* script = std::getenv(kSendDialogScriptVariable);
  // A std::string must not be built from a null pointer, so an unset variable becomes an empty
  // script.
  CScriptedDialogLauncher launcher(wsPrinterName, settings, script != nullptr ? script : "");
  return launcher.m_hr;
}

}  // namespace ZuDovecastBusinessLogicLib
