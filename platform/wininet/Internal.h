#pragma once
// What the files of the WinINet family share: the handle objects and their table.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/wininet/WinInet.h"

typedef void CURL;
typedef void CURLM;
struct curl_slist;

namespace zu::wininet {

struct Object {
  virtual ~Object() = default;
  // Runs on the closing thread, once, after the handle left the table.
  virtual void OnClose() {}
};

struct Timeouts {
  DWORD connect = 60000;
  DWORD send = 30000;
  DWORD receive = 30000;
};

struct Session : Object {
  Timeouts timeouts;
};

struct Connection : Object {
  std::shared_ptr<Session> session;
  std::string host;  // UTF-8
  INTERNET_PORT port = 0;
  Timeouts timeouts;
};

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct Request : Object {
  ~Request() override;
  void OnClose() override;

  std::shared_ptr<Connection> connection;
  std::string verb;
  std::string url;
  std::string host;
  bool secure = false;
  Timeouts timeouts;
  HeaderList headers;
  std::atomic<DWORD> securityFlags{0};

  // The transfer in progress; guarded for the closing thread by `lock`.
  std::mutex lock;
  std::atomic<bool> cancelled{false};
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  curl_slist* curlHeaders = nullptr;
  std::string body;

  // The response, filled by libcurl's callbacks on the sending thread.
  std::string statusLine;
  HeaderList responseHeaders;
  bool headerDone = false;
  bool transferDone = false;
  int transferResult = 0;  // CURLcode
  bool paused = false;
  std::string pending;  // body bytes read from the peer, not yet given to the caller
  size_t pendingOffset = 0;
  DWORD certificateError = 0;  // set by the verify callback when it refuses the peer
};

HINTERNET Insert(std::shared_ptr<Object> object);

// The object of a handle, of type T; null with ERROR_INVALID_HANDLE or ERROR_INTERNET_INCORRECT_HANDLE_TYPE.
std::shared_ptr<Object> Lookup(HINTERNET handle);
template <class T>
std::shared_ptr<T> Find(HINTERNET handle) {
  std::shared_ptr<Object> object = Lookup(handle);
  if (!object) return nullptr;
  auto typed = std::dynamic_pointer_cast<T>(object);
  if (!typed) SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  return typed;
}

template <class T>
T Fail(DWORD error, T value) {
  SetLastError(error);
  return value;
}

// Installs the certificate checks on a transfer of `request` (libcurl's CURLOPT_SSL_CTX_FUNCTION).
void InstallCertificateChecks(CURL* easy, Request& request);

// The ignore flag of a certificate error; 0 for any other error.
DWORD IgnoreFlagOf(DWORD error);

bool SameName(std::string_view a, std::string_view b);

}  // namespace zu::wininet
