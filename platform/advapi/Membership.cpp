// Group membership of the caller's token. The token's groups are what a Windows logon would give the Linux
// account: Everyone, LOCAL, INTERACTIVE, Authenticated Users and Users for everyone; Administrators for root;
// Guests for an account named "guest" or "nobody", or one in a group named "guest" or "guests".
// ZU_TOKEN_GROUPS, when set, replaces that list with its own: SID texts separated by commas (e.g.
// "S-1-1-0,S-1-5-32-546" for a guest), so that tests and demonstrations choose the account they run as.
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/advapi/SidText.h"
#include "platform/advapi/Token.h"
#include "platform/base/Utf.h"

namespace {

const char* const kEveryoneGroups[] = {"S-1-1-0", "S-1-2-0", "S-1-5-4", "S-1-5-11", "S-1-5-32-545"};
constexpr const char* kAdministrators = "S-1-5-32-544";
constexpr const char* kGuests = "S-1-5-32-546";

bool IsGuestName(const std::string& name) { return name == "guest" || name == "guests" || name == "nobody"; }

bool AccountIsGuest() {
  const passwd* pUser = ::getpwuid(::geteuid());
  if (!pUser) return false;
  if (IsGuestName(pUser->pw_name)) return true;
  int nGroups = 64;
  std::vector<gid_t> groups(static_cast<size_t>(nGroups));
  if (::getgrouplist(pUser->pw_name, pUser->pw_gid, groups.data(), &nGroups) < 0) {
    groups.resize(static_cast<size_t>(nGroups));
    if (::getgrouplist(pUser->pw_name, pUser->pw_gid, groups.data(), &nGroups) < 0) return false;
  }
  groups.resize(static_cast<size_t>(nGroups));
  for (gid_t gid : groups) {
    const group* pGroup = ::getgrgid(gid);
    if (pGroup && (std::string(pGroup->gr_name) == "guest" || std::string(pGroup->gr_name) == "guests")) return true;
  }
  return false;
}

std::set<std::string> TokenGroups() {
  std::set<std::string> groups;
  if (const char* pszList = std::getenv("ZU_TOKEN_GROUPS")) {
    const std::string list(pszList);
    size_t start = 0;
    for (;;) {
      const size_t comma = list.find(',', start);
      std::vector<BYTE> sid;
      // Written as the canonical text, so that "s-1-5-32-0x222" and "S-1-5-32-546" meet.
      if (zu::security::ParseSidString(zu::ToUtf16(list.substr(start, comma - start)), sid))
        groups.insert(zu::security::SidToString(sid.data()));
      if (comma == std::string::npos) return groups;
      start = comma + 1;
    }
  }
  groups.insert(std::begin(kEveryoneGroups), std::end(kEveryoneGroups));
  if (::geteuid() == 0) groups.insert(kAdministrators);
  if (AccountIsGuest()) groups.insert(kGuests);
  return groups;
}

}  // namespace

BOOL CheckTokenMembership(HANDLE TokenHandle, PSID SidToCheck, PBOOL IsMember) {
  if (!SidToCheck || !IsMember) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The layer hands out no token handles yet: only the caller's own token (null) can be asked about.
  if (TokenHandle) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!zu::security::IsValidSid(SidToCheck)) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  *IsMember = TokenGroups().count(zu::security::SidToString(SidToCheck)) ? TRUE : FALSE;
  return TRUE;
}
