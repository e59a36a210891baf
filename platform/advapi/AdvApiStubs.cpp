// Services, security, tokens and the event log before their stand-ins exist: each function fails as an unbuilt
// entry does.
#include "platform/advapi/AdvApi.h"

namespace {

template <class T>
T NotBuilt(T failure) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return failure;
}

BOOL Fail() {
  return NotBuilt<BOOL>(FALSE);
}

}  // namespace

// Security identifiers and descriptors.
BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY, BYTE, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                              PSID* pSid) {
  if (pSid) *pSid = nullptr;
  return Fail();
}
PVOID FreeSid(PSID pSid) {
  return NotBuilt<PVOID>(pSid);
}
BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR, DWORD) {
  return Fail();
}
BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR, BOOL, PACL, BOOL) {
  return Fail();
}
BOOL ConvertStringSecurityDescriptorToSecurityDescriptorW(LPCWSTR, DWORD, PSECURITY_DESCRIPTOR* SecurityDescriptor,
                                                          PULONG) {
  if (SecurityDescriptor) *SecurityDescriptor = nullptr;
  return Fail();
}
DWORD SetEntriesInAclW(ULONG, PEXPLICIT_ACCESS_W, PACL, PACL* NewAcl) {
  if (NewAcl) *NewAcl = nullptr;
  return NotBuilt<DWORD>(ERROR_CALL_NOT_IMPLEMENTED);
}

// Tokens.
BOOL OpenProcessToken(HANDLE, DWORD, PHANDLE TokenHandle) {
  if (TokenHandle) *TokenHandle = nullptr;
  return Fail();
}
BOOL DuplicateToken(HANDLE, SECURITY_IMPERSONATION_LEVEL, PHANDLE DuplicateTokenHandle) {
  if (DuplicateTokenHandle) *DuplicateTokenHandle = nullptr;
  return Fail();
}
BOOL CheckTokenMembership(HANDLE, PSID, PBOOL) {
  return Fail();
}
BOOL LookupPrivilegeValueW(LPCWSTR, LPCWSTR, PLUID) {
  return Fail();
}
BOOL AdjustTokenPrivileges(HANDLE, BOOL, PTOKEN_PRIVILEGES, DWORD, PTOKEN_PRIVILEGES, PDWORD) {
  return Fail();
}
BOOL ImpersonateLoggedOnUser(HANDLE) {
  return Fail();
}
BOOL RevertToSelf() {
  return Fail();
}
BOOL CreateProcessAsUserW(HANDLE, LPCWSTR, LPWSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID,
                          LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION) {
  return Fail();
}

// Services.
SC_HANDLE OpenSCManagerW(LPCWSTR, LPCWSTR, DWORD) {
  return NotBuilt<SC_HANDLE>(nullptr);
}
SC_HANDLE OpenServiceW(SC_HANDLE, LPCWSTR, DWORD) {
  return NotBuilt<SC_HANDLE>(nullptr);
}
BOOL CloseServiceHandle(SC_HANDLE) {
  return Fail();
}
BOOL QueryServiceStatus(SC_HANDLE, LPSERVICE_STATUS) {
  return Fail();
}
BOOL StartServiceW(SC_HANDLE, DWORD, LPCWSTR*) {
  return Fail();
}
BOOL ControlService(SC_HANDLE, DWORD, LPSERVICE_STATUS) {
  return Fail();
}
BOOL QueryServiceConfigW(SC_HANDLE, LPQUERY_SERVICE_CONFIGW, DWORD, LPDWORD) {
  return Fail();
}
BOOL ChangeServiceConfigW(SC_HANDLE, DWORD, DWORD, DWORD, LPCWSTR, LPCWSTR, LPDWORD, LPCWSTR, LPCWSTR, LPCWSTR,
                          LPCWSTR) {
  return Fail();
}

// The event log.
HANDLE OpenEventLogW(LPCWSTR, LPCWSTR) {
  return NotBuilt<HANDLE>(nullptr);
}
BOOL CloseEventLog(HANDLE) {
  return Fail();
}
BOOL BackupEventLogW(HANDLE, LPCWSTR) {
  return Fail();
}
