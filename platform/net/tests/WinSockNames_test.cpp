/*
 * Exercises WinSock start-up counting, the conversion of addresses to and from text, and
 * getaddrinfo. The first test works without start-up and balances its own calls; the others use a
 * fixture that starts WinSock and checks that the matching cleanup succeeds. Text turns a socket
 * address back into a string, so both parsed and resolved addresses are compared in readable form.
 */
#include "platform/net/WinSock.h"

#include "platform/base/Utf.h"
#include "platform/testing/Getent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Start-up for the tests that need it, balanced at the end.
class WinSock : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA data;
    ASSERT_EQ(WSAStartup(WINSOCK_VERSION, &data), 0);
  }
  void TearDown() override { EXPECT_EQ(WSACleanup(), 0); }
};

// unique_ptr calls this only for a non-null pointer, so a failed lookup that leaves null needs no
// special case.
struct AddrInfoFree {
  void operator()(addrinfo* p) const { freeaddrinfo(p); }
};
using AddrInfoList = std::unique_ptr<addrinfo, AddrInfoFree>;

// The capacity passed in is 64 characters, not bytes. A failure becomes the text "error" with its
// number, so that a mismatch in a test shows the cause.
std::string Text(const sockaddr* pAddress, size_t length) {
  WCHAR szText[64] = {};
  DWORD cch = 64;
  if (WSAAddressToStringW(const_cast<sockaddr*>(pAddress), static_cast<DWORD>(length), nullptr, szText, &cch) != 0)
    return "error " + std::to_string(WSAGetLastError());
  return zu::ToUtf8(szText);
}

using zu::testing::GetentAddresses;

