/*
 * Fills a record with the device's fax upload limits and features from the FaxUploadCap document.
 * The accessor reaches FaxUploadConfigSupport or throws, and the reader then takes the host name
 * length and the backup print feature from it. Either of these is enough for a successful result.
 */
#include "faxmapping/helpers/FaxDataAdaptorFaxUploadCapHelper.h"

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxmapping/helpers/DataAdaptorHelper.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VEDRA_Fax);

namespace ZuDeviceModel {

CFaxDataAdaptorFaxUploadCapHelper::CFaxDataAdaptorFaxUploadCapHelper(IXmlDocumentCache* pCache)
    : m_pIXmlDocumentCache(pCache) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxUploadCapHelper::CFaxDataAdaptorFaxUploadCapHelper");
  if (m_pIXmlDocumentCache) m_pIXmlDocumentCache->AddRef();
}

CFaxDataAdaptorFaxUploadCapHelper::~CFaxDataAdaptorFaxUploadCapHelper() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxUploadCapHelper::~CFaxDataAdaptorFaxUploadCapHelper");
  if (m_pIXmlDocumentCache) m_pIXmlDocumentCache->Dispose();
}

ZuFaxXml::fucap::CFaxUploadConfigSupport CFaxDataAdaptorFaxUploadCapHelper::AccessFaxUploadCapConfigSupport(
    const ZuFaxXml::CZuFaxXml& document) {
  if (document.IsNull()) throw CXmlNotAccessibleException("ZuFaxXml:: Missing FaxUploadCap");
  auto root = RequireElement(document.FaxUploadCap, "ZuFaxXml:: Missing FaxUploadCap");
  return RequireElement(root.FaxUploadConfigSupport, "ZuFaxXml::fucap::CFaxUploadConfigSupport");
}

HRESULT CFaxDataAdaptorFaxUploadCapHelper::GetFaxUploadCapabilities(FaxUploadCapabilities* pCapabilities) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxUploadCapHelper::GetFaxUploadCapabilities");
  if (!pCapabilities) return zuLog.SetResult(E_INVALIDARG);
  // Initialised on the first call and reused afterwards; the names set below replace those
  // ReaderReport derived from its arguments.
  static const HelperReport report = [] {
    // The cache lines carry the name of the operation this one grew from.
    HelperReport r = ReaderReport(u"CFaxDataAdaptorFaxUploadCapHelper::GetUploadMaxEntries ", u"faxUploadCap");
    r.wsOperation = u"CFaxDataAdaptorFaxUploadCapHelper::GetFaxUploadCapabilities";
    r.wsNotSupplied = u"CFaxDataAdaptorFaxUploadCapHelper::GetFaxUploadCapabilities : E_SM_INFORMATIONNOTSUPPLIED";
    return r;
  }();
  FaxUploadCapabilities& caps = *pCapabilities;
  return zuLog.SetResult(ReadHelperDocument(
      m_pIXmlDocumentCache, Resources::VedraFaxUploadCap.TypeName(), report,
      [&caps](ZuFaxXml::CZuFaxXml& document, HRESULT& hr) {
        // Throws before the record is written to, so without the container the caller's values all
        // stay.
        auto support = AccessFaxUploadCapConfigSupport(document);
        // Without the element MaxHostnameLength keeps the caller's value, so it means something
        // only if the caller initialised it.
        if (support.Hostname.exists()) {
          caps.MaxHostnameLength = static_cast<DWORD>(support.Hostname.first().length.GetIntValue());
          hr = S_OK;
        }
        // Assigned in both cases, unlike the length above, so an absent element overwrites an
        // earlier true with false.
        caps.BackupPrintSupported = support.FaxBackupPrintSupport.exists();
        if (caps.BackupPrintSupported) hr = S_OK;
        // Depends on the container alone. If it holds neither Hostname nor FaxBackupPrintSupport,
        // this is still set to true while hr keeps its incoming value, so the flag and the result
        // code have to be read separately.
        caps.UploadConfigSupported = true;
      }));
}

}  // namespace ZuDeviceModel
