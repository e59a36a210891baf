#pragma once
// The response header: finding its end in the bytes as they arrive, and parsing the status line and the header
// lines once it is whole.
#include <cstddef>
#include <string>
#include <string_view>

#include "deviceio/httpclient/HTTPNavigateParams.h"

namespace ZuIOStack {

// Looks for the first CR LF CR LF across any split of the input.
class CHeaderScanner {
 public:
  static constexpr size_t npos = static_cast<size_t>(-1);
  // States: how much of CR LF CR LF the bytes seen so far end with (0 to 3); 4 once found.
  enum class State { None, CR, CRLF, CRLFCR, Found };

  // Feeds the next bytes; returns the offset in this piece just past the terminator, or npos while it has not
  // come. After it is found, further feeds return npos.
  size_t Feed(const char* pBytes, size_t ulCount);
  bool Found() const { return m_State == State::Found; }
  void Reset() { m_State = State::None; }

 private:
  State m_State = State::None;
};

// Longest name and value taken from a header line; longer ones are dropped.
constexpr size_t kMaxHeaderField = 1023;
// Statuses from this value up are refused.
constexpr unsigned kFirstRefusedStatus = 506;

enum class HeaderParse { Ok, Empty, BadStatus, NoLineEnd };
const char* HeaderParseText(HeaderParse code);

// The status and the reason phrase of a whole header (status line to the empty line).
HeaderParse ParseStatusLine(std::string_view header, DWORD& ulStatus, std::u16string& wsText);
// The header lines after the status line into the map ("Name: value", code page 1252; lines without ": " are
// skipped; a later name replaces an earlier one).
HeaderParse ParseHeaderLines(std::string_view header, HeaderMap& headers);
// A number as the decimal text of a header value.
std::u16string DecimalText(DWORD ul);

// One line without its CR LF; false when it has no ": " or a part is too long.
bool ParseHeaderLine(std::string_view line, std::u16string& wsName, std::u16string& wsValue);

}  // namespace ZuIOStack
