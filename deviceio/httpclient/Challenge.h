#pragma once
// The "WWW-Authenticate" challenge of a 401, as far as the client answers it: Basic, or Digest with its realm,
// nonce, opaque value and quality of protection.
#include <string>

#include "platform/base/WinTypes.h"

namespace ZuIOStack {

// Auth schemes of the request parameters.
constexpr DWORD kAuthNone = 0;
constexpr DWORD kAuthBasic = 1;
constexpr DWORD kAuthDigest = 2;
constexpr DWORD kAuthDigestQopAuth = 3;
constexpr DWORD kAuthDigestQopAuthInt = 4;

struct SChallenge {
  DWORD ulScheme = kAuthNone;
  std::u16string wsRealm;
  std::u16string wsNonce;
  std::u16string wsOpaque;
  bool bHasOpaque = false;
};

// False for a scheme other than Basic and Digest (compared without regard to case) or a value without a blank
// after the scheme: the caller changes nothing then. Digest parameters are name=value pairs separated by
// commas; a value in double quotes is read as a quoted string (commas inside it stay, a backslash escapes the
// next character), so a quoted qop list keeps the parameters that follow it.
bool ParseChallenge(const std::u16string& wsHeader, SChallenge& out);

}  // namespace ZuIOStack
