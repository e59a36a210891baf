/*
 * Turns a script's text into a Script object and matches its rules against events. ParseScript
 * goes line by line: SplitWords cuts the line into words, ParseStatement picks a parser by the
 * first word, and that parser either stores its result in the Script or reports an error.
 * Statements about a call share ParseRule, which reads the call's name and conditions. FindAnswer
 * and FindArgSpec then search the stored rules in script order, and the first match wins.
 */
#include "sim/ui/Script.h"

#include <cerrno>
#include <cstdlib>
#include <set>
#include <sstream>

namespace zu::sim::ui {

namespace {

// The field names a condition may test. A misspelt key is thus a parse error; let through, it
// would make a rule that silently never matches, since Matches fails on a field the event lacks.
const std::set<std::string>& ConditionKeys() {
  static const std::set<std::string> keys = {"id", "action", "message", "percent", "value", "nth"};
  return keys;
}

bool ParseArgType(const std::string& word, ArgType& type) {
  static const std::map<std::string, ArgType> types = {
      {"int", ArgType::Int},       {"uint", ArgType::UInt}, {"hex", ArgType::Hex}, {"int64", ArgType::Int64},
      {"double", ArgType::Double}, {"wstr", ArgType::WStr}, {"str", ArgType::Str}, {"ptr", ArgType::Ptr},
  };
  const auto it = types.find(word);
  if (it == types.end()) return false;
  type = it->second;
  return true;
}

}  // namespace

// Reads the call from words[1] and the conditions from words[2] up to, but not including, end. The
// caller sets end where its own part of the statement begins: the value, the ":" or the "do".
bool ParseRule(const std::vector<std::string>& words, size_t end, Rule& rule, std::string& error) {
  if (words.size() < 2 || !ParseOp(words[1], rule.op)) {
    error = "unknown call \"" + (words.size() < 2 ? std::string() : words[1]) + "\"";
    return false;
  }
  for (size_t i = 2; i < end; ++i) {
    Condition condition;
    if (!ParseCondition(words[i], condition)) {
      error = "bad condition \"" + words[i] + "\"";
      return false;
    }
    rule.when.push_back(condition);
  }
  return true;
}

namespace {

// Gives the first position of the word, or words.size() when it is absent, which callers test for.
size_t FindWord(const std::vector<std::string>& words, const char* word) {
  for (size_t i = 0; i < words.size(); ++i)
    if (words[i] == word) return i;
  return words.size();
}

bool ParseAnswer(const std::vector<std::string>& words, Script& script, std::string& error) {
  Answer answer;
  if (words.size() < 3) {
    error = "answer needs a call and a value";
    return false;
  }
  // The last word is the value and what lies between it and the call are conditions: "answer Call
  // id=3 7" has four words, so end is 3, id=3 is the only condition and 7 the value.
  if (!ParseRule(words, words.size() - 1, answer.rule, error)) return false;
  if (!ParseNumber(words.back(), answer.value)) {
    error = "bad value \"" + words.back() + "\"";
    return false;
  }
  script.answers.push_back(answer);
  return true;
}

bool ParseArgs(const std::vector<std::string>& words, Script& script, std::string& error) {
  ArgSpec spec;
  const size_t colon = FindWord(words, ":");
  if (colon == words.size()) {
    error = "args needs \":\" before the types";
    return false;
  }
  if (!ParseRule(words, colon, spec.rule, error)) return false;
  // Nothing after the ":" is accepted too and gives a spec with no types.
  for (size_t i = colon + 1; i < words.size(); ++i) {
    ArgType type;
    if (!ParseArgType(words[i], type)) {
      error = "unknown type \"" + words[i] + "\"";
      return false;
    }
    spec.types.push_back(type);
  }
  script.argSpecs.push_back(spec);
  return true;
}

bool ParseReaction(const std::vector<std::string>& words, Script& script, std::string& error) {
  Reaction reaction;
  // The first "do" splits the statement, so a later "do" is an ordinary word of a step.
  const size_t doWord = FindWord(words, "do");
  if (doWord == words.size() || doWord + 1 == words.size()) {
    error = "on needs \"do\" and a step";
    return false;
  }
  if (!ParseRule(words, doWord, reaction.rule, error)) return false;
  Step step;
  // Runs one past the last word, so that the final step is stored without a closing ";". "do a b ;
  // c" gives the steps [a b] and [c]; empty steps, as from ";;" with a space between, are dropped.
  for (size_t i = doWord + 1; i <= words.size(); ++i) {
    if (i == words.size() || words[i] == ";") {
      if (!step.empty()) reaction.steps.push_back(step);
      step.clear();
    } else {
      step.push_back(words[i]);
    }
  }
  script.reactions.push_back(reaction);
  return true;
}

bool ParseControl(const std::vector<std::string>& words, Script& script, std::string& error) {
  long long page = 0, id = 0;
  if (words.size() < 3 || !ParseNumber(words[1], page) || !ParseNumber(words[2], id)) {
    error = "control needs a page and an identifier";
    return false;
  }
  ControlDecl control;
  control.page = static_cast<int>(page);
  control.id = static_cast<int>(id);
  for (size_t i = 3; i < words.size(); ++i) {
    const size_t eq = words[i].find('=');
    long long key = 0, value = 0;
    // The comparison covers everything before the "=", so only the exact key "throw" matches. Its
    // value is kept as text, while other settings need a number on both sides.
    if (eq != std::string::npos && words[i].compare(0, eq, "throw") == 0) {
      control.throwOn = words[i].substr(eq + 1);
    } else if (eq != std::string::npos && ParseNumber(words[i].substr(0, eq), key) &&
               ParseNumber(words[i].substr(eq + 1), value)) {
      // A key given twice keeps its last value.
      control.properties[static_cast<int>(key)] = static_cast<int>(value);
    } else {
      error = "bad control setting \"" + words[i] + "\"";
      return false;
    }
  }
  script.controls.push_back(control);
  return true;
}

bool ParsePage(const std::vector<std::string>& words, Script& script, std::string& error) {
  long long page = 0, value = 0;
  if (words.size() != 3 || !ParseNumber(words[1], page) || !ParseNumber(words[2], value)) {
    error = "page needs a page and a value";
    return false;
  }
  // A page named again replaces the earlier value. The cast maps a negative number to its unsigned
  // 64-bit pattern, so -1 becomes all ones.
  script.pageValues[static_cast<int>(page)] = static_cast<unsigned long long>(value);
  return true;
}

bool ParseStatement(const std::vector<std::string>& words, Script& script, std::string& error) {
  // Needs at least one word; ParseScript skips lines that have none.
  const std::string& kind = words[0];
  if (kind == "log") {
    if (words.size() != 2) {
      error = "log needs one path";
      return false;
    }
    script.logPath = words[1];
    return true;
  }
  if (kind == "answer") return ParseAnswer(words, script, error);
  if (kind == "args") return ParseArgs(words, script, error);
  if (kind == "on") return ParseReaction(words, script, error);
  if (kind == "control") return ParseControl(words, script, error);
  if (kind == "page") return ParsePage(words, script, error);
  error = "unknown statement \"" + kind + "\"";
  return false;
}

}  // namespace

const char* OpName(Op op) {
  switch (op) {
    case Op::Create:
      return "Create";
    case Op::Destroy:
      return "Destroy";
    case Op::BeginProgress:
      return "BeginProgress";
    case Op::EndProgress:
      return "EndProgress";
    case Op::BeginStartup:
      return "BeginStartup";
    case Op::EndStartup:
      return "EndStartup";
    case Op::Call:
      return "Call";
    case Op::Notify:
      return "Notify";
    case Op::OnProgress:
      return "OnProgress";
    case Op::Action:
      return "Action";
  }
  return "?";
}

bool ParseOp(const std::string& text, Op& op) {
  // Compares against OpName, so each spelling is written once. A new Op needs a case there and a
  // place in this list, or scripts cannot name it.
  for (Op candidate : {Op::Create, Op::Destroy, Op::BeginProgress, Op::EndProgress, Op::BeginStartup,
                       Op::EndStartup, Op::Call, Op::Notify, Op::OnProgress, Op::Action}) {
    if (text == OpName(candidate)) {
      op = candidate;
      return true;
    }
  }
  return false;
}

// True when the call is the same and all conditions hold; a rule without conditions matches each
// event of its call.
bool Rule::Matches(const Event& event) const {
  if (event.op != op) return false;
  for (const Condition& c : when) {
    const auto it = event.fields.find(c.key);
    // A condition on a field the event does not carry fails, whatever the comparison.
    if (it == event.fields.end()) return false;
    const double v = it->second;
    switch (c.compare) {
      case Condition::Compare::Equal:
        if (v != c.value) return false;
        break;
      case Condition::Compare::AtLeast:
        if (v < c.value) return false;
        break;
      case Condition::Compare::AtMost:
        if (v > c.value) return false;
        break;
      case Condition::Compare::Below:
        if (v >= c.value) return false;
        break;
      case Condition::Compare::Above:
        if (v <= c.value) return false;
        break;
    }
  }
  return true;
}

// Script order decides between matching answers, so a specific rule must stand before a general
// one. The pointer goes into the answers vector and holds only while that is unchanged.
const Answer* Script::FindAnswer(const Event& event) const {
  for (const Answer& answer : answers)
    if (answer.rule.Matches(event)) return &answer;
  return nullptr;
}

const ArgSpec* Script::FindArgSpec(const Event& event) const {
  for (const ArgSpec& spec : argSpecs)
    if (spec.rule.Matches(event)) return &spec;
  return nullptr;
}

// Splits at blanks, tabs and carriage returns, so lines ending in CR LF work. Quotes and "#" count
// only where a word starts: a#b is one word, while "a #b" yields a and drops the rest.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error) {
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') break;
    std::string word;
    // A quoted word may contain blanks or be empty, and loses its quotes, so later code cannot
    // tell a quoted ";" from a bare one.
    if (c == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char q = line[i++];
        if (q == '"') {
          closed = true;
          break;
        }
        // A backslash makes the next character literal, which is how a quote gets into the word;
        // there are no other escapes, so \n gives the letter n.
        if (q == '\\' && i < line.size()) q = line[i++];
        word += q;
      }
      if (!closed) {
        error = "unterminated quote";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
    }
    words.push_back(word);
  }
  return true;
}

