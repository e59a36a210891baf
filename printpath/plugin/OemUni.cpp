/*
 * Implements the rendering plug-in object through which the driver core sets up devices and
 * delivers page bits. PublishDriverInterface stores the core's helper, EnableDriver hands out the
 * hook table, and EnablePDEV builds the per-device state with the core's own functions, which the
 * hooks later call. ImageProcessing gathers the bands of a page in the controller held by that
 * state. The helper should be published before EnablePDEV, which copies the pointer.
 */
#include "printpath/plugin/OemUni.h"

#include <cstring>
#include <new>

#include "foundation/logging/Logging.h"
#include "foundation/logging/SpoolerProcess.h"
#include "platform/com/ComObject.h"
#include "platform/gdi/EngPalette.h"
#include "platform/kernel/Interlocked.h"
#include "platform/kernel/Memory.h"
#include "platform/spooler/Spooler.h"
#include "printpath/plugin/DdiHooks.h"
#include "printpath/plugin/OemDevMode.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::CorvoAioUniFaxDLLLogObj);

namespace {

constexpr DWORD kHookDriverVersion = 0x00010000;

// Answered S_OK by GetImplementedMethod; the list is what the driver core is told, not what is implemented.
constexpr const char* kImplementedMethods[] = {
    "CommandCallback", "Compression",     "DisableDriver", "DisablePDEV",   "DriverDMS",        "DevMode",
    "DownloadFontHeader", "DownloadCharGlyph", "EnableDriver", "EnablePDEV", "FilterGraphics", "GetInfo",
    "HalftonePattern", "ImageProcessing", "MemoryUsage",   "OutputCharStr", "ResetPDEV",        "SendFontCmd",
    "TextOutAsBitmap", "TTDownloadMethod", "TTYGetInfo",
};

// The printer's own name from the spooler, when it has one for the device's handle.
void TakeSpoolerName(ZuLogging::CLogFunction& zuLog, OEMPDEV& pdev, HANDLE hPrinter) {
  DWORD cbNeeded = 0;
  // This first call just asks for the size; a result too small for the structure means there is no
  // name to take, and the given one stays.
  GetPrinterW(hPrinter, 1, nullptr, 0, &cbNeeded);
  if (cbNeeded < sizeof(PRINTER_INFO_1W)) return;
  // GPTR gives fixed, zeroed memory, so the handle is itself the pointer and can be cast below.
  HGLOBAL hInfo = GlobalAlloc(GPTR, cbNeeded);
  if (hInfo == nullptr) return;
  auto* pInfo = static_cast<PRINTER_INFO_1W*>(hInfo);
  // pName points into this same block, so the name has to be copied before the block is freed.
  if (GetPrinterW(hPrinter, 1, reinterpret_cast<BYTE*>(pInfo), cbNeeded, &cbNeeded) && pInfo->pName != nullptr) {
    ZuPlugin::SetPrinterName(pdev, pInfo->pName);
    ZU_LOG(ZuLogging::kLogInfo, u"printer name from the spooler: %s", pdev.szPrinterName);
  }
  GlobalFree(hInfo);
}

// Looks a DDI index up in the driver core's own table. Null stands for a function the core does
// not have, and the hooks test for it before calling.
PFN FindCoreEntry(const DRVENABLEDATA* pded, ULONG iFunc) {
  if (pded == nullptr || pded->pdrvfn == nullptr) return nullptr;
  for (ULONG i = 0; i < pded->c; ++i) {
    if (pded->pdrvfn[i].iFunc == iFunc) return pded->pdrvfn[i].pfn;
  }
  return nullptr;
}

}  // namespace

IOemUni::~IOemUni() {
  ReleaseHelper();
}

// Called from both DisableDriver and the destructor; clearing the pointer keeps the reference from
// being released twice.
void IOemUni::ReleaseHelper() {
  if (m_pOEMHelp != nullptr) {
    m_pOEMHelp->Release();
    m_pOEMHelp = nullptr;
  }
}

HRESULT IOemUni::QueryInterface(REFIID riid, void** ppv) {
  ZU_LOG_FUNCTION(u"IOemUni::QueryInterface");
  const HRESULT hr = zu::com::QueryAnswers<zu::com::Answer<IPrintOemUni, IID_IPrintOemUni>>(this, riid, ppv);
  return hr == S_OK ? hr : zuLog.SetResult(hr);
}

ULONG IOemUni::AddRef() {
  ZU_LOG_FUNCTION(u"IOemUni::AddRef");
  return InterlockedIncrement(&m_cRef);
}

ULONG IOemUni::Release() {
  ZU_LOG_FUNCTION(u"IOemUni::Release");
  // The local keeps the count readable after the object has deleted itself.
  const ULONG cRef = InterlockedDecrement(&m_cRef);
  if (cRef == 0) delete this;
  return cRef;
}

