// zu-http: requests to a device on one HTTP client, as the system makes them.
//   zu-http [options] METHOD ADDRESS URI
// Prints for each request the status, the response headers, the client's HRESULT, the body size and the
// addresses the client was redirected to; saves the last body with --output.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "deviceio/httpclient/HTTPClient.h"
#include "platform/base/FileStore.h"
#include "platform/base/Utf.h"
#include "platform/wininet/WinInet.h"
#include "tools/common/ErrorText.h"
#include "tools/common/InputFile.h"

namespace {

using namespace ZuIOStack;

// The command line becomes an Options in Parse, and main reads the body file and tests the output
// path before it makes a connection, so a bad argument ends the run with no request sent. One
// client then serves the whole --repeat loop: its connection, root and credentials are set once
// and carry over, while the navigate parameters are built anew for each request. A failed request
// sets the exit code but does not end the loop. Results go to stdout and problems to stderr.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr const char* kPasswordVariable = "ZU_HTTP_PASSWORD";

void PrintHelp() {
  std::printf(
      "usage: zu-http [options] METHOD ADDRESS URI\n"
      "  METHOD   GET | PUT | POST | DELETE | HEAD\n"
      "  ADDRESS  the device: 10.0.0.5, 127.0.0.1:8080, [::1]:8080\n"
      "  URI      path and query, put after the root (\"/DevMgmt/DiscoveryTree.xml\")\n"
      "options:\n"
      "  --root PATH          path before every URI (default none)\n"
      "  --header 'N: V'      an extra request header, repeatable\n"
      "  --body FILE          the request body    --type TYPE   its Content-Type\n"
      "  --user NAME          credentials for Basic and Digest challenges; the password is read from the\n"
      "                       environment variable %s (it is never printed)\n"
      "  --read-timeout MS    the connection's read time-out (default 30000)\n"
      "  --repeat N           send the request N times on the same client (default 1)\n"
      "  --output FILE        save the last response body\n"
      "  --secure             HTTPS through WinINet (port none, 80 or 8088 becomes 443)\n"
      "  --accept-cert        accept a certificate error when asked (default: refuse); each one is printed\n"
      "                       as 'certificate accepted: ERROR'\n"
      "  --help               this text\n"
      "Printed per request: 'request N', 'status: S', 'header: NAME: VALUE', 'hresult: 0xXXXXXXXX',\n"
      "'body: N bytes', 'redirected: LOCATION', 'reconnected: true|false'; control characters and the\n"
      "backslash in what the device wrote are printed as \\r \\n \\t \\\\ \\xHH. Exit 0 when every request\n"
      "succeeded, 1 when one failed, 2 for a usage error.\n",
      kPasswordVariable);
}

// The code is the position in the table, GET giving 0 and HEAD 4, so the order of the names must
// stay that of the method numbers main hands to SetHTTPRequestMethod. The comparison is
// case-sensitive, and `code` keeps its value when nothing matches.
bool MethodCode(const std::string& text, DWORD& code) {
  const char* names[] = {"GET", "PUT", "POST", "DELETE", "HEAD"};
  for (DWORD i = 0; i < 5; ++i)
    if (text == names[i]) {
      code = i;
      return true;
    }
  return false;
}

// Parse fills this and main then just reads it. For bodyFile, user and output an empty string
// means that the option was not given.
struct Options {
  DWORD method = kHttpGet;
  std::string address, uri, root, bodyFile, type, user, output;
  std::vector<std::string> headers;
  DWORD readTimeout = 30000;
  unsigned repeat = 1;
  bool secure = false;
  bool acceptCert = false;
};

// True when the text is not empty and strtoul used it up: "30000" leaves `end` on the terminator,
// "30x" leaves it on the x and is refused. The range is left to the caller.
bool ParseNumber(const char* text, unsigned long& value) {
  char* end = nullptr;
  value = std::strtoul(text, &end, 10);
  return *text && !*end;
}

// 0 to go on, otherwise the exit code.
int Parse(int argc, char** argv, Options& o) {
  // Collected in the order found and counted after the loop, so options may stand before, between
  // or after the three of them.
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--secure" || a == "--accept-cert") {
      (a == "--secure" ? o.secure : o.acceptCert) = true;
      continue;
    }
    // Help ends the parsing at once, so later arguments are not looked at. The -1 is neither "go
    // on" nor an error code, and main turns it into exit 0.
    if (a == "--help") {
      PrintHelp();
      return -1;
    }
    const bool takesValue = a == "--root" || a == "--header" || a == "--body" || a == "--type" || a == "--user" ||
                            a == "--read-timeout" || a == "--repeat" || a == "--output";
    if (takesValue) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "zu-http: %s needs a value\n", a.c_str());
        return kExitUsage;
      }
      // The next argument is the value even when it begins with a dash: `--root --secure` sets the
      // root to "--secure". Advancing i here keeps the loop from reading the value again as an
      // argument.
      const char* v = argv[++i];
      unsigned long n = 0;
      if (a == "--root") o.root = v;
      // Headers add up, whereas for the other options the last value given wins.
      if (a == "--header") o.headers.push_back(v);
      if (a == "--body") o.bodyFile = v;
      if (a == "--type") o.type = v;
      if (a == "--user") o.user = v;
      if (a == "--output") o.output = v;
      if (a == "--read-timeout" || a == "--repeat") {
        // The upper limit keeps the cast to DWORD below from losing bits. A repeat of 0 is refused
        // because the loop in main would send nothing; a read time-out of 0 is let through.
        if (!ParseNumber(v, n) || n > 0xFFFFFFFFul || (a == "--repeat" && n == 0)) {
          std::fprintf(stderr, "zu-http: %s needs a number, not '%s'\n", a.c_str(), v);
          return kExitUsage;
        }
        (a == "--repeat" ? o.repeat : o.readTimeout) = static_cast<DWORD>(n);
      }
      continue;
    }
    // Known options have already left through `continue`, so what still starts with a dash is
    // unknown. A lone "-" counts as positional.
    if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "zu-http: unknown option %s (see --help)\n", a.c_str());
      return kExitUsage;
    }
    positional.push_back(a);
  }
  // The size is tested first, so positional[0] exists when MethodCode reads it.
  if (positional.size() != 3 || !MethodCode(positional[0], o.method)) {
    std::fprintf(stderr, "usage: zu-http [options] METHOD ADDRESS URI (see --help)\n");
    return kExitUsage;
  }
  o.address = positional[1];
  o.uri = positional[2];
  return 0;
}

