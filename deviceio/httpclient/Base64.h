#pragma once
// Base64 of a wide text, one byte per character (its low 8 bits), as the Basic credentials are sent.
#include <cstddef>
#include <new>

namespace ZuCrypt {

template <typename T>
class CBase64 {
 public:
  // Encodes the text (null counts as empty). With line breaks, CR LF follows every 76 output characters, also
  // the last ones; a header value is encoded without them, since a line break would end the header.
  explicit CBase64(const T* pszText, bool bLineBreaks = true) { Encode(pszText, bLineBreaks); }
  CBase64(const CBase64&) = delete;
  CBase64& operator=(const CBase64&) = delete;
  virtual ~CBase64() { delete[] m_pszText; }

  // The encoded text (never null once constructed, unless memory ran out).
  const T* GetText() const { return m_pszText; }
  // Characters allocated, the terminator included.
  size_t GetAllocatedLength() const { return m_nAllocated; }

 private:
  static constexpr size_t kGroupsPerLine = 19;

  void Encode(const T* pszText, bool bLineBreaks) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    size_t n = 0;
    if (pszText)
      while (pszText[n]) ++n;
    const size_t nChars = 4 * ((n + 2) / 3);
    m_nAllocated = nChars + (bLineBreaks ? 2 * (nChars / 76) : 0) + 1;
    m_pszText = new (std::nothrow) T[m_nAllocated];
    if (!m_pszText) {
      m_nAllocated = 0;
      return;
    }
    size_t out = 0;
    size_t groups = 0;
    for (size_t i = 0; i < n; i += 3) {
      const unsigned b0 = static_cast<unsigned>(pszText[i]) & 0xFF;
      const unsigned b1 = i + 1 < n ? static_cast<unsigned>(pszText[i + 1]) & 0xFF : 0;
      const unsigned b2 = i + 2 < n ? static_cast<unsigned>(pszText[i + 2]) & 0xFF : 0;
      const unsigned v = (b0 << 16) | (b1 << 8) | b2;
      m_pszText[out++] = static_cast<T>(kAlphabet[(v >> 18) & 0x3F]);
      m_pszText[out++] = static_cast<T>(kAlphabet[(v >> 12) & 0x3F]);
      m_pszText[out++] = static_cast<T>(i + 1 < n ? kAlphabet[(v >> 6) & 0x3F] : '=');
      m_pszText[out++] = static_cast<T>(i + 2 < n ? kAlphabet[v & 0x3F] : '=');
      if (bLineBreaks && ++groups % kGroupsPerLine == 0) {
        m_pszText[out++] = static_cast<T>('\r');
        m_pszText[out++] = static_cast<T>('\n');
      }
    }
    m_pszText[out] = 0;
  }

  T* m_pszText = nullptr;
  size_t m_nAllocated = 0;
};

}  // namespace ZuCrypt
