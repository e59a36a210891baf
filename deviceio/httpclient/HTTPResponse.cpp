// Reading a response: the header into a 4096-byte buffer, then the body by its framing (counted, chunked, until
// the device stops), into the content buffers and the caller's content callback.
#include <algorithm>
#include <cstring>
#include <string>

#include "deviceio/httpclient/ChunkedDecoder.h"
#include "deviceio/httpclient/HTTPClient.h"
#include "deviceio/httpclient/HeaderParser.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/ProgressAggregator.h"
#include "platform/base/CodePage.h"
#include "platform/kernel/Time.h"

// Turns the bytes of a response into a status, a header map and a stored body. ReadResponse leads:
// ReadHeader finds the end of the header, ParseHeaderText fills the fields, and one of three
// readers takes the body according to its framing. Each of them calls SetupContentBuffers first,
// which resets the byte count and limit that TakeBody checks before it stores a piece and offers
// it to the callback. Device reads here go through ReadData, which keeps them within the time
// m_Pace allows. SetHeaders and SetContent fill the same state from data handed in.
ZU_LOG_SOURCE_FILE(ZuLogging::Modules::HTTPClientLib);

namespace ZuIOStack {
namespace {

constexpr DWORD kOpenEndedTimeout = 500;
constexpr DWORD kOpenEndedBlock = 4096;
constexpr DWORD kDefaultBufferSize = 4096;
// A length the device announces is trusted only this far ahead of the bytes that came.
constexpr DWORD kMaxAhead = 1024 * 1024;
constexpr DWORD kReadPiece = 65536;

// Only A to Z are folded. The loop stops at the end of the shorter text, so the last test is what
// tells "chunk" from "chunked".
bool EqualsNoCase(const std::u16string& a, const char16_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    const char16_t x = a[i] >= u'A' && a[i] <= u'Z' ? static_cast<char16_t>(a[i] + 32) : a[i];
    const char16_t y = b[i] >= u'A' && b[i] <= u'Z' ? static_cast<char16_t>(b[i] + 32) : b[i];
    if (x != y) return false;
  }
  return i == a.size() && !b[i];
}

// A decimal length of at most 32 bits.
bool ParseLength(const std::u16string& ws, DWORD& ul) {
  // Ten digits hold every 32-bit value and cannot overflow the 64-bit sum, so one comparison at
  // the end is enough: "4294967295" passes, "4294967296" does not. Signs and blanks are refused,
  // and ul is untouched on failure.
  if (ws.empty() || ws.size() > 10) return false;
  unsigned long long ull = 0;
  for (char16_t c : ws) {
    if (c < u'0' || c > u'9') return false;
    ull = ull * 10 + static_cast<unsigned>(c - u'0');
  }
  if (ull > 0xFFFFFFFFull) return false;
  ul = static_cast<DWORD>(ull);
  return true;
}

}  // namespace

HRESULT CHTTPClient::ParseHeaderText(const std::string& sHeader) {
  ZU_LOG_FUNCTION(u"ZuIOStack::CHTTPClient::ParseResponseHeader");
  if (sHeader.empty()) {
    ZU_LOG(ZuLogging::kLogError, u"%s Error_Fail pHeader is null or ulHeaderLen is zero", u"ParseStatusFromHeader");
    return zuLog.SetResult(Error_Fail);
  }
  DWORD ulStatus = 0;
  std::u16string wsText;
  if (ParseStatusLine(sHeader, ulStatus, wsText) != HeaderParse::Ok) {
    ZU_LOG(ZuLogging::kLogError, u"%s Error_Fail invalid header ulStatusLen=%d ulHeaderLen=%d", u"ParseStatusFromHeader",
           0, static_cast<int>(sHeader.size()));
    return zuLog.SetResult(Error_Fail);
  }
  // Parsed into locals first, so a bad header leaves the status and the map as they were. A good
  // one is merged into m_ResponseHeaders, replacing entries of the same name; callers that want a
  // fresh map clear it beforehand.
  HeaderMap headers;
  if (ParseHeaderLines(sHeader, headers) != HeaderParse::Ok) return zuLog.SetResult(Error_Fail);
  m_ulStatusCode = ulStatus;
  m_wsStatusText = wsText;
  for (auto& [name, value] : headers) m_ResponseHeaders[name] = value;
  return 0;
}

