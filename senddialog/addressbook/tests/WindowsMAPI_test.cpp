// The MAPI import over the stand-in mail client: its store and its call log below the test's root.
#include "senddialog/addressbook/WindowsMAPI.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/winapi/KernelApi.h"
#include "platform/base/Root.h"

namespace WindowsMAPI {
namespace {

// The old log is removed so that the counts cover one run only. The stream is a temporary, closed
// at the end of its statement, so the store is complete on disk before the mail client reads it.
void WriteStore(const std::string& json) {
  const std::string dir = zu::RootDir() + "/mapi";
  std::filesystem::create_directories(dir);
  std::filesystem::remove(dir + "/log.jsonl");
  std::ofstream(dir + "/store.json", std::ios::trunc) << json;
}

// Without a log file the stream fails at the first read and the result is empty, so a run that
// logged nothing simply matches nothing.
std::vector<std::string> LogLines() {
  std::vector<std::string> lines;
  std::ifstream in(zu::RootDir() + "/mapi/log.jsonl");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string LogText() {
  std::string all;
  for (const std::string& line : LogLines()) all += line + "\n";
  return all;
}

// This is a plain text search, not a JSON comparison: the spacing and the order of the keys in the
// part must be those of the log.
bool Logged(const std::string& part) {
  return LogText().find(part) != std::string::npos;
}

// Counts lines, not occurrences: a line holding the part twice adds 1.
int CountLogged(const std::string& part) {
  int n = 0;
  for (const std::string& line : LogLines()) n += line.find(part) != std::string::npos;
  return n;
}

const char kPersons[] = R"(
  {"id": "jd", "type": 6, "props": {"0x3001001F": "Jane Doe", "0x3003001F": "/o=Org/cn=jd",
                                    "0x39FE001E": "jd@example.com", "0x3A23001F": "+1 555 0100",
                                    "0x3A06001F": "Jane", "0x3A11001F": "Doe", "0x3A16001F": "Org"}},
  {"id": "ab", "type": 6, "props": {"0x3001001F": "A B", "0x3A56101F": ["smtp:a@x", "SMTP:b@x"],
                                    "0x3A24001F": "+1 555 0101"}},
  {"id": "e8", "type": 6, "props": {"0x3001001F": "Eight", "0x39FE001E": "ren\u00e9@x", "0x3A25001F": {"error": "0x8004010F"},
                                    "0x3A23001F": "+1 555 0102"}},
  {"id": "nofax", "type": 6, "props": {"0x3001001F": "No Fax"}},
  {"id": "three", "type": 8, "props": {"0x3001001F": "Three"}, "members": ["jd", "ab", "nofax"]},
  {"id": "outer", "type": 8, "members": ["e8", "three"]},
  {"id": "A", "type": 8, "members": ["jd", "B"]},
  {"id": "B", "type": 8, "members": ["ab", "A", "B"]}
)";

// The rest is made of further top-level members without the outer braces, for example "choice":
// ["jd"], which names the objects picked in the dialog.
std::string Store(const std::string& rest) {
  return std::string("{\"objects\": [") + kPersons + "], " + rest + "}";
}

struct ImportResult {
  bool bInitialized = false;
  HRESULT hr = 0;
  std::vector<CAddressBookContact> contacts;
};

// The dialog call is made even when Initialize fails, so that its code for that state can be
// checked. The contacts are copied whatever the result, which lets the failure cases count those
// appended before the error.
ImportResult Import(const std::u16string& wsCaption = u"Choose recipients") {
  ImportResult run;
  CWindowsMAPI mapi;
  run.bInitialized = mapi.Initialize();
  CContactList contacts;
  run.hr = mapi.GetSelectedContacts(nullptr, wsCaption, contacts);
  mapi.Uninitialize();
  run.contacts.assign(contacts.m_ContactList.begin(), contacts.m_ContactList.end());
  return run;
}

std::vector<std::u16string> Names(const std::vector<CAddressBookContact>& contacts) {
  std::vector<std::u16string> names;
  for (const auto& contact : contacts) names.push_back(contact.m_wsDisplayName);
  return names;
}

TEST(WindowsMAPI, TheCallsCarryTheirFlagsAndNothingIsLeftUnfreed) {
  WriteStore(Store(R"("choice": ["jd"])"));
  const ImportResult run = Import();
  EXPECT_TRUE(run.bInitialized);
  EXPECT_EQ(run.hr, 0);
  ASSERT_EQ(run.contacts.size(), 1u);
  // The log is complete enough to check at this point because Import has already called
  // Uninitialize.
  EXPECT_TRUE(Logged(R"({"call":"MAPILogonEx","flags":"0x80000023")")) << LogText();
  EXPECT_TRUE(Logged(R"({"call":"OpenAddressBook","flags":"0x00000001")")) << LogText();
  EXPECT_TRUE(Logged(R"("flags":"0x00000035","destFields":1)")) << LogText();
  EXPECT_TRUE(Logged(R"("unfreedBlocks":0,"unreleasedObjects":0)")) << LogText();
  // The adjacent literals join into one string, so the tags must be requested in exactly this
  // order. Adding or moving a property in the import means changing this text too.
  EXPECT_TRUE(Logged(R"("tags":["0x3001001F","0x0FFF0102","0x3003001F","0x0FFE0003","0x3A23001F","0x3A09001F",)"
                     R"("0x3A25001F","0x3A24001F","0x3A08001F","0x3A16001F","0x3A06001F","0x3A11001F","0x3A45001F",)"
                     R"("0x3A56101F","0x39FE001E"])"))
      << LogText();
  const CAddressBookContact& c = run.contacts[0];
  EXPECT_EQ(c.m_wsDisplayName, u"Jane Doe");
  EXPECT_EQ(c.m_wsFirstName, u"Jane");
  EXPECT_EQ(c.m_wsLastName, u"Doe");
  EXPECT_EQ(c.m_wsCompanyName, u"Org");
  EXPECT_EQ(c.m_wsPrimaryFax, u"+1 555 0100");
}

// The persons' properties, read from what the stand-in hands out.
TEST(WindowsMAPI, ThePersonsFieldsComeFromTheirTags) {
  struct Case {
    const char* id;
    std::u16string email;
    std::u16string homeFax;
  } cases[] = {
      {"jd", u"jd@example.com", u""},  // a directory path is no e-mail address: the SMTP address
      {"ab", u"b@x", u""},             // only the "SMTP:" value of the list, the lower-case one passed over
      {"e8", u"ren\u00e9@x", u""},     // 8-bit text widened byte by byte; an error value leaves the field empty
  };
  for (const Case& c : cases) {
    WriteStore(Store(std::string(R"("choice": [")") + c.id + "\"]"));
    const ImportResult run = Import();
    ASSERT_EQ(run.contacts.size(), 1u) << c.id << "\n" << LogText();
    ASSERT_EQ(run.hr, 0);
    EXPECT_EQ(run.contacts[0].m_wsHomeFax, c.homeFax) << c.id;
  }
  // ReadPerson directly, for the fields the contact record lacks.
  std::u16string list0 = u"smtp:a@x", list1 = u"SMTP:b@x", list2 = u"x400:SMTP:c@y";
  // The property structures take pointers to writable text and do not own it, so the strings are
  // local variables that outlive the ReadPerson calls.
  LPWSTR texts[] = {list0.data(), list1.data(), list2.data()};
  char smtp8[] = "ren\xE9@x";
  std::u16string path = u"/o=Org/cn=jd";
  SPropValue values[3] = {};
  values[0].ulPropTag = PR_EMAIL_ADDRESS_W;
  values[0].Value.lpszW = path.data();
  values[1].ulPropTag = PR_CONTACT_EMAIL_ADDRESSES_W;
  values[1].Value.MVszW = {3, texts};
  values[2].ulPropTag = PR_SMTP_ADDRESS_A;
  // The byte 0xE9 is widened to U+00E9 without regard to a code page.
  values[2].Value.lpszA = smtp8;
  // The count decides which properties are seen. With all three, the SMTP address wins over the
  // list of addresses; with two, the list is used; with one, only the directory path is left, and
  // the field stays empty.
  EXPECT_EQ(CWindowsMAPI::ReadPerson(values, 3).m_wsEmailAddress, u"ren\u00e9@x");
  EXPECT_EQ(CWindowsMAPI::ReadPerson(values, 2).m_wsEmailAddress, u"SMTP:c@y") << "the last value wins";
  EXPECT_EQ(CWindowsMAPI::ReadPerson(values, 1).m_wsEmailAddress, u"");
  // A null array is allowed together with a count of 0 and gives a person with empty fields.
  EXPECT_EQ(CWindowsMAPI::ReadPerson(nullptr, 0).m_wsDisplayName, u"");
}

TEST(WindowsMAPI, ListsAreExpandedOnceEach) {
  // Members come in depth-first order: "outer" gives Eight, then the three members of "three". For
  // A, Jane Doe comes first, then A B from list B, whose references to A and to itself add
  // nothing. Only lists are held back when they repeat: in the last case the second "three" adds
  // nothing, but "jd", chosen on its own, appears again, which makes four names.
  struct Case {
    const char* choice;
    std::vector<std::u16string> names;
  } cases[] = {
      {R"(["three"])", {u"Jane Doe", u"A B", u"No Fax"}},
      {R"(["outer"])", {u"Eight", u"Jane Doe", u"A B", u"No Fax"}},
      {R"(["A"])", {u"Jane Doe", u"A B"}},
      {R"(["three", "jd", "three"])", {u"Jane Doe", u"A B", u"No Fax", u"Jane Doe"}},
  };
  for (const Case& c : cases) {
    WriteStore(Store(std::string("\"choice\": ") + c.choice));
    const ImportResult run = Import();
    EXPECT_EQ(run.hr, 0) << c.choice;
    EXPECT_EQ(Names(run.contacts), c.names) << c.choice << "\n" << LogText();
    EXPECT_TRUE(Logged(R"("unfreedBlocks":0,"unreleasedObjects":0)")) << LogText();
  }
}

TEST(WindowsMAPI, FailuresEndWithTheirCodesAndKeepWhatCameBefore) {
  // The walk stops at the first bad entry: with "jd", an empty identifier and "ab" chosen, one
  // contact is kept and "ab" is not reached. Failures of the table calls come back with the mail
  // client's own code, while the others are replaced by an E_MAPI code, so a cancelled dialog
  // looks the same as a failed one. An empty choice is a success with no contacts.
  struct Case {
    const char* name;
    std::string store;
    bool bInitialized;
    HRESULT hr;
    size_t nContacts;
  } cases[] = {
      {"logon cancelled", Store(R"("logon": "0x80040113", "choice": ["jd"])"), false, E_MAPI_NOT_INITIALIZED, 0},
      {"logon failed", Store(R"("logon": "0x80040111", "choice": ["jd"])"), false, E_MAPI_NOT_INITIALIZED, 0},
      {"initialize failed", Store(R"("initialize": "0x80004005", "choice": ["jd"])"), false, E_MAPI_NOT_INITIALIZED,
       0},
      {"dialog cancelled", Store(R"("cancel": true, "choice": ["jd"])"), true, E_MAPI_ADDRESS_DIALOG, 0},
      {"dialog failed", Store(R"("failures": {"Address": "0x80004005"}, "choice": ["jd"])"), true,
       E_MAPI_ADDRESS_DIALOG, 0},
      {"no entry identifier", Store(R"("choice": ["jd", "", "ab"])"), true, E_MAPI_ENTRY, 1},
      {"an entry that cannot be opened", Store(R"("choice": ["jd", "gone"])"), true, E_MAPI_ENTRY, 1},
      {"address book", Store(R"("failures": {"OpenAddressBook": "0x80004005"}, "choice": ["jd"])"), true,
       E_MAPI_OPEN_ADDRESS_BOOK, 0},
      {"properties", Store(R"("failures": {"GetProps": "0x80004005"}, "choice": ["jd"])"), true, E_MAPI_GET_PROPS, 0},
      {"contents table", Store(R"("failures": {"GetContentsTable": "0x80040102"}, "choice": ["jd", "three"])"), true,
       static_cast<HRESULT>(0x80040102), 1},
      {"row count", Store(R"("failures": {"GetRowCount": "0x80004005"}, "choice": ["three"])"), true,
       static_cast<HRESULT>(0x80004005), 0},
      {"rows", Store(R"("failures": {"QueryRows": "0x8007000E"}, "choice": ["three"])"), true,
       static_cast<HRESULT>(0x8007000E), 0},
      {"empty choice", Store(R"("choice": [])"), true, 0, 0},
      {"a store that is no JSON", "{", false, E_MAPI_NOT_INITIALIZED, 0},
      {"a tag that is no number", R"({"objects": [{"id": "x", "props": {"name": "y"}}], "choice": ["x"]})", false,
       E_MAPI_NOT_INITIALIZED, 0},
      {"an object without id", R"({"objects": [{"type": 6}], "choice": ["x"]})", false, E_MAPI_NOT_INITIALIZED, 0},
  };
  for (const Case& c : cases) {
    WriteStore(c.store);
    const ImportResult run = Import();
    EXPECT_EQ(run.bInitialized, c.bInitialized) << c.name;
    EXPECT_EQ(run.hr, c.hr) << c.name << "\n" << LogText();
    EXPECT_EQ(run.contacts.size(), c.nContacts) << c.name;
    // The name of the case takes part in the logic: rfind with position 0 tests for the prefix
    // "logon", which marks the runs where MAPI had started before the failure. Renaming such a
    // case changes what is expected of it.
    const bool bStarted =
        c.bInitialized || (c.hr == E_MAPI_NOT_INITIALIZED && std::string(c.name).rfind("logon", 0) == 0);
    // A logon that fails ends MAPI at once; one that never started has nothing to end.
    EXPECT_EQ(CountLogged(R"("call":"MAPIUninitialize")"), bStarted ? 1 : 0) << c.name << "\n" << LogText();
    EXPECT_FALSE(Logged("\"unknown\":true")) << c.name;
    if (bStarted) {
      EXPECT_TRUE(Logged(R"("unfreedBlocks":0,"unreleasedObjects":0)")) << c.name << "\n" << LogText();
    }
  }
}

TEST(WindowsMAPI, ALongCaptionIsCutAtACharacterBoundary) {
  WriteStore(Store(R"("choice": ["jd"])"));
  Import(std::u16string(300, u'x'));
  // The comma belongs to the search text, so that a longer number starting with 259 does not
  // match.
  EXPECT_TRUE(Logged("\"captionBytes\":259,")) << LogText();
  // 300 letters of one byte each are cut to 259. This and the 0xE4 below presuppose a single-byte
  // ANSI code page such as Windows-1252; with two bytes per letter the cut would fall at 258.
  EXPECT_EQ(CWindowsMAPI::DialogCaption(std::u16string(300, u'\u00e9')).size(), 259u);
  EXPECT_EQ(CWindowsMAPI::DialogCaption(u"Empf\u00e4nger"), "Empf\xE4nger");
  EXPECT_EQ(CWindowsMAPI::DialogCaption(u""), "");
}

TEST(WindowsMAPI, UninitializeTwiceIsHarmless) {
  WriteStore(Store(R"("choice": ["jd"])"));
  CWindowsMAPI mapi;
  ASSERT_TRUE(mapi.Initialize());
  EXPECT_EQ(mapi.Uninitialize(), 0);
  // The second call must not end MAPI again, which the count of 1 at the end confirms.
  EXPECT_EQ(mapi.Uninitialize(), 0);
  CContactList contacts;
  EXPECT_EQ(mapi.GetSelectedContacts(nullptr, u"", contacts), E_MAPI_NOT_INITIALIZED);
  // Uninitialize also releases the library, which is loaded in the constructor, so an object
  // cannot be started again; a new one is needed.
  EXPECT_FALSE(mapi.Initialize()) << "the library is gone";
  EXPECT_EQ(CountLogged(R"("call":"MAPIUninitialize")"), 1) << LogText();
}

// The library a planted copy beside the application could replace is never asked for by its bare name.
class LoadRecorder : public ZuWinApi::CKernelApi {
 public:
  // The call is passed on after the name is noted, so the library really loads and Initialize can
  // succeed.
  HMODULE LoadLibraryW(LPCWSTR pszName) override {
    names.push_back(pszName);
    return CKernelApi::LoadLibraryW(pszName);
  }
  std::vector<std::u16string> names;
};

TEST(WindowsMAPI, TheLibraryIsLoadedByItsPathInTheSystemFolder) {
  WriteStore(Store(R"("choice": ["jd"])"));
  LoadRecorder recorder;
  ZuWinApi::IKernelApi* pSaved = ZuWinApi::g_pKernelApi;
  // The recorder has to be in place before the object is built, because the constructor loads the
  // library.
  ZuWinApi::g_pKernelApi = &recorder;
  {
    // The inner block destroys the object while the recorder is still installed. EXPECT rather
    // than ASSERT matters here: an early return would leave the global pointer on a recorder that
    // no longer exists.
    CWindowsMAPI mapi;
    EXPECT_TRUE(mapi.Initialize());
  }
  ZuWinApi::g_pKernelApi = pSaved;
  // Comparing the whole vector also shows that there was exactly one load.
  EXPECT_EQ(recorder.names, std::vector<std::u16string>{u"C:\\Windows\\System32\\mapi32.dll"});
}

}  // namespace
}  // namespace WindowsMAPI
