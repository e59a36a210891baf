/*
 * Declares the types, constants and calls of the CryptoAPI certificate stores, so that callers can
 * compile against them.
 */
#pragma once
// Certificate stores: declared; not built yet (each call fails with ERROR_CALL_NOT_IMPLEMENTED).
#include "platform/base/Export.h"
#include "platform/crypt/Hash.h"

using HCERTSTORE = void*;

struct CERT_INFO;  // the decoded certificate; opaque here

// The encoded certificate is the cbCertEncoded bytes at pbCertEncoded; the length is needed
// because the data has no terminator.
struct CERT_CONTEXT {
  DWORD dwCertEncodingType;
  BYTE* pbCertEncoded;
  DWORD cbCertEncoded;
  CERT_INFO* pCertInfo;
  HCERTSTORE hCertStore;
};
using PCERT_CONTEXT = CERT_CONTEXT*;
using PCCERT_CONTEXT = const CERT_CONTEXT*;

// The two encodings use different halves of the DWORD, so they can be combined: together they are
// 0x00010001.
constexpr DWORD X509_ASN_ENCODING = 0x00000001;
constexpr DWORD PKCS_7_ASN_ENCODING = 0x00010000;

// Alternatives, not bits: 3 means replace and is not the sum of the two above.
constexpr DWORD CERT_STORE_ADD_NEW = 1;
constexpr DWORD CERT_STORE_ADD_USE_EXISTING = 2;
constexpr DWORD CERT_STORE_ADD_REPLACE_EXISTING = 3;
constexpr DWORD CERT_STORE_ADD_ALWAYS = 4;

// Store locations for the dwFlags of CertOpenStore; the two CLOSE flags below belong to
// CertCloseStore.
constexpr DWORD CERT_SYSTEM_STORE_CURRENT_USER = 0x00010000;
constexpr DWORD CERT_SYSTEM_STORE_LOCAL_MACHINE = 0x00020000;
constexpr DWORD CERT_CLOSE_STORE_FORCE_FLAG = 0x00000001;
constexpr DWORD CERT_CLOSE_STORE_CHECK_FLAG = 0x00000002;

// Store provider names are small integers in the pointer, as on Windows.
#define CERT_STORE_PROV_MEMORY (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(2)))
// Carries a number in a string pointer, so it may be compared but never read as text.
#define CERT_STORE_PROV_SYSTEM_W (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(10)))
#define CERT_STORE_PROV_SYSTEM CERT_STORE_PROV_SYSTEM_W

ZU_WINAPI HCERTSTORE CertOpenStore(LPCSTR lpszStoreProvider, DWORD dwEncodingType, HCRYPTPROV_LEGACY hCryptProv,
                                   DWORD dwFlags, const void* pvPara);
ZU_WINAPI BOOL CertAddEncodedCertificateToStore(HCERTSTORE hCertStore, DWORD dwCertEncodingType,
                                                const BYTE* pbCertEncoded, DWORD cbCertEncoded,
                                                DWORD dwAddDisposition, PCCERT_CONTEXT* ppCertContext);
ZU_WINAPI BOOL CertDeleteCertificateFromStore(PCCERT_CONTEXT pCertContext);
ZU_WINAPI BOOL CertCloseStore(HCERTSTORE hCertStore, DWORD dwFlags);
