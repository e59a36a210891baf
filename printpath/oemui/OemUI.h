#pragma once
// The user-interface plug-in object: what the driver's user-interface host, inside the printing application,
// drives. Its task of substance is the document event: at the start of a document it runs the send dialog, hands
// the job settings text to the rendering side by escape, starts the status monitor and keeps the text in a
// settings cache file, which it sends again after a reset of the device context and deletes at the document's end.
#include <atomic>
#include <string>

#include "printpath/oemui/PrintOemUI.h"
#include "printpath/plugin/OemDevMode.h"

namespace ZuDovecastBusinessLogicLib {
class CDovecastSettingsInfo;
}

// The user-interface plug-in object that its class factory (printpath/module) makes: a new IOemUI with reference
// count 1.
IUnknown* CreateOemUIObject();

// The escape that carries the job settings text to the rendering side.
constexpr INT kEscapeJobSettings = 102451;

class IOemUI final : public IPrintOemUI2 {
 public:
  IOemUI() = default;
  IOemUI(const IOemUI&) = delete;
  IOemUI& operator=(const IOemUI&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) override;
  HRESULT STDMETHODCALLTYPE DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) override;
  HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* pIUnknown) override;
  HRESULT STDMETHODCALLTYPE CommonUIProp(DWORD dwMode, POEMCUIPPARAM pOemCUIPParam) override;
  HRESULT STDMETHODCALLTYPE DocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) override;
  HRESULT STDMETHODCALLTYPE DevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) override;
  HRESULT STDMETHODCALLTYPE DevQueryPrintEx(POEMUIOBJ poemuiobj, PVOID pDQPInfo, PDEVMODEW pPublicDM,
                                            PVOID pOEMDM) override;
  HRESULT STDMETHODCALLTYPE DeviceCapabilities(POEMUIOBJ poemuiobj, HANDLE hPrinter, LPWSTR pDeviceName,
                                               WORD wCapability, PVOID pOutput, PDEVMODEW pPublicDM, PVOID pOEMDM,
                                               DWORD dwOld, DWORD* dwResult) override;
  HRESULT STDMETHODCALLTYPE UpgradePrinter(DWORD dwLevel, LPBYTE pDriverUpgradeInfo) override;
  HRESULT STDMETHODCALLTYPE PrinterEvent(LPWSTR pPrinterName, INT iDriverEvent, DWORD dwFlags,
                                         LPARAM lParam) override;
  HRESULT STDMETHODCALLTYPE DriverEvent(DWORD dwDriverEvent, DWORD dwLevel, LPBYTE pDriverInfo,
                                        LPARAM lParam) override;
  HRESULT STDMETHODCALLTYPE QueryColorProfile(HANDLE hPrinter, POEMUIOBJ poemuiobj, PDEVMODEW pPublicDM,
                                              PVOID pOEMDM, ULONG ulQueryMode, void* pvProfileData,
                                              ULONG* pcbProfileData, DWORD* pflProfileData) override;
  HRESULT STDMETHODCALLTYPE FontInstallerDlgProc(HWND hWnd, UINT usMsg, WPARAM wParam, LPARAM lParam) override;
  HRESULT STDMETHODCALLTYPE UpdateExternalFonts(HANDLE hPrinter, HANDLE hHeap, LPWSTR pwstrCartridges) override;
  HRESULT STDMETHODCALLTYPE QueryJobAttributes(HANDLE hPrinter, PDEVMODEW pDevmode, DWORD dwLevel,
                                               LPBYTE lpAttributeInfo) override;
  HRESULT STDMETHODCALLTYPE HideStandardUI(DWORD dwMode) override;
  HRESULT STDMETHODCALLTYPE DocumentEvent(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                          PVOID pvOut, INT* piResult) override;

  // The settings cache file of one document: mode 1 writes the bytes, 2 reads them (a read that fails midway is a
  // failure), 3 deletes the file. 1 on success, 0 on failure. The file is named after the queue and the spooler
  // job, so that two documents on one queue never share one.
  INT ProcessFaxJobSettingsCache(INT nMode, const std::u16string& wsPrinterName, DWORD dwJobId, std::string& bytes);

  IPrintOemDriverUI* DriverHelper() const { return m_pOEMHelp; }

 private:
  ~IOemUI();
  void OnResetDCPost(const std::u16string& wsPrinter, HDC hdc);
  void OnEndDocPost(const std::u16string& wsPrinter, HDC hdc);
  void OnStartDocPost(const std::u16string& wsPrinter, HANDLE hPrinter, HDC hdc, ULONG cbIn, PVOID pvIn);

  std::atomic<ULONG> m_cRef{1};
  IPrintOemDriverUI* m_pOEMHelp = nullptr;
};

namespace ZuDovecastBusinessLogicLib {
// The send dialog's thread routine: the parameter is the job settings record, the exit code 1.
DWORD WINAPI SendDialogThreadProc(LPVOID pParam);
}  // namespace ZuDovecastBusinessLogicLib
