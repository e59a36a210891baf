// The settings page: filled from the job settings record, its controls kept consistent while the user changes
// them, Done writing the choices into the record and Cancel putting the record's back.
#include <gtest/gtest.h>

#include <algorithm>

#include "senddialog/tests/PageRun.h"

namespace ZuDovecastBusinessLogicLib {
namespace {

using dialogtest::Joined;
using pagetest::LastData;
using pagetest::LastProperty;
using pagetest::RaisedActions;

// Control ids of page 92 that the script sets up. A test that looks up or sets a control needs its
// id in this list. Some tests append an "on Call" rule straight to this string.
const std::string kSettingsPage =
    pagetest::Controls(92, {28028, 28029, 28030, 28031, 28032, 28033, 28034, 28035, 28036, 28038, 28039, 28099, 28113,
                            28118, 28119, 28124});

// The lines after the step "note MARK", up to the step "note UNTIL" when given.
std::vector<std::string> After(std::vector<std::string> lines, const std::string& mark, const std::string& until = "") {
  // The marker line itself stays as the first line of the slice. When the marker was never logged,
  // find returns the end and the slice is empty, so a check that a value is present fails, while a
  // check that nothing was written passes.
  lines.erase(lines.begin(), std::find(lines.begin(), lines.end(), "note " + mark));
  // The search covers only what the first cut left, so an end marker standing before the start
  // marker does not count. An end marker that is not found cuts nothing.
  if (!until.empty()) lines.erase(std::find(lines.begin(), lines.end(), "note " + until), lines.end());
  return lines;
}

using SettingsPageTest = pagetest::PageTestT<>;

// Opens the page on an untouched record through action 92. The tests read property 3 as the
// pressed state of a button or the selected index of a list, 5 as the enabled state and 22 as the
// slider's position.
TEST_F(SettingsPageTest, ANewDialogOpensInBlackAndWhiteAtContrastFourAndStandard) {
  const auto lines = Run(kSettingsPage, "exe HandleAction 92 92");
  EXPECT_EQ(LastProperty(lines, 28030, 3), 1) << Joined(lines);
  EXPECT_EQ(LastProperty(lines, 28032, 3), 0);
  EXPECT_EQ(LastProperty(lines, 28032, 5), 1);
  EXPECT_EQ(LastData(lines, 28124), "0=[\"4\"]");
  EXPECT_EQ(LastProperty(lines, 28034, 22), 4);
  EXPECT_EQ(LastProperty(lines, 28034, 21), 8);
  EXPECT_EQ(LastData(lines, 28036), "0=[\"Standard\",\"Fine\",\"Very Fine\",\"Photo\"]");
  EXPECT_EQ(LastProperty(lines, 28036, 3), 0);
  EXPECT_EQ(LastProperty(lines, 28036, 5), 1);
  EXPECT_EQ(LastData(lines, 28119), "0=[\"Letter\",\"A4\",\"Legal\"]");
  // The list has indexes 0 to 2, so 5 selects none of its sizes. Done stores the same 5 when the
  // user leaves the list alone.
  EXPECT_EQ(LastProperty(lines, 28119, 3), 5) << "no page size of the list";
  EXPECT_EQ(LastData(lines, 28099), "0=[\"28120\"]");
  EXPECT_EQ(LastData(lines, 28030), "0=[\"Black && White\"]");
  EXPECT_EQ(LastData(lines, 28113), "0=[\"Fax Settings\"]");
  // The whole list is compared, so opening the page may raise this one action and no other.
  EXPECT_EQ(RaisedActions(lines), std::vector<std::string>{"Action 95 id 28027"});
}

TEST_F(SettingsPageTest, TheRecordsDeviceTypeAndColourDecideTheThirdResolutionAndTheColourButton) {
  struct Case {
    const char* name;
    std::u16string deviceType;
    INT color, colorAllowed;
    std::string resolutions, sample;
    int colorEnabled, colorPressed, resolutionEnabled;
  } cases[] = {
      {"Tonerra", u"Tonerra", 0, 1, "0=[\"Standard\",\"Fine\",\"Superfine\",\"Photo\"]", "0=[\"28120\"]", 1, 0, 1},
      {"not exactly Tonerra", u"tonerra", 0, 1, "0=[\"Standard\",\"Fine\",\"Very Fine\",\"Photo\"]", "0=[\"28120\"]", 1,
       0, 1},
      {"colour", u"InkJet", 1, 1, "0=[\"Standard\",\"Fine\",\"Very Fine\",\"Photo\"]", "0=[\"28100\"]", 1, 1, 0},
      {"colour not allowed", u"InkJet", 1, 0, "0=[\"Standard\",\"Fine\",\"Very Fine\",\"Photo\"]", "0=[\"28120\"]", 0,
       1, 0},
  };
  for (const Case& c : cases) {
    // A new run for each case gives a record at its defaults. The fields must be set before Run,
    // because the page is filled from them when the dialog is called.
    dialogtest::DialogRun<> run;
    run.State().m_Settings.m_wsDeviceType = c.deviceType;
    run.State().m_Settings.m_bColor = c.color;
    // Decides whether the colour button is enabled, not whether it is pressed. With colour 1 and
    // this flag 0 the button stays pressed but disabled, the resolution list stays disabled, and
    // the sample is the black and white one, 28120.
    run.State().m_Settings.m_nDeviceFlag = c.colorAllowed;
    m_ui.Write(kSettingsPage + "on Call id=1 do exe HandleAction 92 92\n");
    // Drops the log of the preceding run, so the lines read below can come only from this case.
    // Removing a file that does not exist is no error.
    std::filesystem::remove(m_ui.LogPath());
    ASSERT_EQ(run.Run(), 0u);
    const auto lines = m_ui.Lines();
    EXPECT_EQ(LastData(lines, 28036), c.resolutions) << c.name;
    EXPECT_EQ(LastData(lines, 28099), c.sample) << c.name;
    EXPECT_EQ(LastProperty(lines, 28032, 5), c.colorEnabled) << c.name;
    EXPECT_EQ(LastProperty(lines, 28032, 3), c.colorPressed) << c.name;
    EXPECT_EQ(LastProperty(lines, 28036, 5), c.resolutionEnabled) << c.name;
  }
}

TEST_F(SettingsPageTest, TheColourAndBlackButtonsKeepTheControlsConsistent) {
  // Each "set" plays the user's click and the action after it runs the page's handler. The note
  // stands between the two, so a slice starts with what the handler wrote and leaves the click
  // itself out.
  const auto lines = Run(kSettingsPage,
                         "exe HandleAction 92 92 ; set 92 28032 3 1 ; note colour ; exe HandleAction 93 92 ; "
                         "set 92 28030 3 1 ; note black ; exe HandleAction 94 92 ; "
                         "set 92 28030 3 0 ; note released ; exe HandleAction 94 92");
  const auto colour = After(lines, "colour", "black");
  EXPECT_EQ(LastProperty(colour, 28030, 3), 0);
  EXPECT_EQ(LastProperty(colour, 28036, 5), 0) << "no resolution in colour";
  EXPECT_EQ(LastProperty(colour, 28034, 5), 1);
  EXPECT_EQ(LastData(colour, 28099), "0=[\"28100\"]");
  const auto black = After(lines, "black", "released");
  EXPECT_EQ(LastProperty(black, 28032, 3), 0);
  EXPECT_EQ(LastProperty(black, 28036, 5), 1);
  EXPECT_EQ(LastData(black, 28099), "0=[\"28120\"]");
  const auto released = After(lines, "released");
  // Releasing the black button presses the colour button, yet contrast is disabled here, whereas
  // pressing colour directly left the slider enabled.
  EXPECT_EQ(LastProperty(released, 28032, 3), 1);
  EXPECT_EQ(LastProperty(released, 28034, 5), 0) << "the pressed button released: no contrast";
  EXPECT_EQ(LastProperty(released, 28124, 5), 0);
  EXPECT_EQ(LastProperty(released, 28036, 5), 0);
  // Colour is the pressed button at this point, so a 0 in the record shows that the handlers
  // changed controls only.
  EXPECT_TRUE(m_run.State().m_Settings.m_bColor == 0) << "nothing stored before Done";
}

TEST_F(SettingsPageTest, DoneStoresTheChoicesAsReported) {
  struct Case {
    const char* name;
    std::string steps;
    INT colorBefore;
    // The record expected after Done. Contrast 4 and media 5 are the values the page opened with,
    // for the cases that do not touch them.
    INT color, resolution, contrast, media;
  } cases[] = {
      {"black and white, Fine, slider at its end, A4",
       "set 92 28036 3 1 ; set 92 28034 22 8 ; exe HandleAction 96 92 ; set 92 28119 3 1", 1, 0, 1, 8, 1},
      {"both pressed: colour", "set 92 28032 3 1", 0, 1, 0, 4, 5},
      {"neither pressed: kept", "set 92 28030 3 0 ; set 92 28032 3 0", 1, 1, 0, 4, 5},
      {"out of range as reported", "set 92 28036 3 7 ; set 92 28034 22 -3", 0, 0, 7, -3, 5},
  };
  for (const Case& c : cases) {
    dialogtest::DialogRun<> run;
    run.State().m_Settings.m_bColor = c.colorBefore;
    // A record with colour 1 opens with the colour button pressed. The extra steps turn the
    // controls to black and white while the record still holds 1, so the first case proves that 0
    // is written and the "neither pressed" case that 1 is kept.
    m_ui.Write(kSettingsPage + "on Call id=1 do exe HandleAction 92 92 ; " +
               (c.colorBefore == 1 ? std::string("set 92 28030 3 1 ; set 92 28032 3 0 ; ") : std::string()) +
               c.steps + " ; note done ; exe HandleAction 90 92\n");
    std::filesystem::remove(m_ui.LogPath());
    ASSERT_EQ(run.Run(), 0u);
    const CDovecastSettingsInfo& record = run.State().m_Settings;
    EXPECT_EQ(record.m_bColor, c.color) << c.name;
    // Taken from the list as it stands: the last case selects index 7 of a four-entry list and 7
    // is stored, just as the contrast keeps -3.
    EXPECT_EQ(record.m_nResolutionIndex, c.resolution) << c.name;
    EXPECT_EQ(record.m_nContrastIndex, c.contrast) << c.name;
    EXPECT_EQ(record.m_nMediaSize, c.media) << c.name;
    EXPECT_EQ(RaisedActions(After(m_ui.Lines(), "done")), std::vector<std::string>{"Action 111 id 28027"}) << c.name;
  }
  // Action 96 copies the slider's position into the text of control 28124, so moving it from 4 to
  // 8 changes the label before Done is pressed.
  const auto lines = Run(kSettingsPage, "exe HandleAction 92 92 ; set 92 28034 22 8 ; exe HandleAction 96 92");
  EXPECT_EQ(LastData(lines, 28124), "0=[\"8\"]");
}

TEST_F(SettingsPageTest, CancelPutsBackTheFourControlsOnly) {
  // The user's changes are colour, resolution index 1 and page size index 2. None of them reaches
  // the record, which is why Cancel can still take the opening values from it.
  const auto lines = Run(kSettingsPage,
                         "exe HandleAction 92 92 ; set 92 28032 3 1 ; exe HandleAction 93 92 ; set 92 28036 3 1 ; "
                         "set 92 28119 3 2 ; note cancel ; exe HandleAction 91 92");
  const auto cancel = After(lines, "cancel");
  EXPECT_EQ(LastProperty(cancel, 28030, 3), 1);
  EXPECT_EQ(LastProperty(cancel, 28032, 3), 0);
  EXPECT_EQ(LastProperty(cancel, 28036, 3), 0);
  EXPECT_EQ(LastProperty(cancel, 28034, 22), 4);
  for (int item : {28030, 28032, 28036, 28034})
    EXPECT_TRUE(dialogtest::InOrder(cancel, {"Control " + std::to_string(item) + " SetProperty 9 1"})) << item;
  // LastProperty gives no value when the slice holds no such write. The value checks above also
  // guard these absence checks, since they would fail on an empty slice.
  EXPECT_FALSE(LastProperty(cancel, 28036, 5).has_value()) << "the enabled states stay as the user left them";
  EXPECT_FALSE(LastProperty(cancel, 28119, 3).has_value()) << "the page size is not put back";
  EXPECT_EQ(LastData(cancel, 28099), "") << "nor the sample image";
  EXPECT_EQ(RaisedActions(cancel), std::vector<std::string>{"Action 111 id 28027"});
  // The colour and resolution the user picked were dropped, not stored on the way out.
  EXPECT_EQ(m_run.State().m_Settings.m_bColor, 0);
  EXPECT_EQ(m_run.State().m_Settings.m_nResolutionIndex, 0);
}

}  // namespace
}  // namespace ZuDovecastBusinessLogicLib
