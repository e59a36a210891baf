/*
 * Tests the SID, ACL, security descriptor, SDDL and token membership functions through their
 * public calls. Binary results are turned back into short strings by Decode and DecodeAcl, which
 * read the bytes at fixed offsets and use SidToString for the SIDs, so a fault in SidToString
 * shows up in the ACL and SDDL tests too. Several tests of refused input first set the last error
 * to 0xdeadbeef or the output to a marker, so that a leftover value can't pass for a result. The
 * membership tests share one environment variable, which their fixture clears.
 */
#include "platform/advapi/SidText.h"
#include "platform/advapi/Security.h"
#include "platform/advapi/Token.h"

#include "platform/base/Utf.h"
#include "platform/kernel/Memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string SidText(PSID sid) { return zu::security::SidToString(sid); }

// Follows one SID through its life, then the refusals: FreeSid returns null for a pointer it
// released and the pointer itself for one it doesn't know.
TEST(Sids, AllocateFormatAndFree) {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID guests = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_GUESTS, 0, 0, 0, 0, 0, 0,
                                       &guests));
  EXPECT_EQ(SidText(guests), "S-1-5-32-546");
  EXPECT_EQ(zu::security::SidLength(*static_cast<SID*>(guests)), 16u);
  EXPECT_EQ(FreeSid(guests), nullptr);
  EXPECT_EQ(FreeSid(guests), guests) << "freed twice: refused";
  char foreign[16] = {};
  EXPECT_EQ(FreeSid(foreign), static_cast<PVOID>(foreign));

  PSID sid = reinterpret_cast<PSID>(1);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(AllocateAndInitializeSid(&nt, 9, 0, 0, 0, 0, 0, 0, 0, 0, &sid));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(AllocateAndInitializeSid(nullptr, 1, 0, 0, 0, 0, 0, 0, 0, 0, &sid));
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, 0, 0, 0, 0, 0, 0, 0, 0, &sid));
  EXPECT_EQ(SidText(sid), "S-1-1-0");
  FreeSid(sid);
}

// Accepted texts are parsed and written back, which shows the canonical form: 0x222 is 2 * 256 + 2
// * 16 + 2 = 546, and an authority of 2^32 or more comes back as twelve hex digits. 4294967296 is
// one past the 32-bit range, and the longest text has 16 sub-authorities where 15 are allowed.
TEST(Sids, TextForms) {
  struct Case {
    const char16_t* text;
    const char* canonical;  // null: refused
  } cases[] = {
      {u"S-1-5-32-546", "S-1-5-32-546"},
      {u"s-1-5-32-0x222", "S-1-5-32-546"},
      {u"S-1-5", "S-1-5"},
      {u"S-1-0x1000000000-1", "S-1-0x001000000000-1"},
      {u"S-1-5-4294967295", "S-1-5-4294967295"},
      {u"S-1-5-4294967296", nullptr},
      {u"S-2-5-32", nullptr},
      {u"S-1-", nullptr},
      {u"S-1-5--1", nullptr},
      {u"S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16", nullptr},
      {u"BA", nullptr},
  };
  for (const auto& c : cases) {
    std::vector<BYTE> sid;
    EXPECT_EQ(zu::security::ParseSidString(c.text, sid), c.canonical != nullptr) << zu::ToUtf8(c.text);
    if (c.canonical) {
      EXPECT_EQ(zu::security::SidToString(sid.data()), c.canonical) << zu::ToUtf8(c.text);
    }
  }
}

// The parts of a self-relative descriptor, read back.
struct Decoded {
  WORD control = 0;
  std::string owner, group;
  bool dacl = false;
  std::vector<std::string> aces;  // "type flags mask sid"
};

// Walks the ACL at base + offset: the entry count is at byte 4 and the entries start after the
// 8-byte header. In an entry, type and flags are the first two bytes, the size is at 2, the mask
// at 4 and the SID at 8. Counts and sizes are taken as they stand, so the list must be well
// formed.
void DecodeAcl(const BYTE* base, DWORD offset, std::vector<std::string>& aces) {
  const BYTE* acl = base + offset;
  WORD count = 0;
  std::memcpy(&count, acl + 4, 2);
  const BYTE* ace = acl + 8;
  for (WORD i = 0; i < count; ++i) {
    WORD size = 0;
    DWORD mask = 0;
    std::memcpy(&size, ace + 2, 2);
    std::memcpy(&mask, ace + 4, 4);
    char text[64];
    std::snprintf(text, sizeof text, "%u %02X %08X ", ace[0], ace[1], mask);
    aces.push_back(text + zu::security::SidToString(ace + 8));
    ace += size;
  }
}

