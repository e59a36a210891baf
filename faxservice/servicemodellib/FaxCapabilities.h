#pragma once
// What the device's fax function can do and its simple current settings, each answered from the device's
// documents; callers reach the operations by slot, so their order binds.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "faxmapping/helpers/FaxBlockListRecords.h"
#include "faxmapping/helpers/FaxLogRecords.h"
#include "faxmapping/helpers/FaxPhoneBookRecords.h"
#include "faxmapping/helpers/FaxUploadRecords.h"
#include "faxservice/servicemodellib/CapabilitiesBase.h"
#include "foundation/utils/Disposable.h"
#include "foundation/utils/Progress.h"
#include "platform/base/WinError.h"

namespace ZuDeviceModel {

// The kind of a capabilities object: 4 for the fax capabilities.
constexpr DWORD kFaxCapabilitiesType = 4;

class IFaxCapabilities : public ICapabilitiesBase {
 public:
  using DisplayTable = std::vector<std::pair<DWORD, std::u16string>>;

  virtual HRESULT GetCompanyName(std::u16string& wsName) = 0;
  virtual HRESULT GetPhoneNumber(std::u16string& wsNumber) = 0;
  // The text is emptied first, also before Initialize.
  virtual HRESULT GetFaxPrefix(std::u16string& wsPrefix) = 0;
  virtual HRESULT GetMinPickupRings(DWORD* pdwRings) = 0;
  virtual HRESULT GetMaxPickupRings(DWORD* pdwRings) = 0;
  virtual HRESULT GetFaxTestResultDisplay(DisplayTable& table) = 0;
  virtual HRESULT HasDetectDialToneFeature(bool* pbHas) = 0;
  virtual HRESULT HasFaxNumberPrefixFeature(bool* pbHas) = 0;
  virtual HRESULT IsFaxNumberPrefixEnabled(bool* pbEnabled) = 0;
  virtual HRESULT GetMaxCompanyNameLength(DWORD* pdwLength) = 0;
  virtual HRESULT GetMaxFaxNumberLength(DWORD* pdwLength) = 0;
  virtual HRESULT GetMaxFaxNumberPrefixLength(DWORD* pdwLength) = 0;
  virtual HRESULT GetFaxBlockListCapabilities(FaxBlockListCapabilities* pCapabilities) = 0;
  virtual HRESULT GetBlockedStatusDisplay(DisplayTable& table) = 0;
  virtual HRESULT HasJunkFaxBlockerFeature(bool* pbHas) = 0;
  virtual HRESULT HasDistinctiveRingFeature(bool* pbHas) = 0;
  virtual HRESULT HasAdditionalPhoneLineFeature(bool* pbHas) = 0;
  virtual HRESULT HasSetupCompleteFeature(bool* pbHas) = 0;
  virtual HRESULT HasTALVEXDefaultFeature(bool* pbHas) = 0;
  virtual HRESULT GetDistinctiveRingDisplayPatterns(DisplayTable& table) = 0;
  virtual HRESULT GetActivityLogResultCodeDisplay(DisplayTable& table) = 0;
  virtual HRESULT GetFaxLogCapabilities(FaxLogCapabilities* pCapabilities) = 0;
  virtual HRESULT HasPCBasedFaxArchiveFeature(bool* pbHas) = 0;
  virtual HRESULT HasLaserFaxArchiveFeature(bool* pbHas) = 0;
  virtual HRESULT GetFaxUploadCapabilities(FaxUploadCapabilities* pCapabilities) = 0;
  virtual HRESULT GetFaxPhoneBookCapabilities(FaxPhoneBookCapabilities* pCapabilities) = 0;
  // The internal-print page codes; read from the device once, then answered from the object.
  virtual HRESULT GetInternalPrintPages(std::set<DWORD>& pages, ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT GetSystemAutoPrintDisplayPatterns(DisplayTable& table) = 0;
  virtual HRESULT IsFaxFromComputerEnabled(bool* pbEnabled) = 0;
  virtual HRESULT HasDefaultTraySupportFeature(bool* pbHas) = 0;
  virtual HRESULT GetDefaultTrayDisplayPatterns(DisplayTable& table) = 0;
  // Appends the trays to the caller's vector.
  virtual HRESULT GetDefaultTraySupported(std::vector<DWORD>* pTrays) = 0;
  virtual HRESULT IsVedraAddressBookSupported(bool* pbSupported) = 0;
};

}  // namespace ZuDeviceModel
