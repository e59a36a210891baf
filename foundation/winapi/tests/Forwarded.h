#pragma once
// A call through a wrapper and the same call made directly: the wrapper forwards when both give the same result
// and leave the same last error.
#include <gtest/gtest.h>

#include <functional>

#include "platform/base/WinError.h"

namespace zu::winapi_test {

constexpr DWORD kSentinel = 0xdeadbeef;

struct Outcome {
  long long result;
  DWORD error;
  bool operator==(const Outcome&) const = default;
};

inline Outcome Measure(const std::function<long long()>& call) {
  SetLastError(kSentinel);
  long long result = call();
  return {result, GetLastError()};
}

// Runs both calls, expects the same outcome and returns the wrapper's.
inline Outcome ExpectForwarded(const char* what, const std::function<long long()>& wrapped,
                               const std::function<long long()>& direct) {
  const Outcome viaWrapper = Measure(wrapped);
  const Outcome itself = Measure(direct);
  EXPECT_EQ(viaWrapper, itself) << what << ": " << viaWrapper.result << "/" << viaWrapper.error << " against "
                                << itself.result << "/" << itself.error;
  return viaWrapper;
}

}  // namespace zu::winapi_test
