// HTTP requests: opening, headers, the send that returns at the response header, the body read piece by piece.
#include <curl/curl.h>

#include <cstring>

#include "platform/base/CodePage.h"
#include "platform/base/Utf.h"
#include "platform/wininet/Internal.h"

using namespace zu::wininet;

namespace {

// Body bytes held before libcurl is paused: the caller reads the rest as it goes.
constexpr size_t kPendingLimit = 64 * 1024;

// Held as a function-local static in StartTransfer, so libcurl's global set-up runs once, before
// the first handle is made, even when two threads send at the same time.
struct CurlInit {
  CurlInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// Checks verbs and header names, which go into the request as they are: a space or line break in
// one would change the request's structure. The range test comes first because strchr also finds
// the terminating zero.
bool IsToken(std::string_view name) {
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (c <= 0x20 || c >= 0x7f || std::strchr("()<>@,;:\\\"/[]?={}", c)) return false;
  return true;
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

// Percent-encodes what may not stand in a URL as it is; the rest of the object name is the caller's.
std::string UrlPath(std::u16string_view object) {
  std::string utf8 = zu::ToUtf8(object);
  // The name follows host and port directly, so a slash must stand between them. An existing % is
  // left alone below: "a b%20c" becomes "/a%20b%20c", and é becomes %C3%A9 from its two UTF-8
  // bytes.
  if (utf8.empty() || utf8[0] != '/') utf8.insert(utf8.begin(), '/');
  std::string out;
  static const char hex[] = "0123456789ABCDEF";
  for (unsigned char c : utf8) {
    if (c <= 0x20 || c >= 0x7f || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' ||
        c == '{' || c == '|' || c == '}') {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Adds the header lines of `text` by WinINet's modifier rules; false with the last error for a malformed line.
bool AddHeaders(HeaderList& list, std::string_view text, DWORD modifiers) {
  constexpr DWORD kAddIfNew = 0x10000000;
  constexpr DWORD kHeaderExists = 12155;  // ERROR_HTTP_HEADER_ALREADY_EXISTS
  size_t at = 0;
  bool any = false;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end;
    while (at < text.size() && (text[at] == '\r' || text[at] == '\n')) ++at;
    // Blank lines are skipped without counting as a header, so a text of nothing but line breaks
    // ends in ERROR_INVALID_PARAMETER.
    if (Trim(line).empty()) continue;
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return Fail(ERROR_HTTP_INVALID_HEADER, false);
    std::string name = Trim(line.substr(0, colon));
    std::string value = Trim(line.substr(colon + 1));
    if (!IsToken(name)) return Fail(ERROR_HTTP_INVALID_HEADER, false);
    for (unsigned char c : value)
      if ((c < 0x20 && c != '\t') || c == 0x7f) return Fail(ERROR_HTTP_INVALID_HEADER, false);
    // Finds the first header of that name, whatever its case. The modifiers below act on this one
    // only, and are tried in a fixed order, so add-if-new wins over the rest.
    auto it = list.begin();
    while (it != list.end() && !SameName(it->first, name)) ++it;
    any = true;
    if (it == list.end()) {
      // Replacing with an empty value means removal, and here there is nothing to remove. That
      // counts as success.
      if ((modifiers & HTTP_ADDREQ_FLAG_REPLACE) && !(modifiers & HTTP_ADDREQ_FLAG_ADD) && value.empty()) continue;
      list.emplace_back(std::move(name), std::move(value));
    } else if (modifiers & kAddIfNew) {
      return Fail(kHeaderExists, false);
    } else if (modifiers & HTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA) {
      // Accept: a, joined with a new value b, becomes "a, b".
      it->second += ", " + value;
    } else if (modifiers & HTTP_ADDREQ_FLAG_REPLACE) {
      if (value.empty())
        list.erase(it);
      else
        it->second = std::move(value);
    } else {
      list.emplace_back(std::move(name), std::move(value));
    }
  }
  if (!any) return Fail(ERROR_INVALID_PARAMETER, false);
  return true;
}

// libcurl passes one header line per call, not zero-terminated. A status line starts a new block
// and drops the headers of the one before, so after 100 Continue and then 200 OK only the latter's
// remain. The blank line that ends a final answer sets headerDone, which HttpSendRequestW waits
// for.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto& r = *static_cast<Request*>(user);
  size_t n = size * count;
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.substr(0, 5) == "HTTP/") {
    r.statusLine = std::string(line);
    r.responseHeaders.clear();
  } else if (line.empty()) {
    // An interim answer (100 Continue) is followed by the real one.
    size_t sp = r.statusLine.find(' ');
    bool interim = sp != std::string::npos && r.statusLine.compare(sp + 1, 1, "1") == 0;
    if (!interim && !r.statusLine.empty()) r.headerDone = true;
  } else if (line[0] == ' ' || line[0] == '\t') {
    // A line that starts with a blank continues the value of the header before it.
    if (!r.responseHeaders.empty()) r.responseHeaders.back().second += " " + Trim(line);
  } else {
    size_t colon = line.find(':');
    if (colon != std::string_view::npos)
      r.responseHeaders.emplace_back(std::string(line.substr(0, colon)), Trim(line.substr(colon + 1)));
  }
  // Any other count would make libcurl abort the transfer, so skipped lines are reported as taken
  // too.
  return n;
}

// Buffers the body for ReadBody. The limit is tested before a chunk is added, so with 65535 bytes
// held the next chunk still goes in whole, and the one after it pauses. A paused chunk is not
// lost: libcurl delivers it again when Pump resumes the transfer.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto& r = *static_cast<Request*>(user);
  size_t n = size * count;
  if (r.pending.size() - r.pendingOffset >= kPendingLimit) {
    r.paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  // The buffer is reused only once it is read to the end, which avoids moving unread bytes.
  if (r.pendingOffset > 0 && r.pendingOffset == r.pending.size()) {
    r.pending.clear();
    r.pendingOffset = 0;
  }
  r.pending.append(data, n);
  return n;
}

// Frees the transfer's handles. The easy handle leaves the multi handle before either is freed,
// and the header list goes after the easy handle that refers to it. The lock keeps OnClose from
// waking a multi handle that is being freed. The pointers are cleared, so a second call does
// nothing.
void EndTransfer(Request& r) {
  std::lock_guard<std::mutex> g(r.lock);
  if (r.multi && r.easy) curl_multi_remove_handle(r.multi, r.easy);
  if (r.easy) curl_easy_cleanup(r.easy);
  if (r.multi) curl_multi_cleanup(r.multi);
  curl_slist_free_all(r.curlHeaders);
  r.easy = nullptr;
  r.multi = nullptr;
  r.curlHeaders = nullptr;
}

// Cancellation comes first, then the reason VerifyChain stored, since libcurl's own result says
// only that the handshake failed. The result code decides when neither is set.
DWORD ErrorOf(const Request& r, int code) {
  if (r.cancelled) return ERROR_INTERNET_OPERATION_CANCELLED;
  if (r.certificateError) return r.certificateError;
  switch (static_cast<CURLcode>(code)) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
      return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
      return ERROR_INTERNET_TIMEOUT;
    case CURLE_URL_MALFORMAT:
      return ERROR_INTERNET_INVALID_URL;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
      return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return ERROR_INTERNET_CONNECTION_ABORTED;
    default:
      return ERROR_HTTP_INVALID_SERVER_RESPONSE;
  }
}

// Drives the transfer until `done` holds or the transfer ends; false when the handle was closed meanwhile.
template <class Done>
bool Pump(Request& r, Done done) {
  // The condition is tested before any network work, so a read with bytes at hand returns without
  // waiting.
  while (!done() && !r.transferDone) {
    if (r.cancelled) return false;
    // Resumes only when the caller has read everything held, not as soon as it drops below the
    // limit.
    if (r.paused && r.pendingOffset == r.pending.size()) {
      // Cleared before the call, because curl_easy_pause may deliver data at once and OnBody may
      // then pause again.
      r.paused = false;
      curl_easy_pause(r.easy, CURLPAUSE_CONT);
      continue;
    }
    int running = 0;
    if (curl_multi_perform(r.multi, &running) != CURLM_OK) {
      r.transferDone = true;
      r.transferResult = CURLE_FAILED_INIT;
      break;
    }
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(r.multi, &left)) {
      if (m->msg == CURLMSG_DONE) {
        r.transferDone = true;
        r.transferResult = m->data.result;
      }
    }
    // Goes back to the loop's test without sleeping when this round already brought a result or a
    // pause.
    if (done() || r.transferDone || r.paused) continue;
    // Waits for socket activity for at most a second. A close is noticed sooner: curl_multi_wakeup
    // ends the wait, even when it comes just before the wait begins.
    curl_multi_poll(r.multi, nullptr, 0, 1000, nullptr);
  }
  return !r.cancelled;
}

// Sets up a transfer without sending anything; Pump does the work. What an earlier send left is
// released and reset first, so a request can be sent again. `cancelled` is not reset, because a
// closed request must stay cancelled.
bool StartTransfer(Request& r) {
  static CurlInit init;
  EndTransfer(r);
  r.statusLine.clear();
  r.responseHeaders.clear();
  r.headerDone = r.transferDone = r.paused = false;
  r.transferResult = CURLE_OK;
  r.pending.clear();
  r.pendingOffset = 0;
  r.certificateError = 0;

  CURL* e = curl_easy_init();
  CURLM* m = curl_multi_init();
  if (!e || !m) {
    if (e) curl_easy_cleanup(e);
    if (m) curl_multi_cleanup(m);
    return Fail(ERROR_NOT_ENOUGH_MEMORY, false);
  }
  curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // An empty name turns proxies off, including those named in the environment.
  curl_easy_setopt(e, CURLOPT_PROXY, "");
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.timeouts.connect));
  // A peer that stops sending for the receive time-out ends the read.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // libcurl counts whole seconds, so the time-out is rounded up: 30000 ms gives 30, and 2500 ms
  // gives 3.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>((r.timeouts.receive + 999) / 1000));
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &r);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &r);
  curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
  if (r.secure) InstallCertificateChecks(e, r);

  if (r.verb == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (r.verb == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.verb.c_str());
  }
  if (!r.body.empty() || r.verb == "POST" || r.verb == "PUT") {
    // The size is given because the body may contain zero bytes. libcurl does not copy the data,
    // so r.body must stay unchanged until the transfer ends. POST and PUT come here with an empty
    // body too and state a length of 0.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
  }

  // The caller's headers go as given; libcurl's own are dropped where WinINet sends none.
  curl_slist* list = nullptr;
  auto has = [&](std::string_view name) {
    for (auto& [n, v] : r.headers)
      if (SameName(n, name)) return true;
    return false;
  };
  for (auto& [n, v] : r.headers) list = curl_slist_append(list, (n + ": " + v).c_str());
  // A name with a colon and no value tells libcurl to leave out its own header: without an Accept
  // from the caller, "Accept:" is listed and none is sent.
  for (const char* own : {"Content-Type", "Accept", "Expect"})
    if (!has(own)) list = curl_slist_append(list, (std::string(own) + ":").c_str());
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, list);
  curl_multi_add_handle(m, e);

  // The handles are published under the lock for OnClose. A close before this point finds no multi
  // handle to wake, but has set `cancelled`, which Pump tests before its first step.
  std::lock_guard<std::mutex> g(r.lock);
  r.easy = e;
  r.multi = m;
  r.curlHeaders = list;
  return true;
}

