/*
 * Collects the limits of the fax phone book from the FaxPhoneBookCap document into one record. The
 * accessors descend from the root to the entry capability and from there to the group capability,
 * throwing when a step is missing. The reader takes the entry limits first and the group limit
 * after them, because what it does about a missing group capability depends on whether an entry
 * limit has already been found.
 */
#include "faxmapping/helpers/FaxDataAdaptorFaxPhoneBookCapHelper.h"

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxmapping/helpers/DataAdaptorHelper.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VEDRA_Fax);

namespace ZuDeviceModel {

CFaxDataAdaptorFaxPhoneBookCapHelper::CFaxDataAdaptorFaxPhoneBookCapHelper(IXmlDocumentCache* pCache)
    : m_pIXmlDocumentCache(pCache) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxPhoneBookCapHelper::CFaxDataAdaptorFaxPhoneBookCapHelper");
  if (m_pIXmlDocumentCache) m_pIXmlDocumentCache->AddRef();
}

CFaxDataAdaptorFaxPhoneBookCapHelper::~CFaxDataAdaptorFaxPhoneBookCapHelper() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxPhoneBookCapHelper::~CFaxDataAdaptorFaxPhoneBookCapHelper");
  if (m_pIXmlDocumentCache) m_pIXmlDocumentCache->Dispose();
}

ZuFaxXml::fpbcap::CFaxPhoneBookEntryCap CFaxDataAdaptorFaxPhoneBookCapHelper::AccessFaxPhoneBookEntryCap(
    const ZuFaxXml::CZuFaxXml& document) {
  if (document.IsNull()) throw CXmlNotAccessibleException("ZuFaxXml:: Missing FaxPhoneBookCap");
  auto root = RequireElement(document.FaxPhoneBookCap, "ZuFaxXml::fpbcap::CFaxPhoneBookCap");
  return RequireElement(root.FaxPhoneBookEntryCap, "ZuFaxXml::fpbcap::CFaxPhoneBookEntryCap");
}

// Goes through the entry accessor, so a missing root or entry capability throws from there before
// the group element is looked at.
ZuFaxXml::fpbcap::CFaxPhoneBookGroupEntryCap CFaxDataAdaptorFaxPhoneBookCapHelper::AccessFaxPhoneBookGroupEntryCap(
    const ZuFaxXml::CZuFaxXml& document) {
  return RequireElement(AccessFaxPhoneBookEntryCap(document).FaxPhoneBookGroupEntryCap,
                        "ZuFaxXml::fpbcap::CFaxPhoneBookGroupEntryCap");
}

HRESULT CFaxDataAdaptorFaxPhoneBookCapHelper::GetFaxPhoneBookCapabilities(FaxPhoneBookCapabilities* pCapabilities) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxPhoneBookCapHelper::GetFaxPhoneBookCapabilities");
  if (!pCapabilities) return zuLog.SetResult(E_INVALIDARG);
  // Built once, on the first call, and shared by later ones. Being static, it can be used inside
  // the reading lambda without a capture.
  static const HelperReport report = [] {
    // The cache's lines carry the name of the operation this one grew from.
    HelperReport r =
        ReaderReport(u"CFaxDataAdaptorFaxPhoneBookCapHelper::GetPhoneBookMaxEntries ", u"FaxPhoneBookEntryCap");
    r.wsOperation = u"CFaxDataAdaptorFaxPhoneBookCapHelper::GetFaxPhoneBookCapabilities";
    r.wsNotSupplied = u"CFaxDataAdaptorFaxPhoneBookCapHelper::GetFaxPhoneBookCapabilities : E_SM_INFORMATIONNOTSUPPLIED";
    return r;
  }();
  FaxPhoneBookCapabilities& caps = *pCapabilities;
  // Cleared before the read, so a true left in the caller's record does not survive a document
  // that cannot be fetched. The numeric limits are not reset.
  caps.GroupEntriesSupported = false;
  return zuLog.SetResult(ReadHelperDocument(
      m_pIXmlDocumentCache, Resources::VedraFaxPhoneBookCap.TypeName(), report,
      [&caps](ZuFaxXml::CZuFaxXml& document, HRESULT& hr) {
        auto entry = AccessFaxPhoneBookEntryCap(document);
        // Each limit stands alone, and one is enough for success. With only a NameSupport of
        // length 30, MaxNameLength becomes 30, the other limits keep the caller's values and hr is
        // S_OK.
        if (entry.FaxPhoneBookNumberOfEntries.exists()) {
          // Only the upper bound of the range is taken; a lower bound is not reported.
          caps.MaxEntries = static_cast<DWORD>(RangeValue(entry.FaxPhoneBookNumberOfEntries.first().max.GetValue()));
          hr = S_OK;
        }
        if (entry.NameSupport.exists()) {
          caps.MaxNameLength = static_cast<DWORD>(entry.NameSupport.first().length.GetIntValue());
          hr = S_OK;
        }
        if (entry.PhoneNumberSupport.exists()) {
          caps.MaxPhoneNumberLength = static_cast<DWORD>(entry.PhoneNumberSupport.first().length.GetIntValue());
          hr = S_OK;
        }
        caps.GroupEntriesSupported = true;
        ZuFaxXml::fpbcap::CFaxPhoneBookGroupEntryCap group;
        // Only the missing-element exception is caught. If no entry limit was found it is passed
        // on to ReadHelperDocument; after at least one, it becomes a log line and the call still
        // succeeds.
        try {
          group = AccessFaxPhoneBookGroupEntryCap(document);
        } catch (const CXmlNotAccessibleException&) {
          // Without group entries the entry limits still stand.
          if (hr != S_OK) throw;
          LogHelperLine(ZuLogging::kLogError, report.wsNotSupplied);
          caps.GroupEntriesSupported = false;
          return;
        }
        if (group.FaxPhoneBookGroupNumberOfEntries.exists()) {
          caps.MaxGroupEntries =
              static_cast<DWORD>(RangeValue(group.FaxPhoneBookGroupNumberOfEntries.first().max.GetValue()));
          hr = S_OK;
        } else {
          // A group capability without its entry count is treated as no group support.
          // MaxGroupEntries keeps the caller's value, and hr stays as the entry limits left it.
          caps.GroupEntriesSupported = false;
        }
      }));
}

}  // namespace ZuDeviceModel