// Works on self-relative descriptors, where the fields at bytes 4, 8, 12 and 16 are offsets from
// the start and 0 means absent. SACL entries are listed before those of the DACL, and the expected
// lists follow that order.
Decoded Decode(PSECURITY_DESCRIPTOR sd) {
  const auto* p = static_cast<const BYTE*>(sd);
  Decoded d;
  DWORD owner = 0, group = 0, sacl = 0, dacl = 0;
  std::memcpy(&d.control, p + 2, 2);
  std::memcpy(&owner, p + 4, 4);
  std::memcpy(&group, p + 8, 4);
  std::memcpy(&sacl, p + 12, 4);
  std::memcpy(&dacl, p + 16, 4);
  if (owner) d.owner = zu::security::SidToString(p + owner);
  if (group) d.group = zu::security::SidToString(p + group);
  // A present but null DACL has offset 0 as well, so this is false for it while the control word
  // still says present.
  d.dacl = dacl != 0;
  if (sacl) DecodeAcl(p, sacl, d.aces);
  if (dacl) DecodeAcl(p, dacl, d.aces);
  return d;
}

// The descriptor a named object of every user is made with: Everyone, all event rights, set, no inheritance.
TEST(Acl, EveryoneEventDescriptor) {
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
  EXPLICIT_ACCESS_W entry = {};
  entry.grfAccessPermissions = 0x1F0003;
  entry.grfAccessMode = SET_ACCESS;
  entry.grfInheritance = NO_INHERITANCE;
  entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  entry.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  // With TRUSTEE_IS_SID the name field carries the SID's address instead of text.
  entry.Trustee.ptstrName = static_cast<LPWSTR>(everyone);
  PACL acl = nullptr;
  ASSERT_EQ(SetEntriesInAclW(1, &entry, nullptr, &acl), ERROR_SUCCESS);
  std::vector<std::string> aces;
  DecodeAcl(reinterpret_cast<const BYTE*>(acl), 0, aces);
  EXPECT_EQ(aces, std::vector<std::string>{"0 00 001F0003 S-1-1-0"});
  EXPECT_EQ(acl->AclRevision, ACL_REVISION);
  // ACL header 8, entry header and mask 8, SID with one sub-authority 12: 28 bytes.
  EXPECT_EQ(acl->AclSize, 8 + 8 + 12);

  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH));
  ASSERT_TRUE(InitializeSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION));
  // The descriptor stores the ACL's address rather than a copy, as the check on Dacl shows, so the
  // ACL has to live while the descriptor uses it and the two are freed separately.
  ASSERT_TRUE(SetSecurityDescriptorDacl(sd, TRUE, acl, FALSE));
  EXPECT_EQ(sd->Control, SE_DACL_PRESENT);
  EXPECT_EQ(sd->Dacl, acl);
  ASSERT_TRUE(SetSecurityDescriptorDacl(sd, TRUE, nullptr, TRUE));
  EXPECT_EQ(sd->Control, SE_DACL_PRESENT | SE_DACL_DEFAULTED) << "a null DACL: everyone has access";
  // When the DACL is declared absent, the pointer and the defaulted flag passed along are ignored
  // and both control bits are cleared.
  ASSERT_TRUE(SetSecurityDescriptorDacl(sd, FALSE, acl, TRUE));
  EXPECT_EQ(sd->Control, 0);
  EXPECT_EQ(sd->Dacl, nullptr);
  LocalFree(sd);
  LocalFree(acl);
  FreeSid(everyone);
}

