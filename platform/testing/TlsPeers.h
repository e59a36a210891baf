#pragma once
// TLS peers of the WinINet tests: certificates made with openssl in a temporary folder, and openssl s_server
// serving that folder, stopped when the object goes.
#include <filesystem>
#include <fstream>

#include "platform/testing/Peers.h"

namespace zu::wininet::test {

using ZuIOStack::peers::FreePort;
using ZuIOStack::peers::Run;
using ZuIOStack::peers::Spawn;

// A folder with a CA and the certificates the tests present, each <name>.crt and <name>.key.
class Certificates {
 public:
  Certificates() {
    char pattern[] = "/tmp/zu-tls-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp");
    m_dir = pattern;
    // Readable by nginx's workers, which drop root.
    std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                            std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                            std::filesystem::perms::others_exec);
    std::filesystem::create_directories(m_dir / "db");
    std::ofstream(m_dir / "db/index.txt");
    std::ofstream(m_dir / "db/serial") << "1000\n";
    std::ofstream(m_dir / "ca.cnf") << "[ca]\ndefault_ca=zu\n[zu]\ndatabase=" << Path("db/index.txt")
                                    << "\nserial=" << Path("db/serial") << "\nnew_certs_dir=" << Path("db")
                                    << "\ndefault_md=sha256\npolicy=any\nunique_subject=no\ncopy_extensions=copy\n"
                                    << "[any]\ncommonName=supplied\n";
    Must({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", Path("ca.key"), "-out",
          Path("ca.crt"), "-days", "30", "-subj", "/CN=Zu Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
          "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
  }
  ~Certificates() {
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }

  // A certificate for `san` (e.g. "IP:127.0.0.1"), valid from `start` to `end` (YYYYMMDDHHMMSSZ), signed by the
  // CA or by itself.
  void Make(const std::string& name, const std::string& san, bool selfSigned, const std::string& start = "",
            const std::string& end = "") {
    Must({"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", Path(name + ".key"), "-out",
          Path(name + ".csr"), "-subj", "/CN=" + name, "-addext", "subjectAltName=" + san});
    std::vector<std::string> args = {"openssl", "ca", "-batch", "-config", Path("ca.cnf"), "-in",
                                     Path(name + ".csr"), "-out", Path(name + ".crt"), "-notext"};
    if (selfSigned)
      args.insert(args.end(), {"-selfsign", "-keyfile", Path(name + ".key")});
    else
      args.insert(args.end(), {"-cert", Path("ca.crt"), "-keyfile", Path("ca.key")});
    if (!start.empty()) {
      args.insert(args.end(), {"-startdate", start, "-enddate", end});
    } else {
      args.insert(args.end(), {"-days", "30"});
    }
    Must(args);
  }
  std::string Path(const std::string& name) const { return (m_dir / name).string(); }
  const std::filesystem::path& Dir() const { return m_dir; }

 private:
  static void Must(const std::vector<std::string>& args) {
    if (Run(args).exitCode != 0) throw std::runtime_error("openssl failed: " + args[1]);
  }
  std::filesystem::path m_dir;
};

// openssl s_server -WWW on 127.0.0.1, serving the files of `root`, presenting `cert`.
class SServer {
 public:
  SServer(const std::filesystem::path& root, const std::string& cert, const std::string& key) {
    m_port = FreePort();
    m_pid = Spawn({"env", "-C", root.string(), "openssl", "s_server", "-quiet", "-WWW", "-accept",
                   "127.0.0.1:" + std::to_string(m_port), "-cert", cert, "-key", key, "-naccept", "1000"},
                  &m_fd);
    // It says "ACCEPT" once it listens, unless quiet; wait for the port instead.
    for (int i = 0; i < 500 && !Listening(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~SServer() {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    close(m_fd);
  }
  int Port() const { return m_port; }

 private:
  bool Listening() const {
    return Run({"python3", "-c",
                "import socket,sys; s=socket.socket(); sys.exit(s.connect_ex(('127.0.0.1'," + std::to_string(m_port) +
                    ")))"})
               .exitCode == 0;
  }
  pid_t m_pid = -1;
  int m_fd = -1;
  int m_port = 0;
};

// A loopback listener that accepts and then never speaks, stopped when the object goes.
class SilentListener {
 public:
  SilentListener() : m_port(FreePort()) {
    m_pid = Spawn({"python3", "-c",
                   "import socket,time; s=socket.socket(); s.setsockopt(socket.SOL_SOCKET,socket.SO_REUSEADDR,1);"
                   "s.bind(('127.0.0.1'," + std::to_string(m_port) + ")); s.listen(4); print('up', flush=True);"
                   "c=s.accept(); time.sleep(600)"},
                  &m_fd);
    char ch;
    while (read(m_fd, &ch, 1) == 1 && ch != '\n') {
    }
  }
  ~SilentListener() {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    close(m_fd);
  }
  int Port() const { return m_port; }

 private:
  int m_port;
  pid_t m_pid = -1;
  int m_fd = -1;
};

}  // namespace zu::wininet::test
