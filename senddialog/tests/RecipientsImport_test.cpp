// The recipients page's import (action 21): the persons chosen in the mail client's address dialog, lists
// expanded, that have a fax number join the Windows Address Book and the fax-contact list is sent again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/Root.h"
#include "senddialog/tests/RecipientsTestSupport.h"

namespace ZuDovecastBusinessLogicLib {
namespace {

using dialogtest::Joined;
using rptest::Applied;
using rptest::Segment;
using rptest::Touched;

// Jane's address is a directory path beside an SMTP address; Bo has only an address list; Eve's 8-bit address has
// an é and her home fax is an error value; Nils has no fax number. "three" holds Jane, Bo and Nils, "outer" Eve
// and "three"; A holds Jane and B, B holds Bo, A and itself.
const char kObjects[] = R"({"objects": [
  {"id": "jd", "type": 6, "props": {"0x3001001F": "Jane Doe", "0x3003001F": "/o=Org/cn=jd",
     "0x39FE001E": "jd@example.com", "0x3A23001F": "555-0100", "0x3A06001F": "Jane", "0x3A11001F": "Doe"}},
  {"id": "bo", "type": 6, "props": {"0x3001001F": "Bo", "0x3A11001F": "Bo", "0x3A16001F": "Bo AB",
     "0x3A56101F": ["smtp:a@x", "SMTP:b@x"], "0x3A24001F": "555-0101"}},
  {"id": "eve", "type": 6, "props": {"0x3001001F": "Eve", "0x3A11001F": "Eve", "0x39FE001E": "\u00e9ve@x",
     "0x3A25001F": {"error": "0x8004010F"}, "0x3A23001F": "555-0102"}},
  {"id": "nils", "type": 6, "props": {"0x3001001F": "Nils", "0x3A11001F": "Nils", "0x3A08001F": "555-0199"}},
  {"id": "three", "type": 8, "members": ["jd", "bo", "nils"]},
  {"id": "outer", "type": 8, "members": ["eve", "three"]},
  {"id": "A", "type": 8, "members": ["jd", "B"]},
  {"id": "B", "type": 8, "members": ["bo", "A", "B"]}
], )";

// The tests script a MAPI store as JSON under the root directory, run the import, and read the
// outcome from the address book, the dialog state and the MAPI call log beside the store.
class RecipientsImportTest : public rptest::RecipientsTest {
 protected:
  void SetUp() override {
    RecipientsTest::SetUp();
    // The base SetUp deletes the Software\Clients key, so the mail client has to be registered
    // after it; the other way round it would be wiped again.
    AddMailClientWithMapi();
  }
  // kObjects ends inside an open JSON object, after a comma, so rest must be one or more complete
  // members without a trailing comma. The rest "choice": ["three"] gives {"objects": [...],
  // "choice": ["three"]}; an empty rest would leave the comma dangling.
  static void WriteStore(const std::string& rest) {
    const std::string dir = zu::RootDir() + "/mapi";
    std::filesystem::create_directories(dir);
    // Lines logged for an earlier case could otherwise satisfy a later search of the log.
    std::filesystem::remove(dir + "/log.jsonl");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before an import can read it.
    std::ofstream(dir + "/store.json", std::ios::trunc) << kObjects << rest << "}";
  }
  static std::string MapiLog() {
    std::ifstream in(zu::RootDir() + "/mapi/log.jsonl");
    std::string all, line;
    while (std::getline(in, line)) all += line + "\n";
    return all;
  }
  // A plain substring search in the raw text, so key order and spacing in the expected JSON have
  // to match the log exactly. Without a log file it finds nothing.
  static bool Logged(const std::string& part) { return MapiLog().find(part) != std::string::npos; }
  // The book's persons: display name, e-mail address and the three fax numbers.
  static std::vector<std::string> People() {
    std::vector<std::string> out;
    for (const zu::wab::Entry& e : zu::wab::ListEntries()) {
      std::string person = zu::ToUtf8(e.DisplayName());
      // The tag order is the order between the bars: Bo|b@x||555-0101 has an empty home fax. An
      // imported person shows an empty text there, while Book() shows <absent> for a person added
      // without the property.
      for (ULONG tag : {PR_EMAIL_ADDRESS_W, PR_HOME_FAX_NUMBER_W, PR_BUSINESS_FAX_NUMBER_W})
        person += "|" + zu::ToUtf8(Text(e, tag));
      out.push_back(person);
    }
    return out;
  }
  // Building the page with action 18 already sends the list, so the note stands between the two
  // actions and Segment drops what came before it. Otherwise the list would look sent even when
  // the import sends nothing.
  std::vector<std::string> Import(dialogtest::DialogRun<rptest::Mediator>& run) {
    return Segment(RunWith(run, "exe HandleAction 18 18 ; note import ; exe HandleAction 21 18"), "import");
  }
};

