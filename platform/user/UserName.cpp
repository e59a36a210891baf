/*
 * Builds the user and computer names from the Linux account and host on each call, with nothing
 * cached, and hands them out as UTF-16. Both public functions build the whole name first and let
 * CopyOut decide whether it fits, so a buffer that is too small is left unwritten.
 */
#include "platform/user/UserName.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/base/Utf.h"
#include "platform/user/UserError.h"

namespace {

using zu::user::Fail;

std::u16string LinuxUserName() {
  struct passwd pw {};
  struct passwd* found = nullptr;
  char buffer[4096];
  // A return of 0 with found null means that there is no such account, so both are tested. An
  // entry larger than the buffer makes the call fail, and USER is tried next.
  if (getpwuid_r(geteuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_name[0])
    return zu::ToUtf16(found->pw_name);
  if (const char* env = std::getenv("USER"); env && *env) return zu::ToUtf16(env);
  return u"user";
}

// The NetBIOS form of the host name: first label, upper case, at most 15 characters.
std::u16string ComputerName() {
  char host[256] = {};
  // The last byte stays zero because gethostname need not terminate a name it cuts.
  if (gethostname(host, sizeof host - 1) != 0 || !host[0]) return u"LOCALHOST";
  std::string name(host);
  // Without a dot, find gives npos and the first substr keeps the whole name.
  // "database-server-01.lan" becomes "database-server" here.
  name = name.substr(0, name.find('.')).substr(0, 15);
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return zu::ToUtf16(name);
}

// Copies text and its terminator when it fits; returns false when the buffer is too small.
bool CopyOut(const std::u16string& text, LPWSTR buffer, DWORD capacity) {
  // Capacity counts the terminator: "anna" needs 5.
  if (!buffer || capacity < text.size() + 1) return false;
  text.copy(buffer, text.size());
  buffer[text.size()] = u'\0';
  return true;
}

}  // namespace

BOOL GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer) {
  if (!pcbBuffer) return Fail(ERROR_INVALID_PARAMETER);
  const std::u16string name = LinuxUserName();
  const DWORD needed = static_cast<DWORD>(name.size() + 1);
  if (!CopyOut(name, lpBuffer, *pcbBuffer)) {
    *pcbBuffer = needed;
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  *pcbBuffer = needed;
  return TRUE;
}

BOOLEAN GetUserNameExW(EXTENDED_NAME_FORMAT NameFormat, LPWSTR lpNameBuffer, PULONG nSize) {
  if (!nSize) return Fail<BOOLEAN>(ERROR_INVALID_PARAMETER);
  std::u16string name;
  switch (NameFormat) {
    case NameSamCompatible: name = ComputerName() + u"\\" + LinuxUserName(); break;
    case NameFullyQualifiedDN:
    case NameDisplay:
    case NameUniqueId:
    case NameCanonical:
    case NameUserPrincipal:
    case NameCanonicalEx:
    case NameServicePrincipal:
    case NameDnsDomain:
    case NameGivenName:
    case NameSurname: return Fail<BOOLEAN>(ERROR_NONE_MAPPED);
    case NameUnknown: return Fail<BOOLEAN>(ERROR_INVALID_PARAMETER);
  }
  if (name.empty()) return Fail<BOOLEAN>(ERROR_INVALID_PARAMETER);  // a value outside the enumeration
  if (!CopyOut(name, lpNameBuffer, *nSize)) {
    *nSize = static_cast<ULONG>(name.size() + 1);
    return Fail<BOOLEAN>(ERROR_MORE_DATA);
  }
  *nSize = static_cast<ULONG>(name.size());
  return TRUE;
}
