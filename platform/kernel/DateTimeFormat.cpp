// Dates and times as the user's locale writes them: the locale's short date and time pictures, or a caller's.
#include <string>
#include <vector>

#include "platform/base/NotBuilt.h"
#include "platform/kernel/Locale.h"
#include "platform/kernel/Time.h"

namespace {

// One locale's default pictures and its two time markers. FormatDate and FormatTime interpret the
// pictures, so they may hold quoted literal text as well as field letters.
struct LocaleFormats {
  LANGID langId;
  const char16_t* pszShortDate;
  const char16_t* pszTime;
  const char16_t* pszAm;
  const char16_t* pszPm;
};

// The first entry of a primary language stands for its other territories.
constexpr LocaleFormats kFormats[] = {
    {0x0401, u"dd/MM/yy", u"hh:mm:ss tt", u"\u0635", u"\u0645"},
    {0x0402, u"d.M.yyyy '\u0433.'", u"H:mm:ss '\u0447.'", u"", u""},
    {0x0403, u"dd/MM/yyyy", u"H:mm:ss", u"a. m.", u"p. m."},
    {0x0404, u"yyyy/M/d", u"tt hh:mm:ss", u"\u4E0A\u5348", u"\u4E0B\u5348"},
    {0x0405, u"dd.MM.yyyy", u"H:mm:ss", u"dop.", u"odp."},
    {0x0406, u"dd-MM-yyyy", u"HH:mm:ss", u"", u""},
    {0x0407, u"dd.MM.yyyy", u"HH:mm:ss", u"", u""},
    {0x0408, u"d/M/yyyy", u"h:mm:ss tt", u"\u03C0\u03BC", u"\u03BC\u03BC"},
    {0x0409, u"M/d/yyyy", u"h:mm:ss tt", u"AM", u"PM"},
    {0x040B, u"d.M.yyyy", u"H.mm.ss", u"ap.", u"ip."},
    {0x040C, u"dd/MM/yyyy", u"HH:mm:ss", u"", u""},
    {0x040D, u"dd/MM/yyyy", u"HH:mm:ss", u"AM", u"PM"},
    {0x040E, u"yyyy. MM. dd.", u"H:mm:ss", u"de.", u"du."},
    {0x0410, u"dd/MM/yyyy", u"HH:mm:ss", u"", u""},
    {0x0411, u"yyyy/MM/dd", u"H:mm:ss", u"\u5348\u524D", u"\u5348\u5F8C"},
    {0x0412, u"yyyy-MM-dd", u"tt h:mm:ss", u"\uC624\uC804", u"\uC624\uD6C4"},
    {0x0413, u"d-M-yyyy", u"HH:mm:ss", u"", u""},
    {0x0414, u"dd.MM.yyyy", u"HH:mm:ss", u"a.m.", u"p.m."},
    {0x0415, u"dd.MM.yyyy", u"HH:mm:ss", u"", u""},
    {0x0416, u"dd/MM/yyyy", u"HH:mm:ss", u"", u""},
    {0x0418, u"dd.MM.yyyy", u"HH:mm:ss", u"a.m.", u"p.m."},
    {0x0419, u"dd.MM.yyyy", u"H:mm:ss", u"", u""},
    {0x041A, u"d.M.yyyy.", u"H:mm:ss", u"", u""},
    {0x041B, u"d. M. yyyy", u"H:mm:ss", u"AM", u"PM"},
    {0x041D, u"yyyy-MM-dd", u"HH:mm:ss", u"fm", u"em"},
    {0x041E, u"d/M/yyyy", u"H:mm:ss", u"AM", u"PM"},
    {0x041F, u"d.MM.yyyy", u"HH:mm:ss", u"\u00D6\u00D6", u"\u00D6S"},
    {0x0421, u"dd/MM/yyyy", u"H:mm:ss", u"", u""},
    {0x0422, u"dd.MM.yyyy", u"H:mm:ss", u"", u""},
    {0x0424, u"d. MM. yyyy", u"H:mm:ss", u"dop.", u"pop."},
    {0x0425, u"dd.MM.yyyy", u"H:mm:ss", u"AM", u"PM"},
    {0x0426, u"dd.MM.yyyy", u"HH:mm:ss", u"priek\u0161p.", u"p\u0113cp."},
    {0x0427, u"yyyy-MM-dd", u"HH:mm:ss", u"prie\u0161piet", u"popiet"},
    {0x042A, u"dd/MM/yyyy", u"h:mm:ss tt", u"SA", u"CH"},
    {0x0804, u"yyyy/M/d", u"H:mm:ss", u"\u4E0A\u5348", u"\u4E0B\u5348"},
    {0x0807, u"dd.MM.yyyy", u"HH:mm:ss", u"", u""},
    {0x0809, u"dd/MM/yyyy", u"HH:mm:ss", u"am", u"pm"},
    {0x080C, u"dd-MM-yy", u"HH:mm:ss", u"", u""},
    {0x0813, u"d/MM/yyyy", u"H:mm:ss", u"", u""},
    {0x0814, u"dd.MM.yyyy", u"HH:mm:ss", u"f.m.", u"e.m."},
    {0x0816, u"dd/MM/yyyy", u"HH:mm:ss", u"", u""},
    {0x081D, u"yyyy-MM-dd", u"HH:mm:ss", u"fm", u"em"},
    {0x0C07, u"dd.MM.yyyy", u"HH:mm:ss", u"", u""},
    {0x0C09, u"d/MM/yyyy", u"h:mm:ss tt", u"AM", u"PM"},
    {0x0C0A, u"dd/MM/yyyy", u"H:mm:ss", u"", u""},
    {0x0C0C, u"yyyy-MM-dd", u"HH:mm:ss", u"", u""},
    {0x1009, u"yyyy-MM-dd", u"h:mm:ss tt", u"a.m.", u"p.m."},
    {0x100C, u"dd.MM.yyyy", u"HH:mm:ss", u"", u""},
};

constexpr LocaleFormats kInvariant = {LOCALE_INVARIANT, u"MM/dd/yyyy", u"HH:mm:ss", u"AM", u"PM"};

constexpr const char16_t* kDayNames[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                         u"Thursday", u"Friday", u"Saturday"};
constexpr const char16_t* kMonthNames[] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                           u"July",    u"August",   u"September", u"October", u"November", u"December"};

