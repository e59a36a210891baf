// Answers to a device's challenge: the challenge read into the request parameters, the "Authorization" value
// built from them. Neither the password nor the value is ever traced.
#include <string>

#include "deviceio/httpclient/Base64.h"
#include "deviceio/httpclient/Challenge.h"
#include "deviceio/httpclient/HTTPClient.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/MD5.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::HTTPClientLib);

namespace ZuIOStack {
namespace {

// A quoted-string value: quotes and backslashes escaped, line breaks dropped (they would end the header).
std::u16string Quoted(const std::u16string& ws) {
  std::u16string out = u"\"";
  for (char16_t c : ws) {
    if (c == u'\r' || c == u'\n') continue;
    if (c == u'"' || c == u'\\') out += u'\\';
    out += c;
  }
  return out + u"\"";
}

std::u16string BasicAuthorization(IHTTPNavigateParams* pParams) {
  const std::u16string wsCredentials =
      std::u16string(pParams->GetUserNameW()) + u":" + std::u16string(pParams->GetPassword());
  ZuCrypt::CBase64<WCHAR> encoded(wsCredentials.c_str(), false);
  return encoded.GetText() ? u"Basic " + std::u16string(encoded.GetText()) : std::u16string();
}

}  // namespace

void CHTTPClient::SetupAuthentication() {
  IHTTPNavigateParams* pParams = m_pCurrentParams;
  LPCWSTR pszChallenge = GetHeaderEntry(u"WWW-Authenticate");
  if (!pParams || !pszChallenge) return;
  SChallenge challenge;
  if (!ParseChallenge(pszChallenge, challenge)) {
    ZU_LOG_MODULE(ZuLogging::kLogInfo, u"CHTTPClient::SetupAuthentication: a challenge of another scheme");
    return;
  }
  pParams->SetAuthScheme(challenge.ulScheme);
  if (challenge.ulScheme == kAuthBasic) return;
  // A new nonce counts its requests from 1 again.
  if (challenge.wsNonce != pParams->GetNonce()) pParams->ResetNonceCount();
  pParams->SetRealm(challenge.wsRealm.c_str());
  pParams->SetNonce(challenge.wsNonce.c_str());
  pParams->SetOpaque(challenge.wsOpaque.c_str());
  pParams->SetHasOpaque(challenge.bHasOpaque);
}

std::u16string CHTTPClient::BuildAuthorization() {
  IHTTPNavigateParams* pParams = m_pCurrentParams;
  const DWORD ulScheme = pParams->GetAuthScheme();
  if (ulScheme == kAuthBasic) return BasicAuthorization(pParams);
  if (ulScheme < kAuthDigest || ulScheme > kAuthDigestQopAuthInt) return std::u16string();

  std::u16string wsMethod;
  pParams->GetHTTPMethodText(wsMethod);
  if (!wsMethod.empty() && wsMethod.back() == u' ') wsMethod.pop_back();
  // The uri names the resource exactly as the request line does, root included.
  const std::u16string wsURI = m_wsRoot + pParams->GetURI();
  const std::u16string wsQop = ulScheme == kAuthDigestQopAuth ? u"auth" : ulScheme == kAuthDigestQopAuthInt ? u"auth-int" : u"";
  std::u16string wsCount, wsCNonce;
  if (!wsQop.empty()) {
    wsCount = pParams->IncrNonceCount();
    wsCNonce = pParams->GetCNonce();
  }
  const ZuUtils::MD5 digest(pParams->GetNonce(), wsCNonce.c_str(), pParams->GetUserNameW(), pParams->GetRealm(),
                            pParams->GetPassword(), wsQop.c_str(), wsURI.c_str(), wsMethod.c_str(), wsCount.c_str());
  std::u16string ws = u"Digest username=" + Quoted(pParams->GetUserNameW()) + u", realm=" + Quoted(pParams->GetRealm()) +
                      u", nonce=" + Quoted(pParams->GetNonce()) + u", uri=" + Quoted(wsURI) + u", algorithm=MD5";
  if (!wsQop.empty()) ws += u", qop=" + wsQop + u", nc=" + wsCount + u", cnonce=" + Quoted(wsCNonce);
  ws += u", response=" + Quoted(digest.CvtHex());
  if (pParams->HasOpaque()) ws += u", opaque=" + Quoted(pParams->GetOpaque());
  return ws;
}

}  // namespace ZuIOStack
