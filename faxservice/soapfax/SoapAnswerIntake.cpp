/*
 * Checks a device's answer as it arrives, in pieces of any size, and stops at the first breach of
 * a limit. Take collects header bytes one by one until the empty line, EndOfHeader judges the
 * header and chooses the framing, and TakeBody counts and scans the rest. The phase, counters and
 * scanner persist between calls, so Reset must come before each new answer.
 */
#include "faxservice/soapfax/SoapAnswerIntake.h"

#include <cstdlib>

namespace ZuFaxSoap {
namespace {

// Changes ASCII letters only, so header names compare the same in every locale.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The unsigned cast keeps bytes from 0x80 up from counting as negative and being trimmed as
// blanks.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// The size test comes first because the subtraction would wrap around for a string shorter than
// the tail.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

void CSoapAnswerIntake::Reset() {
  m_Phase = Phase::Header;
  m_sHeader.clear();
  m_bChunked = false;
  m_Chunks = ZuIOStack::CChunkedDecoder();
  m_Scan = altova::AttributeScan();
  m_ullBody = 0;
  m_sRefusal.clear();
}

// Returns false in every case, so that callers can record the reason and leave in one statement.
bool CSoapAnswerIntake::Refuse(std::string reason) {
  m_Phase = Phase::Refused;
  m_sRefusal = std::move(reason);
  return false;
}

bool CSoapAnswerIntake::Take(const char* pBytes, size_t cb) {
  size_t i = 0;
  while (m_Phase == Phase::Header && i < cb)
    if (!TakeHeaderByte(pBytes[i++])) return false;
  if (m_Phase == Phase::Refused) return false;
  // One buffer may hold the header's end and the body's start: of 300 bytes with a 180-byte
  // header, the last 120 go to TakeBody.
  return i == cb || TakeBody(pBytes + i, cb - i);
}

bool CSoapAnswerIntake::TakeHeaderByte(char c) {
  // Tested before the byte is stored, so exactly 65536 bytes fit and the next one is refused.
  if (m_sHeader.size() >= kMaxHeaderBytes) return Refuse("the device's answer has a header longer than 64 KiB");
  m_sHeader.push_back(c);
  if (c != '\n') return true;
  // The runtime ends the header at an empty line, with or without its CR.
  if (EndsWith(m_sHeader, "\n\n") || EndsWith(m_sHeader, "\n\r\n")) return EndOfHeader();
  return true;
}

bool CSoapAnswerIntake::EndOfHeader() {
  std::string contentType, transfer;
  std::uint64_t ullLength = 0;
  int status = 0;
  size_t at = 0;
  for (bool first = true; at < m_sHeader.size(); first = false) {
    size_t end = m_sHeader.find('\n', at);
    if (end == std::string::npos) end = m_sHeader.size();
    std::string line = m_sHeader.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (first) {
      if (line.compare(0, 5, "HTTP/") != 0) return Refuse("the device's answer has no HTTP status line");
      const size_t space = line.find(' ');
      // "HTTP/1.1 200 OK" gives 200, as atoi stops at the blank; a line without a blank gives 0.
      status = space == std::string::npos ? 0 : std::atoi(line.c_str() + space + 1);
      continue;
    }
    if (line.empty()) break;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon);
    // A name with a blank in it, such as "Content-Length ", would match none of the names below
    // and its value would go unnoticed.
    if (key.empty() || key.find_first_of(" \t") != std::string::npos)
      return Refuse("the device's answer has a malformed header line");
    const std::string name = Lower(key);
    const std::string value = Trim(line.substr(colon + 1));
    if (name == "content-type") contentType = Lower(value);
    else if (name == "transfer-encoding") transfer = Lower(value);
    else if (name == "content-length") ullLength = std::strtoull(value.c_str(), nullptr, 10);
  }
  // An interim answer: the phase stays Header, so the real header is collected next, with the full
  // size limit again.
  if (status == 100) {
    m_sHeader.clear();
    return true;
  }
  // "text/xml; charset=utf-8" is reduced to "text/xml"; the suffix test also admits
  // "application/soap+xml".
  const std::string media = Trim(contentType.substr(0, contentType.find(';')));
  if (!media.empty() && !EndsWith(media, "xml"))
    return Refuse("the device's answer is not XML (" + media + ")");
  if (!transfer.empty() && transfer != "chunked")
    return Refuse("the device's answer has a transfer coding the client does not read (" + transfer + ")");
  // Refuses early on the declared length. A missing or unreadable length counts as 0 and passes,
  // since TakeBody counts the real bytes.
  if (ullLength > kMaxBodyBytes) return Refuse("the device's answer is longer than 1 MiB");
  m_bChunked = !transfer.empty();
  m_Phase = Phase::Body;
  m_sHeader.clear();
  m_sHeader.shrink_to_fit();
  return true;
}

bool CSoapAnswerIntake::TakeBody(const char* pBytes, size_t cb) {
  auto body = [this](const char* p, size_t n) {
    // For a chunked answer these are decoded bytes, without the framing. Exactly 1048576 pass; one
    // more is refused.
    m_ullBody += n;
    if (m_ullBody > kMaxBodyBytes) return Refuse("the device's answer is longer than 1 MiB");
    if (!m_Scan.Feed(p, n)) return Refuse("an element of the device's answer has more than 256 attributes");
    return true;
  };
  if (!m_bChunked) return body(pBytes, cb);
  size_t consumed = 0;
  const auto code = m_Chunks.Feed(pBytes, cb, consumed, [&](const unsigned char* p, size_t n) {
    return body(reinterpret_cast<const char*>(p), n);
  });
  using Code = ZuIOStack::CChunkedDecoder::Code;
  // Must precede the code check, which could otherwise overwrite the reason already recorded by
  // the body callback.
  if (m_Phase == Phase::Refused) return false;
  if (code != Code::More && code != Code::Done)
    return Refuse(std::string("the device's chunked answer is malformed: ") + ZuIOStack::CChunkedDecoder::CodeText(code));
  return true;
}

}  // namespace ZuFaxSoap
