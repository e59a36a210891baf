#pragma once
// A calendar time (the fields of a Windows SYSTEMTIME, in their order) made from a Windows file time. The all-zero
// value stands for a failed conversion.
#include "platform/base/WinTypes.h"

namespace ZuUtils {

class SystemTimeWrapper : public SYSTEMTIME {
 public:
  // File time 0: 1601-01-01 00:00:00.000, a Monday.
  SystemTimeWrapper();
  explicit SystemTimeWrapper(long long llFileTime);
  explicit SystemTimeWrapper(const FILETIME& fileTime);
  SystemTimeWrapper(const SystemTimeWrapper& other) = default;
  SystemTimeWrapper& operator=(const SystemTimeWrapper& other);
};

}  // namespace ZuUtils
