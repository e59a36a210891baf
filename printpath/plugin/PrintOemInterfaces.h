/*
 * Declares the binary contract by which the driver core and a rendering plug-in call each other.
 * The core reaches the plug-in through one chain of single inheritance, so an IPrintOemUni pointer
 * also serves as its two bases, and the plug-in calls back through the helper interface. Calls go
 * by vtable position, so the order of the virtual methods and their parameter types must match
 * what the other side was built with; a method added or moved shifts the ones after it.
 */
#pragma once
// The COM interfaces between the printer driver core and its plug-ins: the rendering plug-in's IPrintOemUni (with
// its bases IPrintOemCommon and IPrintOemEngine, in the driver core's slot order) and the driver core's helper
// interface IPrintOemDriverUni, with their identifiers and the two plug-in classes.
#include "platform/com/Unknown.h"
#include "printpath/plugin/DriverCore.h"

// The identifiers are compared by value across the module boundary, so a single changed digit
// makes a lookup fail.
DEFINE_GUID(CLSID_OEMRENDER, 0x6D6ABF26, 0x9F38, 0x11D1, 0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC);
DEFINE_GUID(CLSID_OEMUI, 0xABCE80D7, 0x9F46, 0x11D1, 0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC);
// The two interface identifiers differ only in the last digit of the first group, F0 for the
// plug-in and F1 for the helper, so they are easy to swap.
DEFINE_GUID(IID_IPrintOemUni, 0xD67EBBF0, 0x78BF, 0x11D1, 0x94, 0x80, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8);
DEFINE_GUID(IID_IPrintOemDriverUni, 0xD67EBBF1, 0x78BF, 0x11D1, 0x94, 0x80, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8);

// Only pointers to these three cross the interface, so incomplete types are enough here.
struct UNIFONTOBJ;
struct FINVOCATION;
struct OEMMEMORYUSAGE;

// IUnknown takes slots 0 to 2, so GetInfo is slot 3 and DevMode slot 4.
struct IPrintOemCommon : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetInfo(DWORD dwMode, void* pBuffer, DWORD cbSize, DWORD* pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) = 0;
};

// Continues at slot 5 with EnableDriver and ends at slot 9 with ResetPDEV.
struct IPrintOemEngine : IPrintOemCommon {
  virtual HRESULT STDMETHODCALLTYPE EnableDriver(DWORD dwDriverVersion, DWORD cbSize, PDRVENABLEDATA pded) = 0;
  virtual HRESULT STDMETHODCALLTYPE DisableDriver() = 0;
  // The plug-in returns its per-device block through pDevOem; later calls find it in the DEVOBJ
  // they are given.
  virtual HRESULT STDMETHODCALLTYPE EnablePDEV(PDEVOBJ pdevobj, PWSTR pPrinterName, ULONG cPatterns,
                                               HSURF* phsurfPatterns, ULONG cjGdiInfo, GDIINFO* pGdiInfo,
                                               ULONG cjDevInfo, DEVINFO* pDevInfo, DRVENABLEDATA* pded,
                                               PDEVOEM* pDevOem) = 0;
  virtual HRESULT STDMETHODCALLTYPE DisablePDEV(PDEVOBJ pdevobj) = 0;
  // Gets both devices at once, so state can move from the old PDEV to the new one while both
  // exist.
  virtual HRESULT STDMETHODCALLTYPE ResetPDEV(PDEVOBJ pdevobjOld, PDEVOBJ pdevobjNew) = 0;
};

