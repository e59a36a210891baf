/*
 * Turns the caller's job and page records into new DovecastDyn documents. Each payload method
 * checks its record and then hands BuildHelperPayload a callable that appends the elements under
 * the root the factory created. Numbers are written as decimal text and strings unchanged, except
 * the file name, which is cut to its limit first. The helper keeps no state between calls, so the
 * job and page payloads can be built in any order.
 */
#include "faxmapping/helpers/DovecastDataAdaptorHelper.h"

#include <string>

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxmapping/helpers/DataAdaptorHelper.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VEDRA_Fax);

namespace ZuDeviceModel {
namespace {

// Digits are plain ASCII, so widening them one char at a time is enough; 0 gives "0", not an empty
// text.
std::u16string Decimal(DWORD n) {
  const std::string text = std::to_string(n);
  return std::u16string(text.begin(), text.end());
}

// Adds a new element on each call, even for an empty text, so a field the caller left blank still
// appears in the document. It does not look for an existing element, so a second call for the same
// member would add a second one.
template <class Member>
void AppendText(Member& member, const std::u16string& wsText) {
  member.append().SetTextValue(wsText);
}

}  // namespace

std::u16string CutDovecastFileName(const std::u16string& wsFileName) {
  if (wsFileName.size() <= kMaxDovecastFileName) return wsFileName;
  // For example, a name of 300 units is cut to 255, or to 254 when unit 254 (counted from 0) is a
  // high surrogate. A name of exactly 255 units has already been returned whole.
  size_t n = kMaxDovecastFileName;
  const char16_t last = wsFileName[n - 1];
  if (last >= 0xD800 && last <= 0xDBFF) --n;  // a high surrogate whose partner would be cut off
  return wsFileName.substr(0, n);
}

CDovecastDataAdaptorHelper::CDovecastDataAdaptorHelper() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CDovecastDataAdaptorHelper::CDovecastDataAdaptorHelper");
}

CDovecastDataAdaptorHelper::~CDovecastDataAdaptorHelper() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CDovecastDataAdaptorHelper::~CDovecastDataAdaptorHelper");
}

HRESULT CDovecastDataAdaptorHelper::GetDovecastPayload(IXmlDocumentFactory* pFactory, const DovecastJobInfo* pInfo,
                                                       IXmlDocument** ppDocument) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CDovecastDataAdaptorHelper::GetDovecastPayload");
  // Built on the first call and reused by later ones, since the texts depend on nothing the caller
  // passes.
  static const PayloadReport report = MakePayloadReport(u"CDovecastDataAdaptorHelper::GetDovecastPayload");
  // The callable below reads pInfo without a check, so a null record must stop here. A null
  // factory is let through on purpose of the condition: BuildHelperPayload logs it and returns the
  // same E_INVALIDARG.
  if (pFactory && !pInfo) return zuLog.SetResult(E_INVALIDARG);
  return zuLog.SetResult(BuildHelperPayload(
      pFactory, Resources::VedraDovecastDyn.TypeName(), report, ppDocument, &ZuFaxXml::CZuFaxXml::DovecastDyn,
      [pInfo](ZuFaxXml::pf::CDovecastDyn& root) {
        // Elements are appended in the order of these statements, so moving a line changes the
        // document.
        auto config = TakeOrAppend(root.DovecastConfig);
        AppendText(config.FaxTxPhoneNumber, pInfo->m_wsFaxNumber);
        AppendText(config.NumPages, Decimal(pInfo->m_nNumPages));
        AppendText(config.TTI_Control, pInfo->m_wsTTIControl);
        auto source = TakeOrAppend(root.SourceInfo);
        AppendText(source.UserName, pInfo->m_wsUserName);
        AppendText(source.UserDomain, pInfo->m_wsUserDomain);
        AppendText(source.Application, pInfo->m_wsApplication);
        AppendText(source.FileName, CutDovecastFileName(pInfo->m_wsFileName));
        AppendText(source.DriverType, pInfo->m_wsDriverType);
        AppendText(source.MachineName, pInfo->m_wsMachineName);  // last, after the driver type
      }));
}

HRESULT CDovecastDataAdaptorHelper::GetFaxImageConfigPayload(IXmlDocumentFactory* pFactory,
                                                             const FaxPageConfig* pConfig,
                                                             IXmlDocument** ppDocument) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CDovecastDataAdaptorHelper::GetFaxImageConfigPayload");
  static const PayloadReport report = MakePayloadReport(u"CDovecastDataAdaptorHelper::GetFaxImageConfigPayload");
  // Same order of checks as in GetDovecastPayload: a missing factory gets its log line, a missing
  // record only the code.
  if (pFactory && !pConfig) return zuLog.SetResult(E_INVALIDARG);
  return zuLog.SetResult(BuildHelperPayload(
      pFactory, Resources::VedraDovecastDyn.TypeName(), report, ppDocument, &ZuFaxXml::CZuFaxXml::DovecastDyn,
      [pConfig](ZuFaxXml::pf::CDovecastDyn& root) {
        auto page = TakeOrAppend(root.PageConfig);  // the root's own, not the one inside DovecastConfig
        // The page number goes out as the record holds it; nothing here counts pages or compares
        // them with the job's NumPages.
        AppendText(page.PageNum, Decimal(pConfig->m_nPageNumber));
        AppendText(page.Width, Decimal(pConfig->m_nWidth));
        AppendText(page.Height, Decimal(pConfig->m_nHeight));
        AppendText(page.ImageType, pConfig->m_wsColorMode);
        AppendText(page.Compression, pConfig->m_wsCompression);
        AppendText(page.HorizontalDPI, Decimal(pConfig->m_nHorizontalDPI));
        AppendText(page.VerticalDPI, Decimal(pConfig->m_nVerticalDPI));
      }));
}

}  // namespace ZuDeviceModel
