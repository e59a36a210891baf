#pragma once
// Security identifiers, access control lists and security descriptors.
//
// Built: AllocateAndInitializeSid and FreeSid (which refuses, returning it, a SID it did not hand out), and
// ConvertStringSecurityDescriptorToSecurityDescriptorW, which builds the self-relative descriptor of an SDDL text
// (owner, group, DACL and SACL with allow, deny and audit entries; see Sddl.cpp for what it refuses) in a
// LocalAlloc block; InitializeSecurityDescriptor and SetSecurityDescriptorDacl on the absolute form; and
// SetEntriesInAclW over SID trustees (a name trustee gives ERROR_NONE_MAPPED: there is no account database).
// The layer records descriptors but enforces no access list.
#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

using ACCESS_MASK = DWORD;
using PSID = void*;
using PSECURITY_DESCRIPTOR = void*;
using SECURITY_DESCRIPTOR_CONTROL = WORD;
using SECURITY_INFORMATION = DWORD;

struct SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];
};
using PSID_IDENTIFIER_AUTHORITY = SID_IDENTIFIER_AUTHORITY*;

struct SID {
  BYTE Revision;
  BYTE SubAuthorityCount;
  SID_IDENTIFIER_AUTHORITY IdentifierAuthority;
  DWORD SubAuthority[1];
};
static_assert(sizeof(SID) == 12);

constexpr BYTE SID_REVISION = 1;
constexpr BYTE SID_MAX_SUB_AUTHORITIES = 15;

inline constexpr SID_IDENTIFIER_AUTHORITY SECURITY_NULL_SID_AUTHORITY = {{0, 0, 0, 0, 0, 0}};
inline constexpr SID_IDENTIFIER_AUTHORITY SECURITY_WORLD_SID_AUTHORITY = {{0, 0, 0, 0, 0, 1}};
inline constexpr SID_IDENTIFIER_AUTHORITY SECURITY_LOCAL_SID_AUTHORITY = {{0, 0, 0, 0, 0, 2}};
inline constexpr SID_IDENTIFIER_AUTHORITY SECURITY_CREATOR_SID_AUTHORITY = {{0, 0, 0, 0, 0, 3}};
inline constexpr SID_IDENTIFIER_AUTHORITY SECURITY_NT_AUTHORITY = {{0, 0, 0, 0, 0, 5}};
inline constexpr SID_IDENTIFIER_AUTHORITY SECURITY_MANDATORY_LABEL_AUTHORITY = {{0, 0, 0, 0, 0, 16}};

constexpr DWORD SECURITY_NULL_RID = 0x00000000;
constexpr DWORD SECURITY_WORLD_RID = 0x00000000;
constexpr DWORD SECURITY_LOCAL_RID = 0x00000000;
constexpr DWORD SECURITY_CREATOR_OWNER_RID = 0x00000000;
constexpr DWORD SECURITY_INTERACTIVE_RID = 0x00000004;
constexpr DWORD SECURITY_SERVICE_RID = 0x00000006;
constexpr DWORD SECURITY_AUTHENTICATED_USER_RID = 0x0000000B;
constexpr DWORD SECURITY_LOCAL_SYSTEM_RID = 0x00000012;
constexpr DWORD SECURITY_LOCAL_SERVICE_RID = 0x00000013;
constexpr DWORD SECURITY_NETWORK_SERVICE_RID = 0x00000014;
constexpr DWORD SECURITY_BUILTIN_DOMAIN_RID = 0x00000020;
constexpr DWORD DOMAIN_ALIAS_RID_ADMINS = 0x00000220;
constexpr DWORD DOMAIN_ALIAS_RID_USERS = 0x00000221;
constexpr DWORD DOMAIN_ALIAS_RID_GUESTS = 0x00000222;
constexpr DWORD DOMAIN_ALIAS_RID_POWER_USERS = 0x00000223;

struct ACL {
  BYTE AclRevision;
  BYTE Sbz1;
  WORD AclSize;
  WORD AceCount;
  WORD Sbz2;
};
static_assert(sizeof(ACL) == 8);
using PACL = ACL*;

constexpr BYTE ACL_REVISION = 2;

// The absolute form, as InitializeSecurityDescriptor makes it.
struct SECURITY_DESCRIPTOR {
  BYTE Revision;
  BYTE Sbz1;
  SECURITY_DESCRIPTOR_CONTROL Control;
  PSID Owner;
  PSID Group;
  PACL Sacl;
  PACL Dacl;
};
static_assert(sizeof(SECURITY_DESCRIPTOR) == 40);
using PISECURITY_DESCRIPTOR = SECURITY_DESCRIPTOR*;

constexpr DWORD SECURITY_DESCRIPTOR_REVISION = 1;
constexpr DWORD SECURITY_DESCRIPTOR_MIN_LENGTH = sizeof(SECURITY_DESCRIPTOR);
constexpr DWORD SDDL_REVISION_1 = 1;

