/*
 * Converts between the stored request fields and the text used in a request: header lines, the
 * method and the Digest counters. The pointers returned lead into members of the object, so a
 * later change to the same member can invalidate them.
 */
#include "deviceio/httpclient/HTTPNavigateParams.h"

#include "platform/kernel/Time.h"

namespace ZuIOStack {
namespace {

std::u16string Hex(DWORD ul, int iMinDigits) {
  static const char16_t kDigits[] = u"0123456789abcdef";
  std::u16string ws;
  // The loop body runs once even for 0, giving "0"; Hex(26, 8) gives "0000001a".
  do {
    ws.insert(ws.begin(), kDigits[ul & 0xF]);
    ul >>= 4;
  } while (ul);
  while (static_cast<int>(ws.size()) < iMinDigits) ws.insert(ws.begin(), u'0');
  return ws;
}

}  // namespace

LPCWSTR CHTTPNavigateParams::GetExtraHeaders() {
  m_wsExtraHeaders.clear();
  for (const auto& [name, value] : m_ExtraHeaders) m_wsExtraHeaders += name + u": " + value + u"\r\n";
  return m_wsExtraHeaders.c_str();
}

void CHTTPNavigateParams::SetExtraHeaders(LPCWSTR pszHeaders) {
  if (!pszHeaders || !*pszHeaders) {
    m_ExtraHeaders.clear();
    return;
  }
  std::u16string ws(pszHeaders);
  size_t pos = 0;
  for (;;) {
    const size_t colon = ws.find(u':', pos);
    if (colon == std::u16string::npos) return;
    size_t crlf = ws.find(u"\r\n", pos);
    // The last line may lack its CR LF; adding one lets the same code handle it and ends the next
    // search for a colon.
    if (crlf == std::u16string::npos) {
      ws += u"\r\n";
      crlf = ws.size() - 2;
    }
    if (colon > crlf) return;  // a line without ":" ends the parsing
    size_t value = colon + 1;
    while (value + 1 < crlf && ws[value] == u' ') ++value;
    m_ExtraHeaders[ws.substr(pos, colon - pos)] = ws.substr(value, crlf - value);
    pos = crlf + 2;
  }
}

LPCWSTR CHTTPNavigateParams::GetExtraHeader(const std::u16string& wsName) {
  auto it = m_ExtraHeaders.find(wsName);
  return it == m_ExtraHeaders.end() ? nullptr : it->second.c_str();
}

LPCWSTR CHTTPNavigateParams::GetCNonce() {
  // Made once and then kept, so repeated calls give the same value.
  if (m_wsCNonce.empty()) m_wsCNonce = Hex(GetTickCount(), 1);
  return m_wsCNonce.c_str();
}

LPCWSTR CHTTPNavigateParams::IncrNonceCount() {
  ++m_ulNonceCount;
  // Digest writes the nonce count as eight hexadecimal digits.
  m_wsNonceCountText = Hex(m_ulNonceCount, 8);
  return m_wsNonceCountText.c_str();
}

bool CHTTPNavigateParams::GetHTTPMethodText(std::u16string& wsOut) {
  static const char16_t* const kMethods[] = {u"GET ", u"PUT ", u"POST ", u"DELETE ", u"HEAD "};
  // The bound protects the table access below.
  if (m_ulMethod > kHttpHead) return false;
  wsOut = kMethods[m_ulMethod];
  return true;
}

}  // namespace ZuIOStack
