/*
 * Checks that CheckIfUserInGroup finds the Guests alias, S-1-5-32-546, among the token's groups
 * and frees the SID it builds. The return value tells whether the check could be made, and the
 * membership itself comes back through the pointer.
 */
#include "foundation/utils/ShellExec.h"

#include "foundation/winapi/AdvApi.h"

#include <gtest/gtest.h>

#include <cstdlib>

using ZuUtils::CShellExec;

namespace {

// The token's groups come from ZU_TOKEN_GROUPS for these tests.
class GuestCheck : public ::testing::Test {
 protected:
  // The environment belongs to the whole process, so the groups of one test would otherwise reach
  // the next.
  void TearDown() override { unsetenv("ZU_TOKEN_GROUPS"); }
};

TEST_F(GuestCheck, MembershipOfTheGuestsAlias) {
  struct Case {
    const char* groups;
    BOOL member;
  } cases[] = {
      {"S-1-1-0,S-1-5-32-546", TRUE},
      {"S-1-1-0,S-1-5-32-545", FALSE},
      {"S-1-5-32-546", TRUE},
      {"", FALSE},
  };
  for (const auto& c : cases) {
    setenv("ZU_TOKEN_GROUPS", c.groups, 1);
    // 7 is neither TRUE nor FALSE, so a call that succeeds without writing an answer is noticed.
    BOOL member = 7;
    EXPECT_TRUE(CShellExec::CheckIfUserInGroup(&member)) << c.groups;
    EXPECT_EQ(member, c.member) << c.groups;
  }
}

// Counts SIDs handed out and freed; can refuse to build one.
class CountingAdvApi : public ZuWinApi::CAdvApi {
 public:
  bool refuse = false;
  int built = 0;
  int freed = 0;
  BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY a, BYTE n, DWORD s0, DWORD s1, DWORD s2, DWORD s3, DWORD s4,
                                DWORD s5, DWORD s6, DWORD s7, PSID* pSid) override {
    if (refuse) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    // Only builds that are not refused are counted, so built and freed can be compared directly.
    ++built;
    return CAdvApi::AllocateAndInitializeSid(a, n, s0, s1, s2, s3, s4, s5, s6, s7, pSid);
  }
  PVOID FreeSid(PSID pSid) override {
    ++freed;
    return CAdvApi::FreeSid(pSid);
  }
};

TEST_F(GuestCheck, SidIsFreedAndAFailedBuildLeavesTheAnswerUntouched) {
  CountingAdvApi advApi;
  ZuWinApi::IAdvApi* saved = ZuWinApi::g_pAdvApi;
  ZuWinApi::g_pAdvApi = &advApi;
  setenv("ZU_TOKEN_GROUPS", "S-1-5-32-546", 1);
  BOOL member = 7;
  EXPECT_TRUE(CShellExec::CheckIfUserInGroup(&member));
  EXPECT_EQ(advApi.built, 1);
  EXPECT_EQ(advApi.freed, 1);
  // With no SID built there is nothing to free: freed stays at 1 from the first call, and the
  // caller's 7 survives.
  advApi.refuse = true;
  member = 7;
  EXPECT_FALSE(CShellExec::CheckIfUserInGroup(&member));
  EXPECT_EQ(member, 7);
  EXPECT_EQ(advApi.freed, 1);
  ZuWinApi::g_pAdvApi = saved;
}

}  // namespace
