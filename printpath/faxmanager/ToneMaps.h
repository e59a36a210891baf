#pragma once
// The nine tone tables of the device contrast and the contrast-to-table mapping. Entry v of a table is the output
// level for input level v (0 black, 255 white); table 4 is the identity, lower indexes lighten, higher darken.
#include "platform/base/WinError.h"

namespace ZuFax {

constexpr DWORD kToneMapCount = 9;
constexpr DWORD kIdentityToneMap = 4;

// The table of an index below kToneMapCount (the identity for any other index).
const BYTE* ToneMap(DWORD nIndex);

// The table index of a device contrast (0 to 100; other values take the identity); always 0.
HRESULT MapDeviceContrastToMap(LONG lDeviceContrast, DWORD* pnIndex);

}  // namespace ZuFax
