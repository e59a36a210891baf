/*
 * A test fills the answer queue, lets the code under test call Navigate, and then reads the list
 * of requests. Navigate copies the request first and then makes one answer current, and the status
 * and header getters read that answer until the next Navigate. Answers therefore have to be queued
 * before the call that is meant to get them.
 */
#pragma once
// What the sender's tests share: a scripted HTTP client that records each request, and result texts.
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "deviceio/httpclient/HTTPClient.h"
#include "platform/kernel/Time.h"

namespace ZuDeviceModel::testing {

// Eight digits are always written, so S_OK gives 0x00000000; with the prefix and terminator that
// takes 11 of the 16 characters.
inline std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

// The result of the call and the HTTP status are separate: a 404 is scripted as S_OK with status
// 404.
struct Answer {
  HRESULT hr = S_OK;
  DWORD status = 200;
  ZuIOStack::HeaderMap headers;
};

struct Sent {
  DWORD method = 0;
  std::u16string uri;
  std::string body;
  std::u16string dataType;
  std::u16string extraHeaders;
  DWORD flags = 0;
  DWORD tick = 0;
};

class CScriptedClient : public IDisposableImpl, public ZuIOStack::IHTTPClient {
 public:
  std::deque<Answer> answers;
  // Given once the queue is empty.
  Answer standing;
  std::vector<Sent> sent;

  HRESULT Initialize(ZuIOStack::IDeviceConnection*) override { return S_OK; }
  void SetRoot(LPCWSTR) override {}
  LPCWSTR GetRoot() override { return u""; }
  HRESULT OpenSession(ZuUtils::IProgress*, DWORD) override { return S_OK; }
  HRESULT CloseSession() override { return S_OK; }
  HRESULT Navigate(ZuIOStack::IHTTPNavigateParams* p, ZuUtils::IProgress*) override {
    Sent s;
    s.method = p->GetHTTPRequestMethod();
    s.uri = p->GetURI();
    // The length is passed along, so zero bytes inside the body survive. Without data the body
    // stays empty.
    if (p->GetData()) s.body.assign(reinterpret_cast<const char*>(p->GetData()), p->GetDataLength(nullptr));
    s.dataType = p->GetDataType();
    s.extraHeaders = p->GetExtraHeaders();
    s.flags = p->GetFlags();
    s.tick = GetTickCount();
    sent.push_back(std::move(s));
    if (answers.empty()) {
      // The standing answer is copied and not used up, so it serves any number of further calls.
      m_current = standing;
    } else {
      m_current = answers.front();
      answers.pop_front();
    }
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
  const unsigned char* GetContent() override { return nullptr; }
  DWORD GetContentLength() override { return 0; }
  LPCWSTR GetContentType() override { return GetHeaderEntry(u"Content-Type"); }
  // The pointer leads into the current answer and goes stale at the next Navigate; a header that
  // was not scripted gives null.
  LPCWSTR GetHeaderEntry(LPCWSTR pszName) override {
    auto it = m_current.headers.find(pszName);
    return it == m_current.headers.end() ? nullptr : it->second.c_str();
  }
  void GetHeaders(ZuIOStack::HeaderMap& out) override { out = m_current.headers; }

 private:
  Answer m_current;
};

}  // namespace ZuDeviceModel::testing
