// Certificate checks: OpenSSL verifies the peer's chain and names it; the errors become WinINet's codes, and a
// request's security flags let through only the kinds a user accepted.
#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <cstring>

#include "platform/base/Utf.h"
#include "platform/wininet/Internal.h"

using namespace zu::wininet;

namespace {

// The four errors a user may accept, in the order a send reports them.
constexpr DWORD kOrder[] = {ERROR_INTERNET_INVALID_CA, ERROR_INTERNET_SEC_CERT_CN_INVALID,
                            ERROR_INTERNET_SEC_CERT_DATE_INVALID, ERROR_INTERNET_SEC_CERT_REV_FAILED};

// Maps OpenSSL's many verification errors onto the few codes WinINet callers know. Only the first
// four groups are in kOrder and can be accepted; a revoked certificate and whatever falls to the
// default end up as fatal in Record.
DWORD KindOf(int x509Error) {
  switch (x509Error) {
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_INVALID_CA:
      return ERROR_INTERNET_INVALID_CA;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      return ERROR_INTERNET_SEC_CERT_CN_INVALID;
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
    case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
      return ERROR_INTERNET_SEC_CERT_DATE_INVALID;
    case X509_V_ERR_UNABLE_TO_GET_CRL:
    case X509_V_ERR_UNABLE_TO_GET_CRL_ISSUER:
    case X509_V_ERR_CRL_NOT_YET_VALID:
    case X509_V_ERR_CRL_HAS_EXPIRED:
    case X509_V_ERR_DIFFERENT_CRL_SCOPE:
      return ERROR_INTERNET_SEC_CERT_REV_FAILED;
    case X509_V_ERR_CERT_REVOKED:
      return ERROR_INTERNET_SEC_CERT_REVOKED;
    default:
      return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
  }
}

struct Findings {
  bool kinds[4] = {};
  DWORD fatal = 0;  // an error no flag lets through
};

// The verify callback gets no argument of its own, so VerifyChain leaves the address of its
// findings here. X509_verify_cert calls back on the same thread, which keeps handshakes on
// different threads apart.
thread_local Findings* t_findings = nullptr;

int Record(int ok, X509_STORE_CTX* ctx) {
  if (!ok && t_findings) {
    const DWORD kind = KindOf(X509_STORE_CTX_get_error(ctx));
    bool known = false;
    for (int i = 0; i < 4; ++i)
      if (kOrder[i] == kind) t_findings->kinds[i] = known = true;
    // Only the first fatal error is kept; later ones do not replace it.
    if (!known && !t_findings->fatal) t_findings->fatal = kind;
  }
  return 1;  // go on, so that every kind of the chain is known before one is reported
}

bool RevocationChecks() {
  const char* v = std::getenv("ZU_WININET_CHECK_REVOCATION");
  return v && std::strcmp(v, "1") == 0;
}

// Replaces OpenSSL's own chain check: it collects all errors first, then decides by the request's
// flags. For an expired certificate from an unknown issuer, the first send fails with
// ERROR_INTERNET_INVALID_CA. Once that flag is set, the next send fails with
// ERROR_INTERNET_SEC_CERT_DATE_INVALID, and with both flags the peer passes. Returning 0 fails the
// handshake, and certificateError tells ErrorOf why.
int VerifyChain(X509_STORE_CTX* ctx, void* arg) {
  auto& r = *static_cast<Request*>(arg);
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx);
  // A literal address has to match an IP entry of the certificate, not a DNS name, so the host is
  // parsed to choose the check. The parsed value itself is not needed.
  if (ASN1_OCTET_STRING* ip = a2i_IPADDRESS(r.host.c_str())) {
    ASN1_OCTET_STRING_free(ip);
    X509_VERIFY_PARAM_set1_ip_asc(param, r.host.c_str());
  } else {
    X509_VERIFY_PARAM_set1_host(param, r.host.c_str(), 0);
  }
  // CRL_CHECK alone covers just the leaf; CRL_CHECK_ALL extends it to the whole chain.
  if (RevocationChecks()) X509_VERIFY_PARAM_set_flags(param, X509_V_FLAG_CRL_CHECK | X509_V_FLAG_CRL_CHECK_ALL);
  Findings found;
  t_findings = &found;
  X509_STORE_CTX_set_verify_cb(ctx, &Record);
  const int verified = X509_verify_cert(ctx);
  // `found` lives on this stack frame, so the pointer must not outlast the call.
  t_findings = nullptr;
  // A negative result means the verification itself could not be carried out. Without a finding
  // the peer would pass below, so one is made.
  if (verified < 0 && !found.fatal) found.fatal = ERROR_INTERNET_SECURITY_CHANNEL_ERROR;

