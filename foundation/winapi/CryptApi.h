/*
 * Puts the CryptoAPI functions behind an abstract interface, with CCryptApi as the forwarding
 * implementation and g_pCryptApi as the way in. Hashing runs in a fixed order: acquire a provider,
 * create a hash on it, feed data, read the value, then destroy the hash and release the provider.
 * The classes hold no handles, so keeping that order and closing what was opened is up to the
 * caller.
 */
#pragma once
// The CryptoAPI wrapper: data protection, providers and hashes, certificate stores.
#include "platform/crypt/Crypt.h"

namespace ZuWinApi {

class ICryptApi {
 public:
  virtual BOOL CryptUnprotectData(DATA_BLOB* pDataIn, LPWSTR* ppszDataDescr, DATA_BLOB* pOptionalEntropy,
                                  PVOID pvReserved, CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct, DWORD dwFlags,
                                  DATA_BLOB* pDataOut) = 0;
  // With CRYPT_VERIFYCONTEXT in dwFlags no stored key container is used, which is enough for plain
  // hashing; szContainer is then null.
  virtual BOOL CryptAcquireContextW(HCRYPTPROV* phProv, LPCWSTR szContainer, LPCWSTR szProvider, DWORD dwProvType,
                                    DWORD dwFlags) = 0;
  // hKey is zero for unkeyed hashes and matters only for keyed ones such as HMAC.
  virtual BOOL CryptCreateHash(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTKEY hKey, DWORD dwFlags, HCRYPTHASH* phHash) = 0;
  // May be called repeatedly; the pieces are hashed as one continuous input.
  virtual BOOL CryptHashData(HCRYPTHASH hHash, const BYTE* pbData, DWORD dwDataLen, DWORD dwFlags) = 0;
  virtual BOOL CryptGetHashParam(HCRYPTHASH hHash, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen, DWORD dwFlags) = 0;
  virtual BOOL CryptDestroyHash(HCRYPTHASH hHash) = 0;
  // Comes after CryptDestroyHash for the hashes made from this provider; dwFlags must be zero.
  virtual BOOL CryptReleaseContext(HCRYPTPROV hProv, DWORD dwFlags) = 0;
  // lpszStoreProvider is either a string or a small predefined number cast to a pointer, so do not
  // read it as text without checking. It also decides what pvPara means.
  virtual HCERTSTORE CertOpenStore(LPCSTR lpszStoreProvider, DWORD dwEncodingType, HCRYPTPROV_LEGACY hCryptProv,
                                   DWORD dwFlags, const void* pvPara) = 0;
  virtual BOOL CertAddEncodedCertificateToStore(HCERTSTORE hCertStore, DWORD dwCertEncodingType,
                                                const BYTE* pbCertEncoded, DWORD cbCertEncoded,
                                                DWORD dwAddDisposition, PCCERT_CONTEXT* ppCertContext) = 0;
  virtual BOOL CertDeleteCertificateFromStore(PCCERT_CONTEXT pCertContext) = 0;
  virtual BOOL CertCloseStore(HCERTSTORE hCertStore, DWORD dwFlags) = 0;
  // Allows deletion through the interface for implementations made with new, which the static
  // default object is not.
  virtual ~ICryptApi() = default;
};

// Forwards every operation to the layer.
class CCryptApi : public ICryptApi {
 public:
  // Needed for the constinit static instance; a member without constant initialization would break
  // that build.
  constexpr CCryptApi() = default;

  BOOL CryptUnprotectData(DATA_BLOB* pDataIn, LPWSTR* ppszDataDescr, DATA_BLOB* pOptionalEntropy, PVOID pvReserved,
                          CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct, DWORD dwFlags, DATA_BLOB* pDataOut) override;
  BOOL CryptAcquireContextW(HCRYPTPROV* phProv, LPCWSTR szContainer, LPCWSTR szProvider, DWORD dwProvType,
                            DWORD dwFlags) override;
  BOOL CryptCreateHash(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTKEY hKey, DWORD dwFlags, HCRYPTHASH* phHash) override;
  BOOL CryptHashData(HCRYPTHASH hHash, const BYTE* pbData, DWORD dwDataLen, DWORD dwFlags) override;
  BOOL CryptGetHashParam(HCRYPTHASH hHash, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen, DWORD dwFlags) override;
  BOOL CryptDestroyHash(HCRYPTHASH hHash) override;
  BOOL CryptReleaseContext(HCRYPTPROV hProv, DWORD dwFlags) override;
  HCERTSTORE CertOpenStore(LPCSTR lpszStoreProvider, DWORD dwEncodingType, HCRYPTPROV_LEGACY hCryptProv,
                           DWORD dwFlags, const void* pvPara) override;
  BOOL CertAddEncodedCertificateToStore(HCERTSTORE hCertStore, DWORD dwCertEncodingType, const BYTE* pbCertEncoded,
                                        DWORD cbCertEncoded, DWORD dwAddDisposition,
                                        PCCERT_CONTEXT* ppCertContext) override;
  BOOL CertDeleteCertificateFromStore(PCCERT_CONTEXT pCertContext) override;
  BOOL CertCloseStore(HCERTSTORE hCertStore, DWORD dwFlags) override;
};

// Redirecting this affects all callers at once and is not synchronized.
extern ICryptApi* g_pCryptApi;

}  // namespace ZuWinApi
