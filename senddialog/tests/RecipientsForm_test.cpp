// The recipients page's form: contacts added and saved in the Windows Address Book, phone-book entries checked,
// rows edited, the checked rows confirmed, and an ad-hoc recipient that becomes a saved contact.
#include <gtest/gtest.h>

#include "platform/testing/RunTool.h"
#include "senddialog/frame/DialogIds.h"
#include "senddialog/tests/RecipientsTestSupport.h"

namespace ZuDovecastBusinessLogicLib {
namespace {

using dialogtest::InOrder;
using dialogtest::Joined;
using rptest::Applied;
using rptest::kUnset;
using rptest::PhoneBookEntry;
using rptest::Property;
using rptest::Raised;
using rptest::Segment;
using rptest::Touched;

using Keys = std::vector<std::u16string>;

// Expected on both the fax contact form and the ad-hoc form. Cases with two bad numbers use it to
// show that the home fax is checked before the business fax.
const char* const kInvalidHome =
    "The Home Fax number is invalid. Only the following characters are allowed. '0123456789.,-+()#*RW '.";

// Items of page 18 used throughout: 28013 to 28016 are the name, company, home fax and business
// fax boxes, 28017 is the Add or Save button, 28022 Edit or Cancel, 28023 the search box, 28024
// the list selector and 28025 the contact list. Action 18 opens the page, 19 adds or saves, 22
// edits or cancels, 29 is Done, 31 changes the list, 32 searches and 33 opens the ad-hoc
// recipient. A "note" step marks where Segment starts to read the log.
class RecipientsFormTest : public rptest::RecipientsTest {
 protected:
  // Two fax numbers give two rows. With no one else in the book, key 0 is the home row and key 1
  // the business row.
  void AddSmith() {
    AddPerson({{PR_DISPLAY_NAME_W, u"Smith, Anna"}, {PR_GIVEN_NAME_W, u"Anna"}, {PR_SURNAME_W, u"Smith"},
               {PR_HOME_FAX_NUMBER_W, u"555-0100"}, {PR_BUSINESS_FAX_NUMBER_W, u"555-0101"}});
  }
  // Script steps that fill the four boxes ("-" leaves a box out).
  static std::string Form(const std::string& name, const std::string& company, const std::string& home,
                          const std::string& business) {
    std::string steps;
    const std::pair<int, const std::string*> boxes[] = {{28013, &name}, {28014, &company}, {28015, &home},
                                                        {28016, &business}};
    // An empty text still produces an input step, unlike "-". Every step ends in " ; " so that the
    // caller can append the next one directly. The text is put between quotes as it is, so it must
    // not contain a quote itself.
    for (const auto& [id, text] : boxes)
      if (*text != "-") steps += "input 18 " + std::to_string(id) + " 0 \"" + *text + "\" ; ";
    return steps;
  }
  // Title and message joined by a space; when neither was shown the result is that single space,
  // not an empty string.
  static std::string Message(const std::vector<std::string>& lines) {
    return Applied(lines, 28091) + " " + Applied(lines, 28092);
  }
};

TEST_F(RecipientsFormTest, AFormThatFailsACheckShowsOneMessageAndAddsNothing) {
  struct Case {
    const char* name;
    // 0 stands for adding and 2 for saving an edited contact. The same faulty form gets a
    // different title and wording in each.
    DWORD nEditState;
    std::string form;
    std::string title, message;
  } cases[] = {
      {"a blank name", 0, Form("   ", "", "555-0100", ""), "Add Contact", "Enter a name to add a new contact."},
      {"a blank home fax and no business fax", 0, Form("Ann", "", "  ", "-"), "Add Contact",
       "Either a Home or Business Fax is necessary to add a new contact."},
      {"both numbers invalid: the home fax is named", 0, Form("Ann", "", "555;0100", "abc"), "Add Contact",
       kInvalidHome},
      {"an invalid business fax", 0, Form("Ann", "", "555-0100", "5x"), "Add Contact",
       "The Business Fax number is invalid. Only the following characters are allowed. '0123456789.,-+()#*RW '."},
      {"a lower-case w", 0, Form("Ann", "", "555w", ""), "Add Contact", kInvalidHome},
      {"saving: a blank name", 2, Form("", "", "555-0100", ""), "Save Contact", "Enter a name to save the contact."},
      {"saving: no number", 2, Form("Ann", "", "", ""), "Save Contact",
       "Either a Home or Business Fax is necessary to save the contact."},
  };
  for (const Case& c : cases) {
    dialogtest::DialogRun<rptest::Mediator> run;
    // Set before the run, so action 19 takes the form for a save without a contact having been
    // opened through Edit.
    run.State().m_nEditState = c.nEditState;
    const auto add = Segment(RunWith(run, "exe HandleAction 18 18 ; " + c.form + "note add ; exe HandleAction 19 18"),
                             "add");
    EXPECT_EQ(Message(add), "0=[\"" + c.title + "\"] 0=[\"" + c.message + "\"]") << c.name;
    // The message action is the only one raised: a refused form does not go on to action 16, which
    // follows a successful add.
    EXPECT_EQ(Raised(add), std::vector<std::string>{"Action 108 id 28010"}) << c.name;
    EXPECT_FALSE(Touched(add, 28093)) << c.name;
    // No one was put in the book beforehand, so any entry would have come from the refused form.
    EXPECT_TRUE(Book().empty()) << c.name;
    EXPECT_EQ(run.State().m_nEditState, c.nEditState) << c.name << ": the edit state stays";
    EXPECT_FALSE(Touched(add, 28025)) << c.name;
  }
}

TEST_F(RecipientsFormTest, AnAddedContactShiftsTheCheckedRowsBehindItsTwoRows) {
  // Rows by display name: Acme 0 and 1, Avery 2, (Baker 3 and 4), Lee, Smith.
  AddPerson({{PR_DISPLAY_NAME_W, u"Acme"}, {PR_COMPANY_NAME_W, u"Acme"}, {PR_HOME_FAX_NUMBER_W, u"555-0300"},
             {PR_BUSINESS_FAX_NUMBER_W, u"555-0301"}});
  AddPerson({{PR_DISPLAY_NAME_W, u"Avery"}, {PR_SURNAME_W, u"Avery"}, {PR_HOME_FAX_NUMBER_W, u"555-0302"}});
  AddPerson({{PR_DISPLAY_NAME_W, u"Lee"}, {PR_SURNAME_W, u"Lee"}, {PR_HOME_FAX_NUMBER_W, u"555-0303"}});
  AddSmith();
  // Before the add, Lee is row 3 and Smith rows 4 and 5. Baker sorts in at 3 and takes two rows,
  // so checked keys from 3 up rise by 2 and lower keys stay: 1, 3, 7 become 1, 5, 9.
  const auto lines = Run("exe HandleAction 18 18 ; input 18 28025 1 1 ; input 18 28025 1 3 ; input 18 28025 1 7 ; " +
                         Form("Baker, Ann", "Corvo", " 555-0400 ", "555-0401") + "note add ; exe HandleAction 19 18");
  EXPECT_EQ(Book(), (std::vector<std::string>{"Acme|555-0300|555-0301", "Avery|555-0302|<absent>",
                                              "Baker, Ann|555-0400|555-0401", "Lee|555-0303|<absent>",
                                              "Smith, Anna|555-0100|555-0101"}))
      << "the numbers are stored trimmed";
  // The separate tool reads the book for itself, which shows that the person was really stored and
  // is not just held by this process.
  const zu::testing::ToolOutcome listed = zu::testing::RunTool(ZU_WAB_TOOL, {"list"});
  EXPECT_EQ(listed.exit, 0) << listed.err;
  EXPECT_NE(listed.out.find(" person Baker, Ann\n"), std::string::npos) << listed.out;
  EXPECT_EQ(State().m_vCheckedFaxContacts, (Keys{u"1", u"5", u"9"}));
  // 1 is still Acme's business row; Lee's row went from 3 to 5; 7 named no row and still names none.
  ASSERT_EQ(State().m_SelectedRecipientList.m_Contacts.size(), 2u);
  EXPECT_EQ(State().m_SelectedRecipientList.m_Contacts.back().m_wsDisplayName, u"Lee");
  const auto add = Segment(lines, "add");
  EXPECT_EQ(Raised(add), std::vector<std::string>{"Action 16 id 28112"});
  // The new contact's home row sits at key 3, the place that Lee's row had before.
  EXPECT_NE(Applied(add, 28025).find(R"x("3","Baker, Ann","Corvo","Home Fax:(555-0400)")x"), std::string::npos)
      << Applied(add, 28025);
  EXPECT_NE(Applied(add, 28025).find(R"(1=["1","5","9"])"), std::string::npos) << "the checks go with the list";
  // Property 36 switches the list's search filter; no search is active here, so it stays off.
  EXPECT_EQ(Property(add, 28025, 36), 0);
  EXPECT_EQ(Applied(add, 28013), R"(0=[""])") << "the form is emptied";
  EXPECT_EQ(Applied(add, 28017), R"(0=["Add Contact"])");
  // The frame's buttons must be usable again once the add has finished.
  EXPECT_EQ(Colleague().GetSendButtonEnabled(), 1);
  EXPECT_EQ(Colleague().GetCancelButtonEnabled(), 1);
  EXPECT_EQ(Colleague().GetPreviewButtonEnabled(), 1);
  EXPECT_FALSE(Colleague().IsRefreshPending());
  EXPECT_EQ(State().m_nEditState, 0u);
}

TEST_F(RecipientsFormTest, AnAddDuringASearchAppliesTheFilterAgainAfterTheList) {
  const auto add = Segment(Run("exe HandleAction 18 18 ; input 18 28023 0 an ; exe HandleAction 32 18 ; " +
                               Form("Ann", "", "555-0400", "") + "note add ; exe HandleAction 19 18"),
                           "add");
  // The filter is switched off while the list is refilled, then switched on and given its text
  // again. The frame's buttons are updated last, when the list is complete.
  EXPECT_TRUE(InOrder(add, {"Control 28025 SetProperty 36 0", "Control 28025 SetProperty 36 1",
                            "Control 28025 ApplyData 0=[\"an\"]", "Action 16 id 28112"}))
      << Joined(add);
  // An empty business box is stored as an empty number. That differs from "<absent>", which Book
  // prints for a person who never had the property.
  EXPECT_EQ(Book(), std::vector<std::string>{"Ann|555-0400|"});
}

TEST_F(RecipientsFormTest, EditingOneCheckedRowLocksThePageAndCancelUnlocksIt) {
  AddSmith();
  AddMailClientWithMapi();
  // Action 22 is sent twice: the first opens the edit, and the second, with an edit open, cancels
  // it.
  const auto lines =
      Run("exe HandleAction 18 18 ; input 18 28025 1 1 ; note edit ; exe HandleAction 22 18 ; note cancel ; "
          "exe HandleAction 22 18");
  const auto edit = Segment(lines, "edit");
  const std::pair<int, std::string> boxes[] = {{28013, R"(0=["Smith, Anna"])"}, {28014, R"(0=[""])"},
                                               {28015, R"(0=["555-0100"])"}, {28016, R"(0=["555-0101"])"}};
  // The checked row is Smith's business row, yet the form gets the whole person with both numbers.
  for (const auto& [id, values] : boxes) EXPECT_EQ(Applied(edit, id), values) << id;
  EXPECT_EQ(Applied(edit, 28017), R"(0=["Save"])");
  EXPECT_EQ(Applied(edit, 28022), R"(0=["Cancel"])");
  // Property 5 is the enabled state. The list, its selector and the search box are locked, so the
  // row being edited can't change or vanish under the form.
  for (int id : {28020, 28021, 28024, 28025, 28023}) EXPECT_EQ(Property(edit, id, 5), 0) << id;
  EXPECT_EQ(Property(edit, 28025, 6), 1);
  EXPECT_EQ(Raised(edit), std::vector<std::string>{"Action 16 id 28112"});
  EXPECT_TRUE(InOrder(edit, {"Control 28017 ApplyData 0=[\"Save\"]", "Action 16 id 28112"}))
      << "the page is on screen before the frame's buttons are updated";

  const auto cancel = Segment(lines, "cancel");
  // Cancel empties the boxes, so the old contact's data can't slip into the next add.
  for (int id : {28013, 28014, 28015, 28016}) EXPECT_EQ(Applied(cancel, id), R"(0=[""])") << id;
  EXPECT_EQ(Applied(cancel, 28017), R"(0=["Add Contact"])");
  EXPECT_EQ(Applied(cancel, 28022), R"(0=["Edit"])");
  // The Add button is enabled as well: on this list Cancel has no phone-book limit to respect.
  for (int id : {28020, 28021, 28024, 28025, 28023, 28017}) EXPECT_EQ(Property(cancel, id, 5), 1) << id;
  EXPECT_EQ(Raised(cancel), std::vector<std::string>{"Action 16 id 28112"});
  EXPECT_EQ(State().m_nEditState, 0u);
  EXPECT_EQ(Colleague().GetSendButtonEnabled(), 1);
}

TEST_F(RecipientsFormTest, TheFrameButtonsAreDisabledWhileAnEditIsOpen) {
  AddSmith();
  // The dialog closes with the edit still open, so the checks below see the locked state.
  Run("exe HandleAction 18 18 ; input 18 28025 1 0 ; exe HandleAction 22 18");
  EXPECT_EQ(Colleague().GetSendButtonEnabled(), 0);
  EXPECT_EQ(Colleague().GetCancelButtonEnabled(), 0);
  EXPECT_EQ(Colleague().GetPreviewButtonEnabled(), 0);
  EXPECT_EQ(State().m_nEditState, 2u);
  // For an address book contact this is the key of the checked row, unlike a phone-book entry,
  // which is remembered by its own number.
  EXPECT_EQ(State().m_wsEditedContactID, u"0");
}

TEST_F(RecipientsFormTest, EditNeedsExactlyOneCheckedRowAndASearchResultDecides) {
  AddSmith();
  // Input to value 1 of the list checks rows of the whole list, and input to value 2 checks rows
  // of a search result. With search text active just value 2 counts: in the third case the list
  // has keys 0 and 1 checked but the result only key 1, so the edit opens. A search with empty
  // text falls back to value 1.
  struct Case {
    const char* name;
    std::string steps;
    bool bEdits;
    std::string nameBox;
  } cases[] = {
      {"nothing checked", "", false, ""},
      {"two rows", "input 18 28025 1 0 ; input 18 28025 1 1 ; ", false, ""},
      {"a search: one row in its result, two in the list",
       "input 18 28025 1 0 ; input 18 28025 1 1 ; input 18 28025 2 1 ; input 18 28023 0 an ; "
       "exe HandleAction 32 18 ; ",
       true, R"(0=["Smith, Anna"])"},
      {"a search with text and no result checked", "input 18 28025 1 0 ; input 18 28023 0 an ; exe HandleAction 32 18 ; ",
       false, ""},
      {"an empty search: the list's checks count", "input 18 28025 1 0 ; exe HandleAction 32 18 ; ", true,
       R"(0=["Smith, Anna"])"},
  };
  for (const Case& c : cases) {
    // A new run for each case, so neither checks nor an open edit carry over.
    dialogtest::DialogRun<rptest::Mediator> run;
    const auto edit =
        Segment(RunWith(run, "exe HandleAction 18 18 ; " + c.steps + "note edit ; exe HandleAction 22 18"), "edit");
    if (c.bEdits) {
      EXPECT_EQ(Applied(edit, 28013), c.nameBox) << c.name;
      EXPECT_EQ(run.State().m_nEditState, 2u) << c.name;
    } else {
      EXPECT_EQ(Message(edit), R"(0=["Edit a contact."] 0=["You must check a single item that you wish to edit."])")
          << c.name;
      // A refused edit raises the message action alone and leaves the page unlocked.
      EXPECT_EQ(Raised(edit), std::vector<std::string>{"Action 108 id 28010"}) << c.name;
      EXPECT_EQ(run.State().m_nEditState, 0u) << c.name;
    }
  }
}

TEST_F(RecipientsFormTest, ASpeedDialIsEditedByNameAndNumberOnly) {
  // Two entries with a maximum of two make the phone book full, which decides below whether the
  // Add button is enabled.
  State().SetSpeedDialEntries(std::vector<PhoneBookEntry>{{11, u"Front desk", u"555-0700"}, {12, u"Lab", u"555-0701"}});
  State().m_nMaxSpeedDials = 2;
  const auto lines = Run(
      "exe HandleAction 18 18 ; input 18 28024 0 \"Fax Phonebook\" ; exe HandleAction 31 18 ; input 18 28025 1 1 ; "
      "note edit ; exe HandleAction 22 18 ; note cancel ; exe HandleAction 22 18");
  const auto edit = Segment(lines, "edit");
  EXPECT_EQ(Applied(edit, 28013), R"(0=["Lab"])");
  EXPECT_EQ(Applied(edit, 28014), R"(0=[""])");
  // A phone-book entry has one number, and it goes into the home fax box; company and business fax
  // stay empty.
  EXPECT_EQ(Applied(edit, 28015), R"(0=["555-0701"])");
  EXPECT_EQ(Applied(edit, 28016), R"(0=[""])");
  EXPECT_EQ(Property(edit, 28017, 5), 1) << "Save is enabled on a full phone book";
  // Key 1 was checked, but that is the row's position; the entry behind it is number 12.
  EXPECT_EQ(State().m_wsEditedContactID, u"12") << "the entry's own number";
  EXPECT_EQ(Property(Segment(lines, "cancel"), 28017, 5), 0) << "after Cancel a full phone book disables Add";
}

TEST_F(RecipientsFormTest, SavingAnEditedContactChangesThePersonAndChecksItsRowOnly) {
  AddSmith();
  // Input adds a value to those an item already has, so the boxes are cleared before they are
  // filled again. Rows 0 and 1 are both checked just before the save, to show that it replaces the
  // checks instead of adding to them.
  const auto lines = Run("exe HandleAction 18 18 ; input 18 28025 1 0 ; exe HandleAction 22 18 ; clear 18 28025 1 ; "
                         "input 18 28025 1 0 ; input 18 28025 1 1 ; clear 18 28013 0 ; clear 18 28015 0 ; "
                         "clear 18 28016 0 ; " +
                         Form("Smith, Anne", "Corvo", "555-0110", "555-0101") + "note save ; exe HandleAction 19 18");
  // The old name is gone and there is still one person, so the save changed the entry and created
  // no second one.
  EXPECT_EQ(Book(), std::vector<std::string>{"Smith, Anne|555-0110|555-0101"});
  // Both rows belong to the edited person, but just the first one, key 0, remains checked.
  EXPECT_EQ(State().m_vCheckedFaxContacts, Keys{u"0"});
  const auto save = Segment(lines, "save");
  EXPECT_EQ(Raised(save), std::vector<std::string>{"Action 16 id 28112"});
  EXPECT_EQ(State().m_nEditState, 0u);
  EXPECT_EQ(Applied(save, 28017), R"(0=["Add Contact"])");
}

TEST_F(RecipientsFormTest, DoneStoresTheChecksOfTheCurrentListOnlyAndGoesBackToTheMainPage) {
  struct Case {
    const char* name;
    std::string checks;
    // The keys are expected in the order they were checked, 1 before 0, not in row order.
    Keys expected;
  } cases[] = {{"two rows checked", "input 18 28025 1 1 ; input 18 28025 1 0 ; ", {u"1", u"0"}},
               {"nothing checked", "", {}}};
  for (const Case& c : cases) {
    // The framework calls SetUp once for the whole test, so the loop calls it again before each
    // case adds Smith.
    SetUp();
    AddSmith();
    dialogtest::DialogRun<rptest::Mediator> run;
    // Old checks in all three lists. Key 0 must disappear when nothing is checked, while the keys
    // of the two other lists must survive Done.
    run.State().m_vCheckedFaxContacts = {u"0"};
    run.State().m_vCheckedRecentFaxes = {u"3"};
    run.State().m_vCheckedSpeedDials = {u"2"};
    // A search is active when Done is pressed, yet the checks are taken from value 1, the whole
    // list. Edit would look at the search result here.
    const auto lines = RunWith(run, "exe HandleAction 0 9 ; exe HandleAction 18 18 ; input 18 28023 0 an ; "
                                    "exe HandleAction 32 18 ; " +
                                        c.checks + "note done ; exe HandleAction 29 18");
    const auto done = Segment(lines, "done");
    EXPECT_EQ(run.State().m_vCheckedFaxContacts, c.expected) << c.name;
    EXPECT_EQ(run.State().m_vCheckedRecentFaxes, Keys{u"3"}) << c.name;
    EXPECT_EQ(run.State().m_vCheckedSpeedDials, Keys{u"2"}) << c.name;
    // The kept keys 3 and 2 have no entries behind them in this run, so they add no recipients.
    EXPECT_EQ(run.State().m_SelectedRecipientList.m_Contacts.size(), c.expected.size()) << c.name;
    // The search box goes back to empty text with its hint, and this must happen before action 15
    // leaves the page.
    EXPECT_EQ(Applied(done, 28023), R"(0=["","Search Contacts","27016"])") << c.name;
    EXPECT_EQ(Raised(done), (std::vector<std::string>{"Action 15 id 28000", "Action 104 id 28112"})) << c.name;
    EXPECT_TRUE(InOrder(done, {"Control 28023 ApplyData 0=[\"\",\"Search Contacts\",\"27016\"]", "Action 15 id 28000"}))
        << c.name;
    EXPECT_EQ(run.State().m_nDialogMode, kModeMain) << c.name;
    EXPECT_FALSE(run.Mediator().GetColleague().IsSearchActive()) << c.name;
  }
}

class AdhocTest : public RecipientsFormTest {
 protected:
  // "John" typed on the main page, opened through its edit link.
  void TypeJohn(CDovecastDialogState& state) {
    // John has no number yet, which is why he must be completed on the form. The selected list is
    // rebuilt before the index is set, because index 0 refers to that list and John is its first
    // entry.
    state.AddRecipientToAdHocList(u"John", u"");
    state.RebuildSelectedRecipientsList();
    state.m_bEditSelectedRecipient = true;
    state.m_nEditSelectedRecipient = 0;
  }
  // The user's form holds the name the EXE side put into it.
  static constexpr const char* kOpen =
      "exe HandleAction 18 18 ; note open ; exe HandleAction 33 18 ; input 18 28013 0 John ; ";
};

TEST_F(AdhocTest, ANameTypedOnTheMainPageBecomesACheckedContactWithItsNumber) {
  AddSmith();
  TypeJohn(State());
  // Smith's business row checked, then the phone book's tab in front.
  const auto lines = Run(
      "exe HandleAction 18 18 ; input 18 28025 1 1 ; input 18 28024 0 \"Fax Phonebook\" ; exe HandleAction 31 18 ; "
      "note open ; exe HandleAction 33 18 ; input 18 28013 0 John ; input 18 28015 0 555-0100 ; note save ; "
      "exe HandleAction 19 18");
  const auto open = Segment(lines, "open");
  // Opening John leaves the phone book for the address book list, the one he will be saved into.
  EXPECT_EQ(Property(open, 28024, 3), 0) << "the first tab";
  // Smith's earlier check has survived the change of list and is shown again.
  EXPECT_EQ(Applied(open, 28025), R"(1=["1"])") << "list 0's checks";
  EXPECT_EQ(Applied(open, 28013), R"(0=["John"])");
  EXPECT_EQ(Raised(open), (std::vector<std::string>{"Action 34", "Action 16 id 28112"}));

  EXPECT_EQ(Book(), (std::vector<std::string>{"John|555-0100|", "Smith, Anna|555-0100|555-0101"}));
  // John moves from one list to the other; left in both, he would be selected twice.
  EXPECT_TRUE(State().m_AdhocRecipientList.m_Contacts.empty());
  // John has no business fax and takes one row, key 0. Smith's rows move from 0 and 1 to 1 and 2,
  // so the checked business row changes from 1 to 2, and John's own key is added at the end.
  EXPECT_EQ(State().m_vCheckedFaxContacts, (Keys{u"2", u"0"})) << "Smith's business row behind John's, then John";
  ASSERT_EQ(State().m_SelectedRecipientList.m_Contacts.size(), 2u);
  EXPECT_EQ(State().m_SelectedRecipientList.m_Contacts.back().m_wsDisplayName, u"John");
  EXPECT_FALSE(State().m_bEditSelectedRecipient);
  // Flag and index are reset together, so a later save is not taken for this recipient again.
  EXPECT_EQ(State().m_nEditSelectedRecipient, -1);
  const auto save = Segment(lines, "save");
  // Unlike a normal save, this one goes on after the button update: action 35, then action 15,
  // which returns to the main page.
  EXPECT_EQ(Raised(save),
            (std::vector<std::string>{"Action 16 id 28112", "Action 35 id 28010", "Action 15 id 28000"}));
  EXPECT_EQ(State().m_nEditState, 0u);
  EXPECT_FALSE(Colleague().IsRefreshPending());
}

TEST_F(AdhocTest, ASearchStillActiveIsAppliedToTheReloadedListBeforeItIsSwitchedOff) {
  TypeJohn(State());
  // The search for "jo" starts before John is opened, so it is still active when the save reloads
  // the list.
  const auto save = Segment(Run("exe HandleAction 18 18 ; input 18 28023 0 jo ; exe HandleAction 32 18 ; "
                                "exe HandleAction 33 18 ; input 18 28013 0 John ; input 18 28015 0 555-0100 ; "
                                "note save ; exe HandleAction 19 18"),
                            "save");
  // The reload switches the filter off and applies the text again as for a normal add; the search
  // itself ends afterwards.
  EXPECT_TRUE(InOrder(save, {"Control 28025 SetProperty 36 0", "Control 28025 ApplyData 0=[\"jo\"]",
                             "Action 16 id 28112", "Action 35 id 28010"}))
      << Joined(save);
  EXPECT_FALSE(Colleague().IsSearchActive());
}

TEST_F(AdhocTest, TheAdhocFormTrimsNothingAndShowsTheSaveTexts) {
  // The first and fourth cases pass because the boxes are compared with an empty text untrimmed,
  // and because a space is an allowed character in a number. The fax contact form refuses both
  // inputs as missing.
  struct Case {
    const char* name;
    std::string form;
    std::string message;  // empty: saved
  } cases[] = {
      {"a name of spaces passes", Form("   ", "", "555-0100", ""), ""},
      {"an empty name", Form("", "", "555-0100", ""), "Enter a name to save the contact."},
      {"no number", Form("John", "", "", ""), "Either a Home or Business Fax is necessary to save the contact."},
      {"a home fax of blanks is a number, and valid", Form("John", "", "  ", ""), ""},
      {"both invalid: the home fax is named", Form("John", "", "1;2", "x"), kInvalidHome},
  };
  for (const Case& c : cases) {
    // Needed because a saved case leaves a person in the book, while the refused cases after it
    // expect the book to be empty.
    SetUp();
    dialogtest::DialogRun<rptest::Mediator> run;
    TypeJohn(run.State());
    run.State().m_nEditState = 0;
    // kOpen has typed John into the name box. It is cleared first, since the form's text would
    // otherwise be added to that value.
    const auto save = Segment(RunWith(run, std::string(kOpen) + "clear 18 28013 0 ; " + c.form +
                                               "note save ; exe HandleAction 19 18"),
                              "save");
    if (c.message.empty()) {
      EXPECT_EQ(Book().size(), 1u) << c.name;
      EXPECT_TRUE(run.State().m_AdhocRecipientList.m_Contacts.empty()) << c.name;
    } else {
      EXPECT_EQ(Message(save), "0=[\"Save Contact\"] 0=[\"" + c.message + "\"]") << c.name;
      EXPECT_EQ(Raised(save), std::vector<std::string>{"Action 108 id 28010"}) << c.name;
      EXPECT_TRUE(Book().empty()) << c.name;
      // State 3 marks an open ad-hoc edit. It stays after a refusal, so the user can correct the
      // form and save again.
      EXPECT_EQ(run.State().m_nEditState, 3u) << c.name;
    }
  }
}

TEST_F(AdhocTest, ANameOfSpacesIsRefusedOnTheFaxContactForm) {
  // The same form as the first ad-hoc case, but without action 33: here the name is trimmed and
  // found empty.
  const auto add = Segment(Run("exe HandleAction 18 18 ; " + Form("   ", "", "555-0100", "") +
                               "note add ; exe HandleAction 19 18"),
                           "add");
  EXPECT_EQ(Applied(add, 28092), R"(0=["Enter a name to add a new contact."])");
}

TEST_F(AdhocTest, AContactTheBookRefusesLeavesTheAdhocRecipientSelected) {
  TypeJohn(State());
  // Makes the first attempt to create an entry in the address book fail, so the form passes its
  // checks but the save does not succeed.
  zu::wab::FailCallOnUse("IABContainer::CreateEntry", 1);
  const auto lines = Run(std::string(kOpen) + "input 18 28015 0 555-0100 ; note save ; exe HandleAction 19 18");
  EXPECT_TRUE(Book().empty());
  // The ad-hoc recipient is dropped only when the book has taken the contact, so a failure does
  // not lose what the user typed.
  ASSERT_EQ(State().m_AdhocRecipientList.m_Contacts.size(), 1u);
  ASSERT_EQ(State().m_SelectedRecipientList.m_Contacts.size(), 1u);
  // An ad-hoc recipient carries the typed name as its last name; the contact saved in the book is
  // recognised by its display name.
  EXPECT_EQ(State().m_SelectedRecipientList.m_Contacts.front().m_wsLastName, u"John");
  EXPECT_EQ(State().m_nEditState, 0u) << "the edit ends all the same";
  EXPECT_EQ(State().m_nEditSelectedRecipient, -1);
}

TEST_F(RecipientsFormTest, ThePhoneBookFormChecksNameAndOneNumber) {
  struct Case {
    const char* name;
    // Here 1 means adding, while 0 and 2 both give the Save title. The text for a missing number
    // is the same in both modes, so just its title tells them apart.
    DWORD nEditState;
    std::string form;
    std::string title, message;  // empty: valid, nothing shown
  } cases[] = {
      {"no number, editing", 0, Form("Lab", "", "", ""), "Save Contact",
       "Fax number is necessary to save the contact."},
      {"no number, adding", 1, Form("Lab", "", " ", ""), "Add Contact", "Fax number is necessary to save the contact."},
      {"no name, adding", 1, Form(" ", "", "555", ""), "Add Contact", "Enter a name to add a new contact."},
      {"no name, editing", 2, Form("", "", "555", ""), "Save Contact", "Enter a name to save the contact."},
      {"a number ending in a tab", 1, Form("Lab", "", "555-0700\t", ""), "Add Contact",
       "The Fax number is invalid. Only the following characters are allowed. '0123456789.,-+()#*RW '."},
      {"the business box is not read", 1, Form("Lab", "", "555-0700", "x"), "", ""},
  };
  for (const Case& c : cases) {
    dialogtest::DialogRun<rptest::Mediator> run;
    // List 2 is the phone book. It is set directly, and the form is submitted without opening the
    // page through action 18.
    run.State().m_nCurrentList = 2;
    run.State().m_nEditState = c.nEditState;
    const auto add = Segment(RunWith(run, c.form + "note add ; exe HandleAction 19 18"), "add");
    if (c.message.empty()) {
      // Accepted: the add is scheduled on the command thread.
      ASSERT_FALSE(Raised(add).empty()) << c.name;
      // Just the first action is compared, because the add continues from there on the command
      // thread.
      EXPECT_EQ(Raised(add).front(), "Action 17 id 28010") << c.name;
      EXPECT_EQ(Message(add), " ") << c.name << ": no message";
    } else {
      EXPECT_EQ(Message(add), "0=[\"" + c.title + "\"] 0=[\"" + c.message + "\"]") << c.name;
      EXPECT_EQ(Raised(add), std::vector<std::string>{"Action 108 id 28010"}) << c.name;
    }
  }
}

TEST_F(RecipientsFormTest, AnEditedContactThatIsGoneIsAddedFromTheForm) {
  AddSmith();
  // Smith has rows 0 and 1, so key 7 is one checked row that names no one. Edit passes its check
  // for a single row, finds no contact and shows no message; the save then treats the form as a
  // new contact.
  const auto lines = Run("exe HandleAction 18 18 ; input 18 28025 1 7 ; note edit ; exe HandleAction 22 18 ; " +
                         Form("Baker, Ann", "", "555-0400", "") + "note save ; exe HandleAction 19 18");
  EXPECT_TRUE(Raised(Segment(lines, "edit")).empty()) << "nothing found: the page stays as it was";
  EXPECT_EQ(Book(), (std::vector<std::string>{"Baker, Ann|555-0400|", "Smith, Anna|555-0100|555-0101"}));
  EXPECT_EQ(State().m_nEditState, 0u) << "the next Add Contact is not taken for a Cancel";
  // Baker has one number and sorts before Smith, so one row goes in at 0 and key 7 becomes 8,
  // although it names no one before or after.
  EXPECT_EQ(State().m_vCheckedFaxContacts, Keys{u"8"}) << "the checked key follows the new row";
}

}  // namespace
}  // namespace ZuDovecastBusinessLogicLib
