/*
 * Tests the current user against the built-in Guests group by building that group's SID and asking
 * Windows about membership.
 */
#include "foundation/utils/ShellExec.h"

#include "foundation/logging/Logging.h"
#include "foundation/winapi/AdvApi.h"
#include "foundation/winapi/KernelApi.h"
#include "platform/base/WinError.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::Utils);

namespace ZuUtils {

BOOL CShellExec::CheckIfUserInGroup(BOOL* pbIsMember) {
  ZU_LOG_FUNCTION(u"ZuUtils::CShellExec::CheckIfUserInGroup");
  SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
  PSID pGuests = nullptr;
  // The 2 counts the subauthorities in use; the six zeros fill unused places.
  if (!ZuWinApi::g_pAdvApi->AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                                     DOMAIN_ALIAS_RID_GUESTS, 0, 0, 0, 0, 0, 0, &pGuests))
    return FALSE;
  // A null token stands for the calling thread's own identity.
  const BOOL bResult = ZuWinApi::g_pKernelApi->CheckTokenMembership(nullptr, pGuests, pbIsMember);
  ZuWinApi::g_pAdvApi->FreeSid(pGuests);
  return bResult;
}

}  // namespace ZuUtils
