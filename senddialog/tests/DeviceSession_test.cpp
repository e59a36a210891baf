// The mediator's device session over the scripted fax service: opened once, closed whatever happened, and the
// device's unreachability told by its connection kind.
#include <gtest/gtest.h>

#include "devicemanager/discoverylibproxy/DiscoveryLib.h"
#include "faxservice/testing/ScriptedFaxService.h"
#include "senddialog/DovecastDialogMediator.h"

using ZuDovecastBusinessLogicLib::CDovecastDialogMediator;

namespace {

class SessionMediator : public CDovecastDialogMediator {
 public:
  explicit SessionMediator(std::u16string wsDevice) { m_wsName = std::move(wsDevice); }
};

int Count(const ZuDeviceModel::testing::CFaxServiceScript& script, const std::string& name) {
  return static_cast<int>(script.Calls(name).size());
}

TEST(DeviceSessionTest, OpenedOnceAndClosedOnce) {
  ZuDeviceModel::testing::CFaxServiceScript script;
  ZuDeviceModel::testing::CScriptedFaxServiceInstall install(script);
  {
    SessionMediator mediator(u"CN12345:NW");
    EXPECT_EQ(mediator.InitDeviceModel(nullptr), S_OK);
    EXPECT_TRUE(ZuDiscovery::GetPortMonitorMode()) << "the device is looked for as the port monitor does";
    EXPECT_EQ(mediator.InitDeviceModel(nullptr), S_OK);
    EXPECT_EQ(mediator.GetFaxJobFactoryInterface(nullptr), S_OK);
    EXPECT_EQ(mediator.GetFaxJobFactoryInterface(nullptr), S_OK);
    EXPECT_EQ(Count(script, "OpenDevice"), 1);
    EXPECT_EQ(Count(script, "OpenSession"), 1);
    EXPECT_EQ(Count(script, "GetJobFactory"), 1);
    ASSERT_FALSE(script.Calls("OpenDevice").empty());
    EXPECT_EQ(script.Calls("OpenDevice")[0].text, u"CN12345");
    mediator.UninitDeviceModel();
    mediator.UninitDeviceModel();
    EXPECT_EQ(Count(script, "CloseSession"), 1);
  }
  EXPECT_EQ(script.liveObjects, 0);
}

TEST(DeviceSessionTest, UnreachableDeviceByItsConnection) {
  ZuDeviceModel::testing::CFaxServiceScript script;
  ZuDeviceModel::testing::CScriptedFaxServiceInstall install(script);
  script.Default("OpenDevice", E_FAIL);
  const struct { const char16_t* device; HRESULT expected; } cases[] = {
      {u"CN12345:NW", static_cast<HRESULT>(0x83E8FFFB)},
      {u"CN12345:USB", static_cast<HRESULT>(0x83E8FFFA)},
      {u"no identifier", static_cast<HRESULT>(87)},
  };
  for (const auto& c : cases) {
    SessionMediator mediator(c.device);
    EXPECT_EQ(mediator.InitDeviceModel(nullptr), c.expected) << std::hex << c.expected;
    EXPECT_EQ(mediator.GetFaxJobFactoryInterface(nullptr), c.expected) << std::hex << c.expected;
  }
}

TEST(DeviceSessionTest, FailedSessionOpenIsReportedAndClosedByTheCaller) {
  ZuDeviceModel::testing::CFaxServiceScript script;
  ZuDeviceModel::testing::CScriptedFaxServiceInstall install(script);
  script.Answer("OpenSession", {static_cast<HRESULT>(0x83E8E8FA)});
  {
    SessionMediator mediator(u"CN12345:NW");
    EXPECT_EQ(mediator.InitDeviceModel(nullptr), static_cast<HRESULT>(0x83E8FFFB));
    mediator.UninitDeviceModel();
  }
  EXPECT_EQ(script.liveObjects, 0);
}

TEST(DeviceSessionTest, UsbDeviceIsNeverPutThroughTheFirewallTest) {
  SessionMediator mediator(u"CN12345:USB");
  EXPECT_EQ(mediator.IsBlockedByFirewall(nullptr), S_OK);
  SessionMediator bad(u"no identifier");
  EXPECT_EQ(bad.IsBlockedByFirewall(nullptr), E_INVALIDARG);
}

}  // namespace
