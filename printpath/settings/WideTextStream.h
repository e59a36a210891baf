#pragma once
// The wide text streams the job settings text is written to and read from: UTF-16 in memory, no locale, no
// wchar_t. The reader keeps the rules of formatted extraction that the text form relies on:
// - a number skips leading white space (line feeds included), takes an optional sign and decimal digits up to
//   the first character that cannot continue it; no digits, or a value that does not fit the target, fail;
// - GetLine takes the rest of the line and consumes its line feed; at the end of the text with nothing taken it
//   fails;
// - reaching the end sets eof, and any read with eof or fail set fails and changes nothing.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base/WinTypes.h"

namespace ZuDovecastBusinessLogicLib {

class CWideOutStream {
 public:
  CWideOutStream& operator<<(std::u16string_view text);
  CWideOutStream& operator<<(WCHAR c);
  CWideOutStream& operator<<(INT value);
  CWideOutStream& operator<<(DWORD value);
  CWideOutStream& operator<<(ULONGLONG value);

  const std::u16string& str() const { return m_wsText; }

 private:
  std::u16string m_wsText;
};

class CWideInStream {
 public:
  explicit CWideInStream(std::u16string text) : m_wsText(std::move(text)) {}

  CWideInStream& operator>>(INT& value);
  CWideInStream& operator>>(DWORD& value);
  CWideInStream& operator>>(ULONGLONG& value);
  CWideInStream& GetLine(std::u16string& line);

  bool fail() const { return m_bFail; }
  bool eof() const { return m_bEof; }
  bool good() const { return !m_bFail && !m_bEof; }
  explicit operator bool() const { return !m_bFail; }
  void SetFail() { m_bFail = true; }

  // Characters not yet read.
  size_t Remaining() const { return m_wsText.size() - m_nPos; }

 private:
  // The value with its sign, or false; |magnitude| may not exceed the limit of the sign.
  bool ReadInteger(ULONGLONG maxPositive, ULONGLONG maxNegative, bool& negative, ULONGLONG& magnitude);

  std::u16string m_wsText;
  size_t m_nPos = 0;
  bool m_bFail = false;
  bool m_bEof = false;
};

}  // namespace ZuDovecastBusinessLogicLib
