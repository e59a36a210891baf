/*
 * Turns a record of upload settings into a new FaxUploadDyn document. The public method supplies
 * the document type, the log texts and a lambda that fills the root element, and leaves the other
 * steps to BuildHelperPayload. Nothing is kept between calls.
 */
#include "faxmapping/helpers/FaxUploadDataAdaptorHelper.h"

#include <string>

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxmapping/faxenums/EnableDisableEnumHelper.h"
#include "faxmapping/helpers/DataAdaptorHelper.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VEDRA_Fax);

namespace ZuDeviceModel {
namespace {

// The helper holds the value between the two calls, so SetValue has to come before GetToken. The
// text starts empty and is returned as GetToken leaves it.
std::u16string EnableDisableToken(DWORD nValue) {
  ZuFaxEnums::CEnableDisableEnumHelper helper;
  helper.SetValue(nValue);
  std::u16string wsToken;
  helper.GetToken(wsToken);
  return wsToken;
}

}  // namespace

CFaxUploadDataAdaptorHelper::CFaxUploadDataAdaptorHelper() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxUploadDataAdaptorHelper::CFaxUploadDataAdaptorHelper");
}

CFaxUploadDataAdaptorHelper::~CFaxUploadDataAdaptorHelper() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxUploadDataAdaptorHelper::~CFaxUploadDataAdaptorHelper");
}

HRESULT CFaxUploadDataAdaptorHelper::GetFaxUploadPayload(IXmlDocumentFactory* pFactory,
                                                         const FaxUploadPayload& payload, IXmlDocument** ppDocument) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxUploadDataAdaptorHelper::GetFaxUploadPayload");
  static const PayloadReport report = MakePayloadReport(u"CFaxUploadDataAdaptorHelper::GetFaxUploadPayload");
  return zuLog.SetResult(BuildHelperPayload(
      pFactory, Resources::VedraFaxUploadDyn.TypeName(), report, ppDocument, &ZuFaxXml::CZuFaxXml::FaxUploadDyn,
      [&payload](ZuFaxXml::fu::CFaxUploadDyn& root) {
        auto config = TakeOrAppend(root.FaxUploadConfig);
        // This element and Hostname are written on every call, so the caller fills both even when
        // only one changed. With FeatureFaxUpload 1 and IncludeBackupPrint false, the element
        // holds "enabled" and BackupPrint is left out whatever its value.
        config.FeatureFaxUpload.append().SetTextValue(EnableDisableToken(payload.FeatureFaxUpload));
        config.Hostname.append().SetTextValue(payload.Hostname);
        if (payload.IncludeBackupPrint)
          config.BackupPrint.append().SetTextValue(EnableDisableToken(payload.BackupPrint));
      }));
}

}  // namespace ZuDeviceModel
