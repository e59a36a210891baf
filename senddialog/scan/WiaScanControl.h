/*
 * Declares the control that owns one scanner session: a counted share of the process's device
 * manager, the list of scanners found, and at most one open device. Initialize must come before
 * SetCurrentDevice, since the index refers to the list it builds.
 */
#pragma once
// The scanner control over WIA 1.0. WIA interfaces are never kept across calls: each operation fetches what it
// needs from the process's interface table, so a control made on one thread may be used on another.
#include <vector>

#include "platform/wia/Wia.h"
#include "senddialog/scan/ScanDevControl.h"
#include "senddialog/scan/WiaProperties.h"

namespace CorvoXS {

class CWiaScanControl : public IScanDevControl {
 public:
  CWiaScanControl() = default;
  // A copy would release the same manager reference twice, and the table knows its holder by the
  // object's address.
  CWiaScanControl(const CWiaScanControl&) = delete;
  CWiaScanControl& operator=(const CWiaScanControl&) = delete;
  ~CWiaScanControl() override;

  HRESULT Initialize() override;
  HRESULT Uninitialize() override;
  LONG GetDeviceCount() override;
  HRESULT GetDeviceInfo(LONG index, ScanDeviceInfo& out) override;
  HRESULT SetCurrentDevice(LONG index) override;
  bool IsDeviceConnected() override { return true; }
  HRESULT GetSourceInfo(FeederInfo& out) override;
  HRESULT GetSourceInfo(FlatbedInfo& out) override;
  bool IsSourceReady(DWORD source) override;
  HRESULT SetScanParameters(const ScanParameters& parameters) override;
  HRESULT GetScanImageInfo(ScanImageInfo& out) override;
  HRESULT GetImages(IScanDevControlCallback* caller, bool doingPreview) override;
  HRESULT GetFrontPanelSettings(FrontPanelSettings& out) override;
  HRESULT SetItemStringProperty(DWORD propertyId, const std::u16string& value) override;
  HRESULT SetItemLongProperty(DWORD propertyId, DWORD value) override;
  HRESULT GetItemLongProperty(DWORD propertyId, DWORD& value) override;
  HRESULT SetImageFormat(const GUID& format) override;
  GUID GetImageFormat() override { return m_RequestedFormat; }

  HRESULT CreateWiaDeviceManager();
  HRESULT EnumerateWiaDevices();
  void ReleaseDevice();
  HRESULT GetValidSources(DWORD& mask);
  HRESULT IsADFSourceReady();

 private:
  HRESULT OpenDevice(ScanDeviceInfo& device);
  HRESULT FillSourceInfo(ScanSourceInfo& info);
  HRESULT ReadFeederPrivate(FeederInfo& out);

  bool m_bInitialized = false;
  // Give it back through ReleaseManager; a plain Release would leave the shared count too high.
  IWiaDevMgr* m_pDevMgr = nullptr;
  std::vector<ScanDeviceInfo> m_Devices;
  IWiaItem* m_pWiaCurDevice = nullptr;
  // WIA select bits last chosen, 0 before the first choice. The GetSourceInfo queries change it
  // too, not just SetScanParameters.
  DWORD m_CurrentSource = 0;
  GUID m_RequestedFormat = GUID_NULL;
  // True from a successful CreateTable until ReleaseDevice.
  bool m_bHoldsTable = false;
};

}  // namespace CorvoXS
