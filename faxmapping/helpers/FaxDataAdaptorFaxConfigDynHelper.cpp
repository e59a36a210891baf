/*
 * Fetches the station's company name and fax number from the FaxConfigDyn document held by the
 * cache. Both getters pass a member pointer to one shared reader, which has ReadHelperDocument
 * supply the document, steps through the root to SystemSettings and copies the first matching
 * element. A missing root or container ends the walk with CXmlNotAccessibleException, while a
 * missing text simply leaves the result code alone. The static accessors use no instance state, so
 * they work on a document loaded elsewhere.
 */
#include "faxmapping/helpers/FaxDataAdaptorFaxConfigDynHelper.h"

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxmapping/helpers/DataAdaptorHelper.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VEDRA_Fax);

namespace ZuDeviceModel {
namespace {

// The null test comes before the member access, so an empty document raises the same exception
// type as one that lacks the root element.
ZuFaxXml::faxcfgdyn::CFaxConfigDyn AccessRoot(const ZuFaxXml::CZuFaxXml& document) {
  if (document.IsNull()) throw CXmlNotAccessibleException("ZuFaxXml:: Missing FaxConfigDyn");
  return RequireElement(document.FaxConfigDyn, "ZuFaxXml::faxcfgdyn::CFaxConfigDyn");
}

// One text of SystemSettings into the caller's string.
template <class Member>
HRESULT ReadSystemText(IXmlDocumentCache* pCache, const char16_t* pszOperation, Member ZuFaxXml::faxcfgdyn::CSystemSettings::*member,
                       std::u16string* pwsOut) {
  // Built on each call because the operation name varies: GetCompanyName gives
  // "CFaxDataAdaptorFaxConfigDynHelper::GetCompanyName".
  const HelperReport report =
      ReaderReport(std::u16string(u"CFaxDataAdaptorFaxConfigDynHelper::") + pszOperation, u"FaxCaps");
  return ReadHelperDocument(pCache, Resources::VedraFaxConfigDyn.TypeName(), report,
                            [&](ZuFaxXml::CZuFaxXml& document, HRESULT& hr) {
                              auto settings = CFaxDataAdaptorFaxConfigDynHelper::AccessFaxConfigDynSystemSettings(document);
                              // Without the element hr is not touched, so the caller gets
                              // 0x83E8E8EA and keeps its old string.
                              if ((settings.*member).exists()) {
                                // A null output pointer is accepted; the call then only tells
                                // whether the element is present.
                                if (pwsOut) *pwsOut = (settings.*member).first().GetValue();
                                hr = S_OK;
                              }
                            });
}

}  // namespace

CFaxDataAdaptorFaxConfigDynHelper::CFaxDataAdaptorFaxConfigDynHelper(IXmlDocumentCache* pCache)
    : m_pIXmlDocumentCache(pCache) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxConfigDynHelper::CFaxDataAdaptorFaxConfigDynHelper");
  // This reference is given back through Dispose in the destructor. Copying is deleted, which
  // keeps the two calls paired, and a null cache skips both.
  if (m_pIXmlDocumentCache) m_pIXmlDocumentCache->AddRef();
}

CFaxDataAdaptorFaxConfigDynHelper::~CFaxDataAdaptorFaxConfigDynHelper() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxConfigDynHelper::~CFaxDataAdaptorFaxConfigDynHelper");
  if (m_pIXmlDocumentCache) m_pIXmlDocumentCache->Dispose();
}

ZuFaxXml::faxcfgdyn::CReceiveSettings CFaxDataAdaptorFaxConfigDynHelper::AccessFaxConfigDynReceiveSettings(
    const ZuFaxXml::CZuFaxXml& document) {
  return RequireElement(AccessRoot(document).ReceiveSettings, "ZuFaxXml::faxcfgdyn::CReceiveSettings");
}

ZuFaxXml::faxcfgdyn::CSendSettings CFaxDataAdaptorFaxConfigDynHelper::AccessFaxConfigDynSendSettings(
    const ZuFaxXml::CZuFaxXml& document) {
  return RequireElement(AccessRoot(document).SendSettings, "ZuFaxXml::faxcfgdyn::CSendSettings");
}

ZuFaxXml::faxcfgdyn::CSystemSettings CFaxDataAdaptorFaxConfigDynHelper::AccessFaxConfigDynSystemSettings(
    const ZuFaxXml::CZuFaxXml& document) {
  return RequireElement(AccessRoot(document).SystemSettings, "ZuFaxXml::faxcfgdyn::CSystemSettings");
}

HRESULT CFaxDataAdaptorFaxConfigDynHelper::GetCompanyName(std::u16string* pwsCompanyName) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxConfigDynHelper::GetCompanyName");
  return zuLog.SetResult(ReadSystemText(m_pIXmlDocumentCache, u"GetCompanyName",
                                        &ZuFaxXml::faxcfgdyn::CSystemSettings::CompanyName, pwsCompanyName));
}

HRESULT CFaxDataAdaptorFaxConfigDynHelper::GetPhoneNumber(std::u16string* pwsPhoneNumber) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxConfigDynHelper::GetPhoneNumber");
  return zuLog.SetResult(ReadSystemText(m_pIXmlDocumentCache, u"GetPhoneNumber",
                                        &ZuFaxXml::faxcfgdyn::CSystemSettings::PhoneNumber, pwsPhoneNumber));
}

}  // namespace ZuDeviceModel
