#pragma once
// The page conversion's failure codes besides ZU_E_FAX_FAILURE (FaxImagePipe.h).
#include "platform/base/WinError.h"

namespace ZuFax {

constexpr HRESULT ZU_E_FAX_OUTPUT = ZU_HRESULT(0xC6F3);  // an output file cannot be made or written
constexpr HRESULT ZU_E_FAX_INPUT = ZU_HRESULT(0xC6F4);   // an input file cannot be read or is not what it claims
constexpr HRESULT ZU_E_FAX_MEMORY = ZU_HRESULT(0xC6F9);  // memory cannot be had

}  // namespace ZuFax
