/*
 * Declares an abstract interface over the Win32 service, security and event log functions, a class
 * that implements it, and the global pointer through which callers reach it. Code that calls
 * through g_pAdvApi depends on IAdvApi alone, so another implementation can take the place of
 * CAdvApi without changes to the callers. Signatures follow Win32, and so do the duties that come
 * with them: handles, identifiers and lists obtained here have to be given back by the caller,
 * since the classes keep no record of them.
 */
#pragma once
// The services and access-control wrapper: the service manager, processes started as a user, security
// identifiers, descriptors and access lists, the event log.
#include "platform/advapi/EventLog.h"
#include "platform/advapi/Security.h"
#include "platform/advapi/Services.h"
#include "platform/module/Process.h"

namespace ZuWinApi {

class IAdvApi {
 public:
  // Lets an implementation made with new be deleted through the interface. The object g_pAdvApi
  // points to at startup is static and must not be deleted.
  virtual ~IAdvApi() = default;
  // A null machine name means the local computer. The returned handle is the hSCManager that
  // OpenServiceW needs, and null reports failure.
  virtual SC_HANDLE OpenSCManagerW(LPCWSTR lpMachineName, LPCWSTR lpDatabaseName, DWORD dwDesiredAccess) = 0;
  virtual SC_HANDLE OpenServiceW(SC_HANDLE hSCManager, LPCWSTR lpServiceName, DWORD dwDesiredAccess) = 0;
  // Closes both kinds of handle, the manager's and a service's; each one opened needs its own
  // call.
  virtual BOOL CloseServiceHandle(SC_HANDLE hSCObject) = 0;
  virtual BOOL QueryServiceStatus(SC_HANDLE hService, LPSERVICE_STATUS lpServiceStatus) = 0;
  virtual BOOL StartServiceW(SC_HANDLE hService, DWORD dwNumServiceArgs, LPCWSTR* lpServiceArgVectors) = 0;
  // Success means the service accepted the control, not that it has finished acting on it; a stop,
  // for instance, is followed by polling QueryServiceStatus until the state changes.
  virtual BOOL ControlService(SC_HANDLE hService, DWORD dwControl, LPSERVICE_STATUS lpServiceStatus) = 0;
  virtual BOOL QueryServiceConfigW(SC_HANDLE hService, LPQUERY_SERVICE_CONFIGW lpServiceConfig, DWORD cbBufSize,
                                   LPDWORD pcbBytesNeeded) = 0;
  // To alter one setting, pass SERVICE_NO_CHANGE for the other type, start and error values and
  // null for the other strings; a null string leaves its setting as it was, while an empty one
  // replaces it.
  virtual BOOL ChangeServiceConfigW(SC_HANDLE hService, DWORD dwServiceType, DWORD dwStartType, DWORD dwErrorControl,
                                    LPCWSTR lpBinaryPathName, LPCWSTR lpLoadOrderGroup, LPDWORD lpdwTagId,
                                    LPCWSTR lpDependencies, LPCWSTR lpServiceStartName, LPCWSTR lpPassword,
                                    LPCWSTR lpDisplayName) = 0;
  // On success lpProcessInformation holds a process handle and a thread handle, and the caller
  // must close both.
  virtual BOOL CreateProcessAsUserW(HANDLE hToken, LPCWSTR lpApplicationName, LPWSTR lpCommandLine,
                                    LPSECURITY_ATTRIBUTES lpProcessAttributes,
                                    LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles,
                                    DWORD dwCreationFlags, LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory,
                                    LPSTARTUPINFOW lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation) = 0;
  // An identifier obtained here is released with FreeSid and not with another deallocator.
  virtual BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority, BYTE nSubAuthorityCount,
                                        DWORD nSubAuthority0, DWORD nSubAuthority1, DWORD nSubAuthority2,
                                        DWORD nSubAuthority3, DWORD nSubAuthority4, DWORD nSubAuthority5,
                                        DWORD nSubAuthority6, DWORD nSubAuthority7, PSID* pSid) = 0;
  // Returns null on success, so a non-null result is the failure case.
  virtual PVOID FreeSid(PSID pSid) = 0;
  virtual HANDLE OpenEventLogW(LPCWSTR lpUNCServerName, LPCWSTR lpSourceName) = 0;
  // For handles from OpenEventLogW; these are not service handles and do not go to
  // CloseServiceHandle.
  virtual BOOL CloseEventLog(HANDLE hEventLog) = 0;
  virtual BOOL BackupEventLogW(HANDLE hEventLog, LPCWSTR lpBackupFileName) = 0;
  // The descriptor stores the pDacl pointer and not a copy, so the list must outlive the
  // descriptor. A present but null list grants everyone full access, which differs from an empty
  // list, which grants none.
  virtual BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent, PACL pDacl,
                                         BOOL bDaclDefaulted) = 0;
  // Has to come before SetSecurityDescriptorDacl on the same descriptor, as it resets the
  // structure to one with no lists.
  virtual BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision) = 0;
  // Merges the entries with OldAcl, which may be null, into a newly allocated list; the caller
  // frees *NewAcl with LocalFree.
  virtual DWORD SetEntriesInAclW(ULONG cCountOfExplicitEntries, PEXPLICIT_ACCESS_W pListOfExplicitEntries,
                                 PACL OldAcl, PACL* NewAcl) = 0;
};

