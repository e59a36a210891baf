#include "printpath/DovecastStatus/DovecastStatusMediator.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/Utf.h"
#include "platform/kernel/Kernel.h"
#include "printpath/statuslib/tests/StatusTestJobs.h"

namespace {

using namespace ZuDovecastStatus;

TEST(DovecastStatusProcess, NamesAndTheBlockOfTheRegisteredInstance) {
  struct Case {
    const char16_t *app, *instance;
  } cases[] = {{u"ABC123:NW", u"ABC123-NW-DovecastStatus"},
               {u"\"fe80::1\":NW", u"\"fe80-:1\":NW-DovecastStatus"},
               {u"Corvo Fax Driver", u"Corvo Fax Driver-DovecastStatus"}};
  for (const Case& c : cases) EXPECT_EQ(std::u16string(c.instance), InstanceName(c.app));
  EXPECT_EQ(u"ABC123-NW-DovecastStatus-MapFile", InstanceMappingName(u"ABC123-NW-DovecastStatus"));
  EXPECT_EQ(u"ABC123-NW-DovecastStatus-MapFileMutex", InstanceMutexName(u"ABC123-NW-DovecastStatus"));

  HWND hWnd = reinterpret_cast<HWND>(1);
  EXPECT_FALSE(VisitRegisteredInstance(u"X-DovecastStatus", hWnd));
  EXPECT_EQ(nullptr, hWnd);
  CDovecastStatusProcess first, second;
  ASSERT_TRUE(first.Create(u"X-DovecastStatus"));
  EXPECT_FALSE(second.Create(u"X-DovecastStatus")) << "the block must be new";
  EXPECT_EQ(nullptr, second.m_hMapping);
  auto* block = static_cast<BYTE*>(first.m_pView);
  for (DWORD i = 0; i < kInstanceBlockSize; ++i) ASSERT_EQ(0, block[i]) << i;
  ASSERT_TRUE(first.StoreWindow(reinterpret_cast<HWND>(0x5678)));
  const DWORD request = 7;
  std::memcpy(block + kInstanceRequestOffset, &request, sizeof request);
  block[kInstanceTextOffset] = 'A';
  ASSERT_TRUE(VisitRegisteredInstance(u"X-DovecastStatus", hWnd));
  EXPECT_EQ(reinterpret_cast<HWND>(0x5678), hWnd);
  DWORD after = 1;
  std::memcpy(&after, block + kInstanceRequestOffset, sizeof after);
  EXPECT_EQ(0u, after);
  EXPECT_EQ(0, block[kInstanceTextOffset]);
  first.Close();
  EXPECT_FALSE(first.StoreWindow(hWnd));
  EXPECT_TRUE(second.Create(u"X-DovecastStatus")) << "closed: free again";
}

class CFakeService : public IStatusFaxService {
 public:
  explicit CFakeService(int& opens) : m_opens(opens) {}
  HRESULT OpenSession() override { return ++m_opens, S_OK; }
  HRESULT CloseSession() override { return S_OK; }
  HRESULT GetFriendlyName(std::u16string& ws) override { return ws = u"Corvo 5000", S_OK; }
  HRESULT GetSerialNumber(std::u16string& ws) override { return ws = u"SN42", S_OK; }

 private:
  int& m_opens;
};

class CFakeModel : public IStatusDeviceModel {
 public:
  CFakeModel(int& opens, HRESULT hr) : m_opens(opens), m_hr(hr) {}
  HRESULT OpenFaxService(const ZuUtils::CZuDeviceID&, ZuUtils::IProgress*,
                         std::unique_ptr<IStatusFaxService>& service) override {
    if (FAILED(m_hr)) return m_hr;
    service = std::make_unique<CFakeService>(m_opens);
    return S_OK;
  }

 private:
  int& m_opens;
  HRESULT m_hr;
};

// The application name as LoadUI stores it; the library path leads nowhere.
void Name(CDovecastStatusMediator& m, const std::u16string& app) {
  EXPECT_NE(0u, m.LoadUI(app, u"C:\\missing\\DovecastStatusUI.dll", true));
}

TEST(DovecastStatusMediator, ConnectionErrorsByConnectionKind) {
  struct Case {
    const char16_t* app;
    HRESULT open, expected;
  } cases[] = {{u"ABC123:NW", ZU_E_DEVICE_NOT_INSTALLED, ZU_E_CONNECTION_NETWORK},
               {u"ABC123:NW", ZU_E_DEVICE_NOT_OPENED, ZU_E_CONNECTION_NETWORK},
               {u"ABC123:USB", ZU_E_DEVICE_NOT_INSTALLED, ZU_E_CONNECTION_OTHER},
               {u"ABC123:USB", E_ACCESSDENIED, E_ACCESSDENIED},
               {u"no device", ZU_E_DEVICE_NOT_INSTALLED, E_INVALIDARG}};
  int opens = 0;
  for (const Case& c : cases) {
    SetStatusDeviceModel(std::make_unique<CFakeModel>(opens, c.open));
    CDovecastStatusMediator m;
    Name(m, c.app);
    EXPECT_EQ(c.expected, m.InitDeviceModel(nullptr)) << zu::ToUtf8(c.app);
    EXPECT_EQ(c.expected, m.GetDeviceInfo(nullptr)) << zu::ToUtf8(c.app);
  }
  CDovecastStatusMediator m;
  Name(m, u"not a device");
  EXPECT_EQ(E_INVALIDARG, m.MapConnectionTypeToError());
  SetStatusDeviceModel(nullptr);
}

TEST(DovecastStatusMediator, DeviceInfoOpensTheServiceOnce) {
  int opens = 0;
  SetStatusDeviceModel(std::make_unique<CFakeModel>(opens, S_OK));
  {
    CDovecastStatusMediator m;
    Name(m, u"ABC123:NW");
    EXPECT_EQ(S_OK, m.InitDeviceModel(nullptr));
    EXPECT_EQ(S_OK, m.InitDeviceModel(nullptr));
    EXPECT_EQ(S_OK, m.GetDeviceInfo(nullptr));
    EXPECT_EQ(1, opens);
    EXPECT_EQ(u"Corvo 5000", m.GetDisplayName());
    EXPECT_EQ(u"SN42", m.GetSerialNumber());
  }
  SetStatusDeviceModel(nullptr);
}

TEST(DovecastStatusMediator, StateMachineFromTheCommandLine) {
  CDovecastStatusMediator m;
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_DATA), m.InitStateMachine()) << "no command line";
  const std::u16string raw = u"not a job";
  m.SetCommandLine(raw.c_str());
  EXPECT_EQ(0u, m.InitStateMachine());
  EXPECT_FALSE(m.HasJob());
  EXPECT_EQ(u"not a job", m.GetDisplayName());
  EXPECT_FALSE(m.GetState().HasSharedList());

  CDovecastStatusMediator withJob;
  std::u16string text;
  zu::testing::MakeJob(3, 0x1000, {2}, u"Fax 2").Serialize(text);
  withJob.SetCommandLine(text.c_str());
  EXPECT_EQ(0u, withJob.InitStateMachine());
  EXPECT_TRUE(withJob.HasJob());
  EXPECT_EQ(u"Fax 2", withJob.GetDisplayName());
  EXPECT_TRUE(withJob.GetState().HasSharedList());
}

}  // namespace
