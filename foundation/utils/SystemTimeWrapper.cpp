/*
 * Converts a Windows file time, a count of 100-nanosecond units since 1601, into calendar fields
 * in UTC. Both converting constructors go through Convert; a failure is logged, not thrown, so
 * callers recognise it by the zero fields.
 */
#include "foundation/utils/SystemTimeWrapper.h"

#include "foundation/logging/Logging.h"
#include "platform/kernel/Time.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::Utils);

namespace ZuUtils {
namespace {

// Fills the fields from the file time; all zero when the conversion fails.
bool Convert(const FILETIME& fileTime, SYSTEMTIME& time) {
  if (::FileTimeToSystemTime(&fileTime, &time)) return true;
  time = SYSTEMTIME{};
  return false;
}

FILETIME FromCount(long long llFileTime) {
  // 0x100000002 becomes low part 2 and high part 1. A negative count turns into a value above the
  // range Windows accepts, so its conversion fails.
  const auto count = static_cast<unsigned long long>(llFileTime);
  return FILETIME{static_cast<DWORD>(count), static_cast<DWORD>(count >> 32)};
}

}  // namespace

SystemTimeWrapper::SystemTimeWrapper() : SystemTimeWrapper(0LL) {}

SystemTimeWrapper::SystemTimeWrapper(long long llFileTime) : SYSTEMTIME{} {
  if (!Convert(FromCount(llFileTime), *this))
    ZU_LOG_MODULE(ZuLogging::kLogError,
                  u"SystemTimeWrapper::SystemTimeWrapper(long long): Failed conversion from FILETIME to SYSTEMTIME.");
}

SystemTimeWrapper::SystemTimeWrapper(const FILETIME& fileTime) : SYSTEMTIME{} {
  if (!Convert(fileTime, *this))
    ZU_LOG_MODULE(ZuLogging::kLogError,
                  u"SystemTimeWrapper::SystemTimeWrapper(const FILETIME&): Failed conversion from FILETIME to "
                  u"SYSTEMTIME.");
}

SystemTimeWrapper& SystemTimeWrapper::operator=(const SystemTimeWrapper& other) {
  // The cast selects the base class's assignment; without it this operator would call itself.
  if (this != &other) static_cast<SYSTEMTIME&>(*this) = other;
  return *this;
}

}  // namespace ZuUtils
