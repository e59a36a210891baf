// The recipients page as the scripted library sees it: built, refreshed and emptied, searched, and switched
// between the fax contacts, the recent faxes and the device's phone book.
#include <gtest/gtest.h>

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

// Header blocks of the three lists as the library receives them.
const std::string kFaxHeader =
    R"("String_Header","String_Header","String_Header","175","250","318","0","0","0",)"
    R"("Recipients Name","Recipients Company Name","Recipients Number","Name","Company","Fax Number")";
// A header is five runs of one value per column, so four columns make 20 values here and three
// make 15 in the other two headers. The column count itself travels separately, as property 17.
const std::string kRecentHeader =
    R"("String_Header","String_Header","String_Header","String_Header","175","175","175","218","0","0","0","0",)"
    R"("Recipients Name","Recipients Company Name","Recipients Number","Date the fax was sent",)"
    R"("Name","Company","Fax Number","Date & Time")";
// The ID is an ordinary column here, so a phone-book row holds four values: its row key, then ID,
// name and number.
const std::string kPhoneBookHeader =
    R"("String_Header","String_Header","String_Header","175","250","318","0","0","0",)"
    R"("Fax Phonebook ID","Fax Phonebook Name","Fax Phonebook Fax Number","ID","Name","Fax Number")";
// A row starts with its key, counted from 0, followed by one cell per column. The keys number
// rows, not persons: Smith takes both "0" and "1". The raw string needs its own delimiter because
// the text contains a closing parenthesis followed by a quote, which would end a plain one.
const std::string kSmithRows =
    R"x("0","Smith, Anna","","Home Fax:(555-0100)","1","Smith, Anna","","Business Fax:(555-0101)")x";

// State() and Colleague() belong to the fixture's own run, the one Run() uses. A test that makes a
// DialogRun per case has to set up and ask that run instead.
class RecipientsPageTest : public rptest::RecipientsTest {
 protected:
  // Smith has both numbers (two rows); Lee and Acme have no fax number and are no fax contacts.
  void AddBook() {
    AddPerson({{PR_DISPLAY_NAME_W, u"Smith, Anna"}, {PR_GIVEN_NAME_W, u"Anna"}, {PR_SURNAME_W, u"Smith"},
               {PR_HOME_FAX_NUMBER_W, u"555-0100"}, {PR_BUSINESS_FAX_NUMBER_W, u"555-0101"}});
    AddPerson({{PR_DISPLAY_NAME_W, u"Lee"}, {PR_SURNAME_W, u"Lee"}, {PR_HOME_TELEPHONE_NUMBER_W, u"555-0200"}});
    AddPerson({{PR_DISPLAY_NAME_W, u"Acme"}, {PR_COMPANY_NAME_W, u"Acme"}, {PR_EMAIL_ADDRESS_W, u"fax@acme.test"}});
  }
  // Entry i gets ID 11 + i, the letter A + i and the last digit i, so i = 1 gives 12, "Dial B" and
  // 555-0701. IDs starting at 11 cannot be confused with row keys starting at 0. More than ten
  // entries would run past the digit 9.
  static void SetPhoneBook(CDovecastDialogState& state, int nEntries) {
    std::vector<PhoneBookEntry> entries;
    for (int i = 0; i < nEntries; ++i)
      entries.push_back({static_cast<DWORD>(11 + i), u"Dial " + std::u16string(1, u'A' + i),
                         u"555-070" + std::u16string(1, u'0' + i)});
    state.SetSpeedDialEntries(entries);
  }
  // Two recent faxes in the recent-recipients file, newest first.
  static void AddRecentFaxes() {
    // A new fax goes in front: 555-0901 is added second and is row "0" when the page sends the
    // list. Name and company stay unset and come out as empty cells.
    CFaxContactList recent;
    for (const char16_t* pszNumber : {u"555-0900", u"555-0901"}) {
      CFaxContact c;
      c.m_wsPrimaryFax = pszNumber;
      c.m_wsTimeStamp = u"27.12.2026 13:05:09";
      recent.AddRecentFaxContact(c);
    }
    ASSERT_TRUE(recent.SaveRecentFaxContacts());
  }
};

