// The parts of services, tokens and the event log not built yet: each function fails as an unbuilt entry does.
// The service manager is Services.cpp, SIDs Sid.cpp, SDDL Sddl.cpp, access lists Acl.cpp, membership
// Membership.cpp.
#include "platform/advapi/AdvApi.h"
#include "platform/base/NotBuilt.h"

using zu::trace::Channel;

// Tokens.
BOOL OpenProcessToken(HANDLE, DWORD, PHANDLE TokenHandle) {
  if (TokenHandle) *TokenHandle = nullptr;
  return zu::NotBuilt(Channel::Advapi, __func__, FALSE);
}
BOOL DuplicateToken(HANDLE, SECURITY_IMPERSONATION_LEVEL, PHANDLE DuplicateTokenHandle) {
  if (DuplicateTokenHandle) *DuplicateTokenHandle = nullptr;
  return zu::NotBuilt(Channel::Advapi, __func__, FALSE);
}
BOOL LookupPrivilegeValueW(LPCWSTR, LPCWSTR, PLUID) {
  return zu::NotBuilt(Channel::Advapi, __func__, FALSE);
}
BOOL AdjustTokenPrivileges(HANDLE, BOOL, PTOKEN_PRIVILEGES, DWORD, PTOKEN_PRIVILEGES, PDWORD) {
  return zu::NotBuilt(Channel::Advapi, __func__, FALSE);
}
BOOL ImpersonateLoggedOnUser(HANDLE) {
  return zu::NotBuilt(Channel::Advapi, __func__, FALSE);
}
BOOL RevertToSelf() {
  return zu::NotBuilt(Channel::Advapi, __func__, FALSE);
}
BOOL CreateProcessAsUserW(HANDLE, LPCWSTR, LPWSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID,
                          LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION) {
  return zu::NotBuilt(Channel::Advapi, __func__, FALSE);
}

// The event log.
HANDLE OpenEventLogW(LPCWSTR, LPCWSTR) {
  return zu::NotBuilt<HANDLE>(Channel::Advapi, __func__, nullptr);
}
BOOL CloseEventLog(HANDLE) {
  return zu::NotBuilt(Channel::Advapi, __func__, FALSE);
}
BOOL BackupEventLogW(HANDLE, LPCWSTR) {
  return zu::NotBuilt(Channel::Advapi, __func__, FALSE);
}
