// The cover page through the scripted library, as dialog 1 drives it: thumbnails drawn once, the template list
// and the sender grid, the logo, the preview with its undo, the refresh, and one final page per recipient at send.
// The library's drawings are checked with tools nobody here wrote (identify, python, tesseract, crudini).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/utils/FileUtils.h"
#include "foundation/utils/PathUtils.h"
#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"
#include "platform/testing/TestRoot.h"
#include "senddialog/frame/DialogIds.h"
#include "senddialog/frame/DovecastDialogUIColleague.h"
#include "senddialog/tests/DialogRun.h"
#include "senddialog/testing/DialogTestSupport.h"

namespace ZuDovecastBusinessLogicLib {
namespace {

using dialogtest::InOrder;
using dialogtest::Joined;
using dialogtest::UIScript;

// The cover page's items, and the render items also on the frame, where the send happens.
constexpr const char* kHeader =
    "control 40 28069\ncontrol 40 28097\ncontrol 40 28074\ncontrol 40 28079\ncontrol 40 28081\ncontrol 40 28075\n"
    "control 40 28076\ncontrol 40 28096\ncontrol 40 28122\ncontrol 40 28123\ncontrol 40 28080\ncontrol 40 28078\n"
    "control 40 28098\ncontrol 40 28070\ncontrol 40 28071\ncontrol 40 28073\ncontrol 40 28072\n"
    "control 40 28107\ncontrol 40 28108\ncontrol 40 28109\ncontrol 40 28110\ncontrol 40 28111\n"
    "control 99 12324\ncontrol 99 28107\ncontrol 99 28108\ncontrol 99 28109\ncontrol 99 28110\ncontrol 99 28111\n";

// Single quotes protect everything but a single quote itself, which closes the string, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The command's exit status is dropped, so a tool that fails is noticed by its output, which then
// differs from the expected text. Line ends and blanks at the end are cut to let callers compare
// with plain strings.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

std::string Native(const std::u16string& windowsPath) {
  return zu::ToLinuxPath(windowsPath);
}
std::string Utf8(const std::u16string& s) {
  return zu::ToUtf8(s);
}
// A text as the library's log quotes it, without the quotes.
std::string Logged(const std::u16string& s) {
  // Backslash and double quote each get a backslash, so the path C:\a is looked for as C:\\a.
  std::string out;
  for (char c : zu::ToUtf8(s)) out += c == '\\' || c == '"' ? std::string("\\") + c : std::string(1, c);
  return out;
}
std::string Md5(const std::u16string& path) {
  // The file comes in through stdin, so the output carries no file name and the sums of two
  // different paths can be compared.
  return Shell("md5sum < " + Quoted(Native(path)));
}

std::u16string UserData() {
  return ZuUtils::CPathUtils::GetZuwerkDataDirectory(false, true);
}
std::u16string FaxFolder() {
  return UserData() + u"\\Fax";
}
std::u16string Thumbnail(int type) {
  // Type 4 gives CoverPageThumb_004_1033.bmp. One digit is formed, so the type must be 0 to 9;
  // 1033 is 0x0409, the language the state starts with.
  return FaxFolder() + u"\\CoverPageThumb_00" + std::u16string(1, static_cast<char16_t>(u'0' + type)) + u"_1033.bmp";
}
std::u16string Preview() {
  return FaxFolder() + u"\\Dovecast\\CoverPagePreview_001_1033.bmp";
}
std::u16string ValuesFile() {
  return FaxFolder() + u"\\CoverPageValues.ini";
}

std::vector<std::string> Matching(const std::vector<std::string>& lines, const std::string& prefix) {
  // rfind with position 0 can match at the start of the line only, which makes it a prefix test.
  std::vector<std::string> out;
  for (const std::string& line : lines)
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  return out;
}
std::vector<std::string> Renders(const std::vector<std::string>& lines) {
  return Matching(lines, "Render ");
}
std::vector<std::string> Raised(const std::vector<std::string>& lines) {
  return Matching(lines, "Action");
}
// The lines between the two notes ("" for the end).
std::vector<std::string> Segment(const std::vector<std::string>& lines, const std::string& from,
                                 const std::string& to) {
  // Without the first note the result is empty; without the second it runs to the end of the log.
  // The search for the second note starts at the first, so an earlier note of that name is passed
  // over.
  auto begin = std::find(lines.begin(), lines.end(), "note " + from);
  auto end = to.empty() ? lines.end() : std::find(begin, lines.end(), "note " + to);
  return std::vector<std::string>(begin == lines.end() ? begin : begin + 1, end);
}
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The texts of the item's last holder, from its ApplyData line ("0=[...]").
std::vector<std::string> LastTexts(const std::vector<std::string>& lines, int item) {
  // Works on the log's own form. For 0=["A","B"] the prefix takes everything up to the bracket and
  // the body is "A","B" without the closing one. The texts stay escaped as logged, so paths are
  // compared through Logged; a text holding a double quote would be split.
  const std::string prefix = "Control " + std::to_string(item) + " ApplyData 0=[";
  std::vector<std::string> texts;
  for (const std::string& line : lines) {
    if (line.rfind(prefix, 0) != 0) continue;
    // Each further ApplyData line of the item replaces the texts of the one before. An item that
    // was never applied gives an empty vector, which differs from one empty text.
    texts.clear();
    const std::string body = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    for (size_t at = 0; at < body.size();) {
      const size_t end = body.find('"', at + 1);
      texts.push_back(body.substr(at + 1, end - at - 1));
      // Steps over the closing quote and the comma: in "A","B" the first text ends at 2 and the
      // next quote is at 4.
      at = end + 2;
    }
  }
  return texts;
}

// The number goes into the business fax and the type says so; the two must agree for the number to
// be the one the recipient is faxed at.
CFaxContact Recipient(const std::u16string& wsFirst, const std::u16string& wsLast, const std::u16string& wsFax) {
  CFaxContact contact;
  contact.m_wsFirstName = wsFirst;
  contact.m_wsLastName = wsLast;
  contact.m_wsBusinessFax = wsFax;
  contact.m_nFaxNumType = CFaxContact::kBusinessFax;
  return contact;
}

// A small 24-bit BMP, bottom row first, for a logo.
void WriteLogo(const std::u16string& path) {
  // 40 pixels of 3 bytes make 120, already a multiple of 4 as BMP rows must be, so no padding is
  // needed. The file is 54 + 120 * 20 = 2454 bytes.
  const int w = 40, h = 20, stride = 120;
  std::string bytes(54 + stride * h, '\0');
  // BMP numbers are little-endian: 54 is stored as 36 00 00 00 in hex.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, static_cast<uint32_t>(bytes.size()));
  // The pixels start after the 14-byte file header and the 40-byte info header.
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  // One plane, then 24 bits per pixel; both are 16-bit fields whose high byte stays 0.
  bytes[26] = 1;
  bytes[28] = 24;
  // A pixel is stored blue, green, red, so the third byte is set. 0xC0 is 192, the exact red that
  // RedPixels counts; change both together.
  for (int i = 54; i < static_cast<int>(bytes.size()); i += 3) bytes[i + 2] = '\xC0';  // red
  std::ofstream(Native(path), std::ios::binary) << bytes;
}

// Runs whole dialogs from script text and judges them by the log, the state and the files. The Fax
// folder is emptied per test, not per dialog, so a second RunDialog in a test finds the thumbnails
// and the saved values of the first.
class CoverPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove_all(Native(FaxFolder()));
    ZuUtils::CPathUtils::CreatePathHierarchy(FaxFolder());
    // The logo lies beside the Fax folder, not in it, so it is no part of what the dialog keeps
    // there.
    m_wsLogo = UserData() + u"\\logo.bmp";
    WriteLogo(m_wsLogo);
  }