TEST_F(RecipientsPageTest, TheBuiltPageHasItsFormSearchBoxTabsButtonsAndTheFaxContacts) {
  AddBook();
  // Smith fills rows 0 and 1, so "1" has a row and "9" has none.
  State().m_vCheckedFaxContacts = {u"1", u"9"};
  // The note comes before action 18 here, so the segment covers the whole building of the page.
  const auto init = Segment(Run("note init ; exe HandleAction 18 18"), "init");
  struct Box {
    int id;
    std::string values;
    // The expected property 0. The value kUnset means that the page must not set it at all, which
    // differs from setting it to -1.
    int limit;
  } boxes[] = {{28013, R"(0=["","Name"])", -1}, {28014, R"(0=["","Company"])", kUnset},
               {28015, R"(0=["","Home Fax"])", 30}, {28016, R"(0=["","Business Fax"])", 30}};
  for (const Box& b : boxes) {
    EXPECT_EQ(Applied(init, b.id), b.values) << b.id;
    EXPECT_EQ(Property(init, b.id, 13), 1) << b.id;
    EXPECT_EQ(Property(init, b.id, 0), b.limit) << b.id << ": the limits of list 0 come last";
    EXPECT_EQ(Property(init, b.id, 5), 1) << b.id;
    EXPECT_EQ(Property(init, b.id, 7), 1) << b.id;
  }
  EXPECT_EQ(Applied(init, 28023), R"(0=["","Search Contacts","27016"])");
  for (auto [p, v] : {std::pair{13, 1}, {10, 1}, {6, 0}, {7, 1}, {5, 1}, {35, 1}})
    EXPECT_EQ(Property(init, 28023, p), v) << "search box property " << p;

  // Data id 0 carries the header and the rows in one flat list, data id 1 the keys of the checked
  // rows.
  EXPECT_EQ(Applied(init, 28025), "0=[" + kFaxHeader + "," + kSmithRows + R"(] 1=["1","9"])")
      << "a checked key whose contact is gone is still sent";
  EXPECT_EQ(Property(init, 28025, 17), 3);
  for (auto [p, v] : {std::pair{6, 0}, {31, 0}, {8, 0}, {14, 1}, {18, 1}, {19, 1}, {5, 1}, {7, 1}})
    EXPECT_EQ(Property(init, 28025, p), v) << "list property " << p;

  EXPECT_EQ(Applied(init, 28024), R"(0=["Fax Contacts","Recent Faxes","Fax Phonebook"])");
  EXPECT_EQ(Property(init, 28024, 3), 0);
  // The tab titles can be turned back into list numbers, the same numbers that m_nCurrentList
  // holds.
  EXPECT_EQ(State().LookupCurrentFaxContactsList(u"Fax Phonebook"), 2u);
  EXPECT_EQ(State().LookupCurrentFaxContactsList(u"Recent Faxes"), 1u);

  struct Text {
    int id;
    std::string text;
    // Import is the exception with 0: the fixture has cleared the registered mail clients and this
    // test adds none.
    int enabled;
  } texts[] = {{28017, "Add Contact", 1},
               {28022, "Edit", 1},
               {28021, "Remove", 1},
               {28020, "Import", 0},
               {28011, "Add a Contact", 1},
               {28012, "Enter the name, company and fax number, and click Add Contact.", 1},
               {28018, "Contacts", 1},
               {28019, "Select one or more contacts, and click Done.", 1}};
  for (const Text& t : texts) {
    EXPECT_EQ(Applied(init, t.id), "0=[\"" + t.text + "\"]") << t.id;
    EXPECT_EQ(Property(init, t.id, 5), t.enabled) << t.id << (t.id == 28020 ? ": no mail client offers MAPI" : "");
    EXPECT_EQ(Property(init, t.id, 7), 1) << t.id;
  }
  EXPECT_EQ(State().m_nCurrentList, 0u);
}

