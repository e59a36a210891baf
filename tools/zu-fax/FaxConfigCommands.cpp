/*
 * Shows and changes a device's fax settings, caller list and forwarding. Each public function
 * takes an interface from the service, moves a whole record between it and the device, and prints
 * the record as text; Held disposes the interface on every return. Token and Value translate
 * between the device's numbers and their tokens through the enum helpers, so printing and parsing
 * share one vocabulary. None of these functions opens or closes a session on the service. Return
 * values are exit codes: 0, 1 for a failed call, 2 for unusable arguments.
 */
#include "tools/zu-fax/FaxConfigCommands.h"

#include <cstdio>
#include <cstdlib>

#include "faxmapping/faxenums/AbsenceReasonEnumHelper.h"
#include "faxmapping/faxenums/BlockedStatusEnumHelper.h"
#include "faxmapping/faxenums/EnableDisableEnumHelper.h"
#include "faxmapping/faxenums/FaxDefaultTraySupportEnumHelper.h"
#include "faxmapping/faxenums/FaxReceiveForwardEnumHelper.h"
#include "faxmapping/faxenums/FaxSystemAutoPrintHelper.h"
#include "faxmapping/faxenums/ReceiveAnswerModeEnumHelper.h"
#include "faxmapping/faxenums/ReceiveDistinctiveRingEnumHelper.h"
#include "faxservice/servicemodellib/FaxCallerIdInfo.h"
#include "faxservice/servicemodellib/FaxForwardingInfo.h"
#include "faxservice/servicemodellib/FaxSetupWizardInfo.h"
#include "platform/base/Utf.h"
#include "platform/kernel/Time.h"
#include "tools/common/ErrorText.h"

namespace ZuFaxTool {
namespace {

using namespace ZuDeviceModel;

std::string U8(const std::u16string& ws) { return zu::ToUtf8(ws); }

// Returns 1, so a caller can report and leave in one statement.
int Failed(const char* what, HRESULT hr) {
  std::fprintf(stderr, "zu-fax: %s failed: %s\n", what, zu::tools::HresultText(hr).c_str());
  return 1;
}

// The text starts empty and stays so if the helper supplies no token for the value; Callers shows
// such a gap as "-".
template <class EnumHelper>
std::string Token(DWORD nValue) {
  EnumHelper helper;
  helper.SetValue(nValue);
  std::u16string wsToken;
  helper.GetToken(wsToken);
  return U8(wsToken);
}

// A device token to its value; false for a text that is no token of the type (an empty text is 0).
template <class EnumHelper>
bool Value(const std::string& token, DWORD& nValue) {
  // Cleared before the lookup, so the old value is lost even when the token turns out to be
  // unknown. After a false result the record must not be sent as it is.
  nValue = 0;
  if (token.empty()) return true;
  EnumHelper helper;
  return SUCCEEDED(ZuFaxEnums::CFaxEnumHelper::LookupToken(helper.GetTokenList(), zu::ToUtf16(token), &nValue));
}

// Leaves b as it was when the text is none of the four accepted words; case matters.
bool Bool(const std::string& text, bool& b) {
  if (text == "true" || text == "1") b = true;
  else if (text == "false" || text == "0") b = false;
  else return false;
  return true;
}

// Accepts decimal text that fits a 32-bit LONG and leaves n alone otherwise. "12x" fails because
// strtol stops at the x; "3000000000" fails the range test where long has 64 bits.
bool Integer(const std::string& text, LONG& n) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || v < -2147483647L - 1 || v > 2147483647L) return false;
  n = static_cast<LONG>(v);
  return true;
}