// A text the device wrote, printable on one line: control characters and the backslash escaped (\r, \n, \t,
// \\, \xHH), so that a header value cannot forge lines of this output.
std::string Printable(const std::u16string& ws) {
  std::string out;
  for (const char c : zu::ToUtf8(ws)) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and fall under the 0x20
    // test; as unsigned it passes through unchanged.
    const auto u = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7F) {
      static const char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      // High half first, then low: 0x7F gives \x7F and 0x01 gives \x01, two digits in both cases.
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// Why the body cannot be saved at `path`, before any request is made; empty when it can.
std::string OutputProblem(const std::string& path) {
  // With an error_code the checks report a failure as "not a directory" instead of throwing.
  std::error_code ec;
  const std::filesystem::path target(path);
  if (std::filesystem::is_directory(target, ec)) return path + " is a directory, not a file";
  // A bare name such as "out.bin" has no parent path, so the current folder is tested;
  // "/tmp/out.bin" tests "/tmp".
  const std::filesystem::path parent = target.has_parent_path() ? target.parent_path() : ".";
  if (!std::filesystem::is_directory(parent, ec)) return "the folder of " + path + " does not exist";
  // Write permission is not tested here; a failure to write shows up after the last request.
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (int rc = Parse(argc, argv, o)) return rc < 0 ? 0 : rc;
  std::vector<unsigned char> body;
  if (!o.bodyFile.empty()) {
    std::string bytes, problem;
    // An empty body is a request of its own (a PUT that clears a resource).
    if (!zu::tools::ReadInputFile(o.bodyFile, bytes, problem, {.emptyAllowed = true, .maxBytes = 0xFFFFFFFFu})) {
      std::fprintf(stderr, "zu-http: --body %s\n", problem.c_str());
      return kExitFailure;
    }
    body.assign(bytes.begin(), bytes.end());
  }
  if (!o.output.empty()) {
    const std::string problem = OutputProblem(o.output);
    if (!problem.empty()) {
      std::fprintf(stderr, "zu-http: --output %s\n", problem.c_str());
      return kExitFailure;
    }
  }
  // Without the option, ZU_CERT_PROMPT decides, and refuses when unset.
  if (o.acceptCert)
    zu::wininet::SetCertificatePrompt([](DWORD error, const std::u16string&) {
      // Returning true accepts the error. The printed line is what the TLS test counts.
      std::printf("certificate accepted: %u\n", error);
      return true;
    });
  IDeviceConnection* pConnection = CreateNewConnection(o.secure, zu::ToUtf16(o.address));
  if (!pConnection) {
    std::fprintf(stderr, "zu-http: '%s' is no device address\n", o.address.c_str());
    return kExitUsage;
  }
  pConnection->SetReadTimeout(o.readTimeout);
  IHTTPClient* pClient = CHTTPClientFactory::CreateHTTPClient(pConnection);
  // Gives up this function's hold on the connection, ahead of the null check so that it also
  // happens when no client was made. Later code reaches the connection through the client.
  pConnection->Dispose();
  if (!pClient) return kExitFailure;
  pClient->SetRoot(zu::ToUtf16(o.root).c_str());
  if (!o.user.empty()) {
    // An unset variable gives an empty password, since a null pointer cannot be turned into text.
    const char* password = std::getenv(kPasswordVariable);
    pClient->SetUserName(zu::ToUtf16(o.user).c_str());
    pClient->SetPassword(zu::ToUtf16(password ? password : "").c_str());
  }
  int rc = 0;
  for (unsigned n = 1; n <= o.repeat; ++n) {
    CHTTPNavigateParams params;
    params.SetURI(zu::ToUtf16(o.uri).c_str());
    params.SetHTTPRequestMethod(o.method);
    // A further call adds a header and does not replace the one before. The last one given is sent
    // first: "a: 1" then "X-b: 2" leave as X-b, a.
    for (const std::string& h : o.headers) params.SetExtraHeaders(zu::ToUtf16(h).c_str());
    if (!o.bodyFile.empty()) {
      // data() of an empty vector may be null, so an empty body is passed as a real pointer with
      // length 0. Being static, the byte is still there when Navigate runs after this block.
      static const unsigned char kEmpty = 0;
      params.SetData(body.empty() ? &kEmpty : body.data());
      params.SetDataLength(static_cast<DWORD>(body.size()), false);
      params.SetDataType(zu::ToUtf16(o.type).c_str());
    }
    const HRESULT hr = pClient->Navigate(&params, nullptr);
    std::printf("request %u\nstatus: %u\n", n, pClient->GetStatusCode());
    HeaderMap headers;
    pClient->GetHeaders(headers);
    for (const auto& [name, value] : headers)
      std::printf("header: %s: %s\n", Printable(name).c_str(), Printable(value).c_str());
    std::printf("hresult: 0x%08X\n", static_cast<unsigned>(hr));
    auto* pHttp = static_cast<CHTTPClient*>(pClient);
    std::printf("body: %u bytes\n", pHttp->GetContentBufferUsed());
    std::list<std::u16string> redirected;
    if (pHttp->GetRedirectedAddresses(redirected))
      for (const std::u16string& ws : redirected) std::printf("redirected: %s\n", Printable(ws).c_str());
    std::printf("reconnected: %s\n", pClient->GetDeviceConnection()->GetReconnectionState() ? "true" : "false");
    // Stdout is buffered when it is a pipe or a file; flushing puts this request's lines out
    // before the messages on stderr.
    std::fflush(stdout);
    // rc is never set back to 0, so one failure decides the exit code even if later requests
    // succeed.
    if (FAILED(hr)) {
      rc = kExitFailure;
      std::fprintf(stderr, "zu-http: request %u to %s failed: %s\n", n, o.address.c_str(),
                   zu::tools::HresultText(hr).c_str());
      if (pClient->GetStatusCode() == 0)
        std::fprintf(stderr, "zu-http: no answer from %s: is the device (or zu-device) listening there?\n",
                     o.address.c_str());
    }
    // Nothing is written when the last request fails, even if earlier ones succeeded.
    if (n == o.repeat && !o.output.empty() && SUCCEEDED(hr)) {
      const unsigned char* p = pClient->GetContent();
      // A null content pointer gets length 0, which makes a valid empty view and so an empty file.
      const std::string_view content(reinterpret_cast<const char*>(p), p ? pHttp->GetContentBufferUsed() : 0);
      if (const int err = zu::store::WriteFileWhole(o.output, content)) {
        std::fprintf(stderr, "zu-http: cannot write %s: %s\n", o.output.c_str(), std::strerror(err));
        rc = kExitFailure;
      }
    }
  }
  pClient->Dispose();
  return rc;
}