TEST_F(RecipientsPageTest, TheListSentFollowsTheListCurrentWhenThePageIsBuilt) {
  struct Case {
    const char* name;
    DWORD nList;
    // These say what is put in the address book and in the recent-faxes file; the phone book gets
    // its two entries in all cases, so its rows must stay away unless list 2 is current.
    bool bBook, bRecent;
    std::vector<std::u16string> checked;
    std::string data;
    int columns;
  } cases[] = {
      {"an empty fax-contact list", 0, false, false, {u"4"}, "0=[" + kFaxHeader + R"(] 1=["4"])", 3},
      {"no checked keys, no data id 1", 0, true, false, {}, "0=[" + kFaxHeader + "," + kSmithRows + "]", 3},
      {"the recent faxes", 1, false, true, {u"1"},
       "0=[" + kRecentHeader +
           R"(,"0","","","555-0901","27.12.2026 13:05:09","1","","","555-0900","27.12.2026 13:05:09"] 1=["1"])",
       4},
      {"the phone book: the device's numbers first", 2, false, false, {},
       "0=[" + kPhoneBookHeader + R"(,"0","11","Dial A","555-0700","1","12","Dial B","555-0701"])", 3},
  };
  for (const Case& c : cases) {
    // Starts the case with an emptied book again, before anything is added. Without it Smith from
    // the second case would still be there in the later ones.
    SetUp();
    if (c.bBook) AddBook();
    if (c.bRecent) AddRecentFaxes();
    dialogtest::DialogRun<rptest::Mediator> run;
    // The current list and the checks must be in the state before the run, since action 18 reads
    // them while it builds the page.
    run.State().m_nCurrentList = c.nList;
    SetPhoneBook(run.State(), 2);
    // Checks are kept per list, so they are stored under the list that is about to be sent; keys
    // stored under another list would not appear as data id 1.
    run.State().SetCheckedItems(c.nList, c.checked);
    const auto init = Segment(RunWith(run, "note init ; exe HandleAction 18 18"), "init");
    EXPECT_EQ(Applied(init, 28025), c.data) << c.name;
    EXPECT_EQ(Property(init, 28025, 17), c.columns) << c.name;
    // Building the page sends the list that was current and then falls back to list 0, so the
    // number set before the run does not outlive it.
    EXPECT_EQ(run.State().m_nCurrentList, 0u) << c.name << ": the tabs start at the fax contacts";
  }
}

TEST_F(RecipientsPageTest, ATonerraDeviceSpeaksOfFaxContactsAndOthersOfTheFaxPhonebook) {
  struct Case {
    const char16_t* device;
    DWORD nEditState;
    // Filled in for the first case of a device and empty for the rest, where it means that the
    // tabs are not compared, not that there are none.
    std::string tabs;
    std::string progress;
  } cases[] = {
      {u"InkJet", 1, R"(0=["Fax Contacts","Recent Faxes","Fax Phonebook"])", "Adding Fax Phonebook..."},
      {u"InkJet", 2, "", "Updating Fax Phonebook..."},
      {u"InkJet", 4, "", "Deleting Fax Phonebook..."},
      {u"InkJet", 0, "", ""},
      {u"Tonerra", 1, R"(0=["PC Fax Contacts","Recent Faxes","Fax Phonebook"])", "Adding Fax Contact..."},
      {u"Tonerra", 2, "", "Updating Fax Contact..."},
      {u"Tonerra", 4, "", "Deleting Fax Contact..."},
      {u"Tonerra", 3, "", ""},
  };
  for (const Case& c : cases) {
    dialogtest::DialogRun<rptest::Mediator> run;
    run.State().m_Settings.m_wsDeviceType = c.device;
    run.State().m_nEditState = c.nEditState;
    // Action 0 with 9 puts the dialog in the recipients mode before the page is built; without it
    // action 88 would bring the scan's text, as the next test shows.
    const auto lines = RunWith(run, "exe HandleAction 0 9 ; note init ; exe HandleAction 18 18 ; note progress ; "
                                    "exe HandleAction 88 18");
    const std::string name = zu::ToUtf8(c.device) + " edit state " + std::to_string(c.nEditState);
    if (!c.tabs.empty()) {
      EXPECT_EQ(Applied(Segment(lines, "init"), 28024), c.tabs) << name;
    }
    const auto progress = Segment(lines, "progress");
    // For edit states 0 and 3 an empty text is still sent, so the log holds 0=[""]; Applied would
    // return an empty string if nothing had been sent.
    EXPECT_EQ(Applied(progress, 28054), "0=[\"" + c.progress + "\"]") << name;
    EXPECT_EQ(Applied(progress, 28053), R"(0=["Cancel"])") << name;
    EXPECT_EQ(Property(progress, 28053, 7), 0) << name << ": the progress panel's cancel button is hidden";
  }
}