// A header's value by the info level, or the raw header block; false when the level names no header present.
bool InfoText(const Request& r, DWORD level, std::string_view customName, DWORD index, std::string& out) {
  auto named = [&](std::string_view name) {
    // Counts only headers of the wanted name: index 1 gives the second Set-Cookie, wherever it
    // stands among the others.
    DWORD seen = 0;
    for (auto& [n, v] : r.responseHeaders)
      if (SameName(n, name) && seen++ == index) {
        out = v;
        return true;
      }
    return false;
  };
  switch (level) {
    case HTTP_QUERY_RAW_HEADERS_CRLF:
    case HTTP_QUERY_RAW_HEADERS: {
      const std::string sep = level == HTTP_QUERY_RAW_HEADERS ? std::string(1, '\0') : std::string("\r\n");
      out = r.statusLine + sep;
      for (auto& [n, v] : r.responseHeaders) out += n + ": " + v + sep;
      // The extra separator marks the end of the block: in the raw form each line ends in a zero
      // and the whole in two.
      out += sep;
      return true;
    }
    case HTTP_QUERY_STATUS_CODE:
    case HTTP_QUERY_STATUS_TEXT:
    case HTTP_QUERY_VERSION: {
      // Splits at the first two spaces: "HTTP/1.1 404 Not Found" gives HTTP/1.1, 404 and "Not
      // Found". Without a second space the text is empty and the code runs to the end.
      size_t a = r.statusLine.find(' ');
      size_t b = a == std::string::npos ? a : r.statusLine.find(' ', a + 1);
      if (a == std::string::npos) return false;
      if (level == HTTP_QUERY_VERSION)
        out = r.statusLine.substr(0, a);
      else if (level == HTTP_QUERY_STATUS_CODE)
        out = r.statusLine.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
      else
        out = b == std::string::npos ? std::string() : r.statusLine.substr(b + 1);
      return true;
    }
    case HTTP_QUERY_CONTENT_TYPE:
      return named("Content-Type");
    case HTTP_QUERY_CONTENT_LENGTH:
      return named("Content-Length");
    case HTTP_QUERY_CUSTOM:
      return named(customName);
    default:
      return false;
  }
}

