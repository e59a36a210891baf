// Progress: steps, nesting, caps, cancellation and the report of an aggregator given up early.
#include "foundation/utils/Progress.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/utils/ProgressAggregator.h"

namespace ZuUtils {
namespace {

// Message 42 carries one int argument, message 43 a wide string.
constexpr DWORD kCountMessage = 42;
constexpr DWORD kNameMessage = 43;

// One recorded call. The count stays 0 and the name stays empty unless the message id says that
// such an argument was passed. The name is a copy, so a report can be checked after the caller's
// argument is gone.
struct Report {
  double percent;
  DWORD messageId;
  int count;
  std::u16string name;
};

// The top of a progress chain: records every report and answers with the flag of its script.
class CRecorder : public CProgress {
 public:
  // A va_list carries no type information, so the message id alone decides how the argument is
  // read. Any other id leaves args untouched, because reading an argument that was not passed is
  // undefined behaviour.
  bool OnProgress(double dPercent, DWORD dwMessageId, va_list args) override {
    Report report{dPercent, dwMessageId, 0, u""};
    if (dwMessageId == kCountMessage) report.count = va_arg(args, int);
    if (dwMessageId == kNameMessage) report.name = va_arg(args, const char16_t*);
    reports.push_back(report);
    // The report is stored before the comparison, so answerFalseFrom counts reports from 1. With
    // the value 2, the first report compares 1 < 2 and continues, the second compares 2 < 2 and
    // cancels, and later ones are refused too.
    return reports.size() < answerFalseFrom;
  }

