/*
 * Reads and changes the start type of a Windows service through the service control manager. Both
 * operations open the manager and then the service with the shared helper, which differs only in
 * the access it asks for on the service. Handles and the configuration buffer sit in owning
 * pointers, so the early returns need no cleanup of their own.
 */
#include "foundation/utils/ServiceControl.h"

#include "foundation/logging/Logging.h"
#include "foundation/winapi/AdvApi.h"
#include "foundation/winapi/KernelApi.h"
#include "platform/base/WinError.h"
#include "platform/kernel/Memory.h"

#include <memory>

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::Utils);

namespace ZuUtils {
namespace {

struct ServiceCloser {
  void operator()(SC_HANDLE hHandle) const { ZuWinApi::g_pAdvApi->CloseServiceHandle(hHandle); }
};
using ServiceHandle = std::unique_ptr<SC_HANDLE__, ServiceCloser>;

struct LocalFreer {
  // Matches the LocalAlloc in DoQuerySvcDisabled; the two must change together.
  void operator()(void* pBlock) const { ZuWinApi::g_pKernelApi->LocalFree(pBlock); }
};

// The manager and the service, opened with the given service access; null and traced on failure.
bool OpenService(LPCWSTR pszServiceName, DWORD dwAccess, ServiceHandle& manager, ServiceHandle& service) {
  // The manager is opened with full access whatever dwAccess says, so a caller without that right
  // stops here, even for a query.
  manager.reset(ZuWinApi::g_pAdvApi->OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!manager) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"OpenSCManager failed (%d)\n", ::GetLastError());
    return false;
  }
  service.reset(ZuWinApi::g_pAdvApi->OpenServiceW(manager.get(), pszServiceName, dwAccess));
  if (!service) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"OpenService failed (%d)\n", ::GetLastError());
    return false;
  }
  return true;
}

}  // namespace

void CServiceControl::DoEnableSvc(LPCWSTR pszServiceName) {
  ZU_LOG_FUNCTION_ARGS(u"ZuUtils::CServiceControl::DoEnableSvc", u"pszServiceName = %s",
                       pszServiceName ? pszServiceName : u"(null)");
  ServiceHandle manager;
  // Declared after the manager and so destroyed first: the service handle closes before the
  // manager's.
  ServiceHandle service;
  if (!OpenService(pszServiceName, SERVICE_ALL_ACCESS, manager, service)) return;
  // SERVICE_NO_CHANGE and the null arguments keep the other settings as they are. This changes
  // only how the service may be started and does not start it.
  if (!ZuWinApi::g_pAdvApi->ChangeServiceConfigW(service.get(), SERVICE_NO_CHANGE, SERVICE_DEMAND_START,
                                                 SERVICE_NO_CHANGE, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr, nullptr)) {
    ZU_LOG(ZuLogging::kLogError, u"ChangeServiceConfig failed (%d)\n", ::GetLastError());
    return;
  }
  ZU_LOG(ZuLogging::kLogInfo, u"Service enabled successfully.\n");
}

bool CServiceControl::DoQuerySvcDisabled(LPCWSTR pszServiceName) {
  ZU_LOG_BOOL_FUNCTION(u"ZuUtils::CServiceControl::DoQuerySvcDisabled");
  ServiceHandle manager;
  ServiceHandle service;
  if (!OpenService(pszServiceName, SERVICE_QUERY_CONFIG, manager, service)) return zuLog.Return(false);
  DWORD dwNeeded = 0;
  // The sizing call has to fail with ERROR_INSUFFICIENT_BUFFER; only then does dwNeeded hold a
  // usable size.
  if (ZuWinApi::g_pAdvApi->QueryServiceConfigW(service.get(), nullptr, 0, &dwNeeded) ||
      ::GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    ZU_LOG(ZuLogging::kLogError, u"QueryServiceConfig failed (%d)", ::GetLastError());
    return zuLog.Return(false);
  }
  // dwNeeded exceeds the plain structure, because the strings it points to are stored in the same
  // block.
  std::unique_ptr<void, LocalFreer> pBuffer(ZuWinApi::g_pKernelApi->LocalAlloc(LMEM_FIXED, dwNeeded));
  if (!pBuffer) return zuLog.Return(false);
  auto* pConfig = static_cast<LPQUERY_SERVICE_CONFIGW>(pBuffer.get());
  if (!ZuWinApi::g_pAdvApi->QueryServiceConfigW(service.get(), pConfig, dwNeeded, &dwNeeded)) {
    ZU_LOG(ZuLogging::kLogError, u"QueryServiceConfig failed (%d)", ::GetLastError());
    return zuLog.Return(false);
  }
  return zuLog.Return(pConfig->dwStartType == SERVICE_DISABLED);
}

}  // namespace ZuUtils
