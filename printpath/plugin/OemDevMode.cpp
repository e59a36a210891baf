/*
 * Answers the driver core's four DevMode requests for the private block: its size, a default
 * block, a conversion and a conversion with validation. hrOEMDevMode checks the request and
 * dispatches it; the convert and merge modes share ConvertOEMDevmode, and merge then runs
 * MakeOEMDevmodeValid on the same output block. No state is kept between calls.
 */
#include "printpath/plugin/OemDevMode.h"

#include <algorithm>
#include <cstring>

#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::CorvoAioUniFaxDLLLogObj);

HRESULT hrOEMDevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) {
  ZU_LOG_FUNCTION_ARGS(u"hrOEMDevMode", u"dwMode = %u", dwMode);
  if (pOemDMParam == nullptr || dwMode < OEMDM_SIZE || dwMode > OEMDM_MERGE) {
    ZU_LOG(ZuLogging::kLogError, u"hrOEMDevMode: invalid parameter");
    SetLastError(ERROR_INVALID_PARAMETER);
    return zuLog.SetResult(E_FAIL);
  }
  auto* pIn = static_cast<const OEMDEV*>(pOemDMParam->pOEMDMIn);
  auto* pOut = static_cast<POEMDEV>(pOemDMParam->pOEMDMOut);
  switch (dwMode) {
    case OEMDM_SIZE:
      pOemDMParam->cbBufSize = sizeof(OEMDEV);
      break;
    case OEMDM_DEFAULT:
      if (pOut != nullptr) {
        pOut->dmOEMExtra.dwSize = sizeof(OEMDEV);
        pOut->dmOEMExtra.dwSignature = OEM_SIGNATURE;
        pOut->dmOEMExtra.dwVersion = OEM_VERSION;
        pOut->dwQualityIndex = kDefaultQualityIndex;
      }
      break;
    case OEMDM_CONVERT:
      // The result is not looked at: with a block missing nothing is converted, and the answer is
      // still S_OK.
      ConvertOEMDevmode(pIn, pOut);
      break;
    case OEMDM_MERGE:
      ConvertOEMDevmode(pIn, pOut);
      MakeOEMDevmodeValid(pOut);
      break;
  }
  return S_OK;
}

BOOL ConvertOEMDevmode(const OEMDEV* pOEMDevIn, POEMDEV pOEMDevOut) {
  ZU_LOG_FUNCTION(u"ConvertOEMDevmode");
  if (pOEMDevIn == nullptr || pOEMDevOut == nullptr) return FALSE;
  // Set before the copy so that a shorter input keeps it: an input dwSize of 12 covers the header
  // alone, and the index stays 1.
  pOEMDevOut->dwQualityIndex = kDefaultQualityIndex;
  // Compared with the output's own header, so the caller must have filled that in beforehand.
  if (pOEMDevIn->dmOEMExtra.dwSignature == pOEMDevOut->dmOEMExtra.dwSignature) {
    // Never more than the block: a size field claiming more would copy past it.
    const size_t cb = std::min<size_t>({pOEMDevIn->dmOEMExtra.dwSize, pOEMDevOut->dmOEMExtra.dwSize, sizeof(OEMDEV)});
    if (pOEMDevIn != pOEMDevOut) std::memmove(pOEMDevOut, pOEMDevIn, cb);
  } else {
    pOEMDevOut->dmOEMExtra.dwSignature = OEM_SIGNATURE;
  }
  // The copy may have brought over the input's version and size, so both are stamped again.
  pOEMDevOut->dmOEMExtra.dwVersion = OEM_VERSION;
  pOEMDevOut->dmOEMExtra.dwSize = sizeof(OEMDEV);
  return TRUE;
}

BOOL MakeOEMDevmodeValid(POEMDEV pOEMDevmode) {
  ZU_LOG_FUNCTION(u"MakeOEMDevmodeValid");
  if (pOEMDevmode == nullptr) return FALSE;
  pOEMDevmode->dmOEMExtra.dwSize = sizeof(OEMDEV);
  pOEMDevmode->dmOEMExtra.dwSignature = OEM_SIGNATURE;
  pOEMDevmode->dmOEMExtra.dwVersion = OEM_VERSION;
  // An index of 3 stays, while 4 becomes the default 1.
  if (static_cast<LONG>(pOEMDevmode->dwQualityIndex) > static_cast<LONG>(kMaxQualityIndex)) {
    pOEMDevmode->dwQualityIndex = kDefaultQualityIndex;
  }
  return TRUE;
}
