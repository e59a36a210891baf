// The recipients page's speed dials through the scripted library: Add and Save run as commands on the
// mediator's command thread and end in the page's normal mode; Remove asks, then deletes in reverse order; the
// fax-contacts list removes from the Windows Address Book and never reaches the device.
#include <gtest/gtest.h>

#include <fstream>

#include "faxservice/testing/ScriptedFaxService.h"
#include "senddialog/tests/RecipientsTestSupport.h"
#include "senddialog/tests/SpeedDialFakes.h"

namespace {

using rptest::Applied;
using rptest::Raised;
using rptest::Segment;
using speeddialtest::FakeBooks;
using speeddialtest::FaxPhoneBookEntryInfo;
using speeddialtest::kHttp;
using speeddialtest::SpeedDialMediator;
using ZuDovecastBusinessLogicLib::CFaxContact;
using Keys = std::vector<std::u16string>;
using Lines = std::vector<std::string>;

const std::string kOpenSpeedDials =
    "exe HandleAction 18 18 ; input 18 28024 0 \"Fax Phonebook\" ; exe HandleAction 31 18 ; ";

std::u16string Wide(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

std::vector<FaxPhoneBookEntryInfo> PhoneBook(std::initializer_list<DWORD> ids) {
  std::vector<FaxPhoneBookEntryInfo> book;
  for (DWORD id : ids)
    book.push_back({id, Wide("Entry " + std::to_string(id)), Wide("555-010" + std::to_string(id)), false, {}});
  return book;
}

// The recipients tests' address book and library script, with a mediator whose speed dials are in memory.
class SpeedDialPageTest : public rptest::RecipientsTest {
 protected:
  using Run_t = dialogtest::DialogRun<SpeedDialMediator>;
  Lines RunOn(Run_t& run, const std::string& steps) {
    std::remove(m_ui.LogPath().c_str());
    m_ui.Write(rptest::PageControls() + "on Call id=1 do " + steps + "\n");
    EXPECT_EQ(run.Run(), 0u);
    return m_ui.Lines();
  }
  Lines Run(const std::string& steps) { return RunOn(m_speedRun, steps); }
  FakeBooks& Books() { return m_speedRun.Mediator().books; }
  ZuDovecastBusinessLogicLib::CDovecastDialogState& State() { return m_speedRun.State(); }

  ZuDeviceModel::testing::CFaxServiceScript m_script;
  ZuDeviceModel::testing::CScriptedFaxServiceInstall m_install{m_script};
  Run_t m_speedRun;
};

TEST_F(SpeedDialPageTest, AnAddRunsOnTheCommandThreadAndEndsInNormalMode) {
  struct Case {
    const char* name;
    std::vector<FaxPhoneBookEntryInfo> book;
    std::vector<HRESULT> addAnswers;
    Lines ops;
    Lines raised;
    bool limitMessage;
  } cases[] = {
      {"a free number",
       PhoneBook({1, 2, 4}),
       {},
       {"get", "add 3", "get"},
       {"Action 17 id 28010", "Action 20 id 28010", "Action 38 id 28010", "Action 16 id 28112"},
       false},
      {"the device full while the list shows 1, 2, 4",
       PhoneBook({1, 2, 4}),
       {kHttp(409), kHttp(409), kHttp(409)},
       {"get", "add 3", "add 4", "add 5", "get"},
       {"Action 17 id 28010", "Action 20 id 28010", "Action 38 id 28010", "Action 108 id 28010"},
       true},
      {"the list full",
       PhoneBook({1, 2, 3, 4, 5}),
       {},
       {"get"},
       {"Action 17 id 28010", "Action 20 id 28010", "Action 38 id 28010", "Action 108 id 28010"},
       true},
  };
  for (const Case& c : cases) {
    Run_t run;
    FakeBooks& books = run.Mediator().books;
    books.phoneBook = c.book;
    books.Answer("add", c.addAnswers);
    const Lines lines = RunOn(run, kOpenSpeedDials +
                                       "input 18 28013 0 Lab ; input 18 28015 0 555-0100 ; note add ; "
                                       "exe HandleAction 19 18 ; wait Action action=38");
    const Lines add = Segment(lines, "add");
    EXPECT_EQ(Raised(add), c.raised) << c.name;
    EXPECT_EQ(books.Ops(), c.ops) << c.name;
    EXPECT_EQ(run.State().m_nEditState, 0u) << c.name;
    EXPECT_EQ(Applied(add, 28017), R"(0=["Add Contact"])") << c.name << ": the page is back in normal mode";
    if (c.limitMessage) {
      EXPECT_EQ(Applied(add, 28091), R"(0=["Add Contact"])") << c.name;
      EXPECT_EQ(Applied(add, 28092), R"(0=["You have reached the maximum number of Fax Phonebook entries."])")
          << c.name;
    } else {
      EXPECT_EQ(run.State().m_SpeedDialList.m_Contacts.size(), 4u) << c.name << ": the device's list read again";
    }
  }
}

TEST_F(SpeedDialPageTest, ASaveSendsTheEditedEntrysOwnNumber) {
  Books().phoneBook = PhoneBook({1, 2, 4});
  const Lines lines = Run(kOpenSpeedDials +
                          "input 18 28025 1 2 ; exe HandleAction 22 18 ; clear 18 28013 0 ; "
                          "clear 18 28015 0 ; input 18 28013 0 Lab ; input 18 28015 0 555-0199 ; note save ; "
                          "exe HandleAction 19 18 ; wait Action action=38");
  EXPECT_EQ(Books().Ops(), (std::vector<std::string>{"get", "edit 4", "get"}));
  ASSERT_EQ(Books().phoneBook.size(), 3u);
  EXPECT_EQ(Books().phoneBook[2].PhoneNumber, u"555-0199");
  EXPECT_EQ(Raised(Segment(lines, "save")),
            (Lines{"Action 17 id 28010", "Action 20 id 28010", "Action 38 id 28010", "Action 16 id 28112"}));
  EXPECT_EQ(State().m_nEditState, 0u);
}

TEST_F(SpeedDialPageTest, ARemovalIsConfirmedThenDeletesInReverseOrderAndAFailedRowStaysChecked) {
  Books().phoneBook = PhoneBook({1, 2, 4});
  Books().Answer("delete", {S_FALSE, kHttp(500)});
  const Lines lines = Run(kOpenSpeedDials +
                          "input 18 28025 1 0 ; input 18 28025 1 1 ; input 18 28025 1 2 ; "
                          "note start ; exe HandleAction 23 18 ; note confirmed ; exe HandleAction 36 18 ; "
                          "wait Action action=38");
  const Lines start = Segment(lines, "start");
  EXPECT_EQ(Raised(start), Lines{"Action 109 id 28010"});
  EXPECT_EQ(Applied(start, 28093), R"(0=["36"])");
  EXPECT_EQ(Applied(start, 28092), R"(0=["Are you sure you wish to remove the selected contacts?"])");
  EXPECT_EQ(Books().Ops(), (Lines{"get", "delete 4", "get", "delete 2", "get", "delete 1", "get"}));
  EXPECT_EQ(Raised(Segment(lines, "confirmed")), (Lines{"Action 17 id 28010", "Action 38 id 28010"}));
  ASSERT_EQ(State().m_SpeedDialList.m_Contacts.size(), 1u);
  EXPECT_EQ(State().m_SpeedDialList.m_Contacts.front().m_wsSecondaryID, u"2");
  EXPECT_EQ(State().m_vCheckedSpeedDials, Keys{u"0"}) << "entry 2 stays checked, in its new row";
  EXPECT_TRUE(State().m_bContactsRemoved);
  EXPECT_EQ(State().m_nEditState, 4u);
}

TEST_F(SpeedDialPageTest, RemoveWithNothingCheckedOnlyTellsTheUser) {
  Books().phoneBook = PhoneBook({1});
  const Lines lines = Run(kOpenSpeedDials + "note start ; exe HandleAction 23 18");
  const Lines start = Segment(lines, "start");
  EXPECT_EQ(Raised(start), Lines{"Action 108 id 28010"});
  EXPECT_EQ(Applied(start, 28092), R"(0=["You must check one or more items that you wish to remove."])");
  EXPECT_EQ(Books().Ops(), Lines{"get"});
  EXPECT_TRUE(State().m_lstRemoveKeys.empty());
}

// One person with a home and a business fax gives rows 0 and 1.
TEST_F(SpeedDialPageTest, FaxContactsAreRemovedFromTheAddressBookAndNeverFromTheDevice) {
  struct Case {
    const char* name;
    std::string checks;
    std::vector<std::string> book;
  } cases[] = {
      {"the business row", "input 18 28025 1 1 ; ", {"Smith, Anna|555-0100|"}},
      {"both rows", "input 18 28025 1 0 ; input 18 28025 1 1 ; ", {}},
  };
  for (const Case& c : cases) {
    SetUp();
    Run_t run;
    AddPerson({{PR_DISPLAY_NAME_W, u"Smith, Anna"},
               {PR_GIVEN_NAME_W, u"Anna"},
               {PR_SURNAME_W, u"Smith"},
               {PR_HOME_FAX_NUMBER_W, u"555-0100"},
               {PR_BUSINESS_FAX_NUMBER_W, u"555-0101"}});
    const Lines lines = RunOn(run, "exe HandleAction 18 18 ; " + c.checks +
                                       "exe HandleAction 23 18 ; "
                                       "note confirmed ; exe HandleAction 24 18");
    FakeBooks& books = run.Mediator().books;
    auto& state = run.State();
    EXPECT_EQ(Book(), c.book) << c.name;
    EXPECT_EQ(books.Ops(), Lines{"get"}) << c.name << ": only the start-up's read";
    EXPECT_TRUE(state.m_vCheckedFaxContacts.empty()) << c.name;
    EXPECT_TRUE(state.m_bContactsRemoved) << c.name;
    EXPECT_EQ(Raised(Segment(lines, "confirmed")), Lines{}) << c.name;
  }
}

// Numbers read from texts: a secondary identifier that is no number counts as 0 and blocks none; an edited key
// that is no number saves entry 0. A change the user cancels leaves the frame's buttons and raises no 16.
TEST_F(SpeedDialPageTest, TextsThatAreNoNumbersCountAsZero) {
  {
    Run_t run;
    FakeBooks& books = run.Mediator().books;
    books.Answer("get", {E_FAIL});  // the start-up read fails: the list stays as the test made it
    CFaxContact odd;
    odd.m_wsContactID = u"0";
    odd.m_wsSecondaryID = u"x";
    CFaxContact first = odd;
    first.m_wsContactID = u"1";
    first.m_wsSecondaryID = u"1";
    run.State().m_SpeedDialList.m_Contacts = {odd, first};
    RunOn(run, kOpenSpeedDials +
                   "input 18 28013 0 Lab ; input 18 28015 0 555-0100 ; exe HandleAction 19 18 ; "
                   "wait Action action=38");
    EXPECT_EQ(books.Ops("add"), Lines{"add 2"});
  }
  {
    Run_t run;
    FakeBooks& books = run.Mediator().books;
    books.phoneBook = PhoneBook({1});
    run.Mediator().defaults[3] = 2;  // the entry 0 the device does not have: cancelled at the prompt
    run.State().m_nCurrentList = 2;
    run.State().m_nEditState = 2;
    run.State().m_wsEditedContactID = u"abc";
    const Lines lines = RunOn(run,
                              "input 18 28013 0 Lab ; input 18 28015 0 555-0100 ; note save ; "
                              "exe HandleAction 19 18 ; wait Action action=38");
    EXPECT_EQ(books.Ops("edit"), Lines{"edit 0"});
    EXPECT_EQ(Raised(Segment(lines, "save")),
              (Lines{"Action 17 id 28010", "Action 20 id 28010", "Action 38 id 28010"}));
    EXPECT_EQ(run.Mediator().GetColleague().GetPreviewButtonEnabled(), 0) << "left as it was";
    EXPECT_EQ(run.State().m_nEditState, 0u);
  }
}

// On a device whose address book serves as the speed dials: new contacts go to the last book, the list holds 99
// whatever the device says, and a batch of removals names each contact by the number it had when it began.
class AddressBookPageTest : public SpeedDialPageTest {
 protected:
  static void Fill(FakeBooks& books, int nContacts) {
    books.addressBookSupported = true;
    books.books = {{u"book-a", {FakeBooks::Contact(u"a1", u"Old", u"555-0001")}}, {u"book-b", {}}};
    for (int i = 1; i <= nContacts; ++i)
      books.books[1].second.push_back(
          FakeBooks::Contact(Wide("u" + std::to_string(i)), Wide("Name " + std::to_string(i)), u"555-0100"));
  }
};

TEST_F(AddressBookPageTest, AContactIsAddedToTheLastBookUntilNinetyNine) {
  struct Case {
    const char* name;
    int contacts;
    size_t posts;
    std::string last;
    std::vector<HRESULT> answers = {};  // of the POSTs, then the device's own
    bool always409 = false;
  } cases[] = {{"room", 2, 1, "16"},
               {"99 held", 99, 0, "108"},
               {"the device full (413)", 2, 1, "108", {kHttp(413)}},
               {"409 always", 2, 10, "38", {}, true}};
  for (const Case& c : cases) {
    Run_t run;
    FakeBooks& books = run.Mediator().books;
    Fill(books, c.contacts);
    books.Answer("cadd", c.answers);
    if (c.always409) books.Always("cadd", kHttp(409));
    const Lines lines = RunOn(run, kOpenSpeedDials +
                                       "input 18 28013 0 Lab ; input 18 28015 0 555-0100 ; note add ; "
                                       "exe HandleAction 19 18 ; wait Action action=38");
    EXPECT_EQ(run.State().m_nMaxSpeedDials, 99) << c.name;
    std::vector<speeddialtest::BookCall> posts;
    for (const auto& call : books.Calls())
      if (call.op == "cadd") posts.push_back(call);
    ASSERT_EQ(posts.size(), c.posts) << c.name;
    if (c.posts) {
      EXPECT_EQ(posts[0].contact.AddressBookID, u"book-b") << c.name;
      EXPECT_EQ(posts[0].contact.Name, u"Lab") << c.name;
      EXPECT_EQ(posts[0].contact.FaxNumber, u"555-0100") << c.name;
      for (const auto& post : posts) EXPECT_EQ(post.contact.Name, u"Lab") << c.name << ": sent again unchanged";
      EXPECT_EQ(run.State().m_SpeedDialList.m_Contacts.size(), c.last == "16" ? 3u : 2u) << c.name;
    }
    const Lines add = Segment(lines, "add");
    EXPECT_EQ(Raised(add).back(), "Action " + c.last + (c.last == "16" ? " id 28112" : " id 28010")) << c.name;
    if (c.last == "108")
      EXPECT_EQ(Applied(add, 28092), R"(0=["You have reached the maximum number of Fax Phonebook entries."])")
          << c.name;
    else
      EXPECT_EQ(Applied(add, 28092), "") << c.name << ": no message";
  }
}

TEST_F(AddressBookPageTest, ABatchOfRemovalsDeletesByTheNumbersItBeganWith) {
  Run_t run;
  FakeBooks& books = run.Mediator().books;
  Fill(books, 3);
  books.Answer("cdelete", {S_FALSE, kHttp(500)});
  RunOn(run, kOpenSpeedDials +
                 "input 18 28025 1 1 ; input 18 28025 1 2 ; input 18 28025 1 3 ; "
                 "exe HandleAction 23 18 ; exe HandleAction 36 18 ; wait Action action=38");
  EXPECT_EQ(books.Ops("cdelete"), (Lines{"cdelete u3", "cdelete u2", "cdelete u1"}));
  EXPECT_TRUE(run.Mediator().GetRemovalMap().empty()) << "the next batch starts from the list's numbers";
  ASSERT_EQ(run.State().m_SpeedDialList.m_Contacts.size(), 1u);
  EXPECT_EQ(run.State().m_SpeedDialList.m_Contacts.front().m_wsFirstName, u"Name 2");
  EXPECT_EQ(run.State().m_vCheckedSpeedDials, Keys{u"1"}) << "u2 stays checked, now number 1";
}

// The library answers the credentials prompt with the credentials of a file; the password reaches the device
// side only, never a log or the trace.
TEST_F(SpeedDialPageTest, CredentialsComeFromTheLibraryOnceAndACancelSendsNothing) {
  const std::string dir = m_ui.LogPath().substr(0, m_ui.LogPath().rfind('/') + 1);
  std::ofstream(dir + "wrong.txt") << "admin\nguess\n";
  std::ofstream(dir + "right.txt") << "admin\ns3cr3t!\n";
  const std::string add = "input 18 28013 0 Lab ; input 18 28015 0 555-0100 ; exe HandleAction 19 18 ; ";
  struct Case {
    const char* name;
    std::string prompts;  // the script's statements for dialog 5 (the send dialog is Call 1)
    Lines ops;
    std::vector<DWORD> dialogs;
    Lines raised;
  } cases[] = {
      {"wrong, then right, then asked no more",
       "answer Call id=5 1\non Call id=5 nth=2 do exe CredentialsFrom wrong.txt\n"
       "on Call id=5 nth=3 do exe CredentialsFrom right.txt\n",
       {"get", "add 3", "get", "add 4", "get"},
       {1, 5, 5},
       {"Action 17 id 28010", "Action 20 id 28010", "Action 38 id 28010", "Action 16 id 28112"}},
      {"cancelled",
       "answer Call id=5 5\n",
       {"get"},
       {1, 5},
       {"Action 17 id 28010", "Action 20 id 28010", "Action 38 id 28010"}},
  };
  for (const Case& c : cases) {
    Run_t run;
    SpeedDialMediator& m = run.Mediator();
    m.books.phoneBook = PhoneBook({1, 2});
    m.passwordSet = true;
    m.frontEndPrompts = true;
    const bool bTwice = c.ops.size() > 3;
    std::remove(m_ui.LogPath().c_str());
    m_ui.Write(rptest::PageControls() + c.prompts + "on Call id=1 do " + kOpenSpeedDials + "note first ; " + add +
               "wait Action action=" + (bTwice ? "16 ; note second ; " + add + "wait Action action=16 nth=8" : "38") +
               "\n");
    EXPECT_EQ(run.Run(), 0u) << c.name;
    const Lines lines = m_ui.Lines();
    EXPECT_EQ(m.books.Ops(), c.ops) << c.name;
    std::vector<DWORD> dialogs;
    for (const auto& p : m.prompts) dialogs.push_back(p.id);
    EXPECT_EQ(dialogs, c.dialogs) << c.name;
    const Lines first = Segment(lines, "first");
    Lines raised = Raised(first);
    EXPECT_EQ(raised, c.raised) << c.name;
    if (bTwice) {
      EXPECT_TRUE(std::find(lines.begin(), lines.end(), "exe CredentialsFrom admin *** -> false") != lines.end());
      EXPECT_TRUE(std::find(lines.begin(), lines.end(), "exe CredentialsFrom admin *** -> true") != lines.end());
      EXPECT_EQ(m.testedPasswords, (std::vector<std::u16string>{u"guess", u"s3cr3t!"})) << c.name;
    } else {
      EXPECT_EQ(run.Mediator().GetColleague().GetSendButtonEnabled(), 0) << c.name << ": the frame is left as it was";
    }
    EXPECT_EQ(m_ui.Text().find("s3cr3t!"), std::string::npos) << c.name;
  }
}

}  // namespace
