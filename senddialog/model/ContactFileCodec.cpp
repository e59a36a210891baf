#include "senddialog/model/ContactFileCodec.h"

namespace WindowsAddressBook {

std::string EncodeContactFileText(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t unit : text) {
    const unsigned c = unit;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

void CContactFileDecoder::Feed(const char* pBytes, size_t cb, std::u16string& out) {
  for (size_t i = 0; i < cb; ++i) Byte(static_cast<unsigned char>(pBytes[i]), out);
}

void CContactFileDecoder::Finish(std::u16string& out) {
  if (m_need != 0) out += u'\xFFFD';
  m_need = 0;
}

void CContactFileDecoder::Byte(unsigned char b, std::u16string& out) {
  if (m_need != 0) {
    // The second byte of a three- or four-byte form also rules out overlong forms and values past U+10FFFF.
    bool ok = (b & 0xC0) == 0x80;
    if (ok && m_have == 1) {
      if (m_first == 0xE0) ok = b >= 0xA0;
      else if (m_first == 0xF0) ok = b >= 0x90;
      else if (m_first == 0xF4) ok = b <= 0x8F;
    }
    if (!ok) {
      // The broken sequence gives one U+FFFD; this byte starts afresh.
      out += u'\xFFFD';
      m_need = 0;
      Byte(b, out);
      return;
    }
    m_value = (m_value << 6) | (b & 0x3F);
    ++m_have;
    if (--m_need == 0) Complete(out);
    return;
  }
  m_first = b;
  m_have = 1;
  if (b < 0x80) {
    out += static_cast<char16_t>(b);
  } else if (b >= 0xC2 && b <= 0xDF) {
    m_value = b & 0x1F, m_need = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    m_value = b & 0x0F, m_need = 2;
  } else if (b >= 0xF0 && b <= 0xF4) {
    m_value = b & 0x07, m_need = 3;
  } else {
    out += u'\xFFFD';
  }
}

void CContactFileDecoder::Complete(std::u16string& out) {
  if (m_value >= 0x10000) {
    const char32_t v = m_value - 0x10000;
    out += static_cast<char16_t>(0xD800 + (v >> 10));
    out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
  } else {
    // Surrogate halves pass as units: the writer puts a pair as two of them.
    out += static_cast<char16_t>(m_value);
  }
}

}  // namespace WindowsAddressBook
