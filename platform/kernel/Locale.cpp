// Locales and languages: one fixed locale for every process; the user-interface language follows LANG.
#include "platform/kernel/Locale.h"

#include "platform/base/NotBuilt.h"

LCID GetSystemDefaultLCID() {
  return ZU_LANGID_EN_US;
}
LCID GetUserDefaultLCID() {
  return ZU_LANGID_EN_US;
}
LANGID GetSystemDefaultUILanguage() {
  return ZU_LANGID_EN_US;
}
LANGID GetUserDefaultUILanguage() {
  return zu::UILanguageFromEnvironment();
}
LANGID GetUserDefaultLangID() {
  return ZU_LANGID_EN_US;
}

int GetLocaleInfoW(LCID, LCTYPE, LPWSTR, int) {
  return zu::NotBuilt(zu::trace::Channel::Kernel, __func__, 0);
}