// One line of each field, as lpoptions -l lists options.
void PrintSetup(const FaxSetupWizardData& d) {
  // The names are those Apply accepts, so a printed line can serve as an -o option.
  // AdditionalPhoneLineSupported and SystemSetupComplete can be set there but are not printed
  // here.
  std::printf("CompanyName=%s\n", U8(d.CompanyName).c_str());
  std::printf("PhoneNumber=%s\n", U8(d.PhoneNumber).c_str());
  std::printf("FaxRingsToAnswer=%d\n", static_cast<int>(d.FaxRingsToAnswer));
  std::printf("ReceiveAnswerMode=%s\n", Token<ZuFaxEnums::CReceiveAnswerModeEnumHelper>(d.ReceiveAnswerMode).c_str());
  std::printf("ReceiveDistinctiveRing=%s\n",
              Token<ZuFaxEnums::CReceiveDistinctiveRingEnumHelper>(d.ReceiveDistinctiveRing).c_str());
  std::printf("DetectDialTone=%s\n", Token<ZuFaxEnums::CEnableDisableEnumHelper>(d.DetectDialTone).c_str());
  std::printf("SendNumberPrefixUsed=%s\n", Token<ZuFaxEnums::CEnableDisableEnumHelper>(d.SendNumberPrefixUsed).c_str());
  std::printf("AdditionalPhoneLine=%s\n", Token<ZuFaxEnums::CEnableDisableEnumHelper>(d.AdditionalPhoneLine).c_str());
  std::printf("FaxNumberPrefix=%s\n", U8(d.FaxNumberPrefix).c_str());
  std::printf("SystemAutoPrintConfirmation=%s\n",
              Token<ZuFaxEnums::CFaxSystemAutoPrintHelper>(d.SystemAutoPrintConfirmation).c_str());
  std::printf("DefaultTray=%s\n", Token<ZuFaxEnums::CFaxDefaultTraySupportEnumHelper>(d.DefaultTray).c_str());
}

// NAME=VALUE into the record; false with a message for an unknown name or a value the field cannot take.
bool Apply(const std::string& option, FaxSetupWizardData& d) {
  const size_t eq = option.find('=');
  if (eq == std::string::npos) {
    std::fprintf(stderr, "zu-fax: -o takes NAME=VALUE, not %s\n", option.c_str());
    return false;
  }
  // Only the first '=' splits, so a company name may contain others. An empty value clears a text
  // field and sets an enum field to 0, but is refused for a number or a true/false field.
  const std::string name = option.substr(0, eq), value = option.substr(eq + 1);
  bool ok = true;
  if (name == "CompanyName") d.CompanyName = zu::ToUtf16(value);
  else if (name == "PhoneNumber") d.PhoneNumber = zu::ToUtf16(value);
  else if (name == "FaxNumberPrefix") d.FaxNumberPrefix = zu::ToUtf16(value);
  else if (name == "FaxRingsToAnswer") ok = Integer(value, d.FaxRingsToAnswer);
  else if (name == "ReceiveAnswerMode") ok = Value<ZuFaxEnums::CReceiveAnswerModeEnumHelper>(value, d.ReceiveAnswerMode);
  else if (name == "ReceiveDistinctiveRing")
    ok = Value<ZuFaxEnums::CReceiveDistinctiveRingEnumHelper>(value, d.ReceiveDistinctiveRing);
  else if (name == "DetectDialTone") ok = Value<ZuFaxEnums::CEnableDisableEnumHelper>(value, d.DetectDialTone);
  else if (name == "SendNumberPrefixUsed") ok = Value<ZuFaxEnums::CEnableDisableEnumHelper>(value, d.SendNumberPrefixUsed);
  else if (name == "AdditionalPhoneLine") ok = Value<ZuFaxEnums::CEnableDisableEnumHelper>(value, d.AdditionalPhoneLine);
  else if (name == "SystemAutoPrintConfirmation")
    ok = Value<ZuFaxEnums::CFaxSystemAutoPrintHelper>(value, d.SystemAutoPrintConfirmation);
  else if (name == "DefaultTray") ok = Value<ZuFaxEnums::CFaxDefaultTraySupportEnumHelper>(value, d.DefaultTray);
  else if (name == "AdditionalPhoneLineSupported") ok = Bool(value, d.AdditionalPhoneLineSupported);
  else if (name == "SystemSetupComplete") ok = Bool(value, d.SystemSetupComplete);
  else {
    std::fprintf(stderr, "zu-fax: no setting %s\n", name.c_str());
    return false;
  }
  // One message for all conversions that failed; plain text fields take whatever they are given
  // and leave ok true.
  if (!ok) std::fprintf(stderr, "zu-fax: %s cannot be \"%s\"\n", name.c_str(), value.c_str());
  return ok;
}

