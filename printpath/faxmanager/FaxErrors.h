#pragma once
// The codes that end a send inside the job controller; they travel as thrown values up to the end of the
// document.
#include "platform/base/WinError.h"

namespace ZuFaxErrors {

using ErrorCode = HRESULT;

constexpr ErrorCode ZU_E_FAX_STATUS_NO_RESPONSE = ZU_HRESULT(0xC6E8);
constexpr ErrorCode ZU_E_FAX_ALL_CANCELLED = ZU_HRESULT(0xC6E9);

}  // namespace ZuFaxErrors
