#pragma once
// Tests that use the spooler expect what a process of their own gets under ctest: an empty spooler and
// registry. Run whole, one process runs them all below one root, so before each test the spooler's files and the
// hives are removed. The rest of the root stays: named kernel objects stay bound to it and drive C: stays made, as
// the layer keeps both for the life of the process.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/testing/TestRoot.h"

namespace zu::testing {

class FreshSpoolerPerTest : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    if (Root().empty()) return;
    std::error_code ec;
    for (const char* folder : {"/spooler", "/registry"})
      std::filesystem::remove_all(Root() + folder, ec);
  }
};

// One per test program: call it from a static initializer of one of its files.
inline bool InstallFreshSpoolerPerTest() {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshSpoolerPerTest);
  return true;
}

}  // namespace zu::testing
