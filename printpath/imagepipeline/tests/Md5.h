#pragma once
// MD5 sums of codec output, so that a stream that still decodes but whose bytes changed is seen.
#include <openssl/evp.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace ZuImagePipeline::pipetest {

class Md5 {
 public:
  Md5() : m_ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free) { EVP_DigestInit_ex(m_ctx.get(), EVP_md5(), nullptr); }
  void Add(const std::vector<uint8_t>& bytes) { EVP_DigestUpdate(m_ctx.get(), bytes.data(), bytes.size()); }
  // Lower-case hexadecimal, as md5sum prints it; the sum is finished.
  std::string Hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(m_ctx.get(), digest, &n);
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < n; ++i) {
      std::snprintf(two, sizeof two, "%02x", digest[i]);
      hex += two;
    }
    return hex;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> m_ctx;
};

inline std::string Md5Hex(const std::vector<uint8_t>& bytes) {
  Md5 md5;
  md5.Add(bytes);
  return md5.Hex();
}

}  // namespace ZuImagePipeline::pipetest
