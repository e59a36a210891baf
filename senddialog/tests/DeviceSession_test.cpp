// The mediator's device session over the scripted fax service: opened once, closed whatever happened, and the
// device's unreachability told by its connection kind.
#include <gtest/gtest.h>

#include "devicemanager/discoverylibproxy/DiscoveryLib.h"
#include "faxservice/testing/ScriptedFaxService.h"
#include "senddialog/mediator/DovecastDialogMediator.h"
#include "senddialog/session/FirewallTest.h"

using ZuDovecastBusinessLogicLib::CDovecastDialogMediator;

namespace {

// Puts the device identifier straight into m_wsName, so a test can call the session methods
// without Init or LoadUI. In the identifiers used here, the part after the colon is the connection
// kind.
class SessionMediator : public CDovecastDialogMediator {
 public:
  explicit SessionMediator(std::u16string wsDevice) { m_wsName = std::move(wsDevice); }
};

// The cast lets the tests compare the count with plain int literals without mixing signed and
// unsigned.
int Count(const ZuDeviceModel::testing::CFaxServiceScript& script, const std::string& name) {
  return static_cast<int>(script.Calls(name).size());
}

TEST(DeviceSessionTest, OpenedOnceAndClosedOnce) {
  ZuDeviceModel::testing::CFaxServiceScript script;
  ZuDeviceModel::testing::CScriptedFaxServiceInstall install(script);
  {
    // The mediator lives in an inner scope so that it is destroyed before liveObjects is read,
    // while the script and its install still exist.
    SessionMediator mediator(u"CN12345:NW");
    EXPECT_EQ(mediator.InitDeviceModel(nullptr), S_OK);
    EXPECT_TRUE(ZuDiscovery::GetPortMonitorMode()) << "the device is looked for as the port monitor does";
    // Initializing again must reuse the open session, and the two factory requests must share one
    // factory: four calls in all, yet each of the three counts below is 1.
    EXPECT_EQ(mediator.InitDeviceModel(nullptr), S_OK);
    EXPECT_EQ(mediator.GetFaxJobFactoryInterface(nullptr), S_OK);
    EXPECT_EQ(mediator.GetFaxJobFactoryInterface(nullptr), S_OK);
    EXPECT_EQ(Count(script, "OpenDevice"), 1);
    EXPECT_EQ(Count(script, "OpenSession"), 1);
    EXPECT_EQ(Count(script, "GetJobFactory"), 1);
    // Stops the test here if nothing was recorded, since indexing an empty list on the next line
    // would be undefined.
    ASSERT_FALSE(script.Calls("OpenDevice").empty());
    // Only the part before the colon goes to the service: CN12345:NW opens CN12345.
    EXPECT_EQ(script.Calls("OpenDevice")[0].text, u"CN12345");
    mediator.UninitDeviceModel();
    // A second uninit must do nothing, so CloseSession is still counted once.
    mediator.UninitDeviceModel();
    EXPECT_EQ(Count(script, "CloseSession"), 1);
  }
  EXPECT_EQ(script.liveObjects, 0);
}

TEST(DeviceSessionTest, UnreachableDeviceByItsConnection) {
  ZuDeviceModel::testing::CFaxServiceScript script;
  ZuDeviceModel::testing::CScriptedFaxServiceInstall install(script);
  script.Default("OpenDevice", E_FAIL);
  // The service's own E_FAIL is not passed on: the connection kind chooses the code. An identifier
  // without a kind gives a bare 87, which is positive as an HRESULT, so FAILED would not catch it
  // and callers have to compare with S_OK.
  const struct { const char16_t* device; HRESULT expected; } cases[] = {
      {u"CN12345:NW", static_cast<HRESULT>(0x83E8FFFB)},
      {u"CN12345:USB", static_cast<HRESULT>(0x83E8FFFA)},
      {u"no identifier", static_cast<HRESULT>(87)},
  };
  for (const auto& c : cases) {
    SessionMediator mediator(c.device);
    EXPECT_EQ(mediator.InitDeviceModel(nullptr), c.expected) << std::hex << c.expected;
    // Asking for the factory after a failed init must give the same code again, not success with
    // nothing opened.
    EXPECT_EQ(mediator.GetFaxJobFactoryInterface(nullptr), c.expected) << std::hex << c.expected;
  }
}

TEST(DeviceSessionTest, FailedSessionOpenIsReportedAndClosedByTheCaller) {
  ZuDeviceModel::testing::CFaxServiceScript script;
  ZuDeviceModel::testing::CScriptedFaxServiceInstall install(script);
  // Here the device opens and only the session fails. The caller still sees the code of an
  // unreachable network device, 0x83E8FFFB, and not the 0x83E8E8FA given here.
  script.Answer("OpenSession", {static_cast<HRESULT>(0x83E8E8FA)});
  {
    SessionMediator mediator(u"CN12345:NW");
    EXPECT_EQ(mediator.InitDeviceModel(nullptr), static_cast<HRESULT>(0x83E8FFFB));
    // The failed init may leave the opened device held, so the caller uninitializes after a
    // failure too; liveObjects then has to be 0.
    mediator.UninitDeviceModel();
  }
  EXPECT_EQ(script.liveObjects, 0);
}



// The device's answers through the scripted service: the dialog's own device checks, not the unit tests' offline
// stand-in.
class DeviceChecksTest : public ::testing::Test {
 protected:
  // The offline switch is static, so it acts on every mediator in the process and not just on this
  // test's. TearDown sets it to true again for tests that count on having no device.
  void SetUp() override { CDovecastDialogMediator::SetDeviceOfflineForTesting(false); }
  void TearDown() override { CDovecastDialogMediator::SetDeviceOfflineForTesting(true); }
};

TEST_F(DeviceChecksTest, TheFaxCheckAndTheFirewallTestReadTheProductSettings) {
  struct Case {
    const char* name;
    bool bFax, bPanel;
    std::string failing;
    HRESULT hrFail;
    // hrCheck is the mediator's answer and hrFirewall that of the separate service test. 99 stands
    // for fax off and 98 for a restricted panel; with both true of the device, 99 wins. The
    // service test ignores the panel, and it turns a failed read into 31 where the mediator hands
    // on 0x80190194.
    HRESULT hrCheck, hrFirewall;
  } cases[] = {
      {"fax on, panel open", true, false, "", S_OK, S_OK, S_OK},
      {"fax off", false, false, "", S_OK, 99, 99},
      {"fax off comes before the panel", false, true, "", S_OK, 99, 99},
      {"panel mostly restricted", true, true, "", S_OK, 98, S_OK},
      {"no settings interface", true, false, "GetProductSettingsInterface", E_FAIL, E_FAIL, E_FAIL},
      {"the read fails", true, false, "GetProductSettings", static_cast<HRESULT>(0x80190194),
       static_cast<HRESULT>(0x80190194), 31},
      {"the device cannot be opened", true, false, "OpenDevice", E_FAIL, static_cast<HRESULT>(0x83E8FFFB),
       static_cast<HRESULT>(0x83E8E8FA)},
  };
  for (const Case& c : cases) {
    // A new script for each case, so that forced failures and recorded calls do not leak into the
    // next one.
    ZuDeviceModel::testing::CFaxServiceScript script;
    ZuDeviceModel::testing::CScriptedFaxServiceInstall install(script);
    script.bFaxEnabled = c.bFax;
    script.bControlPanelRestricted = c.bPanel;
    if (!c.failing.empty()) script.Default(c.failing, c.hrFail);
    {
      SessionMediator mediator(u"CN12345:NW");
      EXPECT_EQ(mediator.CheckForFaxDisableFeature(), c.hrCheck) << c.name;
    }
    // The service test gets the identifier itself and runs after the mediator is gone, so it
    // cannot borrow the mediator's session.
    EXPECT_EQ(ZuFirewallTest::CFirewallTest::ServiceTest(u"CN12345:NW", 3), c.hrFirewall) << c.name;
    EXPECT_EQ(script.liveObjects, 0) << c.name << ": every object is given back";
  }
}

TEST_F(DeviceChecksTest, TheDialingPrefixReachesTheRecordOnlyWhenTheDeviceHasItAndUsesIt) {
  struct Case {
    const char* name;
    bool bFeature, bEnabled;
    std::string failing;
    HRESULT hrFail;
    HRESULT hrSettings;
    // The prefix expected in the dialog state afterwards: "9" if it was taken from the device,
    // "kept" if the earlier value had to survive.
    std::u16string prefix;
  } cases[] = {
      {"feature on, enabled", true, true, "", S_OK, S_OK, u"9"},
      {"feature on, disabled", true, false, "", S_OK, S_OK, u"kept"},
      {"no feature, enabled", false, true, "", S_OK, S_OK, u"kept"},
      {"no capabilities", true, true, "GetCapabilities", E_FAIL, E_FAIL, u"kept"},
      {"the feature read fails", true, true, "HasFaxNumberPrefixFeature", static_cast<HRESULT>(0x83E8E8EA),
       static_cast<HRESULT>(0x83E8E8EA), u"kept"},
      {"the prefix read fails", true, true, "GetFaxPrefix", E_FAIL, E_FAIL, u"kept"},
  };
  for (const Case& c : cases) {
    ZuDeviceModel::testing::CFaxServiceScript script;
    ZuDeviceModel::testing::CScriptedFaxServiceInstall install(script);
    script.bPrefixFeature = c.bFeature;
    script.bPrefixEnabled = c.bEnabled;
    // The device offers "9" in every case, so a surviving "kept" shows that the feature and
    // enabled flags were obeyed, not that there was no prefix to read.
    script.faxPrefix = u"9";
    if (!c.failing.empty()) script.Default(c.failing, c.hrFail);
    {
      SessionMediator mediator(u"CN12345:NW");
      mediator.GetDovecastDialogState()->m_Settings.m_wsDialingPrefix = u"kept";
      EXPECT_EQ(mediator.GetSettings(nullptr), c.hrSettings) << c.name;
      EXPECT_EQ(mediator.GetDovecastDialogState()->m_Settings.m_wsDialingPrefix, c.prefix) << c.name;
      // The repeated read is made only after a success, because a failed GetSettings has no
      // capabilities to keep.
      if (c.hrSettings == S_OK) {
        EXPECT_EQ(mediator.GetSettings(nullptr), S_OK) << c.name;
        EXPECT_EQ(Count(script, "GetCapabilities"), 1) << c.name << ": fetched once and kept";
      }
    }
    EXPECT_EQ(script.liveObjects, 0) << c.name << ": the capabilities are given back";
  }
}

TEST_F(DeviceChecksTest, FaxingFromTheComputerOffDisablesTheFax) {
  struct Case {
    const char* name;
    bool bFax, bFromComputer;
    std::string failing;
    HRESULT hrFail;
    // A failed IsFaxFromComputerEnabled read counts as allowed, even though the script's flag is
    // off in that row. Failing to get the capabilities at all is reported as an error instead.
    HRESULT hrCheck;
  } cases[] = {
      {"allowed", true, true, "", S_OK, S_OK},
      {"off", true, false, "", S_OK, 99},
      {"fax off, from the computer allowed", false, true, "", S_OK, 99},
      {"the device does not say", true, false, "IsFaxFromComputerEnabled", static_cast<HRESULT>(0x83E8E8EA), S_OK},
      {"no capabilities", true, true, "GetCapabilities", E_FAIL, E_FAIL},
  };
  for (const Case& c : cases) {
    ZuDeviceModel::testing::CFaxServiceScript script;
    ZuDeviceModel::testing::CScriptedFaxServiceInstall install(script);
    script.bFaxEnabled = c.bFax;
    script.bFaxFromComputer = c.bFromComputer;
    if (!c.failing.empty()) script.Default(c.failing, c.hrFail);
    {
      SessionMediator mediator(u"CN12345:NW");
      EXPECT_EQ(mediator.CheckForFaxDisableFeature(), c.hrCheck) << c.name;
    }
    EXPECT_EQ(script.liveObjects, 0) << c.name;
  }
}

TEST_F(DeviceChecksTest, UsbDeviceIsNeverPutThroughTheFirewallTest) {
  // No script is installed in this test: the USB kind alone has to settle the answer.
  SessionMediator mediator(u"CN12345:USB");
  EXPECT_EQ(mediator.IsBlockedByFirewall(nullptr), S_OK);
  SessionMediator bad(u"no identifier");
  // An identifier without a connection kind gives E_INVALIDARG here, whereas InitDeviceModel
  // answers 87 for the same text.
  EXPECT_EQ(bad.IsBlockedByFirewall(nullptr), E_INVALIDARG);
}

TEST_F(DeviceChecksTest, APasswordIsSetOnlyWhenTheProductInformationSaysSo) {
  struct Case {
    const char* name;
    bool bSet;
    HRESULT hrRead;
    // In the unreadable row the password is set but the read fails, and the answer is false: an
    // error looks the same as no password.
    bool bAnswer;
  } cases[] = {{"set", true, S_OK, true}, {"not set", false, S_OK, false}, {"unreadable", true, E_FAIL, false}};
  for (const Case& c : cases) {
    ZuDeviceModel::testing::CFaxServiceScript script;
    ZuDeviceModel::testing::CScriptedFaxServiceInstall install(script);
    script.bPasswordSet = c.bSet;
    script.Default("GetProductInfo", c.hrRead);
    {
      SessionMediator mediator(u"CN12345:NW");
      EXPECT_EQ(mediator.IsPasswordSet(), c.bAnswer) << c.name;
    }
    EXPECT_EQ(script.liveObjects, 0) << c.name;
  }
}

}  // namespace
