// The user-interface language derived from a POSIX locale name.
#include "platform/kernel/Locale.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Case, the codeset after the dot and the modifier after the at sign make no difference. A known
// language with an unknown territory falls back to the language's default, so fr_XX gives 0x040C
// as fr does, and an unknown language gives US English, 0x0409.
TEST(LocaleNameTest, LocaleNamesGiveTheirLanguage) {
  struct Case {
    const char* name;
    LANGID expected;
  } const cases[] = {
      {"", 0x0409},
      {"C", 0x0409},
      {"POSIX", 0x0409},
      {"C.UTF-8", 0x0409},
      {"en_US.UTF-8", 0x0409},
      {"fr_CH.UTF-8", 0x100C},
      {"fr_CH", 0x100C},
      {"FR_ch.utf8", 0x100C},
      {"de_AT.ISO-8859-1@euro", 0x0C07},
      {"pt_PT", 0x0816},
      {"ca_ES.UTF-8@valencia", 0x0403},
      {"fr", 0x040C},
      {"fr_XX", 0x040C},
      {"es", 0x0C0A},
      {"zz_ZZ", 0x0409},
      {"_", 0x0409},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, zu::LangIdFromLocaleName(c.name)) << "\"" << c.name << "\"";
}

TEST(LocaleNameTest, UserInterfaceLanguageFollowsLang) {
  const char* previous = std::getenv("LANG");
  // The copy is needed because setenv may invalidate previous, which afterwards serves only to
  // tell whether LANG was set.
  const std::string saved = previous ? previous : "";
  setenv("LANG", "sv_FI.UTF-8", 1);
  EXPECT_EQ(0x081D, GetUserDefaultUILanguage());
  unsetenv("LANG");
  EXPECT_EQ(0x0409, GetUserDefaultUILanguage());
  EXPECT_EQ(0x0409, GetUserDefaultLangID()) << "only the user-interface language follows LANG";
  if (previous) setenv("LANG", saved.c_str(), 1);
}

}  // namespace