// Feeds the list built by the first call into the second, so that replacing and revoking are
// tested against entries that exist.
TEST(Acl, ModesOverAnOldList) {
  std::vector<BYTE> world, guests, users;
  ASSERT_TRUE(zu::security::ParseSidString(u"S-1-1-0", world));
  ASSERT_TRUE(zu::security::ParseSidString(u"S-1-5-32-546", guests));
  ASSERT_TRUE(zu::security::ParseSidString(u"S-1-5-32-545", users));
  // The entry keeps a pointer into the vector's buffer, so the vector must stay alive and
  // unresized until SetEntriesInAclW has run.
  auto entry = [](ACCESS_MODE mode, DWORD mask, std::vector<BYTE>& sid, DWORD inherit = 0) {
    EXPLICIT_ACCESS_W e = {};
    e.grfAccessPermissions = mask;
    e.grfAccessMode = mode;
    e.grfInheritance = inherit;
    e.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    e.Trustee.ptstrName = reinterpret_cast<LPWSTR>(sid.data());
    return e;
  };
  EXPLICIT_ACCESS_W first[] = {entry(GRANT_ACCESS, 0x1, world), entry(GRANT_ACCESS, 0x2, guests, 3)};
  PACL old = nullptr;
  ASSERT_EQ(SetEntriesInAclW(2, first, nullptr, &old), ERROR_SUCCESS);
  EXPLICIT_ACCESS_W second[] = {entry(SET_ACCESS, 0x4, world), entry(DENY_ACCESS, 0x8, users),
                                entry(REVOKE_ACCESS, 0, guests)};
  PACL acl = nullptr;
  ASSERT_EQ(SetEntriesInAclW(3, second, old, &acl), ERROR_SUCCESS);
  std::vector<std::string> aces;
  DecodeAcl(reinterpret_cast<const BYTE*>(acl), 0, aces);
  // World held mask 1 and now has 4, not 5: SET_ACCESS doesn't merge with the old grant.
  EXPECT_EQ(aces, (std::vector<std::string>{"1 00 00000008 S-1-5-32-545", "0 00 00000004 S-1-1-0"}))
      << "denials first; SET replaces the old grant; REVOKE drops the trustee";
  LocalFree(acl);
  LocalFree(old);

  struct Refused {
    const char* name;
    EXPLICIT_ACCESS_W entry;
    DWORD error;
  } refused[] = {
      {"name trustee", [&] { auto e = entry(SET_ACCESS, 1, world); e.Trustee.TrusteeForm = TRUSTEE_IS_NAME; return e; }(),
       ERROR_NONE_MAPPED},
      {"null SID", [&] { auto e = entry(SET_ACCESS, 1, world); e.Trustee.ptstrName = nullptr; return e; }(),
       ERROR_INVALID_PARAMETER},
      {"audit mode", entry(SET_AUDIT_SUCCESS, 1, world), ERROR_INVALID_PARAMETER},
      {"unknown inheritance", entry(SET_ACCESS, 1, world, 0x100), ERROR_INVALID_PARAMETER},
  };
  for (auto& c : refused) {
    // A non-null marker shows that the function itself clears the output on failure.
    PACL out = reinterpret_cast<PACL>(1);
    EXPECT_EQ(SetEntriesInAclW(1, &c.entry, nullptr, &out), c.error) << c.name;
    EXPECT_EQ(out, nullptr) << c.name;
  }
  ACL broken = {ACL_REVISION, 0, 8, 1, 0};  // claims an entry it has no room for
  PACL out = nullptr;
  EXPECT_EQ(SetEntriesInAclW(0, nullptr, &broken, &out), ERROR_INVALID_ACL);
  EXPECT_EQ(SetEntriesInAclW(0, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);
}

TEST(Acl, DescriptorArguments) {
  SECURITY_DESCRIPTOR sd = {};
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(InitializeSecurityDescriptor(&sd, 2));
  EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_REVISION);
  EXPECT_FALSE(InitializeSecurityDescriptor(nullptr, SECURITY_DESCRIPTOR_REVISION));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // sd still has revision 0, because the call with revision 2 failed without filling it in.
  EXPECT_FALSE(SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE)) << "not initialised";
  EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_REVISION);
  PSECURITY_DESCRIPTOR selfRelative = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(u"D:(A;;GA;;;WD)", SDDL_REVISION_1, &selfRelative,
                                                                   nullptr));
  // A self-relative descriptor holds offsets, so it has no place for the pointer this function
  // would store.
  EXPECT_FALSE(SetSecurityDescriptorDacl(selfRelative, TRUE, nullptr, FALSE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_SECURITY_DESCR);
  LocalFree(selfRelative);
}

