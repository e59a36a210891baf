/*
 * Runs the whole dialog against a scripted UI library and a mediator whose device calls return
 * prepared answers. A test sets those answers, and a script where the UI must reply, before it
 * calls Run; afterwards it checks the returned code, the order of calls in the UI log, the state
 * and the call counters. Tables of cases build a new run for each case but share the fixture's UI
 * script, so they delete the log between runs. The string table is tested apart, on a mediator
 * that is never run.
 */
#include "senddialog/mediator/DovecastDialogMediator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "senddialog/frame/DialogIds.h"
#include "senddialog/tests/DialogRun.h"
#include "senddialog/testing/DialogTestSupport.h"

namespace ZuDovecastBusinessLogicLib {
namespace {

using dialogtest::InOrder;
using dialogtest::Joined;
using dialogtest::UIScript;

// The device slots answer what the test says, in turn (the last answer repeats).
class DeviceMediator : public CDovecastDialogMediator {
 public:
  // Neither answer list may be empty, because Next falls back to the last element.
  std::vector<HRESULT> faxChecks{S_OK};
  std::vector<HRESULT> settingsAnswers{S_OK};
  bool bFirewallThrows = false;
  int nFaxChecks = 0, nSettings = 0, nFirewall = 0, nUninit = 0;

  HRESULT CheckForFaxDisableFeature() override { return Next(faxChecks, nFaxChecks); }
  HRESULT GetSettings(ZuUtils::IProgress*) override { return Next(settingsAnswers, nSettings); }
  HRESULT IsBlockedByFirewall(ZuUtils::IProgress*) override {
    // Counted before the throw, so a call that fails this way still shows in nFirewall.
    ++nFirewall;
    if (bFirewallThrows) throw std::runtime_error("no network");
    return S_OK;
  }
  void UninitDeviceModel() override { ++nUninit; }