TEST_F(RecipientsPageTest, ProgressOutsideTheRecipientsModeIsTheScanPages) {
  // In the recipients mode this edit state would bring an "Adding ..." text, so the scan's text
  // shows that the mode decides and not the edit state.
  State().m_nEditState = 1;
  const auto progress = Segment(Run("exe HandleAction 18 18 ; note progress ; exe HandleAction 88 18"), "progress");
  // The panel's items are shared: outside the recipients mode they carry the scan's texts.
  EXPECT_EQ(Applied(progress, 28054), R"x(0=["Scanning Document(s)"])x") << Joined(progress);
}

TEST_F(RecipientsPageTest, TheImportButtonIsEnabledOnlyWhenAMailClientOffersMapi) {
  // Has to come before action 18, because the button's state goes out while the page is built.
  AddMailClientWithMapi();
  const auto lines = Run("note init ; exe HandleAction 18 18 ; note import ; exe HandleAction 21 18");
  EXPECT_EQ(Property(Segment(lines, "init"), 28020, 5), 1);
  EXPECT_FALSE(Touched(Segment(lines, "import"), 28025)) << "an import that brings nothing resends nothing";
}

TEST_F(RecipientsPageTest, TheFirstRefreshChangesNothingAndTheNextResendsTheListUnfiltered) {
  AddBook();
  // The first refresh after building is swallowed. Action 32 then turns the list into a filtered
  // one, so that the second refresh has something to undo.
  const auto lines = Run(
      "exe HandleAction 18 18 ; note first ; exe HandleAction 27 18 ; note second ; exe HandleAction 32 18 ; "
      "exe HandleAction 27 18");
  // The one line left is the script's own record of the call, so the refresh touched no item and
  // returned 0.
  EXPECT_TRUE(Segment(lines, "first").size() == 1 && Segment(lines, "first")[0] == "exe HandleAction 27 18 -> 0")
      << Joined(Segment(lines, "first"));
  const auto second = Segment(lines, "second");
  // The first "String_Header" becomes "".
  const std::string unfiltered = "\"\"" + kFaxHeader.substr(std::string("\"String_Header\"").size());
  // The segment also holds the filter text sent by action 32, but Applied returns the last data,
  // which is that of the refresh.
  EXPECT_EQ(Applied(second, 28025), "0=[" + unfiltered + "," + kSmithRows + "]");
  // A search sets this property to 1; 0 goes with a list sent whole.
  EXPECT_EQ(Property(second, 28025, 36), 0);
  EXPECT_EQ(Property(second, 28025, 8), 1);
  EXPECT_EQ(Property(second, 28013, 0), -1);
  EXPECT_EQ(Property(second, 28015, 0), 30);
  EXPECT_EQ(Applied(second, 28017), R"(0=["Add Contact"])");
  EXPECT_EQ(Property(second, 28017, 5), 1);
  EXPECT_FALSE(Colleague().IsSearchActive()) << "action 27 clears the search";
}

TEST_F(RecipientsPageTest, ARefreshDisablesAddOnAFullPhoneBookAndLeavesTheLimitsOnRecentFaxes) {
  struct Case {
    const char* tab;
    int nEntries;
    // The expected enabled state of Add. With a maximum of 3, three entries give 0 and two give 1,
    // and the maximum counts on the phone-book tab alone: the same three entries leave Add enabled
    // on the other tabs.
    int add;
    int nameLimit, numberLimit;
  } cases[] = {
      {"Fax Phonebook", 3, 0, 20, 24},
      {"Fax Phonebook", 2, 1, 20, 24},
      {"Recent Faxes", 3, 1, kUnset, kUnset},
      {"Fax Contacts", 3, 1, -1, 30},
  };
  for (const Case& c : cases) {
    dialogtest::DialogRun<rptest::Mediator> run;
    SetPhoneBook(run.State(), c.nEntries);
    run.State().m_nMaxSpeedDials = 3;
    run.State().m_nMaxSpeedDialNameLength = 20;
    run.State().m_nMaxSpeedDialNumberLength = 24;
    // The early action 27 uses up the refresh that does nothing. Without it the refresh after the
    // note would be that one, and the properties would come back as kUnset.
    const auto refresh =
        Segment(RunWith(run, std::string("exe HandleAction 18 18 ; exe HandleAction 27 18 ; input 18 28024 0 \"") +
                                 c.tab + "\" ; exe HandleAction 31 18 ; note refresh ; exe HandleAction 27 18"),
                "refresh");
    const std::string name = std::string(c.tab) + " with " + std::to_string(c.nEntries);
    EXPECT_EQ(Property(refresh, 28017, 5), c.add) << name;
    EXPECT_EQ(Property(refresh, 28013, 0), c.nameLimit) << name;
    EXPECT_EQ(Property(refresh, 28015, 0), c.numberLimit) << name;
  }
}

