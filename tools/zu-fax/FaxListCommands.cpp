/*
 * Reads a fax device's capabilities, block list, junk-fax state, phone book and activity log, and
 * changes the block list, the junk-fax state and the phone book. The form of the operands is
 * checked before the service is asked for anything, so a malformed command ends with exit code 2
 * and no request. A command then takes an interface from the service into a Held, calls the device
 * through it and prints the answer. New numbers and names are first measured against the device's
 * own limits by FitsTheDevice. No session is opened here; the functions use the service in the
 * state the caller gives it.
 */
#include "tools/zu-fax/FaxListCommands.h"

#include <cstdio>
#include <cstdlib>
#include <set>

#include "faxmapping/faxenums/ResultCodeEnumHelper.h"
#include "faxservice/servicemodellib/FaxBlockListInfo.h"
#include "faxservice/servicemodellib/FaxCapabilities.h"
#include "faxservice/servicemodellib/FaxLogInfo.h"
#include "faxservice/servicemodellib/FaxPhoneBookInfo.h"
#include "platform/base/Utf.h"
#include "tools/common/ErrorText.h"

namespace ZuFaxTool {
namespace {

using namespace ZuDeviceModel;

std::string U8(const std::u16string& ws) {
  return zu::ToUtf8(ws);
}

int Failed(const char* what, HRESULT hr) {
  std::fprintf(stderr, "zu-fax: %s failed: %s\n", what, zu::tools::HresultText(hr).c_str());
  return 1;
}

int Bad(const char* why) {
  std::fprintf(stderr, "zu-fax: %s\n", why);
  return 2;
}

// The getters write straight into p through its address, and the destructor disposes of what they
// left there, so an early return needs no clean-up of its own. A copy would dispose of the same
// pointer twice, so a Held stays where it is declared.
template <class T>
struct Held {
  T* p = nullptr;
  ~Held() {
    if (p) p->Dispose();
  }
};

// A whole decimal number of 32 bits; false for anything else.
bool Number(const std::string& text, DWORD& n) {
  // Ten digits are enough for 4294967295, and the length test also keeps strtoull far from its own
  // overflow. The digit test refuses signs and leading spaces, which strtoull would accept: "-1"
  // would otherwise wrap to a huge value.
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
  // Ten digits can still exceed 32 bits: 4294967295 passes, 4294967296 does not. On a false return
  // n keeps its earlier value.
  if (v > 0xFFFFFFFFull) return false;
  n = static_cast<DWORD>(v);
  return true;
}

// "1,5,9" into the members; an empty text is no member.
bool Members(const std::string& text, std::vector<DWORD>& ids) {
  // For "1,5,9" the items start at offsets 0, 2 and 4, and the last one finds no further comma and
  // ends the loop. On a false return ids may already hold the members read before the bad one.
  ids.clear();
  size_t start = 0;
  while (start < text.size()) {
    const size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    DWORD id = 0;
    // Two commas in a row give an empty item, which Number refuses, so "1,,5" is an error and not
    // a shorter list.
    if (!Number(item, id)) return false;
    ids.push_back(id);
    if (comma == std::string::npos) break;
    start = comma + 1;
    // A trailing comma is caught here. With "1," start becomes 2, the size of the text, and the
    // loop would otherwise end as if the list were complete.
    if (start == text.size()) return false;
  }
  return true;
}

// One NAME=VALUE line of a capability, or its failure on stderr; the listing goes on either way.
void Line(const char* name, HRESULT hr, const std::string& value) {
  // The caller has built value before the result is looked at, but a failed call's value is not
  // printed. Failures go to stderr, so stdout keeps nothing but NAME=VALUE lines.
  if (FAILED(hr))
    std::fprintf(stderr, "zu-fax: %s failed: %s\n", name, zu::tools::HresultText(hr).c_str());
  else
    std::printf("%s=%s\n", name, value.c_str());
}

std::string Flag(bool b) {
  return b ? "true" : "false";
}

const char* MatchName(DWORD match) {
  switch (match) {
    case 1:
      return "matchCSID";
    case 2:
      return "matchCID";
    case 3:
      return "matchAny";
    default:
      return "-";
  }
}

// The reverse of Members: 1, 5 and 9 give "1,5,9" and no members give an empty text. The comma
// goes before an item, and only when something is already in the text.
std::string Joined(const std::vector<DWORD>& ids) {
  std::string text;
  for (DWORD id : ids) text += (text.empty() ? "" : ",") + std::to_string(id);
  return text;
}

// The log's columns, after faxstat -d.
void LogHeader() {
  // The widths must stay equal to those in LogRow's format, or the headings no longer stand above
  // their columns.
  std::printf("%-6s %-1s %-20s %5s %-22s %s\n", "JID", "S", "NUMBER", "PAGES", "STATUS", "START");
}

// Prints one entry under LogHeader's columns. The result code goes through the enum helper to
// become a token; when the token is empty, a dash fills the STATUS column so that the row keeps
// its shape.
void LogRow(const FaxLogEntry& e) {
  ZuFaxEnums::CResultCodeEnumHelper result;
  result.SetValue(e.ResultCode);
  std::u16string wsToken;
  result.GetToken(wsToken);
  std::printf("%-6lld %-1s %-20s %5lld %-22s %04u-%02u-%02u %02u:%02u:%02u\n", static_cast<long long>(e.FaxEntryID),
              e.SessionType == kSessionSend      ? "S"
              : e.SessionType == kSessionReceive ? "R"
                                                 : "?",
              U8(e.PhoneNumber).c_str(), static_cast<long long>(e.NumPages),
              wsToken.empty() ? "-" : U8(wsToken).c_str(), e.StartTime.wYear, e.StartTime.wMonth, e.StartTime.wDay,
              e.StartTime.wHour, e.StartTime.wMinute, e.StartTime.wSecond);
}

}  // namespace

// Only a failure to get the interface itself ends the command with 1. After that a capability that
// fails costs its own line and the exit code stays 0, so scripts must look for the missing name or
// at stderr.
int Caps(CFaxService& service) {
  Held<IFaxCapabilities> caps;
  HRESULT hr = service.GetCapabilities(&caps.p);
  if (FAILED(hr)) return Failed("GetCapabilities", hr);
  IFaxCapabilities& c = *caps.p;
  DWORD n = 0;
  // The call and the printing are separate statements on purpose: the order in which a call's
  // arguments are evaluated is not fixed, so inside Line's argument list n could be turned into
  // text before the getter has filled it.
  hr = c.GetCapabilitiesType(&n);
  Line("CapabilitiesType", hr, std::to_string(n));
  std::u16string ws;
  hr = c.GetCompanyName(ws);
  Line("CompanyName", hr, U8(ws));
  hr = c.GetPhoneNumber(ws);
  Line("PhoneNumber", hr, U8(ws));
  hr = c.GetFaxPrefix(ws);
  Line("FaxPrefix", hr, U8(ws));
  // Getters with the same signature are listed as a name and a member pointer, so another number
  // capability needs a row and no new code. The order of the rows is the order of the output.
  const struct {
    const char* name;
    HRESULT (IFaxCapabilities::*get)(DWORD*);
  } numbers[] = {{"MinPickupRings", &IFaxCapabilities::GetMinPickupRings},
                 {"MaxPickupRings", &IFaxCapabilities::GetMaxPickupRings},
                 {"MaxCompanyNameLength", &IFaxCapabilities::GetMaxCompanyNameLength},
                 {"MaxFaxNumberLength", &IFaxCapabilities::GetMaxFaxNumberLength},
                 {"MaxFaxNumberPrefixLength", &IFaxCapabilities::GetMaxFaxNumberPrefixLength}};
  for (const auto& row : numbers) {
    // Reset for each row, so a getter that succeeds without writing prints 0 and not the value of
    // the row before.
    n = 0;
    hr = (c.*row.get)(&n);
    Line(row.name, hr, std::to_string(n));
  }
  const struct {
    const char* name;
    HRESULT (IFaxCapabilities::*get)(bool*);
  } flags[] = {{"DetectDialTone", &IFaxCapabilities::HasDetectDialToneFeature},
               {"FaxNumberPrefix", &IFaxCapabilities::HasFaxNumberPrefixFeature},
               {"FaxNumberPrefixEnabled", &IFaxCapabilities::IsFaxNumberPrefixEnabled},
               {"JunkFaxBlocker", &IFaxCapabilities::HasJunkFaxBlockerFeature},
               {"DistinctiveRing", &IFaxCapabilities::HasDistinctiveRingFeature},
               {"AdditionalPhoneLine", &IFaxCapabilities::HasAdditionalPhoneLineFeature},
               {"SetupComplete", &IFaxCapabilities::HasSetupCompleteFeature},
               {"TALVEXDefault", &IFaxCapabilities::HasTALVEXDefaultFeature},
               {"PCBasedFaxArchive", &IFaxCapabilities::HasPCBasedFaxArchiveFeature},
               {"LaserFaxArchive", &IFaxCapabilities::HasLaserFaxArchiveFeature},
               {"FaxFromComputerEnabled", &IFaxCapabilities::IsFaxFromComputerEnabled},
               {"DefaultTraySupport", &IFaxCapabilities::HasDefaultTraySupportFeature},
               {"VedraAddressBook", &IFaxCapabilities::IsVedraAddressBookSupported}};
  for (const auto& row : flags) {
    bool b = false;
    hr = (c.*row.get)(&b);
    Line(row.name, hr, Flag(b));
  }
  // The structured capabilities become one line each, with their fields as word and value pairs
  // after the equals sign.
  FaxBlockListCapabilities block;
  hr = c.GetFaxBlockListCapabilities(&block);
  Line("BlockList", hr,
       "max " + std::to_string(block.MaxEntries) + " length " + std::to_string(block.MaxNumberLength));
  FaxLogCapabilities log;
  hr = c.GetFaxLogCapabilities(&log);
  Line("ActivityLog", hr,
       "entries " + std::to_string(log.MaxFaxEntryID) + " number " + std::to_string(log.MaxPhoneNumberLength));
  FaxUploadCapabilities upload;
  hr = c.GetFaxUploadCapabilities(&upload);
  Line("Upload", hr,
       "config " + Flag(upload.UploadConfigSupported) + " backup " + Flag(upload.BackupPrintSupported) +
           " hostname " + std::to_string(upload.MaxHostnameLength));
  FaxPhoneBookCapabilities book;
  hr = c.GetFaxPhoneBookCapabilities(&book);
  Line("PhoneBook", hr,
       "max " + std::to_string(book.MaxEntries) + " name " + std::to_string(book.MaxNameLength) + " number " +
           std::to_string(book.MaxPhoneNumberLength) + " groups " + Flag(book.GroupEntriesSupported) + " group-max " +
           std::to_string(book.MaxGroupEntries));
  std::vector<DWORD> trays;
  hr = c.GetDefaultTraySupported(&trays);
  Line("DefaultTrays", hr, Joined(trays));
  // The set hands the page codes over in ascending order without duplicates; they are copied into
  // a vector because Joined takes one.
  std::set<DWORD> pages;
  hr = c.GetInternalPrintPages(pages, nullptr);
  Line("InternalPrintPages", hr, Joined(std::vector<DWORD>(pages.begin(), pages.end())));
  return 0;
}

// A number (and a name) as the device takes them: the characters a fax number may hold, within the lengths the
// device's capabilities give (0: no limit given). False with the reason on stderr.
bool FitsTheDevice(const std::string& what, const std::string& number, DWORD maxNumber, const std::string& name,
                   DWORD maxName) {
  static const std::string kAllowed = "0123456789-+)(*RW#,. ";
  // Lengths are measured in UTF-16 units, not in the UTF-8 bytes of the arguments. An accented
  // letter such as é is two bytes there but counts as one character against the limit.
  const std::u16string wsNumber = zu::ToUtf16(number), wsName = zu::ToUtf16(name);
  std::string why;
  // An empty number is refused here too. The tests form one chain, so the first reason found is
  // the one reported: with a limit of 20, a number of 21 allowed characters reaches the length
  // message.
  if (number.empty() || number.find_first_not_of(kAllowed) != std::string::npos)
    why = "the number \"" + number + "\" holds other characters than 0-9 - + ( ) * R W # , . and space";
  else if (maxNumber != 0 && wsNumber.size() > maxNumber)
    why = "the number has " + std::to_string(wsNumber.size()) + " characters; the device takes " +
          std::to_string(maxNumber) + " at most";
  else if (maxName != 0 && wsName.size() > maxName)
    why = "the name has " + std::to_string(wsName.size()) + " characters; the device takes " +
          std::to_string(maxName) + " at most";
  // The cast matters where char is signed: the bytes of non-ASCII letters, 0x80 and up, would be
  // negative there and be taken for control characters.
  for (char c : name)
    if (why.empty() && static_cast<unsigned char>(c) < 0x20) why = "the name holds a control character";
  if (why.empty()) return true;
  std::fprintf(stderr, "zu-fax: %s: %s; nothing sent\n", what.c_str(), why.c_str());
  return false;
}

int Block(CFaxService& service, const std::vector<std::string>& args) {
  DWORD id = 0;
  // The size tests come first, so args[1] is read only when it exists. For -x the check also does
  // the parsing: Number leaves the entry's ID in id for the deletion below.
  if (!(args.empty() || (args.size() == 2 && args[0] == "-a") ||
        (args.size() == 2 && args[0] == "-x" && Number(args[1], id))))
    return Bad("block takes nothing, -a NUMBER or -x ID");
  Held<IFaxBlockListInfo> info;
  HRESULT hr = service.GetFaxBlockListInfo(&info.p);
  if (FAILED(hr)) return Failed("GetFaxBlockListInfo", hr);
  if (!args.empty() && args[0] == "-a") {
    FaxBlockListCapabilities limits;
    Held<IFaxCapabilities> caps;
    if (SUCCEEDED(service.GetCapabilities(&caps.p))) caps.p->GetFaxBlockListCapabilities(&limits);
    // The empty name with limit 0 switches the name checks off. A number that does not fit gives
    // 1, not 2, because the operands were well formed.
    if (!FitsTheDevice("block -a", args[1], limits.MaxNumberLength, "", 0)) return 1;
    hr = info.p->AddNewBlockedFaxNumberToDevice(zu::ToUtf16(args[1]), nullptr);
    return FAILED(hr) ? Failed("AddNewBlockedFaxNumberToDevice", hr) : 0;
  }
  // Only -x can arrive here: -a has returned above and other forms were refused at the start.
  if (!args.empty()) {
    hr = info.p->DeleteABlockedFaxNumberToDevice(id, nullptr);
    return FAILED(hr) ? Failed("DeleteABlockedFaxNumberToDevice", hr) : 0;
  }
  std::vector<BlockedFaxNumberEntry> entries;
  hr = info.p->GetBlockedFaxNumbersFromDevice(entries);
  if (FAILED(hr)) return Failed("GetBlockedFaxNumbersFromDevice", hr);
  std::printf("%-6s %-20s %s\n", "ID", "NUMBER", "MATCH");
  for (const auto& e : entries) std::printf("%-6u %-20s %s\n", e.IDNumber, U8(e.Number).c_str(), MatchName(e.Match));
  return 0;
}

int Junk(CFaxService& service, const std::vector<std::string>& args) {
  if (args.size() > 1 || (args.size() == 1 && args[0] != "on" && args[0] != "off"))
    return Bad("junk takes on or off");
  Held<IFaxBlockListInfo> info;
  HRESULT hr = service.GetFaxBlockListInfo(&info.p);
  if (FAILED(hr)) return Failed("GetFaxBlockListInfo", hr);
  if (!args.empty()) {
    // 1 stands for on and 2 for off, the same codes that the printing below turns back into words.
    hr = info.p->SetJunkFaxStateToDevice(args[0] == "on" ? 1 : 2, nullptr);
    if (FAILED(hr)) return Failed("SetJunkFaxStateToDevice", hr);
  }
  // The state is asked of the device again after a change, so the line shows what the device now
  // reports and not what was requested. A value other than 1 or 2 prints as unknown.
  DWORD state = 0;
  hr = info.p->GetJunkFaxStateFromDevice(&state);
  if (FAILED(hr)) return Failed("GetJunkFaxStateFromDevice", hr);
  std::printf("junk %s\n", state == 1 ? "on" : state == 2 ? "off" : "unknown");
  return 0;
}

int PhoneBook(CFaxService& service, const std::vector<std::string>& args) {
  // -a ID NAME NUMBER, -g ID NAME MEMBERS, -e ID NAME NUMBER, -e ID NAME -g MEMBERS, -x ID.
  const std::string op = args.empty() ? "" : args[0];
  // Parsing fills this entry, and the deletion, the edit and the addition below all take their
  // data from it.
  FaxPhoneBookEntryInfo entry;
  // With no operands the command is a listing and valid. An unknown first operand matches no
  // branch below, so ok stays false and the usage text follows.
  bool ok = args.empty();
  if (op == "-x") {
    ok = args.size() == 2 && Number(args[1], entry.IDNumber);
  } else if (op == "-a" || op == "-g" || op == "-e") {
    // Four operands are a contact or, with -g first, a group; five are accepted only for -e with
    // -g in fourth place. In "-e 7 Team -g 1,5" the ID is 7 and the last operand holds the
    // members.
    ok = (args.size() == 4 || (op == "-e" && args.size() == 5 && args[3] == "-g")) && Number(args[1], entry.IDNumber);
    if (ok) {
      entry.Name = zu::ToUtf16(args[2]);
      // A size of 5 can only mean the -e form with -g, since the check above holds -a and -g to
      // four operands.
      entry.IsGroup = op == "-g" || args.size() == 5;
      if (entry.IsGroup)
        ok = Members(args.back(), entry.GroupMemberIDs);
      else
        entry.PhoneNumber = zu::ToUtf16(args[3]);
    }
  }
  if (!ok)
    return Bad(
        "phonebook takes nothing, -a ID NAME NUMBER, -g ID NAME ID,ID..., -e ID NAME NUMBER, "
        "-e ID NAME -g ID,ID... or -x ID");
  if (op == "-a" || op == "-g" || op == "-e") {
    FaxPhoneBookCapabilities limits;
    Held<IFaxCapabilities> caps;
    if (SUCCEEDED(service.GetCapabilities(&caps.p))) caps.p->GetFaxPhoneBookCapabilities(&limits);
    // A group has no number of its own. The "0" passes the character test and any length limit, so
    // that for a group only the name is really checked.
    const std::string number = entry.IsGroup ? "0" : args[3];
    if (!FitsTheDevice("phonebook " + op, number, limits.MaxPhoneNumberLength, args[2], limits.MaxNameLength))
      return 1;
  }
  Held<IFaxPhoneBookInfo> info;
  HRESULT hr = service.GetFaxPhoneBookInfo(&info.p);
  if (FAILED(hr)) return Failed("GetFaxPhoneBookInfo", hr);
  if (op == "-x") {
    hr = info.p->DeleteAPhoneBookEntryToDevice(entry.IDNumber, nullptr);
    return FAILED(hr) ? Failed("DeleteAPhoneBookEntryToDevice", hr) : 0;
  }
  if (op == "-e") {
    // The ID goes in twice, as the key and inside entry. Both come from args[1], so they agree.
    hr = info.p->EditAPhoneBookEntryToDevice(entry.IDNumber, entry, nullptr);
    return FAILED(hr) ? Failed("EditAPhoneBookEntryToDevice", hr) : 0;
  }
  // What remains is -a or -g. Both are additions through the same call, and IsGroup in the entry
  // tells them apart.
  if (!op.empty()) {
    hr = info.p->AddNewPhoneBookEntryToDevice(entry, nullptr);
    return FAILED(hr) ? Failed("AddNewPhoneBookEntryToDevice", hr) : 0;
  }
  std::vector<FaxPhoneBookEntryInfo> entries;
  hr = info.p->GetFaxPhoneBookEntriesFromDevice(entries);
  if (FAILED(hr)) return Failed("GetFaxPhoneBookEntriesFromDevice", hr);
  std::printf("%-6s %-24s %-20s %s\n", "ID", "NAME", "NUMBER", "MEMBERS");
  for (const auto& e : entries)
    std::printf("%-6u %-24s %-20s %s\n", e.IDNumber, U8(e.Name).c_str(), e.IsGroup ? "-" : U8(e.PhoneNumber).c_str(),
                e.IsGroup ? Joined(e.GroupMemberIDs).c_str() : "-");
  return 0;
}

int LogEntries(CFaxService& service, const std::vector<std::string>& args) {
  bool bSent = true, bReceived = true, bOne = false;
  DWORD id = 0;
  for (const std::string& a : args) {
    // Both flags must still be set, so -s and -r exclude each other and neither can be repeated.
    // After "-s", a "-r" fails this test and the number test and ends in the usage error. The
    // entry number may stand before or after the flag.
    if (a == "-s" && bReceived && bSent)
      bReceived = false;
    else if (a == "-r" && bReceived && bSent)
      bSent = false;
    else if (!bOne && Number(a, id))
      bOne = true;
    else
      return Bad("log takes [-s|-r] [ENTRY]");
  }
  Held<IFaxLogInfo> log;
  HRESULT hr = service.GetFaxLogInfo(&log.p, 0);
  if (FAILED(hr)) return Failed("GetFaxLogInfo", hr);
  std::vector<FaxLogEntry> rows;
  if (bOne) {
    // Sent and received entries are looked up separately, so without -s or -r one number can give
    // two rows, the sent one first.
    for (DWORD session : {kSessionSend, kSessionReceive}) {
      if ((session == kSessionSend && !bSent) || (session == kSessionReceive && !bReceived)) continue;
      FaxLogEntry e;
      hr = log.p->GetFaxLogEntry(session, id, &e);
      if (FAILED(hr)) return Failed("GetFaxLogEntry", hr);
      // S_FALSE is "no such entry", which SUCCEEDED would take for found.
      if (hr == S_OK) rows.push_back(e);
    }
    if (rows.empty()) {
      std::fprintf(stderr, "zu-fax: no %s entry %u in the activity log\n",
                   bSent && bReceived ? "log"
                   : bSent            ? "sent"
                                      : "received",
                   id);
      return 1;
    }
  } else {
    std::vector<FaxLogEntry> received, sent;
    // Both lists are read whatever the flags say, and the choice is made afterwards. The call
    // takes received before sent, while the rows put sent first.
    hr = log.p->GetFaxLogEntries(received, sent, 0);
    if (FAILED(hr)) return Failed("GetFaxLogEntries", hr);
    if (bSent) rows.insert(rows.end(), sent.begin(), sent.end());
    if (bReceived) rows.insert(rows.end(), received.begin(), received.end());
  }
  LogHeader();
  for (const FaxLogEntry& e : rows) LogRow(e);
  return 0;
}

}  // namespace ZuFaxTool