// Null just clears the stored header. When parsing fails the raw text stays while the map is
// empty, and authentication is not set up.
void CHTTPClient::SetHeaders(const char* pszRawHeader) {
  m_ResponseHeaders.clear();
  m_sRawHeader.clear();
  if (!pszRawHeader) return;
  m_sRawHeader = pszRawHeader;
  if (FAILED(ParseHeaderText(m_sRawHeader))) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"Failure parsing response headers");
    return;
  }
  SetupAuthentication();
}

// The record needs a non-const pointer, hence the cast. Content-Length is taken from what the
// manager says it holds, not from ulLength, and null bytes leave that header alone. A failure is
// only logged.
void CHTTPClient::SetContent(const unsigned char* pBytes, DWORD ulLength) {
  SContentBuffer record{const_cast<unsigned char*>(pBytes), ulLength, ulLength};
  const DWORD code = m_ContentBufferManager.SetContent(&record);
  if (FAILED(MapContentBufferErrorToHttpClientError(code)))
    ZU_LOG_MODULE(ZuLogging::kLogError, u"CHTTPClient::SetContent - m_ContentBufferManager.SetContent failed!");
  if (pBytes) m_ResponseHeaders[u"Content-Length"] = DecimalText(m_ContentBufferManager.GetContentBufferUsed());
}

HRESULT CHTTPClient::TooSlow() {
  // Error_Timeout alone is ambiguous: for a body without a length, silence means the end. This
  // flag lets ReadContentUntilClose tell a response that ran out of time from one that is
  // complete.
  m_bTooSlow = true;
  ZU_LOG_MODULE(ZuLogging::kLogError,
                m_Pace.InBody() ? u"CHTTPClient::ReadData the body came slower than %d bytes per read time-out (Error_Timeout)"
                                : u"CHTTPClient::ReadData the header did not come whole within the read time-out (Error_Timeout)",
                static_cast<int>(CResponsePace::kBodyBytesPerPeriod));
  return Error_Timeout;
}

// Makes one read and maps its result. Bytes can arrive together with a failure code, for instance
// when the progress asks to stop after a good read, so callers have to look at *pulRead as well as
// at the result.
HRESULT CHTTPClient::ReadData(unsigned char* pBuffer, DWORD ulSize, DWORD* pulRead, ZuUtils::IProgress* pProgress) {
  ZuUtils::CProgressAggregator progress(pProgress, 1);
  *pulRead = 0;
  // The read waits no longer than the response has left.
  const DWORD ulBudget = m_Pace.Budget(GetTickCount());
  if (ulBudget == 0) return TooSlow();
  const DWORD ulTimeout = m_pIDeviceConnection->GetReadTimeout();
  // With 300 ms left and a time-out of 500, the read waits 300 and the 500 is put back straight
  // after, before any return can leave the shorter value on the connection.
  const bool bShortened = ulBudget != CResponsePace::kUnbounded && ulBudget < ulTimeout;
  if (bShortened) m_pIDeviceConnection->SetReadTimeout(ulBudget);
  const HRESULT hr = m_pIDeviceConnection->Read(pBuffer, ulSize, pulRead, &progress);
  if (bShortened) m_pIDeviceConnection->SetReadTimeout(ulTimeout);
  m_Pace.Took(*pulRead, GetTickCount());
  // An empty read is blamed on the pace only if the wait was shortened and nothing of the budget
  // is left; otherwise the ordinary mapping below decides.
  if (bShortened && *pulRead == 0 && m_Pace.Budget(GetTickCount()) == 0) return TooSlow();
  if (hr != 0)
    ZU_LOG_MODULE(ZuLogging::kLogInfo, u"%s m_pIDeviceConnection->Read returned 0x%08X", u"CHTTPClient::ReadData", hr);
  if (*pulRead)
    if (ReadStatusCallback pfn = m_pCurrentParams->GetReadStatusCallback())
      pfn(pBuffer, *pulRead, m_pCurrentParams->GetReadStatusParam());
  const bool bContinue = progress.SetMessage(11);
  if (hr == IOError_Fail) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"CHTTPClient::ReadData m_pIDeviceConnection->Read (IOError_Fail) Error_IO_Read_Fail");
    return Error_IO_Read_Fail;
  }
  // Success with zero bytes becomes a time-out, so a result of 0 from here means that at least one
  // byte came.
  if (hr == IOError_Timeout || (hr == 0 && *pulRead == 0)) return Error_Timeout;
  if (hr == IOError_Cancelled) return Error_Cancelled;
  if (FAILED(hr)) return Error_IO_Read_Fail;
  return bContinue ? 0 : Error_Cancelled;
}

