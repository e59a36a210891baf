/*
 * Drives real loopback connections through event selection and overlapped reads and writes. Before
 * each test the fixture opens a listener on a free port; Connect then makes a client, waits for
 * its FD_CONNECT and accepts the other end as the peer. The tests use the peer to send, drain or
 * close while they watch the client's events and overlapped results. Teardown closes whatever the
 * members still hold, so a test that closes one itself must reset or replace it.
 */
#include "platform/file/FileIo.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Wait.h"
#include "platform/net/WinSock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A loopback listener and a client connected to it through event selection, as the device connection does.
class Sockets : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA data;
    ASSERT_EQ(WSAStartup(WINSOCK_VERSION, &data), 0);
    m_listener = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
    ASSERT_NE(m_listener, INVALID_SOCKET);
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = 0x0100007F;  // 127.0.0.1 in network order
    ASSERT_EQ(bind(m_listener, reinterpret_cast<sockaddr*>(&in), sizeof in), 0) << WSAGetLastError();
    ASSERT_EQ(listen(m_listener, 4), 0);
    // The bind left the port at 0, so the system chose one; only this call tells which port
    // Connect has to use.
    int length = sizeof m_address;
    ASSERT_EQ(getsockname(m_listener, reinterpret_cast<sockaddr*>(&m_address), &length), 0);
  }
  void TearDown() override {
    // The peer, the client and the event exist only after Connect, so each is checked first.
    if (m_peer != INVALID_SOCKET) closesocket(m_peer);
    if (m_client != INVALID_SOCKET) closesocket(m_client);
    if (m_event) WSACloseEvent(m_event);
    closesocket(m_listener);
    WSACleanup();
  }

  // The events must include FD_CONNECT, because the wait below depends on it. A failed ASSERT
  // leaves only this method, and the calling test goes on.
  void Connect(LONG events) {
    m_client = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
    ASSERT_NE(m_client, INVALID_SOCKET);
    m_event = WSACreateEvent();
    ASSERT_EQ(WSAEventSelect(m_client, m_event, events), 0);
    SetLastError(0xdeadbeef);
    ASSERT_EQ(WSAConnect(m_client, reinterpret_cast<sockaddr*>(&m_address), sizeof m_address, nullptr, nullptr,
                         nullptr, nullptr),
              SOCKET_ERROR);
    // Event selection made the socket non-blocking, so the connect starts and reports that it
    // would block; its outcome arrives through the event.
    ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    ASSERT_EQ(WaitForSingleObject(m_event, 5000), WAIT_OBJECT_0);
    WSANETWORKEVENTS ne{};
    // Reading the record also clears it and resets the event, which leaves the event free for what
    // a test selects next.
    ASSERT_EQ(WSAEnumNetworkEvents(m_client, m_event, &ne), 0);
    ASSERT_TRUE(ne.lNetworkEvents & FD_CONNECT);
    ASSERT_EQ(ne.iErrorCode[FD_CONNECT_BIT], 0);
    // The client is already connected, so the connection is waiting in the listener's queue.
    m_peer = accept(m_listener, nullptr, nullptr);
    ASSERT_NE(m_peer, INVALID_SOCKET);
  }

  SOCKET m_listener = INVALID_SOCKET;
  SOCKET m_client = INVALID_SOCKET;
  SOCKET m_peer = INVALID_SOCKET;
  WSAEVENT m_event = nullptr;
  sockaddr_in m_address{};
};

