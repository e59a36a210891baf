// The socket connection against listeners on loopback.
#include "deviceio/IONetwork/IONetwork.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/Utf.h"
#include "platform/kernel/Time.h"

namespace {

using namespace ZuIOStack;

// A listening socket on 127.0.0.1 with a port of its own.
class Listener {
 public:
  // Leaves the port zero at bind, so the system picks a free one, then asks getsockname which it
  // was. Tests can therefore run side by side without agreeing on a port. The backlog is how many
  // finished connections may wait for Accept.
  explicit Listener(int backlog = 8) {
    WSADATA data;
    WSAStartup(WINSOCK_VERSION, &data);
    m_socket = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0);
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = 0x0100007F;
    bind(m_socket, reinterpret_cast<sockaddr*>(&in), sizeof in);
    listen(m_socket, backlog);
    int length = sizeof in;
    getsockname(m_socket, reinterpret_cast<sockaddr*>(&in), &length);
    // Swaps the two bytes from network order. Port 8080 is 0x1F90 and reads here as 0x901F; the
    // high byte 0x90 moves down and 0x1F moves up, giving 0x1F90 again.
    m_port = static_cast<USHORT>((in.sin_port >> 8) | ((in.sin_port & 0xFF) << 8));
  }
  ~Listener() {
    for (SOCKET s : m_accepted) closesocket(s);
    if (m_socket != INVALID_SOCKET) closesocket(m_socket);
    WSACleanup();
  }
  std::u16string Address() const { return zu::ToUtf16("127.0.0.1:" + std::to_string(m_port)); }
  SOCKET Accept() {
    SOCKET s = accept(m_socket, nullptr, nullptr);
    m_accepted.push_back(s);
    return s;
  }
  // Marks the socket invalid so that the destructor does not close it a second time. The port
  // number is kept, but from here on nobody listens on it.
  void Stop() {
    closesocket(m_socket);
    m_socket = INVALID_SOCKET;
  }

 private:
  SOCKET m_socket = INVALID_SOCKET;
  USHORT m_port = 0;
  std::vector<SOCKET> m_accepted;
};

// The port was in use a moment ago and nobody listens now, so the system refuses the connect at
// once. That must give the general failure, not the time-out, and leave no socket behind.
TEST(IONetworkLoopback, RefusedConnectFails) {
  Listener listener;
  const std::u16string address = listener.Address();
  listener.Stop();
  CIONetwork connection;
  ASSERT_EQ(connection.Initialize(address.c_str()), 0);
  EXPECT_EQ(connection.Open(nullptr), IOError_Fail);
  EXPECT_FALSE(connection.HasSocket());
}

// With a backlog of 0 and no call to Accept, the queue fills after a few connects and the next one
// gets no answer. That one must end by its own open time-out of 1000 ms.
TEST(IONetworkLoopback, FullAcceptQueueTimesOut) {
  Listener listener(0);
  std::vector<std::unique_ptr<CIONetwork>> connections;
  HRESULT hr = 0;
  for (int i = 0; i < 8 && hr == 0; ++i) {
    auto connection = std::make_unique<CIONetwork>();
    connection->SetOpenTimeout(1000);
    ASSERT_EQ(connection->Initialize(listener.Address().c_str()), 0);
    hr = connection->Open(nullptr);
    // Keeping every connection alive holds its place in the queue. The loop stops at the first
    // failure, so the last element is the connection that failed.
    connections.push_back(std::move(connection));
  }
  EXPECT_EQ(hr, IOError_Timeout);
  EXPECT_FALSE(connections.back()->HasSocket());
}

// Two opens share one socket and count 2. The first Close lowers the count to 1 and keeps the
// socket; the second brings it to 0 and closes it. JustClose in between must not take the socket
// from the remaining session.
TEST(IONetworkLoopback, SessionsAreCountedAndTheLastCloseClosesTheSocket) {
  Listener listener;
  CIONetwork connection;
  ASSERT_EQ(connection.Initialize(listener.Address().c_str()), 0);
  ASSERT_EQ(connection.Open(nullptr), 0);
  ASSERT_EQ(connection.Open(nullptr), 0);
  EXPECT_EQ(connection.GetSessionCount(), 2);
  EXPECT_EQ(connection.Close(), 0);
  EXPECT_TRUE(connection.HasSocket());
  EXPECT_TRUE(connection.IsOpen());
  EXPECT_EQ(connection.JustClose(), 0);  // a session is still open
  EXPECT_TRUE(connection.HasSocket());
  EXPECT_EQ(connection.Close(), 0);
  EXPECT_FALSE(connection.HasSocket());
  EXPECT_FALSE(connection.IsOpen());
}

