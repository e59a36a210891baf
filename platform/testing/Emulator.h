#pragma once
// The device emulator as a peer of C++ tests: started on a loopback address of the test's choosing with a free
// HTTP port, stopped when the object goes (also when the test fails). Its request log and the bodies kept beside
// it are read back from its output folder. Once a test requires pages that decode, a fax the emulator kept with a
// page that decoded with a warning (a page whose declared size is not its coded size, typically) fails it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/testing/Peers.h"
#include "platform/testing/TestRoot.h"

namespace zu::testing {

class CDeviceEmulator {
 public:
  // ZU_DEVICE_EMULATOR names the zu-device script; models come from its own models folder unless given. A SOAP
  // side executable starts the device's SOAP service on ADDRESS:8295. The HTTP port is a free one unless given.
  CDeviceEmulator(const std::string& address, const std::string& model, const std::string& models = "",
                  const std::string& script = "", const std::string& soap = "", int port = 0)
      : m_out(MakeTempDir("device")) {
    std::vector<std::string> args = {"python3",   ZU_DEVICE_EMULATOR,
                                     "--address", address,
                                     "--port",    std::to_string(port),
                                     "--model",   model,
                                     "--out",     m_out};
    if (!models.empty()) args.insert(args.end(), {"--models", models});
    if (!script.empty()) args.insert(args.end(), {"--script", script});
    if (!soap.empty()) args.insert(args.end(), {"--soap", soap});
    m_pid = ZuIOStack::peers::Spawn(args, &m_fd);
    std::string line;
    char c;
    while (read(m_fd, &c, 1) == 1 && c != '\n') line += c;
    const std::string prefix = "ready http://";
    if (line.rfind(prefix, 0) != 0) {
      Stop();
      throw std::runtime_error("the emulator did not start: " + line);
    }
    m_hostPort = line.substr(prefix.size());
  }
  ~CDeviceEmulator() {
    Stop();
    if (m_bPagesMustDecode) {
      EXPECT_EQ(DecodeWarnings(), "") << "the device emulator decoded pages with warnings";
    }
  }
  CDeviceEmulator(const CDeviceEmulator&) = delete;
  CDeviceEmulator& operator=(const CDeviceEmulator&) = delete;

  // "ADDRESS:PORT".
  const std::string& HostPort() const { return m_hostPort; }
  const std::string& OutDir() const { return m_out; }
  // Whole faxes from the print path (not hand-made pages): each kept page must decode without a warning.
  void RequirePagesThatDecode() { m_bPagesMustDecode = true; }
  // Each kept fax's fax.json that names a decode warning, one per line with the fax's folder.
  std::string DecodeWarnings() const {
    std::string found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(m_out, ec)) {
      std::ifstream in(entry.path() / "fax.json");
      if (!in) continue;
      std::stringstream text;
      text << in.rdbuf();
      if (text.str().find("\"decode_warning\"") != std::string::npos)
        found += entry.path().filename().string() + ": " + text.str() + "\n";
    }
    return found;
  }
  // The request log, one JSON object a line.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    std::ifstream in(m_out + "/log.jsonl");
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lines.push_back(line);
    return lines;
  }

 private:
  void Stop() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      int status = 0;
      waitpid(m_pid, &status, 0);
      m_pid = -1;
    }
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
  }

  std::string m_out;
  std::string m_hostPort;
  pid_t m_pid = -1;
  int m_fd = -1;
  bool m_bPagesMustDecode = false;
};

}  // namespace zu::testing
