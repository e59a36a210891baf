#pragma once
// A small JSON reader for the stand-ins' fixture files (WIA's device.json, the MAPI store, the discovery device
// list): objects keep their key order, numbers are doubles.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Export.h"

namespace zu {

struct JsonMember;

struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<JsonValue> items;
  // Not std::pair: a pair of an incomplete type inside a vector does not compile with clang.
  std::vector<JsonMember> members;

  ZU_API const JsonValue* Find(const std::string& key) const;
};

struct JsonMember {
  std::string first;
  JsonValue second;
};

// Empty on a syntax error (error says where).
ZU_API std::optional<JsonValue> ParseJson(const std::string& text, std::string* error);

}  // namespace zu
