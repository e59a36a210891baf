#pragma once
// The script of a scripted user-interface library: what it answers to the EXE side's calls, how it reads their
// argument lists, and what it does when a call arrives. The format is described in README.md.
#include <map>
#include <string>
#include <vector>

namespace zu::sim::ui {

// The calls a user-interface library receives (Create and Destroy are its two exports; Action is an action raised
// on a library that is also a front end).
enum class Op { Create, Destroy, BeginProgress, EndProgress, BeginStartup, EndStartup, Call, Notify, OnProgress, Action };

const char* OpName(Op op);
bool ParseOp(const std::string& text, Op& op);

// What a received call is matched on: "id" (Call, and Action with an id), "action" (Notify, Action), "message" and "percent" (OnProgress),
// "value" (BeginProgress), and "nth", the call's number among the calls of its kind, from 1.
struct Event {
  Op op = Op::Create;
  std::map<std::string, double> fields;
};

struct Condition {
  enum class Compare { Equal, AtLeast, AtMost, Below, Above };
  std::string key;
  Compare compare = Compare::Equal;
  double value = 0;
};

struct Rule {
  Op op = Op::Create;
  std::vector<Condition> when;
  bool Matches(const Event& event) const;
};

struct Answer {
  Rule rule;
  long long value = 0;
};

enum class ArgType { Int, UInt, Hex, Int64, Double, WStr, Str, Ptr };

struct ArgSpec {
  Rule rule;
  std::vector<ArgType> types;
};

// A step is its words; the first names the kind (exe, wait, set, input, clear, note).
using Step = std::vector<std::string>;

struct Reaction {
  Rule rule;
  std::vector<Step> steps;
};

struct ControlDecl {
  int page = 0;
  int id = 0;
  std::map<int, int> properties;
  std::string throwOn;  // an operation name, or empty
};

struct Script {
  std::string logPath;
  std::vector<Answer> answers;
  std::vector<ArgSpec> argSpecs;
  std::vector<Reaction> reactions;
  std::vector<ControlDecl> controls;
  std::map<int, unsigned long long> pageValues;
  // "line N: text" for every statement that was not understood (and was skipped).
  std::vector<std::string> errors;

  // The first rule that matches, or null.
  const Answer* FindAnswer(const Event& event) const;
  const ArgSpec* FindArgSpec(const Event& event) const;
};

Script ParseScript(const std::string& text);

// words[1] is the call, words[2] up to (not including) words[end] its conditions.
bool ParseRule(const std::vector<std::string>& words, size_t end, Rule& rule, std::string& error);

// Words of a line: blanks separate, "double quotes" keep blanks (with \" and \\), # starts a comment.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error);

// A condition such as id=3, percent>=50, nth=2; false for anything else.
bool ParseCondition(const std::string& word, Condition& condition);

// Decimal or 0x hexadecimal, with a sign; true and false are 1 and 0.
bool ParseNumber(const std::string& word, long long& value);

}  // namespace zu::sim::ui
