/*
 * Exercises the cached, static configuration of CSxSConfig against a real config.ini below the
 * program files folder. The fixture empties the cache and copies a fresh file before each test; a
 * test then names the product folder, edits keys directly in the file and compares what the
 * getters return. Because a value that was found stays cached, an edit has to precede the first
 * read of its key or be followed by a reset. The later tests pin down which values ClearCache
 * drops, how products are switched, and that threads racing for the first read agree.
 */
#include "foundation/utils/SxSConfig.h"

#include "foundation/utils/PathUtils.h"
#include "platform/base/Utf.h"
#include "platform/base/WinError.h"
#include "platform/file/File.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using ZuUtils::CSxSConfig;

namespace {

std::string Show(const std::u16string& text) { return "\"" + zu::ToUtf8(text) + "\""; }

// A failed lookup is only recorded, since EXPECT_EQ does not leave the function. The zeroed buffer
// keeps the returned text terminated even if the call writes nothing.
std::u16string ShellFolder(int csidl) {
  WCHAR szPath[MAX_PATH] = {};
  EXPECT_EQ(SHGetFolderPathW(nullptr, csidl, nullptr, 0, szPath), S_OK) << csidl;
  return szPath;
}

// Every test starts from an empty configuration cache and a product "FaxProduct" installed from the fixture.
class SxSConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cached values outlive a test within the process, so without this the previous test's product
    // would still answer.
    CSxSConfig::ResetForTesting();
    m_product = ShellFolder(CSIDL_PROGRAM_FILES) + u"\\Corvo\\FaxProduct";
    const std::filesystem::path folder = zu::ToLinuxPath(m_product);
    std::filesystem::create_directories(folder);
    // Overwriting undoes the keys that an earlier test changed through Set; the file stays on disk
    // between tests.
    std::filesystem::copy_file(zu::testing::SourceDir() + "/fixtures/product/config.ini", folder / "config.ini",
                               std::filesystem::copy_options::overwrite_existing);
    m_config = m_product + u"\\config.ini";
  }
  // Keeps the product folder chosen here from leaking into other suites of the same executable.
  void TearDown() override { CSxSConfig::ResetForTesting(); }

  // A null value deletes the key, while an empty string leaves the key with no value. The write
  // goes straight to the file, so the cache does not learn of it. A failed ASSERT leaves only this
  // helper, not the calling test.
  void Set(LPCWSTR section, LPCWSTR key, LPCWSTR value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section, key, value, m_config.c_str()));
  }

  std::u16string m_product;
  std::u16string m_config;
};

TEST_F(SxSConfig, FixtureProductGivesFoldersAndDeviceGroup) {
  CSxSConfig::SetSxSProductFolder(u"FaxProduct");
  EXPECT_EQ(CSxSConfig::GetProductFolder(), m_product);
  EXPECT_EQ(CSxSConfig::GetConfigFilePath(), m_config);
  EXPECT_EQ(CSxSConfig::_GetIniFile().GetFileName(), m_config);
  EXPECT_EQ(CSxSConfig::GetModelName(), u"Corvo AIO A100 Series");
  EXPECT_EQ(CSxSConfig::GetDeviceGroup(), u"Beamline");
  EXPECT_EQ(CSxSConfig::GetDeviceGroupType(), ZuUtils::ZU_DEVICE_GROUP_BEAMLINE);
  // DataFolder is empty in the fixture: both folders are computed.
  EXPECT_EQ(CSxSConfig::GetDataFolder(), ShellFolder(CSIDL_COMMON_APPDATA) + u"\\Corvo\\FaxProduct");
  EXPECT_EQ(CSxSConfig::GetUserDataFolder(), ShellFolder(CSIDL_LOCAL_APPDATA) + u"\\Corvo\\FaxProduct");
  // The first argument chooses between the folder shared by all users (true) and the one of the
  // current user (false); both must match the cached getters.
  EXPECT_EQ(ZuUtils::CPathUtils::GetZuwerkDataDirectory(true, false), CSxSConfig::GetDataFolder());
  EXPECT_EQ(ZuUtils::CPathUtils::GetZuwerkDataDirectory(false, false), CSxSConfig::GetUserDataFolder());
}

TEST_F(SxSConfig, WithoutProductFolderTheExecutablesGrandparentIsUsed) {
  const std::u16string expected = ZuUtils::CPathUtils::StripFilename(ZuUtils::CPathUtils::GetPathOfExecutable(nullptr));
  // An empty expectation would let the comparison below pass for an empty product folder, so the
  // test stops here.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(CSxSConfig::GetProductFolder(), expected);
  EXPECT_EQ(CSxSConfig::GetConfigFilePath(), expected + u"\\config.ini");
  EXPECT_EQ(CSxSConfig::GetModelName(), u"") << "no config.ini there";
  EXPECT_EQ(CSxSConfig::GetDeviceGroupType(), ZuUtils::ZU_DEVICE_GROUP_DEFAULT);
}

