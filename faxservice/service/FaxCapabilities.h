#pragma once
// The fax capabilities object: every operation but the type and the internal pages forwards to the fax data
// adaptor's method of its name; the internal-print page set is read from the device once and kept.
#include "devicemanager/devicemanagerlib/Device.h"
#include "faxservice/service/FaxDataAdaptor.h"
#include "faxservice/servicemodellib/FaxCapabilities.h"

namespace ZuDeviceModel {

class CFaxCapabilities : public IDisposableImpl, public IFaxCapabilities {
 public:
  CFaxCapabilities() = default;
  ~CFaxCapabilities() override;
  const char* GetTypeName() const override { return "CFaxCapabilities"; }

  // Keeps the device (not counted) and the adaptor (one reference); E_INVALIDARG when one is null.
  HRESULT Initialize(ZuDeviceManager::IDevice* pDevice, CFaxDataAdaptor* pDataAdaptor);

  // 4 and S_OK without the adaptor.
  HRESULT GetCapabilitiesType(DWORD* pdwType) override;
  // The forwarding operations answer E_UNEXPECTED before Initialize.
  HRESULT GetCompanyName(std::u16string& wsName) override;
  HRESULT GetPhoneNumber(std::u16string& wsNumber) override;
  HRESULT GetFaxPrefix(std::u16string& wsPrefix) override;
  HRESULT GetMinPickupRings(DWORD* pdwRings) override;
  HRESULT GetMaxPickupRings(DWORD* pdwRings) override;
  HRESULT GetFaxTestResultDisplay(DisplayTable& table) override;
  HRESULT HasDetectDialToneFeature(bool* pbHas) override;
  HRESULT HasFaxNumberPrefixFeature(bool* pbHas) override;
  HRESULT IsFaxNumberPrefixEnabled(bool* pbEnabled) override;
  HRESULT GetMaxCompanyNameLength(DWORD* pdwLength) override;
  HRESULT GetMaxFaxNumberLength(DWORD* pdwLength) override;
  HRESULT GetMaxFaxNumberPrefixLength(DWORD* pdwLength) override;
  HRESULT GetFaxBlockListCapabilities(FaxBlockListCapabilities* pCapabilities) override;
  HRESULT GetBlockedStatusDisplay(DisplayTable& table) override;
  HRESULT HasJunkFaxBlockerFeature(bool* pbHas) override;
  HRESULT HasDistinctiveRingFeature(bool* pbHas) override;
  HRESULT HasAdditionalPhoneLineFeature(bool* pbHas) override;
  HRESULT HasSetupCompleteFeature(bool* pbHas) override;
  HRESULT HasTALVEXDefaultFeature(bool* pbHas) override;
  HRESULT GetDistinctiveRingDisplayPatterns(DisplayTable& table) override;
  HRESULT GetActivityLogResultCodeDisplay(DisplayTable& table) override;
  HRESULT GetFaxLogCapabilities(FaxLogCapabilities* pCapabilities) override;
  HRESULT HasPCBasedFaxArchiveFeature(bool* pbHas) override;
  HRESULT HasLaserFaxArchiveFeature(bool* pbHas) override;
  HRESULT GetFaxUploadCapabilities(FaxUploadCapabilities* pCapabilities) override;
  HRESULT GetFaxPhoneBookCapabilities(FaxPhoneBookCapabilities* pCapabilities) override;
  HRESULT GetSystemAutoPrintDisplayPatterns(DisplayTable& table) override;
  HRESULT IsFaxFromComputerEnabled(bool* pbEnabled) override;
  HRESULT HasDefaultTraySupportFeature(bool* pbHas) override;
  HRESULT GetDefaultTrayDisplayPatterns(DisplayTable& table) override;
  HRESULT GetDefaultTraySupported(std::vector<DWORD>* pTrays) override;
  HRESULT IsVedraAddressBookSupported(bool* pbSupported) override;
  // Read once, then the kept set; a failed read keeps nothing. E_FAIL before Initialize.
  HRESULT GetInternalPrintPages(std::set<DWORD>& pages, ZuUtils::IProgress* pProgress) override;

 private:
  ZuDeviceManager::IDevice* m_pDevice = nullptr;
  CFaxDataAdaptor* m_pFaxDataAdaptor = nullptr;
  std::set<DWORD> m_Pages;
};

}  // namespace ZuDeviceModel