  const DWORD flags = r.securityFlags;
  for (int i = 0; i < 4; ++i) {
    if (found.kinds[i] && !(flags & IgnoreFlagOf(kOrder[i]))) {
      r.certificateError = kOrder[i];
      return 0;
    }
  }
  // Comes after the acceptable kinds: a revoked certificate from an unknown issuer is first
  // reported as ERROR_INTERNET_INVALID_CA, and as revoked once that flag is set.
  if (found.fatal) {
    r.certificateError = found.fatal;
    return 0;
  }
  // Record let the errors pass but the context still holds the last one. It becomes the
  // connection's verify result, so it is reset for an accepted peer.
  X509_STORE_CTX_set_error(ctx, X509_V_OK);
  return 1;
}

// libcurl calls this for a new SSL context before the handshake. The named CA file adds to the
// store already there, and one that cannot be loaded fails the transfer instead of being ignored.
CURLcode OnSslContext(CURL*, void* sslContext, void* user) {
  auto* ctx = static_cast<SSL_CTX*>(sslContext);
  if (const char* file = std::getenv("ZU_WININET_CA_FILE"); file && *file) {
    if (X509_STORE_load_file(SSL_CTX_get_cert_store(ctx), file) != 1) return CURLE_SSL_CACERT_BADFILE;
  }
  SSL_CTX_set_cert_verify_callback(ctx, &VerifyChain, user);
  return CURLE_OK;
}

std::mutex& PromptLock() {
  static std::mutex m;
  return m;
}

// The reference is to shared state, so callers hold PromptLock while they use it.
CertificatePrompt& Prompt() {
  static CertificatePrompt p;
  return p;
}

bool DefaultPrompt(DWORD, const std::u16string&) {
  const char* v = std::getenv("ZU_CERT_PROMPT");
  return v && std::strcmp(v, "accept") == 0;
}

}  // namespace

namespace zu::wininet {

DWORD IgnoreFlagOf(DWORD error) {
  switch (error) {
    case ERROR_INTERNET_INVALID_CA:
      return SECURITY_FLAG_IGNORE_UNKNOWN_CA;
    case ERROR_INTERNET_SEC_CERT_CN_INVALID:
      return SECURITY_FLAG_IGNORE_CERT_CN_INVALID;
    case ERROR_INTERNET_SEC_CERT_DATE_INVALID:
      return SECURITY_FLAG_IGNORE_CERT_DATE_INVALID;
    case ERROR_INTERNET_SEC_CERT_REV_FAILED:
      return SECURITY_FLAG_IGNORE_REVOCATION;
    default:
      return 0;
  }
}

void InstallCertificateChecks(CURL* easy, Request& request) {
  // The peer is always verified; the name is checked in VerifyChain, where a user's acceptance can apply.
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
  // A resumed TLS session sends no certificate, so VerifyChain would not run for it. Without the
  // cache each connection is checked against the request's present flags.
  curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &OnSslContext);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &request);
}

void SetCertificatePrompt(CertificatePrompt prompt) {
  std::lock_guard<std::mutex> g(PromptLock());
  Prompt() = std::move(prompt);
}

}  // namespace zu::wininet

// Asks about one certificate error and returns ERROR_SUCCESS or ERROR_CANCELLED. It sends nothing
// itself: with the change-options flag an acceptance is stored in the request, where the next
// send's VerifyChain finds it. Errors without an ignore flag are cancelled unasked.
DWORD InternetErrorDlg(HWND, HINTERNET hRequest, DWORD dwError, DWORD dwFlags, LPVOID*) {
  auto r = Find<Request>(hRequest);
  if (!r) return GetLastError();
  const DWORD ignore = IgnoreFlagOf(dwError);
  if (ignore == 0) return ERROR_CANCELLED;
  CertificatePrompt prompt;
  {
    std::lock_guard<std::mutex> g(PromptLock());
    // Copied out so that the prompt runs without PromptLock held, and SetCertificatePrompt does
    // not wait for a user's answer.
    prompt = Prompt();
  }
  // One question at a time, as the system's dialogs are serialised.
  static std::mutex asking;
  std::lock_guard<std::mutex> g(asking);
  const std::u16string host = zu::ToUtf16(r->host);
  const bool accepted = prompt ? prompt(dwError, host) : DefaultPrompt(dwError, host);
  if (!accepted) return ERROR_CANCELLED;
  if (dwFlags & FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS) r->securityFlags |= ignore;
  return ERROR_SUCCESS;
}
