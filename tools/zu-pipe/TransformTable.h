#pragma once
// The transforms zu-pipe can chain, by name, with their options: each option writes one parameter slot. A new
// transform needs one entry in TransformTable.cpp.
#include <memory>
#include <string>
#include <vector>

#include "printpath/imagepipeline/Transform.h"

namespace zupipe {

enum class ValueKind {
  kInteger,  // decimal or 0x hexadecimal
  kFactor,   // a decimal scale factor, stored in 8.24 fixed point
  kChoice,   // one of the named words
  kTable256  // a file of 256 bytes; the slot holds its address
};

struct Choice {
  const char* word;
  ULONGLONG value;
};

struct Option {
  const char* name;
  int slot;
  ValueKind kind;
  const char* help;
  std::vector<Choice> choices = {};
};

struct TransformEntry {
  const char* name;
  const char* help;
  std::unique_ptr<ZuImagePipeline::CTransform> (*create)();
  std::vector<Option> options;
  std::vector<std::pair<int, ULONGLONG>> defaults;  // slot values before the options
};

const std::vector<TransformEntry>& Transforms();
const TransformEntry* FindTransform(const std::string& name);

// Parses one value for an option into *pValue; false with a message in *pError.
bool ParseValue(const Option& option, const std::string& text, ULONGLONG* pValue, std::string* pError);

}  // namespace zupipe
