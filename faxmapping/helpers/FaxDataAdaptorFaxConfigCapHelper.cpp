/*
 * Answers questions about the device's fax configuration limits and features from the FaxConfigCap
 * document. The length, ring and presence queries are thin wrappers that name themselves for the
 * log and leave the null check, the read and the conversion to a shared reader. ReadCap joins
 * those readers to ReadHelperDocument, and the container accessors start from AccessRoot. A
 * reader's lambda signals success by setting hr to S_OK and otherwise leaves it alone. The
 * display-table methods bypass the document altogether.
 */
#include "faxmapping/helpers/FaxDataAdaptorFaxConfigCapHelper.h"

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxmapping/faxenums/FaxDefaultTraySupportEnumHelper.h"
#include "faxmapping/faxenums/FaxReceiveForwardEnumHelper.h"
#include "faxmapping/faxenums/FaxSystemAutoPrintHelper.h"
#include "faxmapping/faxenums/ReceiveDistinctiveRingEnumHelper.h"
#include "faxmapping/helpers/DataAdaptorHelper.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VEDRA_Fax);

namespace ZuDeviceModel {
namespace {

using Cap = CFaxDataAdaptorFaxConfigCapHelper;

// The "Unable to access" line has always carried the class name with an s.
HelperReport CapReport(const char16_t* pszOperation) {
  // Adds the class name itself, so callers pass the bare method name, such as GetMinPickupRings.
  HelperReport report = ReaderReport(std::u16string(u"CFaxDataAdaptorFaxConfigCapHelper::") + pszOperation, u"FaxCaps");
  report.wsUnable = std::u16string(u"CFaxDataAdaptorFaxConfigCapsHelper::") + pszOperation +
                    u": Unable to access FaxCaps resource";
  return report;
}

// Common path for the document reads here. fill gets the document and an hr that it must set to
// S_OK itself once it has an answer.
template <class Fill>
HRESULT ReadCap(IXmlDocumentCache* pCache, const char16_t* pszOperation, Fill&& fill) {
  // The report is built per call because its texts depend on pszOperation; a static one inside
  // this template could be shared by different operations with the same Fill type.
  return ReadHelperDocument(pCache, Resources::VedraFaxConfigCap.TypeName(), CapReport(pszOperation),
                            std::forward<Fill>(fill));
}

// Start of the container accessors; throws CXmlNotAccessibleException for a null document or a
// missing root, which ends the read before the lambda has written any output.
ZuFaxXml::faxcfgcap::CFaxConfigCap AccessRoot(const ZuFaxXml::CZuFaxXml& document) {
  if (document.IsNull()) throw CXmlNotAccessibleException("ZuFaxXml:: Missing FaxConfigCap");
  return RequireElement(document.FaxConfigCap, "ZuFaxXml::faxcfgcap::CFaxConfigCap");
}

// A length limit: the `length` attribute of a vedra:UIAttributeString element.
template <class Container, class Member>
HRESULT ReadLength(IXmlDocumentCache* pCache, const char16_t* pszOperation,
                   Container (*access)(const ZuFaxXml::CZuFaxXml&), Member Container::*member, DWORD* pnOut) {
  // Refused before the device is asked; the wrapper still passes the code through SetResult.
  if (!pnOut) return E_POINTER;
  return ReadCap(pCache, pszOperation, [&](ZuFaxXml::CZuFaxXml& document, HRESULT& hr) {
    // Throws if the root or the container is missing, whereas a missing element below only
    // returns.
    auto container = access(document);
    // Leaves both *pnOut and hr as they were: a device without this limit gives no value, rather
    // than a length of 0.
    if (!(container.*member).exists()) return;
    *pnOut = static_cast<DWORD>((container.*member).first().length.GetIntValue());
    hr = S_OK;
  });
}

// One end of the rings range, converted as wcstol does.
HRESULT ReadRings(IXmlDocumentCache* pCache, const char16_t* pszOperation, bool bMax, DWORD* pnOut) {
  if (!pnOut) return E_POINTER;
  return ReadCap(pCache, pszOperation, [&](ZuFaxXml::CZuFaxXml& document, HRESULT& hr) {
    auto receive = Cap::AccessFaxConfigCapReceive(document);
    if (!receive.ReceiveRingsToAnswerSupport.exists()) return;
    // Both ends sit in this one element. With min 2 and max 6, GetMinPickupRings yields 2 and
    // GetMaxPickupRings 6, chosen by bMax.
    auto range = receive.ReceiveRingsToAnswerSupport.first();
    *pnOut = static_cast<DWORD>(RangeValue(bMax ? range.max.GetValue() : range.min.GetValue()));
    hr = S_OK;
  });
}

// Presence of an element in a container reached through its access operation.
template <class Container, class Member>
HRESULT ReadPresence(IXmlDocumentCache* pCache, const char16_t* pszOperation,
                     Container (*access)(const ZuFaxXml::CZuFaxXml&), Member Container::*member, bool* pbOut) {
  if (!pbOut) return E_POINTER;
  return ReadCap(pCache, pszOperation, [&](ZuFaxXml::CZuFaxXml& document, HRESULT& hr) {
    // May throw, and it runs before *pbOut is written: without the container the caller's flag
    // keeps its old value.
    auto container = access(document);
    *pbOut = false;
    *pbOut = (container.*member).exists();
    // Success whether or not the element exists, since absence is the answer false. In ReadLength,
    // by contrast, an absent element is no answer.
    hr = S_OK;
  });
}

// Presence in faxcfgcap:SystemSettingsCap walked from the root: a missing root is not logged.
template <class Member>
HRESULT ReadSystemPresence(IXmlDocumentCache* pCache, const char16_t* pszOperation,
                           Member ZuFaxXml::faxcfgcap::CSystemSettingsCap::*member, bool* pbOut) {
  // Unlike in ReadPresence, the flag is cleared as soon as the pointer is known to be non-null, so
  // it reads false after a failed read as well.
  if (!pbOut) return E_POINTER;
  *pbOut = false;
  return ReadCap(pCache, pszOperation, [&](ZuFaxXml::CZuFaxXml& document, HRESULT& hr) {
    // Returns without throwing, so hr keeps its incoming value; AccessRoot would throw at this
    // point.
    if (document.IsNull() || !document.FaxConfigCap.exists()) return;
    // Past the root the usual rule holds: a missing SystemSettingsCap throws.
    auto system = RequireElement(document.FaxConfigCap.first().SystemSettingsCap,
                                 "ZuFaxXml::faxcfgcap::CSystemSettingsCap");
    *pbOut = (system.*member).exists();
    hr = S_OK;
  });
}

}  // namespace

CFaxDataAdaptorFaxConfigCapHelper::CFaxDataAdaptorFaxConfigCapHelper(IXmlDocumentCache* pCache)
    : m_pIXmlDocumentCache(pCache) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxConfigCapHelper::CFaxDataAdaptorFaxConfigCapHelper");
  if (m_pIXmlDocumentCache) m_pIXmlDocumentCache->AddRef();
}

