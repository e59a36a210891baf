/*
 * Checks the named memory block through which a running monitor is found, the mediator's opening
 * and closing of the device's fax service, and its start from a command line. The device tests
 * install a scripted service, give the mediator an application name through Name, and then compare
 * results, recorded calls and the number of live objects. That number shows who still holds a
 * service after a failure. Scripts and counters are declared before the mediator, so they outlive
 * it and can still be used while it closes.
 */
#include "printpath/DovecastStatus/DovecastStatusMediator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "deviceio/ionetworkproxy/IONetworkProxyCom.h"
#include "devicemanager/discoverylibproxy/DiscoveryLib.h"
#include "faxservice/servicemodellib/ServiceRegistry.h"
#include "faxservice/testing/ScriptedFaxService.h"
#include "platform/base/Utf.h"
#include "platform/kernel/Kernel.h"
#include "printpath/testing/StatusTestJobs.h"

namespace {

using namespace ZuDovecastStatus;

TEST(DovecastStatusProcess, NamesAndTheBlockOfTheRegisteredInstance) {
  struct Case {
    const char16_t *app, *instance;
  } cases[] = {{u"ABC123:NW", u"ABC123-NW-DovecastStatus"},
               {u"\"fe80::1\":NW", u"\"fe80-:1\":NW-DovecastStatus"},
               {u"Corvo Fax Driver", u"Corvo Fax Driver-DovecastStatus"}};
  // Only the first colon becomes a hyphen, as the quoted address shows: its second colon and the
  // one before NW stay. A name without a colon just gets the suffix.
  for (const Case& c : cases) EXPECT_EQ(std::u16string(c.instance), InstanceName(c.app));
  EXPECT_EQ(u"ABC123-NW-DovecastStatus-MapFile", InstanceMappingName(u"ABC123-NW-DovecastStatus"));
  EXPECT_EQ(u"ABC123-NW-DovecastStatus-MapFileMutex", InstanceMutexName(u"ABC123-NW-DovecastStatus"));

  // A non-null start value makes the check below prove that a failed visit resets the handle.
  HWND hWnd = reinterpret_cast<HWND>(1);
  EXPECT_FALSE(VisitRegisteredInstance(u"X-DovecastStatus", hWnd));
  EXPECT_EQ(nullptr, hWnd);
  CDovecastStatusProcess first, second;
  ASSERT_TRUE(first.Create(u"X-DovecastStatus"));
  EXPECT_FALSE(second.Create(u"X-DovecastStatus")) << "the block must be new";
  // A handle kept by the failed attempt would hold the named block open and spoil the last check
  // of this test.
  EXPECT_EQ(nullptr, second.m_hMapping);
  auto* block = static_cast<BYTE*>(first.m_pView);
  for (DWORD i = 0; i < kInstanceBlockSize; ++i) ASSERT_EQ(0, block[i]) << i;
  ASSERT_TRUE(first.StoreWindow(reinterpret_cast<HWND>(0x5678)));
  // A request and a text are planted so that the visit has something to clear; it has to return
  // the window and leave both fields zero.
  const DWORD request = 7;
  std::memcpy(block + kInstanceRequestOffset, &request, sizeof request);
  block[kInstanceTextOffset] = 'A';
  ASSERT_TRUE(VisitRegisteredInstance(u"X-DovecastStatus", hWnd));
  EXPECT_EQ(reinterpret_cast<HWND>(0x5678), hWnd);
  // Starts non-zero so that the zero expected below can only come from the block.
  DWORD after = 1;
  std::memcpy(&after, block + kInstanceRequestOffset, sizeof after);
  EXPECT_EQ(0u, after);
  EXPECT_EQ(0, block[kInstanceTextOffset]);
  // Closing has to release the name as well as refuse further stores. The second Create succeeds
  // only if the visit above kept no handle either.
  first.Close();
  EXPECT_FALSE(first.StoreWindow(hWnd));
  EXPECT_TRUE(second.Create(u"X-DovecastStatus")) << "closed: free again";
}

using ZuDeviceModel::testing::CFaxServiceScript;
using ZuDeviceModel::testing::CScriptedFaxServiceInstall;

// The application name as LoadUI stores it; the library path leads nowhere.
void Name(CDovecastStatusMediator& m, const std::u16string& app) {
  // The load has to fail, since no library is at that path, yet the name stays stored, which is
  // what the tests need.
  EXPECT_NE(0u, m.LoadUI(app, u"C:\\missing\\DovecastStatusUI.dll", true));
}

// Codes are compared as text so that a mismatch prints in hexadecimal, for example 0x80004005 for
// E_FAIL.
std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

TEST(DovecastStatusMediator, ConnectionErrorsByConnectionKind) {
  // A device that cannot be opened or whose session says it is not installed is "not reachable" of its kind;
  // every other failure comes through as it is.
  struct Case {
    const char* name;
    const char16_t* app;
    const char* call;
    HRESULT answer, expected;
  } cases[] = {
      {"network, not opened", u"ABC123:NW", "OpenDevice", E_FAIL, ZU_E_CONNECTION_NETWORK},
      {"USB, not opened", u"ABC123:USB", "OpenDevice", E_FAIL, ZU_E_CONNECTION_OTHER},
      {"network, session: not installed", u"ABC123:NW", "OpenSession", ZU_E_DEVICE_NOT_INSTALLED,
       ZU_E_CONNECTION_NETWORK},
      {"USB, session: not opened", u"ABC123:USB", "OpenSession", ZU_E_DEVICE_NOT_OPENED, ZU_E_CONNECTION_OTHER},
      {"USB, session: access denied", u"ABC123:USB", "OpenSession", E_ACCESSDENIED, E_ACCESSDENIED},
      {"network, service not initialised", u"ABC123:NW", "Initialize", E_OUTOFMEMORY, E_OUTOFMEMORY},
      {"no device identifier", u"no device", "OpenDevice", S_OK, E_INVALIDARG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFaxServiceScript script;
    // A default answer holds for repeated calls, so both attempts below meet the same failure. In
    // the last row the device would answer S_OK, so E_INVALIDARG comes from the name, which has no
    // connection kind.
    script.Default(c.call, c.answer);
    {
      // The inner scope ends the mediator first and the installed script second, before the live
      // objects are counted.
      CScriptedFaxServiceInstall install(script);
      CDovecastStatusMediator m;
      Name(m, c.app);
      EXPECT_EQ(Hex(c.expected), Hex(m.GetDeviceInfo(nullptr)));
      EXPECT_EQ(u"", m.GetSerialNumber());
      // The failure closed the model: the next start opens it afresh and fails alike.
      EXPECT_EQ(Hex(c.expected), Hex(m.InitDeviceModel(nullptr)));
    }
    EXPECT_EQ(0, script.liveObjects) << "every service released";
  }
  CDovecastStatusMediator m;
  // Without a connection kind in the name there is no "not reachable" code to choose, so the
  // mapping itself reports an invalid argument.
  Name(m, u"not a device");
  EXPECT_EQ(E_INVALIDARG, m.MapConnectionTypeToError());
}

TEST(DovecastStatusMediator, DeviceInfoOpensTheFaxServiceOnceAsThePortMonitor) {
  CFaxServiceScript script;
  CScriptedFaxServiceInstall install(script);
  bool bPortMonitor = false;
  // The switches are sampled inside the call, because reading them afterwards would not show that
  // they were set before the device was opened.
  script.On("OpenDevice", [&](const ZuDeviceModel::testing::FaxCall&) {
    bPortMonitor = ZuDiscovery::GetPortMonitorMode() && ZuIOStack::CIONetworkProxyCom::GetPortMonitorMode();
    return S_OK;
  });
  {
    CDovecastStatusMediator m;
    Name(m, u"ABC123:NW");
    // Three requests in a row have to share one opened device and one session, as the call counts
    // below confirm.
    EXPECT_EQ(S_OK, m.InitDeviceModel(nullptr));
    EXPECT_EQ(S_OK, m.InitDeviceModel(nullptr));
    EXPECT_EQ(S_OK, m.GetDeviceInfo(nullptr));
    EXPECT_EQ(u"Scripted fax device", m.GetDisplayName()) << "the service's friendly name";
    EXPECT_EQ(u"SCRIPTED0001", m.GetSerialNumber()) << "the device's serial number";
    const auto opens = script.Calls("OpenDevice");
    ASSERT_EQ(1u, opens.size());
    // The device is opened by the part of the name before the colon, without the connection kind.
    EXPECT_EQ(u"ABC123", opens[0].text);
    EXPECT_EQ(2u, opens[0].number);
    EXPECT_EQ(1u, script.Calls("OpenSession").size());
    EXPECT_EQ(1, script.liveObjects) << "one service, held as the fax service";
  }
  EXPECT_TRUE(bPortMonitor) << "both switches are set before the device is opened";
  // The mediator has gone out of scope here, so its destruction has to have closed the session and
  // released the service.
  EXPECT_EQ(1u, script.Calls("CloseSession").size());
  EXPECT_EQ(0, script.liveObjects) << "released exactly once";
}

TEST(DovecastStatusMediator, AFailedSessionKeepsTheServiceUntilTheModelIsClosed) {
  CFaxServiceScript script;
  CScriptedFaxServiceInstall install(script);
  // One listed answer fails the first session only; the session opened later in this test
  // succeeds.
  script.Answer("OpenSession", {E_ACCESSDENIED});
  CDovecastStatusMediator m;
  Name(m, u"ABC123:USB");
  EXPECT_EQ(Hex(E_ACCESSDENIED), Hex(m.InitDeviceModel(nullptr)));
  EXPECT_EQ(1, script.liveObjects);
  // S_OK here means that a service is already held, not that its session is open: the failed
  // OpenSession is not repeated until the model has been closed.
  EXPECT_EQ(S_OK, m.InitDeviceModel(nullptr)) << "held: not opened again";
  m.UninitDeviceModel();
  EXPECT_EQ(0, script.liveObjects);
  EXPECT_EQ(S_OK, m.GetDeviceInfo(nullptr)) << "opened afresh";
  EXPECT_EQ(2u, script.Calls("OpenDevice").size());
  // Two of each: the first attempt and the one after closing. The S_OK in between adds none.
  EXPECT_EQ(2u, script.Calls("OpenSession").size());
}

// A service of another type than the fax service.
class CPlainService : public IDisposableImpl, public ZuDeviceModel::IServiceModelBase {
 public:
  // The count lives in the test, so it has to outlive every service made with it.
  explicit CPlainService(int& live) : m_live(live) { ++m_live; }
  ~CPlainService() override { --m_live; }
  ZU_IMPLEMENT_IDISPOSABLE()
  HRESULT Initialize(ZuDeviceManager::IDevice*, ZuUtils::IProgress*, std::vector<DWORD>) override { return S_OK; }
  HRESULT OpenSession(ZuUtils::IProgress*, DWORD) override { return S_OK; }
  HRESULT CloseSession() override { return S_OK; }
  HRESULT GetDevice(ZuDeviceManager::IDevice**) override { return E_NOTIMPL; }
  HRESULT GetHTTPClient(ZuIOStack::IHTTPClient**) override { return E_NOTIMPL; }
  HRESULT GetFriendlyName(std::u16string&) override { return E_NOTIMPL; }
  HRESULT GetFunctionTypes(std::vector<DWORD>&) override { return E_NOTIMPL; }
  HRESULT PurgeXmlFileCache() override { return E_NOTIMPL; }

 private:
  int& m_live;
};

class CPlainServiceFactory : public IDisposableImpl, public ZuDeviceModel::IServiceFactory {
 public:
  explicit CPlainServiceFactory(int& live) : m_live(live) {}
  ZU_IMPLEMENT_IDISPOSABLE()
  HRESULT CreateInstance(ZuDeviceModel::IServiceModelBase** ppService) override {
    auto* pService = new CPlainService(m_live);
    // The caller receives this reference and has to give it back; the live count falls to 0 only
    // when it does.
    pService->AddRef();
    *ppService = pService;
    return S_OK;
  }

 private:
  int& m_live;
};

TEST(DovecastStatusMediator, AServiceThatIsNoFaxServiceIsHandedBackToTheFactory) {
  CFaxServiceScript script;
  CScriptedFaxServiceInstall install(script);
  int live = 0;
  auto* pFactory = new CPlainServiceFactory(live);
  // The test takes a reference of its own for the registration and drops it right after, leaving
  // the registry to keep the factory alive.
  pFactory->AddRef();
  ASSERT_EQ(S_OK, ZuDeviceModel::CServiceRegistry::Instance().RegisterServiceFactory(3, pFactory));
  pFactory->Dispose();
  CDovecastStatusMediator m;
  Name(m, u"ABC123:NW");
  // Creating the service succeeds, but it does not offer the fax interface, so the result is
  // E_NOINTERFACE. InitDeviceModel leaves the service held on failure, whereas GetDeviceInfo below
  // cleans up by itself.
  EXPECT_EQ(E_NOINTERFACE, m.InitDeviceModel(nullptr));
  EXPECT_EQ(1, live) << "kept until the model is closed";
  m.UninitDeviceModel();
  EXPECT_EQ(0, live);
  EXPECT_EQ(E_NOINTERFACE, m.GetDeviceInfo(nullptr));
  EXPECT_EQ(0, live) << "GetDeviceInfo closes the model on failure";
}

TEST(DovecastStatusMediator, StateMachineFromTheCommandLine) {
  CDovecastStatusMediator m;
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_DATA), m.InitStateMachine()) << "no command line";
  const std::u16string raw = u"not a job";
  m.SetCommandLine(raw.c_str());
  // Text that is no job is not an error: it becomes the display name, and no shared list is
  // created.
  EXPECT_EQ(0u, m.InitStateMachine());
  EXPECT_FALSE(m.HasJob());
  EXPECT_EQ(u"not a job", m.GetDisplayName());
  EXPECT_FALSE(m.GetState().HasSharedList());

  CDovecastStatusMediator withJob;
  std::u16string text;
  // A real job travels as its serialized text. The mediator then takes the display name from the
  // job, not from the raw command line, and its state creates the shared list.
  zu::testing::MakeJob(3, 0x1000, {2}, u"Fax 2").Serialize(text);
  withJob.SetCommandLine(text.c_str());
  EXPECT_EQ(0u, withJob.InitStateMachine());
  EXPECT_TRUE(withJob.HasJob());
  EXPECT_EQ(u"Fax 2", withJob.GetDisplayName());
  EXPECT_TRUE(withJob.GetState().HasSharedList());
}

}  // namespace
