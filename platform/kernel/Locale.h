#pragma once
// Locales and languages: the system's and the user's locale and user-interface language, locale information,
// and the geographical location types. GetUserGeoID is not in this layer, as on a system whose kernel library
// lacks it: callers resolve it at run time and find it missing.
//
// Every process here runs in US English (0x0409), the language of the module's neutral resources, except for
// the user-interface language, which follows LANG ("fr_CH.UTF-8" gives 0x100C; unset, C or POSIX give 0x0409).
// GetLocaleInfoW is not built yet: 0 with ERROR_CALL_NOT_IMPLEMENTED.
//
// Dates and times are formatted in the user's locale as LANG names it (LOCALE_USER_DEFAULT), or in a locale
// given by its identifier: the locale's short date and time pictures, Gregorian calendar, English day and month
// names for the pictures that name them.
#include <string_view>

#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

using LCTYPE = DWORD;
using GEOID = LONG;
using GEOCLASS = DWORD;

constexpr LCID LOCALE_INVARIANT = 0x007F;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_NEUTRAL = 0x0000;
constexpr LANGID ZU_LANGID_EN_US = 0x0409;

constexpr LCTYPE LOCALE_ILANGUAGE = 0x00000001;
constexpr LCTYPE LOCALE_SLANGUAGE = 0x00000002;
constexpr LCTYPE LOCALE_SABBREVLANGNAME = 0x00000003;
constexpr LCTYPE LOCALE_ICOUNTRY = 0x00000005;
constexpr LCTYPE LOCALE_IDEFAULTCODEPAGE = 0x0000000B;
constexpr LCTYPE LOCALE_IMEASURE = 0x0000000D;
constexpr LCTYPE LOCALE_SDECIMAL = 0x0000000E;
constexpr LCTYPE LOCALE_STHOUSAND = 0x0000000F;
constexpr LCTYPE LOCALE_SSHORTDATE = 0x0000001F;
constexpr LCTYPE LOCALE_SLONGDATE = 0x00000020;
constexpr LCTYPE LOCALE_SISO639LANGNAME = 0x00000059;
constexpr LCTYPE LOCALE_SISO3166CTRYNAME = 0x0000005A;
constexpr LCTYPE LOCALE_SNAME = 0x0000005C;
constexpr LCTYPE LOCALE_SENGLANGUAGE = 0x00001001;
constexpr LCTYPE LOCALE_SENGCOUNTRY = 0x00001002;
constexpr LCTYPE LOCALE_STIMEFORMAT = 0x00001003;
constexpr LCTYPE LOCALE_IDEFAULTANSICODEPAGE = 0x00001004;
constexpr LCTYPE LOCALE_RETURN_NUMBER = 0x20000000;

constexpr GEOCLASS GEOCLASS_NATION = 16;
constexpr GEOCLASS GEOCLASS_REGION = 14;
constexpr GEOID GEOID_NOT_AVAILABLE = -1;

ZU_WINAPI LCID GetSystemDefaultLCID();
ZU_WINAPI LCID GetUserDefaultLCID();
ZU_WINAPI LANGID GetSystemDefaultUILanguage();
ZU_WINAPI LANGID GetUserDefaultUILanguage();
ZU_WINAPI LANGID GetUserDefaultLangID();
ZU_WINAPI int GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData);

constexpr DWORD DATE_SHORTDATE = 0x00000001;
constexpr DWORD DATE_LONGDATE = 0x00000002;
constexpr DWORD TIME_NOMINUTESORSECONDS = 0x00000001;
constexpr DWORD TIME_NOSECONDS = 0x00000002;
constexpr DWORD TIME_NOTIMEMARKER = 0x00000004;
constexpr DWORD TIME_FORCE24HOURFORMAT = 0x00000008;

// The date (null: today, local time) by a picture (d dd ddd dddd M MM MMM MMMM y yy yyyy, 'quoted' text) or, with
// no picture, by DATE_SHORTDATE. Characters written with the terminator; with cchDate 0 the size needed. Errors:
// a picture and flags together or an unknown flag ERROR_INVALID_FLAGS (DATE_LONGDATE is not built: 120), an
// invalid date or unknown locale ERROR_INVALID_PARAMETER, a short buffer ERROR_INSUFFICIENT_BUFFER.
ZU_WINAPI int GetDateFormatW(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpDate, LPCWSTR lpFormat,
                             LPWSTR lpDateStr, int cchDate);
// The time (null: now, local time) by a picture (h hh H HH m mm s ss t tt, 'quoted' text) or the locale's time
// picture. TIME_FORCE24HOURFORMAT reads h as H; the marker stays unless TIME_NOTIMEMARKER; TIME_NOSECONDS and
// TIME_NOMINUTESORSECONDS drop those fields with the separator before them. Errors as GetDateFormatW.
ZU_WINAPI int GetTimeFormatW(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpTime, LPCWSTR lpFormat,
                             LPWSTR lpTimeStr, int cchTime);

namespace zu {

// The language of a POSIX locale name: language_TERRITORY (codeset and modifier ignored), else the language's
// main territory, else 0x0409.
LANGID LangIdFromLocaleName(std::string_view name);
LANGID UILanguageFromEnvironment();

}  // namespace zu
