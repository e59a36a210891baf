// zu-http over TLS against openssl s_server with a self-signed certificate: refused unless accepted.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/testing/TlsPeers.h"

using namespace zu::wininet::test;

namespace {

// Each case runs the tool against the same local server and checks its exit code, the acceptances
// it printed and its result line. The first three pass no option, so the environment variable
// decides; the last leaves it unset and relies on --accept-cert. Its two requests share a client
// and must print one acceptance.
TEST(ZuHttpTls, ACertificateErrorIsRefusedUnlessAcceptedOnceForTheClient) {
  Certificates certs;
  certs.Make("self", "IP:127.0.0.1", true);
  std::ofstream(certs.Dir() / "index.html") << "tls\n";
  SServer server(certs.Dir(), certs.Path("self.crt"), certs.Path("self.key"));
  const std::string address = "127.0.0.1:" + std::to_string(server.Port());
  struct Case {
    std::vector<std::string> options;
    const char* prompt;
    int exit;
    size_t accepted;
  } cases[] = {
      {{}, nullptr, 1, 0},
      {{}, "refuse", 1, 0},
      {{}, "accept", 0, 0},
      {{"--accept-cert", "--repeat", "2"}, nullptr, 0, 1},
  };
  for (const Case& c : cases) {
    if (c.prompt) {
      setenv("ZU_CERT_PROMPT", c.prompt, 1);
    } else {
      // The tool inherits this environment, so a value set by the case before has to go.
      unsetenv("ZU_CERT_PROMPT");
    }
    std::vector<std::string> args = {ZU_HTTP_TOOL, "--secure"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"GET", address, "/index.html"});
    const auto out = zu::wininet::test::Run(args);
    EXPECT_EQ(out.exitCode, c.exit) << out.text;
    size_t accepted = 0;
    // The accepting variable still counts 0, because the line comes from the prompt that
    // --accept-cert installs.
    for (size_t at = out.text.find("certificate accepted: 12045"); at != std::string::npos;
         at = out.text.find("certificate accepted: 12045", at + 1))
      ++accepted;
    EXPECT_EQ(accepted, c.accepted) << out.text;
    if (c.exit == 0) {
      EXPECT_NE(out.text.find("status: 200"), std::string::npos) << out.text;
    } else {
      EXPECT_NE(out.text.find("hresult: 0x83E8F5FF"), std::string::npos) << out.text;
    }
  }
  unsetenv("ZU_CERT_PROMPT");
}

}  // namespace