// PublishDriverInterface is slot 10 and TextOutAsBitmap slot 25. A plug-in has to define each
// slot, even one it does not support, because a pure virtual left out makes its class abstract.
struct IPrintOemUni : IPrintOemEngine {
  // Passes a plain IUnknown, so the helper interface has to be obtained from it with
  // QueryInterface.
  virtual HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* pIUnknown) = 0;
  // Answers by name, so the core can tell a supported slot from one that merely returns E_NOTIMPL
  // before it calls it.
  virtual HRESULT STDMETHODCALLTYPE GetImplementedMethod(PSTR pMethodName) = 0;
  virtual HRESULT STDMETHODCALLTYPE DriverDMS(void* pDevObj, void* pBuffer, DWORD cbSize, DWORD* pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE CommandCallback(PDEVOBJ pdevobj, DWORD dwCallbackID, DWORD dwCount,
                                                    DWORD* pdwParams, INT* piResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE ImageProcessing(PDEVOBJ pdevobj, BYTE* pSrcBitmap,
                                                    BITMAPINFOHEADER* pBitmapInfoHeader, BYTE* pColorTable,
                                                    DWORD dwCallbackID, PIPPARAMS pIPParams, BYTE** ppbResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE FilterGraphics(PDEVOBJ pdevobj, BYTE* pBuf, DWORD dwLen) = 0;
  virtual HRESULT STDMETHODCALLTYPE Compression(PDEVOBJ pdevobj, BYTE* pInBuf, BYTE* pOutBuf, DWORD dwInLen,
                                                DWORD dwOutLen, INT* piResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE HalftonePattern(PDEVOBJ pdevobj, BYTE* pHTPattern, DWORD dwHTPatternX,
                                                    DWORD dwHTPatternY, DWORD dwHTNumPatterns, DWORD dwCallbackID,
                                                    BYTE* pResource, DWORD dwResourceSize) = 0;
  virtual HRESULT STDMETHODCALLTYPE MemoryUsage(PDEVOBJ pdevobj, OEMMEMORYUSAGE* pMemoryUsage) = 0;
  virtual HRESULT STDMETHODCALLTYPE TTYGetInfo(PDEVOBJ pdevobj, DWORD dwInfoIndex, void* pOutputBuf, DWORD dwSize,
                                               DWORD* pcbcNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE DownloadFontHeader(PDEVOBJ pdevobj, UNIFONTOBJ* pUFObj, DWORD* pdwResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE DownloadCharGlyph(PDEVOBJ pdevobj, UNIFONTOBJ* pUFObj, HGLYPH hGlyph,
                                                      DWORD* pdwWidth, DWORD* pdwResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE TTDownloadMethod(PDEVOBJ pdevobj, UNIFONTOBJ* pUFObj, DWORD* pdwResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE OutputCharStr(PDEVOBJ pdevobj, UNIFONTOBJ* pUFObj, DWORD dwType, DWORD dwCount,
                                                  void* pGlyph) = 0;
  virtual HRESULT STDMETHODCALLTYPE SendFontCmd(PDEVOBJ pdevobj, UNIFONTOBJ* pUFObj, FINVOCATION* pFInv) = 0;
  virtual HRESULT STDMETHODCALLTYPE TextOutAsBitmap(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,
                                                    RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                                                    BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) = 0;
};

// The driver core's services to its plug-ins.
struct IPrintOemDriverUni : IUnknown {
  // A driver setting (a feature's selected option name, ANSI) into pOutput; S_OK, or E_FAIL with *pcbNeeded set
  // when the buffer is too small or the feature is unknown.
  virtual HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(void* pdriverobj, PCSTR Feature, void* pOutput,
                                                        DWORD cbSize, DWORD* pcbNeeded,
                                                        DWORD* pdwOptionsReturned) = 0;
  // The number of bytes written comes back in *pdwResult, apart from the HRESULT.
  virtual HRESULT STDMETHODCALLTYPE DrvWriteSpoolBuf(PDEVOBJ pdevobj, void* pBuffer, DWORD cbSize,
                                                     DWORD* pdwResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE DrvXMoveTo(PDEVOBJ pdevobj, INT x, DWORD dwFlags, INT* piResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE DrvYMoveTo(PDEVOBJ pdevobj, INT y, DWORD dwFlags, INT* piResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE DrvGetStandardVariable(PDEVOBJ pdevobj, DWORD dwIndex, void* pBuffer,
                                                           DWORD cbSize, DWORD* pcbNeeded) = 0;
  virtual HRESULT STDMETHODCALLTYPE DrvGetGPDData(PDEVOBJ pdevobj, DWORD dwType, void* pInputData, void* pBuffer,
                                                  DWORD cbSize, DWORD* pcbNeeded) = 0;
  // Takes the same parameter types in the same order as TextOutAsBitmap, so a plug-in that handles
  // text there can pass its arguments straight on.
  virtual HRESULT STDMETHODCALLTYPE DrvUniTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,
                                                  RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                                                  BRUSHOBJ* pboOpaque, POINTL* pptlBrushOrg, MIX mix) = 0;
  // Unlike DrvWriteSpoolBuf it returns no count of bytes; its last parameter is a wait instead.
  virtual HRESULT STDMETHODCALLTYPE DrvWriteAbortBuf(PDEVOBJ pdevobj, void* pBuffer, DWORD cbSize,
                                                     DWORD dwWait) = 0;
};