constexpr SECURITY_DESCRIPTOR_CONTROL SE_OWNER_DEFAULTED = 0x0001;
constexpr SECURITY_DESCRIPTOR_CONTROL SE_GROUP_DEFAULTED = 0x0002;
constexpr SECURITY_DESCRIPTOR_CONTROL SE_DACL_PRESENT = 0x0004;
constexpr SECURITY_DESCRIPTOR_CONTROL SE_DACL_DEFAULTED = 0x0008;
constexpr SECURITY_DESCRIPTOR_CONTROL SE_SACL_PRESENT = 0x0010;
constexpr SECURITY_DESCRIPTOR_CONTROL SE_SACL_DEFAULTED = 0x0020;
constexpr SECURITY_DESCRIPTOR_CONTROL SE_SELF_RELATIVE = 0x8000;

// Explicit access entries (SetEntriesInAclW).
enum ACCESS_MODE : int {
  NOT_USED_ACCESS = 0,
  GRANT_ACCESS,
  SET_ACCESS,
  DENY_ACCESS,
  REVOKE_ACCESS,
  SET_AUDIT_SUCCESS,
  SET_AUDIT_FAILURE,
};
enum MULTIPLE_TRUSTEE_OPERATION : int {
  NO_MULTIPLE_TRUSTEE = 0,
  TRUSTEE_IS_IMPERSONATE,
};
enum TRUSTEE_FORM : int {
  TRUSTEE_IS_SID = 0,
  TRUSTEE_IS_NAME,
  TRUSTEE_BAD_FORM,
  TRUSTEE_IS_OBJECTS_AND_SID,
  TRUSTEE_IS_OBJECTS_AND_NAME,
};
enum TRUSTEE_TYPE : int {
  TRUSTEE_IS_UNKNOWN = 0,
  TRUSTEE_IS_USER,
  TRUSTEE_IS_GROUP,
  TRUSTEE_IS_DOMAIN,
  TRUSTEE_IS_ALIAS,
  TRUSTEE_IS_WELL_KNOWN_GROUP,
  TRUSTEE_IS_DELETED,
  TRUSTEE_IS_INVALID,
  TRUSTEE_IS_COMPUTER,
};

struct TRUSTEE_W {
  TRUSTEE_W* pMultipleTrustee;
  MULTIPLE_TRUSTEE_OPERATION MultipleTrusteeOperation;
  TRUSTEE_FORM TrusteeForm;
  TRUSTEE_TYPE TrusteeType;
  LPWSTR ptstrName;  // or the PSID for TRUSTEE_IS_SID
};
static_assert(sizeof(TRUSTEE_W) == 32);
using PTRUSTEE_W = TRUSTEE_W*;

struct EXPLICIT_ACCESS_W {
  DWORD grfAccessPermissions;
  ACCESS_MODE grfAccessMode;
  DWORD grfInheritance;
  TRUSTEE_W Trustee;
};
static_assert(sizeof(EXPLICIT_ACCESS_W) == 48);
using PEXPLICIT_ACCESS_W = EXPLICIT_ACCESS_W*;

constexpr DWORD NO_INHERITANCE = 0x0;
constexpr DWORD OBJECT_INHERIT_ACE = 0x1;
constexpr DWORD CONTAINER_INHERIT_ACE = 0x2;
constexpr DWORD NO_PROPAGATE_INHERIT_ACE = 0x4;
constexpr DWORD INHERIT_ONLY_ACE = 0x8;
constexpr DWORD SUB_CONTAINERS_AND_OBJECTS_INHERIT = 0x3;

// FreeSid frees what AllocateAndInitializeSid made.
ZU_WINAPI BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority, BYTE nSubAuthorityCount,
                                        DWORD nSubAuthority0, DWORD nSubAuthority1, DWORD nSubAuthority2,
                                        DWORD nSubAuthority3, DWORD nSubAuthority4, DWORD nSubAuthority5,
                                        DWORD nSubAuthority6, DWORD nSubAuthority7, PSID* pSid);
// Null on success.
ZU_WINAPI PVOID FreeSid(PSID pSid);

ZU_WINAPI BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision);
ZU_WINAPI BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent, PACL pDacl,
                                         BOOL bDaclDefaulted);
// The new descriptor comes from LocalAlloc (free it with LocalFree).
ZU_WINAPI BOOL ConvertStringSecurityDescriptorToSecurityDescriptorW(LPCWSTR StringSecurityDescriptor,
                                                                    DWORD StringSDRevision,
                                                                    PSECURITY_DESCRIPTOR* SecurityDescriptor,
                                                                    PULONG SecurityDescriptorSize);
// Returns the Win32 error; the new list comes from LocalAlloc.
ZU_WINAPI DWORD SetEntriesInAclW(ULONG cCountOfExplicitEntries, PEXPLICIT_ACCESS_W pListOfExplicitEntries,
                                 PACL OldAcl, PACL* NewAcl);
