/*
 * Finds where an HTTP response header ends while its bytes still arrive in pieces, then takes the
 * whole header apart. The scanner carries nothing but its match state from call to call; the
 * parsing functions keep no state and work on the complete text. The status line is read by
 * position, the lines after it go into a map, and text is converted from code page 1252 to UTF-16.
 */
#include "deviceio/httpclient/HeaderParser.h"

#include "platform/base/CodePage.h"

namespace ZuIOStack {

size_t CHeaderScanner::Feed(const char* pBytes, size_t ulCount) {
  for (size_t i = 0; i < ulCount && m_State != State::Found; ++i) {
    const char c = pBytes[i];
    switch (m_State) {
      case State::None:
      case State::CRLF:
        m_State = c == '\r' ? (m_State == State::None ? State::CR : State::CRLFCR) : State::None;
        break;
      case State::CR:
        // A repeated CR may itself start the terminator, so CR CR LF CR LF is still found.
        m_State = c == '\n' ? State::CRLF : c == '\r' ? State::CR : State::None;
        break;
      case State::CRLFCR:
        if (c == '\n') {
          m_State = State::Found;
          return i + 1;
        }
        m_State = c == '\r' ? State::CR : State::None;
        break;
      case State::Found:
        break;
    }
  }
  return npos;
}

const char* HeaderParseText(HeaderParse code) {
  switch (code) {
    case HeaderParse::Ok: return "ok";
    case HeaderParse::Empty: return "empty header";
    case HeaderParse::BadStatus: return "invalid status line";
    case HeaderParse::NoLineEnd: return "header line without CR LF";
  }
  return "?";
}

HeaderParse ParseStatusLine(std::string_view header, DWORD& ulStatus, std::u16string& wsText) {
  if (header.empty()) return HeaderParse::Empty;
  // The first blank followed by a non-blank, with at least 5 bytes after it.
  size_t start = std::string_view::npos;
  for (size_t i = 0; i + 5 < header.size(); ++i) {
    if (header[i] == ' ' && header[i + 1] != ' ') {
      start = i + 1;
      break;
    }
  }
  if (start == std::string_view::npos) return HeaderParse::BadStatus;
  DWORD ul = 0;
  // The search above left at least five bytes from start on, so these three reads stay inside the
  // header.
  for (size_t i = start; i < start + 3; ++i) {
    if (header[i] < '0' || header[i] > '9') return HeaderParse::BadStatus;
    ul = ul * 10 + static_cast<DWORD>(header[i] - '0');
  }
  if (ul >= kFirstRefusedStatus || header.size() - (start + 3) < 5 - 3) return HeaderParse::BadStatus;
  const size_t end = header.find("\r\n", start);
  if (end == std::string_view::npos) return HeaderParse::NoLineEnd;
  // A missing reason phrase is allowed: in "HTTP/1.1 204" plus CR LF, text and end are both 12 and
  // the phrase is empty. The outputs are written from here on, so a failed parse leaves them
  // untouched.
  size_t text = start + 3;
  if (text < end && header[text] == ' ') ++text;
  ulStatus = ul;
  wsText = zu::Cp1252ToUtf16(header.substr(text, end > text ? end - text : 0));
  return HeaderParse::Ok;
}

std::u16string DecimalText(DWORD ul) {
  const std::string s = std::to_string(ul);
  return std::u16string(s.begin(), s.end());
}

bool ParseHeaderLine(std::string_view line, std::u16string& wsName, std::u16string& wsValue) {
  // The first ": " separates, so a value may contain another one.
  const size_t sep = line.find(": ");
  if (sep == std::string_view::npos) return false;
  const std::string_view name = line.substr(0, sep);
  const std::string_view value = line.substr(sep + 2);
  if (name.size() > kMaxHeaderField || value.size() > kMaxHeaderField) return false;
  wsName = zu::Cp1252ToUtf16(name);
  wsValue = zu::Cp1252ToUtf16(value);
  return true;
}

HeaderParse ParseHeaderLines(std::string_view header, HeaderMap& headers) {
  size_t pos = header.find("\r\n");
  if (pos == std::string_view::npos) return HeaderParse::NoLineEnd;
  pos += 2;
  while (pos < header.size()) {
    const size_t end = header.find("\r\n", pos);
    if (end == std::string_view::npos) return HeaderParse::NoLineEnd;
    // The length counts CR LF, so the empty line ending the header gives 2 and is passed over.
    if (end + 2 - pos >= 3) {
      std::u16string wsName, wsValue;
      if (ParseHeaderLine(header.substr(pos, end - pos), wsName, wsValue)) headers[wsName] = wsValue;
    }
    pos = end + 2;
  }
  return HeaderParse::Ok;
}

}  // namespace ZuIOStack
