/*
 * Runs a small TCP server on a background thread and lets a test script its replies and read back
 * what arrived. The CSoapPeer constructor binds, listens and starts Serve(), which handles one
 * connection at a time: it reads a request, stores it, picks an answer and sends it. The test
 * thread queues answers and reads requests through members guarded by m_mutex, while the counters
 * and the stop flag are atomics. Answers are used in the order they were queued, so queue them
 * before the client call they are meant for.
 */
#pragma once
// A loopback peer that speaks just enough HTTP to show the client's requests as they are on the wire: each
// connection gives one request, kept whole, and gets the next queued answer (an empty response element of the
// request's operation by default); the connection is then closed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace zu::testing {

// A loopback address of the running test's own, so that parallel test processes never share the fixed port.
inline std::string TestLoopbackAddress() {
  // Call this only while a test is running, because current_test_info() is null otherwise.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(info->test_suite_name()) + "." + info->name();
  const size_t h = std::hash<std::string>{}(name);
  // Each of the last two octets stays within 1 to 250. A hash of 1000 gives 1 + 0 and 1 + 3, so
  // the address is 127.39.1.4.
  return "127.39." + std::to_string(1 + h % 250) + "." + std::to_string(1 + (h >> 8) % 250);
}

struct SoapRequest {
  std::string head;
  std::string body;
  bool Has(const std::string& text) const { return body.find(text) != std::string::npos; }
  bool HeadHas(const std::string& text) const { return head.find(text) != std::string::npos; }
};

class CSoapPeer {
 public:
  explicit CSoapPeer(const std::string& address, int port = 8295) {
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    // The peer closes its connections itself, so old ones can linger in TIME_WAIT; this option
    // lets a later peer bind the same address and port regardless.
    setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(m_fd, 8) != 0) {
      // The destructor does not run when the constructor throws, so the socket has to be closed
      // here.
      close(m_fd);
      throw std::runtime_error("cannot listen on " + address);
    }
    // Started last, when the socket is listening and all members that Serve() uses are
    // constructed.
    m_thread = std::thread([this] { Serve(); });
  }
  ~CSoapPeer() {
    // The flag is set before the shutdown that wakes a blocked accept(), so the loop ends
    // whichever it notices first; join() then waits for a connection still being served.
    m_stop = true;
    shutdown(m_fd, SHUT_RDWR);
    close(m_fd);
    m_thread.join();
  }

  // The next answer: an HTTP status and a SOAP body (inside the envelope).
  void Queue(int status, const std::string& body) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.push_back({status, body});
  }
  // The text is put into the XML unescaped, so it must already be valid element content.
  void QueueFault(const std::string& text) {
    Queue(500, "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>" + text +
                   "</faultstring></SOAP-ENV:Fault>");
  }
  // The next answer as it goes on the wire, HTTP header and all.
  void QueueRaw(const std::string& reply) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Status 0 marks a raw answer, which Serve() sends without adding an envelope or header.
    m_answers.push_back({0, reply});
  }
  // Bytes of the last answer that the client took before it closed.
  size_t LastAnswerSent() const { return m_lastSent; }
  std::vector<SoapRequest> Requests() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
  }
  int Connections() const { return m_connections; }

 private:
  struct Answer {
    int status;
    std::string body;
  };

  static std::string Envelope(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/"
           "soap/envelope/\" xmlns:Fax=\"urn:Fax\"><SOAP-ENV:Body>" + body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
  }

  void Serve() {
    while (!m_stop) {
      const int c = accept(m_fd, nullptr, nullptr);
      if (c < 0) return;
      ++m_connections;
      // A client that stalls for five seconds makes recv() fail, which drops the connection
      // instead of blocking the thread for good.
      timeval tv{5, 0};
      setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      SoapRequest req;
      std::string data;
      char buf[65536];
      size_t headEnd = std::string::npos;
      size_t length = 0;
      bool complete = false;
      while (!complete) {
        const ssize_t n = recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        data.append(buf, static_cast<size_t>(n));
        // Searches all data gathered so far, so a blank line split between two reads is still
        // found.
        if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
          const std::string head = data.substr(0, headEnd);
          const size_t at = head.find("Content-Length: ");
          // 16 is the length of the searched text. With the head ending at 120 and a length of
          // 300, the request is complete at 424 bytes; without the header the body counts as
          // empty.
          length = at == std::string::npos ? 0 : std::stoul(head.substr(at + 16));
        }
        complete = headEnd != std::string::npos && data.size() >= headEnd + 4 + length;
      }
      // A broken-off request raises Connections() but is not recorded and uses up no queued
      // answer.
      if (!complete) {
        close(c);
        continue;
      }
      req.head = data.substr(0, headEnd);
      req.body = data.substr(headEnd + 4, length);
      Answer answer{200, ""};
      {
        // The request is recorded before the reply goes out, so a client that has its answer can
        // already find the request in Requests().
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(req);
        if (!m_answers.empty()) {
          answer = m_answers.front();
          m_answers.pop_front();
        } else {
          // The closing ">" or space makes the whole element name match, so BeginJobResponse does
          // not pass for BeginJob. A request for no listed operation gets an empty SOAP body with
          // status 200.
          for (const char* op : {"BeginJob", "DownloadPage", "EndJob", "CancelJob"})
            if (req.Has(std::string("Fax:") + op + ">") || req.Has(std::string("Fax:") + op + " "))
              answer.body = std::string("<Fax:") + op + "Response/>";
        }
      }
      const std::string env = answer.status ? Envelope(answer.body) : std::string();
      const std::string reply = answer.status == 0 ? answer.body
                                                   : "HTTP/1.1 " + std::to_string(answer.status) +
                                                         (answer.status == 200 ? " OK" : " Internal Server Error") +
                                                         "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                                                         std::to_string(env.size()) + "\r\nConnection: close\r\n\r\n" + env;
      size_t sent = 0;
      while (sent < reply.size()) {
        // Without MSG_NOSIGNAL, a client that closes early could end the test process with
        // SIGPIPE; here send() just fails and the loop stops.
        const ssize_t n = send(c, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
      // Counts the bytes send() accepted, header included, and is stored before the shutdown so
      // that it is current once the client sees the end of the stream.
      m_lastSent = sent;
      shutdown(c, SHUT_WR);
      close(c);
    }
  }

  int m_fd = -1;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_connections{0};
  std::atomic<size_t> m_lastSent{0};
  std::thread m_thread;
  std::mutex m_mutex;
  std::deque<Answer> m_answers;
  std::vector<SoapRequest> m_requests;
};

}  // namespace zu::testing
