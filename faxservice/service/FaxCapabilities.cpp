/*
 * Answers questions about what the device's fax can do and how it is set, nearly all by passing
 * the call to the fax data adaptor and returning its code. Initialize must come first, since it
 * stores the adaptor with a reference; until then the forwarding methods stop at their null check.
 * Two methods work differently: the capabilities type is a constant that needs no adaptor, and the
 * internal-print pages are kept in a set once a read has returned some, so later calls are served
 * from memory.
 */
#include "faxservice/service/FaxCapabilities.h"

#include "foundation/logging/Logging.h"
#include "foundation/utils/ProgressAggregator.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

CFaxCapabilities::~CFaxCapabilities() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::~CFaxCapabilities");
  // Only the adaptor is released; the device pointer was stored without a reference and so must
  // not be disposed of here.
  if (m_pFaxDataAdaptor) m_pFaxDataAdaptor->Dispose();
  m_Pages.clear();
}

HRESULT CFaxCapabilities::Initialize(ZuDeviceManager::IDevice* pDevice, CFaxDataAdaptor* pDataAdaptor) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::Initialize");
  // Both are checked before anything changes, so a refused call leaves the earlier device and
  // adaptor in place.
  if (!pDevice || !pDataAdaptor) return zuLog.SetResult(E_INVALIDARG);
  m_pDevice = pDevice;
  // Taking the new reference first matters when the same adaptor is passed twice: disposing first
  // could drop its last reference just before it is stored again.
  pDataAdaptor->AddRef();
  if (m_pFaxDataAdaptor) m_pFaxDataAdaptor->Dispose();
  m_pFaxDataAdaptor = pDataAdaptor;
  return S_OK;
}

HRESULT CFaxCapabilities::GetCapabilitiesType(DWORD* pdwType) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::GetCapabilitiesType");
  // The pointer is written here, so it is checked here; the forwarding methods hand theirs to the
  // adaptor as they got them.
  if (!pdwType) return zuLog.SetResult(E_INVALIDARG);
  *pdwType = kFaxCapabilitiesType;
  return S_OK;
}

HRESULT CFaxCapabilities::GetFaxPrefix(std::u16string& wsPrefix) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::GetFaxPrefix");
  // Cleared before the adaptor check, so a call that stops at E_UNEXPECTED leaves an empty prefix
  // and not the caller's old text. GetCompanyName and GetPhoneNumber do not do this.
  wsPrefix.clear();
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetFaxPrefix(&wsPrefix));
}

HRESULT CFaxCapabilities::GetInternalPrintPages(std::set<DWORD>& pages, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::GetInternalPrintPages");
  ZuUtils::CProgressAggregator aggregator(pProgress, 1);
  HRESULT hr = S_OK;
  // An empty set stands for "not read yet", so a device that reports no pages is asked again on
  // the next call, while one that reported, say, three pages is not asked a second time.
  if (m_Pages.empty()) {
    // Without the adaptor the code is E_FAIL, not the E_UNEXPECTED of the forwarding methods;
    // callers that tell the cases apart must allow for both.
    hr = m_pFaxDataAdaptor ? m_pFaxDataAdaptor->GetSupportedInternalPrintPages(m_Pages, &aggregator) : E_FAIL;
    // A failed read keeps nothing, so the next call asks the device again.
    if (FAILED(hr)) m_Pages.clear();
  }
  // Copied after a failure too: the kept set is empty then, so the caller's earlier pages are
  // replaced by none. The address test skips the copy when the argument is the kept set itself.
  if (&pages != &m_Pages) pages = m_Pages;
  return zuLog.SetResult(hr);
}

HRESULT CFaxCapabilities::GetCompanyName(std::u16string& wsName) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::GetCompanyName");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetCompanyName(&wsName));
}

HRESULT CFaxCapabilities::GetPhoneNumber(std::u16string& wsNumber) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::GetPhoneNumber");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetPhoneNumber(&wsNumber));
}

HRESULT CFaxCapabilities::GetMinPickupRings(DWORD* pdwRings) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::GetMinPickupRings");
  // The adaptor reads both ring limits through its fax-config-cap helper, each with a lookup of
  // its own, so nothing here checks that the minimum is not above the maximum.
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetMinPickupRings(pdwRings));
}

HRESULT CFaxCapabilities::GetMaxPickupRings(DWORD* pdwRings) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::GetMaxPickupRings");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetMaxPickupRings(pdwRings));
}

HRESULT CFaxCapabilities::GetFaxTestResultDisplay(DisplayTable& table) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::GetFaxTestResultDisplay");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetFaxTestResultDisplay(table));
}

HRESULT CFaxCapabilities::HasDetectDialToneFeature(bool* pbHas) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::HasDetectDialToneFeature");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->HasDetectDialToneFeature(pbHas));
}

HRESULT CFaxCapabilities::HasFaxNumberPrefixFeature(bool* pbHas) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::HasFaxNumberPrefixFeature");
  // Tells whether the device offers a prefix, which the adaptor reads through the config-cap
  // helper; whether it is switched on is a separate question, answered by IsFaxNumberPrefixEnabled
  // through the config-dyn helper.
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->HasFaxNumberPrefixFeature(pbHas));
}

HRESULT CFaxCapabilities::IsFaxNumberPrefixEnabled(bool* pbEnabled) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::IsFaxNumberPrefixEnabled");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->IsFaxNumberPrefixEnabled(pbEnabled));
}