  // One dialog whose dialog 1 runs the steps; the log of that dialog alone.
  std::vector<std::string> RunDialog(const std::string& steps, const std::string& extra = "",
                                     const std::vector<CFaxContact>& recipients = {}) {
    // Replaces the dialog of the call before, so State() and references taken from it belong to
    // the latest run only. The new dialog is constructed before the old one is destroyed.
    m_run = std::make_unique<dialogtest::DialogRun<>>();
    m_run->State().m_wsPrinterName = m_wsQueue;
    // Recipients go straight into the selected list before the dialog runs; no step of the script
    // has to choose them.
    for (const CFaxContact& contact : recipients)
      m_run->State().m_SelectedRecipientList.m_Contacts.push_back(contact);
    // The item declarations come first, then the test's own answers, then the steps, which run
    // when dialog 1 is called.
    m_ui.Write(std::string(kHeader) + extra + "on Call id=1 do " + steps + "\n");
    // Without this the lines of an earlier dialog could satisfy or upset the checks on this one.
    std::filesystem::remove(m_ui.LogPath());
    EXPECT_EQ(m_run->Run(), 0u);
    return m_ui.Lines();
  }
  CDovecastDialogState& State() { return m_run->State(); }

  // The progress reports a dialog makes before and while it runs these steps: a stop is aimed past them.
  int ProgressCount(const std::string& steps) {
    // This runs a dialog of its own, which replaces m_run and leaves its files behind. The count
    // fits a later run only if that one begins with the same steps.
    return static_cast<int>(Matching(RunDialog(steps), "OnProgress").size());
  }

  // Replaces the whole file, section header included, so values from an earlier write are gone.
  // Call it before RunDialog, whose dialog reads the file.
  void WriteValues(const std::string& text) {
    std::ofstream(Native(ValuesFile()), std::ios::trunc) << "[coverpage]\n" << text;
  }

  // Declared before m_run and so destroyed after it: the script's environment variable is still
  // set while the last dialog is taken down.
  UIScript m_ui{"DovecastDialogUI"};
  std::unique_ptr<dialogtest::DialogRun<>> m_run;
  std::u16string m_wsLogo;
  std::u16string m_wsQueue;
};

// Opens the cover page: it draws missing thumbnails, fills the template list and sets the page's
// initialised flag. The tests of page actions put it first.
constexpr const char* kOpen = "exe HandleAction 40 40";