// Shared by both character widths. lpBuffer is input as well for HTTP_QUERY_CUSTOM, where it holds
// the header's name, so the name is copied before the result overwrites it. A buffer that is null
// or too small gets ERROR_INSUFFICIENT_BUFFER and the size needed.
BOOL QueryInfo(HINTERNET hRequest, DWORD dwInfoLevel, LPVOID lpBuffer, LPDWORD lpdwBufferLength,
               LPDWORD lpdwIndex, bool wide) {
  auto r = Find<Request>(hRequest);
  if (!r) return FALSE;
  if (lpdwBufferLength == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (!r->headerDone) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE, FALSE);
  const DWORD level = dwInfoLevel & 0xFFFF;
  const bool number = dwInfoLevel & HTTP_QUERY_FLAG_NUMBER;
  if ((dwInfoLevel & 0x0FFF0000) != 0) return Fail(ERROR_CALL_NOT_IMPLEMENTED, FALSE);  // other modifiers
  std::string custom;
  if (level == HTTP_QUERY_CUSTOM) {
    if (lpBuffer == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
    custom = wide ? zu::ToUtf8(static_cast<const char16_t*>(lpBuffer)) : static_cast<const char*>(lpBuffer);
  }
  std::string text;
  const DWORD index = lpdwIndex ? *lpdwIndex : 0;
  if (!InfoText(*r, level, custom, index, text)) return Fail(ERROR_HTTP_HEADER_NOT_FOUND, FALSE);
  if (number) {
    char* end = nullptr;
    unsigned long v = std::strtoul(text.c_str(), &end, 10);
    // The whole value must be a number: "12" passes, "12 bytes" does not.
    if (text.empty() || *end != 0) return Fail(ERROR_HTTP_INVALID_HEADER, FALSE);
    if (lpBuffer == nullptr || *lpdwBufferLength < sizeof(DWORD)) {
      *lpdwBufferLength = sizeof(DWORD);
      return Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
    }
    DWORD d = static_cast<DWORD>(v);
    std::memcpy(lpBuffer, &d, sizeof d);
    *lpdwBufferLength = sizeof(DWORD);
  } else if (wide) {
    std::u16string w = zu::Cp1252ToUtf16(text);
    // Lengths are in bytes. The size asked for includes the terminator, the size reported on
    // success does not: "OK" needs 6 and reports 4, or 3 and 2 in the narrow form.
    const DWORD need = static_cast<DWORD>((w.size() + 1) * sizeof(char16_t));
    if (lpBuffer == nullptr || *lpdwBufferLength < need) {
      *lpdwBufferLength = need;
      return Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
    }
    std::memcpy(lpBuffer, w.c_str(), need);
    *lpdwBufferLength = need - sizeof(char16_t);
  } else {
    const DWORD need = static_cast<DWORD>(text.size() + 1);
    if (lpBuffer == nullptr || *lpdwBufferLength < need) {
      *lpdwBufferLength = need;
      return Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
    }
    std::memcpy(lpBuffer, text.c_str(), need);
    *lpdwBufferLength = need - 1;
  }
  // Moves on only after success. A caller can thus repeat the call until
  // ERROR_HTTP_HEADER_NOT_FOUND to get every header of a name, and a retry with a larger buffer
  // gets the same one.
  if (lpdwIndex) ++*lpdwIndex;
  return TRUE;
}

// Waits until at least one byte is held or the transfer ends, then gives out what is there, which
// may be less than asked for. Success with no bytes held means the body is complete. Without a
// header, or after a failed send freed the handles, the request is in the wrong state for reading.
bool ReadBody(Request& r, void* buffer, DWORD size, DWORD& got) {
  got = 0;
  if (!r.headerDone || !r.multi) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_STATE, false);
  if (!Pump(r, [&] { return r.pendingOffset < r.pending.size(); }))
    return Fail(ERROR_INTERNET_OPERATION_CANCELLED, false);
  const size_t held = r.pending.size() - r.pendingOffset;
  // A transfer error is reported only after the bytes that came before it have been read.
  if (held == 0) {
    if (r.transferResult != CURLE_OK) return Fail(ErrorOf(r, r.transferResult), false);
    return true;
  }
  got = static_cast<DWORD>(std::min<size_t>(held, size));
  std::memcpy(buffer, r.pending.data() + r.pendingOffset, got);
  r.pendingOffset += got;
  return true;
}

}  // namespace