// Splits a word such as percent>=12.5 into key, comparison and value. The condition is written
// only once all three are valid.
bool ParseCondition(const std::string& word, Condition& condition) {
  struct Operator {
    const char* text;
    Condition::Compare compare;
  };
  // Two-character operators first, so that ">=" is not read as ">".
  static const Operator operators[] = {{">=", Condition::Compare::AtLeast}, {"<=", Condition::Compare::AtMost},
                                       {"=", Condition::Compare::Equal},    {">", Condition::Compare::Above},
                                       {"<", Condition::Compare::Below}};
  for (const Operator& o : operators) {
    const size_t at = word.find(o.text);
    if (at == std::string::npos || at == 0) continue;
    const std::string key = word.substr(0, at);
    // An operator character left in the key means the word holds more than one: id<3=4 splits at
    // "=" first, and its key id<3 is refused.
    if (key.find_first_of("<>=") != std::string::npos || !ConditionKeys().count(key)) return false;
    const std::string valueText = word.substr(at + std::string(o.text).size());
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(valueText.c_str(), &end);
    long long integer = 0;
    const bool isNumber = !valueText.empty() && end && *end == '\0' && errno == 0;
    // Fractions come from strtod; what it refuses, such as true and false, gets a second try as an
    // integer, so value=true compares with 1.
    if (!isNumber && !ParseNumber(valueText, integer)) return false;
    condition.key = key;
    condition.compare = o.compare;
    condition.value = isNumber ? value : static_cast<double>(integer);
    return true;
  }
  return false;
}

