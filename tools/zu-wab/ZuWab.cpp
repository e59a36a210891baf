// zu-wab: lists, shows, adds and removes the entries of the Windows Address Book of $ZU_ROOT. Argument handling
// only; the store is platform/wab (WabStore.h).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/Utf.h"
#include "platform/wab/WabStore.h"

namespace {

// Turns a command line into one operation on the address book store and its result into text and
// an exit code. main picks the command by its first word and argument count; the handlers call the
// store and return the exit code. Field names and property tags are translated through one table,
// read forwards when an entry is added and backwards when it is shown. Results go to stdout and
// complaints to stderr, so a script can read an ID or a listing undisturbed.
constexpr const char* kUsage =
    "usage: zu-wab COMMAND ...\n"
    "  list                       one line per entry: ID, kind (person or list), display name\n"
    "  show ID                    every property of the entry, FIELD=VALUE\n"
    "  add [--list] FIELD=VALUE...  a new person (a distribution list with --list); prints its ID\n"
    "  remove ID                  delete the entry\n"
    "\n"
    "FIELD is one of display, title, first, last, email, homephone, homefax, company, businessphone,\n"
    "businessfax, primaryfax, or a property tag in hex (a PT_UNICODE tag such as 3A25001F).\n"
    "The book is kept in $ZU_ROOT/wab/entries, one file per entry.\n"
    "Exit code 0 on success; 1 when the command fails; 2 for an unknown command or wrong arguments.\n";

struct Field {
  const char* name;
  ULONG tag;
};
constexpr Field kFields[] = {
    {"display", PR_DISPLAY_NAME_W},        {"title", PR_DISPLAY_NAME_PREFIX_W},
    {"first", PR_GIVEN_NAME_W},            {"last", PR_SURNAME_W},
    {"email", PR_EMAIL_ADDRESS_W},         {"homephone", PR_HOME_TELEPHONE_NUMBER_W},
    {"homefax", PR_HOME_FAX_NUMBER_W},     {"company", PR_COMPANY_NAME_W},
    {"businessphone", PR_BUSINESS_TELEPHONE_NUMBER_W}, {"businessfax", PR_BUSINESS_FAX_NUMBER_W},
    {"primaryfax", PR_PRIMARY_FAX_NUMBER_W},
};

int Usage(const char* why) {
  if (why) std::fprintf(stderr, "zu-wab: %s\n", why);
  std::fputs(kUsage, stderr);
  return 2;
}

// Table names are tried first, then a tag of exactly eight hex digits. For 3A25001F the low half,
// 001F, is PT_UNICODE, so it is accepted; 3A250003 has another type and is refused, because Add
// stores text only. On false, tag is left as it was.
bool TagOf(const std::string& name, ULONG& tag) {
  for (const Field& f : kFields) {
    if (name == f.name) {
      tag = f.tag;
      return true;
    }
  }
  if (name.size() != 8) return false;
  char* end = nullptr;
  const unsigned long v = std::strtoul(name.c_str(), &end, 16);
  if (*end != '\0' || PROP_TYPE(static_cast<ULONG>(v)) != PT_UNICODE) return false;
  tag = static_cast<ULONG>(v);
  return true;
}

// Reverse of TagOf. A tag outside the table comes out as eight hex digits, a form TagOf takes back
// for text properties, so a line from show can be passed to add.
std::string NameOf(ULONG tag) {
  for (const Field& f : kFields)
    if (f.tag == tag) return f.name;
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(tag));
  return hex;
}

// One line: control characters would break the listing.
std::string Printable(const std::u16string& text) {
  std::string out;
  // The cast matters where char is signed: the bytes of a non-ASCII UTF-8 character would be
  // negative, compare below 0x20 and turn into blanks.
  for (char c : zu::ToUtf8(text)) out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  return out;
}

// Damaged entries are reported on stderr after the good ones and do not change the exit code,
// which stays 0.
int List() {
  std::vector<std::string> damaged;
  for (const zu::wab::Entry& e : zu::wab::ListEntries(&damaged))
    std::printf("%s %s %s\n", e.id.c_str(), e.ObjectType() == MAPI_DISTLIST ? "list" : "person",
                Printable(e.DisplayName()).c_str());
  for (const std::string& name : damaged) std::fprintf(stderr, "zu-wab: damaged entry %s\n", name.c_str());
  return 0;
}

int Show(const std::string& id) {
  zu::wab::Entry entry;
  if (!zu::wab::ReadEntry(id, entry)) {
    std::fprintf(stderr, "zu-wab: no entry %s\n", id.c_str());
    return 1;
  }
  std::printf("id=%s\nkind=%s\n", entry.id.c_str(), entry.ObjectType() == MAPI_DISTLIST ? "list" : "person");
  // Numeric properties such as the object type have no text to print; the kind line above already
  // covers that one.
  for (const auto& [tag, value] : entry.props)
    if (PROP_TYPE(tag) == PT_UNICODE) std::printf("%s=%s\n", NameOf(tag).c_str(), Printable(value.text).c_str());
  return 0;
}

// Nothing is stored until all arguments have been parsed, so a bad one returns 2 and leaves the
// book unchanged. A field given twice keeps its last value.
int Add(const std::vector<std::string>& args) {
  zu::wab::Entry entry;
  // A person by default; --list overwrites this wherever it stands among the arguments.
  entry.props[PR_OBJECT_TYPE].number = static_cast<LONG>(MAPI_MAILUSER);
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--list") {
      entry.props[PR_OBJECT_TYPE].number = static_cast<LONG>(MAPI_DISTLIST);
      continue;
    }
    // The first equals sign splits the argument, so email=a=b stores the value a=b.
    const size_t eq = args[i].find('=');
    ULONG tag = 0;
    if (eq == std::string::npos || !TagOf(args[i].substr(0, eq), tag))
      return Usage(("not FIELD=VALUE: " + args[i]).c_str());
    entry.props[tag].text = zu::ToUtf16(args[i].substr(eq + 1));
  }
  bool named = false;
  // Empty values are stored in props too, so counting properties would not do: "display=" alone
  // must still be refused.
  for (const auto& [tag, prop] : entry.props) named = named || (tag != PR_OBJECT_TYPE && !prop.text.empty());
  // An entry of no field is nobody: a list that shows a blank line and a contact that cannot be faxed.
  if (!named) return Usage("add needs at least one FIELD=VALUE with a value (e.g. display=\"Ann Lee\")");
  if (int err = zu::wab::WriteEntry(entry)) {
    std::fprintf(stderr, "zu-wab: cannot write the entry: %s\n", std::strerror(err));
    return 1;
  }
  // The ID is read after the write because nothing here sets it beforehand.
  std::printf("%s\n", entry.id.c_str());
  return 0;
}

int Remove(const std::string& id) {
  if (int err = zu::wab::RemoveEntry(id)) {
    std::fprintf(stderr, "zu-wab: cannot remove %s: %s\n", id.c_str(),
                 err == ENOENT ? "no such entry" : std::strerror(err));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage(nullptr);
  const std::string& command = args[0];
  if (command == "--help" || command == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (command == "list" && args.size() == 1) return List();
  if (command == "show" && args.size() == 2) return Show(args[1]);
  // Add gets any argument count and checks the fields itself, so a bare "add" is answered with its
  // own message instead of the general one below.
  if (command == "add" && args.size() >= 1) return Add(args);
  if (command == "remove" && args.size() == 2) return Remove(args[1]);
  return Usage(("unknown command or wrong arguments: " + command).c_str());
}