  std::vector<Report> reports;
  // The default is out of reach for the vector's size, so a test that leaves it alone gets true
  // for its reports.
  size_t answerFalseFrom = SIZE_MAX;
};

// ChangeLevel returns the level from before the change, which is why raising from 0 answers 0 and
// lowering from 2 answers 2 while GetLevel then gives 1. Lowering at 0 is allowed and has no
// effect.
TEST(ProgressTest, LevelNeverDropsBelowZero) {
  CRecorder progress;
  EXPECT_EQ(0u, progress.ChangeLevel(false));
  EXPECT_EQ(0u, progress.GetLevel());
  EXPECT_EQ(0u, progress.ChangeLevel(true));
  EXPECT_EQ(1u, progress.ChangeLevel(true));
  EXPECT_EQ(2u, progress.ChangeLevel(false));
  EXPECT_EQ(1u, progress.GetLevel());
}

TEST(ProgressTest, PlainProgressPassesReportsOnAndRemembersThePercent) {
  CRecorder progress;
  EXPECT_TRUE(progress.SetProgress(40.0, kCountMessage, 7));
  EXPECT_TRUE(progress.SetMessage(kNameMessage, u"page"));
  ASSERT_EQ(2u, progress.reports.size());
  EXPECT_EQ(40.0, progress.reports[0].percent);
  EXPECT_EQ(7, progress.reports[0].count);
  EXPECT_EQ(40.0, progress.reports[1].percent) << "a message keeps the last percent";
  EXPECT_EQ(u"page", progress.reports[1].name);
}

TEST(ProgressAggregatorTest, NestedAggregatorsReportOnTheirParentsScale) {
  CRecorder top;
  CProgressAggregator parent(&top, 2);
  {
    CProgressAggregator child(&parent, 4);
    // The parent has completed none of its two steps, so the child's whole range fills the
    // parent's first half. One child step of four is 25 for the child and 12.5 at the top.
    EXPECT_TRUE(child.NextStep(0));
    EXPECT_TRUE(child.NextStep(0));
    // Two finished steps give 50, and half of the third adds 50 * 25 / 100 = 12.5. The child
    // therefore holds 62.5, and the parent holds half of that, 31.25.
    EXPECT_TRUE(child.SetProgress(50.0, kCountMessage, 3));
    EXPECT_DOUBLE_EQ(62.5, child.GetPercent());
    EXPECT_DOUBLE_EQ(31.25, parent.GetPercent());
    ASSERT_EQ(3u, top.reports.size());
    EXPECT_DOUBLE_EQ(12.5, top.reports[0].percent);
    EXPECT_DOUBLE_EQ(25.0, top.reports[1].percent);
    EXPECT_DOUBLE_EQ(31.25, top.reports[2].percent);
    EXPECT_EQ(3, top.reports[2].count) << "the arguments travel with the report";
  }
  // The child was given up after two of four steps: it reports 100, which the parent caps within its step.
  ASSERT_EQ(4u, top.reports.size());
  // The parent's step is worth 50 points, and the cap gives 99.9 * 50 / 100 = 49.95. The step
  // stays open until the parent itself calls NextStep, which brings the value to 50.
  EXPECT_DOUBLE_EQ(49.95, top.reports[3].percent);
  EXPECT_EQ(0u, top.reports[3].messageId);
  EXPECT_TRUE(parent.NextStep(kNameMessage, u"done"));
  EXPECT_DOUBLE_EQ(50.0, top.reports[4].percent);
  EXPECT_EQ(u"done", top.reports[4].name);
}

// A finished step is worth 100 / steps, and sub-progress fills the step after it. For the second
// row, one step of four gives 25, and 100 capped to 99.9 adds 99.9 * 25 / 100 = 24.975. A step
// count of 0 and surplus steps both end at 100 rather than dividing by zero or passing the end.
TEST(ProgressAggregatorTest, PercentagesOfStepsAndSubProgress) {
  struct Case {
    const char* name;
    DWORD steps;
    DWORD stepsDone;
    double subPercent;  // SetProgress after the steps; negative: none
    double expected;
  } const cases[] = {
      {"over 100 is capped at 99.9 of the step", 2, 0, 150.0, 49.95},
      {"100 does not complete the step", 4, 1, 100.0, 25.0 + 24.975},
      {"0 of a later step", 4, 3, 0.0, 75.0},
      {"one step done of three", 3, 1, -1, 100.0 / 3},
      {"all steps done", 3, 3, -1, 100.0},
      {"sub-progress after the last step", 3, 3, 10.0, 100.0},
      {"step count 0, sub-progress", 0, 0, 10.0, 100.0},
      {"step count 0, a step", 0, 1, -1, 100.0},
      {"more steps than the count", 2, 5, -1, 100.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRecorder top;
    CProgressAggregator progress(&top, c.steps);
    for (DWORD i = 0; i < c.stepsDone; ++i) EXPECT_TRUE(progress.NextStep(0));
    if (c.subPercent >= 0) {
      EXPECT_TRUE(progress.SetProgress(c.subPercent, 0));
    }
    // back() on an empty vector is undefined, so the test has to stop here if nothing was
    // reported.
    ASSERT_FALSE(top.reports.empty());
    EXPECT_DOUBLE_EQ(c.expected, top.reports.back().percent);
    EXPECT_DOUBLE_EQ(c.expected, progress.GetPercent());
  }
}

// K counts from 0: completing step 0 of 3 reports one third, and completing step 2 reports 100.
TEST(ProgressAggregatorTest, CompletingStepKOfNReportsKPlusOneShares) {
  CRecorder top;
  CProgressAggregator progress(&top, 3);
  // One call makes three reports. Reading an argument uses up a va_list, so the 9 seen in all
  // three shows that each report could read the arguments from the start.
  EXPECT_TRUE(progress.NextSteps(3, kCountMessage, 9));
  ASSERT_EQ(3u, top.reports.size());
  EXPECT_DOUBLE_EQ(100.0 / 3, top.reports[0].percent);
  EXPECT_DOUBLE_EQ(200.0 / 3, top.reports[1].percent);
  EXPECT_DOUBLE_EQ(100.0, top.reports[2].percent);
  for (const Report& report : top.reports) EXPECT_EQ(9, report.count) << "every step gets the same arguments";
}

TEST(ProgressAggregatorTest, SetMessageReportsTheStoredPercent) {
  CRecorder top;
  CProgressAggregator progress(&top, 4);
  progress.NextStep(0);
  EXPECT_TRUE(progress.SetMessage(kNameMessage, u"reading"));
  ASSERT_EQ(2u, top.reports.size());
  EXPECT_DOUBLE_EQ(25.0, top.reports[1].percent);
  EXPECT_EQ(kNameMessage, top.reports[1].messageId);
  EXPECT_EQ(u"reading", top.reports[1].name);
}

TEST(ProgressAggregatorTest, WithoutParentItComputesAndAlwaysContinues) {
  // With no parent there is nobody to cancel, yet the arithmetic is unchanged: one step of four
  // gives 25, and half of the next adds 12.5, making 37.5.
  CProgressAggregator progress(nullptr, 4);
  EXPECT_EQ(0u, progress.GetLevel());
  EXPECT_TRUE(progress.NextStep(0));
  EXPECT_TRUE(progress.SetProgress(50.0, 0));
  EXPECT_DOUBLE_EQ(37.5, progress.GetPercent());
  EXPECT_TRUE(progress.SetMessage(kCountMessage, 1));
  // Ten steps are requested where three remain. The surplus is accepted and the percent stops at
  // 100.
  EXPECT_TRUE(progress.NextSteps(10, 0));
  EXPECT_DOUBLE_EQ(100.0, progress.GetPercent());
}

TEST(ProgressAggregatorTest, AfterTheParentCancelsNothingIsReportedAgain) {
  CRecorder top;
  // The first report is accepted and the second refused. The inner scope ends the aggregator
  // before the last check, so a report made on destruction would be counted.
  top.answerFalseFrom = 2;
  {
    CProgressAggregator progress(&top, 5);
    EXPECT_TRUE(progress.NextStep(0));
    EXPECT_FALSE(progress.NextStep(0)) << "the second report is answered with false";
    EXPECT_FALSE(progress.NextStep(0));
    EXPECT_FALSE(progress.SetProgress(10.0, 0));
    EXPECT_FALSE(progress.SetMessage(0));
    EXPECT_FALSE(progress.NextSteps(3, 0));
    EXPECT_EQ(2u, top.reports.size());
  }
  EXPECT_EQ(2u, top.reports.size()) << "a cancelled aggregator reports nothing when it ends";
}

TEST(ProgressAggregatorTest, NextStepsStopsAtTheFirstFalse) {
  CRecorder top;
  top.answerFalseFrom = 2;
  CProgressAggregator progress(&top, 10);
  // Six steps are requested and the second report is refused, so the remaining four are not
  // attempted.
  EXPECT_FALSE(progress.NextSteps(6, 0));
  EXPECT_EQ(2u, top.reports.size());
}

TEST(ProgressAggregatorTest, CancellationTravelsUpThroughEveryLevel) {
  CRecorder top;
  top.answerFalseFrom = 1;
  CProgressAggregator parent(&top, 2);
  CProgressAggregator child(&parent, 2);
  // The first report already gets false. It passes through the parent on its way to the top, so
  // both aggregators remember the refusal, and the child's next step returns false without a new
  // report.
  EXPECT_FALSE(child.SetProgress(10.0, 0));
  EXPECT_FALSE(parent.GetContinue());
  EXPECT_FALSE(child.NextStep(0));
  EXPECT_EQ(1u, top.reports.size());
}

TEST(ProgressAggregatorTest, EndAfterTheLastStepReportsNothingMore) {
  CRecorder top;
  {
    CProgressAggregator progress(&top, 2);
    // The steps already brought the percent to 100, so there is nothing left to report when the
    // scope closes.
    progress.NextSteps(2, 0);
  }
  EXPECT_EQ(2u, top.reports.size());
}

TEST(ProgressAggregatorTest, BelowANestedParentTheAggregatorIsPassive) {
  CRecorder top;
  // The level is raised before the aggregator is constructed. Its steps are then still reported
  // but not counted, so the percent stays 0, and SetProgress(40) fills the first of four steps: 40
  // * 25 / 100 = 10.
  top.ChangeLevel(true);
  {
    CProgressAggregator progress(&top, 4);
    EXPECT_EQ(1u, progress.GetLevel());
    EXPECT_TRUE(progress.NextStep(0));
    EXPECT_TRUE(progress.NextStep(0));
    EXPECT_EQ(0, progress.GetCurrentStep());
    EXPECT_TRUE(progress.SetProgress(40.0, 0));
    ASSERT_EQ(3u, top.reports.size());
    EXPECT_DOUBLE_EQ(0.0, top.reports[0].percent);
    EXPECT_DOUBLE_EQ(0.0, top.reports[1].percent);
    EXPECT_DOUBLE_EQ(10.0, top.reports[2].percent);
  }
  EXPECT_EQ(3u, top.reports.size()) << "a passive aggregator reports nothing when it ends";

  CRecorder flat;
  // The contrast case: below a parent whose level was left at 0, the aggregator has level 0 as
  // well.
  CProgressAggregator active(&flat, 4);
  EXPECT_EQ(0u, active.GetLevel());
}

}  // namespace
}  // namespace ZuUtils