// The buffer may already hold bytes on entry, left over after an interim response, so each turn
// scans first and reads only if the end was not found. On return ulFill can exceed ulHeaderLength;
// the surplus is the start of what follows the header.
HRESULT CHTTPClient::ReadHeader(char* pBuffer, DWORD& ulFill, DWORD& ulHeaderLength, ZuUtils::IProgress* pProgress) {
  CHeaderScanner scanner;
  DWORD ulScanned = 0;
  for (;;) {
    // Only new bytes are fed, and the scanner lives across turns, so the position it returns is
    // relative to this piece: 100 bytes scanned before and an end at 20 make a header of 120.
    const size_t end = scanner.Feed(pBuffer + ulScanned, ulFill - ulScanned);
    if (end != CHeaderScanner::npos) {
      ulHeaderLength = ulScanned + static_cast<DWORD>(end);
      m_sRawHeader.assign(pBuffer, ulHeaderLength);
      return 0;
    }
    ulScanned = ulFill;
    // Tested after the scan, so a header that ends on the buffer's last byte is still accepted. It
    // also keeps the read below from asking for zero bytes.
    if (ulFill == kHeaderBufferSize) {
      ZU_LOG_MODULE(ZuLogging::kLogError, u"CHTTPClient::ReadHeader header larger than %d bytes (Error_IO_Read_Fail)",
                    static_cast<int>(kHeaderBufferSize));
      return Error_IO_Read_Fail;
    }
    DWORD ulRead = 0;
    const HRESULT hr = ReadData(reinterpret_cast<unsigned char*>(pBuffer) + ulFill, kHeaderBufferSize - ulFill,
                                &ulRead, pProgress);
    if (ulRead == 0) {
      if (FAILED(hr)) return hr;
      ZU_LOG_MODULE(ZuLogging::kLogError, u"CHTTPClient::ReadHeader zero bytes read (Error_IO_Read_Fail)");
      return Error_IO_Read_Fail;
    }
    if (FAILED(hr)) return hr;
    ulFill += ulRead;
  }
}

DWORD CHTTPClient::ContentLimit(IHTTPNavigateParams* pParams) {
  const DWORD ul = pParams ? pParams->GetMaxContentLength() : 0;
  return ul ? ul : kDefaultMaxContentLength;
}

// Must precede TakeBody, as it resets the count and sets the limit. Callback mode 1 stores the
// body in chunks of the caller's size; otherwise the buffer starts at the size asked for, cut to
// the limit, and may grow up to it.
HRESULT CHTTPClient::SetupContentBuffers(DWORD ulInitialSize) {
  m_ulBodyBytes = 0;
  m_ulBodyLimit = ContentLimit(m_pCurrentParams);
  const bool bChunks = m_pCurrentParams->GetContentCallbackMode() == 1;
  const DWORD code = bChunks ? m_ContentBufferManager.Initialize(1, m_pCurrentParams->GetContentChunkSize())
                             : m_ContentBufferManager.Initialize(0, std::min(ulInitialSize, m_ulBodyLimit));
  m_ContentBufferManager.SetGrowthCeiling(m_ulBodyLimit);
  return MapContentBufferErrorToHttpClientError(code);
}

