/*
 * Checks how CServiceControl reads and changes a service's start type and what it traces when a
 * call fails. The fixture rebuilds a two-service table before each test. One test replaces the
 * global ZuWinApi::g_pAdvApi with a double that refuses chosen calls, while StartType reads the
 * service table directly, so a change is confirmed without going through that interface.
 * DoEnableSvc is judged by its trace lines and the stored start type.
 */
#include "foundation/utils/ServiceControl.h"

#include "foundation/utils/tests/UtilsTrace.h"
#include "foundation/winapi/AdvApi.h"
#include "platform/advapi/ServiceTable.h"
#include "platform/base/Root.h"

#include <gtest/gtest.h>

#include <filesystem>

using ZuUtils::CServiceControl;
using ZuUtilsTest::HasLine;
using ZuUtilsTest::TraceOf;

namespace {

zu::services::ServiceEntry Service(const char16_t* name, DWORD startType) {
  zu::services::ServiceEntry entry;
  entry.name = name;
  entry.displayName = name;
  entry.startType = startType;
  return entry;
}

// A missing service fails the test through EXPECT_TRUE but still returns the entry's start type,
// so the name must be one the fixture added.
DWORD StartType(const char16_t* name) {
  zu::services::ServiceEntry entry;
  EXPECT_TRUE(zu::services::FindService(name, entry));
  return entry.startType;
}

class ServiceControl : public ::testing::Test {
 protected:
  // The table is removed first because tests change start types, and a leftover change would reach
  // the next test. The two services cover a disabled and an enabled starting point.
  void SetUp() override {
    std::filesystem::remove_all(zu::RootDir() + "/services");
    ASSERT_EQ(zu::services::AddService(Service(u"fdPHost", SERVICE_DISABLED)), ERROR_SUCCESS);
    ASSERT_EQ(zu::services::AddService(Service(u"FDResPub", SERVICE_AUTO_START)), ERROR_SUCCESS);
  }
};

TEST_F(ServiceControl, DisabledServicesAreEnabledForDemandStart) {
  // Names match without regard to case. A service that does not exist answers false, so false
  // alone does not prove that a service is present.
  struct Case {
    const char16_t* name;
    bool disabled;
  } cases[] = {{u"fdPHost", true}, {u"fdphost", true}, {u"FDResPub", false}, {u"NoSuchService", false}};
  for (const auto& c : cases)
    EXPECT_EQ(CServiceControl::DoQuerySvcDisabled(c.name), c.disabled) << zu::ToUtf8(c.name);

  std::vector<std::string> lines = TraceOf([] { CServiceControl::DoEnableSvc(u"fdPHost"); });
  EXPECT_TRUE(HasLine(lines, "Service enabled successfully.")) << ZuLogging::testing::Join(lines);
  EXPECT_EQ(StartType(u"fdPHost"), SERVICE_DEMAND_START);
  EXPECT_FALSE(CServiceControl::DoQuerySvcDisabled(u"fdPHost"));
  CServiceControl::DoEnableSvc(u"FDResPub");
  EXPECT_EQ(StartType(u"FDResPub"), SERVICE_DEMAND_START) << "an automatic service becomes demand-start too";
}

TEST_F(ServiceControl, MissingServiceIsTracedWithItsError) {
  std::vector<std::string> lines = TraceOf([] { EXPECT_FALSE(CServiceControl::DoQuerySvcDisabled(u"NoSuch")); });
  EXPECT_TRUE(HasLine(lines, "OpenService failed (1060)")) << ZuLogging::testing::Join(lines);
  lines = TraceOf([] { CServiceControl::DoEnableSvc(u"NoSuch"); });
  EXPECT_TRUE(HasLine(lines, "OpenService failed (1060)")) << ZuLogging::testing::Join(lines);
}

// A service manager whose calls fail as a test chooses.
class FailingAdvApi : public ZuWinApi::CAdvApi {
 public:
  // Zero lets the call through to the base class. Any other value is set as the last error before
  // the call fails, which is where the number in the trace line comes from.
  DWORD managerError = 0;
  DWORD changeError = 0;
  DWORD sizeQueryError = 0;
  int closes = 0;
  SC_HANDLE OpenSCManagerW(LPCWSTR machine, LPCWSTR database, DWORD access) override {
    if (managerError) {
      SetLastError(managerError);
      return nullptr;
    }
    return CAdvApi::OpenSCManagerW(machine, database, access);
  }
  BOOL ChangeServiceConfigW(SC_HANDLE h, DWORD a, DWORD b, DWORD c, LPCWSTR d, LPCWSTR e, LPDWORD f, LPCWSTR g,
                            LPCWSTR i, LPCWSTR j, LPCWSTR k) override {
    if (changeError) {
      SetLastError(changeError);
      return FALSE;
    }
    return CAdvApi::ChangeServiceConfigW(h, a, b, c, d, e, f, g, i, j, k);
  }
  BOOL QueryServiceConfigW(SC_HANDLE h, LPQUERY_SERVICE_CONFIGW config, DWORD size, LPDWORD needed) override {
    // Only the call without a buffer, which asks for the needed size, is refused. A call that
    // passes a buffer still goes through.
    if (sizeQueryError && !config) {
      SetLastError(sizeQueryError);
      return FALSE;
    }
    return CAdvApi::QueryServiceConfigW(h, config, size, needed);
  }
  BOOL CloseServiceHandle(SC_HANDLE h) override {
    // Counts and then forwards, so the underlying handle is really closed.
    ++closes;
    return CAdvApi::CloseServiceHandle(h);
  }
};

TEST_F(ServiceControl, FailingCallsAreTracedAndHandlesClosed) {
  FailingAdvApi advApi;
  // advApi is a local object, so the global pointer has to be restored before the function
  // returns. The checks in between are EXPECT ones, because a failing ASSERT would return early
  // and leave the pointer dangling.
  ZuWinApi::IAdvApi* saved = ZuWinApi::g_pAdvApi;
  ZuWinApi::g_pAdvApi = &advApi;
  // A null line means that the row's failure is not expected to show in that method, and its check
  // is skipped. Two closes stand for the manager and the service handle; when the manager is
  // refused there is nothing to close. The row that does not refuse the change comes last, since a
  // change that succeeds would spoil the disabled start type the earlier rows expect.
  struct Case {
    const char* name;
    DWORD managerError, changeError, sizeQueryError;
    const char* enableLine;
    const char* queryLine;
    int closes;  // by each call
  } cases[] = {
      {"manager refused", ERROR_ACCESS_DENIED, 0, 0, "OpenSCManager failed (5)", "OpenSCManager failed (5)", 0},
      {"change refused", 0, ERROR_ACCESS_DENIED, 0, "ChangeServiceConfig failed (5)", nullptr, 2},
      {"size query refused", 0, 0, ERROR_ACCESS_DENIED, nullptr, "QueryServiceConfig failed (5)", 2},
  };
  for (const auto& c : cases) {
    advApi.managerError = c.managerError;
    advApi.changeError = c.changeError;
    advApi.sizeQueryError = c.sizeQueryError;
    // Reset for each row, so the count covers only the DoEnableSvc call that follows.
    advApi.closes = 0;
    std::vector<std::string> lines = TraceOf([] { CServiceControl::DoEnableSvc(u"fdPHost"); });
    if (c.enableLine) {
      EXPECT_TRUE(HasLine(lines, c.enableLine)) << c.name << "\n" << ZuLogging::testing::Join(lines);
    }
    EXPECT_EQ(advApi.closes, c.closes) << c.name;
    if (c.enableLine) {
      EXPECT_EQ(StartType(u"fdPHost"), SERVICE_DISABLED) << c.name << ": no change went through";
    }
    bool disabled = false;
    lines = TraceOf([&] { disabled = CServiceControl::DoQuerySvcDisabled(u"fdPHost"); });
    if (c.queryLine) {
      EXPECT_TRUE(HasLine(lines, c.queryLine)) << c.name << "\n" << ZuLogging::testing::Join(lines);
      EXPECT_FALSE(disabled) << c.name << ": false on failure, though the service is disabled";
    }
  }
  ZuWinApi::g_pAdvApi = saved;
}

}  // namespace
