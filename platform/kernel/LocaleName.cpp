// The user-interface language of a POSIX locale name ("fr_CH.UTF-8", "de", "C").
#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/kernel/Locale.h"

namespace zu {
namespace {

// Names are kept in mixed case and lowered on each comparison, so the table can stay in the usual
// POSIX spelling.
struct LocaleEntry {
  const char* pszName;  // language_TERRITORY; the first entry of a language is its default
  // Primary language in the low 10 bits, sublanguage above them: 0x100C is language 0x0C with
  // sublanguage 4, French as used in Switzerland.
  LANGID langId;
};

// Order matters within a language: "es" or an unlisted "es_XX" takes the first es entry, 0x0C0A,
// so a new territory goes after its language's default.
constexpr LocaleEntry kLocales[] = {
    {"ar_SA", 0x0401}, {"ar_IQ", 0x0801}, {"ar_EG", 0x0C01}, {"ar_LY", 0x1001}, {"ar_DZ", 0x1401}, {"ar_MA", 0x1801},
    {"ar_TN", 0x1C01}, {"ar_OM", 0x2001}, {"ar_YE", 0x2401}, {"ar_SY", 0x2801}, {"ar_JO", 0x2C01}, {"ar_LB", 0x3001},
    {"ar_KW", 0x3401}, {"ar_AE", 0x3801}, {"ar_BH", 0x3C01}, {"ar_QA", 0x4001}, {"bg_BG", 0x0402}, {"ca_ES", 0x0403},
    {"zh_TW", 0x0404}, {"zh_CN", 0x0804}, {"zh_HK", 0x0C04}, {"zh_SG", 0x1004}, {"zh_MO", 0x1404}, {"cs_CZ", 0x0405},
    {"da_DK", 0x0406}, {"de_DE", 0x0407}, {"de_CH", 0x0807}, {"de_AT", 0x0C07}, {"de_LU", 0x1007}, {"de_LI", 0x1407},
    {"el_GR", 0x0408}, {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009}, {"en_NZ", 0x1409},
    {"en_IE", 0x1809}, {"en_ZA", 0x1C09}, {"en_JM", 0x2009}, {"en_BZ", 0x2809}, {"en_TT", 0x2C09}, {"en_ZW", 0x3009},
    {"en_PH", 0x3409}, {"en_IN", 0x4009}, {"en_MY", 0x4409}, {"en_SG", 0x4809}, {"es_ES", 0x0C0A}, {"es_MX", 0x080A},
    {"es_GT", 0x100A}, {"es_CR", 0x140A}, {"es_PA", 0x180A}, {"es_DO", 0x1C0A}, {"es_VE", 0x200A}, {"es_CO", 0x240A},
    {"es_PE", 0x280A}, {"es_AR", 0x2C0A}, {"es_EC", 0x300A}, {"es_CL", 0x340A}, {"es_UY", 0x380A}, {"es_PY", 0x3C0A},
    {"es_BO", 0x400A}, {"es_SV", 0x440A}, {"es_HN", 0x480A}, {"es_NI", 0x4C0A}, {"es_PR", 0x500A}, {"es_US", 0x540A},
    {"et_EE", 0x0425}, {"fi_FI", 0x040B}, {"fr_FR", 0x040C}, {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C},
    {"fr_LU", 0x140C}, {"fr_MC", 0x180C}, {"he_IL", 0x040D}, {"hr_HR", 0x041A}, {"hu_HU", 0x040E}, {"id_ID", 0x0421},
    {"it_IT", 0x0410}, {"it_CH", 0x0810}, {"ja_JP", 0x0411}, {"ko_KR", 0x0412}, {"lt_LT", 0x0427}, {"lv_LV", 0x0426},
    {"nb_NO", 0x0414}, {"no_NO", 0x0414}, {"nn_NO", 0x0814}, {"nl_NL", 0x0413}, {"nl_BE", 0x0813}, {"pl_PL", 0x0415},
    {"pt_BR", 0x0416}, {"pt_PT", 0x0816}, {"ro_RO", 0x0418}, {"ru_RU", 0x0419}, {"sk_SK", 0x041B}, {"sl_SI", 0x0424},
    {"sv_SE", 0x041D}, {"sv_FI", 0x081D}, {"th_TH", 0x041E}, {"tr_TR", 0x041F}, {"uk_UA", 0x0422}, {"vi_VN", 0x042A},
};

// tolower is undefined for negative values other than EOF, hence the cast through unsigned char
// for bytes above 0x7F.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

LANGID LangIdFromLocaleName(std::string_view name) {
  // Codeset and modifier do not change the language.
  const std::string_view base = name.substr(0, name.find_first_of(".@"));
  // Searched only after the codeset is cut off: in "de.UTF-8" the hyphen of the codeset would
  // otherwise be taken for the separator. Both "fr_CH" and "fr-CH" become "fr_ch".
  const size_t separator = base.find_first_of("_-");
  const std::string language = Lower(std::string(base.substr(0, separator)));
  const std::string full = separator == std::string_view::npos
                               ? language
                               : language + "_" + Lower(std::string(base.substr(separator + 1)));
  // Zero marks that no entry of the language has been met; no entry in the table has that
  // identifier.
  LANGID fallback = 0;
  for (const LocaleEntry& entry : kLocales) {
    const std::string entryName = Lower(entry.pszName);
    if (entryName == full) return entry.langId;
    // Remembers the first entry of the language but goes on looking for an exact match. "de_BE"
    // matches no entry and ends with de_DE, 0x0407, while "de_AT" passes de_DE and returns 0x0C07.
    if (fallback == 0 && entryName.compare(0, entryName.find('_'), language) == 0) fallback = entry.langId;
  }
  return fallback != 0 ? fallback : ZU_LANGID_EN_US;
}

// LANG alone decides; LC_ALL and LC_MESSAGES are not consulted. The environment is read again on
// each call.
LANGID UILanguageFromEnvironment() {
  const char* pszLang = std::getenv("LANG");
  // A string_view cannot be built from the null pointer getenv gives for an unset variable.
  return LangIdFromLocaleName(pszLang ? pszLang : "");
}

}  // namespace zu