// Returns 0 so that callers can return it directly. It cannot be mistaken for a success, because
// Deliver counts the terminator and so reports at least 1.
int Fail(DWORD dwError) {
  SetLastError(dwError);
  return 0;
}

// Maps the default locales to a real language first, then tries an exact match, then the primary
// language in the low ten bits. For 0x1407 there is no exact entry; 0x1407 & 0x3FF is 7, and the
// first entry with that value is 0x0407. The order of kFormats therefore decides the fallback.
// Returns null when nothing matches.
const LocaleFormats* FormatsOf(LCID lcid) {
  if (lcid == LOCALE_USER_DEFAULT) lcid = zu::UILanguageFromEnvironment();
  if (lcid == LOCALE_SYSTEM_DEFAULT || lcid == LOCALE_NEUTRAL) lcid = ZU_LANGID_EN_US;
  if (lcid == LOCALE_INVARIANT) return &kInvariant;
  if (lcid > 0xFFFF) return nullptr;  // a sort order other than the default
  for (const LocaleFormats& f : kFormats)
    if (f.langId == lcid) return &f;
  for (const LocaleFormats& f : kFormats)
    if ((f.langId & 0x3FF) == (lcid & 0x3FF)) return &f;
  return nullptr;
}

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Must pass before FormatDate runs, which indexes the month table with wMonth - 1. The caller's
// wDayOfWeek is not looked at. 29 February is accepted for 2000 but refused for 1900, which
// divides by 100 and not by 400.
bool ValidDate(const SYSTEMTIME& st) {
  static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1) return false;
  // The month was checked above, so the index stays within 0 to 11.
  return st.wDay <= (st.wMonth == 2 && IsLeap(st.wYear) ? 29u : days[st.wMonth - 1]);
}

bool ValidTime(const SYSTEMTIME& st) {
  return st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60 && st.wMilliseconds < 1000;
}

// Sakamoto's rule: the day of the week is computed, never taken from the caller.
int DayOfWeek(unsigned y, unsigned m, unsigned d) {
  // Offsets of the months within the week, for a year that starts in March.
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count with the year before, so a leap day comes last in its year. For 1
  // January 2000, y becomes 1999 and the sum is 1999 + 499 - 19 + 4 + 0 + 1 = 2484, which leaves
  // 6: Saturday in kDayNames, where 0 is Sunday.
  if (m < 3) --y;
  return static_cast<int>((y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7);
}

// Pads with zeros but never cuts: 7 with two digits gives "07", 2024 with one digit gives "2024".
// The loop body runs once even for 0, which gives "0".
std::u16string Number(unsigned value, size_t minDigits) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value != 0);
  while (digits.size() < minDigits) digits.insert(digits.begin(), u'0');
  return digits;
}

