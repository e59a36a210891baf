#pragma once
// What the SOAP client lets through from a device's answer to the runtime, byte by byte as it arrives: the HTTP
// header up to kMaxHeaderBytes, an XML body (or none) up to kMaxBodyBytes, and no element with more attributes
// than the XML runtime takes. An answer past any of these is refused before the runtime sees the bytes that go
// past it, so that neither the memory nor the time the runtime spends on an answer grows without bound. The
// body is scanned as the runtime reads it: chunked framing decoded, and any other framing (DIME, MIME parts,
// another transfer coding) refused, since markup could hide in it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "deviceio/httpclient/ChunkedDecoder.h"
#include "platform/xml/AttributeScan.h"

namespace ZuFaxSoap {

class CSoapAnswerIntake {
 public:
  static constexpr size_t kMaxHeaderBytes = 64u << 10;
  // The service's answers are a few hundred bytes; its faults carry a line of text.
  static constexpr size_t kMaxBodyBytes = 1u << 20;

  // Ready for the next answer.
  void Reset();
  // The next bytes from the connection; false when the answer is refused (Refusal() says why), and for every
  // later call until Reset.
  bool Take(const char* pBytes, size_t cb);
  const std::string& Refusal() const { return m_sRefusal; }

 private:
  enum class Phase { Header, Body, Refused };
  bool TakeHeaderByte(char c);
  bool EndOfHeader();
  bool TakeBody(const char* pBytes, size_t cb);
  bool Refuse(std::string reason);

  Phase m_Phase = Phase::Header;
  std::string m_sHeader;
  bool m_bChunked = false;
  ZuIOStack::CChunkedDecoder m_Chunks;
  altova::AttributeScan m_Scan;
  std::uint64_t m_ullBody = 0;
  std::string m_sRefusal;
};

}  // namespace ZuFaxSoap
