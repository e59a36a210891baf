#pragma once
// The driver's private DEVMODE block and the DEVMODE handling that both plug-in objects answer the driver core
// with (the rendering plug-in's and the user-interface plug-in's DevMode).
#include "platform/base/WinError.h"
#include "printpath/plugin/DriverCore.h"

constexpr DWORD OEM_SIGNATURE = 0x5A514B52;  // 'ZQKR'
constexpr DWORD OEM_VERSION = 1;
constexpr DWORD kDefaultQualityIndex = 1;
constexpr DWORD kMaxQualityIndex = 3;

struct OEMDEV {
  OEM_DMEXTRAHEADER dmOEMExtra;
  DWORD dwQualityIndex;
};
using POEMDEV = OEMDEV*;
static_assert(sizeof(OEMDEV) == 16);

// Mode 1 size, 2 default block, 3 convert, 4 convert and make valid; S_OK for those whatever the blocks hold.
// A null record or another mode: last error 87, E_FAIL.
HRESULT hrOEMDevMode(DWORD dwMode, POEMDMPARAM pOemDMParam);

// The input block (when it is ours) carried over to the output, else a default block; false without both.
BOOL ConvertOEMDevmode(const OEMDEV* pOEMDevIn, POEMDEV pOEMDevOut);
// Header fields set to ours; a quality index above 3 (signed) becomes the default. A null block is left alone.
BOOL MakeOEMDevmodeValid(POEMDEV pOEMDevmode);
