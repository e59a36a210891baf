// The fixture scanners' files are outside input: a directory where a file is expected is refused in words.
#include "platform/wia/Fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/testing/TestRoot.h"

namespace {

namespace fs = std::filesystem;

TEST(WiaFixture, ADirectoryWhereAFileIsExpectedIsRefused) {
  const std::string folder = zu::testing::MakeTempDir("scanner");
  fs::create_directory(folder + "/device.json");
  std::string error;
  EXPECT_FALSE(zu::wia::LoadDevice(folder, &error).has_value());
  EXPECT_EQ(error, "device.json is a directory");

  for (const char* name : {"page.pnm", "page.bmp"}) {
    SCOPED_TRACE(name);
    const std::string page = folder + "/" + name;
    fs::create_directory(page);
    error.clear();
    EXPECT_TRUE(zu::wia::RenderPage(page, {}, true, &error).empty());
    EXPECT_EQ(error, page + " is no file");
  }
}

}  // namespace
