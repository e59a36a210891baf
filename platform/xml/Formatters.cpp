/*
 * Converts between the text of XML Schema simple types and C++ values: integers, booleans,
 * doubles, hexBinary bytes, dates and times. The parsers trim XML blanks first and report bad text
 * through Fail, with the type's name and the untrimmed text. A DateTime holds the ticks since
 * 0001-01-01 in the local time as written, with its zone beside it in minutes. Text goes through
 * Scanner to FromParts, which checks the ranges and builds the count; the accessors split that
 * count again for the format functions.
 */
#include "platform/xml/Formatters.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/base/Utf.h"
#include "platform/xml/XmlException.h"

namespace altova {

const Formatter kIntegerFormatter{u"integer"};
// EffectiveWhitespace recognises string types by this object's address, not by its name, so type
// rows must point to this very object.
const Formatter kStringFormatter{u"string"};
const Formatter kDoubleFormatter{u"double"};
const Formatter kDecimalFormatter{u"decimal"};
const Formatter kHexBinaryFormatter{u"hexBinary"};
const Formatter kDateFormatter{u"date"};
const Formatter kTimeFormatter{u"time"};
const Formatter kDateTimeFormatter{u"dateTime"};
const Formatter kGDayFormatter{u"gDay"};
const Formatter kGMonthFormatter{u"gMonth"};
const Formatter kGMonthDayFormatter{u"gMonthDay"};
const Formatter kGYearFormatter{u"gYear"};
const Formatter kGYearMonthFormatter{u"gYearMonth"};
const Formatter kBooleanFormatter{u"boolean"};

namespace {

constexpr int64_t kTicksPerDay = 86400 * DateTime::kTicksPerSecond;

bool IsXmlBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Being noreturn, it lets parsers end in a call to it without returning a value.
[[noreturn]] void Fail(const char16_t* type, std::u16string_view text) {
  throw ParseException(u"Value \"" + std::u16string(text) + u"\" is not a valid " + type + u".");
}

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsXmlBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsXmlBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Days from 0001-01-01 of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before.
  y -= m <= 2;
  // Subtracting 399 makes the division round down for negative years: -1 falls in era -1, not 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // The fraction gives the days before a month counted from March: 0 for March, 31 for April, 61
  // for May. For 0001-01-01, y is 0 and doy is 306, which the final shift by 306 turns into day 0.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 306;  // 0000-03-01 based, shifted so that 0001-01-01 is 0
}

// The inverse of DaysFromCivil, with the same eras of 146097 days and years that start in March.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 306;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The corrections take out the leap days before dividing by 365, so that the last day of a leap
  // year stays in its year. For doe 1460 this is (1460 - 1) / 365 = 3; doy is then 365, which
  // comes out as 29 February of year 4.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// This works out to 0; FromParts subtracts it and Civil adds it back, so the two must keep using
// the same value.
const int64_t kEpochDays = DaysFromCivil(1, 1, 1);

// A cursor over the text of a date or time.
struct Scanner {
  // Only a view: the caller's text must outlive the scanner.
  std::u16string_view text;
  size_t pos = 0;

