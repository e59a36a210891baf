#pragma once
// The client's exception path as every connection must show it: an exception from a content callback reaches the
// caller, the session is closed, and a second client on the same connection then completes its request (no lock
// was left held).
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include "deviceio/httpclient/HTTPClient.h"

namespace ZuIOStack::testing {

// A request whose content callback throws: the exception reaches the caller and the connection is closed.
inline void ExpectTheCallbacksExceptionClosesTheSession(CHTTPClient* pClient, IDeviceConnection* pConnection) {
  CHTTPNavigateParams params;
  params.SetURI(u"/a");
  params.SetReadContentCallback([](const SContentBuffer*, void*) -> bool { throw std::runtime_error("callback"); });
  EXPECT_THROW(pClient->Navigate(&params, nullptr), std::runtime_error);
  EXPECT_FALSE(pConnection->IsOpen());
}

// Then another client on the same connection completes its request (the peer answers any GET with 200).
inline void ExpectAnotherClientCompletes(CHTTPClient* pSecond) {
  auto done = std::make_shared<std::promise<HRESULT>>();
  std::future<HRESULT> result = done->get_future();
  std::thread([pSecond, done] { done->set_value(pSecond->Navigate(u"/b", kHttpGet, nullptr)); }).detach();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "a lock stayed held";
  EXPECT_EQ(result.get(), 0);
  EXPECT_EQ(pSecond->GetStatusCode(), 200u);
}

}  // namespace ZuIOStack::testing