TEST_F(RecipientsPageTest, EmptyingTheFormSendsOneEmptyValuePerBoxWithoutCues) {
  // One empty value clears a box; a built page sends two, the empty text and the cue, as in
  // ["","Name"].
  const auto empty = Segment(Run("exe HandleAction 18 18 ; note empty ; exe HandleAction 28 18"), "empty");
  for (int id : {28013, 28014, 28015, 28016, 28023}) EXPECT_EQ(Applied(empty, id), R"(0=[""])") << id;
  EXPECT_FALSE(Touched(empty, 28025));
}

TEST_F(RecipientsPageTest, ASearchHandsTheTextToTheListAsAFilter) {
  // The empty text is a case of its own, because it still counts as a search and not as the end of
  // one.
  for (const char* text : {"an", ""}) {
    dialogtest::DialogRun<rptest::Mediator> run;
    const auto search = Segment(
        RunWith(run, std::string("exe HandleAction 18 18 ; input 18 28023 0 \"") + text +
                         "\" ; note search ; exe HandleAction 32 18"),
        "search");
    // The filter is a single value in place of header and rows, so the library narrows the list it
    // already has.
    EXPECT_EQ(Applied(search, 28025), "0=[\"" + std::string(text) + "\"]") << text;
    EXPECT_EQ(Property(search, 28025, 36), 1) << text;
    EXPECT_EQ(Property(search, 28025, 8), 1) << text;
    // Asked of this case's run; Colleague() would answer for the fixture's run, which has not run
    // here.
    EXPECT_TRUE(run.Mediator().GetColleague().IsSearchActive()) << "'" << text << "' also sets the flag";
  }
}

