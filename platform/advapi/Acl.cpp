// Absolute security descriptors and access lists built from explicit entries. The layer enforces no access list;
// what is built here is recorded faithfully so that callers and tests can read back what they asked for.
#include <cstring>
#include <vector>

#include "platform/advapi/Security.h"
#include "platform/advapi/SidText.h"
#include "platform/kernel/Memory.h"

namespace {

constexpr BYTE kAccessAllowedAce = 0;
constexpr BYTE kAccessDeniedAce = 1;
constexpr size_t kAceFixedSize = 8;  // type, flags, size, mask
// The largest multiple of four that fits the 16-bit AclSize field.
constexpr size_t kMaxAclSize = 0xFFFC;

// An entry taken out of its list. The size is not kept: it follows from the SID and is worked out
// again on writing.
struct Ace {
  BYTE type;
  BYTE flags;
  DWORD mask;
  std::vector<BYTE> sid;
};

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The entries of an existing list; false when it is malformed.
bool ReadAcl(const ACL* pAcl, std::vector<Ace>& aces) {
  // No list is a valid start and counts as one without entries.
  if (!pAcl) return true;
  if (pAcl->AclSize < sizeof(ACL)) return false;
  const BYTE* p = reinterpret_cast<const BYTE*>(pAcl);
  size_t offset = sizeof(ACL);
  for (WORD i = 0; i < pAcl->AceCount; ++i) {
    // The fixed part must lie inside the list before its size and mask are read.
    if (offset + kAceFixedSize > pAcl->AclSize) return false;
    WORD size = 0;
    std::memcpy(&size, p + offset + 2, 2);
    // The shortest SID takes 8 bytes, so an entry has at least 16. This also makes sure that the
    // SID's own count field can be read below.
    if (size < kAceFixedSize + 8 || offset + size > pAcl->AclSize) return false;
    Ace ace{p[offset], p[offset + 1], 0, {}};
    std::memcpy(&ace.mask, p + offset + 4, 4);
    const BYTE* sid = p + offset + kAceFixedSize;
    const size_t sidLength = zu::security::SidLength(*reinterpret_cast<const SID*>(sid));
    // The SID must fit the entry that holds it: an entry of 20 bytes leaves 12, enough for one
    // sub-authority, so a SID with two (16 bytes) is refused.
    if (!zu::security::IsValidSid(sid) || kAceFixedSize + sidLength > size) return false;
    ace.sid.assign(sid, sid + sidLength);
    aces.push_back(std::move(ace));
    // Steps by the stated size, which may exceed the SID's end; such spare bytes are not copied.
    offset += size;
  }
  return true;
}

DWORD TrusteeSid(const TRUSTEE_W& trustee, std::vector<BYTE>& sid) {
  if (trustee.pMultipleTrustee || trustee.MultipleTrusteeOperation != NO_MULTIPLE_TRUSTEE)
    return ERROR_INVALID_PARAMETER;
  // Account names would need an account database, which this machine does not model.
  if (trustee.TrusteeForm == TRUSTEE_IS_NAME) return ERROR_NONE_MAPPED;
  // In the SID form ptstrName points to a binary SID and not to text.
  if (trustee.TrusteeForm != TRUSTEE_IS_SID || !zu::security::IsValidSid(trustee.ptstrName))
    return ERROR_INVALID_PARAMETER;
  const BYTE* p = reinterpret_cast<const BYTE*>(trustee.ptstrName);
  sid.assign(p, p + zu::security::SidLength(*reinterpret_cast<const SID*>(p)));
  return ERROR_SUCCESS;
}

void RemoveTrustee(std::vector<Ace>& aces, const std::vector<BYTE>& sid) {
  // Compares the whole SID and ignores the type, so both grants and denials of that trustee go.
  std::erase_if(aces, [&](const Ace& ace) { return ace.sid == sid; });
}

}  // namespace

BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision) {
  if (!pSecurityDescriptor) return Fail(ERROR_INVALID_PARAMETER);
  if (dwRevision != SECURITY_DESCRIPTOR_REVISION) return Fail(ERROR_UNKNOWN_REVISION);
  // Zeroing leaves no owner, group or lists and a clear SE_SELF_RELATIVE, which
  // SetSecurityDescriptorDacl requires along with the revision.
  std::memset(pSecurityDescriptor, 0, sizeof(SECURITY_DESCRIPTOR));
  static_cast<SECURITY_DESCRIPTOR*>(pSecurityDescriptor)->Revision = SECURITY_DESCRIPTOR_REVISION;
  return TRUE;
}

BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent, PACL pDacl,
                               BOOL bDaclDefaulted) {
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(pSecurityDescriptor);
  if (!sd) return Fail(ERROR_INVALID_PARAMETER);
  if (sd->Revision != SECURITY_DESCRIPTOR_REVISION) return Fail(ERROR_UNKNOWN_REVISION);
  // A self-relative descriptor holds offsets, not pointers: it cannot take a caller's list.
  if (sd->Control & SE_SELF_RELATIVE) return Fail(ERROR_INVALID_SECURITY_DESCR);
  // Both bits are cleared first, so that a defaulted mark from an earlier call does not stay on
  // the new list.
  sd->Control &= static_cast<SECURITY_DESCRIPTOR_CONTROL>(~(SE_DACL_PRESENT | SE_DACL_DEFAULTED));
  if (!bDaclPresent) {
    sd->Dacl = nullptr;
    return TRUE;
  }
  // Only the pointer is stored, so the list must outlive the descriptor. A null pDacl with
  // bDaclPresent set is kept as a present null list, which Windows treats as access for everyone,
  // unlike an empty one.
  sd->Dacl = pDacl;
  sd->Control |= SE_DACL_PRESENT;
  if (bDaclDefaulted) sd->Control |= SE_DACL_DEFAULTED;
  return TRUE;
}

