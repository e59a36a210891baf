/*
 * Checks the handle rules of the WinINet functions: a handle closes once and is unknown
 * afterwards, a connection takes a bare host name or address, and a freshly opened request can
 * neither answer header queries nor act as the parent of another request. An error value is
 * planted before each call whose error code is checked, so a stale code cannot pass for the call's
 * own.
 */
#include "platform/wininet/WinInet.h"

#include <gtest/gtest.h>

TEST(WinInet, CloseRunsTheActionOnceAndRefusesUnknownHandles) {
  int closed = 0;
  HINTERNET h = zu::wininet::RegisterHandle([&] { ++closed; });
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(InternetCloseHandle(h));
  EXPECT_EQ(closed, 1);
  // The first bad value is the handle just closed, so a second close must fail exactly as null and
  // a made-up value do.
  for (HINTERNET bad : {h, static_cast<HINTERNET>(nullptr), reinterpret_cast<HINTERNET>(0x7)}) {
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(InternetCloseHandle(bad));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  EXPECT_EQ(closed, 1);
}

TEST(WinInet, ConnectTakesOnlyAHostName) {
  HINTERNET session = InternetOpenW(u"Corvo", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  ASSERT_NE(session, nullptr);
  for (const char16_t* bad : {u"evil.example/x?", u"user@host", u"host#frag", u"a b", u""}) {
    SetLastError(0xdeadbeef);
    EXPECT_EQ(InternetConnectW(session, bad, 443, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0), nullptr);
    EXPECT_NE(GetLastError(), 0xdeadbeefu);
  }
  for (const char16_t* good : {u"127.0.0.1", u"::1", u"printer-1.local"}) {
    HINTERNET c = InternetConnectW(session, good, 443, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    EXPECT_NE(c, nullptr);
    // Requests and queries out of order answer with their errors.
    HINTERNET r = HttpOpenRequestW(c, u"GET", u"/a b", nullptr, nullptr, nullptr, INTERNET_FLAG_SECURE, 1);
    // The space in the object path does not keep the request from opening.
    ASSERT_NE(r, nullptr);
    DWORD size = 0;
    SetLastError(0xdeadbeef);
    // The request has not been sent, so there are no response headers yet: its state is wrong, not
    // the handle.
    EXPECT_FALSE(HttpQueryInfoA(r, HTTP_QUERY_RAW_HEADERS_CRLF, nullptr, &size, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    SetLastError(0xdeadbeef);
    EXPECT_EQ(HttpOpenRequestW(r, u"GET", u"/", nullptr, nullptr, nullptr, 0, 1), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    EXPECT_TRUE(InternetCloseHandle(r));
    EXPECT_TRUE(InternetCloseHandle(c));
  }
  EXPECT_TRUE(InternetCloseHandle(session));
}