// Accepts true, false and whole numbers in decimal or with 0x, with an optional sign, and must use
// up the whole word: 12a fails. value is set only on success.
bool ParseNumber(const std::string& word, long long& value) {
  if (word == "true") {
    value = 1;
    return true;
  }
  if (word == "false") {
    value = 0;
    return true;
  }
  if (word.empty()) return false;
  char* end = nullptr;
  // strtoull sets errno on overflow but does not clear it, so an old error would otherwise reject
  // a good number.
  errno = 0;
  const bool negative = word[0] == '-';
  const char* digits = word.c_str() + (negative || word[0] == '+' ? 1 : 0);
  // strtoull takes a sign of its own, so without this test "--5" would pass.
  if (*digits == '\0' || *digits == '-' || *digits == '+') return false;
  const bool hex = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
  // The base is given explicitly, so a leading zero does not mean octal: 010 is 10.
  const unsigned long long magnitude = std::strtoull(hex ? digits + 2 : digits, &end, hex ? 16 : 10);
  // A bare "0x" leaves strtoull an empty string, whose end looks like a complete parse; this keeps
  // it from counting as 0.
  if (hex && digits[2] == '\0') return false;
  if (errno != 0 || !end || *end != '\0') return false;
  value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
  return true;
}

// Does not stop at a bad line: the error is recorded and reading goes on, so one pass reports the
// mistakes of the whole script. Callers have to look at errors to learn whether parsing succeeded.
Script ParseScript(const std::string& text) {
  Script script;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    // Blank and comment lines count too, so the numbers match the script's text, starting from 1.
    ++number;
    std::vector<std::string> words;
    std::string error;
    // A failing statement leaves nothing behind, because the parsers store their result only as
    // their last step.
    if (!SplitWords(line, words, error) || (!words.empty() && !ParseStatement(words, script, error)))
      script.errors.push_back("line " + std::to_string(number) + ": " + error);
  }
  return script;
}

}  // namespace zu::sim::ui