HRESULT CHTTPClient::BeyondLimit() {
  ZU_LOG_MODULE(ZuLogging::kLogError, u"CHTTPClient::ReadResponse the body goes beyond its limit of %u bytes (Error_BufferSize)",
                m_ulBodyLimit);
  return Error_BufferSize;
}

// Outside chunk mode the callback sees each piece as it arrives, and the piece also stays stored.
// In chunk mode only full chunks are handed over and leave the store; the remainder waits for
// FlushPartialChunk.
HRESULT CHTTPClient::OfferContent(const SContentBuffer& piece) {
  ReadContentCallback pfn = m_pCurrentParams->GetReadContentCallback();
  if (!pfn) return 0;
  void* pParam = m_pCurrentParams->GetReadContentParam();
  if (m_ContentBufferManager.GetMode() != 1) return piece.ulUsed && !pfn(&piece, pParam) ? Error_Cancelled : 0;
  while (m_ContentBufferManager.IsTopBufferFull()) {
    SContentBuffer chunk;
    m_ContentBufferManager.RemoveContent(&chunk);
    const bool bContinue = pfn(&chunk, pParam);
    // A removed chunk belongs to this function, so it is freed before the callback's answer is
    // acted on.
    m_ContentBufferManager.FreeContentBuffer(&chunk);
    if (!bContinue) return Error_Cancelled;
  }
  return 0;
}

// Hands over what is left in chunk mode, even if it fills no whole chunk. Without a callback
// nothing is removed, and the content stays in the buffers for the caller to fetch.
HRESULT CHTTPClient::FlushPartialChunk() {
  ReadContentCallback pfn = m_pCurrentParams->GetReadContentCallback();
  if (!pfn || m_ContentBufferManager.GetMode() != 1) return 0;
  while (m_ContentBufferManager.GetContentBufferUsed() > 0) {
    SContentBuffer chunk;
    m_ContentBufferManager.RemoveContent(&chunk);
    const bool bContinue = !chunk.ulUsed || pfn(&chunk, m_pCurrentParams->GetReadContentParam());
    m_ContentBufferManager.FreeContentBuffer(&chunk);
    if (!bContinue) return Error_Cancelled;
  }
  return 0;
}

HRESULT CHTTPClient::TakeBody(const unsigned char* pBytes, DWORD ulCount) {
  if (!ulCount) return 0;
  // m_ulBodyBytes never exceeds m_ulBodyLimit, so the subtraction cannot wrap, whereas adding the
  // counts could. With a limit of 1000 and 900 taken, 100 more pass and 101 do not.
  if (ulCount > m_ulBodyLimit - m_ulBodyBytes) return BeyondLimit();
  m_ulBodyBytes += ulCount;
  SContentBuffer piece{const_cast<unsigned char*>(pBytes), ulCount, ulCount};
  const HRESULT hr = MapContentBufferErrorToHttpClientError(m_ContentBufferManager.AddContent(&piece));
  return FAILED(hr) ? hr : OfferContent(piece);
}

HRESULT CHTTPClient::ReadContentNumBytes(DWORD ulCount, ZuUtils::IProgress* pProgress) {
  HRESULT hr = 0;
  DWORD ulDone = 0;
  while (ulDone < ulCount && hr == 0) {
    SContentBuffer piece;
    // For 150000 bytes, if each read comes back full, the pieces are 65536, 65536 and 18928. A
    // short read just leads to another turn, since ulDone counts what really came.
    const DWORD ulPiece = std::min(ulCount - ulDone, kReadPiece);
    if (m_ContentBufferManager.GetEmptyContentBuffer(&piece, ulPiece) != 0) return Error_OutOfMemory;
    DWORD ulRead = 0;
    hr = ReadData(piece.pBuffer, ulPiece, &ulRead, pProgress);
    if (ulRead) {
      // Bytes that came with a failing read are still stored. If storing fails too, its error
      // replaces that of the read.
      const HRESULT hrTake = TakeBody(piece.pBuffer, ulRead);
      if (FAILED(hrTake)) hr = hrTake;
      ulDone += ulRead;
    }
    m_ContentBufferManager.FreeContentBuffer(&piece);
    if (hr == 0 && pProgress && !pProgress->SetMessage(0)) hr = Error_Cancelled;
  }
  // Runs after a failed read as well, so the callback gets the tail that did arrive; the read's
  // error still wins over the flush's.
  const HRESULT hrFlush = FlushPartialChunk();
  return FAILED(hr) ? hr : hrFlush;
}

