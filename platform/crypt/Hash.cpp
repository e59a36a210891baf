/*
 * Implements the CryptoAPI hash calls over OpenSSL digests. A caller acquires a provider, creates
 * a hash from it, feeds data and reads the value, which ends the feeding. Handles are numbers
 * looked up in two tables under g_mutex, while each hash has its own mutex for its digest state.
 * Failures return FALSE and leave the reason in the last error.
 */
#include "platform/crypt/Hash.h"

#include <openssl/evp.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

namespace {

// Two overloads, so that HRESULT codes and plain DWORD codes can both be passed without a cast at
// the call.
BOOL Fail(HRESULT code) {
  SetLastError(static_cast<DWORD>(code));
  return FALSE;
}
BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

struct Provider {
  DWORD type;
};

struct EvpCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// The fields value and size mean something only once finished is set. The mutex has to be held
// while the digest state is used.
struct Hash {
  ALG_ID alg = 0;
  std::unique_ptr<EVP_MD_CTX, EvpCtxFree> ctx;
  bool finished = false;
  unsigned char value[EVP_MAX_MD_SIZE] = {};
  unsigned int size = 0;
  std::mutex mutex;  // one hash may be fed from several threads in turn
};

// Handles are counters, never addresses, so a stale handle finds nothing.
std::mutex g_mutex;
// Both tables draw from this counter, so a provider handle is never also a hash handle. The first
// one given out is 0x10004.
ULONG_PTR g_next = 0x10000;
std::map<ULONG_PTR, std::shared_ptr<Provider>> g_providers;
std::map<ULONG_PTR, std::shared_ptr<Hash>> g_hashes;

// The caller must hold g_mutex.
ULONG_PTR NextHandle() {
  return g_next += 4;
}

bool KnownProviderName(LPCWSTR name) {
  static const char16_t* const kNames[] = {
      u"Microsoft Base Cryptographic Provider v1.0",
      u"Microsoft Enhanced Cryptographic Provider v1.0",
      u"Microsoft Strong Cryptographic Provider",
      u"Microsoft Enhanced RSA and AES Cryptographic Provider",
  };
  for (const char16_t* known : kNames)
    if (std::u16string_view(known) == std::u16string_view(name)) return true;
  return false;
}

// Null means the algorithm is not offered, which CryptCreateHash reports as NTE_BAD_ALGID. SHA-256
// needs a provider of type PROV_RSA_AES.
const EVP_MD* Digest(ALG_ID alg, DWORD providerType) {
  switch (alg) {
    case CALG_MD5:
      return EVP_md5();
    case CALG_SHA1:
      return EVP_sha1();
    case CALG_SHA_256:
      return providerType == PROV_RSA_AES ? EVP_sha256() : nullptr;
    default:
      return nullptr;
  }
}

// Returns a shared pointer, so the hash stays alive for the caller even if another thread destroys
// the handle meanwhile.
std::shared_ptr<Hash> FindHash(HCRYPTHASH h) {
  std::lock_guard lock(g_mutex);
  auto it = g_hashes.find(h);
  return it == g_hashes.end() ? nullptr : it->second;
}

// Finishes the hash once; later reads give the same value.
bool Finish(Hash& hash) {
  if (hash.finished) return true;
  if (EVP_DigestFinal_ex(hash.ctx.get(), hash.value, &hash.size) != 1) return false;
  hash.finished = true;
  return true;
}

// Reports the needed size in every case, then copies if there is room. A 20-byte SHA-1 value with
// room for 16 sets the length to 20 and fails with ERROR_MORE_DATA; a null buffer only asks for
// the size.
BOOL CopyOut(const void* data, DWORD size, BYTE* pbData, DWORD* pdwDataLen) {
  // Read before the next line overwrites it with the needed size.
  DWORD room = *pdwDataLen;
  *pdwDataLen = size;
  if (!pbData) return TRUE;
  if (room < size) return Fail(ERROR_MORE_DATA);
  std::memcpy(pbData, data, size);
  return TRUE;
}

}  // namespace

BOOL CryptAcquireContextW(HCRYPTPROV* phProv, LPCWSTR szContainer, LPCWSTR szProvider, DWORD dwProvType,
                          DWORD dwFlags) {
  if (!phProv) return Fail(ERROR_INVALID_PARAMETER);
  *phProv = 0;
  if (dwProvType != PROV_RSA_FULL && dwProvType != PROV_RSA_AES) return Fail(NTE_BAD_PROV_TYPE);
  if (szProvider && !KnownProviderName(szProvider)) return Fail(NTE_KEYSET_NOT_DEF);
  constexpr DWORD kKnown =
      CRYPT_VERIFYCONTEXT | CRYPT_NEWKEYSET | CRYPT_DELETEKEYSET | CRYPT_MACHINE_KEYSET | CRYPT_SILENT;
  if (dwFlags & ~kKnown) return Fail(NTE_BAD_FLAGS);
  // Key containers are not kept: only a verification context exists.
  if ((dwFlags & CRYPT_VERIFYCONTEXT) != CRYPT_VERIFYCONTEXT || szContainer) return Fail(NTE_BAD_KEYSET);
  auto provider = std::make_shared<Provider>(Provider{dwProvType});
  std::lock_guard lock(g_mutex);
  HCRYPTPROV h = NextHandle();
  g_providers[h] = std::move(provider);
  *phProv = h;
  return TRUE;
}

