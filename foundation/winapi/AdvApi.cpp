/*
 * Passes service, process, security and event log calls from the IAdvApi interface straight to the
 * global functions of the same names. Callers go through g_pAdvApi, which points at one static
 * CAdvApi; the object has no data of its own, so a result depends only on the arguments and the
 * layer below. Return values come back unchanged, and no argument is checked or converted on the
 * way.
 */
#include "foundation/winapi/AdvApi.h"

#include "foundation/winapi/StaticInstance.h"
#include "platform/advapi/Token.h"

namespace ZuWinApi {
namespace {

// constinit makes the compiler reject this object if it would need code to run at startup, which
// is why CAdvApi has a constexpr constructor.
constinit detail::StaticInstance<CAdvApi> s_instance;

}  // namespace

// Set before any dynamic initializer runs, so constructors of globals in other source files can
// already call through it. The pointer itself is not const and can be redirected to another
// IAdvApi.
constinit IAdvApi* g_pAdvApi = &s_instance.object;

// The leading :: matters in all of these methods: without it the name would find the member itself
// and the call would recurse without end.
SC_HANDLE CAdvApi::OpenSCManagerW(LPCWSTR lpMachineName, LPCWSTR lpDatabaseName, DWORD dwDesiredAccess) {
  return ::OpenSCManagerW(lpMachineName, lpDatabaseName, dwDesiredAccess);
}
SC_HANDLE CAdvApi::OpenServiceW(SC_HANDLE hSCManager, LPCWSTR lpServiceName, DWORD dwDesiredAccess) {
  return ::OpenServiceW(hSCManager, lpServiceName, dwDesiredAccess);
}
BOOL CAdvApi::CloseServiceHandle(SC_HANDLE hSCObject) {
  return ::CloseServiceHandle(hSCObject);
}
BOOL CAdvApi::QueryServiceStatus(SC_HANDLE hService, LPSERVICE_STATUS lpServiceStatus) {
  return ::QueryServiceStatus(hService, lpServiceStatus);
}
// The argument vector is handed on as an array of dwNumServiceArgs pointers; with a count of zero
// it may be null.
BOOL CAdvApi::StartServiceW(SC_HANDLE hService, DWORD dwNumServiceArgs, LPCWSTR* lpServiceArgVectors) {
  return ::StartServiceW(hService, dwNumServiceArgs, lpServiceArgVectors);
}
BOOL CAdvApi::ControlService(SC_HANDLE hService, DWORD dwControl, LPSERVICE_STATUS lpServiceStatus) {
  return ::ControlService(hService, dwControl, lpServiceStatus);
}
// A buffer that is too small makes the call fail and puts the required size in pcbBytesNeeded, so
// callers usually call once to learn the size and again with a buffer of that size.
BOOL CAdvApi::QueryServiceConfigW(SC_HANDLE hService, LPQUERY_SERVICE_CONFIGW lpServiceConfig, DWORD cbBufSize,
                                  LPDWORD pcbBytesNeeded) {
  return ::QueryServiceConfigW(hService, lpServiceConfig, cbBufSize, pcbBytesNeeded);
}
BOOL CAdvApi::ChangeServiceConfigW(SC_HANDLE hService, DWORD dwServiceType, DWORD dwStartType, DWORD dwErrorControl,
                                   LPCWSTR lpBinaryPathName, LPCWSTR lpLoadOrderGroup, LPDWORD lpdwTagId,
                                   LPCWSTR lpDependencies, LPCWSTR lpServiceStartName, LPCWSTR lpPassword,
                                   LPCWSTR lpDisplayName) {
  return ::ChangeServiceConfigW(hService, dwServiceType, dwStartType, dwErrorControl, lpBinaryPathName,
                                lpLoadOrderGroup, lpdwTagId, lpDependencies, lpServiceStartName, lpPassword,
                                lpDisplayName);
}
// lpCommandLine is the one string here that is not const: the wide Win32 function may write into
// it, so pass a modifiable buffer and not a literal.
BOOL CAdvApi::CreateProcessAsUserW(HANDLE hToken, LPCWSTR lpApplicationName, LPWSTR lpCommandLine,
                                   LPSECURITY_ATTRIBUTES lpProcessAttributes,
                                   LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles,
                                   DWORD dwCreationFlags, LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory,
                                   LPSTARTUPINFOW lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation) {
  return ::CreateProcessAsUserW(hToken, lpApplicationName, lpCommandLine, lpProcessAttributes, lpThreadAttributes,
                                bInheritHandles, dwCreationFlags, lpEnvironment, lpCurrentDirectory, lpStartupInfo,
                                lpProcessInformation);
}
// Only the first nSubAuthorityCount values go into the identifier, from 1 to 8 of them; the
// remaining parameters are ignored but still have to be passed.
BOOL CAdvApi::AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority, BYTE nSubAuthorityCount,
                                       DWORD nSubAuthority0, DWORD nSubAuthority1, DWORD nSubAuthority2,
                                       DWORD nSubAuthority3, DWORD nSubAuthority4, DWORD nSubAuthority5,
                                       DWORD nSubAuthority6, DWORD nSubAuthority7, PSID* pSid) {
  return ::AllocateAndInitializeSid(pIdentifierAuthority, nSubAuthorityCount, nSubAuthority0, nSubAuthority1,
                                    nSubAuthority2, nSubAuthority3, nSubAuthority4, nSubAuthority5, nSubAuthority6,
                                    nSubAuthority7, pSid);
}
PVOID CAdvApi::FreeSid(PSID pSid) {
  return ::FreeSid(pSid);
}
HANDLE CAdvApi::OpenEventLogW(LPCWSTR lpUNCServerName, LPCWSTR lpSourceName) {
  return ::OpenEventLogW(lpUNCServerName, lpSourceName);
}
BOOL CAdvApi::CloseEventLog(HANDLE hEventLog) {
  return ::CloseEventLog(hEventLog);
}
BOOL CAdvApi::BackupEventLogW(HANDLE hEventLog, LPCWSTR lpBackupFileName) {
  return ::BackupEventLogW(hEventLog, lpBackupFileName);
}
BOOL CAdvApi::SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent, PACL pDacl,
                                        BOOL bDaclDefaulted) {
  return ::SetSecurityDescriptorDacl(pSecurityDescriptor, bDaclPresent, pDacl, bDaclDefaulted);
}
BOOL CAdvApi::InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision) {
  return ::InitializeSecurityDescriptor(pSecurityDescriptor, dwRevision);
}
// The result is an error code and not a BOOL, so zero means success here, the reverse of most
// methods in this class.
DWORD CAdvApi::SetEntriesInAclW(ULONG cCountOfExplicitEntries, PEXPLICIT_ACCESS_W pListOfExplicitEntries, PACL OldAcl,
                                PACL* NewAcl) {
  return ::SetEntriesInAclW(cCountOfExplicitEntries, pListOfExplicitEntries, OldAcl, NewAcl);
}

}  // namespace ZuWinApi