HRESULT CHTTPClient::ReadContentKnownSize(DWORD ulLength, const char* pLeft, DWORD ulLeft, ZuUtils::IProgress* pProgress) {
  HRESULT hr = SetupContentBuffers(std::min(ulLength, kMaxAhead));
  if (FAILED(hr)) return hr;
  // Can be tested only now, because SetupContentBuffers sets the limit. A body announced as too
  // long is refused before any of it is stored.
  if (ulLength > m_ulBodyLimit) return BeyondLimit();
  const DWORD ulTake = std::min(ulLeft, ulLength);  // bytes beyond the length belong to no one
  hr = TakeBody(reinterpret_cast<const unsigned char*>(pLeft), ulTake);
  if (FAILED(hr)) return hr;
  // The whole body may have come along with the header: with a length of 100 and 130 bytes left,
  // 100 are taken and no read follows. A length of 0 ends here too.
  if (ulTake == ulLength) return FlushPartialChunk();
  hr = ReadContentNumBytes(ulLength - ulTake, pProgress);
  // The length promised more bytes, so silence here is a failure and not the end of the body.
  if (hr == Error_Timeout) {
    ZU_LOG_MODULE(ZuLogging::kLogError,
                  u"CHTTPClient::ReadResponse rs_readContentKnownSize CopyDataToContentBuffer timed out (Error_IO_Read_Fail)");
    hr = Error_IO_Read_Fail;
  }
  return hr;
}

// Without a length or chunks, only silence marks the end: blocks are read under the shorter
// time-out until a round fails, and the cause of that failure decides the result.
HRESULT CHTTPClient::ReadContentUntilClose(const char* pLeft, DWORD ulLeft, ZuUtils::IProgress* pProgress) {
  HRESULT hr = SetupContentBuffers(kDefaultBufferSize);
  if (SUCCEEDED(hr)) hr = TakeBody(reinterpret_cast<const unsigned char*>(pLeft), ulLeft);
  if (FAILED(hr)) return hr;
  const DWORD ulSaved = m_pIDeviceConnection->GetReadTimeout();
  m_pIDeviceConnection->SetReadTimeout(kOpenEndedTimeout);
  do {
    hr = ReadContentNumBytes(kOpenEndedBlock, pProgress);
  } while (hr == 0);
  m_pIDeviceConnection->SetReadTimeout(ulSaved);
  // Has to come before the next test, which would take a body that ran out of its time for a
  // complete one.
  if (hr == Error_Timeout && m_bTooSlow) return Error_IO_Read_Fail;
  if (hr == Error_Timeout) return 0;  // the device stopped sending: the body is complete
  // 1 is a success code to FAILED, so ReadResponse goes on and keeps the bytes that came before
  // the connection broke.
  if (hr == Error_IO_Read_Fail) return 1;
  return hr;
}