TEST(IONetworkLoopback, ClosedPeerIsSeenAndOpenReconnects) {
  Listener listener;
  CIONetwork connection;
  ASSERT_EQ(connection.Initialize(listener.Address().c_str()), 0);
  ASSERT_EQ(connection.Open(nullptr), 0);
  // The system completes the handshake from the queue, so Open could succeed above before anyone
  // accepted. Accept only fetches the peer's end of it.
  SOCKET peer = listener.Accept();
  const char hello[] = "hello";
  ASSERT_EQ(send(peer, hello, 5, 0), 5);
  unsigned char buffer[16];
  DWORD read = 0;
  ASSERT_EQ(connection.Read(buffer, sizeof buffer, &read, nullptr), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), read), "hello");
  closesocket(peer);
  bool open = true;
  // The close reaches this side a little later, so it is polled for up to 200 rounds of 10 ms,
  // about 2 seconds.
  for (int i = 0; i < 200 && open; ++i) {
    open = connection.IsOpen();
    if (open) Sleep(10);
  }
  EXPECT_FALSE(open);
  EXPECT_FALSE(connection.IsOpen()) << "a close once seen stays seen";
  ASSERT_EQ(connection.Open(nullptr), 0);
  // The session lost with the peer was never closed by the caller, so it still counts and the
  // reopen makes it 2.
  EXPECT_EQ(connection.GetSessionCount(), 2);
  EXPECT_TRUE(connection.IsOpen());
  SOCKET second = listener.Accept();
  EXPECT_NE(second, INVALID_SOCKET);
  DWORD written = 0;
  ASSERT_EQ(connection.Write(reinterpret_cast<const unsigned char*>("ping"), 4, &written, nullptr), 0);
  char got[8] = {};
  EXPECT_EQ(recv(second, got, sizeof got, 0), 4);
}

// A socket connected by Open has carried no request until a byte is written on it; a second session on it
// shares it, and a reconnect after the peer closed makes a fresh one.
TEST(IONetworkLoopback, AFreshSocketHasCarriedNoRequestUntilItIsWritten) {
  Listener listener;
  CIONetwork connection;
  ASSERT_EQ(connection.Initialize(listener.Address().c_str()), 0);
  EXPECT_FALSE(connection.HasCarriedNoRequest()) << "not open";
  ASSERT_EQ(connection.Open(nullptr), 0);
  EXPECT_TRUE(connection.HasCarriedNoRequest());
  SOCKET peer = listener.Accept();
  DWORD written = 0;
  ASSERT_EQ(connection.Write(reinterpret_cast<const unsigned char*>("GET"), 3, &written, nullptr), 0);
  EXPECT_FALSE(connection.HasCarriedNoRequest());
  // The socket is still alive, so this open only adds a session and the earlier write still counts
  // against it.
  ASSERT_EQ(connection.Open(nullptr), 0);
  EXPECT_FALSE(connection.HasCarriedNoRequest()) << "the second session shares the used socket";
  closesocket(peer);
  for (int i = 0; i < 200 && connection.IsOpen(); ++i) Sleep(10);
  ASSERT_EQ(connection.Open(nullptr), 0);
  EXPECT_TRUE(connection.HasCarriedNoRequest()) << "connected again";
  listener.Accept();
}

// The connection waits in the listener's queue and no byte is ever sent to it, so only the read
// time-out of 300 ms can end the read.
TEST(IONetworkLoopback, SilentPeerReadTimesOut) {
  Listener listener;
  CIONetwork connection;
  connection.SetReadTimeout(300);
  ASSERT_EQ(connection.Initialize(listener.Address().c_str()), 0);
  ASSERT_EQ(connection.Open(nullptr), 0);
  unsigned char buffer[16];
  // Starts at a value other than zero to show that Read itself clears the count when it times out.
  DWORD read = 7;
  EXPECT_EQ(connection.Read(buffer, sizeof buffer, &read, nullptr), IOError_Timeout);
  EXPECT_EQ(read, 0u);
}

TEST(IONetworkLoopback, IPv6Loopback) {
  WSADATA data;
  WSAStartup(WINSOCK_VERSION, &data);
  SOCKET s = WSASocketW(AF_INET6, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0);
  sockaddr_in6 in6{};
  in6.sin6_family = AF_INET6;
  // The address ::1 is fifteen zero bytes and a final 1.
  in6.sin6_addr.u.Byte[15] = 1;
  // A machine without IPv6 fails at this bind, and the test is then skipped instead of failed.
  if (bind(s, reinterpret_cast<sockaddr*>(&in6), sizeof in6) != 0) {
    closesocket(s);
    WSACleanup();
    GTEST_SKIP() << "no IPv6 loopback on this machine";
  }
  listen(s, 4);
  int length = sizeof in6;
  getsockname(s, reinterpret_cast<sockaddr*>(&in6), &length);
  const int port = (in6.sin6_port >> 8) | ((in6.sin6_port & 0xFF) << 8);
  CIONetwork connection;
  // The brackets separate the address from the port, since the address has colons of its own.
  ASSERT_EQ(connection.Initialize(zu::ToUtf16("[::1]:" + std::to_string(port)).c_str()), 0);
  EXPECT_EQ(connection.GetAddressFamily(), AF_INET6);
  EXPECT_EQ(connection.Open(nullptr), 0);
  connection.Close();
  closesocket(s);
  WSACleanup();
}

}  // namespace
