#pragma once
// Typed values of the XML runtime: the whitespace rules of simple types and the formatters that turn text into
// values and back. Text that does not parse raises ParseException naming the type; parts out of range raise
// ConversionException.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Export.h"

namespace altova {

// Whitespace rules of a simple type, numbered as the binder tables number them.
enum class Whitespace : uint64_t { FromBase = 0, Preserve = 1, Replace = 2, Collapse = 3 };

ZU_API std::u16string ApplyWhitespace(std::u16string_view text, Whitespace rule);

// A point in time of xs:dateTime and its relatives: 100-ns ticks since 0001-01-01T00:00:00 of the calendar the
// text states (local to its zone), and the zone in minutes east of UTC or kNoTimezone.
struct ZU_API DateTime {
  static constexpr int16_t kNoTimezone = static_cast<int16_t>(0x8000);
  static constexpr int64_t kTicksPerSecond = 10'000'000;

  int64_t value = 0;
  int16_t timezone = kNoTimezone;

  bool HasTimezone() const noexcept { return timezone != kNoTimezone; }

  // Builds a value from its parts; month 1..12, a day of that month, hour 0..24 (24 only at 24:00:00 exactly),
  // minute and second below 60, zone within ±14:00. Other values raise ConversionException.
  static DateTime FromParts(int year, int month, int day, int hour, int minute, int second, int64_t fractionTicks,
                            int16_t timezone);

  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const;
  int Minute() const;
  int Second() const;  // whole seconds within the minute
  int64_t FractionTicks() const;
};

ZU_API bool IsLeapYear(int year);
ZU_API int DaysInMonth(int year, int month);

// The runtime's formatters. The binder tables point at these objects; each names its XML Schema type.
struct ZU_API Formatter {
  const char16_t* name;
};

ZU_API extern const Formatter kIntegerFormatter;
ZU_API extern const Formatter kStringFormatter;
ZU_API extern const Formatter kDoubleFormatter;
ZU_API extern const Formatter kDecimalFormatter;
ZU_API extern const Formatter kHexBinaryFormatter;
ZU_API extern const Formatter kDateFormatter;
ZU_API extern const Formatter kTimeFormatter;
ZU_API extern const Formatter kDateTimeFormatter;
ZU_API extern const Formatter kGDayFormatter;
ZU_API extern const Formatter kGMonthFormatter;
ZU_API extern const Formatter kGMonthDayFormatter;
ZU_API extern const Formatter kGYearFormatter;
ZU_API extern const Formatter kGYearMonthFormatter;
ZU_API extern const Formatter kBooleanFormatter;

// Integers: optional blanks around an optional sign and decimal digits ("  12 " is 12, "12x" raises).
ZU_API int64_t ParseInteger(std::u16string_view text);
ZU_API uint64_t ParseUnsigned(std::u16string_view text);
ZU_API std::u16string FormatInteger(int64_t value);
ZU_API std::u16string FormatUnsigned(uint64_t value);
ZU_API int32_t ParseInt32(std::u16string_view text);
ZU_API uint32_t ParseUInt32(std::u16string_view text);

// xs:boolean: "true", "1", "false", "0" after collapsing blanks; other text raises.
ZU_API bool ParseBoolean(std::u16string_view text);
ZU_API std::u16string FormatBoolean(bool value);

ZU_API double ParseDouble(std::u16string_view text);

// xs:hexBinary: pairs of hexadecimal digits of either case.
ZU_API std::vector<uint8_t> ParseHexBinary(std::u16string_view text);
ZU_API std::u16string FormatHexBinary(const std::vector<uint8_t>& bytes);

// xs:dateTime "[-]YYYY-MM-DDThh:mm:ss[.fff][Z|±hh:mm]"; xs:date "[-]YYYY-MM-DD[zone]".
ZU_API DateTime ParseDateTime(std::u16string_view text);
ZU_API DateTime ParseDate(std::u16string_view text);
// The year in at least four digits, two-digit fields, the fraction only when there is one, "Z" for zone 0.
ZU_API std::u16string FormatDateTime(const DateTime& value);
ZU_API std::u16string FormatDate(const DateTime& value);

}  // namespace altova
