// Security descriptors from their SDDL text, in the self-relative form Windows gives: a 20-byte header with
// offsets, then the SACL, the DACL, the owner and the group. The layer does not enforce access lists; the
// descriptor is built faithfully so that callers and tests can read back what they asked for.
//
// Understood: "O:" and "G:" with a SID or alias; "D:" and "S:" with the flags P, AI, AR and NO_ACCESS_CONTROL and
// ACEs "(type;flags;rights;;;sid)" of the types A and D (DACL) and AU (SACL), the inheritance and audit flags, the
// generic, standard, file, key and directory-service rights as letters or a number ("0x1F01FF"). Object ACEs,
// conditional ACEs, resource attributes and domain-relative aliases are refused with ERROR_INVALID_PARAMETER.
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/advapi/Security.h"
#include "platform/advapi/SidText.h"
#include "platform/kernel/Memory.h"

namespace {

using Bytes = std::vector<BYTE>;

constexpr WORD kSelfRelative = 0x8000;
constexpr WORD kDaclPresent = 0x0004;
constexpr WORD kSaclPresent = 0x0010;
// Each of these three flags has its SACL twin one bit higher, as 0x0400 and 0x0800.
constexpr WORD kDaclAutoInheritReq = 0x0100;
constexpr WORD kSaclAutoInheritReq = 0x0200;
constexpr WORD kDaclAutoInherited = 0x0400;
constexpr WORD kSaclAutoInherited = 0x0800;
constexpr WORD kDaclProtected = 0x1000;
constexpr WORD kSaclProtected = 0x2000;
// Revision at 0, control at 2, then four 32-bit offsets at 4, 8, 12 and 16.
constexpr size_t kHeaderSize = 20;
constexpr size_t kAclHeaderSize = 8;
constexpr size_t kAceFixedSize = 8;  // header and mask

struct Ace {
  BYTE type = 0;
  BYTE flags = 0;
  DWORD mask = 0;
  Bytes sid;
};

// Tells three cases apart: no list at all, a present null list, and a present list that may be
// empty. An empty DACL grants nobody anything, a null one restricts nobody.
struct Acl {
  bool present = false;
  bool null = false;  // NO_ACCESS_CONTROL: present without a list
  WORD control = 0;
  std::vector<Ace> aces;
};

// What the text asked for, before any layout. The optionals and the present marks also show when a
// component appears twice.
struct Descriptor {
  std::optional<Bytes> owner;
  std::optional<Bytes> group;
  Acl dacl;
  Acl sacl;
};

template <class T>
struct Code {
  const char16_t* text;
  T value;
};

constexpr Code<BYTE> kAceFlags[] = {{u"OI", 0x01}, {u"CI", 0x02}, {u"NP", 0x04}, {u"IO", 0x08},
                                    {u"ID", 0x10}, {u"SA", 0x40}, {u"FA", 0x80}};
// Kept apart from the flags because codes repeat with another meaning: FA is 0x80 in the flags
// field but 0x001F01FF here.
constexpr Code<DWORD> kRights[] = {
    {u"GA", 0x10000000}, {u"GR", 0x80000000}, {u"GW", 0x40000000}, {u"GX", 0x20000000}, {u"RC", 0x00020000},
    {u"SD", 0x00010000}, {u"WD", 0x00040000}, {u"WO", 0x00080000}, {u"RP", 0x00000010}, {u"WP", 0x00000020},
    {u"CC", 0x00000001}, {u"DC", 0x00000002}, {u"LC", 0x00000004}, {u"SW", 0x00000008}, {u"LO", 0x00000080},
    {u"DT", 0x00000040}, {u"CR", 0x00000100}, {u"FA", 0x001F01FF}, {u"FR", 0x00120089}, {u"FW", 0x00120116},
    {u"FX", 0x001200A0}, {u"KA", 0x000F003F}, {u"KR", 0x00020019}, {u"KW", 0x00020006}, {u"KX", 0x00020019}};

// Two-letter codes one after another, each from the table.
template <class T, size_t N>
bool ParseCodes(std::u16string_view text, const Code<T> (&codes)[N], T& value) {
  // Empty text succeeds with 0, which an ACE without flags relies on. "OICI" gives 0x01 | 0x02 =
  // 0x03.
  value = 0;
  if (text.size() % 2) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    bool found = false;
    for (const auto& code : codes)
      if (text.substr(i, 2) == code.text) {
        value = static_cast<T>(value | code.value);
        found = true;
      }
    if (!found) return false;
  }
  return true;
}

