/*
 * Passes token, privilege, descriptor and impersonation calls made through g_pSecurityApi to the
 * Win32 functions of the same names, with arguments and results unchanged. Each method returns
 * straight after its system call, so a caller can still read the failure reason with GetLastError.
 * The object has no fields; the effects land in the caller's handles and buffers, in the token, or
 * on the calling thread.
 */
#include "foundation/winapi/SecurityApi.h"

#include "foundation/winapi/StaticInstance.h"

namespace ZuWinApi {
namespace {

constinit detail::StaticInstance<CSecurityApi> s_instance;

}  // namespace

constinit ISecurityApi* g_pSecurityApi = &s_instance.object;

BOOL CSecurityApi::OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle) {
  return ::OpenProcessToken(ProcessHandle, DesiredAccess, TokenHandle);
}
BOOL CSecurityApi::LookupPrivilegeValueW(LPCWSTR lpSystemName, LPCWSTR lpName, PLUID lpLuid) {
  return ::LookupPrivilegeValueW(lpSystemName, lpName, lpLuid);
}
BOOL CSecurityApi::AdjustTokenPrivileges(HANDLE TokenHandle, BOOL DisableAllPrivileges, PTOKEN_PRIVILEGES NewState,
                                         DWORD BufferLength, PTOKEN_PRIVILEGES PreviousState, PDWORD ReturnLength) {
  // A nonzero result does not prove that the privileges were changed: GetLastError gives
  // ERROR_NOT_ALL_ASSIGNED when the token lacks some of them, so callers need to check both. Any
  // call added after this one could overwrite that code.
  return ::AdjustTokenPrivileges(TokenHandle, DisableAllPrivileges, NewState, BufferLength, PreviousState,
                                 ReturnLength);
}
BOOL CSecurityApi::ConvertStringSecurityDescriptorToSecurityDescriptorW(LPCWSTR StringSecurityDescriptor,
                                                                        DWORD StringSDRevision,
                                                                        PSECURITY_DESCRIPTOR* SecurityDescriptor,
                                                                        PULONG SecurityDescriptorSize) {
  return ::ConvertStringSecurityDescriptorToSecurityDescriptorW(StringSecurityDescriptor, StringSDRevision,
                                                                SecurityDescriptor, SecurityDescriptorSize);
}
BOOL CSecurityApi::InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision) {
  return ::InitializeSecurityDescriptor(pSecurityDescriptor, dwRevision);
}
BOOL CSecurityApi::SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent, PACL pDacl,
                                             BOOL bDaclDefaulted) {
  // The descriptor keeps the pDacl pointer and not a copy of the list, so the ACL must stay alive
  // as long as the descriptor is in use.
  return ::SetSecurityDescriptorDacl(pSecurityDescriptor, bDaclPresent, pDacl, bDaclDefaulted);
}
BOOL CSecurityApi::ImpersonateLoggedOnUser(HANDLE hToken) {
  return ::ImpersonateLoggedOnUser(hToken);
}
BOOL CSecurityApi::DuplicateToken(HANDLE ExistingTokenHandle, SECURITY_IMPERSONATION_LEVEL ImpersonationLevel,
                                  PHANDLE DuplicateTokenHandle) {
  return ::DuplicateToken(ExistingTokenHandle, ImpersonationLevel, DuplicateTokenHandle);
}
BOOL CSecurityApi::RevertToSelf() {
  return ::RevertToSelf();
}

}  // namespace ZuWinApi