// Decodes first what followed the header in the buffer, from ulPosition to ulFill, then refills
// the buffer from its start for each further round until the decoder reports the end.
HRESULT CHTTPClient::ReadContentChunked(char* pBuffer, DWORD ulPosition, DWORD ulFill, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuIOStack::CHTTPClient::ReadContentChunked");
  HRESULT hr = SetupContentBuffers(kDefaultBufferSize);
  if (FAILED(hr)) return zuLog.SetResult(hr);
  CChunkedDecoder decoder;
  HRESULT hrSink = 0;
  // The decoder learns only that it must stop; hrSink keeps the reason, which is returned when the
  // code is Stopped.
  const CChunkedDecoder::Sink sink = [&](const unsigned char* pBytes, size_t ulCount) -> bool {
    hrSink = TakeBody(pBytes, static_cast<DWORD>(ulCount));
    return SUCCEEDED(hrSink);
  };
  for (;;) {
    size_t consumed = 0;
    const CChunkedDecoder::Code code = decoder.Feed(pBuffer + ulPosition, ulFill - ulPosition, consumed, sink);
    if (code == CChunkedDecoder::Code::Done) break;
    if (code == CChunkedDecoder::Code::Stopped) return zuLog.SetResult(hrSink);
    if (code != CChunkedDecoder::Code::More) {
      ZU_LOG(ZuLogging::kLogError, u"%s Error_Fail %S", u"ReadContentChunked", CChunkedDecoder::CodeText(code));
      return zuLog.SetResult(Error_Fail);
    }
    // Passes on what this round decoded before waiting for the device again, so the callback in
    // chunk mode may get chunks that are not full.
    hr = FlushPartialChunk();
    if (FAILED(hr)) return zuLog.SetResult(hr);
    DWORD ulRead = 0;
    // The header's bytes may be overwritten from here on, since m_sRawHeader and the header map
    // hold their own copies.
    ulPosition = ulFill = 0;
    hr = ReadData(reinterpret_cast<unsigned char*>(pBuffer), kHeaderBufferSize, &ulRead, pProgress);
    if (ulRead == 0 && SUCCEEDED(hr)) hr = Error_Timeout;
    if (FAILED(hr)) return zuLog.SetResult(hr == Error_Timeout ? Error_IO_Read_Fail : hr);
    ulFill = ulRead;
  }
  hr = FlushPartialChunk();
  if (FAILED(hr)) return zuLog.SetResult(hr);
  for (const std::string& sLine : decoder.Trailers()) {
    std::u16string wsName, wsValue;
    if (sLine.size() + 2 >= 3 && ParseHeaderLine(sLine, wsName, wsValue)) m_ResponseHeaders[wsName] = wsValue;
    // Inserted before the closing blank line: in "A: 1\r\n\r\n", 8 characters long, position 6
    // lies between the two line ends, so "B: 2" becomes one more header line.
    m_sRawHeader.insert(m_sRawHeader.size() - 2, sLine + "\r\n");
  }
  // Every name the Trailer header announces must now be in the map, or the response fails. For
  // "X,Y" the first turn finds the comma at 1 and checks "X", the second starts at 2, finds no
  // comma and checks "Y" as the last.
  if (LPCWSTR pszTrailer = GetHeaderEntry(u"Trailer")) {
    const std::u16string wsNames(pszTrailer);
    size_t pos = 0;
    for (;;) {
      const size_t comma = wsNames.find(u',', pos);
      const std::u16string wsName = wsNames.substr(pos, comma == std::u16string::npos ? std::u16string::npos : comma - pos);
      if (!GetHeaderEntry(wsName.c_str())) {
        ZU_LOG(ZuLogging::kLogError, u"%s Error_Fail header entry is null", u"ReadContentChunked");
        return zuLog.SetResult(Error_Fail);
      }
      if (comma == std::u16string::npos) break;
      pos = comma + 1;
    }
  }
  ZU_LOG(ZuLogging::kLogInfo, u"ReadContentChunked: Content Size from HTTP response data: %d",
         static_cast<int>(decoder.BodySize()));
  return 0;
}

