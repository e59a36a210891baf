#pragma once
// A count of the attributes on each element, made before a parser sees the bytes. The parsers a device's answer
// goes to look for a duplicate attribute name among all the element's names so far, so that their time grows
// with the square of an element's attribute count; no device document comes near kMaxAttributes, and a document
// that goes past it is refused whole, in time linear in its size.
//
// The scan reads markup as a parser would and errs on the side of counting more: every run of name characters
// inside a tag (the element's name, attribute names, unquoted values) is a name. Two readings of a tag: a strict
// one, where "<" starts new markup even inside a quoted value (libxml2 stops there), and a lax one, where only
// ">" outside a quoted value ends the tag (as gSOAP reads it). With both, either can refuse.
// Comments, CDATA sections and processing instructions are skipped as both parsers skip them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/Export.h"

namespace altova {

constexpr size_t kMaxAttributes = 256;

class ZU_API AttributeScan {
 public:
  enum class Readings {
    Strict,  // for libxml2
    Both,    // for gSOAP, and any parser not known to stop at "<"
  };
  // Code units of 1, 2 or 4 bytes; wider units in big- or little-endian order.
  explicit AttributeScan(Readings readings = Readings::Both, unsigned unitBytes = 1, bool bigEndian = false);

  // Takes the next bytes of the document, split anywhere. False once an element has more than kMaxAttributes
  // attributes; every later feed is false too.
  bool Feed(const char* bytes, size_t count);
  bool Exceeded() const { return exceeded_; }

  enum class State {
    Text,        // character data
    Open,        // after "<"
    Bang,        // after "<!"
    BangDash,    // after "<!-"
    Comment,     // inside "<!--"
    CommentEnd1, // a "-" in a comment
    CommentEnd2, // "--" in a comment
    CdataOpen,   // matching "[CDATA[" after "<!"
    Cdata,       // inside a CDATA section
    CdataEnd1,   // a "]" in a CDATA section
    CdataEnd2,   // "]]" in a CDATA section
    Pi,          // inside "<?"
    PiEnd,       // a "?" in a processing instruction
    Tag,         // inside a tag, outside a value
    AfterEquals, // after "=" in a tag, before its value
    Value,       // inside a quoted value
  };
  // The state of one reading.
  struct Reading {
    bool strict = false;
    State state = State::Text;
    bool inName = false;     // the last unit was a name character
    char32_t quote = 0;      // the quote that ends the value
    size_t matched = 0;      // units of "[CDATA[" matched
    size_t names = 0;        // names in the current tag, the element's own included
  };

 private:
  bool laxToo_;
  unsigned unitBytes_;
  bool bigEndian_;
  unsigned char partial_[4] = {};
  unsigned partialCount_ = 0;
  Reading strict_;
  Reading lax_;
  bool exceeded_ = false;
};

// The reason a document is refused before libxml2 parses it, empty when it may be parsed: an element with more
// than kMaxAttributes attributes (the strict reading), or an encoding in which the scan cannot find the markup (UCS-4, EBCDIC, a
// declared encoding other than UTF-8, UTF-16, ASCII and the single- and double-byte sets that keep ASCII's
// bytes for markup).
ZU_API std::u16string RefusedBeforeParse(std::string_view bytes);

}  // namespace altova
