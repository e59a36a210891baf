/*
 * Tests set the public fields, pass the fake on as an IHTTPClient and afterwards look at the
 * recorded requests. Navigate is the one step that changes state: it stores the request and makes
 * one reply current, and the status, content and header getters then read that reply. The
 * connection class is separate and keeps only the type it was built with.
 */
#pragma once
// A scripted HTTP client: each Navigate answers with the next queued reply (or the standing one once the queue is
// empty) and records the request it was given.
#include <deque>
#include <string>
#include <vector>

#include "deviceio/httpclient/HTTPClient.h"
#include "deviceio/iocommon/DeviceConnection.h"
#include "platform/kernel/Time.h"

namespace ZuDeviceModel::testing {

struct Reply {
  HRESULT hr = S_OK;
  DWORD status = 200;
  std::string body;
  std::u16string etag;  // empty: no ETag header
  // An ETag placed here wins over the etag field, and only entries placed here reach GetHeaders.
  ZuIOStack::HeaderMap headers = {};
};

// Navigate fills the members up to tick by position. Swapping two of the same type, such as flags
// and method, would still compile and record the wrong values.
struct Request {
  std::u16string uri;
  std::u16string ifNoneMatch;
  DWORD flags = 0;
  DWORD method = 0;
  std::string body;
  std::u16string dataType;
  std::u16string extraHeaders;
  DWORD tick = 0;  // GetTickCount when it was sent
  DWORD maxContent = 0;  // the body limit the request named
};

class CFakeClient : public IDisposableImpl, public ZuIOStack::IHTTPClient {
 public:
  std::deque<Reply> replies;
  std::vector<Request> requests;
  // A request that no test queued a reply for succeeds as a call but gets status 404.
  Reply standing{S_OK, 404, {}, {}, {}};
  // Set to a failure to make OpenSession fail; Navigate does not look at it.
  HRESULT openResult = S_OK;

  HRESULT Initialize(ZuIOStack::IDeviceConnection*) override { return S_OK; }
  void SetRoot(LPCWSTR) override {}
  LPCWSTR GetRoot() override { return u""; }
  HRESULT OpenSession(ZuUtils::IProgress*, DWORD) override { return openResult; }
  HRESULT CloseSession() override { return S_OK; }
  HRESULT Navigate(ZuIOStack::IHTTPNavigateParams* p, ZuUtils::IProgress*) override {
    // A header that is not set comes back as null, which a string cannot be built from. It is
    // recorded as empty, so a missing header and an empty one look alike in ifNoneMatch.
    LPCWSTR inm = p->GetExtraHeader(u"If-None-Match");
    Request r{p->GetURI(), inm ? inm : u"", p->GetFlags(), p->GetHTTPRequestMethod(), {}, p->GetDataType(),
              p->GetExtraHeaders(), GetTickCount()};
    // Set by name after the braces, which stop at tick.
    r.maxContent = p->GetMaxContentLength();
    // Copies the bytes, so the record stays valid after the caller's parameters are gone.
    if (p->GetData()) r.body.assign(reinterpret_cast<const char*>(p->GetData()), p->GetDataLength(nullptr));
    requests.push_back(std::move(r));
    // The front reply is copied before it is popped, as popping destroys it. The standing reply
    // stays for later calls.
    m_current = replies.empty() ? standing : replies.front();
    if (!replies.empty()) replies.pop_front();
    return m_current.hr;
  }
  HRESULT Navigate(LPCWSTR, DWORD, ZuUtils::IProgress*) override { return E_NOTIMPL; }
  void SetUserName(LPCWSTR) override {}
  void SetPassword(LPCWSTR) override {}
  LPCWSTR GetRequest() override { return u""; }
  ZuIOStack::IDeviceConnection* GetDeviceConnection() override { return nullptr; }
  HRESULT MapContentBufferErrorToHttpClientError(DWORD) override { return E_FAIL; }
  DWORD GetStatusCode() override { return m_current.status; }
  const char* GetHeader() override { return ""; }
  DWORD GetHeaderLength() override { return 0; }
  const unsigned char* GetContent() override {
    // An empty body gives null and not a pointer to an empty string, together with a length of 0.
    // Otherwise the pointer is good until the next Navigate replaces the reply.
    return m_current.body.empty() ? nullptr : reinterpret_cast<const unsigned char*>(m_current.body.data());
  }
  DWORD GetContentLength() override { return static_cast<DWORD>(m_current.body.size()); }
  LPCWSTR GetContentType() override { return u""; }
  // The scripted headers are searched first, and the etag field is the fallback. The fallback
  // compares the text exactly, so only the spelling ETag finds it.
  LPCWSTR GetHeaderEntry(LPCWSTR pszName) override {
    const auto it = m_current.headers.find(pszName);
    if (it != m_current.headers.end()) return it->second.c_str();
    return std::u16string(pszName) == u"ETag" && !m_current.etag.empty() ? m_current.etag.c_str() : nullptr;
  }
  void GetHeaders(ZuIOStack::HeaderMap& out) override { out = m_current.headers; }