BOOL CryptReleaseContext(HCRYPTPROV hProv, DWORD dwFlags) {
  {
    std::lock_guard lock(g_mutex);
    if (g_providers.erase(hProv) == 0) return Fail(NTE_BAD_UID);
  }
  // Checked after the erase, so the provider is released even when the flags make the call fail.
  if (dwFlags != 0) return Fail(NTE_BAD_FLAGS);
  return TRUE;
}

BOOL CryptCreateHash(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTKEY hKey, DWORD dwFlags, HCRYPTHASH* phHash) {
  if (!phHash) return Fail(ERROR_INVALID_PARAMETER);
  *phHash = 0;
  std::shared_ptr<Provider> provider;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_providers.find(hProv);
    if (it == g_providers.end()) return Fail(NTE_BAD_UID);
    // The shared pointer lets the lock go before the OpenSSL work. The hash keeps no link to its
    // provider, so it stays usable after the provider is released.
    provider = it->second;
  }
  const EVP_MD* md = Digest(Algid, provider->type);
  if (!md) return Fail(NTE_BAD_ALGID);
  if (hKey != 0) return Fail(NTE_BAD_KEY);  // plain digests take no key
  if (dwFlags != 0) return Fail(NTE_BAD_FLAGS);
  auto hash = std::make_shared<Hash>();
  hash->alg = Algid;
  hash->ctx.reset(EVP_MD_CTX_new());
  if (!hash->ctx || EVP_DigestInit_ex(hash->ctx.get(), md, nullptr) != 1) return Fail(NTE_NO_MEMORY);
  // The hash enters the table only when fully set up, so no other call can find a half-made one.
  std::lock_guard lock(g_mutex);
  HCRYPTHASH h = NextHandle();
  g_hashes[h] = std::move(hash);
  *phHash = h;
  return TRUE;
}

BOOL CryptHashData(HCRYPTHASH hHash, const BYTE* pbData, DWORD dwDataLen, DWORD dwFlags) {
  auto hash = FindHash(hHash);
  if (!hash) return Fail(NTE_BAD_HASH);
  if (dwFlags & ~CRYPT_USERDATA) return Fail(NTE_BAD_FLAGS);
  // A null pointer with length zero is accepted and adds nothing.
  if (!pbData && dwDataLen) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard lock(hash->mutex);
  // Once the value has been read the digest is final and cannot take more data.
  if (hash->finished) return Fail(NTE_BAD_HASH_STATE);
  if (dwDataLen && EVP_DigestUpdate(hash->ctx.get(), pbData, dwDataLen) != 1) return Fail(NTE_BAD_HASH);
  return TRUE;
}

BOOL CryptGetHashParam(HCRYPTHASH hHash, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen, DWORD dwFlags) {
  auto hash = FindHash(hHash);
  if (!hash) return Fail(NTE_BAD_HASH);
  if (!pdwDataLen) return Fail(ERROR_INVALID_PARAMETER);
  if (dwFlags != 0) return Fail(NTE_BAD_FLAGS);
  std::lock_guard lock(hash->mutex);
  DWORD size = static_cast<DWORD>(EVP_MD_CTX_get_size(hash->ctx.get()));
  switch (dwParam) {
    case HP_ALGID:
      return CopyOut(&hash->alg, sizeof(ALG_ID), pbData, pdwDataLen);
    case HP_HASHSIZE:
      return CopyOut(&size, sizeof(DWORD), pbData, pdwDataLen);
    case HP_HASHVAL:
      // Only a read that can take the value finishes the hash.
      if (pbData && *pdwDataLen >= size && !Finish(*hash)) return Fail(NTE_BAD_HASH);
      // A size query or a short buffer arrives here with the hash unfinished, but CopyOut then
      // returns before it copies, so the unset value is not handed out and more data can still be
      // added.
      return CopyOut(hash->value, size, pbData, pdwDataLen);
    default:
      return Fail(NTE_BAD_TYPE);
  }
}

BOOL CryptDestroyHash(HCRYPTHASH hHash) {
  // Declared before the lock, because locals are destroyed in reverse order: the lock is released
  // first and the hash is dropped after it.
  std::shared_ptr<Hash> dropped;  // freed outside the table lock
  std::lock_guard lock(g_mutex);
  auto it = g_hashes.find(hHash);
  if (it == g_hashes.end()) return Fail(NTE_BAD_HASH);
  dropped = std::move(it->second);
  g_hashes.erase(it);
  return TRUE;
}