  bool AtEnd() const { return pos >= text.size(); }
  // The position moves only on a match, so alternatives and optional parts can be tried one after
  // another.
  bool Take(char16_t c) {
    if (pos < text.size() && text[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  // Exactly n digits (at least n when orMore).
  bool Digits(size_t n, int64_t& value, bool orMore = false) {
    size_t start = pos;
    value = 0;
    while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9' && (orMore || pos - start < n)) {
      // An eleventh digit fails, which keeps the value below 10^10 and the arithmetic far from
      // overflow.
      if (pos - start > 9) return false;
      value = value * 10 + (text[pos] - u'0');
      ++pos;
    }
    return pos - start == n || (orMore && pos - start > n);
  }
};

// The zone is the last part of the text, so anything left after it is an error. No zone at all is
// valid and gives kNoTimezone, which differs from the 0 of "Z".
bool ScanZone(Scanner& s, int16_t& zone) {
  zone = DateTime::kNoTimezone;
  if (s.AtEnd()) return true;
  if (s.Take(u'Z')) {
    zone = 0;
    return s.AtEnd();
  }
  int sign = s.Take(u'+') ? 1 : s.Take(u'-') ? -1 : 0;
  int64_t h, m;
  if (!sign || !s.Digits(2, h) || !s.Take(u':') || !s.Digits(2, m) || !s.AtEnd()) return false;
  // The limit is on the sum: "+14:00" gives 840 minutes and passes, "+14:01" does not.
  if (m > 59 || h * 60 + m > 14 * 60) return false;
  zone = static_cast<int16_t>(sign * (h * 60 + m));
  return true;
}

// Checks the shape only, with four or more digits for the year. Month and day ranges are left to
// FromParts, and the callers refuse years outside 1 to 9999.
bool ScanDate(Scanner& s, int64_t& y, int64_t& mo, int64_t& d) {
  const bool negative = s.Take(u'-');
  if (!s.Digits(4, y, true) || !s.Take(u'-') || !s.Digits(2, mo) || !s.Take(u'-') || !s.Digits(2, d)) return false;
  if (negative) y = -y;
  return true;
}

std::u16string Ascii(const char* text) {
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

std::u16string FormatZone(int16_t zone) {
  if (zone == DateTime::kNoTimezone) return {};
  if (zone == 0) return u"Z";
  char buf[16];
  // The sign is printed separately, so the division works on the magnitude: -330 becomes "-05:30".
  const int a = zone < 0 ? -zone : zone;
  std::snprintf(buf, sizeof buf, "%c%02d:%02d", zone < 0 ? '-' : '+', a / 60, a % 60);
  return Ascii(buf);
}

}  // namespace

std::u16string ApplyWhitespace(std::u16string_view text, Whitespace rule) {
  // FromBase is treated as Preserve here, so a caller that wants the inherited rule must resolve
  // it with EffectiveWhitespace first.
  if (rule == Whitespace::Preserve || rule == Whitespace::FromBase) return std::u16string(text);
  std::u16string out(text);
  for (char16_t& c : out)
    if (IsXmlBlank(c)) c = u' ';
  if (rule == Whitespace::Replace) return out;
  std::u16string collapsed;
  collapsed.reserve(out.size());
  for (char16_t c : out) {
    // Leading blanks and repeats are dropped, so at most one blank is left at the end for the pop
    // below: "  a \t b " becomes "a b".
    if (c == u' ' && (collapsed.empty() || collapsed.back() == u' ')) continue;
    collapsed.push_back(c);
  }
  if (!collapsed.empty() && collapsed.back() == u' ') collapsed.pop_back();
  return collapsed;
}

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // With 0 days, no day of an invalid month can pass a range check, and the table is not read out
  // of bounds.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

DateTime DateTime::FromParts(int year, int month, int day, int hour, int minute, int second, int64_t fractionTicks,
                             int16_t zone) {
  // 24:00:00 is accepted as the end of the day and is stored as midnight of the next:
  // 2024-12-31T24:00:00 reads back as 2025-01-01T00:00:00.
  const bool endOfDay = hour == 24 && minute == 0 && second == 0 && fractionTicks == 0;
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
      (hour > 23 && !endOfDay) || minute < 0 || minute > 59 || second < 0 || second > 59 || fractionTicks < 0 ||
      fractionTicks >= kTicksPerSecond || (zone != kNoTimezone && (zone < -14 * 60 || zone > 14 * 60))) {
    // Six ints of at most 11 characters, five separators and the terminator need 72 bytes, so even
    // arguments far out of range fit.
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute, second);
    throw ConversionException(u"Value " + Ascii(buf) + u" is out of the range of dateTime.");
  }
  DateTime dt;
  dt.value = (DaysFromCivil(year, month, day) - kEpochDays) * kTicksPerDay +
             ((hour * 60 + minute) * 60 + second) * kTicksPerSecond + fractionTicks;
  // The zone is stored without shifting the value to UTC, so the accessors return the parts as
  // they were written.
  dt.timezone = zone;
  return dt;
}

namespace {

struct CivilDate {
  int year, month, day;
};

// Expects a value of zero or more, as FromParts makes it: the division rounds toward zero, which
// would put a negative value on the wrong day.
CivilDate Civil(int64_t value) {
  CivilDate c;
  CivilFromDays(value / kTicksPerDay + kEpochDays, c.year, c.month, c.day);
  return c;
}

}  // namespace

int DateTime::Year() const {
  return Civil(value).year;
}

int DateTime::Month() const {
  return Civil(value).month;
}

int DateTime::Day() const {
  return Civil(value).day;
}

int DateTime::Hour() const {
  return static_cast<int>(value % kTicksPerDay / (3600 * kTicksPerSecond));
}

int DateTime::Minute() const {
  // A day is a whole number of hours, so the remainder within the hour can be taken without
  // removing the days first.
  return static_cast<int>(value % (3600 * kTicksPerSecond) / (60 * kTicksPerSecond));
}

int DateTime::Second() const {
  return static_cast<int>(value % (60 * kTicksPerSecond) / kTicksPerSecond);
}

int64_t DateTime::FractionTicks() const {
  return value % kTicksPerSecond;
}

int64_t ParseInteger(std::u16string_view text) {
  const std::u16string_view t = Trim(text);
  size_t i = 0;
  const bool negative = i < t.size() && t[i] == u'-';
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) ++i;
  if (i == t.size()) Fail(u"integer", text);
  // The magnitude is gathered unsigned, because that of the smallest int64_t, 2^63, does not fit
  // the signed type.
  uint64_t value = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < u'0' || t[i] > u'9') Fail(u"integer", text);
    const uint64_t digit = t[i] - u'0';
    // Tested before multiplying, so that the magnitude never passes 2^63. After 922337203685477580
    // a digit 8 still fits, while for 9 the limit drops to 922337203685477579 and the text is
    // refused.
    if (value > (static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1 - digit) / 10) Fail(u"integer", text);
    value = value * 10 + digit;
  }
  // The loop lets 2^63 through for the negative case; without the minus sign it is one too many.
  if (!negative && value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) Fail(u"integer", text);
  // Negating in unsigned arithmetic wraps instead of overflowing, which also covers 2^63.
  return negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
}