// A number or letter codes, not a mix. A bare "0x" is too short for the number branch and fails as
// an unknown code.
bool ParseRights(std::u16string_view text, DWORD& mask) {
  if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
    // "0x" and eight digits fill the 32 bits; a ninth would push the first one out.
    if (text.size() > 10) return false;
    mask = 0;
    for (char16_t c : text.substr(2)) {
      int digit = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10
                                                     : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
      if (digit < 0) return false;
      mask = (mask << 4) | static_cast<DWORD>(digit);
    }
    return true;
  }
  // The rights may not be empty, though ParseCodes alone would accept that as 0.
  return !text.empty() && ParseCodes(text, kRights, mask);
}

bool ParseSid(std::u16string_view text, Bytes& sid) {
  // The length decides: two characters can only be an alias, as no SID text is that short.
  if (text.size() == 2) return zu::security::SidOfAlias(text, sid);
  return zu::security::ParseSidString(text, sid);
}

// Empty fields are kept, because their position carries the meaning: "A;;GA;;;WD" gives the six
// fields A, empty, GA, empty, empty, WD.
std::vector<std::u16string_view> SplitFields(std::u16string_view text) {
  std::vector<std::u16string_view> fields;
  for (;;) {
    const size_t semicolon = text.find(u';');
    fields.push_back(text.substr(0, semicolon));
    if (semicolon == std::u16string_view::npos) return fields;
    text.remove_prefix(semicolon + 1);
  }
}

bool ParseAce(std::u16string_view text, bool bSacl, Ace& ace) {
  const std::vector<std::u16string_view> fields = SplitFields(text);
  // The count is checked first, so the indexes below are valid. Fields 3 and 4 belong to object
  // ACEs and must be empty.
  if (fields.size() != 6 || !fields[3].empty() || !fields[4].empty()) return false;
  // The type must suit the list: A and D are refused in a SACL, AU in a DACL.
  if (!bSacl && fields[0] == u"A") ace.type = 0;
  else if (!bSacl && fields[0] == u"D") ace.type = 1;
  else if (bSacl && fields[0] == u"AU") ace.type = 2;
  else return false;
  return ParseCodes(fields[1], kAceFlags, ace.flags) && ParseRights(fields[2], ace.mask) &&
         ParseSid(fields[5], ace.sid);
}

// The flags before the first ACE: P, AI, AR and NO_ACCESS_CONTROL in any order.
bool ParseAclFlags(std::u16string_view text, bool bSacl, Acl& acl) {
  // Takes one flag off the front at a time, so "PAI" is read as P, then AI. A repeated flag only
  // sets its bit again; any other character, a space included, fails.
  while (!text.empty()) {
    if (text.substr(0, 17) == u"NO_ACCESS_CONTROL") {
      acl.null = true;
      text.remove_prefix(17);
    } else if (text.substr(0, 2) == u"AI") {
      acl.control |= bSacl ? kSaclAutoInherited : kDaclAutoInherited;
      text.remove_prefix(2);
    } else if (text.substr(0, 2) == u"AR") {
      acl.control |= bSacl ? kSaclAutoInheritReq : kDaclAutoInheritReq;
      text.remove_prefix(2);
    } else if (text[0] == u'P') {
      acl.control |= bSacl ? kSaclProtected : kDaclProtected;
      text.remove_prefix(1);
    } else {
      return false;
    }
  }
  return true;
}

