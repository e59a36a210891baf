/*
 * Checks how CDataHolder reads and changes its lists, above all at the edges: absent identifiers,
 * emptied lists and output variables that already hold something.
 */
#include "foundation/uiseparation/DataHolder.h"

#include <gtest/gtest.h>

namespace ZuUISeparation {
namespace {

using Values = CDataHolder::ValueList;

std::u16string ValueOf(const CDataHolder& holder, INT nId) {
  // Starts non-empty, so a GetValue that left its output untouched would return "stale" and fail
  // the comparisons with an empty string.
  std::u16string ws = u"stale";
  holder.GetValue(ws, nId);
  return ws;
}

TEST(DataHolderTest, MissingOrEmptiedIdentifierReadsAsEmpty) {
  CDataHolder holder;
  EXPECT_EQ(u"", ValueOf(holder, 0)) << "never set";
  holder.AddValue(u"a", 3);
  holder.ClearValues(3);
  EXPECT_EQ(u"", ValueOf(holder, 3)) << "emptied by ClearValues";
  EXPECT_EQ(1u, holder.GetData().count(3)) << "the identifier stays";
  holder.ClearValues(4);
  EXPECT_EQ(0u, holder.GetData().count(4)) << "clearing an absent identifier creates nothing";
}

TEST(DataHolderTest, SetValueReplacesOnlyTheFirstStringOfListZero) {
  CDataHolder holder;
  holder.SetValue(u"only");
  Values values;
  holder.GetValues(values, 0);
  EXPECT_EQ((Values{u"only"}), values);

  holder.AddValue(u"second", 0);
  holder.AddValue(u"third", 0);
  // The list is {only, second, third} here; only its front changes.
  holder.SetValue(u"first");
  holder.GetValues(values, 0);
  EXPECT_EQ((Values{u"first", u"second", u"third"}), values);

  // Identifier 0 stays with an empty list, so the next SetValue must append instead of writing to
  // a front that does not exist.
  holder.ClearValues(0);
  holder.SetValue(u"again");
  holder.GetValues(values, 0);
  EXPECT_EQ((Values{u"again"}), values) << "an empty list gets the value as its only string";
}

TEST(DataHolderTest, AddValueKeepsTheOrderAndGetValuesReplacesTheOutput) {
  CDataHolder holder;
  holder.AddValue(u"12", 1);
  holder.AddValue(u"34", 1);
  // The old entry must vanish: GetValues replaces the output and does not append to it.
  Values values{u"left over"};
  holder.GetValues(values, 1);
  EXPECT_EQ((Values{u"12", u"34"}), values);
  EXPECT_EQ(u"12", ValueOf(holder, 1));
  holder.GetValues(values, 2);
  EXPECT_TRUE(values.empty()) << "an absent identifier empties the output";
}

}  // namespace
}  // namespace ZuUISeparation