TEST_F(CoverPageTest, FirstUseDrawsFiveThumbnailsWithoutLogoAndTheNextDialogNone) {
  // A logo is saved on purpose: the empty logo in the render lines below then shows that
  // thumbnails leave it out.
  WriteValues("ZU_CPF_Logo_FileName=" + Utf8(m_wsLogo) + "\n");
  const auto lines = RunDialog(kOpen);
  const auto renders = Renders(lines);
  ASSERT_EQ(renders.size(), 5u) << Joined(lines);
  // Type 0 comes first, then 4 down to 1. This is also the order of the template titles checked
  // below: Contemporary is 0, Urban 4, Elegant 1.
  const int order[] = {0, 4, 3, 2, 1};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(renders[i].rfind("Render type=\"" + std::to_string(order[i]) + "\" path=\"" +
                                   Logged(Thumbnail(order[i])) + "\" final=\"No\" thumbnail=\"Yes\" logo=\"\" :",
                               0),
              0u)
        << renders[i];
    EXPECT_TRUE(Contains(renders[i], "-> written")) << renders[i];
    // An outside tool confirms the size in pixels that the dialog gives the picture control
    // through properties 29 and 30.
    EXPECT_EQ(Shell("identify -format '%m %w %h' " + Quoted(Native(Thumbnail(order[i])))), "BMP3 220 280");
  }
  EXPECT_EQ(Raised(lines), std::vector<std::string>(5, "Action 76 id 28085")) << "only the render requests";
  EXPECT_EQ(LastTexts(lines, 28069),
            (std::vector<std::string>{"Contemporary", "Urban", "Simple Business", "Professional", "Elegant"}));
  EXPECT_EQ(LastTexts(lines, 28097), std::vector<std::string>{Logged(Thumbnail(0))});
  EXPECT_TRUE(InOrder(lines, {"Control 28097 SetProperty 29 220", "Control 28097 SetProperty 30 280"}));
  EXPECT_EQ(LastTexts(lines, 28079), std::vector<std::string>{""}) << "the saved logo is not shown at first";
  EXPECT_TRUE(State().m_wsLogoFile.empty());
  EXPECT_EQ(LastTexts(lines, 28081), std::vector<std::string>{"Browse"});
  EXPECT_TRUE(InOrder(lines, {"Control 28081 SetProperty 5 1"}));
  EXPECT_EQ(LastTexts(lines, 28078), std::vector<std::string>{"Comments"});
  EXPECT_TRUE(State().IsPageInitialized(CDovecastDialogState::kCoverPageFlag));

  // The same test, so the Fax folder still holds the five files; their presence is enough to draw
  // none.
  EXPECT_TRUE(Renders(RunDialog(kOpen)).empty()) << "thumbnails are drawn once";
}

TEST_F(CoverPageTest, AThumbnailTheLibraryDidNotDrawIsAskedForAgain) {
  // The library answers the second render request with 1 and skips it. The second in the drawing
  // order is type 4, so that file is the one missing.
  auto lines = RunDialog(kOpen, "answer Action action=76 nth=2 1\n");
  ASSERT_EQ(Renders(lines).size(), 5u);
  EXPECT_TRUE(Contains(Renders(lines)[1], "-> skipped"));
  EXPECT_FALSE(std::filesystem::exists(Native(Thumbnail(4))));
  // No answer is scripted this time: the one missing file is drawn and the other four are left as
  // they are.
  lines = RunDialog(kOpen);
  ASSERT_EQ(Renders(lines).size(), 1u) << Joined(lines);
  EXPECT_EQ(Renders(lines)[0].rfind("Render type=\"4\" path=\"" + Logged(Thumbnail(4)) + "\"", 0), 0u);
}

