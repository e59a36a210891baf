/*
 * Implements the driver core's plug-in interface as a reference-counted COM object that itself
 * holds only its count and a helper pointer. What belongs to one device lives in the PDEV block
 * that EnablePDEV returns; the caller stores it in the DEVOBJ and passes it back with later device
 * calls. Rendered bands enter through ImageProcessing and collect in the controller attached to
 * that block. ResetPDEV moves the controller to a new device before the old one is disabled.
 */
#pragma once
// The rendering plug-in object through which the driver core drives the module in the spooler: it publishes the
// DDI hooks, keeps the per-device state, answers which optional methods exist and captures every rendered band
// into the job controller. It sends nothing to the printer port.
#include "printpath/plugin/OemPDev.h"

class IOemUni final : public IPrintOemUni {
 public:
  IOemUni() = default;
  // A copy would duplicate the count and the helper pointer without taking a reference of its own,
  // so copying is ruled out.
  IOemUni(const IOemUni&) = delete;
  IOemUni& operator=(const IOemUni&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // *pcbNeeded gets the size of the value, not of the buffer: mode 1 offered 3 bytes fails and
  // reports 4. A null pcbNeeded is an invalid parameter.
  HRESULT STDMETHODCALLTYPE GetInfo(DWORD dwMode, void* pBuffer, DWORD cbSize, DWORD* pcbNeeded) override;
  HRESULT STDMETHODCALLTYPE DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) override;
  HRESULT STDMETHODCALLTYPE EnableDriver(DWORD dwDriverVersion, DWORD cbSize, PDRVENABLEDATA pded) override;
  HRESULT STDMETHODCALLTYPE DisableDriver() override;
  HRESULT STDMETHODCALLTYPE EnablePDEV(PDEVOBJ pdevobj, PWSTR pPrinterName, ULONG cPatterns, HSURF* phsurfPatterns,
                                       ULONG cjGdiInfo, GDIINFO* pGdiInfo, ULONG cjDevInfo, DEVINFO* pDevInfo,
                                       DRVENABLEDATA* pded, PDEVOEM* pDevOem) override;
  HRESULT STDMETHODCALLTYPE DisablePDEV(PDEVOBJ pdevobj) override;
  // The controller has one owner at a time: it leaves the old PDEV, whose pointer becomes null,
  // and replaces and destroys one already on the new PDEV.
  HRESULT STDMETHODCALLTYPE ResetPDEV(PDEVOBJ pdevobjOld, PDEVOBJ pdevobjNew) override;
  HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* pIUnknown) override;
  // S_OK for a listed name, otherwise S_FALSE, also for null; the match is exact and
  // case-sensitive.
  HRESULT STDMETHODCALLTYPE GetImplementedMethod(PSTR pMethodName) override;
  HRESULT STDMETHODCALLTYPE DriverDMS(void* pDevObj, void* pBuffer, DWORD cbSize, DWORD* pcbNeeded) override;
  HRESULT STDMETHODCALLTYPE CommandCallback(PDEVOBJ pdevobj, DWORD dwCallbackID, DWORD dwCount, DWORD* pdwParams,
                                            INT* piResult) override;
  // *ppbResult carries TRUE or FALSE cast to a pointer, not an image, so a caller must not
  // dereference it.
  HRESULT STDMETHODCALLTYPE ImageProcessing(PDEVOBJ pdevobj, BYTE* pSrcBitmap, BITMAPINFOHEADER* pBitmapInfoHeader,
                                            BYTE* pColorTable, DWORD dwCallbackID, PIPPARAMS pIPParams,
                                            BYTE** ppbResult) override;
  HRESULT STDMETHODCALLTYPE FilterGraphics(PDEVOBJ pdevobj, BYTE* pBuf, DWORD dwLen) override;
  HRESULT STDMETHODCALLTYPE Compression(PDEVOBJ pdevobj, BYTE* pInBuf, BYTE* pOutBuf, DWORD dwInLen, DWORD dwOutLen,
                                        INT* piResult) override;
  HRESULT STDMETHODCALLTYPE HalftonePattern(PDEVOBJ pdevobj, BYTE* pHTPattern, DWORD dwHTPatternX,
                                            DWORD dwHTPatternY, DWORD dwHTNumPatterns, DWORD dwCallbackID,
                                            BYTE* pResource, DWORD dwResourceSize) override;
  HRESULT STDMETHODCALLTYPE MemoryUsage(PDEVOBJ pdevobj, OEMMEMORYUSAGE* pMemoryUsage) override;
  HRESULT STDMETHODCALLTYPE TTYGetInfo(PDEVOBJ pdevobj, DWORD dwInfoIndex, void* pOutputBuf, DWORD dwSize,
                                       DWORD* pcbcNeeded) override;
  HRESULT STDMETHODCALLTYPE DownloadFontHeader(PDEVOBJ pdevobj, UNIFONTOBJ* pUFObj, DWORD* pdwResult) override;
  HRESULT STDMETHODCALLTYPE DownloadCharGlyph(PDEVOBJ pdevobj, UNIFONTOBJ* pUFObj, HGLYPH hGlyph, DWORD* pdwWidth,
                                              DWORD* pdwResult) override;
  HRESULT STDMETHODCALLTYPE TTDownloadMethod(PDEVOBJ pdevobj, UNIFONTOBJ* pUFObj, DWORD* pdwResult) override;
  HRESULT STDMETHODCALLTYPE OutputCharStr(PDEVOBJ pdevobj, UNIFONTOBJ* pUFObj, DWORD dwType, DWORD dwCount,
                                          void* pGlyph) override;
  HRESULT STDMETHODCALLTYPE SendFontCmd(PDEVOBJ pdevobj, UNIFONTOBJ* pUFObj, FINVOCATION* pFInv) override;
  HRESULT STDMETHODCALLTYPE TextOutAsBitmap(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,
                                            RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                                            BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) override;

 private:
  // Private, so callers can neither delete the object nor place it on the stack; they give up
  // their reference through Release.
  ~IOemUni();
  void ReleaseHelper();

  // Starts at 1 because the creator already holds a reference.
  ULONG m_cRef = 1;
  IPrintOemDriverUni* m_pOEMHelp = nullptr;
};
