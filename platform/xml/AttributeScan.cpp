#include "platform/xml/AttributeScan.h"

#include <array>
#include <cstring>
#include <vector>

namespace altova {

namespace {

constexpr char32_t kCdata[] = U"[CDATA[";

bool IsBlank(char32_t c) { return c == U' ' || c == U'\t' || c == U'\r' || c == U'\n'; }

// Any unit that ends no name: the separators of both parsers and more, so that a name is never missed.
bool IsNameUnit(char32_t c, bool strict) {
  if (c <= U' ') return false;
  switch (c) {
    case U'=':
    case U'/':
    case U'>':
    case U'"':
    case U'\'':
      return false;
    case U'<':
      return !strict;
    default:
      return true;
  }
}

using Reading = AttributeScan::Reading;
using State = AttributeScan::State;

// Free functions, so that the scan's loop never calls through the library's symbol table.
inline void Name(Reading& r, char32_t c, bool& exceeded) {
  if (!IsNameUnit(c, r.strict)) {
    r.inName = false;
    return;
  }
  if (!r.inName && ++r.names > kMaxAttributes + 1) exceeded = true;
  r.inName = true;
}

// One unit in one reading; false when the unit is to be read again in the state it left.
inline bool Step(Reading& r, char32_t c, bool& exceeded) {
  switch (r.state) {
    case State::Text:
      if (c == U'<') r.state = State::Open;
      return true;
    case State::Open:
      r.names = 0;
      r.inName = false;
      if (c == U'!') {
        r.state = State::Bang;
      } else if (c == U'?') {
        r.state = State::Pi;
      } else if (c == U'<' && r.strict) {
        r.state = State::Open;
      } else {
        r.state = State::Tag;
        return c == U'/';
      }
      return true;
    case State::Bang:
      if (c == U'-') {
        r.state = State::BangDash;
      } else if (c == kCdata[0]) {
        r.state = State::CdataOpen;
        r.matched = 1;
      } else {
        // A declaration: read as a tag, which counts more, never less.
        r.state = State::Tag;
        return false;
      }
      return true;
    case State::BangDash:
      if (c == U'-') {
        r.state = State::Comment;
        return true;
      }
      r.state = State::Tag;
      return false;
    case State::Comment:
      if (c == U'-') r.state = State::CommentEnd1;
      return true;
    case State::CommentEnd1:
      r.state = c == U'-' ? State::CommentEnd2 : State::Comment;
      return true;
    case State::CommentEnd2:
      r.state = c == U'>' ? State::Text : c == U'-' ? State::CommentEnd2 : State::Comment;
      return true;
    case State::CdataOpen:
      if (c != kCdata[r.matched]) {
        r.state = State::Tag;
        return false;
      }
      if (++r.matched == sizeof kCdata / sizeof kCdata[0] - 1) r.state = State::Cdata;
      return true;
    case State::Cdata:
      if (c == U']') r.state = State::CdataEnd1;
      return true;
    case State::CdataEnd1:
      r.state = c == U']' ? State::CdataEnd2 : State::Cdata;
      return true;
    case State::CdataEnd2:
      r.state = c == U'>' ? State::Text : c == U']' ? State::CdataEnd2 : State::Cdata;
      return true;
    case State::Pi:
      if (c == U'?') r.state = State::PiEnd;
      return true;
    case State::PiEnd:
      r.state = c == U'>' ? State::Text : c == U'?' ? State::PiEnd : State::Pi;
      return true;
    case State::Tag:
      if (c == U'>') {
        r.state = State::Text;
      } else if (c == U'<' && r.strict) {
        r.state = State::Open;
      } else if (c == U'=') {
        r.inName = false;
        r.state = State::AfterEquals;
      } else {
        Name(r, c, exceeded);
      }
      return true;
    case State::AfterEquals:
      if (IsBlank(c) || c == U'=') return true;
      if (c == U'"' || c == U'\'') {
        r.quote = c;
        r.state = State::Value;
        return true;
      }
      // An unquoted value counts as a name.
      r.state = State::Tag;
      return false;
    case State::Value:
      if (c == r.quote) {
        r.state = State::Tag;
        r.inName = false;
      } else if (c == U'<' && r.strict) {
        r.state = State::Open;
      }
      return true;
  }
  return true;
}

inline void Unit(Reading& r, char32_t c, bool& exceeded) {
  // A unit is read again at most twice (a declaration or CDATA mismatch, then the tag).
  for (int again = 0; again < 3 && !Step(r, c, exceeded); ++again) {
  }
}

// Bytes as units, one reading at a time: where a state waits for one byte, the bytes up to it are skipped whole.
void FeedBytes(Reading& r, const unsigned char* b, size_t count, bool& exceeded) {
  const unsigned char* const end = b + count;
  while (b < end && !exceeded) {
    int wanted = -1;
    switch (r.state) {
      case State::Text: wanted = '<'; break;
      case State::Comment: wanted = '-'; break;
      case State::Cdata: wanted = ']'; break;
      case State::Pi: wanted = '?'; break;
      case State::Value:
        if (!r.strict) wanted = static_cast<int>(r.quote);
        break;
      default: break;
    }
    if (wanted >= 0) {
      const void* at = std::memchr(b, wanted, static_cast<size_t>(end - b));
      if (!at) return;
      b = static_cast<const unsigned char*>(at);
    } else if (r.state == State::Tag && r.inName) {
      // The rest of a name counts nothing.
      while (b < end && IsNameUnit(*b, r.strict)) ++b;
      if (b == end) return;
    }
    Unit(r, *b++, exceeded);
  }
}

}  // namespace

AttributeScan::AttributeScan(Readings readings, unsigned unitBytes, bool bigEndian)
    : laxToo_(readings == Readings::Both),
      unitBytes_(unitBytes == 2 || unitBytes == 4 ? unitBytes : 1),
      bigEndian_(bigEndian) {
  strict_.strict = true;
}

bool AttributeScan::Feed(const char* bytes, size_t count) {
  if (unitBytes_ == 1) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    FeedBytes(strict_, b, count, exceeded_);
    if (laxToo_) FeedBytes(lax_, b, count, exceeded_);
    return !exceeded_;
  }
  for (size_t i = 0; i < count && !exceeded_; ++i) {
    partial_[partialCount_++] = static_cast<unsigned char>(bytes[i]);
    if (partialCount_ < unitBytes_) continue;
    char32_t c = 0;
    for (unsigned k = 0; k < unitBytes_; ++k) {
      const unsigned at = bigEndian_ ? k : unitBytes_ - 1 - k;
      c = (c << 8) | partial_[at];
    }
    partialCount_ = 0;
    Unit(strict_, c, exceeded_);
    if (laxToo_) Unit(lax_, c, exceeded_);
  }
  return !exceeded_;
}