// Converts eight allow entries and checks their order, flags and total size. OICI is 1 | 2 = 03,
// GA is 0x10000000, and the aliases become the SIDs that SidOfAlias lists. The size comes to 20 +
// 8 + 80 + 96 = 204 bytes.
TEST(Sddl, GlobalObjectsDescriptor) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  ULONG size = 0;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
      u"D:(A;OICI;GA;;;SY)(A;OICI;GA;;;BA)(A;OICI;GA;;;IU)(A;OICI;GA;;;AU)(A;OICI;GA;;;RD)(A;OICI;GA;;;PU)"
      u"(A;OICI;GA;;;BU)(A;OICI;GA;;;LS)",
      SDDL_REVISION_1, &sd, &size));
  const Decoded d = Decode(sd);
  EXPECT_EQ(d.control, 0x8004) << "self-relative, DACL present";
  EXPECT_TRUE(d.dacl);
  const std::vector<std::string> expected = {
      "0 03 10000000 S-1-5-18",     "0 03 10000000 S-1-5-32-544", "0 03 10000000 S-1-5-4",
      "0 03 10000000 S-1-5-11",     "0 03 10000000 S-1-5-32-555", "0 03 10000000 S-1-5-32-547",
      "0 03 10000000 S-1-5-32-545", "0 03 10000000 S-1-5-19"};
  EXPECT_EQ(d.aces, expected);
  // Header 20, ACL header 8, eight entries of 8 + SID (four of 12 bytes, four of 16).
  EXPECT_EQ(size, 20u + 8u + 4u * 20u + 4u * 24u);
  EXPECT_EQ(LocalFree(sd), nullptr) << "the caller frees it with LocalFree";
}

// The control words add up from bits: 0x8000 self-relative, 0x0004 DACL present, 0x0010 SACL
// present, 0x1000 protected (P) and 0x0400 auto-inherited (AI). In the entries CIIO is 02 | 08 =
// 0A, SAFA is 40 | 80 = C0, and GRGX is 80000000 | 20000000 = A0000000.
TEST(Sddl, Components) {
  struct Case {
    const char16_t* text;
    WORD control;
    const char* owner;
    const char* group;
    std::vector<std::string> aces;
  } cases[] = {
      {u"O:BAG:SYD:P(D;;0x1F01FF;;;BG)(A;CIIO;FR;;;WD)", 0x9004, "S-1-5-32-544", "S-1-5-18",
       {"1 00 001F01FF S-1-5-32-546", "0 0A 00120089 S-1-1-0"}},
      {u"D:AI(A;ID;GRGX;;;S-1-5-21-1-2-3-1001)", 0x8404, "", "", {"0 10 A0000000 S-1-5-21-1-2-3-1001"}},
      {u"D:NO_ACCESS_CONTROL", 0x8004, "", "", {}},
      {u"S:(AU;SAFA;GA;;;WD)D:(A;;GA;;;WD)", 0x8014, "", "", {"2 C0 10000000 S-1-1-0", "0 00 10000000 S-1-1-0"}},
      {u"", 0x8000, "", "", {}},
  };
  for (const auto& c : cases) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(c.text, SDDL_REVISION_1, &sd, nullptr))
        << zu::ToUtf8(c.text);
    const Decoded d = Decode(sd);
    EXPECT_EQ(d.control, c.control) << zu::ToUtf8(c.text);
    EXPECT_EQ(d.owner, c.owner) << zu::ToUtf8(c.text);
    EXPECT_EQ(d.group, c.group) << zu::ToUtf8(c.text);
    EXPECT_EQ(d.aces, c.aces) << zu::ToUtf8(c.text);
    LocalFree(sd);
  }
}