TEST_F(RecipientsImportTest, ThePersonsWithAFaxNumberJoinTheBookAndTheListIsSentAgain) {
  struct Case {
    const char* name;
    const char* choice;
    // The names are built from surname and given name (Doe, Jane), not taken from the display name
    // Jane Doe. Of Bo's two addresses the one with the upper-case SMTP prefix, the mark of the
    // primary address, wins.
    std::vector<std::string> people;
  } cases[] = {
      {"a list of three, one without a fax number",
       R"(["three"])",
       {"Bo|b@x||555-0101", "Doe, Jane|jd@example.com|555-0100|"}},
      {"a list inside a list",
       R"(["outer"])",
       {"Bo|b@x||555-0101", "Doe, Jane|jd@example.com|555-0100|", "Eve|\u00e9ve@x|555-0102|"}},
      {"A holding B holding A: each once", R"(["A"])", {"Bo|b@x||555-0101", "Doe, Jane|jd@example.com|555-0100|"}},
  };
  for (const Case& c : cases) {
    // The fixture empties the book once per test, not per case: Eve from the second case would
    // still be there in the third.
    for (const zu::wab::Entry& e : zu::wab::ListEntries()) zu::wab::RemoveEntry(e.id);
    WriteStore(std::string("\"choice\": ") + c.choice);
    dialogtest::DialogRun<rptest::Mediator> run;
    const auto import = Import(run);
    // A primary number fills the home fax of a person without a company, the business fax of one with.
    EXPECT_EQ(People(), c.people) << c.name;
    EXPECT_NE(Applied(import, 28025).find("Doe, Jane"), std::string::npos) << c.name << "\n" << Joined(import);
    // Everyone imported here ends up with one fax number, so contacts and persons are equally
    // many.
    EXPECT_EQ(run.State().m_FaxContactList.m_Contacts.size(), c.people.size()) << c.name;
    const std::string log = MapiLog();
    EXPECT_NE(log.find(R"({"call":"MAPILogonEx","flags":"0x80000023")"), std::string::npos) << c.name << "\n" << log;
    EXPECT_NE(log.find(R"({"call":"OpenAddressBook","flags":"0x00000001")"), std::string::npos) << log;
    // The caption has 30 characters and is logged as 30 bytes, so it reaches the address dialog as
    // 8-bit text.
    EXPECT_NE(log.find(R"("flags":"0x00000035","destFields":1,"captionBytes":30,)"
                       R"("caption":"Select the contacts to import.")"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(R"("unfreedBlocks":0,"unreleasedObjects":0)"), std::string::npos) << c.name << "\n" << log;
  }
}

TEST_F(RecipientsImportTest, AFailedOrEmptyImportChangesNothing) {
  // With a person already there, the checks can tell an untouched book from one emptied by a
  // failure. This person is also the one contact expected in the state.
  AddPerson({{PR_DISPLAY_NAME_W, u"Old, One"}, {PR_SURNAME_W, u"Old"}, {PR_HOME_FAX_NUMBER_W, u"555-0000"}});
  struct Case {
    const char* name;
    const char* store;
    // False just where initialising itself fails: then no MAPIUninitialize may be logged, while
    // the other failures, even a cancelled logon, still have to be paired with one.
    bool bStarted;
  } cases[] = {
      {"logon cancelled", R"("logon": "0x80040113", "choice": ["jd"])", true},
      {"MAPI not initialised", R"("initialize": "0x80004005", "choice": ["jd"])", false},
      {"address dialog cancelled", R"("cancel": true, "choice": ["jd"])", true},
      {"address book not opened", R"("failures": {"OpenAddressBook": "0x80004005"}, "choice": ["jd"])", true},
      {"an entry without PR_ENTRYID after a good one", R"("choice": ["jd", ""])", true},
      {"a list whose rows cannot be read", R"("failures": {"QueryRows": "0x8007000E"}, "choice": ["three"])", true},
      {"nobody chosen", R"("choice": [])", true},
      {"only a person without a fax number", R"("choice": ["nils"])", true},
  };
  for (const Case& c : cases) {
    WriteStore(c.store);
    dialogtest::DialogRun<rptest::Mediator> run;
    const auto import = Import(run);
    // With jd chosen before the entry without an identifier, this shows that the import is all or
    // nothing: Jane is readable and has a fax number, yet she is not added.
    EXPECT_EQ(Book(), std::vector<std::string>{"Old, One|555-0000|<absent>"}) << c.name;
    EXPECT_FALSE(Touched(import, 28025)) << c.name << ": the list is not sent again\n" << Joined(import);
    EXPECT_EQ(run.State().m_FaxContactList.m_Contacts.size(), 1u) << c.name;
    EXPECT_EQ(Logged(R"({"call":"MAPIUninitialize")"), c.bStarted) << c.name << "\n" << MapiLog();
    if (c.bStarted) {
      EXPECT_TRUE(Logged(R"("unfreedBlocks":0,"unreleasedObjects":0)")) << c.name << "\n" << MapiLog();
    }
  }
}

TEST_F(RecipientsImportTest, TheStateImportsWithoutAPageAndAnswersByWhatWasAdded) {
  WriteStore(R"("choice": ["eve", "nils"])");
  CDovecastDialogState state;
  state.Init(0x0409);
  ASSERT_TRUE(state.ImportMAPIContacts(nullptr, std::u16string(300, u'x')));
  // The 300 characters come out as 259 bytes: a longer caption is cut, not refused.
  EXPECT_TRUE(Logged(R"("captionBytes":259,)")) << MapiLog();
  // Makes sure a window was logged at all; the negative check that follows would also pass on an
  // empty log.
  EXPECT_TRUE(Logged(R"("window":"0x)")) << MapiLog();
  EXPECT_FALSE(Logged(R"("window":"0x00000000")")) << "the desktop stands in for a missing parent\n" << MapiLog();
  // Asserted rather than expected, because front() on an empty container is undefined. Nils is
  // left out for want of a fax number, yet one added person is enough for the answer true.
  ASSERT_EQ(state.m_FaxContactList.m_Contacts.size(), 1u);
  EXPECT_EQ(state.m_FaxContactList.m_Contacts.front().m_wsDisplayName, u"Eve");
  EXPECT_EQ(state.m_FaxContactList.m_Contacts.front().m_wsHomeFax, u"555-0102");
  // The same state goes on, so Eve's contact has to survive the cancelled import, which answers
  // false.
  WriteStore(R"("cancel": true, "choice": ["jd"])");
  EXPECT_FALSE(state.ImportMAPIContacts(nullptr, u"Again"));
  EXPECT_EQ(state.m_FaxContactList.m_Contacts.size(), 1u);
}

}  // namespace
}  // namespace ZuDovecastBusinessLogicLib