TEST_F(Sockets, OverlappedReadPendsUntilBytesArriveAndCancelGives995) {
  Connect(FD_CONNECT);
  HANDLE io = reinterpret_cast<HANDLE>(m_client);
  char buffer[16] = {};
  OVERLAPPED ov{};
  // A manual-reset event stays set after a successful wait, so it has to be reset by hand before
  // it is used again.
  ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD done = 99;
  SetLastError(0xdeadbeef);
  ASSERT_FALSE(ReadFile(io, buffer, sizeof buffer, &done, &ov));
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  // Nothing has been sent yet, so the read must still be pending after 50 ms.
  EXPECT_EQ(WaitForSingleObject(ov.hEvent, 50), WAIT_TIMEOUT);
  ASSERT_EQ(send(m_peer, "abc", 3, 0), 3);
  ASSERT_EQ(WaitForSingleObject(ov.hEvent, 5000), WAIT_OBJECT_0);
  ASSERT_TRUE(GetOverlappedResult(io, &ov, &done, TRUE));
  EXPECT_EQ(done, 3u);
  EXPECT_EQ(std::string(buffer, 3), "abc");

  ResetEvent(ov.hEvent);
  ASSERT_FALSE(ReadFile(io, buffer, sizeof buffer, &done, &ov));
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  // No bytes are on the way for this second read, so only the cancel can finish it.
  ASSERT_TRUE(CancelIo(io));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(GetOverlappedResult(io, &ov, &done, FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
  CloseHandle(ov.hEvent);
}

TEST_F(Sockets, PeerCloseSetsTheEventAndReadsCompleteAtOnceWithZeroBytes) {
  Connect(FD_CONNECT);
  // Replaces the earlier selection. Connect has already consumed the FD_CONNECT record, so the
  // event must be unset right after this.
  ASSERT_EQ(WSAEventSelect(m_client, m_event, FD_CLOSE), 0);
  EXPECT_EQ(WaitForSingleObject(m_event, 0), WAIT_TIMEOUT);
  ASSERT_EQ(send(m_peer, "xy", 2, 0), 2);
  ASSERT_EQ(closesocket(m_peer), 0);
  // Keeps TearDown from closing the same socket twice.
  m_peer = INVALID_SOCKET;
  HANDLE io = reinterpret_cast<HANDLE>(m_client);
  char buffer[16];
  OVERLAPPED ov{};
  ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD done = 0;
  // The bytes before the close are still read after FD_CLOSE.
  BOOL ok = ReadFile(io, buffer, sizeof buffer, &done, &ov);
  // The two bytes may or may not have arrived by now, so both an immediate and a pending
  // completion are accepted.
  if (!ok) {
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    ASSERT_TRUE(GetOverlappedResult(io, &ov, &done, TRUE));
  }
  EXPECT_EQ(done, 2u);
  ASSERT_EQ(WaitForSingleObject(m_event, 5000), WAIT_OBJECT_0);
  WSANETWORKEVENTS ne{};
  ASSERT_EQ(WSAEnumNetworkEvents(m_client, m_event, &ne), 0);
  EXPECT_EQ(ne.lNetworkEvents, FD_CLOSE);
  // Reading the record above reset the event, and the close is not signalled a second time.
  EXPECT_EQ(WaitForSingleObject(m_event, 0), WAIT_TIMEOUT);
  // Two rounds show that the end of the stream is lasting: each read succeeds at once, sets its
  // event and replaces the 99 with 0.
  for (int i = 0; i < 2; ++i) {
    done = 99;
    ResetEvent(ov.hEvent);
    ASSERT_TRUE(ReadFile(io, buffer, sizeof buffer, &done, &ov)) << i;
    EXPECT_EQ(done, 0u) << i;
    EXPECT_EQ(WaitForSingleObject(ov.hEvent, 0), WAIT_OBJECT_0) << i;
  }
  CloseHandle(ov.hEvent);
}

// The thread that serves the sockets' events is the parent's: a child made by fork() (a death test, say) has
// one of its own.
TEST_F(Sockets, AChildMadeByForkHasItsSocketsServed) {
  // The connection is made in the parent and inherited by the child. The child exits with 0 only
  // if its read first pended and then completed after the send; otherwise it exits with 3.
  Connect(FD_CONNECT);
  EXPECT_EXIT(
      {
        char buffer[4];
        OVERLAPPED ov{};
        ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        DWORD done = 0;
        const bool pending = !ReadFile(reinterpret_cast<HANDLE>(m_client), buffer, sizeof buffer, &done, &ov) &&
                             GetLastError() == ERROR_IO_PENDING;
        send(m_peer, "abc", 3, 0);
        std::_Exit(pending && WaitForSingleObject(ov.hEvent, 5000) == WAIT_OBJECT_0 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(Sockets, OverlappedWriteCompletesWhenEveryByteIsBuffered) {
  Connect(FD_CONNECT);
  // The data is larger than the 65536-byte receive buffer, so it takes at least five reads to
  // collect it.
  std::string data(300000, 'q');
  HANDLE io = reinterpret_cast<HANDLE>(m_client);
  OVERLAPPED ov{};
  ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD done = 0;
  BOOL ok = WriteFile(io, data.data(), static_cast<DWORD>(data.size()), &done, &ov);
  ASSERT_TRUE(ok || GetLastError() == ERROR_IO_PENDING);
  std::string got;
  char buffer[65536];
  ASSERT_EQ(WSAEventSelect(m_peer, nullptr, 0), 0);  // the reader stays blocking
  // Drains the peer before the blocking wait below. With the order reversed, a write that needs
  // room could wait for a reader that never starts.
  while (got.size() < data.size()) {
    int n = recv(m_peer, buffer, sizeof buffer, 0);
    ASSERT_GT(n, 0);
    got.append(buffer, static_cast<size_t>(n));
  }
  ASSERT_TRUE(GetOverlappedResult(io, &ov, &done, TRUE));
  EXPECT_EQ(done, data.size());
  EXPECT_EQ(got, data);
  CloseHandle(ov.hEvent);
}

TEST_F(Sockets, RefusedConnectIsReportedThroughFdConnect) {
  SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
  // Keeps the listener's address and port, which nobody serves once the listener is closed.
  sockaddr_in closed = m_address;
  closesocket(m_listener);
  // Gives TearDown a valid listener to close; it is never bound, so it does not take the port
  // back.
  m_listener = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
  WSAEVENT e = WSACreateEvent();
  ASSERT_EQ(WSAEventSelect(s, e, FD_CONNECT), 0);
  ASSERT_EQ(WSAConnect(s, reinterpret_cast<sockaddr*>(&closed), sizeof closed, nullptr, nullptr, nullptr, nullptr),
            SOCKET_ERROR);
  ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  ASSERT_EQ(WaitForSingleObject(e, 5000), WAIT_OBJECT_0);
  WSANETWORKEVENTS ne{};
  ASSERT_EQ(WSAEnumNetworkEvents(s, e, &ne), 0);
  // The connect call itself only said that it would block; the refusal shows up in the FD_CONNECT
  // slot of the record.
  EXPECT_EQ(ne.iErrorCode[FD_CONNECT_BIT], WSAECONNREFUSED);
  closesocket(s);
  WSACloseEvent(e);
}

TEST_F(Sockets, CallsFailWithTheirWinSockErrors) {
  SetLastError(0xdeadbeef);
  EXPECT_EQ(shutdown(static_cast<SOCKET>(12345), SD_BOTH), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
  int size = 17520;
  EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof size), 0);
  EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_DEBUG, reinterpret_cast<const char*>(&size), sizeof size), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);
  // The socket is valid but was never connected, hence a different error from the one for an
  // unknown handle above.
  EXPECT_EQ(shutdown(s, SD_BOTH), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);
  EXPECT_EQ(WSASocketW(99, SOCK_STREAM, 0, nullptr, 0, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
  EXPECT_EQ(closesocket(s), 0);
  // After the first close the handle no longer names a socket, so the second gets the same error
  // as an unknown one.
  EXPECT_EQ(closesocket(s), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

}  // namespace