HRESULT IOemUni::GetInfo(DWORD dwMode, void* pBuffer, DWORD cbSize, DWORD* pcbNeeded) {
  ZU_LOG_FUNCTION_ARGS(u"IOemUni::GetInfo", u"dwMode = %u", dwMode);
  // OEMGI_GETINTERFACEVERSION is among the modes turned away here, before anything is written.
  if (pcbNeeded == nullptr || (dwMode != OEMGI_GETSIGNATURE && dwMode != OEMGI_GETVERSION &&
                               dwMode != OEMGI_GETPUBLISHERINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return zuLog.SetResult(E_FAIL);
  }
  // Reports a size and fails in any case; the buffer is not touched.
  if (dwMode == OEMGI_GETPUBLISHERINFO) {
    *pcbNeeded = 8;
    return zuLog.SetResult(E_FAIL);
  }
  *pcbNeeded = sizeof(DWORD);
  // Also serves as the size query: a null buffer leaves 4 in pcbNeeded, with the last error
  // telling the caller to come back with room.
  if (pBuffer == nullptr || cbSize < sizeof(DWORD)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return zuLog.SetResult(E_FAIL);
  }
  const DWORD dwValue = dwMode == OEMGI_GETSIGNATURE ? OEM_SIGNATURE : OEM_VERSION;
  std::memcpy(pBuffer, &dwValue, sizeof dwValue);
  return S_OK;
}

HRESULT IOemUni::DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) {
  ZU_LOG_FUNCTION(u"IOemUni::DevMode");
  return zuLog.SetResult(hrOEMDevMode(dwMode, pOemDMParam));
}

HRESULT IOemUni::EnableDriver(DWORD, DWORD, PDRVENABLEDATA pded) {
  ZU_LOG_FUNCTION(u"IOemUni::EnableDriver");
  ZuLogging::CLogFunction zuLogHook(ZuLogModule(), ZuLogSourceFile(), u"OEMEnableDriver", __LINE__);
  if (pded == nullptr) return zuLog.SetResult(E_POINTER);
  pded->iDriverVersion = kHookDriverVersion;
  // The count and the table belong together: the core reads this many rows, and EnablePDEV walks
  // the same table by position.
  pded->c = kHookCount;
  pded->pdrvfn = ZuPlugin::HookTable();
  return S_OK;
}

HRESULT IOemUni::DisableDriver() {
  ZU_LOG_FUNCTION(u"IOemUni::DisableDriver");
  ZuLogging::CLogFunction zuLogHook(ZuLogModule(), ZuLogSourceFile(), u"OEMDisableDriver", __LINE__);
  ReleaseHelper();
  return S_OK;
}

HRESULT IOemUni::EnablePDEV(PDEVOBJ pdevobj, PWSTR pPrinterName, ULONG, HSURF*, ULONG, GDIINFO*, ULONG,
                            DEVINFO* pDevInfo, DRVENABLEDATA* pded, PDEVOEM* pDevOem) {
  ZU_LOG_FUNCTION(u"IOemUni::EnablePDEV");
  ZuLogging::CLogFunction zuLogHook(ZuLogModule(), ZuLogSourceFile(), u"OEMEnablePDEV", __LINE__);
  // Without a place to return the state nobody could free it, so this fails before anything is
  // created.
  if (pDevOem == nullptr) return zuLog.SetResult(E_FAIL);
  *pDevOem = nullptr;
  if (pDevInfo != nullptr) pDevInfo->hpalDefault = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  auto* pdev = new (std::nothrow) OEMPDEV;
  if (pdev == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"no memory for the plug-in device");
    return zuLog.SetResult(E_FAIL);
  }
  // The name passed in serves as a fallback; the spooler's own name replaces it when there is one.
  ZuPlugin::SetPrinterName(*pdev, pPrinterName);
  if (pdevobj != nullptr) TakeSpoolerName(zuLog, *pdev, pdevobj->hPrinter);
  const DRVFN* pHooks = ZuPlugin::HookTable();
  // Stores each core function at the position of its hook: row 14 holds index 35, so the core's
  // DrvStartDoc lands in pfnUnidrv[14]. The hooks read by that position, so the table's order and
  // HookPosition must change together.
  for (size_t i = 0; i < kHookCount; ++i) pdev->pfnUnidrv[i] = FindCoreEntry(pded, pHooks[i].iFunc);
  // Borrowed without a reference of its own: the plug-in object's reference is what keeps the
  // helper alive.
  pdev->pOEMHelp = m_pOEMHelp;
  *pDevOem = pdev;
  return S_OK;
}