// Malformed texts are refused whole: the marker in sd must become null, and the error is the same
// for each. Among them are an unclosed entry, an audit entry in a DACL, an allow entry in a SACL,
// a repeated D: part and an entry with a seventh field.
TEST(Sddl, RefusedTexts) {
  const char16_t* refused[] = {
      u"D:(A;OICI;GA;;;XX)",        u"D:(A;OICI;GA;;;DA)",  // domain-relative: no domain here
      u"D:(A;OICI;GA;;;SY",         u"D:(A;ZZ;GA;;;SY)",       u"D:(A;OICI;QQ;;;SY)",
      u"D:(OA;;GA;1234;;SY)",       u"D:(AU;;GA;;;SY)",        u"S:(A;;GA;;;SY)",
      u"D:(A;;GA;;;SY)D:(A;;GA;;;SY)", u"O:BAO:SY",             u"X:(A;;GA;;;SY)",
      u"D:Q(A;;GA;;;SY)",           u"D:NO_ACCESS_CONTROL(A;;GA;;;SY)", u"D:(A;;0xZZ;;;SY)",
      u"D:(A;;GA;;;SY;extra)",      u"O:S-1-5-",
  };
  for (const char16_t* text : refused) {
    PSECURITY_DESCRIPTOR sd = reinterpret_cast<PSECURITY_DESCRIPTOR>(1);
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(ConvertStringSecurityDescriptorToSecurityDescriptorW(text, SDDL_REVISION_1, &sd, nullptr))
        << zu::ToUtf8(text);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << zu::ToUtf8(text);
    EXPECT_EQ(sd, nullptr) << zu::ToUtf8(text);
  }
  PSECURITY_DESCRIPTOR sd = nullptr;
  EXPECT_FALSE(ConvertStringSecurityDescriptorToSecurityDescriptorW(u"D:(A;;GA;;;SY)", 2, &sd, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_REVISION);
  EXPECT_FALSE(ConvertStringSecurityDescriptorToSecurityDescriptorW(nullptr, 1, &sd, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// The token's groups for a list given in ZU_TOKEN_GROUPS (null: the account's own).
class Membership : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so one test's group list doesn't reach the next.
  void TearDown() override { unsetenv("ZU_TOKEN_GROUPS"); }
  static bool IsMember(const char16_t* sidText) {
    std::vector<BYTE> sid;
    EXPECT_TRUE(zu::security::ParseSidString(sidText, sid));
    // 2 is neither TRUE nor FALSE, so a result that was not written is noticed.
    BOOL member = 2;
    EXPECT_TRUE(CheckTokenMembership(nullptr, sid.data(), &member));
    EXPECT_TRUE(member == TRUE || member == FALSE);
    return member == TRUE;
  }
};

TEST_F(Membership, AccountGroupsAndTheOverride) {
  EXPECT_TRUE(IsMember(u"S-1-1-0")) << "Everyone";
  EXPECT_TRUE(IsMember(u"S-1-5-32-545")) << "Users";
  EXPECT_FALSE(IsMember(u"S-1-5-18")) << "never Local System";
  // The unreadable "junk" entry doesn't stop the one after it, which is the guests group with 546
  // in hex. The change takes effect within the running process, so the list isn't fixed at the
  // first query.
  setenv("ZU_TOKEN_GROUPS", "S-1-1-0, junk,s-1-5-32-0x222", 1);
  EXPECT_TRUE(IsMember(u"S-1-5-32-546")) << "a guest, as the override says";
  EXPECT_TRUE(IsMember(u"S-1-1-0"));
  EXPECT_FALSE(IsMember(u"S-1-5-32-545")) << "the override replaces the account's groups";
  setenv("ZU_TOKEN_GROUPS", "", 1);
  EXPECT_FALSE(IsMember(u"S-1-1-0")) << "an empty list: no group at all";
}

TEST_F(Membership, BadArguments) {
  std::vector<BYTE> sid;
  ASSERT_TRUE(zu::security::ParseSidString(u"S-1-1-0", sid));
  BOOL member = 7;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(CheckTokenMembership(reinterpret_cast<HANDLE>(0x1234), sid.data(), &member));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(CheckTokenMembership(nullptr, nullptr, &member));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(CheckTokenMembership(nullptr, sid.data(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Revision 2 with a count of 0: the 8-byte header is complete, so the revision alone makes it
  // invalid.
  BYTE bad[8] = {2, 0};
  EXPECT_FALSE(CheckTokenMembership(nullptr, bad, &member));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_SID);
  EXPECT_EQ(member, 7) << "untouched on failure";
}

}  // namespace