// One piece of a picture: a run of one field letter, or literal text.
struct Piece {
  char16_t field;  // 0 for literal text
  // Length of the run of letters, which selects the form (d, dd, ddd); it stays 0 for literal
  // text.
  size_t count;
  std::u16string text;
};

// Cuts a picture into pieces in their order; "d.M.yyyy" gives d once, ".", M once, ".", y four
// times. Letters not in fieldLetters are literal. Neighbouring literals merge into one piece,
// which FormatTime relies on when it removes a whole separator.
std::vector<Piece> Split(const std::u16string& picture, const std::u16string& fieldLetters) {
  std::vector<Piece> pieces;
  auto literal = [&pieces](char16_t c) {
    if (pieces.empty() || pieces.back().field != 0) pieces.push_back({0, 0, {}});
    pieces.back().text += c;
  };
  for (size_t i = 0; i < picture.size();) {
    const char16_t c = picture[i];
    if (c == u'\'') {
      // 'text' is literal; '' inside or outside a quote is one quote.
      size_t j = i + 1;
      if (j < picture.size() && picture[j] == u'\'') {
        literal(u'\'');
        i = j + 1;
        continue;
      }
      for (; j < picture.size(); ++j) {
        if (picture[j] != u'\'') {
          literal(picture[j]);
        } else if (j + 1 < picture.size() && picture[j + 1] == u'\'') {
          // In "h 'o''clock'" the doubled quote lands here, and the literal after h becomes "
          // o'clock".
          literal(u'\'');
          ++j;
        } else {
          break;
        }
      }
      // Steps over the closing quote. Without one, j is at the end of the picture, so the rest was
      // taken as literal and the outer loop stops.
      i = j + 1;
    } else if (fieldLetters.find(c) != std::u16string::npos) {
      size_t j = i;
      while (j < picture.size() && picture[j] == c) ++j;
      pieces.push_back({c, j - i, {}});
      i = j;
    } else {
      literal(c);
      ++i;
    }
  }
  return pieces;
}

// Expects a date that has passed ValidDate. Day and month names are the English ones, whatever
// locale supplied the picture.
std::u16string FormatDate(const std::u16string& picture, const SYSTEMTIME& st) {
  std::u16string out;
  for (const Piece& p : Split(picture, u"dMyg")) {
    switch (p.field) {
      case 0: out += p.text; break;
      case u'd':
        // For the fifth, d gives "5" and dd gives "05"; three letters give the first three
        // characters of the day's name, four or more the full name.
        if (p.count <= 2) {
          out += Number(st.wDay, p.count);
        } else {
          const std::u16string name = kDayNames[DayOfWeek(st.wYear, st.wMonth, st.wDay)];
          out += p.count == 3 ? name.substr(0, 3) : name;
        }
        break;
      case u'M':
        if (p.count <= 2) {
          out += Number(st.wMonth, p.count);
        } else {
          const std::u16string name = kMonthNames[st.wMonth - 1];
          out += p.count == 3 ? name.substr(0, 3) : name;
        }
        break;
      case u'y':
        // For 2005, y gives "5", yy gives "05", and three or more letters give "2005".
        if (p.count == 1) out += Number(st.wYear % 100, 1);
        else if (p.count == 2) out += Number(st.wYear % 100, 2);
        else out += Number(st.wYear, 4);
        break;
      default: out += u"A.D."; break;  // g, gg: the era of the Gregorian calendar
    }
  }
  return out;
}