namespace zu::wininet {

Request::~Request() { EndTransfer(*this); }

void Request::OnClose() {
  // Set before the wake-up, so that the sending thread sees it when its wait ends. The handles are
  // not freed here, as that thread may still be using them; EndTransfer does it at the latest when
  // the last reference goes.
  cancelled = true;
  std::lock_guard<std::mutex> g(lock);
  if (multi) curl_multi_wakeup(multi);
}

}  // namespace zu::wininet

HINTERNET HttpOpenRequestW(HINTERNET hConnect, LPCWSTR lpszVerb, LPCWSTR lpszObjectName, LPCWSTR, LPCWSTR,
                           LPCWSTR*, DWORD dwFlags, DWORD_PTR) {
  auto c = Find<Connection>(hConnect);
  if (!c) return nullptr;
  auto r = std::make_shared<Request>();
  r->connection = c;
  r->verb = lpszVerb && *lpszVerb ? zu::ToUtf8(lpszVerb) : "GET";
  if (!IsToken(r->verb)) return Fail(ERROR_INVALID_PARAMETER, HINTERNET{});
  r->secure = dwFlags & INTERNET_FLAG_SECURE;
  r->host = c->host;
  r->timeouts = c->timeouts;
  // A connection without a port takes the default of the request's scheme, so one connection can
  // serve both.
  INTERNET_PORT port = c->port ? c->port : (r->secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT);
  // A colon in the host marks an IPv6 address, which a URL needs in brackets: ::1 becomes [::1].
  // r->host stays without them, as VerifyChain parses it as an address.
  const bool v6 = c->host.find(':') != std::string::npos;
  r->url = std::string(r->secure ? "https://" : "http://") + (v6 ? "[" + c->host + "]" : c->host) + ":" +
           std::to_string(port) + UrlPath(lpszObjectName ? std::u16string_view(lpszObjectName) : u"/");
  return Insert(std::move(r));
}

