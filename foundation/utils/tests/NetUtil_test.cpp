/*
 * Checks the network helpers with tables of texts, a made-up adapter list, a scripted WinSock and
 * finally the real machine. The parsing tests call static functions and share no state. The subnet
 * tests replace the adapter list that IsOnSubnet consults, and the host tests swap the global
 * WinSock pointer; both fixtures put the original back after each test, so later tests see the
 * system again. The localhost and domain name tests at the end use no fixture: one compares with
 * getent, the other writes the workgroup into the registry first and leaves it there.
 */
#include "foundation/utils/NetUtil.h"

#include "foundation/utils/tests/UtilsTrace.h"
#include "foundation/winapi/WinSockApi.h"
#include "platform/base/Utf.h"
#include "platform/file/Environment.h"
#include "platform/net/Adapters.h"
#include "platform/net/NetApi.h"
#include "platform/registry/Registry.h"
#include "platform/testing/Getent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using ZuUtils::CNetworkUtils;
using ZuUtilsTest::HasLine;
using ZuUtilsTest::TraceOf;

namespace {

// The quotes keep an empty input visible in a failure message, and UTF-8 is needed because the
// message stream is narrow.
std::string Show(const std::u16string& text) { return "\"" + zu::ToUtf8(text) + "\""; }

// The split is at the first colon, so "host.name:80:90" gives the port "80:90", and the port is
// plain text that need not be a number ("http" passes). A text with neither dot nor colon fails,
// and so does an opening bracket without its closing one.
TEST(SplitHostAndPort, Table) {
  struct Case {
    const char16_t* text;
    bool ok;
    const char16_t* host;  // on false: the outputs stay "h" and "p"
    const char16_t* port;
  } cases[] = {
      {u"192.168.0.5:8080", true, u"192.168.0.5", u"8080"},
      {u"192.168.0.5", true, u"192.168.0.5", u""},
      {u"printer.local:631", true, u"printer.local", u"631"},
      {u"[fe80::1]:80", true, u"fe80::1", u"80"},
      {u"[fe80::1]", true, u"fe80::1", u""},
      {u"[fe80::1]x80", true, u"fe80::1", u""},
      {u"fe80::1", true, u"fe80::1", u""},
      {u"printer:631", true, u"printer:631", u""},  // no dot before the colon: all host
      {u"host.name:80:90", true, u"host.name", u"80:90"},
      {u"a.b:", true, u"a.b", u""},
      {u"127.0.0.1:http", true, u"127.0.0.1", u"http"},
      {u"[1.2.3.4]:80", true, u"[1.2.3.4]", u"80"},  // a dot comes first: split at the colon
      {u"printer", false, u"h", u"p"},
      {u"", false, u"h", u"p"},
      {u"[fe80::1", false, u"h", u"p"},
  };
  for (const auto& c : cases) {
    // Both outputs start non-empty for each row. On failure this shows that they were not touched,
    // and on success without a port that the old port was really cleared.
    std::u16string host = u"h";
    std::u16string port = u"p";
    EXPECT_EQ(CNetworkUtils::SplitHostAndPort(c.text, host, port), c.ok) << Show(c.text);
    EXPECT_EQ(host, c.host) << Show(c.text);
    EXPECT_EQ(port, c.port) << Show(c.text);
  }
}

// The rows expect two to seven colons with at most one "::". A zone after % must be digits but may
// be missing, so "%12" and a bare "%" pass while "%eth0" does not, and a prefix length after /
// must be digits too. Brackets and ports are refused, so a text of the form "[fe80::1]:80" has to
// be split before it is asked about here.
TEST(IsIPv6Address, Table) {
  struct Case {
    const char16_t* text;
    bool ipv6;
  } cases[] = {
      {u"fe80::1", true},
      {u"::ffff:10.0.0.1", true},
      {u"fe80::1%12", true},
      {u"fe80::1%", true},
      {u"fd00::/64", true},
      {u"::", true},
      {u"1:2:3:4:5:6:7:8", true},
      {u"FE80::ABCD:1", true},
      {u"1:2::3:4:5:1.2.3.4", true},  // a dotted tail skips the colon counts
      {u"1.2.3.4", false},
      {u"fe80:::1", false},
      {u"1::2::3", false},
      {u"1:2:3:4:5:6:7:8:9", false},
      {u"::1:2:3:4:5:6:7", false},  // eight colons
      {u"fe80::1%eth0", false},
      {u"fe80::1/6a", false},
      {u"[fe80::1]", false},
      {u"[fe80::1]:80", false},
      {u"printer:631", false},
      {u"abc:80", false},  // one colon
      {u"fe80", false},
      {u"", false},
      {u"fe80::g", false},
      {u"::ffff:10.0.0", false},
      {u"::ffff:10.0.0.1.5", false},
      {u"::ffff:10..0.1", false},
      {u"::ffff:.10.0.1", false},
      {u"a:1.2.3.4", false},  // the tail needs a second colon
  };
  for (const auto& c : cases) EXPECT_EQ(CNetworkUtils::IsIPv6Address(c.text), c.ipv6) << Show(c.text);
}

// U+0663 is the Arabic-Indic digit three and is accepted, while U+FF21, the fullwidth A, is not.
// An accepted character therefore can't be turned into its value with c - '0': for U+0663 that
// gives 1635 - 48 = 1587.
TEST(IsHexDigit, DigitsOfAnyScriptAndLatinLetters) {
  for (WCHAR c : {u'0', u'9', u'a', u'f', u'A', u'F', u'\u0663'})
    EXPECT_TRUE(CNetworkUtils::IsHexDigit(c)) << static_cast<int>(c);
  for (WCHAR c : {u'g', u'G', u':', u'.', u' ', u'\uFF21'})
    EXPECT_FALSE(CNetworkUtils::IsHexDigit(c)) << static_cast<int>(c);
}

// Builds one adapter from prefixes written as text. A text that does not parse fails the running
// test here, so a typing error doesn't first show up as a puzzling subnet result. The length is
// passed on unchecked, which lets the tests use 33 or 200.
zu::net::Adapter Adapter(const char* name, bool up, std::vector<std::pair<const char*, std::uint32_t>> prefixes) {
  zu::net::Adapter adapter;
  adapter.name = name;
  adapter.up = up;
  for (const auto& [text, length] : prefixes) {
    zu::net::Prefix prefix;
    EXPECT_TRUE(zu::net::ParseIpAddress(text, 0, prefix.address)) << text;
    prefix.length = length;
    adapter.prefixes.push_back(prefix);
  }
  return adapter;
}

// The device addresses of the edge cases, moved to loopback ranges: 10.1.0.0/16 becomes 127.1.0.0/16.
class Subnet : public ::testing::Test {
 protected:
  // The test list outlives the test that set it, so it is dropped here, where gtest comes even
  // after a failed assertion.
  void TearDown() override { zu::net::UseSystemAdapters(); }
};

// For fd00:1:2:30::/60 the seven whole bytes are compared first, then the top four bits of the
// eighth. In fd00:1:2:3f:ffff::1 that byte is 0x3f, and 0x3f & 0xf0 = 0x30 equals the prefix's
// 0x30; with 0x40 or 0x20 it differs.
TEST_F(Subnet, AddressesAgainstTheAdaptersPrefixes) {
  zu::net::SetAdaptersForTesting({
      Adapter("up", true, {{"127.1.0.0", 16}, {"0.0.0.0", 0}, {"::", 0}, {"fd00:1:2:30::", 60}, {"fd99::", 128}}),
      Adapter("down", false, {{"127.9.0.0", 16}, {"fd77::", 16}}),
      Adapter("odd", true, {{"127.5.0.0", 33}, {"fd55::", 200}, {"127.6.0.0", 0}}),
  });
  struct Case {
    const char16_t* address;
    bool on;
  } cases[] = {
      {u"127.1.2.3", true},
      {u"127.1.255.255", true},
      {u"127.2.2.3", false},
      {u"127.9.2.3", false},                   // only an adapter that is down has it
      {u"8.8.8.8", false},                     // the default route 0.0.0.0/0 never matches
      {u"fd00:1:2:30::5", true},               // the first 7 bytes whole ...
      {u"fd00:1:2:3f:ffff::1", true},          // ... and the high 4 bits of the 8th
      {u"fd00:1:2:40::1", false},
      {u"fd00:1:2:20::1", false},
      {u"fd00:1:3:30::1", false},
      {u"fd99::", true},
      {u"fd99::1", false},
      {u"fd77::1", false},                     // down
      {u"2001:db8::1", false},                 // ::/0 never matches
      {u"127.5.0.0", true},                    // a length above 32 compares the whole address
      {u"127.5.0.1", false},
      {u"fd55::", true},                       // a length above 128 compares the whole address
      {u"127.6.1.1", false},
      {u"127.1.2.3:80", true},                 // the port is not part of the address
      {u"printer.local", false},               // not an address
      {u"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(CNetworkUtils::IsOnSubnet(c.address), c.on) << Show(c.address);
}

TEST_F(Subnet, TracesAndFailures) {
  zu::net::SetAdaptersForTesting({Adapter("up", true, {{"127.1.0.0", 16}})});
  // The call sits inside the lambda because only what runs there is traced. The error 10022
  // expected further down is WSAEINVAL.
  std::vector<std::string> lines = TraceOf([] { EXPECT_TRUE(CNetworkUtils::IsOnSubnet(u"127.1.2.3")); });
  EXPECT_TRUE(HasLine(lines, "IPAddress: 127.1.2.3")) << ZuLogging::testing::Join(lines);
  EXPECT_TRUE(HasLine(lines, "Found 127.1.2.3 on subnet")) << ZuLogging::testing::Join(lines);
  lines = TraceOf([] { EXPECT_FALSE(CNetworkUtils::IsOnSubnet(u"no.such")); });
  EXPECT_TRUE(HasLine(lines, "Failed to convert no.such to sockaddr struct. err=10022"))
      << ZuLogging::testing::Join(lines);
  zu::net::SetAdaptersForTesting({});
  EXPECT_FALSE(CNetworkUtils::IsOnSubnet(u"127.1.2.3")) << "no adapter at all";
}

// Sets no list of its own, so it relies on the TearDown of the tests before it.
TEST_F(Subnet, MachinesOwnLoopback) {
  EXPECT_TRUE(CNetworkUtils::IsOnSubnet(u"127.0.0.1")) << "the system's loopback adapter is up";
}

// WinSock with scripted answers: start-up may fail, and getaddrinfo gives the given numeric addresses in order.
class ScriptedWinSock : public ZuWinApi::CWinSockApi {
 public:
  int startupResult = 0;
  std::vector<const char*> addresses;
  int startups = 0;
  int cleanups = 0;
  std::string lastHost;

  int WSAStartup(WORD version, LPWSADATA data) override {
    // Counted before the scripted failure is returned, so a start-up that fails is counted as
    // well.
    ++startups;
    if (startupResult != 0) return startupResult;
    return CWinSockApi::WSAStartup(version, data);
  }
  int WSACleanup() override {
    ++cleanups;
    return CWinSockApi::WSACleanup();
  }
  // The node is only recorded; the script decides the answer. The base turns each scripted address
  // into records, which are joined into one list in script order, so the caller walks them just as
  // they were written. An empty script stands for an unknown host: a null result and
  // WSAHOST_NOT_FOUND.
  INT getaddrinfo(PCSTR node, PCSTR, const ADDRINFOA*, PADDRINFOA* ppResult) override {
    lastHost = node;
    *ppResult = nullptr;
    // Points to where the next records go: at first the caller's result pointer, later the ai_next
    // of the last record. The inner loop finds that end however many records the base returned for
    // one address.
    PADDRINFOA* ppNext = ppResult;
    ADDRINFOA hints{};
    // Numeric only, so that no name lookup takes place and the tests don't depend on a name
    // server.
    hints.ai_flags = AI_NUMERICHOST;
    for (const char* address : addresses) {
      if (CWinSockApi::getaddrinfo(address, nullptr, &hints, ppNext) != 0) return WSAHOST_NOT_FOUND;
      while (*ppNext) ppNext = &(*ppNext)->ai_next;
    }
    return *ppResult ? 0 : WSAHOST_NOT_FOUND;
  }
};

// Puts the scripted WinSock behind the global pointer. The fake is a member and gtest builds a new
// fixture for each test, so counts and script start fresh; the saved pointer must go back before
// the fake is destroyed.
class HostAddresses : public ::testing::Test {
 protected:
  void SetUp() override {
    m_saved = ZuWinApi::g_pWinSockApi;
    ZuWinApi::g_pWinSockApi = &m_winsock;
  }
  void TearDown() override { ZuWinApi::g_pWinSockApi = m_saved; }
  ScriptedWinSock m_winsock;
  ZuWinApi::IWinSockApi* m_saved = nullptr;
};

TEST_F(HostAddresses, LastIPv4WinsAndEveryIPv6IsListed) {
  m_winsock.addresses = {"127.0.0.7", "fd00::7", "127.0.0.8", "::1"};
  std::u16string ipv4 = u"old";
  std::vector<std::u16string> ipv6 = {u"old"};
  CNetworkUtils::GetIpAddrByHost(u"faxdevice", ipv4, ipv6);
  EXPECT_EQ(ipv4, u"127.0.0.8");
  EXPECT_EQ(ipv6, (std::vector<std::u16string>{u"fd00::7", u"::1"}));
  EXPECT_EQ(m_winsock.lastHost, "faxdevice");
  EXPECT_EQ(m_winsock.cleanups, 1);
}

// A null or empty host is turned away before WSAStartup, hence zero start-ups. The unknown host
// gets past it and fails in the lookup because the script is empty.
TEST_F(HostAddresses, NothingFoundEmptiesTheOutputs) {
  struct Case {
    const char* name;
    const char16_t* host;
    int startupResult;
    int startups;
  } cases[] = {
      {"null host", nullptr, 0, 0},
      {"empty host", u"", 0, 0},
      {"unknown host", u"nowhere", 0, 1},
      {"start-up fails", u"nowhere", WSASYSNOTREADY, 1},
  };
  for (const auto& c : cases) {
    // All rows use the same fake, so the counts restart for each one.
    m_winsock.startups = m_winsock.cleanups = 0;
    m_winsock.startupResult = c.startupResult;
    std::u16string ipv4 = u"old";
    std::vector<std::u16string> ipv6 = {u"old"};
    CNetworkUtils::GetIpAddrByHost(c.host, ipv4, ipv6);
    EXPECT_EQ(ipv4, u"") << c.name;
    EXPECT_TRUE(ipv6.empty()) << c.name;
    EXPECT_EQ(m_winsock.startups, c.startups) << c.name;
    EXPECT_EQ(m_winsock.cleanups, c.startups) << c.name << ": cleaned up even when start-up failed";
  }
}

// U+00E9 is the single byte 0xE9 in the Western ANSI code page, where UTF-8 would give the two
// bytes C3 A9.
TEST_F(HostAddresses, HostNameInTheAnsiCodePage) {
  m_winsock.addresses = {"127.0.0.9"};
  std::u16string ipv4;
  std::vector<std::u16string> ipv6;
  CNetworkUtils::GetIpAddrByHost(u"dru\u00E9ker", ipv4, ipv6);
  EXPECT_EQ(m_winsock.lastHost, "dru\xE9ker");
  // Cleared so that a value still empty after the next call proves that getaddrinfo was not
  // reached. The 600 letters need 601 bytes with the terminator.
  m_winsock.lastHost.clear();
  const std::u16string tooLong(600, u'a');
  CNetworkUtils::GetIpAddrByHost(tooLong.c_str(), ipv4, ipv6);
  EXPECT_EQ(m_winsock.lastHost, "") << "a name that does not fit 512 bytes is not looked up";
  EXPECT_EQ(ipv4, u"");
}

using zu::testing::GetentAddresses;

TEST(GetIpAddrByHost, LocalhostAsGetentSays) {
  const std::vector<std::string> expected = GetentAddresses("localhost");
  // Without this check an empty answer from getent would let two empty results pass as equal.
  ASSERT_FALSE(expected.empty());
  std::string lastIPv4;
  std::vector<std::u16string> expectedIPv6;
  for (const std::string& address : expected) {
    // An IPv6 text contains a colon and a dotted IPv4 text does not. The loop repeats the rule of
    // the scripted test: the last IPv4 stays, the IPv6 addresses are listed in order.
    if (address.find(':') == std::string::npos)
      lastIPv4 = address;
    else
      expectedIPv6.push_back(zu::ToUtf16(address));
  }
  std::u16string ipv4;
  std::vector<std::u16string> ipv6;
  CNetworkUtils::GetIpAddrByHost(u"localhost", ipv4, ipv6);
  EXPECT_EQ(zu::ToUtf8(ipv4), lastIPv4);
  EXPECT_EQ(ipv6, expectedIPv6);
}

TEST(GetDomainName, WorkgroupAndComputerName) {
  HKEY hKey = nullptr;
  // Opens the key if it exists and creates it if not, so the test needs no earlier setup.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kLanGroupKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr),
            ERROR_SUCCESS);
  const std::u16string group = u"FAXLAB";
  // The size is in bytes and includes the terminator: (6 + 1) * 2 = 14 for "FAXLAB".
  ASSERT_EQ(RegSetValueExW(hKey, kLanGroupValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(group.c_str()),
                           static_cast<DWORD>((group.size() + 1) * sizeof(WCHAR))),
            ERROR_SUCCESS);
  RegCloseKey(hKey);
  std::u16string domain = u"default";
  std::u16string computer = u"default";
  CNetworkUtils::GetDomainName(domain, computer);
  EXPECT_EQ(domain, u"FAXLAB");
  EXPECT_EQ(computer, zu::WindowsComputerName());
}

}  // namespace
