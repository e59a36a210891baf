// What "Advapi32.dll" answers to GetProcAddress.
#include "platform/advapi/AdvApi.h"
#include "platform/crypt/Hash.h"
#include "platform/exports/Tables.h"
#include "platform/registry/Registry.h"
#include "platform/user/UserName.h"

namespace zu::module {

// kModules lists this function under "advapi32.dll" and keeps only its address, so the table is
// not touched until someone calls it. Being local statics, both objects are ready on the first
// call even if that comes from another file's static initialiser.
const ExportTable& Advapi32Exports() {
  // Must be static because the returned table points into it. Names are sorted within a group but
  // not across groups (RegSetValueExW comes before GetUserNameW), so a search may not assume that
  // the whole array is ordered.
  static const Export entries[] = {
      // Registry.
      ZU_EXPORT(RegCloseKey),
      ZU_EXPORT(RegCreateKeyExW),
      ZU_EXPORT(RegDeleteKeyW),
      ZU_EXPORT(RegDeleteTreeW),
      ZU_EXPORT(RegDeleteValueW),
      ZU_EXPORT(RegEnumKeyExW),
      ZU_EXPORT(RegEnumValueW),
      ZU_EXPORT(RegFlushKey),
      ZU_EXPORT(RegGetValueW),
      ZU_EXPORT(RegOpenCurrentUser),
      ZU_EXPORT(RegOpenKeyExW),
      ZU_EXPORT(RegQueryInfoKeyW),
      ZU_EXPORT(RegQueryValueExW),
      ZU_EXPORT(RegSetValueExW),
      // Accounts.
      ZU_EXPORT(GetUserNameW),
      // Services.
      ZU_EXPORT(ChangeServiceConfigW),
      ZU_EXPORT(CloseServiceHandle),
      ZU_EXPORT(ControlService),
      ZU_EXPORT(OpenSCManagerW),
      ZU_EXPORT(OpenServiceW),
      ZU_EXPORT(QueryServiceConfigW),
      ZU_EXPORT(QueryServiceStatus),
      ZU_EXPORT(StartServiceW),
      // Security identifiers, descriptors and access lists.
      ZU_EXPORT(AllocateAndInitializeSid),
      ZU_EXPORT(ConvertStringSecurityDescriptorToSecurityDescriptorW),
      ZU_EXPORT(FreeSid),
      ZU_EXPORT(InitializeSecurityDescriptor),
      ZU_EXPORT(SetEntriesInAclW),
      ZU_EXPORT(SetSecurityDescriptorDacl),
      // Tokens, privileges, impersonation.
      ZU_EXPORT(AdjustTokenPrivileges),
      ZU_EXPORT(CheckTokenMembership),
      ZU_EXPORT(CreateProcessAsUserW),
      ZU_EXPORT(DuplicateToken),
      ZU_EXPORT(ImpersonateLoggedOnUser),
      ZU_EXPORT(LookupPrivilegeValueW),
      ZU_EXPORT(OpenProcessToken),
      ZU_EXPORT(RevertToSelf),
      // The event log.
      ZU_EXPORT(BackupEventLogW),
      ZU_EXPORT(CloseEventLog),
      ZU_EXPORT(OpenEventLogW),
      // Hashes.
      ZU_EXPORT(CryptAcquireContextW),
      ZU_EXPORT(CryptCreateHash),
      ZU_EXPORT(CryptDestroyHash),
      ZU_EXPORT(CryptGetHashParam),
      ZU_EXPORT(CryptHashData),
      ZU_EXPORT(CryptReleaseContext),
  };
  // The count follows the array, now 46 entries, so a new export needs only its line above and a
  // header that declares the function.
  static const ExportTable table = {entries, sizeof(entries) / sizeof(entries[0])};
  return table;
}

}  // namespace zu::module
