/*
 * Checks the script parser, rule matching, number and condition syntax, log path choice and text
 * conversion by calling the functions directly. No library is loaded and no side is built, so a
 * failure here points at these functions rather than at the calls between UI and EXE side.
 */
#include "sim/ui/Script.h"

#include <gtest/gtest.h>

#include "sim/ui/ScriptedUISide.h"
#include "sim/ui/UILog.h"

namespace zu::sim::ui {
namespace {

TEST(ScriptTest, StatementsAreReadAndBadOnesReportedWithTheirLine) {
  const Script script = ParseScript(
      "# a comment\n"
      "log \"my log.txt\"\n"
      "answer OnProgress percent>=50 false   # cancels\n"
      "answer Call id=2 0x10\n"
      "args Notify action=3 : hex int\n"
      "on BeginStartup do exe GetName ; note started up\n"
      "control 1 28013 9=1 5=0 throw=Repaint\n"
      "page 1 0x100000000\n"
      "answer Bogus 1\n"
      "answer Call id=oops 1\n"
      "args Call : nonsense\n"
      "on Call do\n"
      "note \"unterminated\n"
      "frobnicate\n");
  EXPECT_EQ("my log.txt", script.logPath);
  ASSERT_EQ(2u, script.answers.size());
  EXPECT_EQ(Op::OnProgress, script.answers[0].rule.op);
  // The word false is stored as the number 0, just as 0x10 in the next answer becomes 16.
  EXPECT_EQ(0, script.answers[0].value);
  EXPECT_EQ(16, script.answers[1].value);
  ASSERT_EQ(1u, script.argSpecs.size());
  EXPECT_EQ((std::vector<ArgType>{ArgType::Hex, ArgType::Int}), script.argSpecs[0].types);
  ASSERT_EQ(1u, script.reactions.size());
  EXPECT_EQ((std::vector<Step>{{"exe", "GetName"}, {"note", "started", "up"}}), script.reactions[0].steps);
  ASSERT_EQ(1u, script.controls.size());
  EXPECT_EQ((std::map<int, int>{{5, 0}, {9, 1}}), script.controls[0].properties);
  EXPECT_EQ("Repaint", script.controls[0].throwOn);
  // One more than 32 bits can hold, so a page value cut to 32 bits would show up as 0.
  EXPECT_EQ(0x100000000ull, script.pageValues.at(1));
  const std::vector<std::string> errors = {
      "line 9: unknown call \"Bogus\"",        "line 10: bad condition \"id=oops\"",
      "line 11: unknown type \"nonsense\"",    "line 12: on needs \"do\" and a step",
      "line 13: unterminated quote",           "line 14: unknown statement \"frobnicate\"",
  };
  EXPECT_EQ(errors, script.errors);
}

TEST(ScriptTest, FirstMatchingAnswerWins) {
  const Script script = ParseScript(
      "answer OnProgress message=9 true\n"
      "answer OnProgress percent>=50 false\n"
      "answer Call nth=2 7\n"
      "answer Call id>3 5\n");
  // Expected answers are pointers into script.answers, so a case checks which rule matched and not
  // merely an equal value.
  struct Case {
    const char* name;
    Event event;
    const Answer* expected;
  };
  // At 80 percent with message 9 the first two rules both match and the earlier one wins. Both
  // edges are covered: 50 meets percent>=50 while 49.9 does not, and id 3 fails id>3.
  const Case cases[] = {
      {"below 50", {Op::OnProgress, {{"percent", 49.9}, {"message", 1}}}, nullptr},
      {"at 50", {Op::OnProgress, {{"percent", 50}, {"message", 1}}}, &script.answers[1]},
      {"message 9 first", {Op::OnProgress, {{"percent", 80}, {"message", 9}}}, &script.answers[0]},
      {"second call", {Op::Call, {{"id", 1}, {"nth", 2}}}, &script.answers[2]},
      {"id above 3", {Op::Call, {{"id", 4}, {"nth", 1}}}, &script.answers[3]},
      {"id 3", {Op::Call, {{"id", 3}, {"nth", 1}}}, nullptr},
      {"other call kind", {Op::Notify, {{"action", 4}, {"nth", 2}}}, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, script.FindAnswer(c.event)) << c.name;
}

TEST(ScriptTest, NumbersAndConditions) {
  struct NumberCase {
    const char* text;
    bool ok;
    long long value;
  };
  // A leading zero does not mean octal: "010" is 10. 0x80004005 stays positive because the result
  // is a long long.
  const NumberCase numbers[] = {{"0", true, 0},          {"-2147467259", true, -2147467259},
                                {"0x80004005", true, 0x80004005}, {"010", true, 10},
                                {"true", true, 1},       {"false", true, 0},
                                {"", false, 0},          {"0x", false, 0},
                                {"12ab", false, 0},      {"--1", false, 0}};
  for (const NumberCase& c : numbers) {
    long long value = -99;
    EXPECT_EQ(c.ok, ParseNumber(c.text, value)) << c.text;
    if (c.ok) {
      EXPECT_EQ(c.value, value) << c.text;
    }
  }
  // Each entry breaks one part: no comparison, no key, an unknown key, no value, a value that is
  // no number, an unknown comparison.
  const char* const badConditions[] = {"id", "=3", "colour=3", "id=", "percent>=x", "id<=>3"};
  for (const char* text : badConditions) {
    Condition condition;
    EXPECT_FALSE(ParseCondition(text, condition)) << text;
  }
  Condition condition;
  ASSERT_TRUE(ParseCondition("percent>=12.5", condition));
  EXPECT_EQ(Condition::Compare::AtLeast, condition.compare);
  EXPECT_EQ(12.5, condition.value);
}

TEST(ScriptTest, LogPathFollowsTheScript) {
  Script plain;
  Script relative;
  relative.logPath = "calls.txt";
  Script absolute;
  absolute.logPath = "/tmp/x.log";
  EXPECT_EQ("/r/ui/ScriptedUI.log", LogPathFor("/r/ui/ScriptedUI.script", plain));
  // The dot belongs to the folder here, so ".log" is added to the whole path.
  EXPECT_EQ("/r/ui.d/script.log", LogPathFor("/r/ui.d/script", plain));
  EXPECT_EQ("/r/ui/calls.txt", LogPathFor("/r/ui/ScriptedUI.script", relative));
  EXPECT_EQ("/tmp/x.log", LogPathFor("/r/ui/ScriptedUI.script", absolute));
}

TEST(ScriptTest, TextConversionsRoundTripAndReplaceBrokenSequences) {
  const std::u16string text = u"Fax \u00e9\u20ac \U0001F4E0";
  EXPECT_EQ(text, Utf16(Utf8(text)));
  // The literal is split because "\xC3b" would be read as one longer hexadecimal escape. 0xC3
  // opens a two-byte sequence that "b" cannot finish, so it is replaced and "b" is kept.
  EXPECT_EQ(u"a\uFFFDb", Utf16("a\xC3" "b"));
  EXPECT_EQ("\xEF\xBF\xBD", Utf8(std::u16string(1, u'\xD800')));
  EXPECT_EQ("\"say \\\"hi\\\" \\\\\"", Quote("say \"hi\" \\"));
}

}  // namespace
}  // namespace zu::sim::ui