 private:
  Reply m_current;
};

// A connection that only names its type; the file cache never reads or writes through it.
class CFakeConnection : public IDisposableImpl, public ZuIOStack::IDeviceConnection {
 public:
  explicit CFakeConnection(DWORD type = ZuIOStack::kConnectionTypeNetwork) : m_type(type) {}
  IDeviceConnection* Clone(bool) override { return nullptr; }
  HRESULT Initialize(LPCWSTR, bool) override { return S_OK; }
  HRESULT Initialize(ZuDeviceManager::IDevice*, const std::vector<DWORD>&) override { return S_OK; }
  HRESULT Initialize(LPCWSTR) override { return S_OK; }
  bool IsHTTPCapable() override { return true; }
  // Requests are meant to go through the client: the connection calls itself HTTP capable, yet
  // navigating through it fails.
  HRESULT Navigate(ZuIOStack::IHTTPNavigateParams*, ZuIOStack::IHTTPClient*, ZuUtils::IProgress*) override {
    return E_NOTIMPL;
  }
  HRESULT Open(ZuUtils::IProgress*) override { return S_OK; }
  bool IsOpen() override { return true; }
  HRESULT Close() override { return S_OK; }
  HRESULT ShutDown() override { return S_OK; }
  HRESULT JustClose() override { return S_OK; }
  void LockRead() override {}
  void UnlockRead() override {}
  void LockWrite() override {}
  void UnlockWrite() override {}
  // Fails without touching the byte count, so code that does try to read gets an error and not an
  // empty success.
  HRESULT Read(unsigned char*, DWORD, DWORD*, ZuUtils::IProgress*) override { return E_NOTIMPL; }
  HRESULT Write(const unsigned char*, DWORD, DWORD*, ZuUtils::IProgress*) override { return E_NOTIMPL; }
  DWORD GetConnectionType() override { return m_type; }
  LPCWSTR GetAddress() override { return u"127.0.0.1"; }
  LPCWSTR GetPort() override { return u"80"; }
  void SetPort(LPCWSTR) override {}
  LPCWSTR GetServiceAddress() override { return u"127.0.0.1"; }
  DWORD GetOpenTimeout() override { return 0; }
  void SetOpenTimeout(DWORD) override {}
  DWORD GetReadTimeout() override { return 0; }
  void SetReadTimeout(DWORD) override {}
  DWORD GetWriteTimeout() override { return 0; }
  void SetWriteTimeout(DWORD) override {}
  DWORD GetReadWaitInterval() override { return 0; }
  void SetReadWaitInterval(DWORD) override {}
  DWORD GetWriteWaitInterval() override { return 0; }
  void SetWriteWaitInterval(DWORD) override {}
  bool GetReconnectionState() override { return false; }
  void SetReconnectionState(bool) override {}

 private:
  DWORD m_type;
};

}  // namespace ZuDeviceModel::testing
