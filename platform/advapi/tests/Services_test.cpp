/*
 * Tests the service control functions over a service table kept in a file under the directory
 * RootDir names. SetUp deletes the table and adds two services, one disabled and stopped, the
 * other running, so that tests don't see each other's changes. The tests then act on two levels:
 * through SC_HANDLEs, as a Windows program would, and through zu::services, which works on the
 * table by service name. Several of them make a change on one level and check it on the other,
 * which shows that an open handle follows the table.
 */
#include "platform/advapi/ServiceTable.h"
#include "platform/advapi/Services.h"

#include "platform/base/Root.h"
#include "platform/base/Utf.h"
#include "platform/file/Environment.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using zu::services::ServiceEntry;

namespace {

// unique_ptr runs this for non-null handles, so a failed open closes nothing, and a close that
// fails is a test failure.
struct ScCloser {
  void operator()(SC_HANDLE h) const { EXPECT_TRUE(CloseServiceHandle(h)); }
};
using ScHandle = std::unique_ptr<SC_HANDLE__, ScCloser>;

class Services : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before AddService, which would otherwise meet what an earlier test left, a damaged
    // table included.
    std::filesystem::remove_all(zu::RootDir() + "/services");
    ServiceEntry fd{u"fdPHost", u"Function Discovery Provider Host", SERVICE_WIN32_SHARE_PROCESS, SERVICE_DISABLED,
                    SERVICE_ERROR_NORMAL, SERVICE_STOPPED, u"C:\\Windows\\system32\\svchost.exe -k LocalService"};
    ASSERT_EQ(zu::services::AddService(fd), ERROR_SUCCESS);
    ServiceEntry pub{u"FDResPub", u"Function Discovery Resource Publication", SERVICE_WIN32_SHARE_PROCESS,
                     SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, SERVICE_RUNNING, u"svchost.exe"};
    ASSERT_EQ(zu::services::AddService(pub), ERROR_SUCCESS);
    m_manager.reset(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    ASSERT_TRUE(m_manager);
  }
  // A failed open gives an empty holder, whose destructor calls nothing, so the last error from
  // OpenServiceW can still be read.
  ScHandle Open(LPCWSTR name, DWORD access) { return ScHandle(OpenServiceW(m_manager.get(), name, access)); }

  // A fixture member, so it outlives the service handles a test holds in local variables and is
  // closed after them.
  ScHandle m_manager;
};

ServiceEntry Entry(std::u16string name, std::u16string display, DWORD start = SERVICE_DEMAND_START,
                   DWORD state = SERVICE_STOPPED) {
  ServiceEntry entry;
  entry.name = std::move(name);
  entry.displayName = std::move(display);
  entry.startType = start;
  entry.currentState = state;
  return entry;
}

DWORD StartType(LPCWSTR name) {
  ServiceEntry entry;
  EXPECT_TRUE(zu::services::FindService(name, entry)) << zu::ToUtf8(name);
  return entry.startType;
}

