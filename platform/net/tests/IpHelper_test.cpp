/*
 * Compares the answers of GetAdaptersAddresses and GetAdaptersInfo with a table of made-up
 * adapters, then looks at the system's own adapter list. The fixture installs the table before
 * each of its tests and returns to the system's adapters afterwards, so a test may swap the table
 * without disturbing the next. Ask runs the size-then-fill sequence into the fixture's buffer, and
 * Walk turns the linked structures found there into Seen values that compare as text. Raw pointers
 * taken from that buffer hold only until the next Ask.
 */
#include "platform/net/Adapters.h"
#include "platform/net/IpHelper.h"

#include "platform/base/Utf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using zu::net::Adapter;
using zu::net::IpAddress;

namespace {

// A text that does not parse records a failure and still returns an address, so the calling test
// runs on instead of stopping here.
IpAddress Ip(const char* text) {
  IpAddress address;
  EXPECT_TRUE(zu::net::ParseIpAddress(text, 0, address)) << text;
  return address;
}

// One name yields the adapter name, the friendly name and the description. The index, cut to 8
// bits, becomes the last byte of the physical address: index 2 gives 02-00-00-00-00-02. ifType
// keeps its default, so a test that needs a loopback sets it afterwards.
Adapter MakeAdapter(const char* name, std::uint32_t index, bool up,
                    std::vector<std::pair<const char*, std::uint8_t>> addresses,
                    std::vector<std::pair<const char*, std::uint32_t>> prefixes) {
  Adapter adapter;
  adapter.name = name;
  adapter.description = zu::ToUtf16(std::string(name) + " adapter");
  adapter.friendlyName = zu::ToUtf16(name);
  adapter.index = index;
  adapter.up = up;
  adapter.physicalAddress = {0x02, 0x00, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(index)};
  for (const auto& [text, length] : addresses) adapter.unicast.push_back({Ip(text), length});
  for (const auto& [text, length] : prefixes) adapter.prefixes.push_back({Ip(text), length});
  return adapter;
}

std::string Text(const SOCKET_ADDRESS& address) {
  IpAddress ip;
  if (!address.lpSockaddr) return "null";
  // The family decides where the bytes come from and how many are copied: 4 for AF_INET, otherwise
  // 16 read as an IPv6 address.
  ip.family = address.lpSockaddr->sa_family;
  if (ip.family == AF_INET)
    std::memcpy(ip.bytes.data(), &reinterpret_cast<const sockaddr_in*>(address.lpSockaddr)->sin_addr, 4);
  else
    std::memcpy(ip.bytes.data(), &reinterpret_cast<const sockaddr_in6*>(address.lpSockaddr)->sin6_addr, 16);
  return zu::net::FormatIpAddress(ip);
}

// The adapters of a GetAdaptersAddresses answer: name, status, "addr/len" of the unicast entries and prefixes.
struct Seen {
  std::string name;
  IF_OPER_STATUS status;
  std::vector<std::string> unicast;
  std::vector<std::string> prefixes;
  // The vectors compare element by element, so the order of addresses and prefixes counts as well
  // as their values.
  bool operator==(const Seen&) const = default;
};

// Follows the Next links and checks each pointer before it is used to build the text form. A
// failed check is only recorded; the walk goes on.
std::vector<Seen> Walk(const IP_ADAPTER_ADDRESSES* pFirst, const BYTE* pBegin, const BYTE* pEnd) {
  // Null passes because a list or text may be absent. The end is exclusive, and only the start of
  // an object is checked, not its full extent.
  auto inside = [&](const void* p) {
    return p == nullptr || (static_cast<const BYTE*>(p) >= pBegin && static_cast<const BYTE*>(p) < pEnd);
  };
  std::vector<Seen> seen;
  for (const IP_ADAPTER_ADDRESSES* p = pFirst; p; p = p->Next) {
    EXPECT_TRUE(inside(p) && inside(p->AdapterName) && inside(p->Description) && inside(p->FriendlyName))
        << "every pointer points into the caller's buffer";
    EXPECT_EQ(p->Length, sizeof(IP_ADAPTER_ADDRESSES));
    Seen s{p->AdapterName, p->OperStatus, {}, {}};
    for (const IP_ADAPTER_UNICAST_ADDRESS* u = p->FirstUnicastAddress; u; u = u->Next) {
      EXPECT_TRUE(inside(u) && inside(u->Address.lpSockaddr));
      s.unicast.push_back(Text(u->Address) + "/" + std::to_string(u->OnLinkPrefixLength));
    }
    for (const IP_ADAPTER_PREFIX* x = p->FirstPrefix; x; x = x->Next) {
      EXPECT_TRUE(inside(x) && inside(x->Address.lpSockaddr));
      s.prefixes.push_back(Text(x->Address) + "/" + std::to_string(x->PrefixLength));
    }
    seen.push_back(s);
  }
  return seen;
}

class IpHelper : public ::testing::Test {
 protected:
  void SetUp() override {
    // eth0 is up and has both families; wlan0 is down and has IPv4 only. That makes a wrong status
    // or a missed family filter visible in the results.
    zu::net::SetAdaptersForTesting({
        MakeAdapter("eth0", 2, true, {{"127.0.3.7", 24}, {"fd00::7", 64}},
                    {{"127.0.3.0", 24}, {"127.0.3.7", 32}, {"fd00::", 64}, {"fd00::7", 128}}),
        MakeAdapter("wlan0", 3, false, {{"127.0.9.9", 16}}, {{"127.0.0.0", 16}}),
    });
  }
  void TearDown() override { zu::net::UseSystemAdapters(); }