// Applies the entries in order to copies of the old ones, then writes a new list; OldAcl is not
// changed. The result is from LocalAlloc and the caller frees it with LocalFree. Errors are
// returned, not set as the last error, and leave *NewAcl null.
DWORD SetEntriesInAclW(ULONG cCountOfExplicitEntries, PEXPLICIT_ACCESS_W pListOfExplicitEntries, PACL OldAcl,
                       PACL* NewAcl) {
  if (!NewAcl) return ERROR_INVALID_PARAMETER;
  *NewAcl = nullptr;
  if (cCountOfExplicitEntries && !pListOfExplicitEntries) return ERROR_INVALID_PARAMETER;
  std::vector<Ace> aces;
  if (!ReadAcl(OldAcl, aces)) return ERROR_INVALID_ACL;
  // Denials come first in the new list, as Windows orders them, then the grants.
  std::vector<Ace> denied, granted;
  for (ULONG i = 0; i < cCountOfExplicitEntries; ++i) {
    const EXPLICIT_ACCESS_W& entry = pListOfExplicitEntries[i];
    std::vector<BYTE> sid;
    if (DWORD error = TrusteeSid(entry.Trustee, sid)) return error;
    // Bit 0x10, which marks an inherited entry, is accepted but not stored: 0x13 gives flags 0x03,
    // while 0x20 is refused.
    if (entry.grfInheritance & ~static_cast<DWORD>(0x1F)) return ERROR_INVALID_PARAMETER;
    const BYTE flags = static_cast<BYTE>(entry.grfInheritance & 0x0F);
    switch (entry.grfAccessMode) {
      case NOT_USED_ACCESS:
        break;
      case GRANT_ACCESS:
        granted.push_back({kAccessAllowedAce, flags, entry.grfAccessPermissions, sid});
        break;
      // Replaces what the trustee had, old denials included, but keeps denials from this same
      // call. Order matters: a grant before it is dropped, a grant after it is added.
      case SET_ACCESS:
        RemoveTrustee(aces, sid);
        RemoveTrustee(granted, sid);
        granted.push_back({kAccessAllowedAce, flags, entry.grfAccessPermissions, sid});
        break;
      case DENY_ACCESS:
        denied.push_back({kAccessDeniedAce, flags, entry.grfAccessPermissions, sid});
        break;
      case REVOKE_ACCESS:
        RemoveTrustee(aces, sid);
        RemoveTrustee(granted, sid);
        RemoveTrustee(denied, sid);
        break;
      case SET_AUDIT_SUCCESS:
      case SET_AUDIT_FAILURE:
        // Audit entries belong in a SACL, not in the access list built here.
        return ERROR_INVALID_PARAMETER;
    }
  }
  std::vector<Ace> all = std::move(denied);
  for (Ace& ace : aces)
    if (ace.type == kAccessDeniedAce) all.push_back(std::move(ace));
  // Moving an entry leaves its type as it was, so the denials taken above are still recognised and
  // skipped.
  for (Ace& ace : aces)
    if (ace.type != kAccessDeniedAce && !ace.sid.empty()) all.push_back(std::move(ace));
  for (Ace& ace : granted) all.push_back(std::move(ace));

  size_t size = sizeof(ACL);
  for (const Ace& ace : all) size += kAceFixedSize + ace.sid.size();
  // Checked before the casts to WORD below, which would otherwise cut the values. One grant to
  // S-1-1-0, a 12-byte SID, needs 8 + 8 + 12 = 28 bytes.
  if (size > kMaxAclSize || all.size() > 0xFFFF) return ERROR_INVALID_PARAMETER;
  auto* pAcl = static_cast<ACL*>(LocalAlloc(LPTR, size));
  if (!pAcl) return ERROR_NOT_ENOUGH_MEMORY;
  pAcl->AclRevision = ACL_REVISION;
  pAcl->AclSize = static_cast<WORD>(size);
  pAcl->AceCount = static_cast<WORD>(all.size());
  BYTE* p = reinterpret_cast<BYTE*>(pAcl) + sizeof(ACL);
  for (const Ace& ace : all) {
    const WORD aceSize = static_cast<WORD>(kAceFixedSize + ace.sid.size());
    p[0] = ace.type;
    p[1] = ace.flags;
    std::memcpy(p + 2, &aceSize, 2);
    std::memcpy(p + 4, &ace.mask, 4);
    std::memcpy(p + kAceFixedSize, ace.sid.data(), ace.sid.size());
    p += aceSize;
  }
  *NewAcl = pAcl;
  return ERROR_SUCCESS;
}