uint64_t ParseUnsigned(std::u16string_view text) {
  const std::u16string_view t = Trim(text);
  // Only a plus sign is skipped; a minus fails as a non-digit, even in "-0".
  size_t i = t.size() && t[0] == u'+' ? 1 : 0;
  if (i == t.size()) Fail(u"nonNegativeInteger", text);
  uint64_t value = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < u'0' || t[i] > u'9') Fail(u"nonNegativeInteger", text);
    const uint64_t digit = t[i] - u'0';
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) Fail(u"nonNegativeInteger", text);
    value = value * 10 + digit;
  }
  return value;
}

int32_t ParseInt32(std::u16string_view text) {
  const int64_t v = ParseInteger(text);
  // Text that is no integer, or exceeds 64 bits, has already failed in ParseInteger under the name
  // "integer"; "int" is reported only for this narrower range.
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) Fail(u"int", text);
  return static_cast<int32_t>(v);
}

uint32_t ParseUInt32(std::u16string_view text) {
  const uint64_t v = ParseUnsigned(text);
  if (v > std::numeric_limits<uint32_t>::max()) Fail(u"unsignedInt", text);
  return static_cast<uint32_t>(v);
}

std::u16string FormatInteger(int64_t value) {
  return Ascii(std::to_string(value).c_str());
}

std::u16string FormatUnsigned(uint64_t value) {
  return Ascii(std::to_string(value).c_str());
}

bool ParseBoolean(std::u16string_view text) {
  const std::u16string_view t = Trim(text);
  if (t == u"true" || t == u"1") return true;
  if (t == u"false" || t == u"0") return false;
  Fail(u"boolean", text);
}

std::u16string FormatBoolean(bool value) {
  return value ? u"true" : u"false";
}

double ParseDouble(std::u16string_view text) {
  const std::u16string_view t = Trim(text);
  if (t == u"INF") return std::numeric_limits<double>::infinity();
  if (t == u"-INF") return -std::numeric_limits<double>::infinity();
  if (t == u"NaN") return std::numeric_limits<double>::quiet_NaN();
  std::string narrow;
  for (char16_t c : t) {
    // Keeps out spellings that strtod would accept, such as "inf", "nan" and "0x1"; the special
    // values are matched exactly above. What passes is ASCII, so the narrowing cast loses nothing.
    if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E'))
      Fail(u"double", text);
    narrow.push_back(static_cast<char>(c));
  }
  if (narrow.empty()) Fail(u"double", text);
  char* end = nullptr;
  const double v = std::strtod(narrow.c_str(), &end);
  // Allowed characters in a wrong order stop strtod early: "1e" is read only up to the "e" and
  // fails.
  if (end != narrow.c_str() + narrow.size()) Fail(u"double", text);
  return v;
}

