// The service registry and the service-model factory, with the scripted fax service behind them.
#include <gtest/gtest.h>

#include "faxservice/servicemodellib/ServiceModelFactory.h"
#include "faxservice/servicemodellib/ServiceRegistry.h"
#include "faxservice/testing/ScriptedFaxService.h"
#include "foundation/utils/Progress.h"

namespace {

using namespace ZuDeviceModel;
using ZuDeviceModel::testing::CFaxServiceScript;
using ZuDeviceModel::testing::CScriptedFaxServiceInstall;

TEST(ServiceRegistryTest, UnknownTypesAndNullFactoriesAreRefused) {
  // Starts as a non-null value to show that a failed lookup clears the output.
  IServiceFactory* pFactory = reinterpret_cast<IServiceFactory*>(1);
  EXPECT_EQ(CServiceRegistry::Instance().GetServiceFactory(42, &pFactory), ZU_HRESULT(0xE8FD));
  EXPECT_EQ(pFactory, nullptr);
  EXPECT_EQ(CServiceRegistry::Instance().RegisterServiceFactory(42, nullptr), E_INVALIDARG);
  // A refused registration must not leave an empty entry behind: that would turn this result into
  // E_POINTER.
  EXPECT_EQ(CServiceRegistry::Instance().GetServiceFactory(42, &pFactory), ZU_HRESULT(0xE8FD));
}

TEST(ServiceModelFactoryTest, OpensTheDeviceAndHandsOutAnInitialisedService) {
  CFaxServiceScript script;
  CScriptedFaxServiceInstall install(script);
  CServiceModelFactory factory;
  IServiceModelBase* pBase = nullptr;
  ASSERT_EQ(factory.CreateServiceAccess(3, u"127.0.0.7", 2, nullptr, &pBase, false, true), S_OK);
  ASSERT_NE(pBase, nullptr);
  const auto open = script.Calls("OpenDevice");
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].text, u"127.0.0.7");
  EXPECT_EQ(open[0].number, 2u);
  EXPECT_EQ(script.Calls("Initialize").size(), 1u);
  // Goes up to the shared virtual base first and then asks at run time for the fax interface of
  // the same object.
  EXPECT_NE(dynamic_cast<IFaxService*>(static_cast<IDisposable*>(pBase)), nullptr);
  ZuDeviceManager::IDevice* pDevice = nullptr;
  EXPECT_EQ(pBase->GetDevice(&pDevice), S_OK);
  EXPECT_NE(pDevice, nullptr);
  EXPECT_EQ(factory.DestroyServiceAccess(pBase), S_OK);
  // One DestroyServiceAccess released the last reference, so the factory kept none for itself.
  EXPECT_EQ(script.liveObjects, 0);
  EXPECT_EQ(factory.DestroyServiceAccess(nullptr), E_FAIL);
  // Destroying a service leaves its device open.
  EXPECT_TRUE(script.Calls("CloseDevice").empty());
}

