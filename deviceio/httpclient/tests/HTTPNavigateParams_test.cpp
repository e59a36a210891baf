/*
 * Checks how CHTTPNavigateParams turns text into extra headers and back, keeps the nonce count and
 * client nonce, and names the request method. Headers parsed from a block and headers added one at
 * a time land in the same set, which comes out as one block of CRLF-ended lines. Results are
 * compared as UTF-8.
 */
#include "deviceio/httpclient/HTTPNavigateParams.h"

#include <gtest/gtest.h>

#include "platform/base/Utf.h"

namespace {

using ZuIOStack::CHTTPNavigateParams;

// Null becomes a visible word, so an unexpected null fails the comparison and is not handed to the
// conversion.
std::string Text(LPCWSTR p) { return p ? zu::ToUtf8(p) : std::string("(null)"); }

// Parsing stops at the first line without a colon: in the fourth case A is kept and B is lost,
// though B is well formed. The last CRLF may be missing, and a repeated name keeps its later
// value.
TEST(NavigateParams, ExtraHeadersFromText) {
  const struct {
    const char16_t* text;
    const char* expected;  // GetExtraHeaders afterwards
  } cases[] = {
      {u"A: 1\r\nB:  2", "A: 1\r\nB: 2\r\n"},
      {u"no colon here", ""},
      {u"X:   \r\n", "X:  \r\n"},  // a value of blanks keeps one
      {u"A: 1\r\nnot a header\r\nB: 2\r\n", "A: 1\r\n"},
      {u"A: 1\r\nA: 3\r\n", "A: 3\r\n"},
  };
  for (const auto& c : cases) {
    CHTTPNavigateParams params;
    params.SetExtraHeaders(c.text);
    EXPECT_EQ(Text(params.GetExtraHeaders()), c.expected) << zu::ToUtf8(c.text);
  }
  CHTTPNavigateParams params;
  params.AddExtraHeader(u"Keep", u"1");
  params.SetExtraHeaders(u"New: 2");
  EXPECT_EQ(Text(params.GetExtraHeaders()), "Keep: 1\r\nNew: 2\r\n") << "parsing adds to what is there";
  // Null empties the whole set, Keep included, although that header was not parsed from text.
  params.SetExtraHeaders(static_cast<LPCWSTR>(nullptr));
  EXPECT_EQ(Text(params.GetExtraHeaders()), "");
}

// The block is ordered by code unit, not by insertion: HOST comes before Host because O is 0x4F
// and o is 0x6F, and the small a comes last.
TEST(NavigateParams, HeaderNamesAreCaseSensitiveAndOrdinal) {
  CHTTPNavigateParams params;
  params.AddExtraHeader(u"Host", u"a");
  params.AddExtraHeader(u"HOST", u"b");
  params.AddExtraHeader(u"a", u"1");
  params.AddExtraHeader(u"X-b", u"2");
  EXPECT_EQ(params.GetExtraHeader(u"host"), nullptr);
  EXPECT_EQ(Text(params.GetExtraHeader(u"Host")), "a");
  EXPECT_EQ(Text(params.GetExtraHeaders()), "HOST: b\r\nHost: a\r\nX-b: 2\r\na: 1\r\n");
}

TEST(NavigateParams, NonceCountAndClientNonce) {
  CHTTPNavigateParams params;
  EXPECT_EQ(Text(params.IncrNonceCount()), "00000001");
  // The count is written in hexadecimal: the first call gave 1, these 254 calls reach 255, and the
  // next gives 256, which is 00000100.
  for (int i = 2; i < 256; ++i) params.IncrNonceCount();
  EXPECT_EQ(Text(params.IncrNonceCount()), "00000100");
  params.ResetNonceCount();
  EXPECT_EQ(params.GetNonceCount(), 0u);
  // The reset clears the number but leaves the text of the last increment standing.
  EXPECT_EQ(Text(params.GetNonceCountText()), "00000100");
  const std::string first = Text(params.GetCNonce());
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(Text(params.GetCNonce()), first);
  // An empty client nonce counts as none, so the getter still answers with a non-empty one.
  params.SetCNonce(u"");
  EXPECT_FALSE(Text(params.GetCNonce()).empty());
}

TEST(NavigateParams, MethodText) {
  // The index is the method's number, and the blank that separates the method from what follows
  // belongs to the text.
  const char* expected[] = {"GET ", "PUT ", "POST ", "DELETE ", "HEAD "};
  CHTTPNavigateParams params;
  for (DWORD m = 0; m < 5; ++m) {
    params.SetHTTPRequestMethod(m);
    std::u16string ws;
    ASSERT_TRUE(params.GetHTTPMethodText(ws)) << m;
    EXPECT_EQ(zu::ToUtf8(ws), expected[m]);
  }
  params.SetHTTPRequestMethod(5);
  // A number past the last method must fail without touching the caller's string.
  std::u16string ws = u"unchanged";
  EXPECT_FALSE(params.GetHTTPMethodText(ws));
  EXPECT_EQ(zu::ToUtf8(ws), "unchanged");
}

}  // namespace
