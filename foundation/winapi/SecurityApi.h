/*
 * Puts the security functions behind an abstract interface that callers reach through
 * g_pSecurityApi, with CSecurityApi as the forwarding implementation. To enable a privilege, open
 * the token, look up the privilege's LUID, then adjust the token. A descriptor is either built
 * from a string or initialized first and then given its DACL. Impersonation has to be paired with
 * a revert on the same thread.
 */
#pragma once
// The security-token wrapper: process tokens, privileges, security descriptors, impersonation.
#include "platform/advapi/Security.h"
#include "platform/advapi/Token.h"

namespace ZuWinApi {

class ISecurityApi {
 public:
  // The caller closes the returned handle with CloseHandle. DesiredAccess must include
  // TOKEN_ADJUST_PRIVILEGES if the token goes on to AdjustTokenPrivileges.
  virtual BOOL OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle) = 0;
  // A LUID holds only until the system restarts, so look it up by name and do not store it.
  virtual BOOL LookupPrivilegeValueW(LPCWSTR lpSystemName, LPCWSTR lpName, PLUID lpLuid) = 0;
  virtual BOOL AdjustTokenPrivileges(HANDLE TokenHandle, BOOL DisableAllPrivileges, PTOKEN_PRIVILEGES NewState,
                                     DWORD BufferLength, PTOKEN_PRIVILEGES PreviousState, PDWORD ReturnLength) = 0;
  // The system allocates the descriptor, and the caller releases it with LocalFree.
  virtual BOOL ConvertStringSecurityDescriptorToSecurityDescriptorW(LPCWSTR StringSecurityDescriptor,
                                                                    DWORD StringSDRevision,
                                                                    PSECURITY_DESCRIPTOR* SecurityDescriptor,
                                                                    PULONG SecurityDescriptorSize) = 0;
  virtual BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision) = 0;
  // TRUE with a null pDacl allows everyone full access; FALSE means no DACL is present and pDacl
  // is ignored.
  virtual BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent, PACL pDacl,
                                         BOOL bDaclDefaulted) = 0;
  virtual BOOL ImpersonateLoggedOnUser(HANDLE hToken) = 0;
  // Yields an impersonation token, not a primary one, in a new handle that the caller must close.
  virtual BOOL DuplicateToken(HANDLE ExistingTokenHandle, SECURITY_IMPERSONATION_LEVEL ImpersonationLevel,
                              PHANDLE DuplicateTokenHandle) = 0;
  // On failure the thread goes on running as the impersonated user, so the result must be checked.
  virtual BOOL RevertToSelf() = 0;
  virtual ~ISecurityApi() = default;
};

// Forwards every operation to the layer.
class CSecurityApi : public ISecurityApi {
 public:
  // constexpr allows the constinit static instance in the .cpp to be built at compile time.
  constexpr CSecurityApi() = default;

  BOOL OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle) override;
  BOOL LookupPrivilegeValueW(LPCWSTR lpSystemName, LPCWSTR lpName, PLUID lpLuid) override;
  BOOL AdjustTokenPrivileges(HANDLE TokenHandle, BOOL DisableAllPrivileges, PTOKEN_PRIVILEGES NewState,
                             DWORD BufferLength, PTOKEN_PRIVILEGES PreviousState, PDWORD ReturnLength) override;
  BOOL ConvertStringSecurityDescriptorToSecurityDescriptorW(LPCWSTR StringSecurityDescriptor, DWORD StringSDRevision,
                                                            PSECURITY_DESCRIPTOR* SecurityDescriptor,
                                                            PULONG SecurityDescriptorSize) override;
  BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision) override;
  BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent, PACL pDacl,
                                 BOOL bDaclDefaulted) override;
  BOOL ImpersonateLoggedOnUser(HANDLE hToken) override;
  BOOL DuplicateToken(HANDLE ExistingTokenHandle, SECURITY_IMPERSONATION_LEVEL ImpersonationLevel,
                      PHANDLE DuplicateTokenHandle) override;
  BOOL RevertToSelf() override;
};

extern ISecurityApi* g_pSecurityApi;

}  // namespace ZuWinApi