CFaxDataAdaptorFaxConfigCapHelper::~CFaxDataAdaptorFaxConfigCapHelper() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxConfigCapHelper::~CFaxDataAdaptorFaxConfigCapHelper");
  // Balances the AddRef of the constructor; a null cache was never referenced and is skipped.
  if (m_pIXmlDocumentCache) m_pIXmlDocumentCache->Dispose();
}

ZuFaxXml::faxcfgcap::CReceiveSettingsCap CFaxDataAdaptorFaxConfigCapHelper::AccessFaxConfigCapReceive(
    const ZuFaxXml::CZuFaxXml& document) {
  // Two steps that can each throw, first the root and then ReceiveSettingsCap. The signature must
  // stay that of the access parameter above, because the presence queries pass this accessor as a
  // function pointer.
  return RequireElement(AccessRoot(document).ReceiveSettingsCap, "ZuFaxXml::faxcfgcap::CReceiveSettingsCap");
}

ZuFaxXml::faxcfgcap::CSendSettingsCap CFaxDataAdaptorFaxConfigCapHelper::AccessFaxConfigCapSendSettings(
    const ZuFaxXml::CZuFaxXml& document) {
  return RequireElement(AccessRoot(document).SendSettingsCap, "ZuFaxXml::faxcfgcap::CSendSettingsCap");
}

ZuFaxXml::faxcfgcap::CSystemSettingsCap CFaxDataAdaptorFaxConfigCapHelper::AccessFaxConfigCapSystemSettings(
    const ZuFaxXml::CZuFaxXml& document) {
  // Serves the two system length limits; the system feature flags go through ReadSystemPresence,
  // which handles a missing root quietly.
  return RequireElement(AccessRoot(document).SystemSettingsCap, "ZuFaxXml::faxcfgcap::CSystemSettingsCap");
}