TEST_F(CoverPageTest, ATemplateChoiceSetsTheGridTheLogoAndTheThumbnail) {
  WriteValues("ZU_CPF_Sender_From=Ann Sender\nZU_CPF_Company_Name=Acme\nZU_CPF_Logo_FileName=" + Utf8(m_wsLogo) +
              "\n");
  // The texts column is the length of the grid data: a count, a category name and a row count,
  // then three texts per row. Seven rows give 3 + 3 * 7 = 24, one row gives 6. A title that is not
  // in the list counts as type 0.
  struct Case {
    const char* name;
    DWORD type;
    size_t texts;
    int browse;
    bool logoShown;
  } cases[] = {
      {"Elegant", 1, 24, 0, false},        {"Professional", 2, 6, 0, false},     {"Urban", 4, 30, 1, true},
      {"Simple Business", 3, 24, 1, true}, {"No such template", 0, 24, 1, true},
  };
  for (const Case& c : cases) {
    const auto lines = RunDialog(std::string(kOpen) + " ; note chosen ; input 40 28069 0 \"" + c.name +
                                 "\" ; exe HandleAction 60 40");
    // Only lines from the note on are judged, since opening the page has already filled the same
    // controls.
    std::vector<std::string> after(std::find(lines.begin(), lines.end(), "note chosen"), lines.end());
    EXPECT_EQ(State().m_nCoverPageTemplateType, c.type) << c.name;
    EXPECT_EQ(LastTexts(after, 28076).size(), c.texts) << c.name << "\n" << Joined(after);
    EXPECT_EQ(LastTexts(after, 28097), std::vector<std::string>{Logged(Thumbnail(static_cast<int>(c.type)))})
        << c.name;
    EXPECT_EQ(LastTexts(after, 28079), std::vector<std::string>{c.logoShown ? Logged(m_wsLogo) : ""}) << c.name;
    // A single expected line makes InOrder a plain test for presence. Property 5 of the browse
    // button is 1 just for the templates that show the logo.
    EXPECT_TRUE(InOrder(after, {"Control 28081 SetProperty 5 " + std::to_string(c.browse)})) << c.name;
    EXPECT_TRUE(InOrder(after, {"Control 28079 SetProperty 5 0"})) << c.name;
    EXPECT_EQ(Raised(after), std::vector<std::string>{"Action 62 id 28085"}) << c.name;
  }
  auto lines = RunDialog(std::string(kOpen) + " ; input 40 28069 0 Professional ; exe HandleAction 60 40");
  EXPECT_EQ(LastTexts(lines, 28076),
            (std::vector<std::string>{"1", "Sender Fields", "1", "From", "Ann Sender", "3"}));
  lines = RunDialog(std::string(kOpen) + " ; input 40 28069 0 Elegant ; exe HandleAction 60 40");
  const std::vector<std::string> elegant = LastTexts(lines, 28076);
  ASSERT_EQ(elegant.size(), 24u);
  const char* ids[] = {"3", "14", "17", "15", "16", "20", "21"};
  // Rows start at index 3 and the field id is the third text of a row: row 0 has it at 5, row 1 at
  // 8. The ids follow the template's order, not their numbers.
  for (size_t row = 0; row < 7; ++row) EXPECT_EQ(elegant[3 + 3 * row + 2], ids[row]) << "row " << row;
  EXPECT_EQ(elegant[1], "Sender Fields");
  // Index 7 is the value in row 1, field 14; index 10 is the value in row 2, field 17, which the
  // values file does not hold.
  EXPECT_EQ(elegant[7], "Acme") << "the company's value";
  EXPECT_EQ(elegant[10], "") << "a field without a value keeps its row";

  lines = RunDialog(std::string(kOpen) + " ; note chosen ; exe HandleAction 60 40");
  std::vector<std::string> after(std::find(lines.begin(), lines.end(), "note chosen"), lines.end());
  EXPECT_EQ(LastTexts(after, 28097), std::vector<std::string>{Logged(Thumbnail(0))})
      << "no choice: type 0's thumbnail";
}

TEST_F(CoverPageTest, AChosenLogoIsKeptOnlyWhenItsFileExists) {
  // This file is never written, so it stands for a logo that was removed after it was chosen.
  const std::u16string wsMissing = UserData() + u"\\gone.bmp";
  struct Case {
    std::u16string chosen;
    std::u16string kept;
  } cases[] = {{m_wsLogo, m_wsLogo}, {wsMissing, u""}};
  for (const Case& c : cases) {
    const auto lines =
        RunDialog(std::string(kOpen) + " ; input 40 28069 0 Professional ; exe HandleAction 60 40 ; " +
                  "note logo ; input 40 28111 0 \"" + Logged(c.chosen) + "\" ; exe HandleAction 65 40");
    std::vector<std::string> after(std::find(lines.begin(), lines.end(), "note logo"), lines.end());
    // State and screen part here: for the missing file the state holds an empty name while the
    // control still shows the chosen path.
    EXPECT_EQ(State().m_wsLogoFile, c.kept) << Utf8(c.chosen);
    EXPECT_EQ(LastTexts(after, 28079), std::vector<std::string>{Logged(c.chosen)}) << "shown as chosen";
    EXPECT_TRUE(
        InOrder(after, {"Control 28079 SetProperty 5 0", "Control 28079 ApplyData 0=[\"" + Logged(c.chosen) + "\"]"}))
        << Joined(after);
    EXPECT_TRUE(Raised(after).empty());
  }
  // A choice that no preview saved gives way to the saved one at the next template change.
  WriteValues("ZU_CPF_Logo_FileName=\n");
  // Urban is a template that shows the logo, so the empty name comes from the saved value and not
  // from a template without one.
  RunDialog(std::string(kOpen) + " ; input 40 28111 0 \"" + Logged(m_wsLogo) + "\" ; exe HandleAction 65 40 ; " +
            "input 40 28069 0 Urban ; exe HandleAction 60 40");
  EXPECT_EQ(State().m_wsLogoFile, u"");
}

// Fills the page as a user would. The grid is entered text by text in its own layout: one
// category, its name, two rows, then label, value and field id of each row. The two flags set here
// reach the drawing as fields 10 and 13; the other two stay false. The umlaut checks the way of a
// non-ASCII text to the page and the values file.
constexpr const char* kPreviewInputs =
    "input 40 28074 0 \"Quarterly figures\" ; input 40 28075 0 \"Please see the attached pages.\" ; "
    "set 40 28070 3 1 ; set 40 28072 3 1 ; "
    "input 40 28076 0 1 ; input 40 28076 0 \"Sender Fields\" ; input 40 28076 0 2 ; "
    "input 40 28076 0 From ; input 40 28076 0 \"Ann Sender\" ; input 40 28076 0 3 ; "
    "input 40 28076 0 \"Company name\" ; input 40 28076 0 \"Acme Öl\" ; input 40 28076 0 14";

