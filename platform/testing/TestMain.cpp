#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zu::testing {
void InitRoot();
void RemoveRoot();
}  // namespace zu::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  zu::testing::InitRoot();
  int rc = RUN_ALL_TESTS();
  zu::testing::RemoveRoot();
  return rc;
}
