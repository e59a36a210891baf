// Security identifiers: building and freeing them, and their text form.
#include "platform/advapi/SidText.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <set>

#include "platform/base/WinError.h"

namespace zu::security {
namespace {

// The SIDs AllocateAndInitializeSid handed out, so that FreeSid refuses anything else.
struct Sids {
  std::mutex lock;
  std::set<void*> live;
};

// Created on first use and not destroyed at exit, so the mutex and the set are still there for a
// FreeSid that runs during static destruction.
Sids& LiveSids() {
  static Sids* const s_pSids = new Sids;
  return *s_pSids;
}

// Lays out the binary form: revision, sub-authority count, six authority bytes with the high byte
// first, then the sub-authorities in the machine's byte order. Authority 5 with {32, 544} gives 8
// + 4 * 2 = 16 bytes, with the 5 in byte 7.
std::vector<BYTE> MakeSid(unsigned long long authority, std::initializer_list<DWORD> subs) {
  std::vector<BYTE> sid(8 + 4 * subs.size());
  sid[0] = SID_REVISION;
  sid[1] = static_cast<BYTE>(subs.size());
  for (int i = 0; i < 6; ++i) sid[2 + i] = static_cast<BYTE>(authority >> (8 * (5 - i)));
  size_t offset = 8;
  for (DWORD sub : subs) {
    std::memcpy(&sid[offset], &sub, 4);
    offset += 4;
  }
  return sid;
}

// Reads the whole text as a decimal or 0x number no greater than limit, and writes value only on
// success. Empty text, a bare "0x" and stray characters are refused; 20 characters is the length
// of the largest 64-bit decimal.
bool ParseNumber(std::u16string_view text, unsigned long long limit, unsigned long long& value) {
  if (text.empty() || text.size() > 20) return false;
  int base = 10;
  if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  unsigned long long v = 0;
  for (char16_t c : text) {
    int digit = -1;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    if (digit < 0) return false;
    // Tests v * base + digit <= limit without computing it, so nothing overflows. With limit
    // 4294967295 and v 429496729, digit 5 gives a quotient of 429496729 and passes, while digit 6
    // gives 429496728 and is refused. The limits passed in are far above 15, so the subtraction
    // can't wrap.
    if (v > (limit - static_cast<unsigned>(digit)) / static_cast<unsigned>(base)) return false;
    v = v * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
  }
  value = v;
  return true;
}

}  // namespace

size_t SidLength(const SID& sid) { return 8 + 4 * static_cast<size_t>(sid.SubAuthorityCount); }

// Reads just the first two bytes; the caller must make sure the block is as long as its count
// claims.
bool IsValidSid(const void* pSid) {
  if (!pSid) return false;
  const auto* p = static_cast<const BYTE*>(pSid);
  return p[0] == SID_REVISION && p[1] <= SID_MAX_SUB_AUTHORITIES;
}

std::string SidToString(const void* pSid) {
  if (!IsValidSid(pSid)) return std::string();
  const auto* p = static_cast<const BYTE*>(pSid);
  unsigned long long authority = 0;
  for (int i = 0; i < 6; ++i) authority = (authority << 8) | p[2 + i];
  std::string text = "S-1-";
  // Twelve hex digits cover the full 48 bits, so authority 0x1000000000 is written 0x001000000000.
  if (authority >> 32) {
    char hex[20];
    std::snprintf(hex, sizeof hex, "0x%012llX", authority);
    text += hex;
  } else {
    text += std::to_string(authority);
  }
  for (BYTE i = 0; i < p[1]; ++i) {
    DWORD sub = 0;
    std::memcpy(&sub, p + 8 + 4 * i, 4);
    text += "-" + std::to_string(sub);
  }
  return text;
}

// Splits the text after "S-1-" at the dashes: the first number is the authority, the rest are
// sub-authorities, and "S-1-5" with none is accepted. sid is assigned after the last check, so a
// refused text leaves it as it was.
bool ParseSidString(std::u16string_view text, std::vector<BYTE>& sid) {
  if (text.size() < 4 || (text[0] != u'S' && text[0] != u's') || text.substr(1, 3) != u"-1-") return false;
  text.remove_prefix(4);
  std::vector<unsigned long long> parts;
  for (;;) {
    const size_t dash = text.find(u'-');
    unsigned long long value = 0;
    const unsigned long long limit = parts.empty() ? 0xFFFFFFFFFFFFull : 0xFFFFFFFFull;
    // Without a further dash, substr takes the rest of the text. A doubled or trailing dash yields
    // an empty part, which ParseNumber refuses.
    if (!ParseNumber(text.substr(0, dash), limit, value)) return false;
    parts.push_back(value);
    if (dash == std::u16string_view::npos) break;
    text.remove_prefix(dash + 1);
  }
  if (parts.size() > 1 + SID_MAX_SUB_AUTHORITIES) return false;
  sid = MakeSid(parts[0], {});
  sid[1] = static_cast<BYTE>(parts.size() - 1);
  for (size_t i = 1; i < parts.size(); ++i) {
    const DWORD sub = static_cast<DWORD>(parts[i]);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&sub);
    sid.insert(sid.end(), bytes, bytes + 4);
  }
  return true;
}