TEST_F(CoverPageTest, APreviewDrawsThePreviewAndTheOneCoverPageAndSavesTheSenderFields) {
  const auto lines =
      RunDialog(std::string(kOpen) + " ; note preview ; " + kPreviewInputs + " ; exe HandleAction 73 40");
  std::vector<std::string> after(std::find(lines.begin(), lines.end(), "note preview"), lines.end());
  const auto renders = Renders(after);
  ASSERT_EQ(renders.size(), 2u) << Joined(after);
  // The page counter of a new state starts at 1, so the first final page is 001.
  const std::u16string wsPage = State().m_wsRenderDir + u"\\CoverPage001.bmp";
  // One request, two drawings: first the preview at its fixed path, marked as not final, then the
  // page to be sent in the render folder.
  EXPECT_EQ(renders[0].rfind("Render type=\"0\" path=\"" + Logged(Preview()) + "\" final=\"No\" thumbnail=\"No\"", 0),
            0u)
      << renders[0];
  EXPECT_EQ(renders[1].rfind("Render type=\"0\" path=\"" + Logged(wsPage) + "\" final=\"Yes\" thumbnail=\"No\"", 0),
            0u)
      << renders[1];
  for (const char* field : {"8=\"Quarterly figures\"", "9=\"Please see the attached pages.\"", "10=\"true\"",
                            "11=\"false\"", "12=\"false\"", "13=\"true\"", "3=\"Ann Sender\""})
    EXPECT_TRUE(Contains(renders[1], field)) << field << "\n" << renders[1];
  // Both drawings lie inside the long operation, and 75 is raised only after it has ended.
  EXPECT_TRUE(InOrder(
      after, {"BeginStartup", "Action 76 id 28085", "Action 76 id 28085", "EndStartup", "Action 75 id 28085"}))
      << Joined(after);
  EXPECT_EQ(State().m_vCoverPageFiles, std::vector<std::u16string>{wsPage});
  // After success nothing is left to go back to: neither the earlier page list nor the .bak copy
  // of the preview file.
  EXPECT_TRUE(State().m_vPreviousCoverPageFiles.empty());
  EXPECT_FALSE(std::filesystem::exists(Native(Preview() + u".bak")));
  // 2550 by 3300 pixels is letter size at 300 dpi.
  EXPECT_EQ(Shell("identify -format '%m %w %h' " + Quoted(Native(Preview()))), "BMP3 2550 3300");
  // Read with crudini, so the file is checked as an INI file and not by the code that wrote it.
  EXPECT_EQ(Shell("crudini --get " + Quoted(Native(ValuesFile())) + " coverpage ZU_CPF_Company_Name"), "Acme Öl");
  EXPECT_EQ(Shell("crudini --get " + Quoted(Native(ValuesFile())) + " coverpage ZU_CPF_Sender_From"), "Ann Sender");
}

TEST_F(CoverPageTest, APreviewGoesOnWhenTheLibraryRefusesTheLongOperation) {
  // The dialog's own start-up needs the library's consent: only the preview's is refused.
  const size_t before = Matching(RunDialog(kOpen), "BeginStartup").size();
  const auto lines = RunDialog(std::string(kOpen) + " ; note preview ; exe HandleAction 73 40",
                               "answer BeginStartup nth=" + std::to_string(before + 1) + " 1\n");
  std::vector<std::string> after(std::find(lines.begin(), lines.end(), "note preview"), lines.end());
  EXPECT_EQ(Renders(after).size(), 2u) << Joined(after);
  // EndStartup and 75 come as in a preview that was granted the operation.
  EXPECT_TRUE(InOrder(after, {"BeginStartup", "EndStartup", "Action 75 id 28085"})) << Joined(after);
}

TEST_F(CoverPageTest, AStoppedPreviewPutsBackWhatWasThere) {
  // Progress reports are numbered through the whole dialog, so those of the opening are counted
  // first and the stop is set relative to them.
  const int before = ProgressCount(kOpen);
  // Step 1 stops before anything is drawn, step 3 after both drawings, when there are results to
  // take back.
  struct Case {
    const char* name;
    bool earlier;  // a finished preview first (its three steps report before the stopped one's)
    int step;
    size_t renders;
    size_t pages;
  } cases[] = {
      {"step 1, no page before", false, 1, 0, 0},
      {"step 1, a page before", true, 1, 0, 1},
      {"step 3, no page before", false, 3, 2, 0},
      {"step 3, a page before", true, 3, 2, 1},
  };
  for (const Case& c : cases) {
    // With an earlier preview, stopping step 3 means report before + 3 + 3; without one it is
    // before + 3.
    const int stop = before + (c.earlier ? 3 : 0) + c.step;
    const auto lines =
        RunDialog(std::string(kOpen) + " ; " + kPreviewInputs + " ; " +
                      (c.earlier ? "exe HandleAction 73 40 ; " : "") + "note stopped ; exe HandleAction 73 40",
                  "answer OnProgress nth=" + std::to_string(stop) + " false\n");
    std::vector<std::string> after(std::find(lines.begin(), lines.end(), "note stopped"), lines.end());
    EXPECT_EQ(Renders(after).size(), c.renders) << c.name << "\n" << Joined(after);
    EXPECT_EQ(Raised(after), std::vector<std::string>(c.renders, "Action 76 id 28085")) << c.name << ": no 75";
    EXPECT_TRUE(InOrder(after, {"BeginStartup", "EndStartup"})) << c.name;
    // With an earlier preview the list must hold that preview's page 001 again, not the page of
    // the stopped one; otherwise it must be empty.
    const std::vector<std::u16string> expected =
        c.pages ? std::vector<std::u16string>{State().m_wsRenderDir + u"\\CoverPage001.bmp"}
                : std::vector<std::u16string>{};
    EXPECT_EQ(State().m_vCoverPageFiles, expected) << c.name;
    EXPECT_TRUE(State().m_vPreviousCoverPageFiles.empty()) << c.name;
    if (c.earlier) {
      // The copy kept for the undo is used up: the preview is back under its own name and no .bak
      // remains.
      EXPECT_FALSE(std::filesystem::exists(Native(Preview() + u".bak"))) << c.name;
      EXPECT_TRUE(std::filesystem::exists(Native(Preview()))) << c.name;
    }
  }
}

