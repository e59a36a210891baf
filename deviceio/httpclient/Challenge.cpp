/*
 * Turns the text of a challenge header into an SChallenge. ParseChallenge splits off the scheme
 * and, for Digest, has ParseParameters build a name-to-value table, from which it picks the scheme
 * variant, realm, nonce and opaque value. Nothing is kept between calls.
 */
#include "deviceio/httpclient/Challenge.h"

#include <map>

namespace ZuIOStack {
namespace {

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

std::u16string Lower(std::u16string ws) {
  for (char16_t& c : ws) c = LowerAscii(c);
  return ws;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// The Digest parameters after the scheme: names in lower case, a later name replacing an earlier one.
std::map<std::u16string, std::u16string> ParseParameters(const std::u16string& ws, size_t pos) {
  std::map<std::u16string, std::u16string> table;
  const size_t end = ws.size();
  for (;;) {
    while (pos < end && IsBlank(ws[pos])) ++pos;
    const size_t eq = ws.find(u'=', pos);
    // Text left over without an equals sign is dropped, and the parameters read so far are kept.
    if (pos >= end || eq == std::u16string::npos) break;
    const std::u16string wsName = Lower(ws.substr(pos, eq - pos));
    std::u16string wsValue;
    pos = eq + 1;
    size_t comma;
    if (pos < end && ws[pos] == u'"') {
      size_t i = pos + 1;
      for (; i < end && ws[i] != u'"'; ++i) {
        if (ws[i] == u'\\' && i + 1 < end) ++i;
        wsValue += ws[i];
      }
      // The search for the comma starts behind the closing quote. For qop="auth,auth-int",
      // nonce=ab the value is auth,auth-int and the next round starts at nonce. Without a closing
      // quote the value runs to the end and the loop stops.
      comma = ws.find(u',', i < end ? i + 1 : end);
    } else {
      comma = ws.find(u',', pos);
      for (size_t i = pos; i < (comma == std::u16string::npos ? end : comma); ++i)
        if (ws[i] != u'"') wsValue += ws[i];
      while (!wsValue.empty() && IsBlank(wsValue.back())) wsValue.pop_back();
    }
    table[wsName] = wsValue;
    if (comma == std::u16string::npos) break;
    pos = comma + 1;
  }
  return table;
}

}  // namespace

bool ParseChallenge(const std::u16string& wsHeader, SChallenge& out) {
  const size_t blank = wsHeader.find(u' ');
  if (blank == std::u16string::npos) return false;
  const std::u16string wsScheme = Lower(wsHeader.substr(0, blank));
  // Cleared before the scheme is checked, so an unknown scheme returns false with an empty result,
  // whereas a header without a blank leaves the result as it was.
  out = SChallenge();
  if (wsScheme == u"basic") {
    out.ulScheme = kAuthBasic;
    return true;
  }
  if (wsScheme != u"digest") return false;
  const auto table = ParseParameters(wsHeader, blank + 1);
  const auto value = [&](const char16_t* name) {
    auto it = table.find(name);
    return it == table.end() ? std::u16string() : it->second;
  };
  const std::u16string wsQop = value(u"qop");
  // "auth,auth-int" contains "auth," and selects auth; "auth-int" alone, or "auth-int,auth",
  // selects auth-int. A missing or unknown qop falls back to plain Digest.
  if (wsQop == u"auth" || wsQop.find(u"auth,") != std::u16string::npos)
    out.ulScheme = kAuthDigestQopAuth;
  else if (wsQop.find(u"auth-int") != std::u16string::npos)
    out.ulScheme = kAuthDigestQopAuthInt;
  else
    out.ulScheme = kAuthDigest;
  out.wsRealm = value(u"realm");
  out.wsNonce = value(u"nonce");
  out.wsOpaque = value(u"opaque");
  // Tells an opaque value sent empty from one not sent, which look the same in wsOpaque.
  out.bHasOpaque = table.count(u"opaque") != 0;
  return true;
}

}  // namespace ZuIOStack
