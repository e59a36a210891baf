/*
 * Carries out zu-fax's address-book commands on a device. The caller first tests the word with
 * IsAddressBookCommand and the operands with CheckAddressBookOperands; AddressBook then opens a
 * session, Run fetches the interface the command needs, and one function per command does the
 * work. ParseWriter serves both the check and the run, and Run relies on the check having passed:
 * it ignores the parser's message and reads operands[0] directly. Writers turn NAME=VALUE fields
 * into a fresh record and send it. Results go to stdout, error texts to stderr, and the return
 * value is the exit code.
 */
#include "tools/zu-fax/AddressBookCommands.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>

#include "faxservice/servicemodellib/VedraAddressBook.h"
#include "platform/base/Utf.h"
#include "tools/common/ErrorText.h"

namespace ZuFaxTool {
namespace {

using namespace ZuDeviceModel;

std::string U8(const std::u16string& ws) { return zu::ToUtf8(ws); }

// Prints the result on success too, so a success code other than S_OK stays visible. Only a
// failing HRESULT (high bit set) adds the error text and gives 1: 0x00000001 returns 0, 0x80004005
// returns 1.
int Report(const char* what, HRESULT hr) {
  std::printf("%s: 0x%08X\n", what, static_cast<unsigned>(hr));
  if (FAILED(hr)) std::fprintf(stderr, "zu-fax: %s failed: %s\n", what, zu::tools::HresultText(hr).c_str());
  return FAILED(hr) ? 1 : 0;
}

// Owns an interface from the service and hands it back through Dispose, not delete, on every
// return path. The getter fills p through its address; if it stays null, nothing is disposed. Do
// not copy a Held, as both copies would dispose the same pointer.
template <class T>
struct Held {
  T* p = nullptr;
  ~Held() {
    if (p) p->Dispose();
  }
};

// The text fields of a contact, by the record's names; Password is not among them.
using ContactText = std::u16string VedraAddressBookContact::*;
// Maps a field name to a pointer to member, so one lookup in Contact serves all the text fields.
// Port and UseAuthenticationSettings are not strings and are converted in Contact itself. The map
// is built on first use, and names match case-sensitively.
const std::map<std::string, ContactText>& ContactTexts() {
  static const std::map<std::string, ContactText> fields = {
      {"AddressBookID", &VedraAddressBookContact::AddressBookID},
      {"Name", &VedraAddressBookContact::Name},
      {"EmailAddress", &VedraAddressBookContact::EmailAddress},
      {"FaxNumber", &VedraAddressBookContact::FaxNumber},
      {"LastName", &VedraAddressBookContact::LastName},
      {"FirstName", &VedraAddressBookContact::FirstName},
      {"PhoneNumber", &VedraAddressBookContact::PhoneNumber},
      {"Organization", &VedraAddressBookContact::Organization},
      {"OrganizationUnit", &VedraAddressBookContact::OrganizationUnit},
      {"City", &VedraAddressBookContact::City},
      {"Country", &VedraAddressBookContact::Country},
      {"AddressBookFolderType", &VedraAddressBookContact::AddressBookFolderType},
      {"UserName", &VedraAddressBookContact::UserName},
      {"DomainName", &VedraAddressBookContact::DomainName},
      {"UNCPath", &VedraAddressBookContact::UNCPath},
      {"ServerName", &VedraAddressBookContact::ServerName},
      {"Notes", &VedraAddressBookContact::Notes},
  };
  return fields;
}

// The operands of a writer: its verb, the UUID it names, NAME=VALUE fields and whether a secret is to be read.
struct Writer {
  // "-a" creates, "-e" edits, "-x" deletes.
  std::string verb;
  // Stays empty for -a, which names no existing record.
  std::u16string wsUuid;
  // Kept in the order given, duplicates included. For most fields the last value wins, but a
  // repeated Members in Group adds to the list.
  std::vector<std::pair<std::string, std::string>> fields;
  bool bSecret = false;
};

// Returns an empty string on success, else the usage message; w may then be partly filled and must
// not be used. Apart from Password and PIN, field names are not checked here but by the command's
// own function, once the session is open.
std::string ParseWriter(const std::string& command, const std::vector<std::string>& operands, Writer& w) {
  if (operands.empty() || (operands[0] != "-a" && operands[0] != "-e" && operands[0] != "-x"))
    return command + " takes -a, -e UUID or -x UUID";
  w.verb = operands[0];
  size_t i = 1;
  if (w.verb != "-a") {
    if (operands.size() < 2) return command + " " + w.verb + " takes a UUID";
    w.wsUuid = zu::ToUtf16(operands[1]);
    i = 2;
  }
  // Each command knows only its own flag. A group has none, so there both flags fall through and
  // are refused as not being NAME=VALUE.
  const std::string secretFlag = command == "book" ? "--pin-stdin" : command == "contact" ? "--password-stdin" : "";
  for (; i < operands.size(); ++i) {
    const std::string& a = operands[i];
    // Being inside the loop, this refuses whatever follows the UUID, while a bare "-x UUID" never
    // gets here.
    if (w.verb == "-x") return command + " -x takes only a UUID";
    // The flag may stand anywhere among the fields.
    if (!secretFlag.empty() && a == secretFlag) {
      w.bSecret = true;
      continue;
    }
    // Splits at the first '=', so "Notes=a=b" gives Notes the value "a=b". "Name=" is accepted
    // with an empty value; "=x" is refused for having no name.
    const size_t eq = a.find('=');
    if (eq == std::string::npos || eq == 0) return "not a NAME=VALUE field: " + a;
    const std::string name = a.substr(0, eq);
    // Refused whatever the command. The message repeats the name but not the value, so the secret
    // is not printed again.
    if (name == "Password" || name == "PIN")
      return "a " + name + " is read from standard input (" + secretFlag + "), never from the command line";
    w.fields.emplace_back(name, a.substr(eq + 1));
  }
  return "";
}

// One line of standard input, without echo on a terminal.
std::u16string ReadSecret(const char* prompt) {
  // Input from a pipe or file is read without a prompt and without touching terminal settings.
  const bool bTerminal = isatty(STDIN_FILENO) != 0;
  termios saved{};
  if (bTerminal && tcgetattr(STDIN_FILENO, &saved) == 0) {
    // The prompt goes to stderr to keep stdout for results.
    std::fprintf(stderr, "%s: ", prompt);
    // Works on a copy, so the saved settings can be put back after the read. Only ECHO is cleared;
    // line editing stays as it was.
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string line;
  // getline drops the '\n' but not the '\r' of a CRLF line, which the loop below removes:
  // "1234\r\n" becomes "1234". At end of input the secret is empty.
  std::getline(std::cin, line);
  if (bTerminal) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    // The Enter key was not echoed either, so the cursor is moved to a new line here.
    std::fputc('\n', stderr);
  }
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  return zu::ToUtf16(line);
}

// Splits at commas: "a,b" gives two entries and an empty text gives none. Nothing is trimmed or
// dropped, so "a,,b" gives three entries with an empty one in the middle.
std::vector<std::u16string> UuidList(const std::string& text) {
  std::vector<std::u16string> out;
  size_t start = 0;
  while (start <= text.size() && !text.empty()) {
    const size_t comma = text.find(',', start);
    // Without a further comma, the count computed from npos is far larger than what is left, and
    // substr stops at the end of the text.
    out.push_back(zu::ToUtf16(text.substr(start, comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// Exit code 2 is for input the command cannot use; Report gives 1 for a failed call.
int Usage(const std::string& why) {
  std::fprintf(stderr, "zu-fax: %s\n", why.c_str());
  return 2;
}

// An edit starts from a new record, not from the one on the device: fields not named on the
// command line go out with the record's defaults.
int Book(IVedraAddressBookInfo& info, const Writer& w) {
  if (w.verb == "-x") return Report("delete", info.DeleteAVedraAddressBook(w.wsUuid, nullptr));
  VedraAddressBook book;
  for (const auto& [name, value] : w.fields) {
    if (name == "AddressBookName") book.AddressBookName = zu::ToUtf16(value);
    else if (name == "AddressBookType") book.AddressBookType = zu::ToUtf16(value);
    else return Usage("no book field " + name);
  }
  // Read only after all fields were accepted, so nobody types a PIN for a command that then ends
  // in a usage error.
  if (w.bSecret) book.PIN = ReadSecret("PIN");
  if (w.verb == "-a") return Report("create", info.AddNewVedraAddressBookToDevice(book, nullptr));
  return Report("edit", info.EditAVedraAddressBook(w.wsUuid, book, nullptr));
}

int Contact(IVedraAddressBookInfo& info, const Writer& w) {
  if (w.verb == "-x") return Report("delete", info.DeleteAVedraAddressBookContactToDevice(w.wsUuid, nullptr));
  VedraAddressBookContact contact;
  for (const auto& [name, value] : w.fields) {
    const auto it = ContactTexts().find(name);
    if (it != ContactTexts().end()) {
      // Writes through the pointer to member, so a text field added to ContactTexts needs no code
      // here.
      contact.*(it->second) = zu::ToUtf16(value);
    } else if (name == "UseAuthenticationSettings" && (value == "true" || value == "false")) {
      contact.UseAuthenticationSettings = value == "true";
    } else if (name == "Port") {
      // The empty test is needed because strtoul turns "" into 0 with nothing left over. "80x"
      // stops at the x, and 70000 is above the limit; "-1" wraps to a huge value and is refused by
      // the same limit.
      char* end = nullptr;
      const unsigned long port = std::strtoul(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || port > 65535) return Usage("Port takes 0 to 65535");
      contact.Port = static_cast<DWORD>(port);
    } else {
      // UseAuthenticationSettings also arrives here when its value is neither true nor false,
      // hence the added hint.
      return Usage("no contact field " + name + (name == "UseAuthenticationSettings" ? " (true or false)" : ""));
    }
  }
  if (w.bSecret) contact.Password = ReadSecret("Password");
  if (w.verb == "-a") return Report("create", info.AddNewVedraAddressBookEntryToDevice(contact, nullptr));
  return Report("edit", info.EditAVedraAddressBookContactEntryToDevice(w.wsUuid, contact, nullptr));
}

// Some fields belong to one verb: AddressBookID and Members to -a, Add and Remove to -e. With the
// other verb they end in the usage error. "Members=u1,u2" makes two contacts that carry nothing
// but their UUID.
int Group(IVedraAddressBookInfo& info, const Writer& w) {
  if (w.verb == "-x") return Report("delete", info.DeleteAVedraAddressBookGroup(w.wsUuid, nullptr));
  VedraAddressBookGroup group;
  for (const auto& [name, value] : w.fields) {
    if (name == "Name") group.Name = zu::ToUtf16(value);
    else if (name == "Notes") group.Notes = zu::ToUtf16(value);
    else if (name == "AddressBookID" && w.verb == "-a") group.AddressBookID = zu::ToUtf16(value);
    else if (name == "Members" && w.verb == "-a")
      for (const auto& uuid : UuidList(value)) group.Contacts.emplace_back().UUID = uuid;
    else if (name == "Add" && w.verb == "-e") group.AddMembers = UuidList(value);
    else if (name == "Remove" && w.verb == "-e") group.RemoveMembers = UuidList(value);
    else return Usage("no group field " + name + " for " + w.verb);
  }
  if (w.verb == "-a") return Report("create", info.CreateNewVedraAddressBookGroup(u"", group, nullptr));
  return Report("edit", info.EditAVedraAddressBookGroup(w.wsUuid, group, nullptr));
}

int Books(IVedraAddressBookInfo& info) {
  std::vector<VedraAddressBook> books;
  const HRESULT hr = info.GetVEDRAAddressBookListFromDevice(&books);
  // Unlike Entries, a failure here prints no part of the list.
  if (FAILED(hr)) return Report("books", hr);
  std::printf("books: %zu\n", books.size());
  // The strings U8 returns live until printf has returned, so their c_str pointers are valid for
  // the call.
  for (const auto& b : books) std::printf("  %s \"%s\"\n", U8(b.UUID).c_str(), U8(b.AddressBookName).c_str());
  return 0;
}

// Shared by contacts of a book and members of a group, which differ only in indent and label.
void PrintContact(const char* indent, const char* kind, const VedraAddressBookContact& c) {
  std::printf("%s%s %s \"%s\" fax \"%s\" email \"%s\"\n", indent, kind, U8(c.UUID).c_str(), U8(c.Name).c_str(),
              U8(c.FaxNumber).c_str(), U8(c.EmailAddress).c_str());
}

int Entries(IVedraAddressBookInfo& info, const std::string& uuid) {
  std::vector<VedraAddressBookEntry> entries;
  const HRESULT hr = info.GetVEDRAAddressBookEntries(zu::ToUtf16(uuid), &entries, u"");
  // The entries read before a failure are shown too.
  std::printf("entries: %zu\n", entries.size());
  for (const auto& e : entries) {
    // IsGroup decides which half of the entry is read: Contact for a contact, Group for a group.
    if (!e.IsGroup) {
      PrintContact("  ", "contact", e.Contact);
      continue;
    }
    std::printf("  group %s \"%s\" type \"%s\" members %zu\n", U8(e.UUID).c_str(), U8(e.Name).c_str(),
                U8(e.AddressBookGroupType).c_str(), e.Group.Contacts.size());
    for (const auto& c : e.Group.Contacts) PrintContact("    ", "member", c);
  }
  // Report is called only on failure, so a good run has no result line after the list.
  return FAILED(hr) ? Report("entries", hr) : 0;
}

// Four queries on one interface, each with its own result line. A failed query does not stop the
// next, but any failure makes the exit code 1.
int Capabilities(CFaxService& service) {
  Held<IVedraAddressBookCapabilities> caps;
  HRESULT hr = service.GetVEDRAAddressBookCapabilities(&caps.p);
  if (FAILED(hr)) return Report("GetVEDRAAddressBookCapabilities", hr);
  DWORD dwType = 0;
  caps.p->GetCapabilitiesType(&dwType);
  std::printf("type=%u\n", dwType);
  int rc = 0;
  VedraAddressBooksCapInfo b;
  hr = caps.p->GetVedraAddressBookCapabilities(&b);
  // The values are printed even when the query failed; book.result tells how to read them.
  std::printf("book.result=0x%08X\nbook.UUID=%u\nbook.AddressBookName=%u\nbook.PIN=%u\nbook.AddressBookType=%u\n"
              "book.AddressBookNumberOfEntries=%u\nbook.SupportCustomAddressBook=%d\n",
              static_cast<unsigned>(hr), b.UUID, b.AddressBookName, b.PIN, b.AddressBookType,
              b.AddressBookNumberOfEntries, b.SupportCustomAddressBook ? 1 : 0);
  rc |= FAILED(hr);
  VedraAddressBookContactCapInfo c;
  hr = caps.p->GetVedraAddressBookContactCapabilities(&c);
  std::printf("contact.result=0x%08X\n", static_cast<unsigned>(hr));
  // The rows copy the numbers, so the table has to be built after the query has filled c. Password
  // is here a number from the capability record, not a secret.
  const std::pair<const char*, DWORD> contactRows[] = {
      {"AddressBookID", c.AddressBookID}, {"Name", c.Name}, {"EmailAddress", c.EmailAddress},
      {"FaxNumber", c.FaxNumber}, {"LastName", c.LastName}, {"FirstName", c.FirstName},
      {"PhoneNumber", c.PhoneNumber}, {"Organization", c.Organization}, {"OrganizationUnit", c.OrganizationUnit},
      {"City", c.City}, {"Country", c.Country}, {"AddressBookFolderType", c.AddressBookFolderType},
      {"UserName", c.UserName}, {"Password", c.Password}, {"DomainName", c.DomainName}, {"UNCPath", c.UNCPath},
      {"ServerName", c.ServerName}, {"Port", c.Port}, {"Notes", c.Notes}};
  for (const auto& [name, value] : contactRows) std::printf("contact.%s=%u\n", name, value);
  rc |= FAILED(hr);
  VedraAddressBookEntriesCapInfo e;
  hr = caps.p->GetVedraAddressBookEntriesCapabilities(&e);
  std::printf("entries.result=0x%08X\nentries.SupportEmail=%d\nentries.SupportFax=%d\nentries.SupportFolder=%d\n"
              "entries.SupportFTP=%d\nentries.TotalEntries=%u\n",
              static_cast<unsigned>(hr), e.SupportEmail, e.SupportFax, e.SupportFolder, e.SupportFTP, e.TotalEntries);
  rc |= FAILED(hr);
  VedraAddressBookGroupCapInfo g;
  hr = caps.p->GetVedraAddressBookGroupCapabilities(&g);
  std::printf("group.result=0x%08X\ngroup.Name=%u\ngroup.AddressBookID=%u\ngroup.AddressBookGroupType=%u\n"
              "group.Notes=%u\n",
              static_cast<unsigned>(hr), g.Name, g.AddressBookID, g.AddressBookGroupType, g.Notes);
  rc |= FAILED(hr);
  return rc ? 1 : 0;
}

int Run(CFaxService& service, const std::string& command, const std::vector<std::string>& operands) {
  // Handled first because it uses the capabilities interface and has no need of the address-book
  // one.
  if (command == "abcaps") return Capabilities(service);
  Held<IVedraAddressBookInfo> info;
  const HRESULT hr = service.GetVEDRAAddressBookInfo(&info.p);
  if (FAILED(hr)) return Report("GetVEDRAAddressBookInfo", hr);
  if (command == "books") return Books(*info.p);
  if (command == "entries") return Entries(*info.p, operands[0]);
  Writer w;
  ParseWriter(command, operands, w);
  if (command == "book") return Book(*info.p, w);
  if (command == "contact") return Contact(*info.p, w);
  // What is left is taken to be "group"; other words have to be stopped by IsAddressBookCommand.
  return Group(*info.p, w);
}

}  // namespace

bool IsAddressBookCommand(const std::string& word) {
  return word == "books" || word == "entries" || word == "book" || word == "contact" || word == "group" ||
         word == "abcaps";
}

// Needs no service, so a malformed command line can be refused before a session is opened. The
// parsed Writer is thrown away and Run parses again.
std::string CheckAddressBookOperands(const std::string& command, const std::vector<std::string>& operands) {
  if (command == "books" || command == "abcaps") return operands.empty() ? "" : command + " takes no arguments";
  if (command == "entries") return operands.size() == 1 ? "" : "entries takes the UUID of a book";
  Writer w;
  return ParseWriter(command, operands, w);
}

int AddressBook(CFaxService& service, const std::string& command, const std::vector<std::string>& operands) {
  HRESULT hr = service.OpenSession(nullptr, 0);
  if (FAILED(hr)) return Report("OpenSession", hr);
  // Run's holders dispose their interfaces before it returns, so they are gone when the session
  // closes. The session is closed whether or not the command succeeded.
  const int rc = Run(service, command, operands);
  service.CloseSession();
  return rc;
}

}  // namespace ZuFaxTool
