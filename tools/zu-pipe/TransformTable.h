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
  kTable256,   // a file of 256 bytes; the slot holds its address
  kResolution  // X[xY] dots per inch given to the last stage's record (words 3 and 4), not a slot
};

struct Choice {
  const char* word;
  ULONGLONG value;
};

struct Option {
  const char* name;
  int slot;  // kNoSlot for a kResolution option
  ValueKind kind;
  const char* help;
  std::vector<Choice> choices = {};
};

constexpr int kNoSlot = -1;

struct TransformEntry {
  const char* name;
  const char* help;
  std::unique_ptr<ZuImagePipeline::CTransform> (*create)();
  std::vector<Option> options;
  std::vector<std::pair<int, ULONGLONG>> defaults;  // slot values before the options
};

const std::vector<TransformEntry>& Transforms();
const TransformEntry* FindTransform(const std::string& name);

// Parses one value for an option into *pValue; false with a message in *pError (always for kResolution, which
// ParseResolution reads).
// "X" or "XxY" dots per inch, 1 to 32767 each, as 16.16 resolutions.
bool ParseResolution(const std::string& text, LONG* pXResolution, LONG* pYResolution);

bool ParseValue(const Option& option, const std::string& text, ULONGLONG* pValue, std::string* pError);

}  // namespace zupipe
