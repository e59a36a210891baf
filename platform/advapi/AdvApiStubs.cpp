// The parts of services, security, tokens and the event log not built yet: each function fails as an unbuilt
// entry does. The service manager is Services.cpp, SIDs Sid.cpp, SDDL Sddl.cpp, membership Membership.cpp.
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
BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR, DWORD) {
  return Fail();
}
BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR, BOOL, PACL, BOOL) {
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
