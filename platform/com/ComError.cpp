/*
 * Maps between failed HRESULTs and 16-bit dispatch codes, and builds the exception's text on first
 * use.
 */
#include "platform/com/ComError.h"

#include <cstdio>

namespace {

constexpr HRESULT kDispatchBase = static_cast<HRESULT>(0x80040200);
constexpr HRESULT kDispatchLast = static_cast<HRESULT>(0x8004FFFF);

}  // namespace

_com_error::_com_error(HRESULT hr, IErrorInfo*, bool) noexcept : hr_(hr) {}

HRESULT _com_error::WCodeToHRESULT(WORD wCode) noexcept {
  // 0xFDFF is the largest code that fits: 0x80040200 + 0xFDFF = 0x8004FFFF. Larger ones are
  // clamped to that, so 0xFFFF comes back as 0xFDFF.
  return wCode >= 0xFE00 ? kDispatchLast : kDispatchBase + wCode;
}

WORD _com_error::HRESULTToWCode(HRESULT hr) noexcept {
  // Both bounds are negative as signed values but keep their order; 0x80040200 itself gives 0,
  // just like a value outside the range.
  return (hr >= kDispatchBase && hr <= kDispatchLast) ? static_cast<WORD>(hr - kDispatchBase) : 0;
}

WORD _com_error::WCode() const noexcept {
  return HRESULTToWCode(hr_);
}

const WCHAR* _com_error::ErrorMessage() const {
  if (message_.empty()) {
    char buf[48];
    WORD code = WCode();
    if (code)
      std::snprintf(buf, sizeof buf, "IDispatch error #%u", static_cast<unsigned>(code));
    else
      std::snprintf(buf, sizeof buf, "Unknown error 0x%08X", static_cast<unsigned>(hr_));
    message_.assign(buf, buf + std::char_traits<char>::length(buf));
  }
  return message_.c_str();
}

void _com_issue_error(HRESULT hr) {
  throw _com_error(hr);
}
