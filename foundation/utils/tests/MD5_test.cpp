/*
 * Tests the two uses of MD5. As a plain hash it takes bytes through Update, and Finalize fixes the
 * digest that HexDigestA and CvtHex return as text. Built from nine strings, it computes a Digest
 * authentication response in the constructor, and CvtHex returns it at once. The response tests
 * start from the standard's worked example and change one input at a time, so a wrong result
 * points to that input.
 */
#include "foundation/utils/MD5.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ZuUtils::MD5;

std::string Digest(const std::string& text) {
  MD5 md5;
  md5.Update(reinterpret_cast<const BYTE*>(text.data()), static_cast<UINT>(text.size()));
  md5.Finalize();
  return md5.HexDigestA();
}

TEST(MD5, MatchesTheReferenceSuite) {
  // The lengths matter as well as the texts. 62 characters fit in one 64-byte block, but the
  // padding byte and 8-byte length do not, so a second block is needed. 80 characters fill one
  // block and carry 16 over.
  struct Case {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(Digest(c.input), c.digest) << '"' << c.input << '"';
}

TEST(MD5, FinalizeOnceResetStartsOver) {
  MD5 md5;
  EXPECT_EQ(md5.HexDigestA(), "") << "nothing before Finalize";
  EXPECT_EQ(md5.CvtHex(), u"");
  md5.Update(reinterpret_cast<const BYTE*>("ab"), 2);
  md5.Update(reinterpret_cast<const BYTE*>("c"), 1);
  md5.Finalize();
  EXPECT_EQ(md5.HexDigestA(), "900150983cd24fb0d6963f7d28e17f72") << "pieces hash like the whole";
  // Once finalized, further Update and Finalize calls leave the digest unchanged; only Reset makes
  // the object usable for a new text.
  md5.Update(reinterpret_cast<const BYTE*>("d"), 1);
  md5.Finalize();
  EXPECT_EQ(md5.CvtHex(), u"900150983cd24fb0d6963f7d28e17f72") << "the first value stays";
  md5.Reset();
  EXPECT_EQ(md5.HexDigestA(), "");
  md5.Update(reinterpret_cast<const BYTE*>("a"), 1);
  md5.Finalize();
  EXPECT_EQ(md5.HexDigestA(), "0cc175b9c0f1b6a831c399e269772661");
}

// The worked example of the Digest authentication standard, and variations of it.
struct Inputs {
  // The members only point at text they do not own, so a string put in here must outlive the call
  // to Response.
  const char16_t* nonce = u"dcd98b7102dd2f0e8b11d0f600bfb0c093";
  const char16_t* cnonce = u"0a4f113b";
  const char16_t* user = u"Mufasa";
  const char16_t* realm = u"testrealm@host.com";
  const char16_t* password = u"Circle Of Life";
  const char16_t* qop = u"auth";
  const char16_t* uri = u"/dir/index.html";
  const char16_t* method = u"GET";
  const char16_t* nonceCount = u"00000001";
};

std::u16string Response(const Inputs& in) {
  MD5 md5(in.nonce, in.cnonce, in.user, in.realm, in.password, in.qop, in.uri, in.method, in.nonceCount);
  return md5.CvtHex();
}

TEST(DigestResponse, WorkedExampleAndVariations) {
  const std::u16string example = u"6629fae49393a05397450978507c4ef1";
  // Declared before the table because two cases keep pointers into these strings. With its
  // terminator the first takes 1024 units, the second 1025.
  std::u16string longPassword(1023, u'x');
  std::u16string tooLongPassword(1024, u'x');
  struct Case {
    const char* name;
    Inputs in;
    std::u16string expected;
  } cases[] = {
      {"worked example", {}, example},
      {"null method is GET",
       [] {
         Inputs i;
         // A null method or nonce count is replaced by a default, so the expected digest is that
         // of the worked example.
         i.method = nullptr;
         return i;
       }(),
       example},
      {"null nonce count is 00000001",
       [] {
         Inputs i;
         i.nonceCount = nullptr;
         return i;
       }(),
       example},
      {"no quality of protection",
       [] {
         Inputs i;
         // An empty qop selects the older form of the response, which leaves out the nonce count
         // and the client nonce.
         i.qop = u"";
         return i;
       }(),
       u"670fd8c2df070c60b045671b8b24ff02"},
      {"other method",
       [] {
         Inputs i;
         i.method = u"POST";
         return i;
       }(),
       u"440c5a7b9ed304fecd2ddd39c9c7b726"},
      {"other nonce count",
       [] {
         Inputs i;
         i.nonceCount = u"00000002";
         return i;
       }(),
       u"15b6bb427e3fecd23a43cb702ce447d5"},
      {"letter of code page 1252",
       [] {
         Inputs i;
         // The letter is hashed as the single byte E4, not as its two UTF-8 bytes.
         i.user = u"Mufasä";
         return i;
       }(),
       u"544d9fd01bab55ec458208bed9c1b6bd"},
      {"euro sign is byte 0x80",
       [] {
         Inputs i;
         i.password = u"Circle € Life";
         return i;
       }(),
       u"554e2be0530a7b0732a4ac65b252c688"},
      {"1023 characters still fit",
       [&] {
         Inputs i;
         i.password = longPassword.c_str();
         return i;
       }(),
       u"25ceab0e5baf054c385098847edf15ac"},
      {"1024 characters enter as empty",
       [&] {
         Inputs i;
         // Overlong text is not cut but treated as empty, so this digest equals that of the empty
         // password below.
         i.password = tooLongPassword.c_str();
         return i;
       }(),
       u"6389fe94ddeb71e418c7076ecdb5852e"},
      {"empty password",
       [] {
         Inputs i;
         i.password = u"";
         return i;
       }(),
       u"6389fe94ddeb71e418c7076ecdb5852e"},
  };
  for (const auto& c : cases) EXPECT_EQ(Response(c.in), c.expected) << c.name;
}

TEST(DigestResponse, CharactersOutsideTheCodePageEnterAsWindowsConvertsThem) {
  // Equal responses show that two user names were converted to the same bytes, so no fixed digests
  // are needed here.
  auto with = [](const char16_t* user) {
    Inputs i;
    i.user = user;
    return Response(i);
  };
  EXPECT_EQ(with(u"Āli"), with(u"Ali")) << "best fit: A with macron is A";
  EXPECT_EQ(with(u"ł"), with(u"l")) << "best fit: l with stroke is l";
  EXPECT_EQ(with(u"中"), with(u"?")) << "no best fit: the default character";
}

TEST(DigestResponse, AnyNullAmongTheFirstSevenGivesNoResponse) {
  // Method and nonce count are left out of the loop because null is allowed there. For qop, null
  // and empty differ: null gives no response, empty a valid one.
  for (int k = 0; k < 7; ++k) {
    // Built anew in each round, so exactly one field is null at a time.
    Inputs in;
    const char16_t** fields[] = {&in.nonce, &in.cnonce, &in.user, &in.realm, &in.password, &in.qop, &in.uri};
    *fields[k] = nullptr;
    EXPECT_EQ(Response(in), u"") << "input " << k;
  }
}

}  // namespace
