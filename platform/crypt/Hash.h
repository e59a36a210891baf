#pragma once
// CryptoAPI providers and hashes over OpenSSL.
//
// A provider is acquired only as a verification context (CRYPT_VERIFYCONTEXT: no key container, no keys) of type
// PROV_RSA_FULL or PROV_RSA_AES, under the default or a Microsoft provider name. Hashes: MD5 and SHA-1 with either
// type, SHA-256 with PROV_RSA_AES only (as Windows' RSA providers). Reading HP_HASHVAL finishes the hash: more data
// then fails with NTE_BAD_HASH_STATE and the value stays readable. A stale or unknown handle fails with
// NTE_BAD_UID (provider) or NTE_BAD_HASH (hash), never crashes; handles are not reused.
#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

using ALG_ID = UINT;
using HCRYPTPROV = ULONG_PTR;
using HCRYPTKEY = ULONG_PTR;
using HCRYPTHASH = ULONG_PTR;
using HCRYPTPROV_LEGACY = ULONG_PTR;

constexpr DWORD PROV_RSA_FULL = 1;
constexpr DWORD PROV_RSA_AES = 24;

constexpr DWORD CRYPT_VERIFYCONTEXT = 0xF0000000u;
constexpr DWORD CRYPT_NEWKEYSET = 0x00000008;
constexpr DWORD CRYPT_DELETEKEYSET = 0x00000010;
constexpr DWORD CRYPT_MACHINE_KEYSET = 0x00000020;
constexpr DWORD CRYPT_SILENT = 0x00000040;

constexpr ALG_ID CALG_MD5 = 0x00008003;
constexpr ALG_ID CALG_SHA1 = 0x00008004;
constexpr ALG_ID CALG_SHA = CALG_SHA1;
constexpr ALG_ID CALG_SHA_256 = 0x0000800C;

constexpr DWORD HP_ALGID = 0x0001;
constexpr DWORD HP_HASHVAL = 0x0002;
constexpr DWORD HP_HASHSIZE = 0x0004;

constexpr DWORD CRYPT_USERDATA = 1;

ZU_WINAPI BOOL CryptAcquireContextW(HCRYPTPROV* phProv, LPCWSTR szContainer, LPCWSTR szProvider, DWORD dwProvType,
                                    DWORD dwFlags);
// Flags must be 0; with other flags the provider is still released and NTE_BAD_FLAGS reported.
ZU_WINAPI BOOL CryptReleaseContext(HCRYPTPROV hProv, DWORD dwFlags);
ZU_WINAPI BOOL CryptCreateHash(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTKEY hKey, DWORD dwFlags, HCRYPTHASH* phHash);
ZU_WINAPI BOOL CryptHashData(HCRYPTHASH hHash, const BYTE* pbData, DWORD dwDataLen, DWORD dwFlags);
// A null pbData asks for the size (*pdwDataLen, TRUE); a buffer too small gets the size and ERROR_MORE_DATA.
ZU_WINAPI BOOL CryptGetHashParam(HCRYPTHASH hHash, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen, DWORD dwFlags);
ZU_WINAPI BOOL CryptDestroyHash(HCRYPTHASH hHash);