TEST_F(Services, OpeningManagerAndServices) {
  SetLastError(0xdeadbeef);
  EXPECT_EQ(OpenSCManagerW(u"\\\\elsewhere", nullptr, SC_MANAGER_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
  EXPECT_EQ(OpenSCManagerW(nullptr, u"ServicesFailed", SC_MANAGER_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_DATABASE_DOES_NOT_EXIST);
  // The temporary string lives until the call returns, so the c_str() pointer stays valid. The
  // database name is matched without regard to case.
  ScHandle local(OpenSCManagerW((u"\\\\" + zu::WindowsComputerName()).c_str(), u"servicesactive", SC_MANAGER_CONNECT));
  EXPECT_TRUE(local) << "the machine's own name is the local manager";

  struct Case {
    const char16_t* name;
    DWORD error;  // 0: opens
  } cases[] = {{u"fdPHost", 0}, {u"FDPHOST", 0}, {u"fdphost", 0}, {u"NoSuchService", ERROR_SERVICE_DOES_NOT_EXIST},
               {u"", ERROR_INVALID_NAME}};
  for (const auto& c : cases) {
    SetLastError(0xdeadbeef);
    ScHandle service = Open(c.name, SERVICE_QUERY_CONFIG);
    EXPECT_EQ(static_cast<bool>(service), c.error == 0) << zu::ToUtf8(c.name);
    if (c.error) {
      EXPECT_EQ(GetLastError(), c.error) << zu::ToUtf8(c.name);
    }
  }
  EXPECT_EQ(OpenServiceW(m_manager.get(), nullptr, SERVICE_QUERY_CONFIG), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
  ScHandle service = Open(u"fdPHost", SERVICE_ALL_ACCESS);
  EXPECT_EQ(OpenServiceW(reinterpret_cast<SC_HANDLE>(service.get()), u"fdPHost", SERVICE_ALL_ACCESS), nullptr)
      << "a service handle is no manager";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  int foreign = 0;
  EXPECT_FALSE(CloseServiceHandle(reinterpret_cast<SC_HANDLE>(&foreign)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Services, ConfigurationQueryAndChange) {
  ScHandle service = Open(u"fdphost", SERVICE_ALL_ACCESS);
  ASSERT_TRUE(service);
  // The usual two-step query: a call without a buffer fails but reports the size, which exceeds
  // the structure because its strings follow in the same block. One byte less is refused too.
  DWORD needed = 0;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(QueryServiceConfigW(service.get(), nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_GT(needed, sizeof(QUERY_SERVICE_CONFIGW));
  std::vector<BYTE> buffer(needed);
  auto* pConfig = reinterpret_cast<LPQUERY_SERVICE_CONFIGW>(buffer.data());
  EXPECT_FALSE(QueryServiceConfigW(service.get(), pConfig, needed - 1, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_TRUE(QueryServiceConfigW(service.get(), pConfig, needed, &needed));
  EXPECT_EQ(pConfig->dwStartType, SERVICE_DISABLED);
  EXPECT_EQ(pConfig->dwServiceType, SERVICE_WIN32_SHARE_PROCESS);
  EXPECT_EQ(std::u16string(pConfig->lpDisplayName), u"Function Discovery Provider Host");
  EXPECT_EQ(std::u16string(pConfig->lpBinaryPathName), u"C:\\Windows\\system32\\svchost.exe -k LocalService");
  EXPECT_EQ(pConfig->lpDependencies[0], u'\0');
  EXPECT_EQ(pConfig->lpDependencies[1], u'\0') << "an empty list ends in two terminators";
  // The strings must lie in the caller's buffer, which is what keeps them valid after the call.
  // The start name is included although SetUp gave none, so it must not be null.
  for (LPWSTR p : {pConfig->lpBinaryPathName, pConfig->lpDisplayName, pConfig->lpServiceStartName})
    EXPECT_TRUE(reinterpret_cast<BYTE*>(p) >= buffer.data() && reinterpret_cast<BYTE*>(p) < buffer.data() + needed);

  ASSERT_TRUE(ChangeServiceConfigW(service.get(), SERVICE_NO_CHANGE, SERVICE_DEMAND_START, SERVICE_NO_CHANGE, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(StartType(u"fdPHost"), SERVICE_DEMAND_START) << "seen by every process through the table";
  ServiceEntry entry;
  ASSERT_TRUE(zu::services::FindService(u"fdPHost", entry));
  EXPECT_EQ(entry.displayName, u"Function Discovery Provider Host") << "the rest unchanged";
  EXPECT_EQ(entry.serviceType, SERVICE_WIN32_SHARE_PROCESS);

  struct Bad {
    const char* name;
    DWORD startType;
    DWORD errorControl;
    DWORD* tag;
  };
  DWORD tag = 0;
  // Each row spoils one argument. Start types end at 4 and error controls at 3, boot start belongs
  // to drivers, and the last row asks for a tag id.
  const Bad bad[] = {{"start type 5", 5, SERVICE_NO_CHANGE, nullptr},
                     {"boot start for a process", SERVICE_BOOT_START, SERVICE_NO_CHANGE, nullptr},
                     {"error control 4", SERVICE_NO_CHANGE, 4, nullptr},
                     {"a tag", SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, &tag}};
  for (const auto& b : bad) {
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(ChangeServiceConfigW(service.get(), SERVICE_NO_CHANGE, b.startType, b.errorControl, nullptr, nullptr,
                                      b.tag, nullptr, nullptr, nullptr, nullptr))
        << b.name;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << b.name;
  }
  EXPECT_EQ(StartType(u"fdPHost"), SERVICE_DEMAND_START) << "a refused change changes nothing";
}

// The rights given when opening decide what a handle can do later: a query handle can't change the
// configuration, and a change handle can't query it. The wrong kind of handle is reported as
// ERROR_INVALID_HANDLE, not as a missing right.
TEST_F(Services, AccessRightsOfTheHandle) {
  ScHandle query = Open(u"fdPHost", SERVICE_QUERY_CONFIG);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(ChangeServiceConfigW(query.get(), SERVICE_NO_CHANGE, SERVICE_DEMAND_START, SERVICE_NO_CHANGE, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  SERVICE_STATUS status{};
  EXPECT_FALSE(QueryServiceStatus(query.get(), &status));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(StartType(u"fdPHost"), SERVICE_DISABLED);
  ScHandle change = Open(u"fdPHost", SERVICE_CHANGE_CONFIG);
  DWORD needed = 0;
  EXPECT_FALSE(QueryServiceConfigW(change.get(), nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(QueryServiceConfigW(m_manager.get(), nullptr, 0, &needed)) << "a manager handle is no service";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// The steps build on each other: FDResPub starts out running, is stopped, refuses a second stop
// and is started again.
TEST_F(Services, StartStopAndStates) {
  ScHandle fd = Open(u"fdPHost", SERVICE_ALL_ACCESS);
  ScHandle pub = Open(u"FDResPub", SERVICE_ALL_ACCESS);
  SERVICE_STATUS status{};
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(StartServiceW(fd.get(), 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DISABLED);
  EXPECT_FALSE(StartServiceW(pub.get(), 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_ALREADY_RUNNING);
  EXPECT_FALSE(ControlService(pub.get(), SERVICE_CONTROL_PAUSE, &status));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_SERVICE_CONTROL);
  ASSERT_TRUE(ControlService(pub.get(), SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
  EXPECT_FALSE(ControlService(pub.get(), SERVICE_CONTROL_STOP, &status));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);
  // The service is stopped here, yet the error isn't ERROR_SERVICE_NOT_ACTIVE: an unknown control
  // code is refused ahead of the state.
  EXPECT_FALSE(ControlService(pub.get(), 99, &status));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  ASSERT_TRUE(StartServiceW(pub.get(), 0, nullptr));
  ASSERT_TRUE(QueryServiceStatus(pub.get(), &status));
  EXPECT_EQ(status.dwCurrentState, SERVICE_RUNNING);
  EXPECT_EQ(status.dwControlsAccepted & SERVICE_ACCEPT_STOP, SERVICE_ACCEPT_STOP);
  // Sets the state in the table by name, past the checks StartServiceW makes, so even the disabled
  // service can be shown as paused; the open handle then reports it.
  ASSERT_EQ(zu::services::SetServiceState(u"fdphost", SERVICE_PAUSED), ERROR_SUCCESS);
  ASSERT_TRUE(QueryServiceStatus(fd.get(), &status));
  EXPECT_EQ(status.dwCurrentState, SERVICE_PAUSED);
  // The name differs in case from the stored one. The entry goes although pub is open, and closing
  // that handle at the end must still succeed, as ScCloser checks.
  ASSERT_EQ(zu::services::RemoveService(u"FDRESPUB"), ERROR_SUCCESS);
  EXPECT_FALSE(QueryServiceStatus(pub.get(), &status)) << "removed while open";
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
}

// Tabs and line breaks are refused because the table is a text file in which they would split a
// record. 257 characters is one more than Windows allows in a service name.
TEST_F(Services, TableEditing) {
  struct Case {
    const char* name;
    ServiceEntry entry;
    DWORD error;
  } cases[] = {
      {"plain", Entry(u"Spooler", u"Print Spooler"), ERROR_SUCCESS},
      {"empty name", Entry(u"", u"x"), ERROR_INVALID_NAME},
      {"tab in the name", Entry(u"a\tb", u"x"), ERROR_INVALID_NAME},
      {"line break in the display name", Entry(u"ab", u"x\ny"), ERROR_INVALID_NAME},
      {"name too long", Entry(std::u16string(257, u'n'), u"x"), ERROR_INVALID_NAME},
      {"start type 9", Entry(u"ab", u"x", 9), ERROR_INVALID_PARAMETER},
      {"state 0", Entry(u"ab", u"x", SERVICE_DEMAND_START, 0), ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) EXPECT_EQ(zu::services::AddService(c.entry), c.error) << c.name;
  ServiceEntry replaced = Entry(u"SPOOLER", u"Spooler again");
  EXPECT_EQ(zu::services::AddService(replaced), ERROR_SUCCESS);
  ServiceEntry found;
  ASSERT_TRUE(zu::services::FindService(u"spooler", found));
  EXPECT_EQ(found.displayName, u"Spooler again");
  EXPECT_EQ(zu::services::ListServices().size(), 3u) << "replaced, not added";
  EXPECT_EQ(zu::services::RemoveService(u"NoSuchService"), ERROR_SERVICE_DOES_NOT_EXIST);
  EXPECT_EQ(zu::services::SetServiceState(u"Spooler", 42), ERROR_INVALID_PARAMETER);
}

// One bad line makes the whole table unreadable: fdPHost isn't found although its own line is
// intact, and AddService fails with ERROR_BADDB instead of writing a new table over the old. The
// last check reads the raw file to see that the bad line is still there.
TEST_F(Services, DamagedTableIsNeverOverwritten) {
  // The line is appended in a scope of its own, so the stream is flushed and closed before the
  // table is read.
  const std::string path = zu::RootDir() + "/services/services.txt";
  { std::ofstream(path, std::ios::app) << "garbage without tabs\n"; }
  EXPECT_EQ(Open(u"fdPHost", SERVICE_QUERY_CONFIG), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
  EXPECT_EQ(zu::services::AddService(Entry(u"New", u"x")), ERROR_BADDB);
  std::ifstream in(path);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find("garbage without tabs"), std::string::npos);
}

// After fork the child's memory is its own, so the parent can see the new start type only if it
// went through the shared table.
TEST_F(Services, ChangesMadeInAnotherProcess) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child reports by exit code, since gtest failures recorded in it wouldn't reach the
    // parent. _exit skips destructors and exit handlers, so the child doesn't run the cleanup it
    // inherited.
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = OpenServiceW(manager, u"fdPHost", SERVICE_ALL_ACCESS);
    const BOOL ok = ChangeServiceConfigW(service, SERVICE_NO_CHANGE, SERVICE_AUTO_START, SERVICE_NO_CHANGE, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ScHandle service = Open(u"fdPHost", SERVICE_QUERY_CONFIG);
  std::vector<BYTE> buffer(4096);
  DWORD needed = 0;
  ASSERT_TRUE(QueryServiceConfigW(service.get(), reinterpret_cast<LPQUERY_SERVICE_CONFIGW>(buffer.data()),
                                  static_cast<DWORD>(buffer.size()), &needed));
  EXPECT_EQ(reinterpret_cast<LPQUERY_SERVICE_CONFIGW>(buffer.data())->dwStartType, SERVICE_AUTO_START);
}

}  // namespace
