/*
 * Parses JSON text into a JsonValue tree by recursive descent. ParseJson runs one Reader over the
 * text: Value looks at the next character and hands over to the method for that kind, and Array
 * and Object call Value again for their contents. The methods share one position, which each moves
 * past what it has read, and a failure returns false up through all the callers. End then makes
 * sure that only white space follows the value.
 */
#include "platform/base/Json.h"

#include <cstdlib>

namespace zu {

// A linear search that returns the first match, so with a repeated key the earliest member wins.
// The result is null when the key is absent and points into `members`, so it holds only while that
// vector is unchanged.
const JsonValue* JsonValue::Find(const std::string& key) const {
  for (const auto& [name, value] : members) {
    if (name == key) return &value;
  }
  return nullptr;
}

namespace {

// Bounds the recursion, and so the stack, on deeply nested input. The outermost value has depth 0,
// so 33 nested arrays pass and the 34th is refused.
constexpr int kMaxDepth = 32;

class Reader {
 public:
  explicit Reader(const std::string& text) : text_(text) {}

  bool Value(JsonValue& out, int depth) {
    if (depth > kMaxDepth) return Fail("nesting too deep");
    Skip();
    if (pos_ >= text_.size()) return Fail("value expected");
    char c = text_[pos_];
    if (c == '{') return Object(out, depth);
    if (c == '[') return Array(out, depth);
    if (c == '"') {
      out.kind = JsonValue::Kind::String;
      return String(out.text);
    }
    if (Word("true")) return out.kind = JsonValue::Kind::Bool, out.boolean = true, true;
    if (Word("false")) return out.kind = JsonValue::Kind::Bool, out.boolean = false, true;
    if (Word("null")) return out.kind = JsonValue::Kind::Null, true;
    return Number(out);
  }

  bool End() {
    Skip();
    return pos_ == text_.size() || Fail("text after the value");
  }

  std::string error;

 private:
  bool Fail(const char* what) {
    if (error.empty()) error = std::string(what) + " at offset " + std::to_string(pos_);
    return false;
  }
  void Skip() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' ||
                                   text_[pos_] == '\t'))
      ++pos_;
  }
  // Moves the position only on a full match. A text that ends too early compares unequal, so "tru"
  // falls through to Number and fails there.
  bool Word(const char* w) {
    std::string s(w);
    if (text_.compare(pos_, s.size(), s) != 0) return false;
    pos_ += s.size();
    return true;
  }
  // Also the last resort for a character that starts no other value: strtod then consumes nothing
  // and the parse fails.
  bool Number(JsonValue& out) {
    const char* begin = text_.c_str() + pos_;
    char* end = nullptr;
    double v = std::strtod(begin, &end);
    if (end == begin) return Fail("value expected");
    pos_ += static_cast<size_t>(end - begin);
    out.kind = JsonValue::Kind::Number;
    out.number = v;
    return true;
  }
  bool String(std::string& out) {
    ++pos_;  // opening quote
    while (pos_ < text_.size()) {
      char c = text_[pos_++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) break;
      char e = text_[pos_++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          if (pos_ + 4 > text_.size()) return Fail("short \\u escape");
          unsigned cp = static_cast<unsigned>(std::strtoul(text_.substr(pos_, 4).c_str(), nullptr, 16));
          pos_ += 4;
          if (cp < 0x80) {
            out += static_cast<char>(cp);
          } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
          } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
          }
          break;
        }
        // Covers the escaped quote, backslash and slash, which stand for themselves.
        default: out += e; break;
      }
    }
    return Fail("unterminated string");
  }
  bool Array(JsonValue& out, int depth) {
    out.kind = JsonValue::Kind::Array;
    ++pos_;
    Skip();
    if (pos_ < text_.size() && text_[pos_] == ']') return ++pos_, true;
    for (;;) {
      // The element is parsed in place. After a comma the loop demands another value, so "[1,]"
      // fails at the bracket.
      out.items.emplace_back();
      if (!Value(out.items.back(), depth + 1)) return false;
      Skip();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < text_.size() && text_[pos_] == ']') return ++pos_, true;
      return Fail("',' or ']' expected");
    }
  }
  bool Object(JsonValue& out, int depth) {
    out.kind = JsonValue::Kind::Object;
    ++pos_;
    Skip();
    if (pos_ < text_.size() && text_[pos_] == '}') return ++pos_, true;
    for (;;) {
      Skip();
      if (pos_ >= text_.size() || text_[pos_] != '"') return Fail("key expected");
      std::string key;
      if (!String(key)) return false;
      Skip();
      if (pos_ >= text_.size() || text_[pos_] != ':') return Fail("':' expected");
      ++pos_;
      JsonValue v;
      if (!Value(v, depth + 1)) return false;
      // Added only once its value is complete; repeated keys are all kept, in text order.
      out.members.push_back({std::move(key), std::move(v)});
      Skip();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < text_.size() && text_[pos_] == '}') return ++pos_, true;
      return Fail("',' or '}' expected");
    }
  }

  // A reference, not a copy: the text must outlive the Reader.
  const std::string& text_;
  size_t pos_ = 0;
};

}  // namespace

std::optional<JsonValue> ParseJson(const std::string& text, std::string* error) {
  Reader reader(text);
  JsonValue v;
  // A failed parse may leave `v` half filled, so it is returned only when both steps succeed.
  if (reader.Value(v, 0) && reader.End()) return v;
  if (error) *error = reader.error;
  return std::nullopt;
}

}  // namespace zu