TEST_F(CoverPageTest, AStoppedPreviewBringsBackTheOldPreviewFile) {
  const int before = ProgressCount(kOpen);
  // The second preview draws other texts: a preview file that came back is the first one, byte for byte.
  const auto lines = RunDialog(std::string(kOpen) + " ; " + kPreviewInputs + " ; exe HandleAction 73 40 ; " +
                                   "clear 40 28074 0 ; input 40 28074 0 Other ; " + "exe HandleAction 73 40",
                               "answer OnProgress nth=" + std::to_string(before + 6) + " false\n");
  (void)lines;
  ASSERT_TRUE(std::filesystem::exists(Native(Preview())));
  // Taken now, since the next RunDialog draws over the same path.
  const std::string stopped = Md5(Preview());
  // The same first preview alone, for its sum; the second one finished, to show it differs.
  RunDialog(std::string(kOpen) + " ; " + kPreviewInputs + " ; exe HandleAction 73 40");
  EXPECT_EQ(Md5(Preview()), stopped);
  RunDialog(std::string(kOpen) + " ; " + kPreviewInputs + " ; exe HandleAction 73 40 ; " +
            "clear 40 28074 0 ; input 40 28074 0 Other ; exe HandleAction 73 40");
  // Guards the comparison above: if both previews looked alike, equal sums would not show that the
  // old file came back.
  EXPECT_NE(Md5(Preview()), stopped);
}

TEST_F(CoverPageTest, CompletionGoesBackToTheMainModeAndARefreshClearsTheScreenOnly) {
  // Action 6 takes the dialog out of its main mode first, so that ending there means something.
  auto lines = RunDialog("exe HandleAction 6 9 ; exe HandleAction 74 40");
  EXPECT_EQ(Raised(lines), (std::vector<std::string>{"Action 106", "Action 104 id 28112"}));
  EXPECT_EQ(State().m_nDialogMode, kModeMain);

  // A new dialog in which the page was never opened.
  lines = RunDialog("exe HandleAction 46 40");
  EXPECT_TRUE(Raised(lines).empty()) << "a page not initialised is not refreshed";

  // The Urban title is entered without the action that handles a choice: the refresh itself has to
  // read it and show thumbnail 4.
  lines = RunDialog(std::string(kOpen) + " ; " + kPreviewInputs + " ; exe HandleAction 73 40 ; note refresh ; " +
                    "input 40 28069 0 Urban ; exe HandleAction 46 40");
  std::vector<std::string> after(std::find(lines.begin(), lines.end(), "note refresh"), lines.end());
  EXPECT_EQ(LastTexts(after, 28074), std::vector<std::string>{""});
  EXPECT_EQ(LastTexts(after, 28075), std::vector<std::string>{""});
  for (int flag : {28070, 28071, 28073, 28072})
    EXPECT_TRUE(InOrder(after, {"Control " + std::to_string(flag) + " SetProperty 3 0"})) << flag;
  EXPECT_EQ(LastTexts(after, 28097), std::vector<std::string>{Logged(Thumbnail(4))});
  EXPECT_EQ(Raised(after), std::vector<std::string>{"Action 62 id 28085"});
  // Only the controls are emptied. Fields 8 and 10 still hold what the preview stored, which a
  // later send draws from.
  EXPECT_EQ(State().GetCoverPageFieldValue(8), u"Quarterly figures") << "the fields keep the preview's values";
  EXPECT_EQ(State().GetCoverPageFieldValue(10), u"true");
}

// Adds three recipients and a script that previews and then sends from the frame, the point at
// which one page per recipient is drawn.
class FinalCoverPageTest : public CoverPageTest {
 protected:
  std::vector<CFaxContact> m_Three = {Recipient(u"Maria", u"Garcia", u"5551001"),
                                      Recipient(u"Peter", u"Novak", u"5552002"),
                                      Recipient(u"Wendy", u"Olsen", u"5553003")};
  // The preview before the send matters for the numbers: it uses page 001, so the send's pages
  // begin at 002. The note separates the two in the log.
  const std::string m_Send = std::string(kOpen) + " ; " + kPreviewInputs +
                             " ; exe HandleAction 73 40 ; note send ; " + "exe HandleAction 97 99";
};