HRESULT CFaxDataAdaptorFaxConfigCapHelper::GetMaxCompanyNameLength(DWORD* pnLength) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxConfigCapHelper::GetMaxCompanyNameLength");
  // The reader takes the container's accessor and a pointer to the member wanted, so another
  // length limit needs only a new wrapper.
  return zuLog.SetResult(ReadLength(m_pIXmlDocumentCache, u"GetMaxCompanyNameLength", &AccessFaxConfigCapSystemSettings,
                                    &ZuFaxXml::faxcfgcap::CSystemSettingsCap::SystemCompanyNameSupport, pnLength));
}

HRESULT CFaxDataAdaptorFaxConfigCapHelper::GetMaxFaxNumberLength(DWORD* pnLength) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxConfigCapHelper::GetMaxFaxNumberLength");
  return zuLog.SetResult(ReadLength(m_pIXmlDocumentCache, u"GetMaxFaxNumberLength", &AccessFaxConfigCapSystemSettings,
                                    &ZuFaxXml::faxcfgcap::CSystemSettingsCap::SystemPhoneNumberSupport, pnLength));
}

HRESULT CFaxDataAdaptorFaxConfigCapHelper::GetMaxFaxNumberPrefixLength(DWORD* pnLength) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxConfigCapHelper::GetMaxFaxNumberPrefixLength");
  // Reads the length of the same SendNumberPrefixSupport element whose presence
  // HasFaxNumberPrefixFeature reports; without it this call gives no value, while that one
  // succeeds with false.
  return zuLog.SetResult(ReadLength(m_pIXmlDocumentCache, u"GetMaxFaxNumberPrefixLength",
                                    &AccessFaxConfigCapSendSettings,
                                    &ZuFaxXml::faxcfgcap::CSendSettingsCap::SendNumberPrefixSupport, pnLength));
}

HRESULT CFaxDataAdaptorFaxConfigCapHelper::GetMinPickupRings(DWORD* pnRings) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxConfigCapHelper::GetMinPickupRings");
  return zuLog.SetResult(ReadRings(m_pIXmlDocumentCache, u"GetMinPickupRings", false, pnRings));
}

HRESULT CFaxDataAdaptorFaxConfigCapHelper::GetMaxPickupRings(DWORD* pnRings) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxConfigCapHelper::GetMaxPickupRings");
  return zuLog.SetResult(ReadRings(m_pIXmlDocumentCache, u"GetMaxPickupRings", true, pnRings));
}

HRESULT CFaxDataAdaptorFaxConfigCapHelper::HasDetectDialToneFeature(bool* pbHas) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxConfigCapHelper::HasDetectDialToneFeature");
  return zuLog.SetResult(ReadPresence(m_pIXmlDocumentCache, u"HasDetectDialToneFeature", &AccessFaxConfigCapReceive,
                                      &ZuFaxXml::faxcfgcap::CReceiveSettingsCap::DetectDialToneSupport, pbHas));
}

HRESULT CFaxDataAdaptorFaxConfigCapHelper::HasDistinctiveRingFeature(bool* pbHas) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxConfigCapHelper::HasDistinctiveRingFeature");
  return zuLog.SetResult(ReadPresence(m_pIXmlDocumentCache, u"HasDistinctiveRingFeature", &AccessFaxConfigCapReceive,
                                      &ZuFaxXml::faxcfgcap::CReceiveSettingsCap::ReceiveDistinctiveRingSupport, pbHas));
}

HRESULT CFaxDataAdaptorFaxConfigCapHelper::HasJunkFaxBlockerFeature(bool* pbHas) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxConfigCapHelper::HasJunkFaxBlockerFeature");
  return zuLog.SetResult(ReadPresence(m_pIXmlDocumentCache, u"HasJunkFaxBlockerFeature", &AccessFaxConfigCapReceive,
                                      &ZuFaxXml::faxcfgcap::CReceiveSettingsCap::ReceiveBlockJunkFaxesSupport, pbHas));
}

HRESULT CFaxDataAdaptorFaxConfigCapHelper::HasDefaultTraySupportFeature(bool* pbHas) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxConfigCapHelper::HasDefaultTraySupportFeature");
  // Only tells that DefaultTraySupport exists; the trays themselves come from
  // GetDefaultTraySelectionsEnum, which finds none if the element holds no InputBin.
  return zuLog.SetResult(ReadPresence(m_pIXmlDocumentCache, u"HasDefaultTraySupportFeature", &AccessFaxConfigCapReceive,
                                      &ZuFaxXml::faxcfgcap::CReceiveSettingsCap::DefaultTraySupport, pbHas));
}

