#pragma once
// The driver core's helper interface as the host publishes it to the plug-in: it answers the driver setting
// "Orientation" with the option name it was given (none: the setting is unavailable); every other service fails.
#include <optional>
#include <string>
#include <vector>

#include "printpath/plugin/PrintOemInterfaces.h"

namespace zu::unidrv {

class CDriverHelper final : public IPrintOemDriverUni {
 public:
  explicit CDriverHelper(std::optional<std::string> orientation) : m_orientation(std::move(orientation)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(void* pdriverobj, PCSTR Feature, void* pOutput, DWORD cbSize,
                                                DWORD* pcbNeeded, DWORD* pdwOptionsReturned) override;
  HRESULT STDMETHODCALLTYPE DrvWriteSpoolBuf(PDEVOBJ, void*, DWORD, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DrvXMoveTo(PDEVOBJ, INT, DWORD, INT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DrvYMoveTo(PDEVOBJ, INT, DWORD, INT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DrvGetStandardVariable(PDEVOBJ, DWORD, void*, DWORD, DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DrvGetGPDData(PDEVOBJ, DWORD, void*, void*, DWORD, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DrvUniTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*,
                                          BRUSHOBJ*, POINTL*, MIX) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DrvWriteAbortBuf(PDEVOBJ, void*, DWORD, DWORD) override { return E_NOTIMPL; }

  // The features asked for, in order.
  const std::vector<std::string>& Asked() const { return m_asked; }
  ULONG References() const { return m_cRef; }

 private:
  std::optional<std::string> m_orientation;
  std::vector<std::string> m_asked;
  ULONG m_cRef = 1;
};

}  // namespace zu::unidrv
