/*
 * Gives the certificate store calls a body that reports the call's name through zu::NotBuilt and
 * returns null or FALSE.
 */
#include "platform/crypt/Cert.h"

#include "platform/base/NotBuilt.h"

using zu::trace::Channel;

HCERTSTORE CertOpenStore(LPCSTR, DWORD, HCRYPTPROV_LEGACY, DWORD, const void*) {
  return zu::NotBuilt<HCERTSTORE>(Channel::Crypt, __func__, nullptr);
}

BOOL CertAddEncodedCertificateToStore(HCERTSTORE, DWORD, const BYTE*, DWORD, DWORD, PCCERT_CONTEXT* ppCertContext) {
  // Cleared first, so a caller that ignores the result does not find an old pointer.
  if (ppCertContext) *ppCertContext = nullptr;
  return zu::NotBuilt(Channel::Crypt, __func__, FALSE);
}

BOOL CertDeleteCertificateFromStore(PCCERT_CONTEXT) {
  return zu::NotBuilt(Channel::Crypt, __func__, FALSE);
}

BOOL CertCloseStore(HCERTSTORE, DWORD) {
  return zu::NotBuilt(Channel::Crypt, __func__, FALSE);
}