HRESULT CFaxCapabilities::GetMaxCompanyNameLength(DWORD* pdwLength) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::GetMaxCompanyNameLength");
  // None of the three length limits is kept in this object: each call goes to the adaptor again,
  // unlike the page set.
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetMaxCompanyNameLength(pdwLength));
}

HRESULT CFaxCapabilities::GetMaxFaxNumberLength(DWORD* pdwLength) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::GetMaxFaxNumberLength");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetMaxFaxNumberLength(pdwLength));
}

HRESULT CFaxCapabilities::GetMaxFaxNumberPrefixLength(DWORD* pdwLength) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::GetMaxFaxNumberPrefixLength");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetMaxFaxNumberPrefixLength(pdwLength));
}

HRESULT CFaxCapabilities::GetFaxBlockListCapabilities(FaxBlockListCapabilities* pCapabilities) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::GetFaxBlockListCapabilities");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetFaxBlockListCapabilities(pCapabilities));
}

HRESULT CFaxCapabilities::GetBlockedStatusDisplay(DisplayTable& table) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::GetBlockedStatusDisplay");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetBlockedStatusDisplay(table));
}

HRESULT CFaxCapabilities::HasJunkFaxBlockerFeature(bool* pbHas) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::HasJunkFaxBlockerFeature");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->HasJunkFaxBlockerFeature(pbHas));
}

HRESULT CFaxCapabilities::HasDistinctiveRingFeature(bool* pbHas) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::HasDistinctiveRingFeature");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->HasDistinctiveRingFeature(pbHas));
}

HRESULT CFaxCapabilities::HasAdditionalPhoneLineFeature(bool* pbHas) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::HasAdditionalPhoneLineFeature");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->HasAdditionalPhoneLineFeature(pbHas));
}

HRESULT CFaxCapabilities::HasSetupCompleteFeature(bool* pbHas) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::HasSetupCompleteFeature");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->HasSetupCompleteFeature(pbHas));
}

HRESULT CFaxCapabilities::HasTALVEXDefaultFeature(bool* pbHas) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::HasTALVEXDefaultFeature");
  // The adaptor answers this from its consumable-config helper, not from the fax-config-cap helper
  // that serves HasSetupCompleteFeature and others.
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->HasTALVEXDefaultFeature(pbHas));
}

HRESULT CFaxCapabilities::GetDistinctiveRingDisplayPatterns(DisplayTable& table) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::GetDistinctiveRingDisplayPatterns");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetDistinctiveRingDisplayPatterns(table));
}

HRESULT CFaxCapabilities::GetActivityLogResultCodeDisplay(DisplayTable& table) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::GetActivityLogResultCodeDisplay");
  // This table comes from the activity log's cap helper; the adaptor has a second, similarly named
  // one, GetResultCodeDisplayPatterns, that is read through the log's dyn helper.
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetActivityLogResultCodeDisplay(table));
}

HRESULT CFaxCapabilities::GetFaxLogCapabilities(FaxLogCapabilities* pCapabilities) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::GetFaxLogCapabilities");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetFaxLogCapabilities(pCapabilities));
}

HRESULT CFaxCapabilities::HasPCBasedFaxArchiveFeature(bool* pbHas) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::HasPCBasedFaxArchiveFeature");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->HasPCBasedFaxArchiveFeature(pbHas));
}

HRESULT CFaxCapabilities::HasLaserFaxArchiveFeature(bool* pbHas) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::HasLaserFaxArchiveFeature");
  // No document is read for this: the adaptor answers with a flag it set while registering its
  // resources, so the adaptor must have been initialised too, not just this object.
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->HasLaserFaxArchiveFeature(pbHas));
}

HRESULT CFaxCapabilities::GetFaxUploadCapabilities(FaxUploadCapabilities* pCapabilities) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::GetFaxUploadCapabilities");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetFaxUploadCapabilities(pCapabilities));
}

HRESULT CFaxCapabilities::GetFaxPhoneBookCapabilities(FaxPhoneBookCapabilities* pCapabilities) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::GetFaxPhoneBookCapabilities");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetFaxPhoneBookCapabilities(pCapabilities));
}

HRESULT CFaxCapabilities::GetSystemAutoPrintDisplayPatterns(DisplayTable& table) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::GetSystemAutoPrintDisplayPatterns");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetSystemAutoPrintDisplayPatterns(table));
}

HRESULT CFaxCapabilities::IsFaxFromComputerEnabled(bool* pbEnabled) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::IsFaxFromComputerEnabled");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->IsFaxFromComputerEnabled(pbEnabled));
}

HRESULT CFaxCapabilities::HasDefaultTraySupportFeature(bool* pbHas) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::HasDefaultTraySupportFeature");
  // Three separate calls describe the tray: whether the feature exists, the display table and the
  // list of values. None of them consults the others, so a caller wanting to pass over devices
  // without it asks here first.
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->HasDefaultTraySupportFeature(pbHas));
}

HRESULT CFaxCapabilities::GetDefaultTrayDisplayPatterns(DisplayTable& table) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::GetDefaultTrayDisplayPatterns");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetDefaultTrayDisplayPatterns(table));
}

HRESULT CFaxCapabilities::GetDefaultTraySupported(std::vector<DWORD>* pTrays) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::GetDefaultTraySupported");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetDefaultTraySupported(pTrays));
}

HRESULT CFaxCapabilities::IsVedraAddressBookSupported(bool* pbSupported) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCapabilities::IsVedraAddressBookSupported");
  // The adaptor looks through the discovery tree for this, and writes the answer only when the
  // tree has an interface entry to test; a caller should start with false.
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->IsVedraAddressBookSupported(pbSupported));
}

}  // namespace ZuDeviceModel