TEST(WinSockStartup, VersionsAndCounting) {
  WSADATA data;
  // A non-null start value shows that a failed lookup clears the result.
  ADDRINFOA* pList = reinterpret_cast<ADDRINFOA*>(1);
  EXPECT_EQ(getaddrinfo("127.0.0.1", nullptr, nullptr, &pList), WSANOTINITIALISED) << "before start-up";
  EXPECT_EQ(pList, nullptr);
  // Neither of these failed start-ups may be counted, or the extra cleanup further down would
  // succeed.
  EXPECT_EQ(WSAStartup(0x0000, &data), WSAVERNOTSUPPORTED);
  EXPECT_EQ(WSAStartup(WINSOCK_VERSION, nullptr), WSAEFAULT);

  // The low byte is the major version and the high byte the minor one. 0x0302 therefore asks for
  // 2.3 and gets 2.2, the highest offered; lower versions are granted as asked.
  struct Case {
    WORD requested;
    WORD got;
  } cases[] = {{0x0202, 0x0202}, {0x0101, 0x0101}, {0x0002, 0x0002}, {0x0303, 0x0202}, {0x0302, 0x0202}};
  for (const auto& c : cases) {
    // Filling the structure first makes sure that the versions read below were written by this
    // very call.
    std::memset(&data, 0xCC, sizeof data);
    ASSERT_EQ(WSAStartup(c.requested, &data), 0) << std::hex << c.requested;
    EXPECT_EQ(data.wVersion, c.got) << std::hex << c.requested;
    EXPECT_EQ(data.wHighVersion, 0x0202) << std::hex << c.requested;
  }
  // Five successful start-ups need five cleanups; only the sixth, below, is one too many.
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(WSACleanup(), 0) << i;
  WSASetLastError(0);
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR) << "one cleanup more than start-ups";
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  // 16 bytes are enough for an IPv4 address, so the refusal below can only come from the missing
  // start-up.
  INT length = 16;
  sockaddr_in in{};
  WCHAR text[] = u"127.0.0.1";
  EXPECT_EQ(WSAStringToAddressW(text, AF_INET, nullptr, reinterpret_cast<sockaddr*>(&in), &length), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

TEST_F(WinSock, AddressTextsBothWays) {
  // Each accepted text is parsed and formatted again, and back holds the normal form: upper case
  // and written-out zeros shrink to fe80::1, port 0 disappears, and brackets remain only with a
  // port. The refused ones include port 65536, one above the largest, a scope given by name
  // instead of number, and texts that do not fit the family.
  struct Case {
    const char16_t* text;
    int family;
    const char* back;  // null: refused with WSAEINVAL
  } cases[] = {
      {u"127.0.0.1", AF_INET, "127.0.0.1"},
      {u"127.0.0.1:8080", AF_INET, "127.0.0.1:8080"},
      {u"127.0.0.1:0", AF_INET, "127.0.0.1"},
      {u"fe80::1", AF_INET6, "fe80::1"},
      {u"FE80:0:0:0:0:0:0:1", AF_INET6, "fe80::1"},
      {u"fe80::1%12", AF_INET6, "fe80::1%12"},
      {u"[fe80::1]:80", AF_INET6, "[fe80::1]:80"},
      {u"[fe80::1%3]:443", AF_INET6, "[fe80::1%3]:443"},
      {u"[::1]", AF_INET6, "::1"},
      {u"::ffff:10.0.0.1", AF_INET6, "::ffff:10.0.0.1"},
      {u"1.2.3", AF_INET, nullptr},
      {u"256.1.1.1", AF_INET, nullptr},
      {u"1.2.3.4:65536", AF_INET, nullptr},
      {u"1.2.3.4:", AF_INET, nullptr},
      {u"printer:631", AF_INET, nullptr},
      {u"localhost", AF_INET, nullptr},
      {u"", AF_INET, nullptr},
      {u"fe80::1%eth0", AF_INET6, nullptr},
      {u"fe80:::1", AF_INET6, nullptr},
      {u"[fe80::1", AF_INET6, nullptr},
      {u"[fe80::1]80", AF_INET6, nullptr},
      {u"127.0.0.1", AF_INET6, nullptr},
      {u"fe80::1", AF_INET, nullptr},
      {u"127.0.0.1", AF_UNSPEC, nullptr},
  };
  for (const auto& c : cases) {
    std::u16string text(c.text);
    // The call takes a writable string, so each literal is copied first.
    sockaddr_storage storage{};
    INT length = sizeof storage;
    // The odd preset keeps an error left by an earlier case from passing for this one's.
    WSASetLastError(0xdeadbeef);
    const INT result =
        WSAStringToAddressW(text.data(), c.family, nullptr, reinterpret_cast<sockaddr*>(&storage), &length);
    const std::string name = zu::ToUtf8(c.text) + " family " + std::to_string(c.family);
    if (!c.back) {
      EXPECT_EQ(result, SOCKET_ERROR) << name;
      EXPECT_EQ(WSAGetLastError(), WSAEINVAL) << name;
      continue;
    }
    ASSERT_EQ(result, 0) << name << " error " << WSAGetLastError();
    EXPECT_EQ(storage.ss_family, c.family) << name;
    // On success the length is cut from the storage size to that of the family's own structure.
    EXPECT_EQ(length, c.family == AF_INET ? 16 : 28) << name;
    EXPECT_EQ(Text(reinterpret_cast<sockaddr*>(&storage), static_cast<size_t>(length)), c.back) << name;
  }
}

TEST_F(WinSock, ShortBuffersReportTheLengthNeeded) {
  WCHAR text[] = u"[fe80::1]:80";
  sockaddr_in6 in6{};
  // 16 bytes would hold an IPv4 address but not an IPv6 one. The failed call raises the length to
  // 28, and the repeated call uses that value as it stands.
  INT length = 16;
  WSASetLastError(0xdeadbeef);
  EXPECT_EQ(WSAStringToAddressW(text, AF_INET6, nullptr, reinterpret_cast<sockaddr*>(&in6), &length), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
  EXPECT_EQ(length, 28);
  ASSERT_EQ(WSAStringToAddressW(text, AF_INET6, nullptr, reinterpret_cast<sockaddr*>(&in6), &length), 0);
  // Port 80 is stored high byte first, so a little-endian machine reads it as 80 * 256 = 20480.
  EXPECT_EQ(in6.sin6_port, 80 << 8) << "network byte order";
  EXPECT_EQ(in6.sin6_addr.u.Byte[0], 0xFE);

  // The text has exactly 12 characters, which leaves no room for the terminator.
  WCHAR out[12] = {};
  DWORD cch = 12;
  EXPECT_EQ(WSAAddressToStringW(reinterpret_cast<sockaddr*>(&in6), 28, nullptr, out, &cch), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
  EXPECT_EQ(cch, 13u) << "[fe80::1]:80 and its terminator";
  EXPECT_EQ(out[0], u'\0') << "nothing written";
  EXPECT_EQ(WSAAddressToStringW(reinterpret_cast<sockaddr*>(&in6), 16, nullptr, out, &cch), SOCKET_ERROR)
      << "an IPv6 address needs 28 bytes";
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
  sockaddr unknown{};
  unknown.sa_family = 17;
  EXPECT_EQ(WSAAddressToStringW(&unknown, sizeof unknown, nullptr, out, &cch), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
}

TEST_F(WinSock, LocalhostResolvesAsGetentSays) {
  // The order is compared too, so the list must follow the sequence in which getent prints the
  // addresses.
  const std::vector<std::string> expected = GetentAddresses("localhost");
  ASSERT_FALSE(expected.empty()) << "getent ahosts localhost lists nothing";
  // Zeroed hints leave family and socket type open, so localhost may give addresses of both
  // families.
  ADDRINFOA hints{};
  ADDRINFOA* pList = nullptr;
  ASSERT_EQ(getaddrinfo("localhost", nullptr, &hints, &pList), 0);
  AddrInfoList list(pList);
  std::vector<std::string> got;
  for (const addrinfo* p = pList; p; p = p->ai_next) {
    EXPECT_TRUE(p->ai_family == AF_INET || p->ai_family == AF_INET6) << p->ai_family;
    EXPECT_EQ(p->ai_socktype, 0) << "each address once, as Windows gives it";
    EXPECT_EQ(p->ai_addrlen, p->ai_family == AF_INET ? 16u : 28u);
    got.push_back(Text(p->ai_addr, p->ai_addrlen));
  }
  EXPECT_EQ(got, expected);
}

TEST_F(WinSock, ResolutionWithHints) {
  // For a failing case, result is both the return value and the expected last error, and addresses
  // stays empty.
  struct Case {
    const char* name;
    const char* node;
    const char* service;
    int flags;
    int family;
    int socktype;
    int result;
    std::vector<std::string> addresses;
  } cases[] = {
      {"numeric IPv4", "127.0.0.5", nullptr, AI_NUMERICHOST, AF_UNSPEC, 0, 0, {"127.0.0.5"}},
      {"numeric IPv6", "::1", nullptr, AI_NUMERICHOST, AF_UNSPEC, 0, 0, {"::1"}},
      {"with a port", "127.0.0.5", "8080", AI_NUMERICHOST, AF_INET, SOCK_STREAM, 0, {"127.0.0.5:8080"}},
      {"name refused as number", "localhost", nullptr, AI_NUMERICHOST, AF_UNSPEC, 0, WSAHOST_NOT_FOUND, {}},
      {"IPv4 asked as IPv6", "127.0.0.5", nullptr, AI_NUMERICHOST, AF_INET6, 0, WSAHOST_NOT_FOUND, {}},
      {"unknown family", "127.0.0.5", nullptr, AI_NUMERICHOST, 99, 0, WSAEAFNOSUPPORT, {}},
      {"neither node nor service", nullptr, nullptr, 0, AF_UNSPEC, 0, WSAHOST_NOT_FOUND, {}},
  };
  for (const auto& c : cases) {
    ADDRINFOA hints{};
    hints.ai_flags = c.flags;
    hints.ai_family = c.family;
    hints.ai_socktype = c.socktype;
    ADDRINFOA* pList = reinterpret_cast<ADDRINFOA*>(1);
    WSASetLastError(0xdeadbeef);
    EXPECT_EQ(getaddrinfo(c.node, c.service, &hints, &pList), c.result) << c.name;
    // Takes ownership before the checks, so every way out of the loop body frees the list. After a
    // failure the pointer must be null, because the value set above is no list to free.
    AddrInfoList list(pList);
    if (c.result != 0) {
      EXPECT_EQ(pList, nullptr) << c.name;
      EXPECT_EQ(WSAGetLastError(), c.result) << c.name;
      continue;
    }
    std::vector<std::string> got;
    for (const addrinfo* p = pList; p; p = p->ai_next) {
      got.push_back(Text(p->ai_addr, p->ai_addrlen));
      EXPECT_EQ(p->ai_socktype, c.socktype) << c.name;
      // The protocol is checked only when the hints ask for a stream socket.
      if (c.socktype == SOCK_STREAM) {
        EXPECT_EQ(p->ai_protocol, IPPROTO_TCP) << c.name;
      }
    }
    EXPECT_EQ(got, c.addresses) << c.name;
  }
}

TEST_F(WinSock, CanonicalNameOnTheFirstEntry) {
  ADDRINFOA hints{};
  hints.ai_flags = AI_CANONNAME;
  hints.ai_family = AF_INET;
  ADDRINFOA* pList = nullptr;
  ASSERT_EQ(getaddrinfo("localhost", nullptr, &hints, &pList), 0);
  AddrInfoList list(pList);
  // Stops the test here when there is no name, since the comparison below needs one.
  ASSERT_NE(pList->ai_canonname, nullptr);
  EXPECT_STREQ(pList->ai_canonname, "localhost");
  EXPECT_EQ(pList->ai_flags, AI_CANONNAME);
}

}  // namespace
