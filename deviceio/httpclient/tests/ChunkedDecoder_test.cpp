/*
 * Checks that a chunked body decodes alike however the input is divided between calls. Decode runs
 * a fresh decoder over an input cut in two and gathers the body through a sink, along with the
 * trailers, the final code and the number of bytes taken. The tests call it with many cuts, so
 * that size lines, line ends and data get split in the middle. The last test feeds the decoder
 * directly because it needs a sink that refuses.
 */
#include "deviceio/httpclient/ChunkedDecoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ZuIOStack::CChunkedDecoder;
using Code = CChunkedDecoder::Code;

struct Outcome {
  Code code;
  std::string body;
  std::vector<std::string> trailers;
  size_t consumed;  // of the whole input
};

// Feeds the input in two pieces cut at `cut`.
Outcome Decode(const std::string& input, size_t cut) {
  CChunkedDecoder decoder;
  Outcome out{Code::More, {}, {}, 0};
  const CChunkedDecoder::Sink sink = [&](const unsigned char* p, size_t n) -> bool {
    out.body.append(reinterpret_cast<const char*>(p), n);
    return true;
  };
  size_t consumed = 0;
  out.code = decoder.Feed(input.data(), cut, consumed, sink);
  out.consumed = consumed;
  // The second piece is fed only while the decoder asks for more; after an end or a fault the
  // first code stands. Feed reports the bytes of one call, hence the sum.
  if (out.code == Code::More) {
    out.code = decoder.Feed(input.data() + cut, input.size() - cut, consumed, sink);
    out.consumed += consumed;
  }
  out.trailers = decoder.Trailers();
  return out;
}

// The extension after the semicolon is skipped and the size A is hexadecimal, ten bytes. NEXT
// stands for data after the message and must stay unconsumed, hence the length minus 4.
TEST(ChunkedDecoder, EverySplitGivesTheSameBody) {
  const std::string input = "5;name=value\r\nhello\r\nA\r\n0123456789\r\n0\r\nX-T: 1\r\n\r\nNEXT";
  for (size_t cut = 0; cut <= input.size(); ++cut) {
    const Outcome out = Decode(input, cut);
    ASSERT_EQ(out.code, Code::Done) << "cut " << cut;
    EXPECT_EQ(out.body, "hello0123456789") << "cut " << cut;
    EXPECT_EQ(out.trailers, std::vector<std::string>{"X-T: 1"}) << "cut " << cut;
    EXPECT_EQ(out.consumed, input.size() - 4) << "cut " << cut;
  }
}

// Eight hex digits still fit, so FFFFFFFF waits for its data with More, while nine significant
// digits overflow.
TEST(ChunkedDecoder, Faults) {
  const struct {
    std::string input;
    Code code;
  } cases[] = {
      {std::string(4097, '0'), Code::LineTooLong},
      {"1" + std::string(4100, ' ') + "\r\n", Code::LineTooLong},
      {"123456789\r\n", Code::SizeOverflow},
      {"FFFFFFFF\r\n", Code::More},
      {"0000000001\r\nx\r\n0\r\n\r\n", Code::Done},  // leading zeros are no overflow
      {"\r\n", Code::BadSize},
      {"zz\r\n", Code::BadSize},
      {"2\r\nabX\r\n", Code::BadFraming},
      {"0\r\n" + std::string(4097, 'T') + "\r\n", Code::LineTooLong},
      {[] {
         std::string s = "0\r\n";
         // One trailer more than allowed; the row after this one has exactly the allowed number
         // and passes.
         for (size_t i = 0; i <= CChunkedDecoder::kMaxTrailers; ++i) s += "T: v\r\n";
         return s + "\r\n";
       }(),
       Code::TooManyTrailers},
      {[] {
         std::string s = "0\r\n";
         for (size_t i = 0; i < CChunkedDecoder::kMaxTrailers; ++i) s += "T: v\r\n";
         return s + "\r\n";
       }(),
       Code::Done},
  };
  for (const auto& c : cases) {
    // Short inputs are cut at each position, long ones at every 97th to limit the number of runs.
    for (size_t cut = 0; cut <= c.input.size(); cut += c.input.size() > 64 ? 97 : 1)
      EXPECT_EQ(Decode(c.input, cut).code, c.code) << c.input.substr(0, 20) << " cut " << cut;
  }
}

TEST(ChunkedDecoder, SinkStops) {
  CChunkedDecoder decoder;
  size_t consumed = 0;
  const std::string input = "3\r\nabc\r\n0\r\n\r\n";
  EXPECT_EQ(decoder.Feed(input.data(), input.size(), consumed, [](const unsigned char*, size_t) { return false; }),
            Code::Stopped);
  // The size line "3" with its CR LF was taken; the three data bytes the sink refused are not
  // counted.
  EXPECT_EQ(consumed, 3u);
}

}  // namespace
