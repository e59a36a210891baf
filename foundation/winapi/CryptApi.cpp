/*
 * Hands data protection, hashing and certificate store calls from the ICryptApi interface to the
 * global functions of the same names. Callers reach the static CCryptApi through g_pCryptApi, and
 * results and output parameters pass through untouched.
 */
#include "foundation/winapi/CryptApi.h"

#include "foundation/winapi/StaticInstance.h"

namespace ZuWinApi {
namespace {

constinit detail::StaticInstance<CCryptApi> s_instance;

}  // namespace

// Ready before any dynamic initializer runs, so globals elsewhere may use it in their
// constructors.
constinit ICryptApi* g_pCryptApi = &s_instance.object;

// On success the layer allocates pDataOut->pbData; the caller frees it with LocalFree, and should
// wipe the plain data first.
BOOL CCryptApi::CryptUnprotectData(DATA_BLOB* pDataIn, LPWSTR* ppszDataDescr, DATA_BLOB* pOptionalEntropy,
                                   PVOID pvReserved, CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct, DWORD dwFlags,
                                   DATA_BLOB* pDataOut) {
  return ::CryptUnprotectData(pDataIn, ppszDataDescr, pOptionalEntropy, pvReserved, pPromptStruct, dwFlags, pDataOut);
}
BOOL CCryptApi::CryptAcquireContextW(HCRYPTPROV* phProv, LPCWSTR szContainer, LPCWSTR szProvider, DWORD dwProvType,
                                     DWORD dwFlags) {
  return ::CryptAcquireContextW(phProv, szContainer, szProvider, dwProvType, dwFlags);
}
BOOL CCryptApi::CryptCreateHash(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTKEY hKey, DWORD dwFlags, HCRYPTHASH* phHash) {
  return ::CryptCreateHash(hProv, Algid, hKey, dwFlags, phHash);
}
BOOL CCryptApi::CryptHashData(HCRYPTHASH hHash, const BYTE* pbData, DWORD dwDataLen, DWORD dwFlags) {
  return ::CryptHashData(hHash, pbData, dwDataLen, dwFlags);
}
// Reading the hash value finishes the hash, so later CryptHashData calls on the same handle fail.
// A null pbData asks only for the size, returned in *pdwDataLen.
BOOL CCryptApi::CryptGetHashParam(HCRYPTHASH hHash, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen, DWORD dwFlags) {
  return ::CryptGetHashParam(hHash, dwParam, pbData, pdwDataLen, dwFlags);
}
BOOL CCryptApi::CryptDestroyHash(HCRYPTHASH hHash) {
  return ::CryptDestroyHash(hHash);
}
BOOL CCryptApi::CryptReleaseContext(HCRYPTPROV hProv, DWORD dwFlags) {
  return ::CryptReleaseContext(hProv, dwFlags);
}
HCERTSTORE CCryptApi::CertOpenStore(LPCSTR lpszStoreProvider, DWORD dwEncodingType, HCRYPTPROV_LEGACY hCryptProv,
                                    DWORD dwFlags, const void* pvPara) {
  return ::CertOpenStore(lpszStoreProvider, dwEncodingType, hCryptProv, dwFlags, pvPara);
}
// ppCertContext may be null when the caller does not need the added certificate; a context
// returned through it must be freed.
BOOL CCryptApi::CertAddEncodedCertificateToStore(HCERTSTORE hCertStore, DWORD dwCertEncodingType,
                                                 const BYTE* pbCertEncoded, DWORD cbCertEncoded,
                                                 DWORD dwAddDisposition, PCCERT_CONTEXT* ppCertContext) {
  return ::CertAddEncodedCertificateToStore(hCertStore, dwCertEncodingType, pbCertEncoded, cbCertEncoded,
                                            dwAddDisposition, ppCertContext);
}
// Frees the context even when the deletion fails, so the caller must not use or free pCertContext
// afterwards. Duplicate the context first if it is still needed.
BOOL CCryptApi::CertDeleteCertificateFromStore(PCCERT_CONTEXT pCertContext) {
  return ::CertDeleteCertificateFromStore(pCertContext);
}
BOOL CCryptApi::CertCloseStore(HCERTSTORE hCertStore, DWORD dwFlags) {
  return ::CertCloseStore(hCertStore, dwFlags);
}

}  // namespace ZuWinApi