std::vector<uint8_t> ParseHexBinary(std::u16string_view text) {
  const std::u16string_view t = Trim(text);
  // Two digits make a byte, so an odd count fails, while empty text gives an empty vector.
  if (t.size() % 2) Fail(u"hexBinary", text);
  auto nibble = [&](char16_t c) -> uint8_t {
    if (c >= u'0' && c <= u'9') return static_cast<uint8_t>(c - u'0');
    if (c >= u'a' && c <= u'f') return static_cast<uint8_t>(c - u'a' + 10);
    if (c >= u'A' && c <= u'F') return static_cast<uint8_t>(c - u'A' + 10);
    Fail(u"hexBinary", text);
  };
  std::vector<uint8_t> bytes;
  bytes.reserve(t.size() / 2);
  for (size_t i = 0; i < t.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(nibble(t[i]) << 4 | nibble(t[i + 1])));
  return bytes;
}

std::u16string FormatHexBinary(const std::vector<uint8_t>& bytes) {
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

DateTime ParseDateTime(std::u16string_view text) {
  Scanner s{Trim(text)};
  int64_t y, mo, d, h, mi, sec;
  if (!ScanDate(s, y, mo, d) || !s.Take(u'T') || !s.Digits(2, h) || !s.Take(u':') || !s.Digits(2, mi) ||
      !s.Take(u':') || !s.Digits(2, sec))
    Fail(u"dateTime", text);
  int64_t fraction = 0;
  if (s.Take(u'.')) {
    int64_t scale = DateTime::kTicksPerSecond;
    size_t digits = 0;
    while (!s.AtEnd() && s.text[s.pos] >= u'0' && s.text[s.pos] <= u'9') {
      // The scale shrinks with each digit: with ten million ticks a second, ".25" adds 2 * 1000000
      // and 5 * 100000, which is 2500000.
      scale /= 10;
      fraction += (s.text[s.pos] - u'0') * scale;  // digits past the seventh add nothing
      ++s.pos;
      ++digits;
    }
    // A point must be followed by at least one digit.
    if (!digits) Fail(u"dateTime", text);
  }
  int16_t zone;
  // The year is bounded before the cast below, since the scanner accepts ten digits and such a
  // number may not fit an int.
  if (!ScanZone(s, zone) || y > 9999 || y < 1) Fail(u"dateTime", text);
  try {
    return DateTime::FromParts(static_cast<int>(y), static_cast<int>(mo), static_cast<int>(d), static_cast<int>(h),
                               static_cast<int>(mi), static_cast<int>(sec), fraction, zone);
  } catch (const ConversionException&) {
    // An out-of-range part, such as 30 February, is reported like malformed text: as a
    // ParseException that quotes the input.
    Fail(u"dateTime", text);
  }
}

DateTime ParseDate(std::u16string_view text) {
  Scanner s{Trim(text)};
  int64_t y, mo, d;
  int16_t zone;
  if (!ScanDate(s, y, mo, d) || !ScanZone(s, zone) || y > 9999 || y < 1) Fail(u"date", text);
  try {
    // A date is stored as midnight of its day, with its zone kept.
    return DateTime::FromParts(static_cast<int>(y), static_cast<int>(mo), static_cast<int>(d), 0, 0, 0, 0, zone);
  } catch (const ConversionException&) {
    Fail(u"date", text);
  }
}

std::u16string FormatDateTime(const DateTime& v) {
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", v.Year(), v.Month(), v.Day(), v.Hour(),
                        v.Minute(), v.Second());
  std::u16string out = Ascii(buf);
  if (int64_t f = v.FractionTicks()) {
    // Padding to seven digits keeps the zeros after the point, and the loop then strips those at
    // the end: 2500000 ticks become ".25", 500 become ".00005".
    n = std::snprintf(buf, sizeof buf, ".%07lld", static_cast<long long>(f));
    while (n > 2 && buf[n - 1] == '0') buf[--n] = 0;
    out += Ascii(buf);
  }
  return out + FormatZone(v.timezone);
}

std::u16string FormatDate(const DateTime& v) {
  char buf[32];
  // The time of day is left out, so a value with one does not survive a round trip through
  // ParseDate.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", v.Year(), v.Month(), v.Day());
  return Ascii(buf) + FormatZone(v.timezone);
}

}  // namespace altova
