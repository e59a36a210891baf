/*
 * Feeds bytes to a CryptoAPI MD5 hash and renders the 16-byte digest as hexadecimal text. An
 * object goes through Reset, any number of updates, Finalize and then the text methods; the long
 * constructor runs that cycle three times on the same object. If no provider or hash can be
 * created the handles stay 0, updates and Finalize do nothing, and the text is empty.
 */
#include "foundation/utils/MD5.h"

#include "platform/base/CodePage.h"

namespace ZuUtils {

namespace {

constexpr int kConvertBytes = 1024;  // including the terminator
constexpr UINT kCodePage = 1252;

// The input in code page 1252, or empty when it is null, empty or too long for the buffer.
std::string ToCp1252(const WCHAR* text) {
  if (!text) return {};
  char buffer[kConvertBytes];
  int n = WideCharToMultiByte(kCodePage, 0, text, -1, buffer, kConvertBytes, nullptr, nullptr);
  // The count includes the terminating zero, so "abc" gives 4 and three bytes are kept. 0 reports
  // a failure, such as a full buffer, and 1 means there was only the terminator.
  if (n <= 1) return {};
  return std::string(buffer, static_cast<std::size_t>(n - 1));
}

}  // namespace

MD5::MD5() {
  Reset();
}

MD5::MD5(const WCHAR* nonce, const WCHAR* cnonce, const WCHAR* user, const WCHAR* realm, const WCHAR* password,
         const WCHAR* qop, const WCHAR* uri, const WCHAR* method, const WCHAR* nonceCount) {
  Reset();
  if (!nonce || !cnonce || !user || !realm || !password || !qop || !uri) return;
  const std::string sNonce = ToCp1252(nonce);
  const std::string sCnonce = ToCp1252(cnonce);
  const std::string sUser = ToCp1252(user);
  const std::string sRealm = ToCp1252(realm);
  const std::string sPassword = ToCp1252(password);
  const std::string sQop = ToCp1252(qop);
  const std::string sUri = ToCp1252(uri);
  const std::string sMethod = ToCp1252(method ? method : u"GET");
  const std::string sCount = ToCp1252(nonceCount ? nonceCount : u"00000001");

  UpdateText(sUser + ":" + sRealm + ":" + sPassword);
  Finalize();
  const std::string ha1 = HexDigestA();

  Reset();
  UpdateText(sMethod + ":" + sUri);
  Finalize();
  const std::string ha2 = HexDigestA();

  Reset();
  UpdateText(ha1 + ":" + sNonce + ":");
  // With an empty qop the digest covers just ha1, the nonce and ha2, which is the older form
  // without count and client nonce.
  if (!sQop.empty()) UpdateText(sCount + ":" + sCnonce + ":" + sQop + ":");
  UpdateText(ha2);
  Finalize();
}

MD5::~MD5() {
  Release();
}

void MD5::Release() {
  // The hash lives inside the provider, so it is destroyed first. Zeroed handles let Reset and the
  // destructor call this repeatedly.
  if (m_hHash) CryptDestroyHash(m_hHash);
  if (m_hProv) CryptReleaseContext(m_hProv, 0);
  m_hHash = 0;
  m_hProv = 0;
}

void MD5::Reset() {
  m_bFinalized = false;
  m_bDataAdded = false;
  Release();
  if (CryptAcquireContextW(&m_hProv, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
    if (!CryptCreateHash(m_hProv, CALG_MD5, 0, 0, &m_hHash)) m_hHash = 0;
  } else {
    m_hProv = 0;
  }
}

void MD5::Update(const BYTE* data, UINT length) {
  if (!m_hHash) return;
  if (CryptHashData(m_hHash, data, length, 0)) m_bDataAdded = true;
}

void MD5::UpdateText(const std::string& text) {
  Update(reinterpret_cast<const BYTE*>(text.data()), static_cast<UINT>(text.size()));
}

void MD5::Finalize() {
  if (m_bFinalized) return;
  DWORD size = sizeof m_digest;
  // Once its value has been read, a CryptoAPI hash takes no more data; further input needs a
  // Reset.
  if (m_hHash && CryptGetHashParam(m_hHash, HP_HASHVAL, m_digest, &size, 0)) m_bFinalized = true;
}

std::string MD5::HexDigestA() const {
  if (!m_bFinalized) return {};
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * sizeof m_digest);
  for (BYTE b : m_digest) {
    out += kHex[b >> 4];
    out += kHex[b & 0x0F];
  }
  return out;
}

std::u16string MD5::CvtHex() const {
  std::string narrow = HexDigestA();
  return std::u16string(narrow.begin(), narrow.end());
}

}  // namespace ZuUtils