HRESULT CHTTPClient::ReadResponse(ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuIOStack::CHTTPClient::ReadResponse");
  ZuUtils::CProgressAggregator progress(pProgress, 4);
  char buffer[kHeaderBufferSize];
  DWORD ulFill = 0;
  DWORD ulHeaderLength = 0;
  // The pace holds for this response only, whatever way it ends.
  struct PaceScope {
    CResponsePace& pace;
    ~PaceScope() { pace.Stop(); }
  } paceScope{m_Pace};
  // Cleared for each response, or the slowness of an earlier one would turn a normal end by
  // silence into an error.
  m_bTooSlow = false;
  // Started once ahead of the loop, so interim responses do not start the header's time anew.
  m_Pace.StartHeader(m_pIDeviceConnection->GetReadTimeout(), GetTickCount());
  // Turns again only after a status of 100. Each turn drops the headers and content of the one
  // before, so nothing of an interim response shows in the final result.
  for (;;) {
    m_ResponseHeaders.clear();
    m_sRawHeader.clear();
    m_ContentBufferManager.CleanUp();
    if (!progress.SetMessage(11)) return zuLog.SetResult(Error_Cancelled);
    HRESULT hr = ReadHeader(buffer, ulFill, ulHeaderLength, &progress);
    if (hr == Error_Timeout) {
      ZU_LOG(ZuLogging::kLogError, u"CHTTPClient::ReadResponse ReadHeader failed (Error_Timeout=>Error_IO_Read_Fail)");
      hr = Error_IO_Read_Fail;
    }
    if (FAILED(hr)) return zuLog.SetResult(hr);
    if (!progress.NextStep(11)) return zuLog.SetResult(Error_Cancelled);
    if (FAILED(ParseHeaderText(m_sRawHeader))) {
      ZU_LOG(ZuLogging::kLogError, u"CHTTPClient::ReadResponse ParseResponseHeader failed (Error_IO_Read_Fail)");
      return zuLog.SetResult(Error_IO_Read_Fail);
    }
    if (m_ulStatusCode != 100) break;
    // What came after the interim response is the start of the real one.
    std::memmove(buffer, buffer + ulHeaderLength, ulFill - ulHeaderLength);
    // With 300 bytes in the buffer and an interim header of 25, 275 now stand at the front, and
    // ReadHeader scans them before it reads more.
    ulFill -= ulHeaderLength;
  }
  m_Pace.StartBody(GetTickCount());
  const char* pLeft = buffer + ulHeaderLength;
  const DWORD ulLeft = ulFill - ulHeaderLength;
  // Read through only before the body is taken; afterwards just its being null counts, as the sign
  // that the device gave no length.
  LPCWSTR pszLength = GetHeaderEntry(u"Content-Length");
  HRESULT hr = 0;
  // Bodies are read for statuses up to 200 and for 401. For others, such as 302 or 404, the header
  // is all that is taken and hr stays 0.
  if (m_ulStatusCode <= 200 || m_ulStatusCode == 401) {
    LPCWSTR pszEncoding = GetHeaderEntry(u"Transfer-Encoding");
    const bool bChunked = pszEncoding && EqualsNoCase(pszEncoding, u"chunked");
    // The method matters because an answer to HEAD may state a length and yet have no body, so
    // waiting for one would end in a time-out. An answer to PUT with neither length nor chunks is
    // not waited for either.
    const DWORD ulMethod = m_pCurrentParams->GetHTTPRequestMethod();
    DWORD ulLength = 0;
    // Chunked framing goes first: Content-Length is then not even parsed, so a bad number there
    // does no harm.
    if (!bChunked && pszLength && !ParseLength(pszLength, ulLength)) {
      ZU_LOG(ZuLogging::kLogError, u"CHTTPClient::ReadResponse Content-Length is no number (Error_IO_Read_Fail)");
      return zuLog.SetResult(Error_IO_Read_Fail);
    }
    if (bChunked)
      hr = ReadContentChunked(buffer, ulHeaderLength, ulFill, &progress);
    else if (pszLength)
      hr = ulMethod == kHttpHead ? 0 : ReadContentKnownSize(ulLength, pLeft, ulLeft, &progress);
    else if (ulMethod != kHttpPut)
      hr = ReadContentUntilClose(pLeft, ulLeft, &progress);
  }
  if (FAILED(hr)) return zuLog.SetResult(hr);
  // Gives the caller a length where the device sent none. In chunk mode with a callback the
  // buffers have been emptied by then, and no entry is made.
  if (!pszLength && m_ContentBufferManager.GetContentBufferUsed() > 0)
    m_ResponseHeaders[u"Content-Length"] = DecimalText(m_ContentBufferManager.GetContentBufferUsed());
  if (!progress.NextStep(11)) return zuLog.SetResult(Error_Cancelled);
  // Done before returning, because Exchange looks at the authentication scheme next to decide on a
  // second try.
  if (m_ulStatusCode == 401) SetupAuthentication();
  return zuLog.SetResult(hr);
}

}  // namespace ZuIOStack
