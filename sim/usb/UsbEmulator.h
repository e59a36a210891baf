#pragma once
// A USB device on this machine: while plugged in, its nodes are present in the device tree and each of its
// interfaces listens on its socket (platform/winusb/UsbInterface.h). The bytes the host writes go to the
// interface's TCP target (a device emulator's HTTP port, or its SOAP port); what the target sends back answers the
// host's read requests, each read at most what the host asked for. The printing-class interfaces take plain
// transfers, the WinUSB ones transfers on the bulk pipes 0x81 (IN) and 0x02 (OUT) only: a transfer of the wrong
// kind ends the host's connection, as a stalled device would.
//
// Log lines (one per event, in order): "open I", "close I", "write I pipe=0xPP N", "read I pipe=0xPP asked=A
// got=G", "cancel I", "unreachable I HOST:PORT", "refused I TEXT", I the interface's index in the fixture.
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/usb/UsbFixture.h"

namespace ZuUsbSim {

inline constexpr unsigned char kBulkInPipe = 0x81;
inline constexpr unsigned char kBulkOutPipe = 0x02;

struct Targets {
  std::string http;  // HOST:PORT of "http" interfaces
  std::string soap;  // HOST:PORT of "soap" interfaces; empty: the http host, port 8295
};

class CUsbEmulator {
 public:
  using LogSink = std::function<void(const std::string&)>;

  CUsbEmulator(UsbFixture fixture, Targets targets, LogSink log);
  ~CUsbEmulator();
  CUsbEmulator(const CUsbEmulator&) = delete;
  CUsbEmulator& operator=(const CUsbEmulator&) = delete;

  // Resolves every interface's target (loopback only); false with a message.
  bool CheckTargets(std::string& error) const;
  // Nodes present, interfaces listening. False with a message (the device then stays unplugged).
  bool Plug(std::string& error);
  // Connections cut, sockets removed, nodes not present.
  void Unplug();
  // Unplugged and its nodes taken out of the device tree.
  void Remove();
  bool IsPlugged() const { return m_bPlugged; }
  const UsbFixture& Fixture() const { return m_Fixture; }

 private:
  struct Listener;
  void Accept(size_t index, int listenFd);
  void Serve(size_t index, int fd);
  bool TargetOf(size_t index, std::string& host, int& port) const;
  void Log(const std::string& line);

  UsbFixture m_Fixture;
  Targets m_Targets;
  LogSink m_Log;
  std::mutex m_LogLock;
  bool m_bPlugged = false;
  std::vector<int> m_ListenFds;
  std::vector<std::thread> m_Listeners;
  std::mutex m_Lock;  // the connections below
  std::list<int> m_Connections;
  std::list<std::thread> m_Servers;
};

}  // namespace ZuUsbSim