// Forwards every operation to the layer.
class CAdvApi : public IAdvApi {
 public:
  // constexpr so that the static instance can be built at compile time.
  constexpr CAdvApi() = default;

  SC_HANDLE OpenSCManagerW(LPCWSTR lpMachineName, LPCWSTR lpDatabaseName, DWORD dwDesiredAccess) override;
  SC_HANDLE OpenServiceW(SC_HANDLE hSCManager, LPCWSTR lpServiceName, DWORD dwDesiredAccess) override;
  BOOL CloseServiceHandle(SC_HANDLE hSCObject) override;
  BOOL QueryServiceStatus(SC_HANDLE hService, LPSERVICE_STATUS lpServiceStatus) override;
  BOOL StartServiceW(SC_HANDLE hService, DWORD dwNumServiceArgs, LPCWSTR* lpServiceArgVectors) override;
  BOOL ControlService(SC_HANDLE hService, DWORD dwControl, LPSERVICE_STATUS lpServiceStatus) override;
  BOOL QueryServiceConfigW(SC_HANDLE hService, LPQUERY_SERVICE_CONFIGW lpServiceConfig, DWORD cbBufSize,
                           LPDWORD pcbBytesNeeded) override;
  BOOL ChangeServiceConfigW(SC_HANDLE hService, DWORD dwServiceType, DWORD dwStartType, DWORD dwErrorControl,
                            LPCWSTR lpBinaryPathName, LPCWSTR lpLoadOrderGroup, LPDWORD lpdwTagId,
                            LPCWSTR lpDependencies, LPCWSTR lpServiceStartName, LPCWSTR lpPassword,
                            LPCWSTR lpDisplayName) override;
  BOOL CreateProcessAsUserW(HANDLE hToken, LPCWSTR lpApplicationName, LPWSTR lpCommandLine,
                            LPSECURITY_ATTRIBUTES lpProcessAttributes, LPSECURITY_ATTRIBUTES lpThreadAttributes,
                            BOOL bInheritHandles, DWORD dwCreationFlags, LPVOID lpEnvironment,
                            LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                            LPPROCESS_INFORMATION lpProcessInformation) override;
  BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority, BYTE nSubAuthorityCount,
                                DWORD nSubAuthority0, DWORD nSubAuthority1, DWORD nSubAuthority2,
                                DWORD nSubAuthority3, DWORD nSubAuthority4, DWORD nSubAuthority5,
                                DWORD nSubAuthority6, DWORD nSubAuthority7, PSID* pSid) override;
  PVOID FreeSid(PSID pSid) override;
  HANDLE OpenEventLogW(LPCWSTR lpUNCServerName, LPCWSTR lpSourceName) override;
  BOOL CloseEventLog(HANDLE hEventLog) override;
  BOOL BackupEventLogW(HANDLE hEventLog, LPCWSTR lpBackupFileName) override;
  BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent, PACL pDacl,
                                 BOOL bDaclDefaulted) override;
  BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision) override;
  DWORD SetEntriesInAclW(ULONG cCountOfExplicitEntries, PEXPLICIT_ACCESS_W pListOfExplicitEntries, PACL OldAcl,
                         PACL* NewAcl) override;
};

// A plain pointer with no locking, so redirect it only while no other thread is calling through
// it.
extern IAdvApi* g_pAdvApi;

}  // namespace ZuWinApi
