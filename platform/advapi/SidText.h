#pragma once
// Security identifiers in their binary form (SID) and their text form ("S-1-5-32-546"), and the well-known SIDs
// the SDDL aliases name. Used by the security functions of this folder; tests may use them too.
#include <string>
#include <string_view>
#include <vector>

#include "platform/advapi/Security.h"
#include "platform/base/Export.h"

namespace zu::security {

// 8 bytes and 4 per sub-authority.
size_t SidLength(const SID& sid);
// Revision 1 and at most 15 sub-authorities.
bool IsValidSid(const void* pSid);
// "S-1-<authority>-<sub>…" (the authority in decimal, or in hex "0x…" above 2^32, as Windows writes it).
ZU_API std::string SidToString(const void* pSid);
// The binary form of "S-1-…"; false for any other text.
bool ParseSidString(std::u16string_view text, std::vector<BYTE>& sid);
// The SID of a two-letter SDDL alias ("SY", "BA", "BG" …); false for an unknown or domain-relative alias.
bool SidOfAlias(std::u16string_view alias, std::vector<BYTE>& sid);

}  // namespace zu::security
