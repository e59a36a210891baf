/*
 * Checks the two stages of reading an HTTP answer: finding where the header ends in bytes that
 * arrive in pieces, then parsing the complete header into a status and a map of fields. The
 * scanner holds state between calls, so its test feeds one input cut in two at each possible
 * place; the parsing functions take the whole text at once.
 */
#include "deviceio/httpclient/HeaderParser.h"

#include <gtest/gtest.h>

#include "platform/base/Utf.h"

namespace {

using namespace ZuIOStack;

TEST(HeaderScanner, FindsTheEndAcrossEverySplit) {
  // After the first CR, the second must count as a new start of the end mark, or the real end
  // would be missed.
  const std::string header = "HTTP/1.1 200 OK\r\nA: b\r\r\n\r\n";  // a stray CR before the real end
  const std::string input = header + "body";
  for (size_t cut = 0; cut <= input.size(); ++cut) {
    CHeaderScanner scanner;
    size_t end = scanner.Feed(input.data(), cut);
    if (end == CHeaderScanner::npos) {
      const size_t rest = scanner.Feed(input.data() + cut, input.size() - cut);
      ASSERT_NE(rest, CHeaderScanner::npos) << "cut " << cut;
      // Feed answers an offset within the piece it was given, just past the end mark. With a cut
      // at 23, between CR and LF, the second piece gives 3, and 23 + 3 is the header's 26 bytes.
      end = cut + rest;
    }
    EXPECT_EQ(end, header.size()) << "cut " << cut;
  }
}

// Three digits are not enough for a status: 505 is accepted and 599 is refused. On failure the
// status must be 0 and the text empty.
TEST(HeaderParser, StatusLines) {
  const struct {
    const char* header;
    HeaderParse result;
    DWORD status;
    const char* text;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\n\r\n", HeaderParse::Ok, 200, "OK"},
      {"HTTP/1.1 100 Continue\r\n\r\n", HeaderParse::Ok, 100, "Continue"},
      {"HTTP/1.1 505 Version\r\n\r\n", HeaderParse::Ok, 505, "Version"},
      {"HTTP/1.1 599 Odd\r\n\r\n", HeaderParse::BadStatus, 0, ""},
      {"HTTP/1.1 20x OK\r\n\r\n", HeaderParse::BadStatus, 0, ""},
      {"HTTP/1.1\r\n\r\n", HeaderParse::BadStatus, 0, ""},
      {"", HeaderParse::Empty, 0, ""},
  };
  for (const auto& c : cases) {
    DWORD status = 0;
    std::u16string text;
    EXPECT_EQ(ParseStatusLine(c.header, status, text), c.result) << c.header;
    EXPECT_EQ(status, c.status) << c.header;
    EXPECT_EQ(zu::ToUtf8(text), c.text) << c.header;
  }
}

// A line without a blank after its colon is skipped and parsing goes on, so A is missing while B
// is found. The later of two equal names wins.
TEST(HeaderParser, HeaderLinesNeedColonAndBlank) {
  HeaderMap headers;
  ASSERT_EQ(ParseHeaderLines("HTTP/1.1 200 OK\r\nA:1\r\nB: 2\r\ncontent-length: 5\r\nB: 3\r\n\r\n", headers),
            HeaderParse::Ok);
  EXPECT_EQ(headers.count(u"A"), 0u);
  EXPECT_EQ(zu::ToUtf8(headers[u"B"]), "3");
  EXPECT_EQ(headers.count(u"Content-Length"), 0u) << "names are case-sensitive";
  // Tests both sides of the limit: L is one character too long and is dropped, while S, one
  // shorter, is exactly kMaxHeaderField and is kept.
  const std::string longValue(kMaxHeaderField + 1, 'v');
  HeaderMap more;
  ParseHeaderLines("HTTP/1.1 200 OK\r\nL: " + longValue + "\r\nS: " + longValue.substr(1) + "\r\n\r\n", more);
  EXPECT_EQ(more.count(u"L"), 0u);
  EXPECT_EQ(more.count(u"S"), 1u);
  HeaderMap none;
  EXPECT_EQ(ParseHeaderLines("HTTP/1.1 200 OK\r\nA: b", none), HeaderParse::NoLineEnd);
}

}  // namespace