  // The answer for the family and flags, asked the way callers ask: size first, then the buffer.
  std::vector<Seen> Ask(ULONG family, ULONG flags) {
    // With no buffer and a size of 0 the call must fail with the overflow code and store the size
    // it needs.
    ULONG size = 0;
    EXPECT_EQ(GetAdaptersAddresses(family, flags, nullptr, nullptr, &size), ERROR_BUFFER_OVERFLOW);
    m_buffer.assign(size, 0);
    // One byte less than the reported size must be refused and the full size written back, which
    // shows that the reported size is exactly the minimum.
    ULONG shorter = size - 1;
    EXPECT_EQ(GetAdaptersAddresses(family, flags, nullptr, Buffer(), &shorter), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(shorter, size);
    EXPECT_EQ(GetAdaptersAddresses(family, flags, nullptr, Buffer(), &size), ERROR_SUCCESS);
    return Walk(Buffer(), m_buffer.data(), m_buffer.data() + m_buffer.size());
  }
  IP_ADAPTER_ADDRESSES* Buffer() { return reinterpret_cast<IP_ADAPTER_ADDRESSES*>(m_buffer.data()); }

  // Holds the latest answer; Ask replaces its contents, and Buffer gives the first adapter in it.
  std::vector<BYTE> m_buffer;
};

TEST_F(IpHelper, AdaptersWithTheirPrefixesByFamily) {
  const std::vector<Seen> all = {
      {"eth0", IfOperStatusUp, {"127.0.3.7/24", "fd00::7/64"}, {"127.0.3.0/24", "127.0.3.7/32", "fd00::/64",
                                                                "fd00::7/128"}},
      {"wlan0", IfOperStatusDown, {"127.0.9.9/16"}, {"127.0.0.0/16"}},
  };
  EXPECT_EQ(Ask(AF_UNSPEC, GAA_FLAG_INCLUDE_PREFIX), all);
  const std::vector<Seen> v4 = {
      {"eth0", IfOperStatusUp, {"127.0.3.7/24"}, {"127.0.3.0/24", "127.0.3.7/32"}},
      {"wlan0", IfOperStatusDown, {"127.0.9.9/16"}, {"127.0.0.0/16"}},
  };
  EXPECT_EQ(Ask(AF_INET, GAA_FLAG_INCLUDE_PREFIX), v4);
  // With 0x3F the unicast lists come back empty while the prefixes stay. wlan0 is still listed,
  // although it has nothing for IPv6.
  const std::vector<Seen> v6NoUnicast = {
      {"eth0", IfOperStatusUp, {}, {"fd00::/64", "fd00::7/128"}},
      {"wlan0", IfOperStatusDown, {}, {}},
  };
  // The flags the subnet test passes.
  EXPECT_EQ(Ask(AF_INET6, 0x3F), v6NoUnicast);
  const std::vector<Seen> noPrefixes = {
      {"eth0", IfOperStatusUp, {"127.0.3.7/24"}, {}},
      {"wlan0", IfOperStatusDown, {"127.0.9.9/16"}, {}},
  };
  EXPECT_EQ(Ask(AF_INET, 0), noPrefixes) << "prefixes only when asked for";
}

TEST_F(IpHelper, FixedPartOfAnAdapter) {
  // The returned list is dropped on purpose: the test reads the raw structures that Ask left in
  // the buffer.
  Ask(AF_UNSPEC, GAA_FLAG_SKIP_FRIENDLY_NAME);
  const IP_ADAPTER_ADDRESSES& eth = *Buffer();
  EXPECT_EQ(eth.IfIndex, 2u);
  EXPECT_EQ(eth.Ipv6IfIndex, 2u);
  EXPECT_EQ(eth.IfType, IF_TYPE_ETHERNET_CSMACD);
  EXPECT_EQ(eth.PhysicalAddressLength, 6u);
  EXPECT_EQ(eth.PhysicalAddress[5], 2);
  // Both flags are expected because eth0 has an address of each family.
  EXPECT_EQ(eth.Flags, IP_ADAPTER_IPV4_ENABLED | IP_ADAPTER_IPV6_ENABLED);
  EXPECT_EQ(std::u16string(eth.Description), u"eth0 adapter");
  // A skipped name must be an empty string rather than null, since building a string from null is
  // undefined.
  EXPECT_EQ(std::u16string(eth.FriendlyName), u"") << "skipped";
  EXPECT_EQ(eth.Next->Ipv6IfIndex, 0u) << "no IPv6 on wlan0";
}

TEST_F(IpHelper, BadArgumentsAndNoAdapters) {
  ULONG size = 0;
  EXPECT_EQ(GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetAdaptersAddresses(17, 0, nullptr, nullptr, &size), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetAdaptersInfo(nullptr, nullptr), ERROR_INVALID_PARAMETER);
  // With an empty table even the size query answers ERROR_NO_DATA instead of the overflow code.
  zu::net::SetAdaptersForTesting({});
  EXPECT_EQ(GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, nullptr, &size), ERROR_NO_DATA);
  EXPECT_EQ(GetAdaptersInfo(nullptr, &size), ERROR_NO_DATA);
}

TEST_F(IpHelper, OlderListLeavesTheLoopbackOut) {
  Adapter loopback = MakeAdapter("lo", 1, true, {{"127.0.0.1", 8}}, {});
  loopback.ifType = IF_TYPE_SOFTWARE_LOOPBACK;
  // eth0 has an IPv6 address between two IPv4 ones, to show that it is passed over without
  // breaking the chain; eth1 has no IPv4 address at all.
  zu::net::SetAdaptersForTesting({
      loopback,
      MakeAdapter("eth0", 2, true, {{"127.0.3.7", 24}, {"fd00::7", 64}, {"127.1.0.9", 16}}, {}),
      MakeAdapter("eth1", 4, false, {{"fd00::8", 64}}, {}),
  });
  ULONG size = 0;
  ASSERT_EQ(GetAdaptersInfo(nullptr, &size), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(size % 8, 0u);
  std::vector<BYTE> buffer(size);
  auto* pInfo = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
  ASSERT_EQ(GetAdaptersInfo(pInfo, &size), ERROR_SUCCESS);
  struct Row {
    std::string name, address, mask;
    bool operator==(const Row&) const = default;
  };
  std::vector<Row> rows;
  // The first address is a member of the adapter entry and further ones hang from its Next, so
  // each adapter gives at least one row.
  for (const IP_ADAPTER_INFO* p = pInfo; p; p = p->Next)
    for (const IP_ADDR_STRING* a = &p->IpAddressList; a; a = a->Next)
      rows.push_back({p->AdapterName, a->IpAddress.String, a->IpMask.String});
  const std::vector<Row> expected = {{"eth0", "127.0.3.7", "255.255.255.0"},
                                     {"eth0", "127.1.0.9", "255.255.0.0"},
                                     {"eth1", "0.0.0.0", "0.0.0.0"}};
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(pInfo->Index, 2u);
  EXPECT_EQ(pInfo->AddressLength, 6u);
  EXPECT_STREQ(pInfo->Description, "eth0 adapter");
}

TEST(SystemAdapters, LoopbackIsListedUpWithItsSubnet) {
  const std::vector<Adapter> adapters = zu::net::SystemAdapters();
  auto lo = std::find_if(adapters.begin(), adapters.end(),
                         [](const Adapter& a) { return a.ifType == IF_TYPE_SOFTWARE_LOOPBACK; });
  ASSERT_NE(lo, adapters.end());
  EXPECT_TRUE(lo->up);
  EXPECT_NE(lo->index, 0u);
  std::vector<std::string> prefixes;
  for (const auto& p : lo->prefixes) prefixes.push_back(zu::net::FormatIpAddress(p.address) + "/" +
                                                        std::to_string(p.length));
  // The subnet and the address itself are both expected as prefixes, in the same pattern as eth0's
  // entries in the fixture's table.
  EXPECT_NE(std::find(prefixes.begin(), prefixes.end(), "127.0.0.0/8"), prefixes.end());
  EXPECT_NE(std::find(prefixes.begin(), prefixes.end(), "127.0.0.1/32"), prefixes.end());
  EXPECT_EQ(zu::net::CurrentAdapters().size(), adapters.size()) << "no test table: the system's";
}

}  // namespace
