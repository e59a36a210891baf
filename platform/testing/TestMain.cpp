#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/testing/TestRoot.h"

// The root goes when the process ends (TestRoot.cpp), after everything that may still touch it.
int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  zu::testing::InitRoot();
  return RUN_ALL_TESTS();
}