// Makes each stage fail in turn. The opened flag says whether the stage comes after the device was
// opened, which decides both the expected close and the state of the output pointer.
TEST(ServiceModelFactoryTest, FailuresCloseTheDeviceAndLeaveNoService) {
  struct Case {
    const char* call;
    HRESULT expected;
    bool opened;
  };
  const Case cases[] = {{"OpenDevice", ZU_HRESULT(0xE8FA), false},
                        {"CreateInstance", E_OUTOFMEMORY, true},
                        {"Initialize", ZU_HRESULT(0xE8F8), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    CFaxServiceScript script;
    CScriptedFaxServiceInstall install(script);
    // The open is scripted with E_FAIL because the factory replaces whatever error it gives with
    // 0xE8FA. The results of the other two stages have to come through unchanged.
    script.Default(c.call, std::string(c.call) == "OpenDevice" ? E_FAIL : c.expected);
    CServiceModelFactory factory;
    IServiceModelBase* pBase = reinterpret_cast<IServiceModelBase*>(1);
    EXPECT_EQ(factory.CreateServiceAccess(3, u"127.0.0.7", 2, nullptr, &pBase, false, true), c.expected);
    // Untouched when no service was created yet, null once one was.
    EXPECT_EQ(pBase, c.opened ? nullptr : reinterpret_cast<IServiceModelBase*>(1));
    EXPECT_EQ(script.Calls("CloseDevice").size(), c.opened ? 1u : 0u);
    EXPECT_EQ(script.liveObjects, 0);
  }
}

// No script is installed here, so the factory falls back to a device manager of its own.
TEST(ServiceModelFactoryTest, WithoutADeviceAccessTheDeviceManagerOpensNothingUnknown) {
  CServiceModelFactory factory;
  IServiceModelBase* pBase = nullptr;
  EXPECT_EQ(factory.GetDeviceManager(), nullptr) << "nothing opened by the constructor";
  EXPECT_EQ(factory.CreateServiceAccess(3, u"127.0.0.7", 2, nullptr, &pBase, false, true), ZU_HRESULT(0xE8FA));
  EXPECT_EQ(pBase, nullptr);
  // The manager stays although the open failed, and the next call has to use it again.
  auto* pManager = factory.GetDeviceManager();
  EXPECT_NE(pManager, nullptr);
  EXPECT_EQ(factory.CreateServiceAccess(3, 2, u"No such fax", nullptr, &pBase, false), ZU_HRESULT(0xE8FA));
  EXPECT_EQ(factory.GetDeviceManager(), pManager) << "one manager per factory";
}

TEST(ServiceModelFactoryTest, AnotherServiceTypeClosesTheDeviceAgain) {
  CFaxServiceScript script;
  CScriptedFaxServiceInstall install(script);
  CServiceModelFactory factory;
  IServiceModelBase* pBase = reinterpret_cast<IServiceModelBase*>(1);
  // The registry is asked only after the device is open, so an unknown type has a device to close.
  // The output was already cleared before that lookup, unlike after a failed open.
  EXPECT_EQ(factory.CreateServiceAccess(5, u"127.0.0.7", 2, nullptr, &pBase, false, true), ZU_HRESULT(0xE8FD));
  EXPECT_EQ(pBase, nullptr);
  EXPECT_EQ(script.Calls("CloseDevice").size(), 1u);
  EXPECT_TRUE(script.Calls("CreateInstance").empty());
  ZuDeviceManager::IDevice* pNull = nullptr;
  // The overload for an open device checks its arguments before it asks the registry for a
  // factory.
  EXPECT_EQ(factory.CreateServiceAccess(3, pNull, nullptr, &pBase, {}), E_INVALIDARG);
}

// Records every percentage reported and asks to stop at the first one that reaches the limit. The
// default of 1000 lies above any percentage, so it does not stop.
class CPercents : public ZuUtils::CProgress {
 public:
  explicit CPercents(double stopAt = 1000) : m_stopAt(stopAt) {}
  bool OnProgress(double dPercent, DWORD, va_list) override {
    percents.push_back(dPercent);
    // With a limit of 50, the report of 50 already stops, because 50 < 50 is false. The answer is
    // kept in the base's flag as well as returned.
    return m_bContinue = dPercent < m_stopAt;
  }
  std::vector<double> percents;

 private:
  double m_stopAt;
};

TEST(ServiceModelFactoryTest, HalfForTheOpenHalfForTheService) {
  CFaxServiceScript script;
  CScriptedFaxServiceInstall install(script);
  CServiceModelFactory factory;
  CPercents progress;
  IServiceModelBase* pBase = nullptr;
  ASSERT_EQ(factory.CreateServiceAccess(3, u"127.0.0.7", 2, &progress, &pBase, false, true), S_OK);
  // Exactly two reports: 50 once the device is open and 100 once the service is initialised.
  EXPECT_EQ(progress.percents, (std::vector<double>{50, 100}));
  factory.DestroyServiceAccess(pBase);

  // Stopped after the open: no service; stopped after the initialisation: the service is released.
  for (double stopAt : {50.0, 100.0}) {
    CFaxServiceScript stopScript;
    CScriptedFaxServiceInstall stopInstall(stopScript);
    CPercents stopper(stopAt);
    pBase = nullptr;
    EXPECT_EQ(factory.CreateServiceAccess(3, u"127.0.0.7", 2, &stopper, &pBase, false, true), ZU_HRESULT(0xFFFE));
    EXPECT_EQ(pBase, nullptr);
    // A stop at 50 comes before the service factory is asked for an instance. A stop at 100 finds
    // one instance made, which the live object count below shows to be released. The device is
    // closed once in both cases.
    EXPECT_EQ(stopScript.Calls("CreateInstance").size(), stopAt == 50.0 ? 0u : 1u);
    EXPECT_EQ(stopScript.Calls("CloseDevice").size(), 1u);
    EXPECT_EQ(stopScript.liveObjects, 0);
  }
}

}  // namespace
