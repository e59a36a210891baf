/*
 * Writes UTF-16 text and decimal integers into a string and reads them back in order through a
 * single position. The integer reads share ReadInteger, which consumes the characters and reports
 * sign and magnitude; each operator supplies its type's limits and assigns its target only on
 * success. The fail and eof flags carry over from one read to the next, and once either is set,
 * further reads fail.
 */
#include "printpath/settings/WideTextStream.h"

#include <limits>

namespace ZuDovecastBusinessLogicLib {
namespace {

// The "C" locale's white space.
bool IsSpace(WCHAR c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Collects the digits lowest first, then appends them in reverse: 305 is gathered as 5, 0, 3. T
// has to be unsigned, since a negative remainder would not give a digit; 24 places exceed the 20
// digits of the largest 64-bit value.
template <class T>
void AppendDecimal(std::u16string& text, T value) {
  WCHAR digits[24];
  size_t n = 0;
  do {
    digits[n++] = static_cast<WCHAR>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) text += digits[--n];
}

}  // namespace

CWideOutStream& CWideOutStream::operator<<(std::u16string_view text) {
  m_wsText.append(text);
  return *this;
}

CWideOutStream& CWideOutStream::operator<<(WCHAR c) {
  m_wsText += c;
  return *this;
}

CWideOutStream& CWideOutStream::operator<<(INT value) {
  if (value < 0) m_wsText += u'-';
  // Through 64 bits, so that the most negative value has its magnitude.
  AppendDecimal(m_wsText, static_cast<ULONGLONG>(value < 0 ? -static_cast<LONGLONG>(value) : value));
  return *this;
}

CWideOutStream& CWideOutStream::operator<<(DWORD value) {
  AppendDecimal(m_wsText, value);
  return *this;
}

CWideOutStream& CWideOutStream::operator<<(ULONGLONG value) {
  AppendDecimal(m_wsText, value);
  return *this;
}

bool CWideInStream::ReadInteger(ULONGLONG maxPositive, ULONGLONG maxNegative, bool& negative,
                                ULONGLONG& magnitude) {
  if (!good()) {
    m_bFail = true;
    return false;
  }
  while (m_nPos < m_wsText.size() && IsSpace(m_wsText[m_nPos])) ++m_nPos;
  negative = false;
  if (m_nPos < m_wsText.size() && (m_wsText[m_nPos] == u'-' || m_wsText[m_nPos] == u'+'))
    negative = m_wsText[m_nPos++] == u'-';
  const ULONGLONG limit = negative ? maxNegative : maxPositive;
  magnitude = 0;
  bool digits = false;
  bool overflow = false;
  for (; m_nPos < m_wsText.size() && m_wsText[m_nPos] >= u'0' && m_wsText[m_nPos] <= u'9'; ++m_nPos) {
    const ULONGLONG digit = m_wsText[m_nPos] - u'0';
    digits = true;
    // Tests magnitude * 10 + digit against the limit without wrapping. After 214748364, a digit 8
    // exceeds the INT limit 2147483647 because (2147483647 - 8) / 10 is 214748363, but it fits the
    // negative limit 2147483648. The loop runs on after an overflow, so the whole number is
    // consumed.
    if (digit > limit || magnitude > (limit - digit) / 10) overflow = true;
    else magnitude = magnitude * 10 + digit;
  }
  if (m_nPos == m_wsText.size()) m_bEof = true;
  // An unsigned field has a negative limit of 0: "-0" fits it, any other negative value overflows.
  if (!digits || overflow) {
    m_bFail = true;
    return false;
  }
  return true;
}

CWideInStream& CWideInStream::operator>>(INT& value) {
  bool negative = false;
  ULONGLONG magnitude = 0;
  if (ReadInteger(std::numeric_limits<INT>::max(), 1ull + std::numeric_limits<INT>::max(), negative, magnitude))
    value = static_cast<INT>(negative ? -static_cast<LONGLONG>(magnitude) : static_cast<LONGLONG>(magnitude));
  return *this;
}

CWideInStream& CWideInStream::operator>>(DWORD& value) {
  bool negative = false;
  ULONGLONG magnitude = 0;
  if (ReadInteger(std::numeric_limits<DWORD>::max(), 0, negative, magnitude)) value = static_cast<DWORD>(magnitude);
  return *this;
}

CWideInStream& CWideInStream::operator>>(ULONGLONG& value) {
  bool negative = false;
  ULONGLONG magnitude = 0;
  if (ReadInteger(std::numeric_limits<ULONGLONG>::max(), 0, negative, magnitude)) value = magnitude;
  return *this;
}

CWideInStream& CWideInStream::GetLine(std::u16string& line) {
  if (!good()) {
    m_bFail = true;
    return *this;
  }
  const size_t end = m_wsText.find(u'\n', m_nPos);
  // A last line without a line feed is still delivered, with eof set; a text ending in a line feed
  // fails only on the read after it.
  if (end == std::u16string::npos) {
    m_bEof = true;
    if (m_nPos == m_wsText.size()) {
      m_bFail = true;
      return *this;
    }
    line.assign(m_wsText, m_nPos);
    m_nPos = m_wsText.size();
    return *this;
  }
  line.assign(m_wsText, m_nPos, end - m_nPos);
  m_nPos = end + 1;
  return *this;
}

}  // namespace ZuDovecastBusinessLogicLib
