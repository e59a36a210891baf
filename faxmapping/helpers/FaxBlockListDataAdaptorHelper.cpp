/*
 * Builds a new FaxBlockListDyn document that holds a single number to block. The shared payload
 * steps create the document and handle failures; the callable here only adds the number under the
 * root.
 */
#include "faxmapping/helpers/FaxBlockListDataAdaptorHelper.h"

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxmapping/helpers/DataAdaptorHelper.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VEDRA_Fax);

namespace ZuDeviceModel {

CFaxBlockListDataAdaptorHelper::CFaxBlockListDataAdaptorHelper() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxBlockListDataAdaptorHelper::CFaxBlockListDataAdaptorHelper");
}

CFaxBlockListDataAdaptorHelper::~CFaxBlockListDataAdaptorHelper() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxBlockListDataAdaptorHelper::~CFaxBlockListDataAdaptorHelper");
}

HRESULT CFaxBlockListDataAdaptorHelper::GetAddNewBlockedFaxNumberPayload(IXmlDocumentFactory* pFactory,
                                                                         const std::u16string& wsNumber,
                                                                         IXmlDocument** ppDocument) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxBlockListDataAdaptorHelper::GetAddNewBlockedFaxNumberPayload");
  // The log lines carry this prefix rather than the name of the class, so search the log for it.
  static const PayloadReport report =
      MakePayloadReport(u"CFaxDataAdaptorFaxBlockListDynHelper::GetAddNewBlockedFaxNumberPayload");
  return zuLog.SetResult(BuildHelperPayload(
      pFactory, Resources::VedraFaxBlockListDyn.TypeName(), report, ppDocument, &ZuFaxXml::CZuFaxXml::FaxBlockListDyn,
      [&wsNumber](ZuFaxXml::faxblklistdyn::CFaxBlockListDyn& root) {
        auto numbers = TakeOrAppend(root.BlockedFaxNumbers);
        // The number is neither checked nor reformatted, so an empty one still yields an element.
        numbers.BlockedFaxNumber.append().SetTextValue(wsNumber);
      }));
}

}  // namespace ZuDeviceModel