bool ParseAcl(std::u16string_view text, bool bSacl, Acl& acl) {
  acl.present = true;
  const size_t open = text.find(u'(');
  if (!ParseAclFlags(text.substr(0, open), bSacl, acl)) return false;
  // Without a parenthesis the whole text was flags, so "D:" and "D:P" give a present list with no
  // entries.
  if (open == std::u16string_view::npos) return true;
  text.remove_prefix(open);
  if (acl.null) return false;  // a null list has no entries
  while (!text.empty()) {
    const size_t close = text.find(u')');
    // ACEs must follow each other directly; anything between or after them is refused.
    if (text[0] != u'(' || close == std::u16string_view::npos) return false;
    Ace ace;
    // For "(A;;GA;;;WD)" close is 11, so the 10 characters between the parentheses go to ParseAce.
    if (!ParseAce(text.substr(1, close - 1), bSacl, ace)) return false;
    acl.aces.push_back(std::move(ace));
    text.remove_prefix(close + 1);
  }
  return true;
}

// The start of the next component tag at or after `from` (outside parentheses), or the end.
size_t NextTag(std::u16string_view text, size_t from) {
  // Inside parentheses nothing counts as a tag, so an ACE's text cannot end its component.
  int depth = 0;
  for (size_t i = from; i < text.size(); ++i) {
    if (text[i] == u'(') ++depth;
    else if (text[i] == u')') --depth;
    else if (depth == 0 && i + 1 < text.size() && text[i + 1] == u':' &&
             (text[i] == u'O' || text[i] == u'G' || text[i] == u'D' || text[i] == u'S'))
      return i;
  }
  return text.size();
}

bool ParseComponent(char16_t tag, std::u16string_view value, Descriptor& d) {
  switch (tag) {
    case u'O':
      // A second owner is an error and does not replace the first; the other components follow the
      // same rule.
      if (d.owner) return false;
      d.owner.emplace();
      return ParseSid(value, *d.owner);
    case u'G':
      if (d.group) return false;
      d.group.emplace();
      return ParseSid(value, *d.group);
    case u'D':
      return !d.dacl.present && ParseAcl(value, false, d.dacl);
    case u'S':
      return !d.sacl.present && ParseAcl(value, true, d.sacl);
    default:
      return false;
  }
}

bool ParseDescriptor(std::u16string_view text, Descriptor& d) {
  size_t pos = 0;
  while (pos < text.size()) {
    // Can fail only on the first round, when text stands before the first tag: later rounds start
    // where NextTag stopped.
    if (NextTag(text, pos) != pos) return false;
    // Skips the tag and its colon. In "O:BAG:BA" the search from 2 stops at 4, so the owner's
    // value is "BA", and the next round starts at the G. The components may come in any order.
    const size_t end = NextTag(text, pos + 2);
    if (!ParseComponent(text[pos], text.substr(pos + 2, end - pos - 2), d)) return false;
    pos = end;
  }
  return true;
}

// Writes at a byte offset without needing alignment. The bytes must exist already, since nothing
// is resized here; callers name T to fix the width of the field.
template <class T>
void Put(Bytes& out, size_t offset, T value) {
  std::memcpy(out.data() + offset, &value, sizeof value);
}

size_t AclSize(const Acl& acl) {
  size_t size = kAclHeaderSize;
  for (const Ace& ace : acl.aces) size += kAceFixedSize + ace.sid.size();
  return size;
}