// "HH:MM" into the hour and minute of the time; false for anything else.
bool Clock(const std::string& text, SYSTEMTIME& t) {
  // The length is tested first, which makes the fixed positions below valid. "9:05" has four
  // characters and is refused; it has to be "09:05".
  if (text.size() != 5 || text[2] != ':') return false;
  for (size_t i : {0u, 1u, 3u, 4u})
    if (text[i] < '0' || text[i] > '9') return false;
  const int hour = (text[0] - '0') * 10 + (text[1] - '0'), minute = (text[3] - '0') * 10 + (text[4] - '0');
  // "23:59" gives 2*10+3 and 5*10+9 and passes; "24:00" does not.
  if (hour > 23 || minute > 59) return false;
  t.wHour = static_cast<WORD>(hour);
  t.wMinute = static_cast<WORD>(minute);
  // Seconds are cleared for whole minutes, while the date is left alone: the caller has to fill it
  // in beforehand.
  t.wSecond = 0;
  t.wMilliseconds = 0;
  return true;
}

std::string Stamp(const SYSTEMTIME& t) {
  // Large enough for any SYSTEMTIME: six WORDs of at most 5 digits, 5 separators and the
  // terminator make 36.
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  return text;
}

// Disposes the interface when the function is left, early returns for bad arguments included.
template <class Info>
struct Held {
  Info* p = nullptr;
  ~Held() {
    if (p) p->Dispose();
  }
};

}  // namespace

int Config(CFaxService& service) {
  Held<IFaxSetupWizardInfo> info;
  HRESULT hr = service.GetFaxSetupWizardInfo(&info.p);
  if (FAILED(hr)) return Failed("GetFaxSetupWizardInfo", hr);
  FaxSetupWizardData data;
  hr = info.p->GetFaxSetupWizardInfoFromDevice(&data);
  PrintSetup(data);  // what was read before a failure
  return FAILED(hr) ? Failed("GetFaxSetupWizardInfoFromDevice", hr) : 0;
}

// Reads the whole record, changes the named fields and writes it all back, so settings not named
// keep the values the device reported.
int SetOptions(CFaxService& service, const std::vector<std::string>& options) {
  Held<IFaxSetupWizardInfo> info;
  HRESULT hr = service.GetFaxSetupWizardInfo(&info.p);
  if (FAILED(hr)) return Failed("GetFaxSetupWizardInfo", hr);
  FaxSetupWizardData data;
  hr = info.p->GetFaxSetupWizardInfoFromDevice(&data);
  // Config prints a partial record, but here a failed read has to stop: saving would send defaults
  // in place of the fields that were not read.
  if (FAILED(hr)) return Failed("GetFaxSetupWizardInfoFromDevice", hr);
  for (const std::string& option : options)
    if (!Apply(option, data)) return 2;
  hr = info.p->SaveFaxSetupWizardInfoToDevice(data, nullptr);
  if (FAILED(hr)) return Failed("SaveFaxSetupWizardInfoToDevice", hr);
  // Shows the record that was sent; it is not read again from the device.
  PrintSetup(data);
  return 0;
}