// The comparison is exact, so "ba" is unknown; sid is left alone when nothing matches.
bool SidOfAlias(std::u16string_view alias, std::vector<BYTE>& sid) {
  static constexpr struct {
    const char16_t* alias;
    unsigned long long authority;
    DWORD sub0;
    DWORD sub1;  // 0: one sub-authority
  } kAliases[] = {
      {u"WD", 1, 0, 0},      {u"CO", 3, 0, 0},      {u"CG", 3, 1, 0},      {u"NU", 5, 2, 0},
      {u"IU", 5, 4, 0},      {u"SU", 5, 6, 0},      {u"AN", 5, 7, 0},      {u"AU", 5, 11, 0},
      {u"SY", 5, 18, 0},     {u"LS", 5, 19, 0},     {u"NS", 5, 20, 0},     {u"BA", 5, 32, 544},
      {u"BU", 5, 32, 545},   {u"BG", 5, 32, 546},   {u"PU", 5, 32, 547},   {u"AO", 5, 32, 548},
      {u"SO", 5, 32, 549},   {u"PO", 5, 32, 550},   {u"BO", 5, 32, 551},   {u"RE", 5, 32, 552},
      {u"RU", 5, 32, 554},   {u"RD", 5, 32, 555},   {u"NO", 5, 32, 556},   {u"LW", 16, 4096, 0},
      {u"ME", 16, 8192, 0},  {u"HI", 16, 12288, 0}, {u"SI", 16, 16384, 0},
  };
  for (const auto& entry : kAliases) {
    if (alias != entry.alias) continue;
    sid = entry.sub1 ? MakeSid(entry.authority, {entry.sub0, entry.sub1}) : MakeSid(entry.authority, {entry.sub0});
    return true;
  }
  return false;
}

}  // namespace zu::security

BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority, BYTE nSubAuthorityCount,
                              DWORD nSubAuthority0, DWORD nSubAuthority1, DWORD nSubAuthority2, DWORD nSubAuthority3,
                              DWORD nSubAuthority4, DWORD nSubAuthority5, DWORD nSubAuthority6, DWORD nSubAuthority7,
                              PSID* pSid) {
  if (!pSid || !pIdentifierAuthority || nSubAuthorityCount > 8) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD subs[8] = {nSubAuthority0, nSubAuthority1, nSubAuthority2, nSubAuthority3,
                         nSubAuthority4, nSubAuthority5, nSubAuthority6, nSubAuthority7};
  BYTE* pBlock = new (std::nothrow) BYTE[8 + 4 * nSubAuthorityCount];
  if (!pBlock) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  pBlock[0] = SID_REVISION;
  pBlock[1] = nSubAuthorityCount;
  std::memcpy(pBlock + 2, pIdentifierAuthority->Value, 6);
  std::memcpy(pBlock + 8, subs, 4 * nSubAuthorityCount);
  {
    std::lock_guard<std::mutex> guard(zu::security::LiveSids().lock);
    zu::security::LiveSids().live.insert(pBlock);
  }
  *pSid = pBlock;
  return TRUE;
}

PVOID FreeSid(PSID pSid) {
  {
    std::lock_guard<std::mutex> guard(zu::security::LiveSids().lock);
    // erase tests and removes under one lock, so of two threads freeing the same SID one gets 0
    // and hands the pointer back. The entry goes before the memory does; otherwise a new SID at
    // the reused address could lose its own entry.
    if (!pSid || zu::security::LiveSids().live.erase(pSid) == 0) return pSid;
  }
  delete[] static_cast<BYTE*>(pSid);
  return nullptr;
}
