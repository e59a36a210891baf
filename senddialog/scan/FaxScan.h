#pragma once
// The scan-to-fax page source: opens the scanner the user picked, takes the feeder when paper lies in it (or
// when there is no flatbed) and the flatbed otherwise, scans at 300 x 300 dpi in 24-bit colour and stores every
// page as "Scan.PageNNNN.bmp" in the scan folder. A short-lived object, used on one thread; only the cancel flag
// is set from another.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "senddialog/scan/ScanDevControl.h"
#include "senddialog/scan/ScanDevControlCallback.h"

namespace ZuFax {

constexpr HRESULT ZU_E_SCAN_FAILED = static_cast<HRESULT>(0x83E8C6FF);
constexpr HRESULT ZU_E_SCANNER_BUSY = static_cast<HRESULT>(0x83E8C6CB);
constexpr HRESULT ZU_E_SCANNER_OFFLINE = static_cast<HRESULT>(0x83E8C6C8);
constexpr HRESULT ZU_E_SCANNER_JAMMED = static_cast<HRESULT>(0x83E8C6C7);
constexpr HRESULT ZU_E_SCANNER_UNREACHABLE = static_cast<HRESULT>(0x83E8C6C6);

class CFaxScan : public CorvoXS::IScanDevControlCallback {
 public:
  CFaxScan();
  ~CFaxScan() override;
  CFaxScan(const CFaxScan&) = delete;
  CFaxScan& operator=(const CFaxScan&) = delete;

  // ZU_E_SCAN_FAILED when the control's Initialize doesn't give S_OK (the control stays owned).
  HRESULT CreateScanControl();
  // The names of the scanners; out stays untouched when none can be read.
  HRESULT GetDeviceNames(std::vector<std::u16string>& names);
  // Opens the scanner and loads its flatbed and feeder; once per page source.
  HRESULT LoadSelectedDevice(DWORD dwIndex);
  HRESULT LoadSelectedDevice();
  // Scans every page; out gets the page files, also after a failure (an emptied entry for a short last page).
  HRESULT GetScanImage(std::vector<std::u16string>& files);

  // The transfer's callbacks.
  HRESULT OnProgress(DWORD dwPercent) override;
  HRESULT GetNextPageStream(IStream** ppStream) override;
  HRESULT OnPageDone() override;

  // Opens the next page file as the page stream; ZU_E_SCAN_FAILED when its folder can't be made.
  HRESULT GetNextPage();
  HRESULT CreateFileStream(IStream** ppStream, const std::u16string& wsPath);
  HRESULT LoadScanParam();

  // Set by the owner before the scan.
  void SetScanFolder(std::u16string wsFolder) { m_wsScanFolder = std::move(wsFolder); }
  void SetPageSize(FLOAT fWidth, FLOAT fHeight) {
    m_fPageWidth = fWidth;
    m_fPageHeight = fHeight;
  }
  void SetNextPageNumber(DWORD dwNumber) { m_dwNextPageNumber = dwNumber; }
  void SetColourMode(DWORD dwMode) { m_dwColourMode = dwMode; }
  // Safe from another thread while the scan runs.
  void RequestCancel() { m_bCancelRequested.store(true); }

  bool IsInitialized() const { return m_bInitialized; }
  bool IsDeviceSelected() const { return m_bDeviceSelected; }
  bool IsCancelRequested() const { return m_bCancelRequested.load(); }
  CorvoXS::IScanDevControl* GetScanControl() { return m_pScanControl.get(); }
  const CorvoXS::ScanParameters& GetScanParameters() const { return m_ScanParameters; }
  DWORD GetNextPageNumber() const { return m_dwNextPageNumber; }
  // The path of a page file in the folder ("Scan.Page0012.bmp").
  static std::u16string PageFileName(const std::u16string& wsFolder, DWORD dwNumber);

 private:
  HRESULT LoadSourceInfo();
  void RebuildScanParameters();
  // The file's size, or -1 when it can't be opened.
  static LONGLONG FileSize(const std::u16string& wsPath);

  bool m_bInitialized = false;
  bool m_bDeviceSelected = false;
  std::atomic<bool> m_bCancelRequested{false};
  bool m_bDuplex = false;
  bool m_bMultiPage = true;
  DWORD m_dwNextPageNumber = 0;
  FLOAT m_fPageWidth = 0, m_fPageHeight = 0;
  FLOAT m_fTop = 0, m_fLeft = 0;
  DWORD m_dwColourMode = CorvoXS::kColourColour;
  std::unique_ptr<CorvoXS::IScanDevControl> m_pScanControl;
  CorvoXS::ScanParameters m_ScanParameters;
  CorvoXS::FlatbedInfo m_FlatbedInfo;
  CorvoXS::FeederInfo m_FeederInfo;
  std::vector<std::u16string> m_vPageFiles;
  std::vector<std::u16string> m_vDeviceNames;
  std::u16string m_wsScanFolder;
  IStream* m_pPageStream = nullptr;  // not owned once handed to the transfer
};

}  // namespace ZuFax
