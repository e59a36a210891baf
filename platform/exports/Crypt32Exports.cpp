// What "Crypt32.dll" answers to GetProcAddress.
#include "platform/crypt/Cert.h"
#include "platform/crypt/Protect.h"
#include "platform/exports/Tables.h"

namespace zu::module {

const ExportTable& Crypt32Exports() {
  static const Export entries[] = {
      // Certificate stores and protected data.
      ZU_EXPORT(CertAddEncodedCertificateToStore),
      ZU_EXPORT(CertCloseStore),
      ZU_EXPORT(CertDeleteCertificateFromStore),
      ZU_EXPORT(CertOpenStore),
      ZU_EXPORT(CryptUnprotectData),
  };
  static const ExportTable table = {entries, sizeof(entries) / sizeof(entries[0])};
  return table;
}

}  // namespace zu::module