HRESULT IOemUni::DisablePDEV(PDEVOBJ pdevobj) {
  ZU_LOG_FUNCTION(u"IOemUni::DisablePDEV");
  ZuLogging::CLogFunction zuLogHook(ZuLogModule(), ZuLogSourceFile(), u"OEMDisablePDEV", __LINE__);
  if (pdevobj != nullptr) {
    // The cast gives delete the real type behind the void pointer. Clearing the field afterwards
    // turns a repeated call into a delete of null, which does nothing.
    delete static_cast<POEMPDEV>(pdevobj->pdevOEM);
    pdevobj->pdevOEM = nullptr;
  }
  return S_OK;
}

// Moves the running job to the new device when the DEVMODE changes within a document, so that the
// settings and pages gathered so far carry on.
HRESULT IOemUni::ResetPDEV(PDEVOBJ pdevobjOld, PDEVOBJ pdevobjNew) {
  ZU_LOG_FUNCTION(u"IOemUni::ResetPDEV");
  ZuLogging::CLogFunction zuLogHook(ZuLogModule(), ZuLogSourceFile(), u"OEMResetPDEV", __LINE__);
  POEMPDEV pOld = ZuPlugin::PdevOf(pdevobjOld);
  POEMPDEV pNew = ZuPlugin::PdevOf(pdevobjNew);
  // The test for the same PDEV matters: without it the controller to be moved would be destroyed
  // first.
  if (pOld == nullptr || pNew == nullptr || pOld == pNew) return S_OK;
  ZuPlugin::DestroyController(*pNew);
  pNew->pCorvoFax = pOld->pCorvoFax;
  // Leaves a single owner; otherwise both PDEVs would end the same controller.
  pOld->pCorvoFax = nullptr;
  return S_OK;
}

HRESULT IOemUni::PublishDriverInterface(IUnknown* pIUnknown) {
  ZU_LOG_FUNCTION(u"IOemUni::PublishDriverInterface");
  // The first helper stays and a later call changes nothing, so PDEVs that copied the pointer do
  // not lose it here.
  if (m_pOEMHelp != nullptr) return S_OK;
  void* pHelp = nullptr;
  // A successful query comes with a reference, which ReleaseHelper gives back.
  if (pIUnknown == nullptr || FAILED(pIUnknown->QueryInterface(IID_IPrintOemDriverUni, &pHelp)) || pHelp == nullptr) {
    m_pOEMHelp = nullptr;
    return zuLog.SetResult(E_FAIL);
  }
  m_pOEMHelp = static_cast<IPrintOemDriverUni*>(pHelp);
  return S_OK;
}

HRESULT IOemUni::GetImplementedMethod(PSTR pMethodName) {
  ZU_LOG_FUNCTION(u"IOemUni::GetImplementedMethod");
  if (pMethodName == nullptr) return S_FALSE;
  for (const char* pszName : kImplementedMethods) {
    // The comparison is exact, including case; a name not listed gets S_FALSE.
    if (std::strcmp(pszName, pMethodName) == 0) return S_OK;
  }
  return S_FALSE;
}

HRESULT IOemUni::DriverDMS(void*, void*, DWORD, DWORD*) {
  ZU_LOG_FUNCTION(u"IOemUni::DriverDMS");
  return E_NOTIMPL;
}

HRESULT IOemUni::CommandCallback(PDEVOBJ, DWORD, DWORD, DWORD*, INT* piResult) {
  ZU_LOG_FUNCTION(u"IOemUni::CommandCallback");
  if (piResult != nullptr) *piResult = 0;
  return S_OK;
}

