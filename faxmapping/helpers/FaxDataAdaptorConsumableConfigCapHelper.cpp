/*
 * Answers one yes-or-no question about the device's consumable capabilities. The query sets the
 * caller's flag to false, has ReadHelperDocument fetch the document, and takes the presence of one
 * element inside ProductConsumableInfoCap as the answer.
 */
#include "faxmapping/helpers/FaxDataAdaptorConsumableConfigCapHelper.h"

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxmapping/helpers/DataAdaptorHelper.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VEDRA_Fax);

namespace ZuDeviceModel {

CFaxDataAdaptorConsumableConfigCapHelper::CFaxDataAdaptorConsumableConfigCapHelper(IXmlDocumentCache* pCache)
    : m_pIXmlDocumentCache(pCache) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorConsumableConfigCapHelper::CFaxDataAdaptorConsumableConfigCapHelper");
  if (m_pIXmlDocumentCache) m_pIXmlDocumentCache->AddRef();
}

CFaxDataAdaptorConsumableConfigCapHelper::~CFaxDataAdaptorConsumableConfigCapHelper() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorConsumableConfigCapHelper::~CFaxDataAdaptorConsumableConfigCapHelper");
  if (m_pIXmlDocumentCache) m_pIXmlDocumentCache->Dispose();
}

HRESULT CFaxDataAdaptorConsumableConfigCapHelper::HasTALVEXDefaultFeature(bool* pbHas) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorConsumableConfigCapHelper::HasTALVEXDefaultFeature");
  if (!pbHas) return zuLog.SetResult(E_POINTER);
  *pbHas = false;
  // Built on the first call and shared by later ones, since its texts are constant.
  static const HelperReport report =
      ReaderReport(u"CFaxDataAdaptorConsumableConfigCapHelper::HasTALVEXDefaultFeature", u"FaxCaps");
  return zuLog.SetResult(ReadHelperDocument(
      m_pIXmlDocumentCache, Resources::VedraConsumableConfigCap.TypeName(), report,
      [&](ZuFaxXml::CZuFaxXml& document, HRESULT& hr) {
        // A document without the root is not worth a line.
        if (document.IsNull() || !document.ConsumableConfigCap.exists()) return;
        // With the root present, a missing ProductConsumableInfoCap does throw, unlike the quiet
        // return above; the flag is still false then.
        auto info = RequireElement(document.ConsumableConfigCap.first().ProductConsumableInfoCap,
                                   "ZuFaxXml::cccap::CProductConsumableInfoCap");
        *pbHas = info.AtVeryLowSettingsSupport.exists();
        // Reached with the flag true or false: an absent AtVeryLowSettingsSupport is a successful
        // answer of no, not a failure.
        hr = S_OK;
      }));
}

}  // namespace ZuDeviceModel
