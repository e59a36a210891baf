// The main page: its items at creation, a typed recipient, the HTML list of the selected recipients read back by
// independent parsers, the list's links, and the image strip with the image view.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "platform/base/Utf.h"
#include "platform/testing/RunTool.h"
#include "platform/user/SystemInfo.h"
#include "senddialog/frame/DialogIds.h"
#include "senddialog/tests/PageRun.h"

namespace ZuDovecastBusinessLogicLib {
namespace {

using dialogtest::Joined;
using pagetest::LastData;
using pagetest::LastProperty;
using pagetest::RaisedActions;

// Opening part of each script in these tests, declaring the page's controls; the "on Call"
// commands follow it.
const std::string kMainPage = pagetest::Controls(9, {28001, 28002, 28003, 28004, 28005, 28006, 28007, 28008, 28009,
                                                     28088, 28091, 28092, 28093});

// Types the text into the entry box and presses Add.
std::string Type(const std::string& text) {
  // The box is cleared first because a refused text stays in it. The text goes into the script as
  // it is, so a caller must quote one that holds a blank or a semicolon, the script's separator.
  // The trailing separator lets further commands follow directly.
  return "clear 9 28003 0 ; input 9 28003 0 " + text + " ; exe HandleAction 5 9 ; ";
}

// Every run writes the same file, so this gives the page of the latest run and has to be read
// before the next one starts.
std::string Html() { return statetest::ReadAll(pagetest::TempFile("recipients.htm")); }

// python3's html.parser: the links in document order, then every text of the page, one a line.
std::string ParsedHtml() {
  // With convert_charrefs the parser turns character references back into characters, so a
  // correctly escaped name comes out as it was typed. The brackets make blanks at the ends
  // visible, such as the one that closes each link, and texts of white space alone are dropped.
  const std::string program =
      "import sys, html.parser\n"
      "class P(html.parser.HTMLParser):\n"
      "    def handle_starttag(self, tag, attrs):\n"
      "        for k, v in attrs:\n"
      "            if k == 'href': print('href [' + v + ']')\n"
      "    def handle_data(self, data):\n"
      "        if data.strip(): print('text [' + data + ']')\n"
      "p = P(convert_charrefs=True)\n"
      "p.feed(open(sys.argv[1], encoding='utf-8').read())\n";
  const zu::testing::ToolOutcome run =
      zu::testing::RunTool("/usr/bin/python3", {"-c", program, pagetest::TempFile("recipients.htm")});
  // A failed expectation doesn't leave the function. The caller still gets the output, and its own
  // checks report what is missing from it.
  EXPECT_EQ(run.exit, 0) << run.err;
  return run.out;
}

using MainPageTest = pagetest::PageTestT<>;

TEST_F(MainPageTest, ANewPageFillsItsItemsAndTheEmptyList) {
  m_run.State().m_Settings.m_wsDocumentName = u"Report.pdf";
  const auto lines = Run(kMainPage, "exe HandleAction 9 9");
  // The strip's data holds the entries' captions first, then one number for each entry in the same
  // order, then one closing value. Three entries thus give seven strings.
  EXPECT_EQ(LastData(lines, 28009),
            "0=[\"Add Cover Page\",\"My Fax Document\",\"Add Scan\",\"28047\",\"28104\",\"28049\",\"101\"]");
  // Property 15 is the number of entries, which the next test compares with 2 or 3 depending on
  // the document.
  EXPECT_EQ(LastProperty(lines, 28009, 15), 3);
  EXPECT_EQ(LastProperty(lines, 28009, 2), 3);
  EXPECT_EQ(LastProperty(lines, 28009, 52), 0);
  EXPECT_EQ(LastData(lines, 28003), "0=[\"\",\"Type a recipient's name or number and click add.\"]");
  EXPECT_EQ(LastProperty(lines, 28003, 13), 1);
  EXPECT_EQ(LastProperty(lines, 28003, 0), 30);
  EXPECT_EQ(LastData(lines, 28008), "0=[\"Note: Click the Cover Page button or icon to add a fax cover page.\"]");
  EXPECT_EQ(LastData(lines, 28001), "0=[\"To ...\"]");
  const std::string view = LastData(lines, 28004);
  EXPECT_NE(view.find("recipients.htm\"]"), std::string::npos) << view;
  // The length is counted in UTF-16 units after conversion, not in bytes of the file. The page
  // must have this same length again once the last recipient is deleted.
  EXPECT_EQ(zu::ToUtf16(Html()).size(), 56u) << Html();
  EXPECT_TRUE(m_run.State().IsPageInitialized(CDovecastDialogState::kMainPageFlag));
  EXPECT_TRUE(m_run.State().m_bHasDocument);
}

// The number after 28047 follows from the document's name: "Book1" gives 28102 without any
// extension, "Slides.ppt" gives 28103, and an unknown extension or no name gives 28101 like
// "Letter.docx". The name "sendafax.doc", with or without ".tmp", counts as no document, so its
// entry and number are left out. Only the case with device flag 0 expects 1 in property 52.
TEST_F(MainPageTest, TheDocumentNameDecidesTheStripsEntriesAndIcon) {
  struct Case {
    const char16_t* name;
    INT deviceFlag;
    std::string values;
    int entries;
    int colourOff;
  } cases[] = {
      {u"sendafax.doc", 1, "0=[\"Add Cover Page\",\"Add Scan\",\"28047\",\"28049\",\"11\"]", 2, 0},
      {u"sendafax.doc.tmp", 1, "0=[\"Add Cover Page\",\"Add Scan\",\"28047\",\"28049\",\"11\"]", 2, 0},
      {u"Letter.docx", 1, "0=[\"Add Cover Page\",\"My Fax Document\",\"Add Scan\",\"28047\",\"28101\",\"28049\",\"101\"]", 3, 0},
      {u"Book1", 1, "0=[\"Add Cover Page\",\"My Fax Document\",\"Add Scan\",\"28047\",\"28102\",\"28049\",\"101\"]", 3, 0},
      {u"Slides.ppt", 0, "0=[\"Add Cover Page\",\"My Fax Document\",\"Add Scan\",\"28047\",\"28103\",\"28049\",\"101\"]", 3, 1},
      {u"", 1, "0=[\"Add Cover Page\",\"My Fax Document\",\"Add Scan\",\"28047\",\"28101\",\"28049\",\"101\"]", 3, 0},
      {u"notes.txt", 1, "0=[\"Add Cover Page\",\"My Fax Document\",\"Add Scan\",\"28047\",\"28101\",\"28049\",\"101\"]", 3, 0},
  };
  for (const Case& c : cases) {
    // A new run for each case keeps the state of the case before out of this one.
    dialogtest::DialogRun<> run;
    run.State().m_Settings.m_wsDocumentName = c.name;
    run.State().m_Settings.m_nDeviceFlag = c.deviceFlag;
    m_ui.Write(kMainPage + "on Call id=1 do exe HandleAction 9 9\n");
    // LastData and LastProperty take the last match, so an old log could hide a value that this
    // run failed to set.
    std::filesystem::remove(m_ui.LogPath());
    ASSERT_EQ(run.Run(), 0u);
    const auto lines = m_ui.Lines();
    const std::string name = zu::ToUtf8(c.name);
    EXPECT_EQ(LastData(lines, 28009), c.values) << name;
    EXPECT_EQ(LastProperty(lines, 28009, 15), c.entries) << name;
    EXPECT_EQ(LastProperty(lines, 28009, 52), c.colourOff) << name;
    // A strip of three entries and m_bHasDocument must agree, as the middle entry stands for the
    // document.
    EXPECT_EQ(run.State().m_bHasDocument, c.entries == 3) << name;
  }
}

TEST_F(MainPageTest, TypedTextsBecomeNumbersNamesOrAreRefused) {
  // A text made up only of the characters listed in the refusal message becomes a number, which is
  // why "RW" is one and not a name. "John" becomes a name, while "555 ext" and "1;2" mix digits
  // with characters outside the list and are refused. An empty text adds nobody and changes only
  // the note, without the refusal's message.
  struct Case {
    std::string typed;
    std::u16string number, name;  // the ad-hoc recipient, none when both are empty
    std::string note;             // empty: the note is untouched
    bool refused;
  } cases[] = {
      {"0123456789", u"0123456789", u"", "Note: Click the Cover Page button or icon to add a fax cover page.", false},
      {"RW", u"RW", u"", "Note: Click the Cover Page button or icon to add a fax cover page.", false},
      {"+1 (555) 010-0,#*", u"+1 (555) 010-0,#*", u"", "Note: Click the Cover Page button or icon to add a fax cover page.", false},
      {"John", u"", u"John", "Note: Click the Cover Page button or icon to add a fax cover page.", false},
      {"555 ext", u"", u"", "", true},
      {"1;2", u"", u"", "", true},
      {"", u"", u"", "Note: Invalid Fax Number.", false},
  };
  for (const Case& c : cases) {
    dialogtest::DialogRun<> run;
    // The note shows a mark first, so that "untouched" can be seen.
    m_ui.Write(kMainPage + "on Call id=1 do exe HandleAction 9 9 ; note typed ; " + Type("\"" + c.typed + "\"") + "note end\n");
    std::filesystem::remove(m_ui.LogPath());
    ASSERT_EQ(run.Run(), 0u);
    auto lines = m_ui.Lines();
    // Drops what the page logged while it was being filled. The note and the box got data then
    // too, and LastData would return that instead of an empty string for a control left alone.
    lines.erase(lines.begin(), std::find(lines.begin(), lines.end(), "note typed"));
    const auto& adhoc = run.State().m_AdhocRecipientList.m_Contacts;
    // Neither a number nor a name is expected for refused and empty texts, so the list must have
    // stayed empty.
    if (c.number.empty() && c.name.empty()) {
      EXPECT_TRUE(adhoc.empty()) << c.typed;
    } else {
      ASSERT_EQ(adhoc.size(), 1u) << c.typed;
      EXPECT_EQ(adhoc.front().m_wsPrimaryFax, c.number) << c.typed;
      EXPECT_EQ(adhoc.front().m_wsLastName, c.name) << c.typed;
    }
    EXPECT_EQ(LastData(lines, 28008), c.note.empty() ? "" : "0=[\"" + c.note + "\"]") << c.typed << Joined(lines);
    // A refusal fills the title 28091 and the text 28092 and raises exactly two actions in this
    // order. The box gets no data, so the user can correct the text, whereas an accepted one
    // empties it.
    if (c.refused) {
      EXPECT_EQ(LastData(lines, 28091), "0=[\"Add as Recipient\"]") << c.typed;
      EXPECT_EQ(LastData(lines, 28092),
                "0=[\"<Invalid> Type a recipient's name or number and click add.\rFax Number: Only the following "
                "characters are allowed. '0123456789.,-+()#*RW '.\"]")
          << c.typed;
      EXPECT_EQ(LastData(lines, 28093), "") << "no number";
      EXPECT_EQ(LastData(lines, 28003), "") << "the text stays in the box";
      EXPECT_EQ(RaisedActions(lines), std::vector<std::string>({"Action 108 id 28000", "Action 101 id 28112"}))
          << c.typed;
    } else if (!c.typed.empty()) {
      EXPECT_EQ(LastData(lines, 28003), "0=[\"\"]") << "the box is emptied";
    }
  }
}

TEST_F(MainPageTest, ANumberAContactHasChecksTheContactInsteadOfAddingIt) {
  CFaxContactList recent;
  CFaxContact contact;
  contact.m_wsFirstName = u"Ada";
  contact.m_wsHomeFax = u"0123456789";
  // The typed number matches the home fax field, and the type names that same field as the one in
  // use.
  contact.m_nFaxNumType = CFaxContact::kHomeFax;
  recent.AddRecentFaxContact(contact);
  // The run is given no reference to "recent", so the contact can reach the page only through the
  // saved list. Without the save the number would simply be added as a new recipient.
  ASSERT_TRUE(recent.SaveRecentFaxContacts());
  Run(kMainPage, "exe HandleAction 9 9 ; " + Type("0123456789") + "note end");
  EXPECT_TRUE(m_run.State().m_AdhocRecipientList.m_Contacts.empty());
  // The contact is checked under the key "0", being the only one saved. It must appear among the
  // selected recipients while the ad-hoc list stays empty.
  EXPECT_EQ(m_run.State().m_vCheckedRecentFaxes, std::vector<std::u16string>{u"0"});
  ASSERT_EQ(m_run.State().m_SelectedRecipientList.m_Contacts.size(), 1u);
}

TEST_F(MainPageTest, TheListShowsNumbersAsButtonsBeforeNamesAsLinksAndParsesBack) {
  // The three entries get the indexes 0, 1 and 2 in the order they are typed, and the links carry
  // these indexes. The last name holds "&" and "<x>" to test the escaping, and it is quoted
  // because of its blanks.
  const auto lines = Run(kMainPage, "exe HandleAction 9 9 ; " + Type("555-0100") + Type("John") +
                                        Type("\"Smith & Co <x>\"") + "note end");
  const std::string parsed = ParsedHtml();
  const size_t button = parsed.find("href [app:DeleteRecipient:0 ]");
  const size_t edit = parsed.find("href [app:EditRecipient:1 ]");
  const size_t remove = parsed.find("href [app:DeleteRecipient:1 ]");
  // The number's only link checked is its delete link, at index 0. John, at index 1, has an edit
  // link followed by a delete link.
  EXPECT_TRUE(button != std::string::npos && edit != std::string::npos && remove != std::string::npos &&
              button < edit && edit < remove)
      << parsed;
  EXPECT_NE(parsed.find("text [555-0100]"), std::string::npos) << parsed;
  EXPECT_NE(parsed.find("href [app:EditRecipient:2 ]"), std::string::npos) << parsed;
  EXPECT_NE(parsed.find("text [Smith & Co <x>]"), std::string::npos) << "escaped and read back: " << parsed;
  // Looks at the raw file, as the parser's output contains "<x>" precisely when the escaping
  // worked.
  EXPECT_EQ(Html().find("<x>"), std::string::npos) << "no markup from a typed name";

  // A second parser counts the headings, one for each recipient. It would disagree if a typed name
  // had broken the markup.
  const zu::testing::ToolOutcome count = zu::testing::RunTool(
      "/usr/bin/xmllint", {"--html", "--xpath", "count(//h1)", pagetest::TempFile("recipients.htm")});
  // Cuts the line end the tool prints: in "3\n" the last other character is at 0, so one character
  // is kept. Empty output gives npos, which plus 1 wraps to 0 and yields an empty string instead
  // of an exception.
  EXPECT_EQ(count.out.substr(0, count.out.find_last_not_of('\n') + 1), "3") << count.err;
  // One action for each recipient added.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Action 101 id 28112"), 3) << Joined(lines);
  EXPECT_EQ(LastData(lines, 28008), "0=[\"Note: Click the Cover Page button or icon to add a fax cover page.\"]");
  EXPECT_NE(LastData(lines, 28004).find("recipients.htm"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(pagetest::TempFile("bg_button_a.gif")));
  EXPECT_TRUE(std::filesystem::exists(pagetest::TempFile("bg_button_span.gif")));
}

TEST_F(MainPageTest, TheDeleteLinkRewritesTheListAndTheEditLinkOpensTheRecipientsMode) {
  // A click on a link is played in two steps: property 3 of the list receives the recipient's
  // index, then the action runs, 10 for delete and 11 for edit. The index must be set first, as
  // the action itself carries none.
  auto lines = Run(kMainPage, "exe HandleAction 9 9 ; " + Type("555-0100") + Type("John") +
                                  "set 9 28004 3 0 ; note delete ; exe HandleAction 10 9");
  lines.erase(lines.begin(), std::find(lines.begin(), lines.end(), "note delete"));
  EXPECT_EQ(RaisedActions(lines), std::vector<std::string>({"Action 101 id 28112", "Action 104 id 28112"}))
      << Joined(lines);
  EXPECT_EQ(ParsedHtml().find("555-0100"), std::string::npos) << "the first recipient is gone";
  // Index 0 was the number, so John is the one left and moves up to index 0.
  ASSERT_EQ(m_run.State().m_SelectedRecipientList.m_Contacts.size(), 1u);
  EXPECT_EQ(m_run.State().m_SelectedRecipientList.m_Contacts.front().m_wsLastName, u"John");

  // A run with a single recipient covers the step from one to none. The log isn't removed, because
  // only the HTML file is looked at.
  dialogtest::DialogRun<> last;
  m_ui.Write(kMainPage + "on Call id=1 do exe HandleAction 9 9 ; " + Type("555-0100") +
             "set 9 28004 3 0 ; exe HandleAction 10 9\n");
  ASSERT_EQ(last.Run(), 0u);
  EXPECT_EQ(zu::ToUtf16(Html()).size(), 56u) << "the last one gone: the empty page " << Html();

  dialogtest::DialogRun<> edit;
  m_ui.Write(kMainPage + "on Call id=1 do exe HandleAction 9 9 ; " + Type("John") +
             "set 9 28004 3 0 ; note edit ; exe HandleAction 11 9\n");
  // The script writes to the same log as the two runs before, so the log is removed to leave only
  // the lines of this run.
  std::filesystem::remove(m_ui.LogPath());
  ASSERT_EQ(edit.Run(), 0u);
  lines = m_ui.Lines();
  lines.erase(lines.begin(), std::find(lines.begin(), lines.end(), "note edit"));
  EXPECT_EQ(RaisedActions(lines), std::vector<std::string>({"Action 105", "Action 33 id 28010"})) << Joined(lines);
  EXPECT_EQ(edit.State().m_nDialogMode, kModeRecipients);
  EXPECT_TRUE(edit.State().m_bEditSelectedRecipient);
  // John is the only recipient, so the index clicked on, 0, must be the one handed to the
  // recipients mode.
  EXPECT_EQ(edit.State().m_nEditSelectedRecipient, 0);
}

// Reports Hebrew as the interface language: 0x040D is its Windows language identifier. The
// assignment runs after the base constructor and so replaces whatever language that one chose.
class CHebrewMediator : public CDovecastDialogMediator {
 public:
  CHebrewMediator() { m_wUILanguage = 0x040D; }
};

// The shared fixture isn't used, as this run needs its own mediator type. The script must exist
// before the run starts, hence the order of the two objects.
TEST(MainPageRightToLeftTest, AHebrewInterfaceGetsARightToLeftPage) {
  dialogtest::UIScript ui("DovecastDialogUI", kMainPage + "on Call id=1 do exe HandleAction 9 9 ; " +
                                                  Type("555-0100") + Type("John") + "note end\n");
  dialogtest::DialogRun<CHebrewMediator> run;
  ASSERT_EQ(run.Run(), 0u);
  const std::string page = Html();
  // A search with rfind from position 0 can match only at the very start, so this tests a prefix.
  EXPECT_EQ(page.rfind("<html dir=\"rtl\"", 0), 0u) << page;
  size_t rights = 0;
  // Counts the matches by searching on from one character past the last one found. Two recipients
  // give two, and no left-floating style may remain.
  for (size_t at = page.find("float: right"); at != std::string::npos; at = page.find("float: right", at + 1)) ++rights;
  EXPECT_EQ(rights, 2u) << page;
  EXPECT_EQ(page.find("float: left"), std::string::npos) << page;
}

TEST_F(MainPageTest, StripClicksOpenTheCoverPageAskForAScannerOrDoNothing) {
  // Entry 0 is the cover page, 1 the document, 2 the scan entry, and scanned pages start at 3.
  // Without scanned files, 3 is past the end and must do nothing, just like -1. The second value
  // tells opening, 1, from removing, 2.
  struct Case {
    const char* name;
    std::string click;  // index and kind
    std::vector<std::string> raised;
    DWORD mode;
  } cases[] = {
      {"the document entry", "set 9 28009 3 1 ; set 9 28009 51 1", {}, kModeMain},
      {"the cover entry without a cover page", "set 9 28009 3 0 ; set 9 28009 51 1", {"Action 106"}, kModeCoverPage},
      {"the cover entry removed", "set 9 28009 3 0 ; set 9 28009 51 2", {}, kModeMain},
      // No scanner is attached here: the check tells so.
      {"the scan entry checks for a scanner", "set 9 28009 3 2 ; set 9 28009 51 1",
       {"Action 82 id 28000", "Action 108 id 28000"}, kModeMain},
      {"no entry", "set 9 28009 3 -1 ; set 9 28009 51 1", {}, kModeMain},
      {"a scanned page that is not there", "set 9 28009 3 3 ; set 9 28009 51 1", {}, kModeMain},
  };
  for (const Case& c : cases) {
    dialogtest::DialogRun<> run;
    // The mark comes after the click's values are set and before the action that handles them, so
    // what remains in the log is the page's own answer.
    m_ui.Write(kMainPage + "on Call id=1 do exe HandleAction 9 9 ; " + c.click + " ; note click ; exe HandleAction 14 9\n");
    std::filesystem::remove(m_ui.LogPath());
    ASSERT_EQ(run.Run(), 0u);
    auto lines = m_ui.Lines();
    lines.erase(lines.begin(), std::find(lines.begin(), lines.end(), "note click"));
    EXPECT_EQ(RaisedActions(lines), c.raised) << c.name << Joined(lines);
    EXPECT_EQ(run.State().m_nDialogMode, c.mode) << c.name;
    // The page sets both click properties back to -1 itself, even for a click that led to nothing.
    // The script's own values lie before the mark and can't be mistaken for this.
    EXPECT_EQ(LastProperty(lines, 28009, 3), -1) << c.name;
    EXPECT_EQ(LastProperty(lines, 28009, 51), -1) << c.name;
  }
}

TEST_F(MainPageTest, AScannedPageIsShownOrRemovedFromTheStrip) {
  // Gives the image view a known screen size, which must turn up as 1280 and 1024 in its
  // properties 29 and 30. The setting is undone after the first run.
  zu::user::SetScreenSize(1280, 1024);
  const std::string dir = zu::testing::MakeTempDir("scans");
  const std::string page = dir + "/Scan001.bmp";
  // The temporary stream closes at the end of the statement, so the file is on disk before the
  // page looks for it.
  std::ofstream(page) << "BM";
  // Forward slashes only: the image view is told the path holds no backslash.
  const std::u16string wsPage = u"Z:" + zu::ToUtf16(page);
  // A scanned file gone from disk is not in the strip: the page after it is the strip's first scanned entry (3).
  m_run.State().m_vScanFiles = {u"Z:\\nowhere\\Scan000.bmp", wsPage};
  // Both properties are set before action 14 so that it sees a complete click: entry 3, to be
  // opened.
  auto lines = Run(kMainPage, "exe HandleAction 9 9 ; set 9 28009 3 3 ; set 9 28009 51 1 ; exe HandleAction 14 9 ; "
                              "exe HandleAction 102 9");
  EXPECT_TRUE(dialogtest::InOrder(lines, {"Action 110", "Control 28088 ApplyData 0=[\"" + zu::ToUtf8(wsPage) + "\"]"}))
      << Joined(lines);
  EXPECT_EQ(LastProperty(lines, 28088, 29), 1280);
  EXPECT_EQ(LastProperty(lines, 28088, 30), 1024);
  EXPECT_EQ(LastProperty(lines, 28088, 15), 1);
  EXPECT_EQ(LastProperty(lines, 28088, 53), 1);
  EXPECT_EQ(LastProperty(lines, 28088, 52), 0);
  zu::user::SetScreenSize(0, 0);

  // The second run needs the file still on disk, so opening the page has to come before removing
  // it.
  dialogtest::DialogRun<> removal;
  removal.State().m_vScanFiles = {u"Z:\\nowhere\\Scan000.bmp", wsPage};
  m_ui.Write(kMainPage + "on Call id=1 do exe HandleAction 9 9 ; set 9 28009 3 3 ; set 9 28009 51 2 ; note remove ; "
                         "exe HandleAction 14 9\n");
  std::filesystem::remove(m_ui.LogPath());
  ASSERT_EQ(removal.Run(), 0u);
  lines = m_ui.Lines();
  lines.erase(lines.begin(), std::find(lines.begin(), lines.end(), "note remove"));
  // Removal raises this single action, unlike opening, which raises action 110.
  EXPECT_EQ(RaisedActions(lines), std::vector<std::string>{"Action 86 id 28000"}) << Joined(lines);
  EXPECT_FALSE(std::filesystem::exists(page)) << "the file is deleted";
  // The strip's index must be mapped past the missing file. Entry 3 is the first scanned entry
  // shown, yet it is element 1 of m_vScanFiles; subtracting the three fixed entries alone would
  // give 0 and remove Scan000 instead. The missing file's entry stays in the list.
  EXPECT_EQ(removal.State().m_vScanFiles, std::vector<std::u16string>{u"Z:\\nowhere\\Scan000.bmp"});
}

}  // namespace
}  // namespace ZuDovecastBusinessLogicLib
