/*
 * Checks the hash calls against published digests, then the provider and hash error paths, and
 * lastly the entries that are declared but only fail. Tests on the Provider fixture share its
 * PROV_RSA_FULL context and make their own hashes; the CryptProvider tests acquire contexts
 * themselves because type, flags or release are what they examine. Most cases sit in tables run by
 * a loop. Last error is set to 0xdeadbeef before a checked call, so a stale code cannot pass for a
 * fresh one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/crypt/Crypt.h"

namespace {

// Writes the high half of each byte first, in lower case, to match the digest literals: the byte
// 0xd4 gives "d4", and 16 bytes give 32 characters.
std::string Hex(const BYTE* p, DWORD n) {
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (DWORD i = 0; i < n; ++i) {
    s += kHex[p[i] >> 4];
    s += kHex[p[i] & 15];
  }
  return s;
}

// Holds one verification context for the length of a test. A test must not release prov_ itself,
// because TearDown expects its own release to succeed.
class Provider : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so no test runs on a provider that was
    // not acquired.
    ASSERT_TRUE(CryptAcquireContextW(&prov_, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
  }
  void TearDown() override { EXPECT_TRUE(CryptReleaseContext(prov_, 0)); }

  // Uses EXPECT because gtest's ASSERT macros return void and cannot stand in a function with a
  // result. After a failure the test therefore goes on with whatever h holds, and the later calls
  // report it too. The caller destroys the hash.
  HCRYPTHASH NewHash(ALG_ID alg) {
    HCRYPTHASH h = 0;
    EXPECT_TRUE(CryptCreateHash(prov_, alg, 0, 0, &h)) << std::hex << alg << " error " << GetLastError();
    return h;
  }

  HCRYPTPROV prov_ = 0;
};

// Digest vectors of the MD5 and SHA standards' test suites.
TEST_F(Provider, DigestsMatchTheStandardVectors) {
  struct Case {
    ALG_ID alg;
    std::string input;
    const char* digest;
  } cases[] = {
      {CALG_MD5, "", "d41d8cd98f00b204e9800998ecf8427e"},
      {CALG_MD5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {CALG_MD5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {CALG_SHA1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {CALG_SHA1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
  };
  for (const auto& c : cases) {
    HCRYPTHASH h = NewHash(c.alg);
    // The empty inputs still make this call, with a length of 0 and a non-null pointer; the null
    // pointer case is in DataMayArriveInPieces.
    ASSERT_TRUE(
        CryptHashData(h, reinterpret_cast<const BYTE*>(c.input.data()), static_cast<DWORD>(c.input.size()), 0));
    BYTE value[64];
    // Goes in as the room available and comes back as the digest's length, 16 for MD5 and 20 for
    // SHA-1, so Hex prints only the bytes written.
    DWORD size = sizeof value;
    ASSERT_TRUE(CryptGetHashParam(h, HP_HASHVAL, value, &size, 0));
    EXPECT_EQ(Hex(value, size), c.digest) << c.input;
    EXPECT_TRUE(CryptDestroyHash(h));
  }
}

TEST_F(Provider, DataMayArriveInPieces) {
  HCRYPTHASH h = NewHash(CALG_MD5);
  // The pieces hold 50, 30 and 0 digits. MD5 works in blocks of 64 bytes, so the second piece
  // completes the first block with 14 digits and leaves 16 for the next, which tests the
  // carry-over between calls.
  const char* parts[] = {"12345678901234567890123456789012345678901234567890", "123456789012345678901234567890", ""};
  for (const char* p : parts) ASSERT_TRUE(CryptHashData(h, reinterpret_cast<const BYTE*>(p), std::strlen(p), 0));
  ASSERT_TRUE(CryptHashData(h, nullptr, 0, 0)) << "no data is fine";
  BYTE value[16];
  DWORD size = 16;
  ASSERT_TRUE(CryptGetHashParam(h, HP_HASHVAL, value, &size, 0));
  EXPECT_EQ(Hex(value, size), "57edf4a22be3c955ac49da2e2107b67a");
  CryptDestroyHash(h);
}

TEST_F(Provider, HashParameterSizeRulesTable) {
  // Each row gives the size passed in (room) and the size expected back (sizeAfter). A successful
  // row expects 0xdeadbeef as its error, meaning that the call must leave last error alone.
  struct Case {
    const char* name;
    DWORD param;
    bool withBuffer;
    DWORD room;
    BOOL ok;
    DWORD error;
    DWORD sizeAfter;
  } cases[] = {
      {"value size query", HP_HASHVAL, false, 0, TRUE, 0xdeadbeef, 16},
      {"value size query ignores room", HP_HASHVAL, false, 3, TRUE, 0xdeadbeef, 16},
      {"value buffer too small", HP_HASHVAL, true, 15, FALSE, ERROR_MORE_DATA, 16},
      {"size of the value", HP_HASHSIZE, true, 4, TRUE, 0xdeadbeef, 4},
      {"size buffer too small", HP_HASHSIZE, true, 3, FALSE, ERROR_MORE_DATA, 4},
      {"size query of size", HP_HASHSIZE, false, 0, TRUE, 0xdeadbeef, 4},
      {"algorithm", HP_ALGID, true, 4, TRUE, 0xdeadbeef, 4},
      {"unknown parameter", 99, true, 64, FALSE, static_cast<DWORD>(NTE_BAD_TYPE), 64},
  };
  for (const auto& c : cases) {
    // A fresh hash for each row keeps one row's reading from finishing the hash that the next one
    // uses.
    HCRYPTHASH h = NewHash(CALG_MD5);
    BYTE buf[64] = {};
    // With 15 bytes of room for a 16-byte MD5 value the call must fail and raise size to 16; for
    // the unknown parameter 99 it must leave size at 64.
    DWORD size = c.room;
    SetLastError(0xdeadbeef);
    EXPECT_EQ(CryptGetHashParam(h, c.param, c.withBuffer ? buf : nullptr, &size, 0), c.ok) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
    EXPECT_EQ(size, c.sizeAfter) << c.name;
    if (c.ok && c.param == HP_HASHSIZE && c.withBuffer) {
      // The parameter's value is the digest length, 16, while size reports the 4 bytes of the
      // DWORD that carries it.
      EXPECT_EQ(*reinterpret_cast<DWORD*>(buf), 16u) << c.name;
    }
    // Does not test withBuffer, as the only HP_ALGID row has a buffer. A size query added for it
    // would leave buf zeroed and fail the comparison below.
    if (c.ok && c.param == HP_ALGID) {
      EXPECT_EQ(*reinterpret_cast<ALG_ID*>(buf), CALG_MD5) << c.name;
    }
    // A query or a short buffer does not finish the hash: data may still follow.
    SetLastError(0xdeadbeef);
    EXPECT_TRUE(CryptHashData(h, reinterpret_cast<const BYTE*>("abc"), 3, 0)) << c.name << " " << GetLastError();
    CryptDestroyHash(h);
  }
}

// Reads the value twice with a refused write in between, which shows both that the hash is closed
// to data and that the refusal did not disturb the stored digest.
TEST_F(Provider, ReadingTheValueFinishesTheHash) {
  HCRYPTHASH h = NewHash(CALG_MD5);
  ASSERT_TRUE(CryptHashData(h, reinterpret_cast<const BYTE*>("abc"), 3, 0));
  BYTE first[16];
  DWORD size = 16;
  ASSERT_TRUE(CryptGetHashParam(h, HP_HASHVAL, first, &size, 0));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(CryptHashData(h, reinterpret_cast<const BYTE*>("d"), 1, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_HASH_STATE));
  BYTE second[16];
  // size is still 16 after the first read, so it serves again as the room for the second.
  ASSERT_TRUE(CryptGetHashParam(h, HP_HASHVAL, second, &size, 0));
  EXPECT_EQ(Hex(second, 16), Hex(first, 16)) << "the value stays readable";
  CryptDestroyHash(h);
}

TEST_F(Provider, HashErrorsTable) {
  HCRYPTHASH destroyed = NewHash(CALG_MD5);
  ASSERT_TRUE(CryptDestroyHash(destroyed));
  // Created after the other hash is destroyed: if handle numbers were reused, the "destroyed" rows
  // could reach this live hash and would fail the test.
  HCRYPTHASH live = NewHash(CALG_MD5);
  DWORD size = 16;
  BYTE value[16] = {};
  struct Case {
    const char* name;
    // The lambdas capture by reference and run only in the loop below, in table order, so they
    // share size, value and the live hash.
    std::function<BOOL()> call;
    DWORD error;
  } cases[] = {
      {"destroyed hash: data", [&] { return CryptHashData(destroyed, value, 1, 0); }, DWORD(NTE_BAD_HASH)},
      {"destroyed hash: value", [&] { return CryptGetHashParam(destroyed, HP_HASHVAL, value, &size, 0); },
       DWORD(NTE_BAD_HASH)},
      {"destroyed twice", [&] { return CryptDestroyHash(destroyed); }, DWORD(NTE_BAD_HASH)},
      {"never a hash", [&] { return CryptHashData(0x1234, value, 1, 0); }, DWORD(NTE_BAD_HASH)},
      {"null data with length", [&] { return CryptHashData(live, nullptr, 4, 0); }, ERROR_INVALID_PARAMETER},
      {"bad data flags", [&] { return CryptHashData(live, value, 1, 0x100); }, DWORD(NTE_BAD_FLAGS)},
      {"null size", [&] { return CryptGetHashParam(live, HP_HASHVAL, value, nullptr, 0); }, ERROR_INVALID_PARAMETER},
      {"bad param flags", [&] { return CryptGetHashParam(live, HP_HASHVAL, value, &size, 1); }, DWORD(NTE_BAD_FLAGS)},
  };
  for (const auto& c : cases) {
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(c.call()) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  CryptDestroyHash(live);
}

TEST(CryptProvider, AcquireTable) {
  struct Case {
    const char* name;
    const char16_t* container;
    const char16_t* provider;
    DWORD type;
    DWORD flags;
    DWORD error;  // 0: success
  } cases[] = {
      {"verification context", nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT, 0},
      {"silent verification", nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT | CRYPT_SILENT, 0},
      {"named provider", nullptr, u"Microsoft Enhanced Cryptographic Provider v1.0", PROV_RSA_FULL,
       CRYPT_VERIFYCONTEXT, 0},
      {"unknown provider", nullptr, u"Other Provider", PROV_RSA_FULL, CRYPT_VERIFYCONTEXT, DWORD(NTE_KEYSET_NOT_DEF)},
      {"unknown type", nullptr, nullptr, 999, CRYPT_VERIFYCONTEXT, DWORD(NTE_BAD_PROV_TYPE)},
      {"key container", u"fax", nullptr, PROV_RSA_FULL, 0, DWORD(NTE_BAD_KEYSET)},
      {"default container without verification", nullptr, nullptr, PROV_RSA_FULL, 0, DWORD(NTE_BAD_KEYSET)},
      {"unknown flag", nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT | 0x4000, DWORD(NTE_BAD_FLAGS)},
  };
  for (const auto& c : cases) {
    // Starts non-zero so that the check for 0 after a failure proves that the call cleared the
    // output and did not merely leave it alone.
    HCRYPTPROV prov = 77;
    SetLastError(0xdeadbeef);
    BOOL ok = CryptAcquireContextW(&prov, c.container, c.provider, c.type, c.flags);
    if (c.error == 0) {
      EXPECT_TRUE(ok) << c.name << " " << GetLastError();
      EXPECT_NE(prov, 0u) << c.name;
      EXPECT_TRUE(CryptReleaseContext(prov, 0)) << c.name;
    } else {
      EXPECT_FALSE(ok) << c.name;
      EXPECT_EQ(GetLastError(), c.error) << c.name;
      EXPECT_EQ(prov, 0u) << c.name;
    }
  }
  SetLastError(0xdeadbeef);
  // Stands outside the table because the loop passes the address of prov for every row.
  EXPECT_FALSE(CryptAcquireContextW(nullptr, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Shows that the provider's type decides which algorithms exist: SHA-256 is refused under
// PROV_RSA_FULL and created under PROV_RSA_AES.
TEST(CryptProvider, AlgorithmsByProviderType) {
  struct Case {
    DWORD type;
    ALG_ID alg;
    DWORD error;  // 0: created
  } cases[] = {
      {PROV_RSA_FULL, CALG_MD5, 0},
      {PROV_RSA_FULL, CALG_SHA1, 0},
      {PROV_RSA_FULL, CALG_SHA_256, DWORD(NTE_BAD_ALGID)},
      {PROV_RSA_AES, CALG_SHA_256, 0},
      {PROV_RSA_AES, 0x6610, DWORD(NTE_BAD_ALGID)},
  };
  for (const auto& c : cases) {
    HCRYPTPROV prov = 0;
    ASSERT_TRUE(CryptAcquireContextW(&prov, nullptr, nullptr, c.type, CRYPT_VERIFYCONTEXT));
    // Non-zero for the same reason as prov in AcquireTable: a refused algorithm must set the
    // handle to 0.
    HCRYPTHASH h = 5;
    SetLastError(0xdeadbeef);
    BOOL ok = CryptCreateHash(prov, c.alg, 0, 0, &h);
    EXPECT_EQ(ok, c.error == 0) << std::hex << c.alg << " on " << c.type;
    if (ok) {
      // Exactly the 32 bytes of a SHA-256 value, the longest digest in the table; a row with a
      // longer one needs more room here.
      BYTE value[32];
      DWORD size = sizeof value;
      ASSERT_TRUE(CryptHashData(h, reinterpret_cast<const BYTE*>("abc"), 3, 0));
      ASSERT_TRUE(CryptGetHashParam(h, HP_HASHVAL, value, &size, 0));
      // Only SHA-256 is compared here, since the Provider fixture's context cannot create it; MD5
      // and SHA-1 values are checked in DigestsMatchTheStandardVectors.
      if (c.alg == CALG_SHA_256) {
        EXPECT_EQ(Hex(value, size), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
      }
      CryptDestroyHash(h);
    } else {
      EXPECT_EQ(GetLastError(), c.error);
      EXPECT_EQ(h, 0u);
    }
    CryptReleaseContext(prov, 0);
  }
}

// The order of steps matters: the checks on CryptCreateHash's arguments need a live provider, and
// the release with bad flags then ends it for the checks that follow.
TEST(CryptProvider, ReleaseAndCreateErrors) {
  HCRYPTPROV prov = 0;
  ASSERT_TRUE(CryptAcquireContextW(&prov, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
  HCRYPTHASH h = 0;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(CryptCreateHash(prov, CALG_MD5, 0x42, 0, &h)) << "a plain digest takes no key";
  EXPECT_EQ(GetLastError(), DWORD(NTE_BAD_KEY));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(CryptCreateHash(prov, CALG_MD5, 0, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  SetLastError(0xdeadbeef);
  // Reports failure yet still releases prov, so the next release and the next CryptCreateHash must
  // both see a stale handle and give NTE_BAD_UID.
  EXPECT_FALSE(CryptReleaseContext(prov, 1)) << "non-zero flags";
  EXPECT_EQ(GetLastError(), DWORD(NTE_BAD_FLAGS));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(CryptReleaseContext(prov, 0)) << "released despite the flags";
  EXPECT_EQ(GetLastError(), DWORD(NTE_BAD_UID));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(CryptCreateHash(prov, CALG_MD5, 0, 0, &h));
  EXPECT_EQ(GetLastError(), DWORD(NTE_BAD_UID));
  EXPECT_FALSE(CryptReleaseContext(0, 0));
}

TEST(CryptUnbuilt, DeclaredEntriesFailWithNotImplemented) {
  BYTE cert[4] = {};
  // Only a non-null starting value, never read as a certificate context: finding ctx null
  // afterwards proves that the call cleared it.
  PCCERT_CONTEXT ctx = reinterpret_cast<PCCERT_CONTEXT>(cert);
  DATA_BLOB in{4, cert};
  // Starts with a non-null pointer so that the null check after CryptUnprotectData means
  // something.
  DATA_BLOB out{1, cert};
  struct Case {
    const char* name;
    // Returns true when the call failed and, where the row checks an output, left it null. The
    // call stands to the left of &&, so it runs before its output is examined.
    std::function<bool()> failed;
  } cases[] = {
      {"CryptUnprotectData",
       [&] {
         return !CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out) && out.pbData == nullptr;
       }},
      {"CertOpenStore", [&] { return CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr) == nullptr; }},
      {"CertAddEncodedCertificateToStore",
       [&] {
         return !CertAddEncodedCertificateToStore(nullptr, X509_ASN_ENCODING, cert, 4, CERT_STORE_ADD_NEW, &ctx) &&
                ctx == nullptr;
       }},
      {"CertDeleteCertificateFromStore", [&] { return !CertDeleteCertificateFromStore(nullptr); }},
      {"CertCloseStore", [&] { return !CertCloseStore(nullptr, 0); }},
  };
  for (const auto& c : cases) {
    SetLastError(0xdeadbeef);
    EXPECT_TRUE(c.failed()) << c.name;
    EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED) << c.name;
  }
}

}  // namespace
