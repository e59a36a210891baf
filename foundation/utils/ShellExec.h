#pragma once
// Shell-side checks of the current user (the send dialog refuses guests).
#include "platform/base/WinTypes.h"

namespace ZuUtils {

class CShellExec {
 public:
  CShellExec() = delete;

  // Whether the caller's token is in the built-in Guests alias (S-1-5-32-546), in *pbIsMember. The result is
  // CheckTokenMembership's; FALSE, with *pbIsMember untouched, when the SID cannot be built.
  static BOOL CheckIfUserInGroup(BOOL* pbIsMember);
};

}  // namespace ZuUtils