TEST_F(SxSConfig, EmptyNameKeepsThePreviousProductFolder) {
  CSxSConfig::SetSxSProductFolder(u"FaxProduct");
  // The empty name is ignored instead of selecting the executable's location again.
  CSxSConfig::SetSxSProductFolder(u"");
  EXPECT_EQ(CSxSConfig::GetProductFolder(), m_product);
}

TEST_F(SxSConfig, ConfiguredDataFolderIsUsedAsWritten) {
  CSxSConfig::SetSxSProductFolder(u"FaxProduct");
  Set(u"Directories", u"DataFolder", u"D:\\Not\\There\\%TEMP%");
  EXPECT_EQ(CSxSConfig::GetDataFolder(), u"D:\\Not\\There\\%TEMP%") << "no expansion, no existence check";
  EXPECT_FALSE(ZuUtils::CPathUtils::DirectoryExists(CSxSConfig::GetDataFolder()));
  // DataFolder affects only the shared folder; the user's folder is still computed from the
  // product name.
  EXPECT_EQ(CSxSConfig::GetUserDataFolder(), ShellFolder(CSIDL_LOCAL_APPDATA) + u"\\Corvo\\FaxProduct");
}

// Nothing follows the last backslash of "FaxProduct\", so the product name is empty. The computed
// folders then end at "\Corvo", with no trailing backslash left over.
TEST_F(SxSConfig, ProductFolderWithTrailingBackslashHasAnEmptyName) {
  CSxSConfig::SetSxSProductFolder(u"FaxProduct\\");
  EXPECT_EQ(CSxSConfig::GetDataFolder(), ShellFolder(CSIDL_COMMON_APPDATA) + u"\\Corvo");
  EXPECT_EQ(CSxSConfig::GetUserDataFolder(), ShellFolder(CSIDL_LOCAL_APPDATA) + u"\\Corvo");
}

// Names match whole and case-sensitively: "Beamline" gives 8, but "beamline" falls back to 4, and
// "Ink2" is not taken for "Ink". Unknown, empty and missing values all share that fallback.
TEST_F(SxSConfig, DeviceGroupNumbers) {
  struct Case {
    const char16_t* text;  // null: the key is missing
    DWORD group;
  } cases[] = {
      {u"Scanora", 2},     {u"Tonerra", 4},    {u"Default", 4},   {u"Ink", 5},      {u"InkPDL_KT1", 6},
      {u"InkPDL_KT2", 7},  {u"Beamline", 8},   {u"beamline", 4},  {u"BEAMLINE", 4}, {u"Beamcore", 9},
      {u"Beamstead", 10},  {u"TypeNotSet", 4}, {u"Ink2", 4},      {u"", 4},         {nullptr, 4},
  };
  CSxSConfig::SetSxSProductFolder(u"FaxProduct");
  for (const auto& c : cases) {
    // A group once read survives ClearCache, so each case needs the full reset. The reset also
    // forgets the product folder, which is why it is named again before the key is written.
    CSxSConfig::ResetForTesting();
    CSxSConfig::SetSxSProductFolder(u"FaxProduct");
    Set(u"DeviceInfo", u"DeviceGroup", c.text);
    EXPECT_EQ(CSxSConfig::GetDeviceGroupType(), c.group) << (c.text ? Show(c.text) : "missing");
    // The text comes back as written even when the number fell back to 4; a missing key reads as
    // empty text.
    EXPECT_EQ(CSxSConfig::GetDeviceGroup(), c.text ? c.text : u"") << (c.text ? Show(c.text) : "missing");
  }
}

// The model is looked for inside the items of the list, with case respected: the fragment "A1" is
// accepted while "a100" is not.
TEST_F(SxSConfig, SupportedModels) {
  CSxSConfig::SetSxSProductFolder(u"FaxProduct");
  struct Case {
    const char16_t* model;
    bool supported;
  } cases[] = {
      {u"A100", true}, {u"B200", true}, {u"A1", true}, {u"XB200Y", true}, {u"a100", false}, {u"C300", false},
      {u"", false},  // an empty model names no model, though every item "contains" it
  };
  for (const auto& c : cases) EXPECT_EQ(CSxSConfig::IsSupportedMDL(c.model), c.supported) << Show(c.model);

  // The lists are separators only, an empty value and a missing key. The cast gives the braced
  // list one element type, which a bare nullptr would prevent.
  for (LPCWSTR list : {u";;;", u"", static_cast<LPCWSTR>(nullptr)}) {
    CSxSConfig::ResetForTesting();
    CSxSConfig::SetSxSProductFolder(u"FaxProduct");
    Set(u"DeviceInfo", u"SupportedMDLs", list);
    EXPECT_FALSE(CSxSConfig::IsSupportedMDL(u"A100")) << (list ? Show(list) : "missing");
    EXPECT_FALSE(CSxSConfig::IsSupportedMDL(u"")) << (list ? Show(list) : "missing");
  }
}