// Appends the list; 0 for a missing or null list, else its offset.
DWORD AppendAcl(Bytes& out, const Acl& acl) {
  // 0 can stand for "none", as the header occupies that offset and no list starts there.
  if (!acl.present || acl.null) return 0;
  const size_t start = out.size();
  // New bytes are zero, so the reserved fields of the list header need no write.
  out.resize(start + AclSize(acl));
  out[start] = ACL_REVISION;
  // The cast loses nothing, because FitsAclSize has passed for both lists before this runs.
  Put<WORD>(out, start + 2, static_cast<WORD>(AclSize(acl)));
  Put<WORD>(out, start + 4, static_cast<WORD>(acl.aces.size()));
  size_t offset = start + kAclHeaderSize;
  for (const Ace& ace : acl.aces) {
    out[offset] = ace.type;
    out[offset + 1] = ace.flags;
    Put<WORD>(out, offset + 2, static_cast<WORD>(kAceFixedSize + ace.sid.size()));
    Put<DWORD>(out, offset + 4, ace.mask);
    std::memcpy(out.data() + offset + kAceFixedSize, ace.sid.data(), ace.sid.size());
    offset += kAceFixedSize + ace.sid.size();
  }
  return static_cast<DWORD>(start);
}

DWORD AppendSid(Bytes& out, const std::optional<Bytes>& sid) {
  if (!sid) return 0;
  const size_t start = out.size();
  out.insert(out.end(), sid->begin(), sid->end());
  return static_cast<DWORD>(start);
}

// Appends the parts first and fills in the header last, once the offsets are known. For
// "O:BAD:(A;;GA;;;WD)" the DACL starts at 20 and takes 8 + 8 + 12 = 28 bytes, the 16-byte owner
// follows at 48, and the whole is 64 bytes.
Bytes SelfRelative(const Descriptor& d) {
  Bytes out(kHeaderSize, 0);
  WORD control = kSelfRelative | d.dacl.control | d.sacl.control;
  // Set for a null list too: with the offset left at 0, this bit is all that tells it from a
  // missing list.
  if (d.dacl.present) control |= kDaclPresent;
  if (d.sacl.present) control |= kSaclPresent;
  // Positions are kept as offsets and not pointers, since each append may move the vector's
  // storage.
  const DWORD sacl = AppendAcl(out, d.sacl);
  const DWORD dacl = AppendAcl(out, d.dacl);
  const DWORD owner = AppendSid(out, d.owner);
  const DWORD group = AppendSid(out, d.group);
  out[0] = SECURITY_DESCRIPTOR_REVISION;
  Put<WORD>(out, 2, control);
  Put<DWORD>(out, 4, owner);
  Put<DWORD>(out, 8, group);
  Put<DWORD>(out, 12, sacl);
  Put<DWORD>(out, 16, dacl);
  return out;
}

bool FitsAclSize(const Acl& acl) { return AclSize(acl) <= 0xFFFF; }

}  // namespace

// Parses the whole text before it allocates, so a refused text leaves nothing to free. On success
// the caller owns one block and releases it with LocalFree; nothing inside needs freeing on its
// own.
BOOL ConvertStringSecurityDescriptorToSecurityDescriptorW(LPCWSTR StringSecurityDescriptor, DWORD StringSDRevision,
                                                          PSECURITY_DESCRIPTOR* SecurityDescriptor,
                                                          PULONG SecurityDescriptorSize) {
  // Cleared before the other checks, so that the caller does not find an old pointer after a
  // failure.
  if (SecurityDescriptor) *SecurityDescriptor = nullptr;
  if (!StringSecurityDescriptor || !SecurityDescriptor) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (StringSDRevision != SDDL_REVISION_1) {
    SetLastError(ERROR_UNKNOWN_REVISION);
    return FALSE;
  }
  Descriptor descriptor;
  // Syntax errors, repeated components and lists too long for their 16-bit size share one error
  // code.
  if (!ParseDescriptor(StringSecurityDescriptor, descriptor) || !FitsAclSize(descriptor.dacl) ||
      !FitsAclSize(descriptor.sacl)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const Bytes bytes = SelfRelative(descriptor);
  HLOCAL hBlock = LocalAlloc(LMEM_FIXED, bytes.size());
  if (!hBlock) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  std::memcpy(hBlock, bytes.data(), bytes.size());
  *SecurityDescriptor = hBlock;
  // The size is optional; the caller may pass null for it.
  if (SecurityDescriptorSize) *SecurityDescriptorSize = static_cast<ULONG>(bytes.size());
  return TRUE;
}
