/*
 * Decodes a chunked body byte by byte with a state machine whose state lives in the members, so
 * the input may be split between Feed calls at any point. Each chunk runs from its size line
 * through its data to the closing CR LF and back to the next size line; a size of 0 leads to the
 * trailer lines, and an empty line there ends the body. Data goes straight from the input to the
 * sink, while trailers are collected.
 */
#include "deviceio/httpclient/ChunkedDecoder.h"

#include <algorithm>

namespace ZuIOStack {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

const char* CChunkedDecoder::CodeText(Code code) {
  switch (code) {
    case Code::More: return "more";
    case Code::Done: return "done";
    case Code::BadSize: return "chunk size without digits";
    case Code::SizeOverflow: return "chunk size beyond 32 bits";
    case Code::LineTooLong: return "chunk-size or trailer line too long";
    case Code::TooManyTrailers: return "too many trailer lines";
    case Code::BadFraming: return "no CR LF after chunk data";
    case Code::Stopped: return "stopped by the receiver";
  }
  return "?";
}

CChunkedDecoder::Code CChunkedDecoder::Feed(const char* pBytes, size_t ulCount, size_t& consumed, const Sink& sink) {
  size_t i = 0;
  consumed = 0;
  while (i < ulCount) {
    if (m_State == State::Done) break;
    if (m_State == State::Data) {
      // Takes what is there, up to the chunk's rest: with 10 bytes due and 4 at hand, 4 go to the
      // sink and 6 stay due for the next call.
      const size_t ulTake = static_cast<size_t>(std::min<std::uint64_t>(m_ullSize, ulCount - i));
      if (ulTake && sink && !sink(reinterpret_cast<const unsigned char*>(pBytes + i), ulTake)) {
        // The refused bytes are not counted as consumed, and the size still due is unchanged.
        consumed = i;
        return Code::Stopped;
      }
      i += ulTake;
      m_ullSize -= ulTake;
      if (m_ullSize == 0) m_State = State::DataCR;
      continue;
    }
    const char c = pBytes[i++];
    // The limit holds per line, extensions and line ends included, and so also bounds the trailer
    // text held in memory.
    if (m_State != State::DataCR && m_State != State::DataLF && ++m_ulLine > kMaxLine) {
      consumed = i;
      return Code::LineTooLong;
    }
    switch (m_State) {
      case State::Size: {
        const int v = HexValue(c);
        if (v >= 0) {
          // "1A" gives 1, then 1 * 16 + 10 = 26. Checking the limit after each digit keeps the
          // 64-bit value from wrapping, however many digits follow.
          m_ullSize = m_ullSize * 16 + static_cast<unsigned>(v);
          m_bDigits = true;
          if (m_ullSize > 0xFFFFFFFFull) {
            consumed = i;
            return Code::SizeOverflow;
          }
          break;
        }
        if (!m_bDigits) {
          consumed = i;
          return Code::BadSize;
        }
        // The first character that is no hex digit ends the size; the rest of the line is skipped.
        m_State = c == '\r' ? State::SizeLF : State::Extension;
        break;
      }
      case State::Extension:
        if (c == '\r') m_State = State::SizeLF;
        break;
      case State::SizeLF:
        if (c != '\n') {
          m_State = c == '\r' ? State::SizeLF : State::Extension;
          break;
        }
        m_ulLine = 0;
        m_bDigits = false;
        // Adds the announced size before the data has arrived.
        m_ullBody += m_ullSize;
        m_State = m_ullSize ? State::Data : State::Trailer;
        break;
      case State::DataCR:
        if (c != '\r') {
          consumed = i;
          return Code::BadFraming;
        }
        m_State = State::DataLF;
        break;
      case State::DataLF:
        if (c != '\n') {
          consumed = i;
          return Code::BadFraming;
        }
        m_ulLine = 0;
        m_ullSize = 0;
        m_State = State::Size;
        break;
      case State::Trailer:
        if (c == '\r')
          m_State = State::TrailerLF;
        else
          m_sTrailer += c;
        break;
      case State::TrailerLF:
        // A CR without LF belongs to the trailer's text. After a second CR the state stays, since
        // that one may still start the line end.
        if (c != '\n') {
          m_sTrailer += '\r';
          if (c == '\r') break;
          m_sTrailer += c;
          m_State = State::Trailer;
          break;
        }
        m_ulLine = 0;
        if (m_sTrailer.empty()) {
          m_State = State::Done;
          break;
        }
        if (m_Trailers.size() >= kMaxTrailers) {
          consumed = i;
          return Code::TooManyTrailers;
        }
        m_Trailers.push_back(std::move(m_sTrailer));
        m_sTrailer.clear();
        m_State = State::Trailer;
        break;
      case State::Data:
      case State::Done:
        break;
    }
  }
  // Bytes after the end of the body are left unconsumed, so the caller can tell where the body
  // stopped.
  consumed = i;
  return m_State == State::Done ? Code::Done : Code::More;
}

}  // namespace ZuIOStack