namespace {

struct Form {
  unsigned unitBytes = 1;
  bool bigEndian = false;
  size_t skip = 0;  // bytes of a byte-order mark
  bool readable = true;
};

// The encoding libxml2 finds in the first bytes.
Form DetectForm(std::string_view b) {
  auto at = [&](size_t i) { return i < b.size() ? static_cast<unsigned char>(b[i]) : 0x100u; };
  const std::array<unsigned, 4> f{at(0), at(1), at(2), at(3)};
  auto is = [&](unsigned a, unsigned c, unsigned d, unsigned e) {
    return f[0] == a && f[1] == c && f[2] == d && f[3] == e;
  };
  if (is(0, 0, 0, 0x3C) || is(0x3C, 0, 0, 0) || is(0, 0, 0x3C, 0) || is(0, 0x3C, 0, 0) ||
      is(0x4C, 0x6F, 0xA7, 0x94))
    return Form{1, false, 0, false};
  if (f[0] == 0xFE && f[1] == 0xFF) return Form{2, true, 2, true};
  if (f[0] == 0xFF && f[1] == 0xFE) return Form{2, false, 2, true};
  if (is(0, 0x3C, 0, 0x3F)) return Form{2, true, 0, true};
  if (is(0x3C, 0, 0x3F, 0)) return Form{2, false, 0, true};
  if (f[0] == 0xEF && f[1] == 0xBB && f[2] == 0xBF) return Form{1, false, 3, true};
  return Form{};
}

// The XML declaration up to its first ">", as ASCII (other units become "?", runs of blanks one blank): all that
// its encoding names need, in no more bytes than the document's.
std::string Declaration(std::string_view b, const Form& form) {
  std::string out;
  for (size_t i = form.skip; i + form.unitBytes <= b.size(); i += form.unitBytes) {
    char32_t c = 0;
    for (unsigned k = 0; k < form.unitBytes; ++k)
      c = (c << 8) | static_cast<unsigned char>(b[i + (form.bigEndian ? k : form.unitBytes - 1 - k)]);
    if (c == U'>') break;
    if (IsBlank(c)) {
      if (!out.empty() && out.back() == ' ') continue;
      c = U' ';
    }
    out.push_back(c < 128 ? static_cast<char>(c) : '?');
    if (out.size() == 5 && out != "<?xml") return {};
  }
  return out.size() >= 5 ? out : std::string();
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// Encodings that keep every byte below 0x80 for ASCII itself, so that the markup's bytes are the markup.
bool KeepsAsciiBytes(const std::string& name) {
  static const char* const kNames[] = {"UTF-8",     "UTF8", "US-ASCII", "ASCII",  "LATIN1", "ISO-LATIN-1", "SHIFT_JIS",
                                       "SJIS",      "EUC-JP", "EUC-KR", "GB2312", "GBK",    "GB18030",     "BIG5"};
  for (const char* n : kNames)
    if (name == n) return true;
  for (const char* prefix : {"ISO-8859-", "ISO8859-", "ISO_8859-", "WINDOWS-125", "CP125"}) {
    const std::string p(prefix);
    if (name.size() > p.size() && name.compare(0, p.size(), p) == 0 &&
        name.find_first_not_of("0123456789", p.size()) == std::string::npos)
      return true;
  }
  return false;
}

bool DeclarationAllowed(const std::string& name, const Form& form) {
  if (form.unitBytes == 1) return KeepsAsciiBytes(name);
  // libxml2 keeps the UTF-16 it found for these names and switches to any other it is given.
  return name == "UTF-16" || name == "UTF16" || name == "UTF-8" || name == "UTF8" ||
         name == (form.bigEndian ? "UTF-16BE" : "UTF-16LE");
}

// Every name given as "encoding = 'NAME'" in the declaration, wherever the parser might read it from.
std::vector<std::string> DeclaredEncodings(const std::string& decl) {
  std::vector<std::string> names;
  for (size_t at = decl.find("encoding"); at != std::string::npos; at = decl.find("encoding", at + 1)) {
    size_t i = at + 8;
    if (i < decl.size() && decl[i] == ' ') ++i;
    if (i >= decl.size() || decl[i] != '=') continue;
    ++i;
    if (i < decl.size() && decl[i] == ' ') ++i;
    if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\'')) continue;
    const size_t close = decl.find(decl[i], i + 1);
    names.push_back(decl.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1));
  }
  return names;
}

}  // namespace

std::u16string RefusedBeforeParse(std::string_view bytes) {
  const Form form = DetectForm(bytes);
  if (!form.readable) return u"documents in UCS-4 or EBCDIC are not read";
  for (const std::string& name : DeclaredEncodings(Declaration(bytes, form))) {
    const std::string upper = Upper(name);
    if (!DeclarationAllowed(upper, form)) return u"the encoding \"" + std::u16string(upper.begin(), upper.end()) + u"\" is not read";
  }
  AttributeScan scan(AttributeScan::Readings::Strict, form.unitBytes, form.bigEndian);
  if (!scan.Feed(bytes.data() + form.skip, bytes.size() - form.skip)) return u"an element has more than 256 attributes";
  return {};
}

}  // namespace altova