BOOL HttpAddRequestHeadersW(HINTERNET hRequest, LPCWSTR lpszHeaders, DWORD dwHeadersLength, DWORD dwModifiers) {
  auto r = Find<Request>(hRequest);
  if (!r) return FALSE;
  if (lpszHeaders == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  std::u16string_view text = dwHeadersLength == DWORD(-1) ? std::u16string_view(lpszHeaders)
                                                          : std::u16string_view(lpszHeaders, dwHeadersLength);
  // Worked on as a copy, so a malformed line leaves the request's headers as they were, even when
  // the lines before it were good.
  HeaderList copy = r->headers;
  if (!AddHeaders(copy, zu::Utf16ToCp1252(text), dwModifiers)) return FALSE;
  r->headers = std::move(copy);
  return TRUE;
}

// Returns as soon as the final answer's header is in; the body is left to the read functions. A
// transfer that breaks off later therefore shows as an error from a read, not from this call.
BOOL HttpSendRequestW(HINTERNET hRequest, LPCWSTR lpszHeaders, DWORD dwHeadersLength, LPVOID lpOptional,
                      DWORD dwOptionalLength) {
  auto r = Find<Request>(hRequest);
  if (!r) return FALSE;
  if (lpOptional == nullptr && dwOptionalLength != 0) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (lpszHeaders != nullptr && *lpszHeaders != 0) {
    std::u16string_view text = dwHeadersLength == DWORD(-1) ? std::u16string_view(lpszHeaders)
                                                            : std::u16string_view(lpszHeaders, dwHeadersLength);
    if (!AddHeaders(r->headers, zu::Utf16ToCp1252(text), HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE))
      return FALSE;
  }
  // A copy: libcurl may still be sending it when the peer answers early.
  r->body.assign(static_cast<const char*>(lpOptional), lpOptional ? dwOptionalLength : 0);
  if (!StartTransfer(*r)) return FALSE;
  if (!Pump(*r, [&] { return r->headerDone; })) return Fail(ERROR_INTERNET_OPERATION_CANCELLED, FALSE);
  if (!r->headerDone) {
    // A transfer that ended well but brought no header is treated as an empty answer, which
    // ErrorOf turns into ERROR_INTERNET_CONNECTION_ABORTED.
    DWORD error = ErrorOf(*r, r->transferResult == CURLE_OK ? CURLE_GOT_NOTHING : r->transferResult);
    EndTransfer(*r);
    return Fail(error, FALSE);
  }
  return TRUE;
}

BOOL HttpQueryInfoA(HINTERNET hRequest, DWORD dwInfoLevel, LPVOID lpBuffer, LPDWORD lpdwBufferLength,
                    LPDWORD lpdwIndex) {
  return QueryInfo(hRequest, dwInfoLevel, lpBuffer, lpdwBufferLength, lpdwIndex, false);
}

BOOL HttpQueryInfoW(HINTERNET hRequest, DWORD dwInfoLevel, LPVOID lpBuffer, LPDWORD lpdwBufferLength,
                    LPDWORD lpdwIndex) {
  return QueryInfo(hRequest, dwInfoLevel, lpBuffer, lpdwBufferLength, lpdwIndex, true);
}

// dwBufferLength goes in as the buffer's capacity and comes back as the number of bytes read. The
// call blocks until ReadBody has something to give, so IRF_ASYNC is refused.
BOOL InternetReadFileExA(HINTERNET hFile, LPINTERNET_BUFFERSA lpBuffersOut, DWORD dwFlags, DWORD_PTR) {
  auto r = Find<Request>(hFile);
  if (!r) return FALSE;
  if (lpBuffersOut == nullptr || lpBuffersOut->dwStructSize != sizeof(INTERNET_BUFFERSA) ||
      (lpBuffersOut->lpvBuffer == nullptr && lpBuffersOut->dwBufferLength != 0))
    return Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (dwFlags & IRF_ASYNC) return Fail(ERROR_CALL_NOT_IMPLEMENTED, FALSE);
  DWORD got = 0;
  if (!ReadBody(*r, lpBuffersOut->lpvBuffer, lpBuffersOut->dwBufferLength, got)) return FALSE;
  lpBuffersOut->dwBufferLength = got;
  return TRUE;
}

BOOL InternetReadFile(HINTERNET hFile, LPVOID lpBuffer, DWORD dwNumberOfBytesToRead,
                      LPDWORD lpdwNumberOfBytesRead) {
  auto r = Find<Request>(hFile);
  if (!r) return FALSE;
  if (lpdwNumberOfBytesRead == nullptr || (lpBuffer == nullptr && dwNumberOfBytesToRead != 0))
    return Fail(ERROR_INVALID_PARAMETER, FALSE);
  return ReadBody(*r, lpBuffer, dwNumberOfBytesToRead, *lpdwNumberOfBytesRead) ? TRUE : FALSE;
}
