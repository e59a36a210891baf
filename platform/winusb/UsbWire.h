#pragma once
// The records a USB device interface of this machine speaks over its socket (UsbInterface.h): the host side asks
// for each transfer, the device (sim/usb/zu-usb) answers each read request exactly once, so that the device sees
// every read with the size the host asked for, as a USB device sees each IN transfer.
//
//   host -> device   'W' pipe len  + len bytes   a write (bulk OUT); not answered
//                    'R' pipe len                a read of at most len bytes (bulk IN)
//                    'C' pipe 0                  cancel the read in flight
//   device -> host   'D' pipe len  + len bytes   the bytes of the read in flight (1 <= len <= asked)
//                    'X' pipe 0                  the read in flight was cancelled before any byte came
// Pipe 0 is the interface's plain file transfer (ReadFile/WriteFile); a WinUSB pipe carries its pipe id.
#include <sys/socket.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace zu::usb::wire {

inline constexpr char kWrite = 'W';
inline constexpr char kRead = 'R';
inline constexpr char kCancel = 'C';
inline constexpr char kData = 'D';
inline constexpr char kCancelled = 'X';
// The largest transfer one record carries.
inline constexpr std::uint32_t kMaxTransfer = 1u << 24;

struct Header {
  char op = 0;
  std::uint8_t pipe = 0;
  std::uint32_t length = 0;
};
inline constexpr std::size_t kHeaderSize = 8;

inline void Encode(const Header& h, unsigned char (&out)[kHeaderSize]) {
  out[0] = static_cast<unsigned char>(h.op);
  out[1] = h.pipe;
  out[2] = out[3] = 0;
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<unsigned char>(h.length >> (8 * i));
}

inline Header Decode(const unsigned char (&in)[kHeaderSize]) {
  Header h;
  h.op = static_cast<char>(in[0]);
  h.pipe = in[1];
  for (int i = 0; i < 4; ++i) h.length |= static_cast<std::uint32_t>(in[4 + i]) << (8 * i);
  return h;
}

// Whole transfers on a stream socket (no SIGPIPE); false when the peer went or the socket failed.
inline bool SendAll(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size) {
    const ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

inline bool ReceiveAll(int fd, void* data, std::size_t size) {
  char* p = static_cast<char*>(data);
  while (size) {
    const ssize_t n = recv(fd, p, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// A record with its bytes.
inline bool SendRecord(int fd, const Header& header, const void* data = nullptr) {
  unsigned char raw[kHeaderSize];
  Encode(header, raw);
  return SendAll(fd, raw, sizeof raw) && (!header.length || !data || SendAll(fd, data, header.length));
}

}  // namespace zu::usb::wire
