// The mediator's speed dials over books in memory: the book chosen and read at start-up, adds that step past
// taken numbers, credentials asked once, the connection-error prompt and its answers, removals by the numbers a
// batch began with, and the codes each change ends with.
#include <gtest/gtest.h>

#include "faxservice/testing/ScriptedFaxService.h"
#include "foundation/testing/LogTestSupport.h"
#include "senddialog/tests/SpeedDialFakes.h"

namespace {

using namespace speeddialtest;
using ZuDovecastBusinessLogicLib::SpeedDialAddressBookEntry;
using Ops = std::vector<std::string>;

// The casts matter because each literal has its top bit set: as an HRESULT it is a negative value,
// which FAILED() recognises, and it compares with the mediator's return values without a
// signed/unsigned mismatch.
constexpr HRESULT kUnavailable = static_cast<HRESULT>(0x83E8C6FF);
constexpr HRESULT kCredentialsCancelled = static_cast<HRESULT>(0x83E8C6B5);
constexpr HRESULT kFull = static_cast<HRESULT>(0x83E8C6B6);
constexpr HRESULT kConnectionCancelled = static_cast<HRESULT>(0x83E8C6C6);
constexpr HRESULT kNotOpened = static_cast<HRESULT>(0x83E8E8FA);
constexpr HRESULT kNotInstalled = static_cast<HRESULT>(0x83E8E8F8);
// These two stay DWORD because the tests meet them as arguments handed to a prompt, never as the
// result of a change.
constexpr DWORD kNetworkUnreachable = 0x83E8FFFB;
constexpr DWORD kBusy = 0x83E8FFFC;

FaxPhoneBookEntryInfo Entry(DWORD id, const char16_t* name = u"Name", const char16_t* number = u"555-0000") {
  FaxPhoneBookEntryInfo e;
  e.IDNumber = id;
  e.Name = name;
  e.PhoneNumber = number;
  return e;
}

// The entries differ only in their numbers, so the gaps carry the meaning: Book({1, 2, 4}) leaves
// 3 free, while Book({1, 2, 3, 4}) makes an add at 3 collide twice before it reaches 5.
std::vector<FaxPhoneBookEntryInfo> Book(std::initializer_list<DWORD> ids) {
  std::vector<FaxPhoneBookEntryInfo> book;
  for (DWORD id : ids) book.push_back(Entry(id));
  return book;
}

// The order of the list is kept, so comparing the result checks the numbering and the sequence of
// the rows together.
std::vector<std::u16string> SecondaryIDs(const ZuDovecastBusinessLogicLib::CDovecastDialogState& state) {
  std::vector<std::u16string> ids;
  for (const auto& c : state.m_SpeedDialList.m_Contacts) ids.push_back(c.m_wsSecondaryID);
  return ids;
}

// Member order counts here: m_install takes a reference to m_script, so the script has to be
// constructed first, and reverse destruction then ends the install while the script still exists.
class SpeedDialsTest : public ::testing::Test {
 protected:
  ZuDeviceModel::testing::CFaxServiceScript m_script;
  ZuDeviceModel::testing::CScriptedFaxServiceInstall m_install{m_script};
};

TEST_F(SpeedDialsTest, StartUpTakesTheLimitsAndTheListOfTheBookInUse) {
  {
    SpeedDialMediator m;
    m.books.phoneBook = Book({1, 2, 4});
    FaxPhoneBookEntryInfo group = Entry(6, u"Team", u"");
    group.IsGroup = true;
    group.GroupMemberIDs = {1, 2};
    m.books.phoneBook.push_back(group);
    m.GetFaxPhoneBookCapabilities(nullptr);
    EXPECT_EQ(m.GetFaxSpeedDialEntriesFromDevice(nullptr), S_OK);
    const auto& state = *m.GetDovecastDialogState();
    EXPECT_FALSE(m.GetDeviceSupportVEDRAAddBook());
    EXPECT_EQ(state.m_nMaxSpeedDials, 5);
    EXPECT_EQ(state.m_nMaxSpeedDialNameLength, 20);
    EXPECT_EQ(state.m_nMaxSpeedDialNumberLength, 30);
    EXPECT_EQ(SecondaryIDs(state), (std::vector<std::u16string>{u"1", u"2", u"4"})) << "the group takes no row";
  }
  {
    // A second mediator in its own scope shares no state with the first, so the limits and rows
    // checked below can come only from the address book set up here.
    SpeedDialMediator m;
    m.books.addressBookSupported = true;
    // A value far above 99 shows that the expected limit is a fixed one for address books; with
    // the phone book above, the limit followed what the device reported.
    m.books.phoneBookCaps.MaxEntries = 500;
    m.books.books = {
        {u"book-a", {FakeBooks::Contact(u"a1", u"First", u"555-0001")}},
        {u"book-b",
         {FakeBooks::Contact(u"b1", u"Ann", u"555-0101"), FakeBooks::Contact(u"b2", u"Bob", u"555-0102")}}};
    m.GetFaxPhoneBookCapabilities(nullptr);
    EXPECT_EQ(m.GetFaxSpeedDialEntriesFromDevice(nullptr), S_OK);
    const auto& state = *m.GetDovecastDialogState();
    EXPECT_TRUE(m.GetDeviceSupportVEDRAAddBook());
    EXPECT_EQ(state.m_nMaxSpeedDials, 99) << "whatever the device reports";
    EXPECT_EQ(state.m_nMaxSpeedDialNameLength, 25);
    EXPECT_EQ(state.m_nMaxSpeedDialNumberLength, 40);
    // Contacts b1 and b2 are numbered 1 and 2 by their place in the book; their own identifiers do
    // not appear as secondary IDs.
    EXPECT_EQ(SecondaryIDs(state), (std::vector<std::u16string>{u"1", u"2"}));
    EXPECT_EQ(state.m_SpeedDialList.m_Contacts.front().m_wsFirstName, u"Ann") << "the last book's entries";
  }
}

TEST_F(SpeedDialsTest, WithoutTheBooksEveryChangeFailsAndNothingIsAsked) {
  SpeedDialMediator m;
  // With no service set, each of the four calls below has to give up before it reaches a prompt;
  // the single check at the end covers them all.
  m.SetSpeedDialService(nullptr);
  FaxPhoneBookEntryInfo entry = Entry(3);
  EXPECT_EQ(m.AddNewPhoneBookEntry(entry), kUnavailable);
  EXPECT_EQ(m.EditPhoneBookEntry(3, entry), kUnavailable);
  EXPECT_EQ(m.RemoveSpeedDialEntryFromDevice(3), kUnavailable);
  EXPECT_EQ(m.GetFaxSpeedDialEntriesFromDevice(nullptr), kUnavailable);
  EXPECT_TRUE(m.prompts.empty());
}

TEST_F(SpeedDialsTest, AnAddStepsPastTakenNumbersAndOffersOtherFailuresAgain) {
  // Each add begins at number 3. A taken number raises it by one, so with 1 to 4 filed the trace
  // is add 3, add 4, add 5. A 503 does not move the number: answer 4 sends add 3 again, and the
  // other answers tried (2, 487, 0xFFFFFFFF) end the change. The list is read again after success
  // and after a full device, but not after a cancelled prompt, which is why those rows have no
  // "get".
  struct Case {
    const char* name;
    std::vector<FaxPhoneBookEntryInfo> book;
    std::vector<HRESULT> addAnswers;
    std::vector<DWORD> promptAnswers;
    HRESULT expected;
    DWORD finalID;
    Ops ops;
    size_t prompts;
  } cases[] = {
      {"a free number", Book({1, 2, 4}), {}, {}, S_OK, 3, {"add 3", "get"}, 0},
      {"filed meanwhile", Book({1, 2, 3, 4}), {}, {}, S_OK, 5, {"add 3", "add 4", "add 5", "get"}, 0},
      {"the device is full", Book({1, 2, 3, 4, 5}), {}, {}, kFull, 5, {"add 3", "add 4", "add 5", "get"}, 0},
      {"503, then retried", Book({1, 2, 4}), {kHttp(503)}, {4}, S_OK, 3, {"add 3", "add 3", "get"}, 1},
      {"503, then cancelled", Book({1, 2, 4}), {kHttp(503)}, {2}, kConnectionCancelled, 3, {"add 3"}, 1},
      {"no front end", Book({1, 2, 4}), {kHttp(503)}, {487}, kConnectionCancelled, 3, {"add 3"}, 1},
      {"a negative answer", Book({1, 2, 4}), {kHttp(503)}, {0xFFFFFFFF}, kConnectionCancelled, 3, {"add 3"}, 1},
  };
  for (const Case& c : cases) {
    SpeedDialMediator m;
    m.books.phoneBook = c.book;
    // Scripted answers are used up first, then the fake judges by its book. One 503 therefore
    // fails the first add 3 and lets the second succeed.
    m.books.Answer("add", c.addAnswers);
    for (DWORD a : c.promptAnswers) m.answers[3].push_back(a);
    m.GetFaxPhoneBookCapabilities(nullptr);
    FaxPhoneBookEntryInfo entry = Entry(3, u"Lab", u"555-0100");
    EXPECT_EQ(m.AddNewPhoneBookEntry(entry), c.expected) << c.name;
    EXPECT_EQ(entry.IDNumber, c.finalID) << c.name << ": the caller's entry keeps the raised number";
    EXPECT_EQ(m.books.Ops(), c.ops) << c.name;
    // ASSERT guards the index into prompts below; when it fails it leaves the whole test, so later
    // rows do not run.
    ASSERT_EQ(m.prompts.size(), c.prompts) << c.name;
    if (c.prompts) {
      EXPECT_EQ(m.prompts[0].id, 3u) << c.name;
      EXPECT_EQ(m.prompts[0].args, (std::vector<DWORD>{kNetworkUnreachable, 29000})) << c.name;
    }
  }
}

// Only the name's USB ending sets this apart from a network device: the prompt's first argument is
// a different code, while answer 4 still repeats the same edit. Number 4 must be in the book for
// that repeat to succeed.
TEST_F(SpeedDialsTest, ARefusedConnectionOnUsbShowsItsOwnCode) {
  SpeedDialMediator m(u"CN12345:USB");
  m.books.phoneBook = Book({4});
  m.books.Answer("edit", {kHttp(500)});
  m.answers[3] = {4};
  EXPECT_EQ(m.EditPhoneBookEntry(4, Entry(4, u"Lab", u"555-0199")), S_OK);
  EXPECT_EQ(m.books.Ops(), (Ops{"edit 4", "edit 4", "get"}));
  ASSERT_EQ(m.prompts.size(), 1u);
  EXPECT_EQ(m.prompts[0].args[0], 0x83E8FFFAu);
}

TEST_F(SpeedDialsTest, CredentialsAreAskedUntilAcceptedOnceAndACancelLeavesTheDeviceUntouched) {
  // On prompt 5, answer 0 accepts and 1 asks once more, so {1, 0} makes two prompts and one add.
  // The remaining answers, including those that are negative as signed values, all end as a
  // cancel.
  struct Case {
    const char* name;
    std::vector<DWORD> answers;
    HRESULT expected;
    size_t prompts;
  } cases[] = {
      {"wrong, then right", {1, 0}, S_OK, 2},
      {"cancelled", {5}, kCredentialsCancelled, 1},
      {"no front end", {487}, kCredentialsCancelled, 1},
      {"a negative answer", {0x80004005}, kCredentialsCancelled, 1},
  };
  for (const Case& c : cases) {
    SpeedDialMediator m;
    m.passwordSet = true;
    m.books.phoneBook = Book({1, 2});
    m.answers[5].assign(c.answers.begin(), c.answers.end());
    FaxPhoneBookEntryInfo entry = Entry(3);
    EXPECT_EQ(m.AddNewPhoneBookEntry(entry), c.expected) << c.name;
    EXPECT_EQ(m.prompts.size(), c.prompts) << c.name;
    EXPECT_EQ(m.books.Ops("add").size(), c.expected == S_OK ? 1u : 0u) << c.name;
    if (c.expected != S_OK) {
      // A cancel stores nothing, so the removal prompts afresh and needs an answer of its own; the
      // same last answer must give the same code and send no delete.
      m.answers[5] = {c.answers.back()};
      EXPECT_EQ(m.RemoveSpeedDialEntryFromDevice(1), c.expected) << c.name << ": a removal is asked again";
      EXPECT_TRUE(m.books.Ops("delete").empty()) << c.name;
      continue;
    }
    // The count of prompts must stay where the first add left it, which shows that accepted
    // credentials outlast the change that asked for them.
    FaxPhoneBookEntryInfo next = Entry(4);
    EXPECT_EQ(m.AddNewPhoneBookEntry(next), S_OK) << c.name;
    EXPECT_EQ(m.prompts.size(), c.prompts) << c.name << ": the next change asks nothing";
  }
}

// The front end tests the credentials while the prompt is open; a test that cannot open the device closes the
// device model under the change.
TEST_F(SpeedDialsTest, AChangeWhoseBookWasClosedDuringThePromptSendsNothing) {
  // The prompt reports success (0) although the device model is gone, so the answer alone cannot
  // be relied on: the change has to look for its book again after the prompt returns, or it would
  // go on with a closed one.
  struct ClosingMediator : SpeedDialMediator {
    DWORD ShowDialog(DWORD dwDialogId, ...) override {
      if (dwDialogId == 5) UninitDeviceModel();
      return 0;
    }
  };
  ClosingMediator m;
  m.passwordSet = true;
  m.books.phoneBook = Book({1});
  FaxPhoneBookEntryInfo entry = Entry(2);
  EXPECT_EQ(m.AddNewPhoneBookEntry(entry), kUnavailable);
  EXPECT_TRUE(m.books.Ops("add").empty());
}

TEST_F(SpeedDialsTest, WithoutAPasswordNothingIsAsked) {
  SpeedDialMediator m;
  FaxPhoneBookEntryInfo entry = Entry(1);
  EXPECT_EQ(m.AddNewPhoneBookEntry(entry), S_OK);
  EXPECT_TRUE(m.prompts.empty());
}

TEST_F(SpeedDialsTest, ARemovalRetriesWhatTheUserCanCureAndReportsTheRest) {
  // Three failures lead to a prompt: not opened and not installed both show the network code, and
  // E_FAIL shows the busy one. HTTP errors are not offered for retry: 500 is returned as it is,
  // and 404 counts as success because the entry is gone, as wanted. In the last row the first
  // failure prompts and the second, a 500, is returned without another prompt. Only a cancel skips
  // reading the list again.
  struct Case {
    const char* name;
    std::vector<HRESULT> deleteAnswers;
    std::vector<DWORD> promptAnswers;
    HRESULT expected;
    Ops ops;
    std::vector<Prompt> prompts;
  } cases[] = {
      {"done", {}, {}, S_OK, {"delete 4", "get"}, {}},
      {"not opened, retried",
       {kNotOpened},
       {4},
       S_OK,
       {"delete 4", "delete 4", "get"},
       {{3, {kNetworkUnreachable, 29000}}}},
      {"not installed, retried",
       {kNotInstalled},
       {4},
       S_OK,
       {"delete 4", "delete 4", "get"},
       {{3, {kNetworkUnreachable, 29000}}}},
      {"busy, retried", {E_FAIL}, {4}, S_OK, {"delete 4", "delete 4", "get"}, {{3, {kBusy, 29000}}}},
      {"busy, cancelled", {E_FAIL}, {2}, kConnectionCancelled, {"delete 4"}, {{3, {kBusy, 29000}}}},
      {"no front end", {kNotOpened}, {487}, kConnectionCancelled, {"delete 4"}, {{3, {kNetworkUnreachable, 29000}}}},
      {"500", {kHttp(500)}, {}, kHttp(500), {"delete 4", "get"}, {}},
      {"already gone", {kHttp(404)}, {}, S_OK, {"delete 4", "get"}, {}},
      {"busy, then 500",
       {E_FAIL, kHttp(500)},
       {4},
       kHttp(500),
       {"delete 4", "delete 4", "get"},
       {{3, {kBusy, 29000}}}},
  };
  for (const Case& c : cases) {
    SpeedDialMediator m;
    m.books.phoneBook = Book({1, 2, 4});
    m.books.Answer("delete", c.deleteAnswers);
    for (DWORD a : c.promptAnswers) m.answers[3].push_back(a);
    EXPECT_EQ(m.RemoveSpeedDialEntryFromDevice(4), c.expected) << c.name;
    EXPECT_EQ(m.books.Ops(), c.ops) << c.name;
    ASSERT_EQ(m.prompts.size(), c.prompts.size()) << c.name;
    for (size_t i = 0; i < c.prompts.size(); ++i) EXPECT_EQ(m.prompts[i].args, c.prompts[i].args) << c.name;
    // The balance is checked for every row, so a cancelled or failed removal must give back what
    // it opened just as a successful one does.
    EXPECT_EQ(m.books.handedOut, m.books.released) << c.name << ": every removal closes the device model";
  }
}

// The credentials are kept for later changes and passed on with each; the password is in no trace line.
TEST(SpeedDialCredentialsTest, ThePasswordIsNeverTraced) {
  ZuLogging::testing::TestFolder folder;
  ZuLogging::testing::Configure(ZuLogging::testing::ModuleKey(u"DovecastBusinessLogicLib"), 0xFFFFFFFF, 0, 15,
                                folder.Windows(u"dialog.log"));
  ZuDeviceModel::testing::CFaxServiceScript script;
  ZuDeviceModel::testing::CScriptedFaxServiceInstall install(script);
  {
    struct Mediator : ZuDovecastBusinessLogicLib::CDovecastDialogMediator {
      Mediator() {
        m_wsName = u"CN12345:NW";
        SetSpeedDialService(&books);
      }
      // The device model is closed in this body because books is destroyed right after it, before
      // the base destructor runs; anything the base released later would reach a fake that no
      // longer exists.
      ~Mediator() override { UninitDeviceModel(); }
      DWORD ShowDialog(DWORD, ...) override { return 0; }
      bool IsPasswordSet() override { return true; }
      FakeBooks books;
    } m;
    m.books.phoneBook = Book({1});
    m.TestCredentials(u"admin", u"s3cr3t!");
    FaxPhoneBookEntryInfo entry = Entry(2);
    EXPECT_EQ(m.AddNewPhoneBookEntry(entry), S_OK);
    EXPECT_EQ(m.AddNewPhoneBookEntry(entry), S_OK) << "the stored credentials are passed on, asking nothing";
  }
  // The log is read only after the inner block has destroyed the mediator, so whatever its
  // teardown traces is searched too.
  const std::string trace = ZuLogging::testing::Join(ZuLogging::testing::ReadLines(folder.Linux("dialog.log")));
  // Finding the method's name proves that tracing was on; without this check an empty log would
  // satisfy the search for the password below.
  EXPECT_NE(trace.find("AddNewPhoneBookEntry"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("s3cr3t!"), std::string::npos);
}

class AddressBookTest : public SpeedDialsTest {
 protected:
  // The contacts of the last book take numbers 1 to 3 for u1 to u3, and the tests below rely on
  // that mapping. The recorded calls are cleared at the end so that the start-up reads do not
  // count. A failed ASSERT returns from this helper only, not from the calling test.
  void Load(SpeedDialMediator& m) {
    m.books.addressBookSupported = true;
    m.books.books = {{u"book-a", {}},
                     {u"book-b",
                      {FakeBooks::Contact(u"u1", u"Ann", u"555-0101"), FakeBooks::Contact(u"u2", u"Bob", u"555-0102"),
                       FakeBooks::Contact(u"u3", u"Cy", u"555-0103")}}};
    m.GetFaxPhoneBookCapabilities(nullptr);
    ASSERT_EQ(m.GetFaxSpeedDialEntriesFromDevice(nullptr), S_OK);
    m.books.ClearCalls();
  }
  // The identifier is left blank, so an edit must fill in the UUID of the contact it replaces.
  static SpeedDialAddressBookEntry NewContact() { return FakeBooks::Contact(u"", u"Lab", u"555-0100"); }
};

TEST_F(AddressBookTest, AContactGoesToTheLastBookAndConflictsAreSentAgainUpToTen) {
  // Unlike the phone book, a conflict here steps no number: the same contact is posted again. Two
  // 409s and a success make three posts, a standing 409 stops after ten with kUnavailable, and 413
  // means full at once.
  struct Case {
    const char* name;
    std::vector<HRESULT> answers;
    bool always409;
    HRESULT expected;
    size_t posts;
  } cases[] = {
      {"409, 409, 201", {kHttp(409), kHttp(409)}, false, S_OK, 3},
      {"413", {kHttp(413)}, false, kFull, 1},
      {"409 always", {}, true, kUnavailable, 10},
  };
  for (const Case& c : cases) {
    SpeedDialMediator m;
    Load(m);
    m.books.Answer("cadd", c.answers);
    // Always sets a standing answer, where Answer queues a limited number; the limit of ten can be
    // reached only with the former.
    if (c.always409) m.books.Always("cadd", kHttp(409));
    EXPECT_EQ(m.AddNewVEDRAAddBookEntry(NewContact()), c.expected) << c.name;
    std::vector<BookCall> posts;
    for (const BookCall& call : m.books.Calls())
      if (call.op == "cadd") posts.push_back(call);
    ASSERT_EQ(posts.size(), c.posts) << c.name;
    for (const BookCall& post : posts) {
      EXPECT_EQ(post.contact.AddressBookID, u"book-b") << c.name;
      EXPECT_EQ(post.contact.Name, u"Lab") << c.name;
      EXPECT_EQ(post.contact.FaxNumber, u"555-0100") << c.name;
    }
    EXPECT_TRUE(m.prompts.empty()) << c.name;
    const Ops ops = m.books.Ops();
    EXPECT_EQ(ops.back(), "entries book-b") << c.name << ": the list is read again";
  }
}

TEST_F(AddressBookTest, RemovalsOfABatchFindTheirContactsByTheNumbersTheBatchBeganWith) {
  SpeedDialMediator m;
  Load(m);
  EXPECT_EQ(m.RemoveSpeedDialEntryFromDevice(1), S_OK);
  // After Ann (1) is removed the list shows Bob as 1 and Cy as 2. Looking up 2 in that new list
  // would delete u3, so the expected u2 proves that the first numbering is still in force.
  EXPECT_EQ(m.RemoveSpeedDialEntryFromDevice(2), S_OK) << "number 2 is Bob's still, though the list renumbered";
  EXPECT_EQ(m.books.Ops("cdelete"), (Ops{"cdelete u1", "cdelete u2"}));
  // Only Cy is left and shows as 1: the visible list is renumbered even while removals go by the
  // older numbers.
  EXPECT_EQ(SecondaryIDs(*m.GetDovecastDialogState()), std::vector<std::u16string>{u"1"});
  m.books.ClearCalls();
  // A number no contact had: the blank identifier, refused before any request; its code is the result.
  EXPECT_EQ(m.RemoveSpeedDialEntryFromDevice(7), E_INVALIDARG);
  EXPECT_TRUE(m.books.Ops("cdelete").empty());
  EXPECT_TRUE(m.prompts.empty());
}

TEST_F(AddressBookTest, AnEditNamesTheContactByItsNumberAndAnUnknownNumberSendsNothing) {
  SpeedDialMediator m;
  Load(m);
  m.passwordSet = true;
  // Number 9 has no contact. The password is set on purpose, so the empty prompt list shows that
  // the number is looked up before credentials are requested.
  EXPECT_EQ(m.EditVEDRAAddrEntry(9, NewContact()), kUnavailable);
  EXPECT_TRUE(m.books.Ops("cedit").empty());
  EXPECT_TRUE(m.prompts.empty()) << "no credentials prompt for an edit that cannot be sent";
  m.passwordSet = false;
  EXPECT_EQ(m.EditVEDRAAddrEntry(2, NewContact()), S_OK);
  const auto calls = m.books.Calls();
  const auto edit = std::find_if(calls.begin(), calls.end(), [](const BookCall& c) { return c.op == "cedit"; });
  // The iterator is dereferenced below, so a missing cedit call has to stop the test here.
  ASSERT_NE(edit, calls.end());
  EXPECT_EQ(edit->text, u"u2");
  EXPECT_EQ(edit->contact.UUID, u"u2");
  EXPECT_EQ(edit->contact.AddressBookID, u"book-b");
  EXPECT_EQ(m.GetDovecastDialogState()->m_SpeedDialList.m_Contacts.size(), 3u);
  // The edited contact keeps its second place and the count stays at three, so the edit replaced
  // Bob and did not append a new row.
  EXPECT_EQ(std::next(m.GetDovecastDialogState()->m_SpeedDialList.m_Contacts.begin())->m_wsFirstName, u"Lab");
}

}  // namespace
