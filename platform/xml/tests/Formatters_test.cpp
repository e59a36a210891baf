/*
 * Checks the conversions between XML text and values: dates, numbers, booleans, hexBinary,
 * whitespace rules and facets. Most tests parse a text, compare the parts and, where there is a
 * formatter, write the value back. Text that does not fit its type has to raise ParseException,
 * while parts out of range and violated facets raise ConversionException. The facet tests run on a
 * small hand-built set of tables instead of a real schema binding.
 */
#include "platform/xml/Formatters.h"

#include <gtest/gtest.h>

#include "platform/base/Utf.h"
#include "platform/xml/Binder.h"
#include "platform/xml/XmlException.h"

namespace {

using namespace altova;

// Used for failure messages only.
std::string Utf8(std::u16string_view s) {
  return zu::ToUtf8(s);
}

TEST(DateTimeFormatter, ParsesPartsZoneAndFraction) {
  struct {
    const char16_t* text;
    int y, mo, d, h, mi, s;
    // Ten-millionths of a second: .75 is 7500000. Of .123456789 seven digits remain, 1234567, cut
    // off and not rounded up.
    int64_t fraction;
    // Minutes from UTC, signed: -05:30 is -(5 * 60 + 30) = -330 and Z is 0. A text without a zone
    // gives kNoTimezone, which is not the same as 0.
    int16_t zone;
    // Differs from the input where that has a second spelling: outer blanks go, and 24:00:00 on
    // 2023-12-31 becomes midnight of 2024-01-01, carrying into day, month and year.
    const char16_t* formatted;
  } cases[] = {
      {u"2024-03-09T07:05:41.75-05:30", 2024, 3, 9, 7, 5, 41, 7500000, -330, u"2024-03-09T07:05:41.75-05:30"},
      {u"2024-03-09T07:05:41", 2024, 3, 9, 7, 5, 41, 0, DateTime::kNoTimezone, u"2024-03-09T07:05:41"},
      {u" 2024-02-29T23:59:59Z ", 2024, 2, 29, 23, 59, 59, 0, 0, u"2024-02-29T23:59:59Z"},
      {u"0001-01-01T00:00:00+14:00", 1, 1, 1, 0, 0, 0, 0, 840, u"0001-01-01T00:00:00+14:00"},
      {u"2023-12-31T24:00:00", 2024, 1, 1, 0, 0, 0, 0, DateTime::kNoTimezone, u"2024-01-01T00:00:00"},
      {u"2000-02-29T12:00:00.123456789+01:00", 2000, 2, 29, 12, 0, 0, 1234567, 60,
       u"2000-02-29T12:00:00.1234567+01:00"},
  };
  for (const auto& c : cases) {
    const DateTime v = ParseDateTime(c.text);
    EXPECT_EQ(v.Year(), c.y) << Utf8(c.text);
    EXPECT_EQ(v.Month(), c.mo) << Utf8(c.text);
    EXPECT_EQ(v.Day(), c.d) << Utf8(c.text);
    EXPECT_EQ(v.Hour(), c.h) << Utf8(c.text);
    EXPECT_EQ(v.Minute(), c.mi) << Utf8(c.text);
    EXPECT_EQ(v.Second(), c.s) << Utf8(c.text);
    EXPECT_EQ(v.FractionTicks(), c.fraction) << Utf8(c.text);
    EXPECT_EQ(v.timezone, c.zone) << Utf8(c.text);
    EXPECT_EQ(FormatDateTime(v), c.formatted) << Utf8(c.text);
  }
}

TEST(DateTimeFormatter, RejectsWhatIsNotADateTime) {
  // Each text breaks one rule. Among them: hour 24 is accepted only with zero minutes and seconds,
  // a zone of 15:00 is out of range where 14:00 is not, a decimal point needs digits after it, and
  // there is no year 0.
  const char16_t* bad[] = {u"2024-13-09T07:05:41",  u"2023-02-29T00:00:00",    u"2024-03-09T24:00:01",
                           u"2024-03-09T07:60:00",  u"2024-03-09T07:05:60",    u"2024-03-09 07:05:41",
                           u"2024-03-09",           u"24-03-09T07:05:41",      u"2024-03-09T07:05:41+15:00",
                           u"2024-03-09T07:05:41.", u"2024-03-09T07:05:41+05", u"",
                           u"0000-01-01T00:00:00",  u"2024-00-10T00:00:00",    u"2024-04-31T00:00:00"};
  for (const char16_t* text : bad) {
    try {
      ParseDateTime(text);
      ADD_FAILURE() << Utf8(text);
    } catch (const ParseException& e) {
      // The message has to name the type the text was read as.
      EXPECT_NE(e.message().find(u"dateTime"), std::u16string::npos) << Utf8(text);
    }
  }
  // Building from parts checks the same ranges.
  EXPECT_THROW(DateTime::FromParts(2024, 13, 1, 0, 0, 0, 0, 0), ConversionException);
  EXPECT_THROW(DateTime::FromParts(2023, 2, 29, 0, 0, 0, 0, 0), ConversionException);
  EXPECT_THROW(DateTime::FromParts(2024, 3, 9, 24, 0, 1, 0, 0), ConversionException);
  EXPECT_EQ(FormatDateTime(DateTime::FromParts(2024, 3, 9, 7, 5, 41, 0, -330)), u"2024-03-09T07:05:41-05:30");
  // Offset 0 is written as Z; a value with kNoTimezone gets no suffix at all.
  EXPECT_EQ(FormatDateTime(DateTime::FromParts(2024, 3, 9, 7, 5, 41, 0, 0)), u"2024-03-09T07:05:41Z");
}

TEST(DateFormatter, Dates) {
  const DateTime d = ParseDate(u"2009-04-30");
  EXPECT_EQ(d.Year(), 2009);
  EXPECT_EQ(d.Month(), 4);
  EXPECT_EQ(d.Day(), 30);
  EXPECT_EQ(FormatDate(d), u"2009-04-30");
  EXPECT_THROW(ParseDate(u"2009-02-30"), ParseException);
  // A time part is refused, not ignored.
  EXPECT_THROW(ParseDate(u"2009-04-30T00:00:00"), ParseException);
}

TEST(ScalarFormatters, IntegersBooleansHexBinary) {
  EXPECT_EQ(ParseInteger(u" 12 "), 12);
  EXPECT_EQ(ParseInteger(u"-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(ParseUnsigned(u"18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(ParseInt32(u"+2147483647"), 2147483647);
  EXPECT_EQ(ParseUInt32(u"4294967295"), 4294967295u);
  // The last number is one above INT64_MAX, so overflow is an error and does not wrap or clamp.
  for (const char16_t* bad : {u"12x", u"", u" ", u"1 2", u"0x10", u"9223372036854775808", u"-"})
    EXPECT_THROW(ParseInteger(bad), ParseException) << Utf8(bad);
  EXPECT_THROW(ParseInt32(u"2147483648"), ParseException);
  // A minus sign is refused for the unsigned types instead of wrapping to a large value.
  EXPECT_THROW(ParseUInt32(u"-1"), ParseException);
  EXPECT_THROW(ParseUnsigned(u"18446744073709551616"), ParseException);
  EXPECT_EQ(FormatInteger(-42), u"-42");
  EXPECT_EQ(FormatUnsigned(UINT64_MAX), u"18446744073709551615");

  EXPECT_TRUE(ParseBoolean(u" true"));
  EXPECT_TRUE(ParseBoolean(u"1"));
  EXPECT_FALSE(ParseBoolean(u"false"));
  EXPECT_FALSE(ParseBoolean(u"0"));
  EXPECT_THROW(ParseBoolean(u"yes"), ParseException);
  EXPECT_EQ(FormatBoolean(true), u"true");

  EXPECT_EQ(ParseHexBinary(u"0A1B"), (std::vector<uint8_t>{0x0A, 0x1B}));
  EXPECT_EQ(ParseHexBinary(u"ff"), (std::vector<uint8_t>{0xFF}));
  EXPECT_TRUE(ParseHexBinary(u"").empty());
  // Two digits make a byte, so an odd number of digits is an error, while the empty text above is
  // a valid empty value.
  EXPECT_THROW(ParseHexBinary(u"0A1"), ParseException);
  EXPECT_THROW(ParseHexBinary(u"0G"), ParseException);
  EXPECT_EQ(FormatHexBinary({0x0A, 0x1B}), u"0A1B");

  EXPECT_DOUBLE_EQ(ParseDouble(u" 1.5e2 "), 150.0);
  EXPECT_THROW(ParseDouble(u"1,5"), ParseException);
}

TEST(Whitespace, Rules) {
  EXPECT_EQ(ApplyWhitespace(u" a\t\nb  ", Whitespace::Preserve), u" a\t\nb  ");
  // Replace turns the tab and the line feed into one blank each and keeps the length; Collapse
  // below also joins runs of blanks and trims both ends.
  EXPECT_EQ(ApplyWhitespace(u" a\t\nb  ", Whitespace::Replace), u" a  b  ");
  EXPECT_EQ(ApplyWhitespace(u" a\t\nb  ", Whitespace::Collapse), u"a b");
}

// A small binder: a string type with facets, a restriction of it that inherits its whitespace rule.
extern const meta::Binder kBinder;
// Lists of facets lie end to end, each closed by a row with a null name. Verb's list starts at row
// 0 and Small's at row 4; inserting a row shifts the start indexes held in kTypes.
const meta::FacetRow kFacets[] = {
    {0, u"enumeration", u"Get", 0},  {0, u"maxLength", u"4", 4},    {0, u"enumeration", u"Post", 0},
    {0, nullptr, nullptr, 0},        {0, u"pattern", u"[0-9]*", 0}, {0, u"minInclusive", u"1", 1},
    {0, u"maxInclusive", u"99", 99}, {0, nullptr, nullptr, 0},
};
// The fourth column is the index of the base type and the seventh the first facet row, with
// kNoIndex for none. Small and Verb both have row 0, string, as their base.
const meta::TypeRow kTypes[] = {
    {&kBinder, 0, u"string", meta::kNoIndex, 0, 0, meta::kNoIndex, Whitespace::Preserve, &kStringFormatter},
    {&kBinder, 0, u"Verb", 0, 0, 0, 0, Whitespace::Collapse, &kStringFormatter},
    {&kBinder, 0, u"Small", 0, 0, 0, 4, Whitespace::FromBase, &kIntegerFormatter},
};
// The type rows point to this binder and it points back to them, hence the extern declaration
// ahead of the tables.
const meta::Binder kBinder{nullptr, kTypes, nullptr, kFacets};

TEST(Facets, EnumerationListsAndChecks) {
  // Both values are found although a maxLength row lies between them, and they keep the order of
  // the table.
  EXPECT_EQ(meta::EnumerationFacets(kTypes[1]), (std::vector<std::u16string>{u"Get", u"Post"}));
  EXPECT_TRUE(meta::EnumerationFacets(kTypes[0]).empty());
  // Null means that no facet is violated. The blanks collapse before the check: " Get " has five
  // characters and would fail maxLength 4 as written.
  EXPECT_EQ(meta::ViolatedFacet(kTypes[1], u" Get "), nullptr);
  EXPECT_EQ(std::u16string(meta::ViolatedFacet(kTypes[1], u"Put")), u"enumeration");
  // "Posts" breaks two facets, being five characters long and not in the enumeration. maxLength is
  // the one reported, though an enumeration row comes first.
  EXPECT_EQ(std::u16string(meta::ViolatedFacet(kTypes[1], u"Posts")), u"maxLength");
  // Small says FromBase, so the rule comes from string, which preserves blanks.
  EXPECT_EQ(meta::EffectiveWhitespace(kTypes[2]), Whitespace::Preserve);
  EXPECT_EQ(meta::ViolatedFacet(kTypes[2], u"42"), nullptr);
  EXPECT_EQ(std::u16string(meta::ViolatedFacet(kTypes[2], u"4a")), u"pattern");
  // "100" passes the pattern and fails on the number: 100 is above 99.
  EXPECT_EQ(std::u16string(meta::ViolatedFacet(kTypes[2], u"100")), u"maxInclusive");
  EXPECT_EQ(std::u16string(meta::ViolatedFacet(kTypes[2], u"0")), u"minInclusive");
  EXPECT_THROW(meta::CheckFacets(kTypes[1], u"Delete"), ConversionException);
  EXPECT_NO_THROW(meta::CheckFacets(kTypes[0], u"anything"));
}

}  // namespace