 private:
  // The counter is both the index of the next answer and the number of calls a test checks. With
  // {busy, S_OK}, call 0 gets busy and calls 1, 2 and so on get S_OK.
  static HRESULT Next(const std::vector<HRESULT>& answers, int& nCalls) {
    const size_t i = static_cast<size_t>(nCalls++);
    return answers[i < answers.size() ? i : answers.size() - 1];
  }
};

// Tells the scripted library how to log the arguments of each dialog, which is why the expected
// lines show 1033 in decimal and 0x83E8FFFC in hex. Tests that write their own script put these
// lines in front again.
constexpr const char* kArgs = "args Call id=1 : uint\nargs Call id=3 : hex uint\nargs Call id=4 : hex uint\n";

class MediatorTest : public ::testing::Test {
 protected:
  // The variable belongs to the process, so without this the tests after the guest test would run
  // as a guest too.
  void TearDown() override { unsetenv("ZU_TOKEN_GROUPS"); }
  UIScript m_ui{"DovecastDialogUI", kArgs};
  dialogtest::DialogRun<DeviceMediator> m_run;
};

TEST_F(MediatorTest, AStartedDialogLoadsItsDataAndShowsDialogOneInTheUserLanguage) {
  m_run.Mediator().bFirewallThrows = true;
  EXPECT_EQ(m_run.Run(), 0u);
  const auto lines = m_ui.Lines();
  EXPECT_TRUE(InOrder(lines, {"Create name=\"CN12345:NW\" app=\"DovecastDialog\"", "BeginStartup", "EndStartup",
                              "Call features 1 : 1033", "Destroy"}))
      << Joined(lines);
  EXPECT_EQ(m_run.Mediator().nFirewall, 1) << "the firewall test's exception does not end Main";
  EXPECT_EQ(m_run.State().m_wsHomeFaxLabel, u"Home Fax:(%s)");
  EXPECT_EQ(m_run.State().m_wsBusinessFaxLabel, u"Business Fax:(%s)");
  EXPECT_EQ(m_run.State().m_wLanguageID, 1033);
  // Run returned 0 all the same: the cancel flag, not the return code, tells that nothing is to be
  // sent.
  EXPECT_EQ(m_run.State().m_Settings.m_bJobCancel, 1) << "closed without Send or Cancel";
}

TEST_F(MediatorTest, AGuestGetsDialogSixAndNothingIsAskedOfTheDevice) {
  // The well-known SID of the built-in Guests group.
  setenv("ZU_TOKEN_GROUPS", "S-1-5-32-546", 1);
  EXPECT_EQ(m_run.Run(), 31u);
  EXPECT_TRUE(InOrder(m_ui.Lines(), {"Call features 6", "EndStartup", "Destroy"})) << m_ui.Text();
  // Counters never go below zero, so a sum of 0 means that none of the three was called.
  EXPECT_EQ(m_run.Mediator().nFaxChecks + m_run.Mediator().nFirewall + m_run.Mediator().nSettings, 0);
  EXPECT_FALSE(m_ui.Has("BeginStartup"));
}

TEST_F(MediatorTest, FaxSwitchedOffOnTheDeviceCancelsTheJob) {
  struct Case {
    // Both codes are positive, which the FAILED macro takes for success, so the mediator has to
    // recognise them by value.
    HRESULT hr;
    const char* dialog;
  } cases[] = {{99, "Call features 7"}, {98, "Call features 8"}};
  for (const Case& c : cases) {
    dialogtest::DialogRun<DeviceMediator> run;
    run.Mediator().faxChecks = {c.hr};
    // The log path is the same for both runs; a line left from the first case could satisfy or
    // break the checks of the second.
    std::filesystem::remove(m_ui.LogPath());
    EXPECT_EQ(run.Run(), static_cast<DWORD>(c.hr));
    EXPECT_TRUE(m_ui.Has(c.dialog)) << m_ui.Text();
    EXPECT_FALSE(m_ui.Has("BeginStartup")) << c.dialog;
    EXPECT_EQ(run.State().m_Settings.m_bJobCancel, 1) << c.dialog;
    EXPECT_GE(run.Mediator().nUninit, 1) << c.dialog;
  }
}

TEST_F(MediatorTest, ABusyDeviceIsRetriedUntilTheUserCancels) {
  // Dialog 4 is answered with 4, the Windows code for Retry, the first time and with 2, Cancel,
  // after that.
  m_ui.Write(std::string(kArgs) + "answer Call id=4 nth=1 4\nanswer Call id=4 2\n");
  // A single answer repeats, so the device is still busy at the second attempt.
  m_run.Mediator().faxChecks = {static_cast<HRESULT>(0x83E8FFFC)};
  EXPECT_EQ(m_run.Run(), ERROR_CANCELLED);
  const auto lines = m_ui.Lines();
  EXPECT_TRUE(InOrder(lines, {"Call features 4 : 0x83E8FFFC 29000", "Call features 4 : 0x83E8FFFC 29000"}))
      << Joined(lines);
  EXPECT_EQ(m_run.Mediator().nFaxChecks, 2) << "the retry ran the fax check again";
  EXPECT_EQ(m_run.Mediator().nFirewall, 2);
  EXPECT_FALSE(m_ui.Has("Call features 1 : 1033"));
}

TEST_F(MediatorTest, ARetryRunsTheStartUpAgain) {
  m_ui.Write(std::string(kArgs) + "answer Call id=4 4\n");
  m_run.Mediator().faxChecks = {static_cast<HRESULT>(0x83E8FFFC), S_OK};
  // Attempt 1 stops at the fax check. Attempt 2 passes it but finds the settings busy, and attempt
  // 3 passes both and reaches dialog 1. The settings are therefore read twice, not three times.
  m_run.Mediator().settingsAnswers = {static_cast<HRESULT>(0x83E8FFFC), S_OK};
  EXPECT_EQ(m_run.Run(), 0u);
  EXPECT_TRUE(InOrder(m_ui.Lines(), {"Call features 4 : 0x83E8FFFC 29000", "BeginStartup", "EndStartup",
                                     "Call features 4 : 0x83E8FFFC 29000", "BeginStartup", "EndStartup",
                                     "Call features 1 : 1033"}))
      << m_ui.Text();
  EXPECT_EQ(m_run.Mediator().nSettings, 2);
}

TEST_F(MediatorTest, OtherFailuresShowTheConnectionErrorOfTheDevicesKind) {
  // The plain E_FAIL never reaches the user. The part of the device identifier after the colon
  // picks the code, which is both shown in dialog 3 and returned; without that part it is 87,
  // logged in hex as 0x00000057.
  struct Case {
    const char* name;
    std::u16string device;
    std::vector<HRESULT> faxChecks, settings;
    std::string dialog;
    DWORD result;
  } cases[] = {
      {"fax check, network", u"CN12345:NW", {E_FAIL}, {S_OK}, "Call features 3 : 0x83E8FFFB 29000", 0x83E8FFFB},
      {"fax check, USB", u"CN12345:USB", {E_FAIL}, {S_OK}, "Call features 3 : 0x83E8FFFA 29000", 0x83E8FFFA},
      {"settings, network", u"CN12345:NW", {S_OK}, {E_FAIL}, "Call features 3 : 0x83E8FFFB 29000", 0x83E8FFFB},
      {"unparsable identifier", u"CN12345", {E_FAIL}, {S_OK}, "Call features 3 : 0x00000057 29000", 87},
  };
  for (const Case& c : cases) {
    dialogtest::DialogRun<DeviceMediator> run;
    run.Mediator().faxChecks = c.faxChecks;
    run.Mediator().settingsAnswers = c.settings;
    std::filesystem::remove(m_ui.LogPath());
    EXPECT_EQ(run.Run(c.device), c.result) << c.name;
    EXPECT_TRUE(m_ui.Has(c.dialog)) << c.name << "\n" << m_ui.Text();
    EXPECT_FALSE(m_ui.Has("Call features 1 : 1033")) << c.name;
  }
}

TEST_F(MediatorTest, AStopAtEitherStartUpStepCancelsWithoutAnErrorDialog) {
  struct Case {
    const char* name;
    const char* answer;
    std::vector<HRESULT> settings;
    // How often the settings are read: a stop at the first step comes before the read, a stop at
    // the second comes after it.
    int nSettings;
  } cases[] = {
      {"first step", "answer OnProgress nth=1 false\n", {S_OK}, 0},
      {"second step", "answer OnProgress nth=2 false\n", {S_OK}, 1},
      {"settings say fax is off", "", {99}, 1},
  };
  for (const Case& c : cases) {
    dialogtest::DialogRun<DeviceMediator> run;
    run.Mediator().settingsAnswers = c.settings;
    m_ui.Write(std::string(kArgs) + c.answer);
    std::filesystem::remove(m_ui.LogPath());
    // A 99 from the settings ends as ERROR_CANCELLED too, whereas a 99 from the fax check is
    // returned as it is.
    EXPECT_EQ(run.Run(), ERROR_CANCELLED) << c.name;
    EXPECT_EQ(run.Mediator().nSettings, c.nSettings) << c.name;
    EXPECT_TRUE(InOrder(m_ui.Lines(), {"BeginStartup", "EndStartup", "Destroy"})) << c.name << "\n" << m_ui.Text();
    EXPECT_FALSE(m_ui.Has("Call features 3 : 0x83E8FFFB 29000")) << c.name;
    EXPECT_FALSE(m_ui.Has("Call features 1 : 1033")) << c.name;
    EXPECT_EQ(run.State().m_Settings.m_bJobCancel, 1) << c.name;
  }
}

TEST_F(MediatorTest, AStopAfterAFailedFaxCheckEndsWithItsCode) {
  m_ui.Write(std::string(kArgs) + "answer OnProgress false\n");
  m_run.Mediator().faxChecks = {E_FAIL};
  // The failure outranks the stop: the result is the fax check's own E_FAIL, neither
  // ERROR_CANCELLED nor the translated connection code.
  EXPECT_EQ(m_run.Run(), static_cast<DWORD>(E_FAIL));
  EXPECT_FALSE(m_ui.Has("Call features 3 : 0x83E8FFFB 29000")) << m_ui.Text();
}

TEST(MediatorStringsTest, TheTableAnswersItsIdsAndCallersFallBackToTheirDefaults) {
  // The strings can be read without a run or a device.
  CDovecastDialogMediator mediator;
  struct Case {
    // A default that differs from the expected text, such as "x", shows that the table wins; id
    // 12345 is not in the table and gets its default back.
    UINT id;
    std::u16string wsDefault, wsText;
  } cases[] = {
      {29000, u"x", u"Send"},
      {29105, u"x", u"Home Fax"},
      {15002, u"Starting up...", u"Starting Up..."},
      {29163, u"Select the contacts to import.", u"Select the contacts to import."},
      {29166, u"x",
       u"<Invalid> Type a recipient's name or number and click add.\rFax Number: Only the following characters are "
       u"allowed. '0123456789.,-+()#*RW '."},
      {38004, u"Ok", u"OK"},
      {12345, u"built in", u"built in"},
  };
  for (const Case& c : cases) {
    // Shows that the output is overwritten even for an id the table lacks.
    std::u16string wsText = u"sentinel";
    mediator.GetLocalizedString(c.id, c.wsDefault, wsText);
    EXPECT_EQ(wsText, c.wsText) << c.id << ": " << zu::ToUtf8(wsText);
  }
}

}  // namespace
}  // namespace ZuDovecastBusinessLogicLib