TEST_F(RecipientsPageTest, ChangingTabsStoresTheChecksSendsTheNewListAndSetsTheControlsForIt) {
  AddBook();
  // With a mail client present the import button would be enabled on the fax contacts, so the 0
  // expected on the other tabs comes from the tab itself.
  AddMailClientWithMapi();
  SetPhoneBook(State(), 1);
  // Action 31 stores the checks under the list being left and then sends the new one. Row 1 is
  // checked on the fax contacts before the first change and row 0 on the recent faxes before the
  // second. Items given a second input are cleared first, so that the old check and the old tab do
  // not linger.
  const auto lines = Run(
      "exe HandleAction 18 18 ; input 18 28025 1 1 ; input 18 28024 0 \"Recent Faxes\" ; input 18 28013 0 typed ; "
      "note recent ; exe HandleAction 31 18 ; clear 18 28025 1 ; input 18 28025 1 0 ; clear 18 28024 0 ; "
      "input 18 28024 0 \"Fax Phonebook\" ; input 18 28023 0 an ; note phonebook ; exe HandleAction 31 18");
  const auto recent = Segment(lines, "recent");
  // Compares the start of the data, three characters for 0=[ and then the header, and leaves the
  // rows open.
  EXPECT_EQ(Applied(recent, 28025).substr(0, 3 + kRecentHeader.size()), "0=[" + kRecentHeader);
  EXPECT_EQ(Property(recent, 28025, 17), 4);
  EXPECT_EQ(Property(recent, 28025, 36), 0);
  for (int id : {28013, 28014, 28015, 28016, 28017, 28020, 28021, 28022})
    EXPECT_EQ(Property(recent, id, 5), 0) << id << " on the recent faxes";
  EXPECT_EQ(Applied(recent, 28013), R"(0=[""])") << "the typed name goes";
  // This box gets its cue again because the cue depends on the tab: "Home Fax" here, "Fax Number"
  // on the phone book.
  EXPECT_EQ(Applied(recent, 28015), R"(0=["","Home Fax"])");
  EXPECT_FALSE(Touched(recent, 28024)) << "the tabs stay enabled";

  const auto phonebook = Segment(lines, "phonebook");
  EXPECT_EQ(Applied(phonebook, 28015), R"(0=["","Fax Number"])");
  // A phone-book entry has one name and one number, so company and business fax are disabled, and
  // so is the import.
  for (auto [id, enabled] : {std::pair{28013, 1}, {28014, 0}, {28015, 1}, {28016, 0}, {28017, 1}, {28020, 0},
                             {28021, 1}, {28022, 1}})
    EXPECT_EQ(Property(phonebook, id, 5), enabled) << id << " on the phone book";
  // This test sets no device limits, and 1024 and 40 are what goes out then; the refresh test sets
  // 20 and 24 and gets those.
  EXPECT_EQ(Property(phonebook, 28013, 0), 1024);
  EXPECT_EQ(Property(phonebook, 28015, 0), 40);
  // The list goes out whole first; the search text follows it after a second sync.
  EXPECT_TRUE(InOrder(phonebook, {"Control 28025 ApplyData 0=[" + kPhoneBookHeader + R"(,"0","11","Dial A","555-0700"])",
                                  "Control 28025 SetProperty 36 1", "Control 28025 ApplyData 0=[\"an\"]"}))
      << Joined(phonebook);
  // Each list keeps its own checks: "1" was stored on leaving the fax contacts, "0" on leaving the
  // recent faxes.
  EXPECT_EQ(State().m_vCheckedFaxContacts, std::vector<std::u16string>{u"1"});
  EXPECT_EQ(State().m_vCheckedRecentFaxes, std::vector<std::u16string>{u"0"});
  EXPECT_EQ(State().m_nCurrentList, 2u);
  // No action 32 was run here: the text in the search box at the time of the tab change is enough
  // to make the search active.
  EXPECT_TRUE(Colleague().IsSearchActive());
  EXPECT_EQ(Colleague().GetSearchText(), u"an");
}

TEST_F(RecipientsPageTest, AFullPhoneBookDisablesAddOnItsTabAndAnEmptySearchAfterASearchStaysAFilter) {
  SetPhoneBook(State(), 2);
  // Two entries against a maximum of 2, so the phone book is full as soon as its tab opens.
  State().m_nMaxSpeedDials = 2;
  // The search for x sets the flag before the box is emptied. That is the difference from a tab
  // change without an earlier search, where the list is the last thing sent and no filter follows.
  const auto lines = Run(
      "exe HandleAction 18 18 ; input 18 28023 0 x ; exe HandleAction 32 18 ; clear 18 28023 0 ; "
      "input 18 28024 0 \"Fax Phonebook\" ; note tab ; exe HandleAction 31 18");
  const auto tab = Segment(lines, "tab");
  EXPECT_EQ(Property(tab, 28017, 5), 0);
  EXPECT_EQ(Applied(tab, 28025), R"(0=[""])") << "the empty text is applied as the filter";
  EXPECT_TRUE(Colleague().IsSearchActive());
}

TEST_F(RecipientsPageTest, TheFaxContactsAreResentWhicheverTabIsCurrent) {
  // The contact is added with action 19 while the recent faxes are current, and still the header
  // and rows of the fax contacts go out.
  const auto add = Segment(Run("exe HandleAction 18 18 ; input 18 28024 0 \"Recent Faxes\" ; exe HandleAction 31 18 ; "
                               "input 18 28013 0 Ann ; input 18 28015 0 555-0300 ; note add ; exe HandleAction 19 18"),
                           "add");
  // Ann's single number is sent bare, whereas Smith's two numbers carry the labels "Home Fax:" and
  // "Business Fax:".
  EXPECT_EQ(Applied(add, 28025), "0=[" + kFaxHeader + R"(,"0","Ann","","555-0300"])");
  EXPECT_EQ(Property(add, 28025, 17), kUnset) << "the column count is not sent again";
}

}  // namespace
}  // namespace ZuDovecastBusinessLogicLib