// Expects a time that has passed ValidTime. Walks the pieces by index because dropping a field
// also has to look at the piece before it. With TIME_NOSECONDS, "h:mm:ss tt" at 15:05 gives "3:05
// PM": the second colon is written, then taken back when ss is dropped.
std::u16string FormatTime(const std::u16string& picture, DWORD dwFlags, const SYSTEMTIME& st,
                          const LocaleFormats& formats) {
  std::vector<Piece> pieces = Split(picture, u"hHmst");
  // Dropping the minutes drops the seconds as well.
  const bool bNoSeconds = (dwFlags & (TIME_NOSECONDS | TIME_NOMINUTESORSECONDS)) != 0;
  const bool bNoMinutes = (dwFlags & TIME_NOMINUTESORSECONDS) != 0;
  std::u16string out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    const bool bDropped = (p.field == u's' && bNoSeconds) || (p.field == u'm' && bNoMinutes) ||
                          (p.field == u't' && (dwFlags & TIME_NOTIMEMARKER));
    // Literal pieces are never dropped, so a literal just before this field is the last text in
    // out, and shortening out by its length removes exactly that.
    if (bDropped) {
      // The separator before a dropped field goes with it.
      if (i > 0 && pieces[i - 1].field == 0 && out.size() >= pieces[i - 1].text.size())
        out.resize(out.size() - pieces[i - 1].text.size());
      continue;
    }
    char16_t field = p.field;
    // Only the hour changes here; the marker stays unless TIME_NOTIMEMARKER is set too.
    if (field == u'h' && (dwFlags & TIME_FORCE24HOURFORMAT)) field = u'H';
    switch (field) {
      case 0: out += p.text; break;
      // Hours 0 and 12 both read 12, and 15 reads 3. Runs longer than two letters count as two.
      case u'h': out += Number(st.wHour % 12 == 0 ? 12 : st.wHour % 12, p.count >= 2 ? 2 : 1); break;
      case u'H': out += Number(st.wHour, p.count >= 2 ? 2 : 1); break;
      case u'm': out += Number(st.wMinute, p.count >= 2 ? 2 : 1); break;
      case u's': out += Number(st.wSecond, p.count >= 2 ? 2 : 1); break;
      default: {
        const std::u16string marker = st.wHour < 12 ? formats.pszAm : formats.pszPm;
        // A single t gives the first character of the marker, so "PM" becomes "P".
        out += p.count == 1 ? marker.substr(0, 1) : marker;
        break;
      }
    }
  }
  // A marker dropped at the start leaves its separator behind.
  if ((dwFlags & TIME_NOTIMEMARKER) && !pieces.empty() && pieces.front().field == u't') {
    // "tt h:mm:ss" without its marker would begin with a blank. Only blanks are removed, and if
    // nothing else was written the result is empty.
    const size_t first = out.find_first_not_of(u' ');
    out.erase(0, first == std::u16string::npos ? out.size() : first);
  }
  return out;
}

// Hands the text over and returns its length with the terminator. A cchOut of 0 only asks for the
// size: "5/3/2024" has 8 characters and needs 9. A buffer that is too small is left untouched.
int Deliver(const std::u16string& text, LPWSTR lpOut, int cchOut) {
  const int cchNeeded = static_cast<int>(text.size()) + 1;
  if (cchOut < 0 || (cchOut > 0 && lpOut == nullptr)) return Fail(ERROR_INVALID_PARAMETER);
  if (cchOut == 0) return cchNeeded;
  if (cchOut < cchNeeded) return Fail(ERROR_INSUFFICIENT_BUFFER);
  text.copy(lpOut, text.size());
  lpOut[text.size()] = 0;
  return cchNeeded;
}

}  // namespace

int GetDateFormatW(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpDate, LPCWSTR lpFormat, LPWSTR lpDateStr,
                   int cchDate) {
  if (dwFlags & DATE_LONGDATE) return zu::NotBuilt(zu::trace::Channel::Kernel, "GetDateFormatW (long date)", 0);
  // A caller's picture allows no flags at all, since DATE_SHORTDATE chooses the locale's own
  // picture. Flags are tested before the locale, so a wrong flag is the error reported when both
  // are wrong.
  if ((dwFlags & ~DATE_SHORTDATE) != 0 || (lpFormat != nullptr && dwFlags != 0)) return Fail(ERROR_INVALID_FLAGS);
  const LocaleFormats* pFormats = FormatsOf(Locale);
  if (pFormats == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  SYSTEMTIME st{};
  if (lpDate != nullptr) st = *lpDate;
  else GetLocalTime(&st);
  if (!ValidDate(st)) return Fail(ERROR_INVALID_PARAMETER);
  return Deliver(FormatDate(lpFormat != nullptr ? lpFormat : pFormats->pszShortDate, st), lpDateStr, cchDate);
}

// Unlike the date function, this one accepts its flags together with a caller's picture. The
// locale must be known even then, because the AM and PM markers come from it.
int GetTimeFormatW(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpTime, LPCWSTR lpFormat, LPWSTR lpTimeStr,
                   int cchTime) {
  constexpr DWORD kKnown = TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT;
  if ((dwFlags & ~kKnown) != 0) return Fail(ERROR_INVALID_FLAGS);
  const LocaleFormats* pFormats = FormatsOf(Locale);
  if (pFormats == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  SYSTEMTIME st{};
  if (lpTime != nullptr) st = *lpTime;
  else GetLocalTime(&st);
  // Only the time fields are checked; the date fields of the structure may hold anything.
  if (!ValidTime(st)) return Fail(ERROR_INVALID_PARAMETER);
  return Deliver(FormatTime(lpFormat != nullptr ? lpFormat : pFormats->pszTime, dwFlags, st, *pFormats), lpTimeStr,
                 cchTime);
}