TEST_F(SxSConfig, ClearCacheKeepsDeviceGroupAndModelList) {
  CSxSConfig::SetSxSProductFolder(u"FaxProduct");
  // These reads fill the cache. Without them there would be nothing to survive the clear, and the
  // checks after it would see the edited file.
  ASSERT_EQ(CSxSConfig::GetDeviceGroupType(), 8u);
  ASSERT_EQ(CSxSConfig::GetDeviceGroup(), u"Beamline");
  ASSERT_TRUE(CSxSConfig::IsSupportedMDL(u"A100"));
  ASSERT_EQ(CSxSConfig::GetModelName(), u"Corvo AIO A100 Series");
  CSxSConfig::CachedHardwareID() = u"VID_03F0&PID_5417";
  CSxSConfig::CachedUSBID() = u"USB\\VID_03F0";

  // Every edited value differs from the cached one, so the checks below can tell a kept value from
  // one read again.
  Set(u"DeviceInfo", u"DeviceGroup", u"Ink");
  Set(u"DeviceInfo", u"SupportedMDLs", u"Z900");
  Set(u"DeviceInfo", u"ModelName", u"Other");
  CSxSConfig::ClearCache();
  EXPECT_EQ(CSxSConfig::GetDeviceGroupType(), 8u);
  EXPECT_EQ(CSxSConfig::GetDeviceGroup(), u"Beamline");
  EXPECT_TRUE(CSxSConfig::IsSupportedMDL(u"A100"));
  EXPECT_FALSE(CSxSConfig::IsSupportedMDL(u"Z900"));
  // The rest is read again, from the executable's grandparent since the product folder went too.
  EXPECT_NE(CSxSConfig::GetProductFolder(), m_product);
  EXPECT_TRUE(CSxSConfig::CachedHardwareID().empty());
  EXPECT_TRUE(CSxSConfig::CachedUSBID().empty());
  // The clear dropped the product folder too, so it must be named again before the edited model
  // name can be found.
  CSxSConfig::SetSxSProductFolder(u"FaxProduct");
  EXPECT_EQ(CSxSConfig::GetModelName(), u"Other");
}

TEST_F(SxSConfig, MissingValuesAreReadAgainOnEveryCall) {
  CSxSConfig::SetSxSProductFolder(u"FaxProduct");
  // Deletes the key that came with the fixture, so the first read finds nothing. An empty result
  // is not cached, which lets the value written next show up without a reset.
  Set(u"DeviceInfo", u"ModelName", nullptr);
  EXPECT_EQ(CSxSConfig::GetModelName(), u"");
  Set(u"DeviceInfo", u"ModelName", u"Late");
  EXPECT_EQ(CSxSConfig::GetModelName(), u"Late");
  Set(u"DeviceInfo", u"ModelName", u"Later");
  EXPECT_EQ(CSxSConfig::GetModelName(), u"Late") << "a value once read stays";
}

TEST_F(SxSConfig, SwitchingProductsAfterClearCache) {
  const std::u16string other = ShellFolder(CSIDL_PROGRAM_FILES) + u"\\Corvo\\Second";
  // WritePrivateProfileStringW creates a missing file but no missing folders, so the folder has to
  // come first.
  ASSERT_EQ(ZuUtils::CPathUtils::CreatePathHierarchy(other), S_OK);
  ASSERT_TRUE(WritePrivateProfileStringW(u"DeviceInfo", u"ModelName", u"Second model",
                                         (other + u"\\config.ini").c_str()));
  CSxSConfig::SetSxSProductFolder(u"FaxProduct");
  EXPECT_EQ(CSxSConfig::GetModelName(), u"Corvo AIO A100 Series");
  CSxSConfig::SetSxSProductFolder(u"Second");
  // The path was derived when the model name was read above, so it still points to the first
  // product.
  EXPECT_EQ(CSxSConfig::GetConfigFilePath(), m_config) << "derived values are not recomputed by themselves";
  // The order matters: clearing after naming the folder would discard the new name as well.
  CSxSConfig::ClearCache();
  CSxSConfig::SetSxSProductFolder(u"Second");
  EXPECT_EQ(CSxSConfig::GetModelName(), u"Second model");
  EXPECT_EQ(CSxSConfig::GetUserDataFolder(), ShellFolder(CSIDL_LOCAL_APPDATA) + u"\\Corvo\\Second");
}

TEST_F(SxSConfig, ConcurrentFirstUseAgrees) {
  // Set before any thread starts, so the threads race only for the values computed on first use.
  CSxSConfig::SetSxSProductFolder(u"FaxProduct");
  // Sized up front so that no element moves while the threads run; each thread writes only its own
  // index and needs no lock.
  std::vector<std::u16string> folders(8), models(8);
  std::vector<DWORD> groups(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < folders.size(); ++i)
    threads.emplace_back([&, i] {
      folders[i] = CSxSConfig::GetDataFolder();
      models[i] = CSxSConfig::GetModelName();
      groups[i] = CSxSConfig::GetDeviceGroupType();
    });
  // The results may be read only after every writer has finished.
  for (auto& t : threads) t.join();
  for (size_t i = 0; i < folders.size(); ++i) {
    EXPECT_EQ(folders[i], ShellFolder(CSIDL_COMMON_APPDATA) + u"\\Corvo\\FaxProduct") << i;
    EXPECT_EQ(models[i], u"Corvo AIO A100 Series") << i;
    EXPECT_EQ(groups[i], 8u) << i;
  }
}

}  // namespace
