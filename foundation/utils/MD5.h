#pragma once
// MD5 digests (RFC 1321) on the CryptoAPI, and the response value of HTTP Digest authentication (RFC 2617).
#include <string>

#include "platform/crypt/Hash.h"

namespace ZuUtils {

class MD5 {
 public:
  // Ready for Update.
  MD5();
  // DigestCalcResponse: nonce, client nonce, user name, realm, password, quality of protection, digest URI,
  // method (null: "GET") and nonce count (null: "00000001"). The response is the finalized digest (CvtHex);
  // when one of the first seven is null it stays empty. Each input enters in code page 1252 (best fit, else
  // '?'); an input that needs more than 1023 bytes there, or is empty, enters as the empty string.
  MD5(const WCHAR* nonce, const WCHAR* cnonce, const WCHAR* user, const WCHAR* realm, const WCHAR* password,
      const WCHAR* qop, const WCHAR* uri, const WCHAR* method, const WCHAR* nonceCount);
  MD5(const MD5&) = delete;
  MD5& operator=(const MD5&) = delete;
  virtual ~MD5();

  // Starts a new hash (a fresh provider and hash).
  void Reset();
  // Does nothing when there is no hash (the provider could not be acquired).
  void Update(const BYTE* data, UINT length);
  // Reads the value once; later calls keep it. Without a hash nothing is finalized.
  void Finalize();
  // 32 lower-case hexadecimal characters, or empty when not finalized.
  std::string HexDigestA() const;
  std::u16string CvtHex() const;

 private:
  void Release();
  void UpdateText(const std::string& text);

  bool m_bFinalized = false;
  bool m_bDataAdded = false;
  BYTE m_digest[16] = {};
  HCRYPTHASH m_hHash = 0;
  HCRYPTPROV m_hProv = 0;
};

}  // namespace ZuUtils