int Callers(CFaxService& service) {
  Held<IFaxCallerIdInfo> info;
  HRESULT hr = service.GetFaxCallerIdInfo(&info.p);
  if (FAILED(hr)) return Failed("GetFaxCallerIdInfo", hr);
  std::vector<FaxCallerIdEntry> entries;
  hr = info.p->GetFaxCallerIdEntries(&entries);
  if (FAILED(hr)) return Failed("GetFaxCallerIdEntries", hr);
  std::printf("%-20s %-20s %-11s %-12s %-12s %s\n", "NAME", "NUMBER", "TIME", "NAME-ABSENT", "NUMBER-ABSENT",
              "BLOCKED");
  for (const FaxCallerIdEntry& e : entries) {
    // Kept in named strings because each is used twice, for the empty test and for its characters,
    // which have to live until printf returns.
    const std::string nameAbsent = Token<ZuFaxEnums::CAbsenceReasonEnumHelper>(e.EntryNameAbsence);
    const std::string numberAbsent = Token<ZuFaxEnums::CAbsenceReasonEnumHelper>(e.EntryNumberAbsence);
    std::printf("%-20s %-20s %-11s %-12s %-12s %s\n", U8(e.EntryName).c_str(), U8(e.EntryNumber).c_str(),
                U8(e.EntryTimeStamp).c_str(), nameAbsent.empty() ? "-" : nameAbsent.c_str(),
                numberAbsent.empty() ? "-" : numberAbsent.c_str(),
                Token<ZuFaxEnums::CBlockedStatusEnumHelper>(e.EntryBlockedStatus).c_str());
  }
  return 0;
}

// Without arguments it only shows the forwarding settings; with four it saves them first and then
// shows what the device reports.
int Forward(CFaxService& service, const std::vector<std::string>& args) {
  Held<IFaxForwardingInfo> info;
  HRESULT hr = service.GetFaxForwardingInfo(&info.p);
  if (FAILED(hr)) return Failed("GetFaxForwardingInfo", hr);
  FaxForwardingData data;
  if (!args.empty()) {
    // MODE NUMBER HH:MM HH:MM: today's window (UTC), sent in whole minutes.
    if (args.size() != 4) {
      std::fprintf(stderr, "zu-fax: forward takes MODE NUMBER HH:MM HH:MM\n");
      return 2;
    }
    LONG mode = 0;
    // Tokens are tried first, then a plain number, so a mode without a token can still be given by
    // its value. Negative numbers are refused because the field is unsigned. An empty mode counts
    // as 0, as Value defines it.
    if (!Value<ZuFaxEnums::CFaxReceiveForwardEnumHelper>(args[0], data.ReceiveForward)) {
      if (!Integer(args[0], mode) || mode < 0) {
        std::fprintf(stderr, "zu-fax: no forwarding mode %s\n", args[0].c_str());
        return 2;
      }
      data.ReceiveForward = static_cast<DWORD>(mode);
    }
    data.FaxForwardingNumber = zu::ToUtf16(args[1]);
    SYSTEMTIME today = {};
    GetSystemTime(&today);
    // Both times get today's UTC date here, since Clock replaces only the time of day.
    data.ForwardStartTime = data.ForwardStopTime = today;
    // Checked before the save, so a malformed time changes nothing on the device.
    if (!Clock(args[2], data.ForwardStartTime) || !Clock(args[3], data.ForwardStopTime)) {
      std::fprintf(stderr, "zu-fax: the window is HH:MM HH:MM\n");
      return 2;
    }
    hr = info.p->SaveFaxForwardingInfoToDevice(data, nullptr);
    if (FAILED(hr)) return Failed("SaveFaxForwardingInfoToDevice", hr);
  }
  // Starts again from an empty record, so the lines below show what was read back and not what was
  // just typed.
  data = FaxForwardingData();
  hr = info.p->GetFaxForwardingInfoFromDevice(&data);
  if (FAILED(hr)) return Failed("GetFaxForwardingInfoFromDevice", hr);
  std::printf("ReceiveForward=%s\n", Token<ZuFaxEnums::CFaxReceiveForwardEnumHelper>(data.ReceiveForward).c_str());
  std::printf("FaxForwardingNumber=%s\n", U8(data.FaxForwardingNumber).c_str());
  std::printf("ForwardStartTime=%s\n", Stamp(data.ForwardStartTime).c_str());
  std::printf("ForwardStopTime=%s\n", Stamp(data.ForwardStopTime).c_str());
  return 0;
}

}  // namespace ZuFaxTool
