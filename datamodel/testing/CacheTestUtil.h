#pragma once
// What the cache tests share: result texts, the data folder set through config.ini, the fixture documents.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/utils/SxSConfig.h"
#include "platform/base/WinError.h"
#include "platform/testing/Hex.h"
#include "platform/testing/RunTool.h"
#include "platform/testing/TestRoot.h"

namespace ZuDeviceModel::testing {

using zu::testing::Hex;

// Points the machine-wide data folder at a Windows path through the product's config.ini.
inline void SetDataFolder(const std::string& windowsFolder) {
  std::filesystem::create_directories(zu::testing::Root() + "/c/Prod");
  std::ofstream(zu::testing::Root() + "/c/Prod/config.ini") << "[Directories]\r\nDataFolder=" << windowsFolder
                                                            << "\r\n";
  ZuUtils::CSxSConfig::ResetForTesting();
  ZuUtils::CSxSConfig::SetProductFolder(u"C:\\Prod");
}

inline std::string Fixture(const std::string& name) {
  return zu::testing::ReadWholeFile(zu::testing::SourceDir() + "/../../vedraxml/tests/fixtures/" + name + ".xml");
}

}  // namespace ZuDeviceModel::testing
