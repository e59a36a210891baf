// Sessions, connections and the options of every handle.
#include <cctype>
#include <cstring>

#include "platform/base/Utf.h"
#include "platform/wininet/Internal.h"

using namespace zu::wininet;

namespace {

// The result points into the object itself, so it lasts only as long as the caller holds the
// shared_ptr. Null means the handle is of a kind without timeouts, which the option calls report
// as an invalid option.
Timeouts* TimeoutsOf(const std::shared_ptr<Object>& object) {
  if (auto s = std::dynamic_pointer_cast<Session>(object)) return &s->timeouts;
  if (auto c = std::dynamic_pointer_cast<Connection>(object)) return &c->timeouts;
  if (auto r = std::dynamic_pointer_cast<Request>(object)) return &r->timeouts;
  return nullptr;
}

// Doubles as the test for a timeout option: null means the option is not one of the three, and
// both option calls turn that into ERROR_INTERNET_INVALID_OPTION.
DWORD* TimeoutField(Timeouts& t, DWORD option) {
  switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT:
      return &t.connect;
    case INTERNET_OPTION_SEND_TIMEOUT:
      return &t.send;
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
      return &t.receive;
    default:
      return nullptr;
  }
}

}  // namespace

HINTERNET InternetOpenW(LPCWSTR, DWORD dwAccessType, LPCWSTR, LPCWSTR, DWORD dwFlags) {
  // Only direct connections: a device is reached on its own address, never through a proxy.
  constexpr DWORD kPreconfigWithoutAutoProxy = 4;
  // Access types 0, 1 and 4 pass and lead to the same kind of session; a named proxy (3) fails
  // here instead of being silently ignored.
  if (dwAccessType != INTERNET_OPEN_TYPE_DIRECT && dwAccessType != INTERNET_OPEN_TYPE_PRECONFIG &&
      dwAccessType != kPreconfigWithoutAutoProxy)
    return Fail(ERROR_CALL_NOT_IMPLEMENTED, HINTERNET{});
  if (dwFlags & IRF_ASYNC) return Fail(ERROR_CALL_NOT_IMPLEMENTED, HINTERNET{});  // INTERNET_FLAG_ASYNC
  return Insert(std::make_shared<Session>());
}

HINTERNET InternetConnectW(HINTERNET hInternet, LPCWSTR lpszServerName, INTERNET_PORT nServerPort, LPCWSTR,
                           LPCWSTR, DWORD dwService, DWORD, DWORD_PTR) {
  auto session = Find<Session>(hInternet);
  if (!session) return nullptr;
  if (lpszServerName == nullptr || *lpszServerName == 0) return Fail(ERROR_INVALID_PARAMETER, HINTERNET{});
  if (dwService != INTERNET_SERVICE_HTTP) return Fail(ERROR_CALL_NOT_IMPLEMENTED, HINTERNET{});
  // Checked as UTF-8 bytes, taken as unsigned char because isalnum is undefined for negative
  // values. In the C locale "fe80::1%eth0" passes, while "user@host", "host/path" and "[::1]" are
  // refused.
  std::string host = zu::ToUtf8(lpszServerName);
  // The host becomes part of a URL: nothing in it may end the authority and send the request elsewhere.
  for (unsigned char ch : host)
    if (!std::isalnum(ch) && ch != '.' && ch != '-' && ch != '_' && ch != ':' && ch != '%')
      return Fail(ERROR_INTERNET_NAME_NOT_RESOLVED, HINTERNET{});
  auto c = std::make_shared<Connection>();
  c->session = session;
  c->host = std::move(host);
  c->port = nServerPort;
  // The connection starts from the session's values of this moment; a later timeout change on the
  // session does not reach it.
  c->timeouts = session->timeouts;
  return Insert(std::move(c));
}

BOOL InternetQueryOptionW(HINTERNET hInternet, DWORD dwOption, LPVOID lpBuffer, LPDWORD lpdwBufferLength) {
  if (lpdwBufferLength == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  auto object = Lookup(hInternet);
  if (!object) return FALSE;
  DWORD value = 0;
  if (dwOption == INTERNET_OPTION_SECURITY_FLAGS) {
    auto r = std::dynamic_pointer_cast<Request>(object);
    if (!r) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE, FALSE);
    value = r->securityFlags | (r->secure ? SECURITY_FLAG_SECURE : 0);
  } else if (Timeouts* t = TimeoutsOf(object); t && TimeoutField(*t, dwOption)) {
    value = *TimeoutField(*t, dwOption);
  } else {
    return Fail(ERROR_INTERNET_INVALID_OPTION, FALSE);
  }
  // The option is resolved before the buffer is looked at, so a call with a null buffer learns the
  // size, 4, while an unknown option still fails as unknown.
  if (lpBuffer == nullptr || *lpdwBufferLength < sizeof(DWORD)) {
    *lpdwBufferLength = sizeof(DWORD);
    return Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
  }
  // Copied as bytes, so the caller's buffer need not be aligned for a DWORD.
  std::memcpy(lpBuffer, &value, sizeof value);
  *lpdwBufferLength = sizeof(DWORD);
  return TRUE;
}

BOOL InternetSetOptionW(HINTERNET hInternet, DWORD dwOption, LPVOID lpBuffer, DWORD dwBufferLength) {
  auto object = Lookup(hInternet);
  if (!object) return FALSE;
  if (lpBuffer == nullptr || dwBufferLength < sizeof(DWORD)) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  DWORD value;
  std::memcpy(&value, lpBuffer, sizeof value);
  if (dwOption == INTERNET_OPTION_SECURITY_FLAGS) {
    auto r = std::dynamic_pointer_cast<Request>(object);
    if (!r) return Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE, FALSE);
    // Replaces the whole set: to add one flag a caller reads the option, ORs the flag in and
    // writes it back.
    r->securityFlags = value & ~SECURITY_FLAG_SECURE;  // whether the request is secure is not an option
    return TRUE;
  }
  Timeouts* t = TimeoutsOf(object);
  DWORD* field = t ? TimeoutField(*t, dwOption) : nullptr;
  if (!field) return Fail(ERROR_INTERNET_INVALID_OPTION, FALSE);
  *field = value;
  return TRUE;
}