TEST_F(FinalCoverPageTest, ASendDrawsOnePagePerRecipientInOrder) {
  const auto lines = RunDialog(m_Send, "", m_Three);
  std::vector<std::string> after(std::find(lines.begin(), lines.end(), "note send"), lines.end());
  const auto renders = Renders(after);
  ASSERT_EQ(renders.size(), 3u) << Joined(after);
  std::vector<std::u16string> pages;
  const char* names[] = {"Garcia, Maria", "Novak, Peter", "Olsen, Wendy"};
  const char* numbers[] = {"5551001", "5552002", "5553003"};
  for (int i = 0; i < 3; ++i) {
    // i = 0, 1, 2 gives CoverPage002, 003 and 004.
    pages.push_back(State().m_wsRenderDir + u"\\CoverPage00" + std::u16string(1, static_cast<char16_t>(u'2' + i)) +
                    u".bmp");
    EXPECT_EQ(renders[i].rfind("Render type=\"0\" path=\"" + Logged(pages.back()) + "\" final=\"Yes\"", 0), 0u)
        << renders[i];
    // Fields 0 and 1 are the only ones that change from page to page: the name, last name first,
    // and the fax number.
    EXPECT_TRUE(Contains(renders[i], std::string(" 0=\"") + names[i] + "\" 1=\"" + numbers[i] + "\"")) << renders[i];
  }
  // The requests carry id 28112 here, where the preview's carry 28085. Action 112 follows once all
  // pages are drawn.
  EXPECT_TRUE(InOrder(after, {"BeginStartup", "Action 76 id 28112", "Action 76 id 28112", "Action 76 id 28112",
                              "EndStartup", "Action 112"}))
      << Joined(after);
  // The send hands the pages to the job settings record, in the recipients' order.
  EXPECT_EQ(State().m_Settings.m_vCoverPageFiles, pages);
  // The pages have moved to the record, so the state's own list is empty and a later send cannot
  // add to it.
  EXPECT_TRUE(State().m_vCoverPageFiles.empty());
  ASSERT_EQ(State().m_Settings.m_vRecipients.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(zu::ToUtf8(State().m_Settings.m_vRecipients[i].m_wsFaxNumber), numbers[i]);

  // The middle recipient's page: a mix-up with the first or the last one would show in the text
  // read from it.
  const std::string page = Native(pages[1]);
  // ImageMagick names a BMP with the 40-byte header, the one the pixels at 54 leave room for, "BMP3".
  EXPECT_EQ(Shell("identify -format '%m %w %h %z' " + Quoted(page)), "BMP3 2550 3300 8");
  // Checks the raw header: pixels at 54, 24 bits, a positive height, no palette colours, and a
  // stored file size equal to the real one.
  EXPECT_EQ(Shell("python3 -c \"import struct,sys; d=open(sys.argv[1],'rb').read(54); "
                  "f=struct.unpack('<2sIHHI',d[:14]); i=struct.unpack('<IiiHHIIiiII',d[14:]); "
                  "print(f[4], i[4], i[2] > 0, i[9], len(open(sys.argv[1],'rb').read()) == f[1])\" " +
                  Quoted(page)),
            "54 24 True 0 True");
  // An ordinary BMP reader shows this page upside down, so the text recognition gets a flipped
  // copy.
  const std::string ocr = Shell("convert " + Quoted(page) + " -flip " + Quoted(page + ".png") + " && tesseract " +
                                Quoted(page + ".png") + " - 2>/dev/null");
  EXPECT_TRUE(Contains(ocr, "Novak, Peter")) << ocr;
  EXPECT_TRUE(Contains(ocr, "5552002")) << ocr;

  // The print path takes the page as it is: its fax page reads upright without a flip.
  const std::string folder = zu::testing::MakeTempDir("convert");
  // The converter runs as a separate program on the unflipped page, and the recognition below
  // reads the fax picture it leaves in the folder.
  const std::string converted = Shell(Quoted(zu::testing::BinaryDir() + "/tools/zu-convert/zu-convert") +
                                      " --keep --cover " + Quoted(page) + " " + Quoted(folder));
  EXPECT_TRUE(Contains(converted, "page 1: ")) << converted;
  const std::string faxOcr =
      Shell("convert " + Quoted(folder + "/CV001_stage2.pcx") + " " + Quoted(folder + "/fax.png") + " && tesseract " +
            Quoted(folder + "/fax.png") + " - 2>/dev/null");
  EXPECT_TRUE(Contains(faxOcr, "Novak, Peter")) << faxOcr;
}

TEST_F(FinalCoverPageTest, ASendStoppedInTheSecondPageSendsNothingAndTheNextSendDrawsThemAll) {
  // Counts everything up to the end of the preview; the send's second report is then before + 2.
  const int before = ProgressCount(std::string(kOpen) + " ; " + kPreviewInputs + " ; exe HandleAction 73 40");
  // Both sends happen in one dialog, so anything the stopped one leaves in the state would show in
  // the second.
  const auto lines = RunDialog(m_Send + " ; note again ; exe HandleAction 97 99",
                               "answer OnProgress nth=" + std::to_string(before + 2) + " false\n", m_Three);
  const auto stopped = Segment(lines, "send", "again");
  // Two drawings for a stop at the second report: a page is drawn before its report is answered.
  EXPECT_EQ(Renders(stopped).size(), 2u) << Joined(stopped);
  EXPECT_EQ(Raised(stopped), std::vector<std::string>(2, "Action 76 id 28112")) << "no 112";
  const auto again = Segment(lines, "again", "");
  ASSERT_EQ(Renders(again).size(), 3u) << Joined(again);
  EXPECT_EQ(Raised(again).back(), "Action 112");
  const auto& record = State().m_Settings;
  // Three and not five: the two pages of the stopped send must not be carried along.
  ASSERT_EQ(record.m_vCoverPageFiles.size(), 3u) << "the pages of the finished send only";
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Renders(again)[i].rfind("Render type=\"0\" path=\"" + Logged(record.m_vCoverPageFiles[i]) + "\"", 0),
              0u)
        << Renders(again)[i];
}

