/*
 * Declares the Windows access-token interface: access masks for opening a token, privilege
 * structures and names, impersonation levels, and the functions that take them. The pieces fit one
 * sequence: OpenProcessToken gives a handle with the rights asked for, LookupPrivilegeValueW turns
 * a privilege name into a LUID, and AdjustTokenPrivileges takes that LUID inside a
 * TOKEN_PRIVILEGES. The size assertions hold the structures to the Windows layout and stop the
 * build if a change alters a size.
 */
#pragma once
// Access tokens: a process's token, privileges, group membership, impersonation, processes started as a user.
//
// Built: CheckTokenMembership for the caller's own token (a null handle; see Membership.cpp for the groups it
// has and ZU_TOKEN_GROUPS, which sets them). Not built yet: every other function fails with
// ERROR_CALL_NOT_IMPLEMENTED and returns FALSE.
#include "platform/advapi/Security.h"
#include "platform/base/Export.h"
#include "platform/base/WinError.h"
#include "platform/kernel/Handle.h"
#include "platform/module/Process.h"

constexpr DWORD TOKEN_ASSIGN_PRIMARY = 0x0001;
constexpr DWORD TOKEN_DUPLICATE = 0x0002;
constexpr DWORD TOKEN_IMPERSONATE = 0x0004;
constexpr DWORD TOKEN_QUERY = 0x0008;
constexpr DWORD TOKEN_QUERY_SOURCE = 0x0010;
constexpr DWORD TOKEN_ADJUST_PRIVILEGES = 0x0020;
constexpr DWORD TOKEN_ADJUST_GROUPS = 0x0040;
constexpr DWORD TOKEN_ADJUST_DEFAULT = 0x0080;
constexpr DWORD TOKEN_ADJUST_SESSIONID = 0x0100;
// 0x1FF is the nine rights above combined; 0xF0000 adds the standard rights.
constexpr DWORD TOKEN_ALL_ACCESS = 0x000F01FF;
// 0x20000 (READ_CONTROL) with TOKEN_QUERY. TOKEN_WRITE below joins the same bit with the adjust
// rights 0x20, 0x40 and 0x80, but not with TOKEN_ADJUST_SESSIONID.
constexpr DWORD TOKEN_READ = 0x00020008;
constexpr DWORD TOKEN_WRITE = 0x000200E0;

// Two 32-bit halves rather than one 64-bit integer keep the alignment at 4; with 8,
// LUID_AND_ATTRIBUTES would be padded from 12 to 16 bytes.
struct LUID {
  DWORD LowPart;
  LONG HighPart;
};
static_assert(sizeof(LUID) == 8);
using PLUID = LUID*;

struct LUID_AND_ATTRIBUTES {
  LUID Luid;
  DWORD Attributes;
};
static_assert(sizeof(LUID_AND_ATTRIBUTES) == 12);

// Variable length: Privileges is declared with one element, but PrivilegeCount says how many
// follow, so three need 4 + 3 * 12 = 40 bytes and sizeof covers just one.
struct TOKEN_PRIVILEGES {
  DWORD PrivilegeCount;
  LUID_AND_ATTRIBUTES Privileges[1];
};
static_assert(sizeof(TOKEN_PRIVILEGES) == 16);
using PTOKEN_PRIVILEGES = TOKEN_PRIVILEGES*;

// Bits for the Attributes field of LUID_AND_ATTRIBUTES; they can be combined.
constexpr DWORD SE_PRIVILEGE_ENABLED_BY_DEFAULT = 0x00000001;
constexpr DWORD SE_PRIVILEGE_ENABLED = 0x00000002;
constexpr DWORD SE_PRIVILEGE_REMOVED = 0x00000004;
constexpr DWORD SE_PRIVILEGE_USED_FOR_ACCESS = 0x80000000u;

inline constexpr LPCWSTR SE_ASSIGNPRIMARYTOKEN_NAME = u"SeAssignPrimaryTokenPrivilege";
inline constexpr LPCWSTR SE_BACKUP_NAME = u"SeBackupPrivilege";
inline constexpr LPCWSTR SE_DEBUG_NAME = u"SeDebugPrivilege";
inline constexpr LPCWSTR SE_IMPERSONATE_NAME = u"SeImpersonatePrivilege";
inline constexpr LPCWSTR SE_INCREASE_QUOTA_NAME = u"SeIncreaseQuotaPrivilege";
inline constexpr LPCWSTR SE_LOAD_DRIVER_NAME = u"SeLoadDriverPrivilege";
inline constexpr LPCWSTR SE_RESTORE_NAME = u"SeRestorePrivilege";
inline constexpr LPCWSTR SE_SECURITY_NAME = u"SeSecurityPrivilege";
inline constexpr LPCWSTR SE_SHUTDOWN_NAME = u"SeShutdownPrivilege";
inline constexpr LPCWSTR SE_TCB_NAME = u"SeTcbPrivilege";

// The levels run from 0 to 3 by growing reach, and the fixed int base keeps the type at four
// bytes.
enum SECURITY_IMPERSONATION_LEVEL : int {
  SecurityAnonymous = 0,
  SecurityIdentification,
  SecurityImpersonation,
  SecurityDelegation,
};

ZU_WINAPI BOOL OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle);
ZU_WINAPI BOOL DuplicateToken(HANDLE ExistingTokenHandle, SECURITY_IMPERSONATION_LEVEL ImpersonationLevel,
                              PHANDLE DuplicateTokenHandle);
// A null token means the calling thread's (or else its process's) token.
ZU_WINAPI BOOL CheckTokenMembership(HANDLE TokenHandle, PSID SidToCheck, PBOOL IsMember);
ZU_WINAPI BOOL LookupPrivilegeValueW(LPCWSTR lpSystemName, LPCWSTR lpName, PLUID lpLuid);
// TRUE with ERROR_NOT_ALL_ASSIGNED when some privilege is not held.
ZU_WINAPI BOOL AdjustTokenPrivileges(HANDLE TokenHandle, BOOL DisableAllPrivileges, PTOKEN_PRIVILEGES NewState,
                                     DWORD BufferLength, PTOKEN_PRIVILEGES PreviousState, PDWORD ReturnLength);
ZU_WINAPI BOOL ImpersonateLoggedOnUser(HANDLE hToken);
ZU_WINAPI BOOL RevertToSelf();
ZU_WINAPI BOOL CreateProcessAsUserW(HANDLE hToken, LPCWSTR lpApplicationName, LPWSTR lpCommandLine,
                                    LPSECURITY_ATTRIBUTES lpProcessAttributes,
                                    LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles,
                                    DWORD dwCreationFlags, LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory,
                                    LPSTARTUPINFOW lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation);
