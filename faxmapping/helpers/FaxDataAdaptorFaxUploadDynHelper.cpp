/*
 * Copies the upload settings that the device's document holds into the caller's record.
 * GetFaxUploadInfoFromDevice passes ReadHelperDocument a callback, which narrows the document to
 * its config element through AccessFaxUploadDynConfig and then tests the elements one by one. The
 * object holds a reference on the cache from construction to destruction.
 */
#include "faxmapping/helpers/FaxDataAdaptorFaxUploadDynHelper.h"

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxmapping/faxenums/EnableDisableEnumHelper.h"
#include "faxmapping/helpers/DataAdaptorHelper.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VEDRA_Fax);

namespace ZuDeviceModel {

namespace {
constexpr DWORD kEnabled = 1;
}  // namespace

CFaxDataAdaptorFaxUploadDynHelper::CFaxDataAdaptorFaxUploadDynHelper(IXmlDocumentCache* pCache)
    : m_pIXmlDocumentCache(pCache) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxUploadDynHelper::CFaxDataAdaptorFaxUploadDynHelper");
  // Balanced by the Dispose in the destructor. Copying is deleted in the class, since a copied
  // pointer would be released without a reference of its own.
  if (m_pIXmlDocumentCache) m_pIXmlDocumentCache->AddRef();
}

CFaxDataAdaptorFaxUploadDynHelper::~CFaxDataAdaptorFaxUploadDynHelper() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxUploadDynHelper::~CFaxDataAdaptorFaxUploadDynHelper");
  if (m_pIXmlDocumentCache) m_pIXmlDocumentCache->Dispose();
}

ZuFaxXml::fu::CFaxUploadConfig CFaxDataAdaptorFaxUploadDynHelper::AccessFaxUploadDynConfig(
    const ZuFaxXml::CZuFaxXml& document) {
  if (document.IsNull()) throw CXmlNotAccessibleException("ZuFaxXml:: Missing FaxUploadDyn");
  auto root = RequireElement(document.FaxUploadDyn, "ZuFaxXml:: Missing FaxUploadDyn");
  return RequireElement(root.FaxUploadConfig, "ZuFaxXml::fu::FaxUploadConfig");
}

HRESULT CFaxDataAdaptorFaxUploadDynHelper::GetFaxUploadInfoFromDevice(FaxUploadInfo* pInfo) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxUploadDynHelper::GetFaxUploadInfoFromDevice");
  if (!pInfo) return zuLog.SetResult(E_INVALIDARG);
  // Built on the first call and shared by later ones, so it must hold nothing that depends on a
  // single call.
  static const HelperReport report = [] {
    HelperReport r = ReaderReport(u"CFaxDataAdaptorFaxUploadDynHelper::GetFaxUploadSettingsFromDevice", u"");
    r.wsUnable = u"CFaxDataAdaptorFaxUploadDynHelper::GetFaxUploadSettingsFromDevice: Unable to access "
                 u"FaxUploadSettings resource";
    r.wsOperation = u"CFaxDataAdaptorFaxUploadDynHelper::GetFaxUploadInfoFromDevice";
    return r;
  }();
  FaxUploadInfo& info = *pInfo;
  return zuLog.SetResult(ReadHelperDocument(
      m_pIXmlDocumentCache, Resources::VedraFaxUploadDyn.TypeName(), report,
      [&info](ZuFaxXml::CZuFaxXml& document, HRESULT& hr) {
        // This may throw, and it runs before the first assignment, so a document without the
        // config element leaves the record untouched.
        auto config = AccessFaxUploadDynConfig(document);
        // The three tests are independent, and each sets hr itself. With Hostname alone present
        // the result is S_OK and the other two fields stay as they were; with none present hr
        // keeps the value it came in with.
        if (config.Hostname.exists()) {
          info.Hostname = config.Hostname.first().GetValue();
          hr = S_OK;
        }
        if (config.FeatureFaxUpload.exists()) {
          info.FeatureFaxUpload =
              LookupEnumValue<ZuFaxEnums::CEnableDisableEnumHelper>(config.FeatureFaxUpload.first().GetValue());
          hr = S_OK;
        }
        if (config.BackupPrint.exists()) {
          const DWORD nValue =
              LookupEnumValue<ZuFaxEnums::CEnableDisableEnumHelper>(config.BackupPrint.first().GetValue());
          info.BackupPrint = nValue ? nValue : kEnabled;
          hr = S_OK;
        }
      }));
}

}  // namespace ZuDeviceModel