HRESULT CFaxDataAdaptorFaxConfigCapHelper::HasFaxNumberPrefixFeature(bool* pbHas) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxConfigCapHelper::HasFaxNumberPrefixFeature");
  return zuLog.SetResult(ReadPresence(m_pIXmlDocumentCache, u"HasFaxNumberPrefixFeature", &AccessFaxConfigCapSendSettings,
                                      &ZuFaxXml::faxcfgcap::CSendSettingsCap::SendNumberPrefixSupport, pbHas));
}

HRESULT CFaxDataAdaptorFaxConfigCapHelper::HasAdditionalPhoneLineFeature(bool* pbHas) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxConfigCapHelper::HasAdditionalPhoneLineFeature");
  // Goes through ReadSystemPresence, so the flag is set to false first and a document without the
  // root is not logged.
  return zuLog.SetResult(ReadSystemPresence(m_pIXmlDocumentCache, u"HasAdditionalPhoneLineFeature",
                                            &ZuFaxXml::faxcfgcap::CSystemSettingsCap::AdditionalPhoneLineSupport, pbHas));
}

HRESULT CFaxDataAdaptorFaxConfigCapHelper::HasSetupCompleteFeature(bool* pbHas) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxConfigCapHelper::HasSetupCompleteFeature");
  return zuLog.SetResult(ReadSystemPresence(m_pIXmlDocumentCache, u"HasSetupCompleteFeature",
                                            &ZuFaxXml::faxcfgcap::CSystemSettingsCap::SystemSetupCompleteSupport, pbHas));
}

HRESULT CFaxDataAdaptorFaxConfigCapHelper::GetDefaultTraySelectionsEnum(std::vector<DWORD>* pTrays) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxConfigCapHelper::GetDefaultTraySelectionsEnum");
  if (!pTrays) return zuLog.SetResult(E_POINTER);
  return zuLog.SetResult(ReadCap(m_pIXmlDocumentCache, u"GetDefaultTraySelectionsEnum",
                                 [&](ZuFaxXml::CZuFaxXml& document, HRESULT& hr) {
                                   auto receive = AccessFaxConfigCapReceive(document);
                                   // Set before looking for DefaultTraySupport: a device without
                                   // it succeeds and adds no trays.
                                   hr = S_OK;
                                   if (!receive.DefaultTraySupport.exists()) return;
                                   ZuFaxEnums::CFaxDefaultTraySupportEnumHelper trays;
                                   for (const auto& bin : receive.DefaultTraySupport.first().InputBin.all()) {
                                     // Starts at 0 for each bin, so the value of the previous bin
                                     // cannot carry over.
                                     DWORD nValue = 0;
                                     trays.GetValueFromToken(bin.GetValue(), &nValue);
                                     // One value is added per InputBin, in document order and with
                                     // repeats kept.
                                     pTrays->push_back(nValue);
                                   }
                                 }));
}

HRESULT CFaxDataAdaptorFaxConfigCapHelper::GetDefaultTrayDisplayPatterns(ZuFaxEnums::EnumTable& table) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxConfigCapHelper::GetDefaultTrayDisplayPatterns");
  // The same enum helper translates the bins in GetDefaultTraySelectionsEnum, so values and texts
  // stay in step.
  return zuLog.SetResult(FillDisplayTable<ZuFaxEnums::CFaxDefaultTraySupportEnumHelper>(table));
}

HRESULT CFaxDataAdaptorFaxConfigCapHelper::GetDistinctiveRingDisplayPatterns(ZuFaxEnums::EnumTable& table) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxConfigCapHelper::GetDistinctiveRingDisplayPatterns");
  return zuLog.SetResult(FillDisplayTable<ZuFaxEnums::CReceiveDistinctiveRingEnumHelper>(table));
}

HRESULT CFaxDataAdaptorFaxConfigCapHelper::GetFaxRecieveForwardDisplay(ZuFaxEnums::EnumTable& table) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxConfigCapHelper::GetFaxRecieveForwardDisplay");
  return zuLog.SetResult(FillDisplayTable<ZuFaxEnums::CFaxReceiveForwardEnumHelper>(table));
}

HRESULT CFaxDataAdaptorFaxConfigCapHelper::GetSystemAutoPrintDisplay(ZuFaxEnums::EnumTable& table) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxConfigCapHelper::GetSystemAutoPrintDisplay");
  // Like the other table methods, it uses neither the cache nor a report; the rows go into the
  // caller's table.
  return zuLog.SetResult(FillDisplayTable<ZuFaxEnums::CFaxSystemAutoPrintHelper>(table));
}

}  // namespace ZuDeviceModel