// Appends one band to the page in the controller: the header is merged, the buffer grown and the
// bits copied or filled in.
HRESULT IOemUni::ImageProcessing(PDEVOBJ pdevobj, BYTE* pSrcBitmap, BITMAPINFOHEADER* pBitmapInfoHeader, BYTE*,
                                 DWORD, PIPPARAMS pIPParams, BYTE** ppbResult) {
  ZU_LOG_FUNCTION(u"IOemUni::ImageProcessing");
  auto result = [ppbResult](BOOL b) {
    // The result parameter is typed as a pointer but carries a plain TRUE or FALSE, not an
    // address.
    if (ppbResult != nullptr) *ppbResult = reinterpret_cast<BYTE*>(static_cast<ULONG_PTR>(b));
  };
  POEMPDEV pdev = ZuPlugin::PdevOf(pdevobj);
  // A null controller casts to null as well, so the one test below covers a missing PDEV, a
  // missing controller and one of another type.
  auto* pFax = pdev == nullptr ? nullptr : dynamic_cast<ZuFax::CCorvoFax*>(pdev->pCorvoFax);
  if (pFax == nullptr || pBitmapInfoHeader == nullptr) {
    result(FALSE);
    return zuLog.SetResult(E_FAIL);
  }
  const BITMAPINFOHEADER& band = *pBitmapInfoHeader;
  // Taken before the buffer grows, as this is where the new band begins: with 1000 bytes held, a
  // band of 500 fills bytes 1000 to 1499.
  const DWORD dwOffset = pFax->m_dwPageBufferSize;
  if (!pFax->m_bHeaderCaptured) {
    pFax->m_bmihPage = band;
    pFax->m_bHeaderCaptured = true;
  } else {
    // The first band supplies the page header and later ones add to it: bands of 256, 256 and 100
    // rows make a page 612 high.
    pFax->m_bmihPage.biHeight += band.biHeight;
    pFax->m_bmihPage.biSizeImage += band.biSizeImage;
  }
  if (!pFax->GrowBuffer(band.biSizeImage)) {
    result(FALSE);
    return zuLog.SetResult(E_FAIL);
  }
  if (pIPParams != nullptr && pIPParams->bBlankBand) {
    // Tested first because a blank band comes without bits. It still takes up its full size,
    // filled with 0xFF, so that the bands after it keep their place on the page.
    std::memset(pFax->m_pPageBuffer + dwOffset, 0xFF, band.biSizeImage);
  } else if (pSrcBitmap != nullptr) {
    std::memcpy(pFax->m_pPageBuffer + dwOffset, pSrcBitmap, band.biSizeImage);
  } else {
    ZU_LOG(ZuLogging::kLogError, u"a band without bits that is not blank");
    result(FALSE);
    return zuLog.SetResult(E_FAIL);
  }
  result(TRUE);
  return S_OK;
}

// Takes the data and drops it: nothing is written out, yet the answer is success.
HRESULT IOemUni::FilterGraphics(PDEVOBJ, BYTE*, DWORD) {
  ZU_LOG_FUNCTION(u"IOemUni::FilterGraphics");
  return S_OK;
}

// From here to TextOutAsBitmap the methods take no part in fax output: each logs the call and
// answers E_NOTIMPL, leaving its parameters untouched.
HRESULT IOemUni::Compression(PDEVOBJ, BYTE*, BYTE*, DWORD, DWORD, INT*) {
  ZU_LOG_FUNCTION(u"IOemUni::Compression");
  return E_NOTIMPL;
}

HRESULT IOemUni::HalftonePattern(PDEVOBJ, BYTE*, DWORD, DWORD, DWORD, DWORD, BYTE*, DWORD) {
  ZU_LOG_FUNCTION(u"IOemUni::HalftonePattern");
  return E_NOTIMPL;
}

HRESULT IOemUni::MemoryUsage(PDEVOBJ, OEMMEMORYUSAGE*) {
  ZU_LOG_FUNCTION(u"IOemUni::MemoryUsage");
  return E_NOTIMPL;
}

HRESULT IOemUni::TTYGetInfo(PDEVOBJ, DWORD, void*, DWORD, DWORD*) {
  ZU_LOG_FUNCTION(u"IOemUni::TTYGetInfo");
  return E_NOTIMPL;
}

HRESULT IOemUni::DownloadFontHeader(PDEVOBJ, UNIFONTOBJ*, DWORD*) {
  ZU_LOG_FUNCTION(u"IOemUni::DownloadFontHeader");
  return E_NOTIMPL;
}

HRESULT IOemUni::DownloadCharGlyph(PDEVOBJ, UNIFONTOBJ*, HGLYPH, DWORD*, DWORD*) {
  ZU_LOG_FUNCTION(u"IOemUni::DownloadCharGlyph");
  return E_NOTIMPL;
}

HRESULT IOemUni::TTDownloadMethod(PDEVOBJ, UNIFONTOBJ*, DWORD*) {
  ZU_LOG_FUNCTION(u"IOemUni::TTDownloadMethod");
  return E_NOTIMPL;
}

HRESULT IOemUni::OutputCharStr(PDEVOBJ, UNIFONTOBJ*, DWORD, DWORD, void*) {
  ZU_LOG_FUNCTION(u"IOemUni::OutputCharStr");
  return E_NOTIMPL;
}

HRESULT IOemUni::SendFontCmd(PDEVOBJ, UNIFONTOBJ*, FINVOCATION*) {
  ZU_LOG_FUNCTION(u"IOemUni::SendFontCmd");
  return E_NOTIMPL;
}

HRESULT IOemUni::TextOutAsBitmap(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*,
                                 POINTL*, MIX) {
  ZU_LOG_FUNCTION(u"IOemUni::TextOutAsBitmap");
  return E_NOTIMPL;
}

IUnknown* CreateOemUniObject() {
  // Only the driver core in the spooler makes the rendering plug-in: from here on the log configuration, which any
  // user can write, no longer steers where this privileged process writes.
  ZuLogging::SetSpoolerProcess(true);
  // Returns null when memory runs out instead of throwing, so the caller has to check.
  return new (std::nothrow) IOemUni;
}
