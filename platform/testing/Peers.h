#pragma once
// Peers of the HTTP tests, started as processes and stopped when the object goes, also when a test fails: the
// python3 servers of deviceio/httpclient/tests/servers/http_peers.py and nginx with a configuration in a
// temporary folder.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace ZuIOStack::peers {

struct Output {
  int exitCode = -1;
  std::string text;
};

// Starts a program with its stdout on a pipe; the descriptor of the pipe's read end is returned in *pOut.
inline pid_t Spawn(const std::vector<std::string>& args, int* pOut) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    throw std::runtime_error("cannot start " + args[0]);
  }
  *pOut = fds[0];
  return pid;
}

// Runs a program to its end and gives its exit code and stdout.
inline Output Run(const std::vector<std::string>& args) {
  int fd = -1;
  const pid_t pid = Spawn(args, &fd);
  Output out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) out.text.append(buffer, static_cast<size_t>(n));
  close(fd);
  int status = 0;
  waitpid(pid, &status, 0);
  out.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// A python3 server of http_peers.py; its port is read from its first line.
class PythonPeer {
 public:
  PythonPeer(const std::string& script, const std::string& mode, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"python3", script, mode};
    args.insert(args.end(), extra.begin(), extra.end());
    m_pid = Spawn(args, &m_fd);
    std::string line;
    char c;
    while (read(m_fd, &c, 1) == 1 && c != '\n') line += c;
    m_port = line.empty() ? 0 : std::stoi(line);
    if (!m_port) throw std::runtime_error("the python peer gave no port");
  }
  ~PythonPeer() {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    close(m_fd);
  }
  int Port() const { return m_port; }

 private:
  pid_t m_pid = -1;
  int m_fd = -1;
  int m_port = 0;
};

// A free loopback TCP port (bound once and released by python3, so that this header needs no socket header).
inline int FreePort(const char* host = "127.0.0.1") {
  const Output out = Run({"python3", "-c",
                          std::string("import socket; s=socket.socket(); s.bind(('") + host +
                              "', 0)); print(s.getsockname()[1])"});
  return out.exitCode == 0 ? std::stoi(out.text) : 0;
}

// Waits until a started server wrote its pid file (it listens then); -1 in *pPid when it ended first.
inline void AwaitPidFile(pid_t* pPid, const std::filesystem::path& pidFile) {
  for (int i = 0; i < 500 && !std::filesystem::exists(pidFile); ++i) {
    if (waitpid(*pPid, nullptr, WNOHANG) == *pPid) {
      *pPid = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Asks a server to stop with the signal, kills it after two seconds, and removes its folder.
inline void StopServer(pid_t pid, int signal, int fd, const std::filesystem::path& dir) {
  if (pid > 0) {
    kill(pid, signal);
    int status = 0;
    for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  close(fd);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// A folder of the test's own that servers' workers can read, removed at the end.
struct TempDir {
  TempDir() {
    char pattern[] = "/tmp/zu-http-test-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp");
    path = pattern;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                           std::filesystem::perms::others_exec);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

// nginx in the foreground with a configuration of its own below a temporary folder. The server blocks are
// written by the test; pid, logs and temporary paths are the folder's.
class Nginx {
 public:
  explicit Nginx(const std::string& servers) {
    char pattern[] = "/tmp/zu-nginx-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp");
    m_dir = pattern;
    const std::string d = m_dir.string();
    std::ofstream(m_dir / "nginx.conf")
        << "daemon off;\nworker_processes 1;\npid " << d << "/nginx.pid;\nerror_log " << d << "/error.log;\n"
        << "events { worker_connections 64; }\nhttp {\n"
        << "  log_format zu '$server_port $request host=$http_host auth=$http_authorization';\n"
        << "  access_log " << d << "/access.log zu;\n"
        << "  client_body_temp_path " << d << "/body;\n  proxy_temp_path " << d << "/proxy;\n"
        << "  fastcgi_temp_path " << d << "/fastcgi;\n  uwsgi_temp_path " << d << "/uwsgi;\n"
        << "  scgi_temp_path " << d << "/scgi;\n"
        << servers << "}\n";
    std::vector<std::string> args = {"nginx", "-p", d, "-c", (m_dir / "nginx.conf").string()};
    if (access("/usr/sbin/nginx", X_OK) == 0) args[0] = "/usr/sbin/nginx";
    m_pid = Spawn(args, &m_fd);
    AwaitPidFile(&m_pid, m_dir / "nginx.pid");
  }
  bool Running() const { return m_pid > 0 && std::filesystem::exists(m_dir / "nginx.pid"); }
  std::string ErrorLog() const {
    std::ifstream in(m_dir / "error.log");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ~Nginx() { StopServer(m_pid, SIGQUIT, m_fd, m_dir); }
  const std::filesystem::path& Dir() const { return m_dir; }
  std::string AccessLog() const {
    std::ifstream in(m_dir / "access.log");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path m_dir;
  pid_t m_pid = -1;
  int m_fd = -1;
};

// apache2 in the foreground (one process, -X) with a configuration of its own below a temporary folder: the
// test gives the directives after the common ones (modules, pid, logs, the listening port). Its access log
// records "%u %>s %r auth=%{Authorization}i" per request.
class Apache {
 public:
  Apache(int port, const std::string& directives) {
    char pattern[] = "/tmp/zu-apache-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp");
    m_dir = pattern;
    std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                            std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                            std::filesystem::perms::others_exec);
    const std::string d = m_dir.string();
    const std::string mods = "/usr/lib/apache2/modules/";
    std::ofstream conf(m_dir / "httpd.conf");
    conf << "ServerRoot " << d << "\nServerName 127.0.0.1\nListen 127.0.0.1:" << port << "\n"
         << "PidFile " << d << "/httpd.pid\nDefaultRuntimeDir " << d << "\nErrorLog " << d << "/error.log\n"
         << "LogLevel info\nMutex file:" << d << " default\n";
    for (const char* m : {"mpm_prefork", "authn_core", "authn_file", "authz_core", "authz_user", "auth_digest",
                          "auth_basic", "socache_shmcb"})
      conf << "LoadModule " << m << "_module " << mods << "mod_" << m << ".so\n";
    if (geteuid() == 0) conf << "User nobody\nGroup nogroup\n";
    conf << "LogFormat \"%u %>s %r auth=%{Authorization}i\" zu\nCustomLog " << d << "/access.log zu\n"
         << "DocumentRoot " << d << "/www\n<Directory " << d << "/www>\n  Require all granted\n</Directory>\n"
         << directives;
    conf.close();
    std::filesystem::create_directories(m_dir / "www");
    m_pid = Spawn({"/usr/sbin/apache2", "-X", "-f", (m_dir / "httpd.conf").string()}, &m_fd);
    AwaitPidFile(&m_pid, m_dir / "httpd.pid");
  }
  ~Apache() { StopServer(m_pid, SIGTERM, m_fd, m_dir); }
  bool Running() const { return m_pid > 0 && std::filesystem::exists(m_dir / "httpd.pid"); }
  const std::filesystem::path& Dir() const { return m_dir; }
  std::string File(const char* name) const {
    std::ifstream in(m_dir / name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string AccessLog() const { return File("access.log"); }
  std::string ErrorLog() const { return File("error.log"); }

 private:
  std::filesystem::path m_dir;
  pid_t m_pid = -1;
  int m_fd = -1;
};

}  // namespace ZuIOStack::peers
