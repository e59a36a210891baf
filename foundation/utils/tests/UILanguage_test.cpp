// The language of the module's texts: the fixed pairs, the requested and the user's language, the "langid"
// option, and the device group that adds three languages. What is fixed once per process (the map, the command
// line) runs in child processes of this executable, each in a current directory laid out for its case.
#include "foundation/utils/UILanguage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/testing/ChildProcess.h"
#include "foundation/utils/SxSConfig.h"
#include "platform/file/PathMap.h"
#include "platform/file/Paths.h"

namespace ZuUtils {
namespace {

// Only pairs that do not depend on the device group, so that they hold in any process.
TEST(UILanguageTest, RegionalVariantsMapToTheLanguageWithTexts) {
  struct Case {
    LANGID requested;
    LANGID expected;
  } const cases[] = {
      {0x100C, 0x040C},           // Swiss French
      {0x0816, 0x0416},           // Portuguese (Portugal) to the Brazilian texts
      {0x0403, 0x040A},           // Catalan
      {0x0003, 0x040A},           // neutral Catalan
      {0x0C0A, 0x040A},           // Spanish, modern sort
      {0x540A, 0x040A},           // Spanish (United States)
      {0x7C04, 0x0404},           // Chinese (Traditional), neutral
      {0x1004, 0x0804},           // Chinese (Singapore)
      {0x4001, 0x0401},           // Arabic (Qatar)
      {0x4809, 0x0409},           // English (Singapore)
      {0x081D, 0x041D},           // Swedish (Finland)
      {0x0814, 0x0414},           // Norwegian (Nynorsk)
      {0x0421, 0x0421},           // Indonesian
      {0x041E, 0x041E},           // Thai
      {0x0426, 0x0409},           // Latvian: no texts
      {0x0C07 + 0x1000, 0x0409},  // no such German variant
      {0x0007, 0x0409},           // neutral German is no key
      {0xFFFF, 0x0409},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, GetUserUILanguage(c.requested)) << std::hex << "0x" << c.requested;
}

TEST(UILanguageTest, RequestedLanguageWinsOverTheUsers) {
  const char* pszSaved = std::getenv("LANG");
  const std::string saved = pszSaved ? pszSaved : "";
  setenv("LANG", "ja_JP.UTF-8", 1);
  EXPECT_EQ(0x0411, GetUserUILanguage(0));
  EXPECT_EQ(0x040C, GetUserUILanguage(0x100C));
  setenv("LANG", "C", 1);
  EXPECT_EQ(0x0409, GetUserUILanguage(0));
  if (pszSaved)
    setenv("LANG", saved.c_str(), 1);
  else
    unsetenv("LANG");
}

void WriteConfig(const std::filesystem::path& folder, const char* pszGroup) {
  std::ofstream(folder / "config.ini") << "[DeviceInfo]\r\nModelName=Test\r\nDeviceGroup=" << pszGroup << "\r\n";
}

constexpr const char* kLaterDirectoryVariable = "ZU_TEST_LATER_DIRECTORY";

void ExpectLanguages(std::initializer_list<std::pair<LANGID, LANGID>> pairs) {
  for (const auto& [requested, expected] : pairs)
    EXPECT_EQ(expected, GetUserUILanguage(requested)) << std::hex << "0x" << requested;
}

void ExpectConditionalLanguages(bool offered) {
  for (LANGID language : {0x0422, 0x042A, 0x0418})
    EXPECT_EQ(offered ? language : 0x0409, GetUserUILanguage(language)) << std::hex << "0x" << language;
}

// The folder layouts a case runs in; the current directory is the last folder named.
enum class Layout {
  Empty,          // an empty folder
  BinWithConfig,  // Prod\Bin, with Prod\config.ini
  LowerBin,       // Prod\bin, with Prod\config.ini
  Here,           // a folder holding config.ini
  BinOnly,        // Prod\Bin, no config.ini
  Package,        // a folder holding the package file
};

struct Scenario {
  const char* name;
  const char* lang;                    // LANG, or null for unset
  std::vector<std::string> arguments;  // on the command line after the test filter
  Layout layout;
  const char* detail;  // the DeviceGroup value, or the package's file name
  void (*check)();
};

const Scenario kScenarios[] = {
    {"the user's language",
     "fr_CH.UTF-8",
     {},
     Layout::Empty,
     nullptr,
     [] {
       ExpectLanguages({{0, 0x040C}, {0x0816, 0x0416}});
       ExpectConditionalLanguages(false);
     }},
    {"langid over the user's and the requested language",
     "de_DE.UTF-8",
     {"-langid", "1036"},
     Layout::Empty,
     nullptr,
     [] {
       ExpectLanguages({{0, 0x040C}, {0x0411, 0x040C}, {0x0816, 0x040C}});
     }},
    {"langid without a number",
     "fr_FR.UTF-8",
     {"-langid", "french"},
     Layout::Empty,
     nullptr,
     [] {
       ExpectLanguages({{0, 0x0409}, {0x100C, 0x0409}});
     }},
    {"langid beyond 16 bits",
     nullptr,
     {"-langid", "66572"},
     Layout::Empty,
     nullptr,
     [] {
       ExpectLanguages({{0, 0x0409}});
     }},
    {"Beamcore above Bin",
     nullptr,
     {},
     Layout::BinWithConfig,
     "Beamcore",
     [] {
       ExpectConditionalLanguages(true);
       ExpectLanguages({{0x100C, 0x040C}});
       EXPECT_EQ(9u, GetLocalConfigDeviceGroup());
       EXPECT_EQ(9u, CSxSConfig::GetDeviceGroupType());
     }},
    {"InkPDL_KT2 above Bin",
     nullptr,
     {},
     Layout::BinWithConfig,
     "InkPDL_KT2",
     [] { ExpectConditionalLanguages(true); }},
    {"Ink above Bin",
     nullptr,
     {},
     Layout::BinWithConfig,
     "Ink",
     [] {
       ExpectConditionalLanguages(false);
       EXPECT_EQ(5u, CSxSConfig::GetDeviceGroupType());
     }},
    {"Beamcore in the current directory",
     nullptr,
     {},
     Layout::Here,
     "Beamcore",
     [] { ExpectConditionalLanguages(true); }},
    {"a lower-case bin is no Bin",
     nullptr,
     {},
     Layout::LowerBin,
     "Beamcore",
     [] {
       EXPECT_EQ(2u, GetLocalConfigDeviceGroup());
       ExpectConditionalLanguages(false);
     }},
    {"Bin without config.ini",
     nullptr,
     {},
     Layout::BinOnly,
     nullptr,
     [] {
       EXPECT_EQ(2u, GetLocalConfigDeviceGroup());
       EXPECT_EQ(2u, GetInstallerDeviceGroup());
       ExpectConditionalLanguages(false);
     }},
    {"an x64 package that opens as none",
     nullptr,
     {},
     Layout::Package,
     "Dovecast_x64.msi",
     [] {
       EXPECT_EQ(2u, GetLocalConfigDeviceGroup());
       EXPECT_EQ(11u, GetInstallerDeviceGroup());
       ExpectConditionalLanguages(false);
     }},
    {"an x86 package",
     nullptr,
     {},
     Layout::Package,
     "Dovecast_X86.MSI",
     [] { EXPECT_EQ(11u, GetInstallerDeviceGroup()); }},
    {"another package",
     nullptr,
     {},
     Layout::Package,
     "Dovecast_arm64.msi",
     [] { EXPECT_EQ(2u, GetInstallerDeviceGroup()); }},
    {"the group found after the map was filled",
     nullptr,
     {},
     Layout::Empty,
     nullptr,
     [] {
       ExpectConditionalLanguages(false);
       const char* pszLater = std::getenv(kLaterDirectoryVariable);
       ASSERT_NE(nullptr, pszLater);
       ASSERT_TRUE(SetCurrentDirectoryW(zu::ToWindowsPath(pszLater).c_str()));
       ExpectConditionalLanguages(false);
       EXPECT_EQ(9u, CSxSConfig::GetDeviceGroupType()) << "the detection ran, too late for the map";
     }},
    {"a configuration written after a detection that found none",
     nullptr,
     {},
     Layout::Empty,
     nullptr,
     [] {
       ExpectConditionalLanguages(false);
       WriteConfig(std::filesystem::current_path(), "Beamcore");
       ExpectConditionalLanguages(false);
       EXPECT_EQ(9u, CSxSConfig::GetDeviceGroupType()) << "the new file is looked at, not the last finding";
     }},
};

// Builds the case's folders below the given one and returns the current directory of the child.
std::string LayOut(const Scenario& scenario, const std::filesystem::path& base) {
  const std::filesystem::path product = base / "Prod";
  switch (scenario.layout) {
    case Layout::Empty:
      return base.string();
    case Layout::BinWithConfig:
      std::filesystem::create_directories(product / "Bin");
      WriteConfig(product, scenario.detail);
      return (product / "Bin").string();
    case Layout::LowerBin:
      std::filesystem::create_directories(product / "bin");
      WriteConfig(product, scenario.detail);
      return (product / "bin").string();
    case Layout::Here:
      WriteConfig(base, scenario.detail);
      return base.string();
    case Layout::BinOnly:
      std::filesystem::create_directories(product / "Bin");
      return (product / "Bin").string();
    case Layout::Package:
      std::ofstream(base / scenario.detail) << "no installer database";
      return base.string();
  }
  return base.string();
}

TEST(UILanguageProcessTest, LanguageAndDeviceGroupOfAFreshProcess) {
  if (const char* pszCase = ZuUtils::testing::ChildCase()) {
    for (const Scenario& scenario : kScenarios)
      if (std::string(scenario.name) == pszCase) return scenario.check();
    FAIL() << "unknown case " << pszCase;
  }
  for (const Scenario& scenario : kScenarios) {
    SCOPED_TRACE(scenario.name);
    const std::filesystem::path base = zu::testing::MakeTempDir("lang");
    const std::string directory = LayOut(scenario, base);
    ASSERT_EQ(std::string::npos, base.string().find("Bin")) << "the test root itself holds \"Bin\": " << base;
    std::map<std::string, std::string> environment = {{"LANG", scenario.lang ? scenario.lang : ""}};
    if (std::string(scenario.name) == "the group found after the map was filled") {
      const std::filesystem::path later = zu::testing::MakeTempDir("later");
      std::filesystem::create_directories(later / "Prod" / "Bin");
      WriteConfig(later / "Prod", "Beamcore");
      environment[kLaterDirectoryVariable] = (later / "Prod" / "Bin").string();
    }
    const ZuUtils::testing::ChildResult child =
        ZuUtils::testing::RunChild("UILanguageProcessTest.LanguageAndDeviceGroupOfAFreshProcess", scenario.name,
                                   environment, directory, scenario.arguments);
    EXPECT_EQ(0, child.exitCode) << child.output;
  }
}

}  // namespace
}  // namespace ZuUtils