// The red pixels of a drawn page: the test logo is red, nothing else on a page is.
int RedPixels(const std::u16string& page) {
  // Everything but the logo's red turns black, then the red turns white, so the mean brightness is
  // the share of red pixels. Times width and height it is their number: a mean of 0.001 on 2550 by
  // 3300 is 8415 pixels.
  const std::string out = Shell("convert " + Quoted(Native(page)) +
                                " -fill black +opaque 'rgb(192,0,0)' -fill white -opaque 'rgb(192,0,0)' "
                                "-format '%[fx:round(mean*w*h)]' info:");
  return std::atoi(out.c_str());
}

TEST_F(CoverPageTest, TheLogoIsDrawnOnTheTemplatesThatOfferIt) {
  // The dialog ends without Send, which cancels the job: its queue keeps the job's pages to be looked at.
  dialogtest::AddQueue(dialogtest::kQueue);
  dialogtest::SetPrinterText(dialogtest::kQueue, u"PrinterDriverData", u"KeepJobFiles", u"1");
  m_wsQueue = dialogtest::kQueue;
  // A logo that is no picture leaves its place empty; the page is drawn all the same.
  const std::u16string wsNoPicture = UserData() + u"\\not-a-picture.bmp";
  // Starts with the BMP signature, so the file exists and looks right until its header is read.
  std::ofstream(Native(wsNoPicture), std::ios::binary) << "BM not a bitmap";
  struct Case {
    const char* name;
    std::u16string logo;
    bool drawn;
  } cases[] = {{"Contemporary", m_wsLogo, true},    {"Urban", m_wsLogo, true},
               {"Simple Business", m_wsLogo, true}, {"Elegant", m_wsLogo, false},
               {"Professional", m_wsLogo, false},   {"Urban", wsNoPicture, false}};
  for (const Case& c : cases) {
    // The path is put into the logo control itself, which the preview reads; the browse step is
    // not needed.
    const auto lines = RunDialog(std::string(kOpen) + " ; input 40 28069 0 \"" + c.name +
                                 "\" ; exe HandleAction 60 40 ; input 40 28079 0 \"" + Logged(c.logo) +
                                 "\" ; exe HandleAction 73 40");
    // The state keeps the name for each template, also for those that draw no logo and for the
    // file that is no picture.
    EXPECT_EQ(State().m_wsLogoFile, c.logo) << c.name;
    const auto renders = Renders(lines);
    ASSERT_GE(renders.size(), 2u) << c.name;
    // The first dialog also draws the five thumbnails, so the two drawings of the preview are
    // counted from the end.
    EXPECT_TRUE(Contains(renders[renders.size() - 2], "-> written")) << c.name << ": the preview";
    EXPECT_TRUE(Contains(renders.back(), "-> written")) << c.name << ": the page";
    ASSERT_EQ(State().m_vCoverPageFiles.size(), 1u) << c.name;
    // The logo has 40 * 20 = 800 pixels, so passing 1000 also means it was enlarged on the page.
    EXPECT_EQ(RedPixels(State().m_vCoverPageFiles[0]) > 1000, c.drawn) << c.name << "\n" << Joined(Renders(lines));
  }
}

TEST_F(CoverPageTest, AppendCoverPageCopiesAnExistingFileIntoTheRenderFolder) {
  // No script runs here; the colleague is called directly.
  dialogtest::DialogRun<> run;
  CDovecastDialogUIColleague& colleague = run.Mediator().GetColleague();
  EXPECT_EQ(colleague.AppendCoverPage(UserData() + u"\\missing.bmp"), u"");
  const std::u16string wsCopy = colleague.AppendCoverPage(m_wsLogo);
  // The copy has a fixed name without a number, which is why a second file takes the place of the
  // first below.
  EXPECT_EQ(wsCopy, run.State().m_wsRenderDir + u"\\CoverPage.bmp");
  EXPECT_TRUE(Contains(Utf8(wsCopy), "\\Fax\\Dovecast\\")) << Utf8(wsCopy);
  EXPECT_EQ(Md5(wsCopy), Md5(m_wsLogo));
  const std::u16string wsOther = UserData() + u"\\other.bmp";
  std::ofstream(Native(wsOther), std::ios::binary) << "BM other";
  EXPECT_EQ(colleague.AppendCoverPage(wsOther), wsCopy);
  // The sum shows that the content was replaced, which the equal path alone would not.
  EXPECT_EQ(Md5(wsCopy), Md5(wsOther)) << "an earlier copy is overwritten";
}

}  // namespace
}  // namespace ZuDovecastBusinessLogicLib
