#pragma once
// Decoder of a chunked body, fed with whatever the connection delivers and resumable at any byte: chunk-size
// lines (a hexadecimal size, an extension after it ignored), the data of each chunk handed to a sink, the CR LF
// after it, and after the last chunk the trailer lines up to the empty line.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ZuIOStack {

class CChunkedDecoder {
 public:
  // Longest chunk-size or trailer line, CR LF included.
  static constexpr size_t kMaxLine = 4096;
  // Most trailer lines kept; a peer sending more is refused rather than held without bound.
  static constexpr size_t kMaxTrailers = 64;

  enum class State {
    Size,         // hexadecimal digits of the size
    Extension,    // after the digits, up to CR
    SizeLF,       // the LF of the size line
    Data,         // bytes of the chunk still to come
    DataCR,       // the CR after the data
    DataLF,       // the LF after the data
    Trailer,      // a trailer line (or the empty line that ends the body), up to CR
    TrailerLF,    // the LF of a trailer line
    Done,         // the empty line after the last chunk was read
  };
  enum class Code {
    More,          // every byte taken; the body goes on
    Done,          // the body ended; `consumed` tells where in this piece
    BadSize,       // a size line without hexadecimal digits
    SizeOverflow,  // a size beyond 32 bits
    LineTooLong,   // a size or trailer line longer than kMaxLine
    TooManyTrailers,  // more than kMaxTrailers trailer lines
    BadFraming,    // no CR LF after the data of a chunk
    Stopped,       // the sink refused the bytes
  };
  static const char* CodeText(Code code);

  // Receives each piece of chunk data; false stops the decoding.
  using Sink = std::function<bool(const unsigned char* pBytes, size_t ulCount)>;

  Code Feed(const char* pBytes, size_t ulCount, size_t& consumed, const Sink& sink);

  State GetState() const { return m_State; }
  // The trailer lines without their CR LF, in order.
  const std::vector<std::string>& Trailers() const { return m_Trailers; }
  // Sum of the chunk sizes so far.
  std::uint64_t BodySize() const { return m_ullBody; }

 private:
  State m_State = State::Size;
  std::uint64_t m_ullSize = 0;  // size being read, then bytes left in the chunk
  size_t m_ulLine = 0;          // bytes of the current line so far
  bool m_bDigits = false;
  std::string m_sTrailer;
  std::vector<std::string> m_Trailers;
  std::uint64_t m_ullBody = 0;
};

}  // namespace ZuIOStack
