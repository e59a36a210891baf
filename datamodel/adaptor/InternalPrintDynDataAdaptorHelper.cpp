/*
 * Builds the request document for an internal print and translates between page names and numeric
 * page codes. The names come from the schema's enumeration when the object is constructed, and a
 * code is a name's position in that list plus one. GetInternalPrintCmd uses this mapping to put
 * the page name into a new document, which then belongs to the caller.
 */
#include "datamodel/adaptor/InternalPrintDynDataAdaptorHelper.h"

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VedraCommon);

namespace ZuDeviceModel {

namespace V = ZuVedraXml;

CInternalPrintDynDataAdaptorHelper::CInternalPrintDynDataAdaptorHelper(IXmlDocumentFactory* pFactory)
    : m_pFactory(pFactory) {
  if (m_pFactory) m_pFactory->AddRef();
  // The order of this list defines the page codes, so a changed schema order would change what
  // each code prints.
  V::GetEnumerationFacets(V::ipdyn::CJobType::StaticInfo(), m_Pages);
}

CInternalPrintDynDataAdaptorHelper::~CInternalPrintDynDataAdaptorHelper() {
  if (m_pFactory) m_pFactory->Dispose();
}

HRESULT CInternalPrintDynDataAdaptorHelper::MapCapabilitiesPage(const std::u16string& wsName,
                                                                uint32_t& ulPage) const {
  ulPage = 0;
  // A list of any size other than 57 makes every lookup fail, since positions could then stand for
  // different pages.
  if (wsName.empty() || m_Pages.size() != m_ulPageCount) return E_INVALIDARG;
  for (size_t i = 0; i < m_Pages.size(); ++i) {
    if (m_Pages[i] == wsName) {
      ulPage = static_cast<uint32_t>(i + 1);
      return S_OK;
    }
  }
  return E_INVALIDARG;
}

HRESULT CInternalPrintDynDataAdaptorHelper::MapCapabilitiesPage(const V::ipdyn::CJobType& jobType,
                                                                uint32_t& ulPage) const {
  ulPage = 0;
  if (jobType.IsNull()) return E_INVALIDARG;
  return MapCapabilitiesPage(jobType.GetValue(), ulPage);
}

// The reverse lookup: code 1 reads index 0 and code 57 reads index 56, while 0 and 58 are
// rejected. The name is empty on failure.
HRESULT CInternalPrintDynDataAdaptorHelper::MapCapabilitiesPage(uint32_t ulPage, std::u16string& wsName) const {
  wsName.clear();
  if (m_Pages.size() != m_ulPageCount || ulPage < 1 || ulPage > m_Pages.size()) return E_INVALIDARG;
  wsName = m_Pages[ulPage - 1];
  return S_OK;
}

HRESULT CInternalPrintDynDataAdaptorHelper::GetInternalPrintCmd(uint32_t ulPage, IXmlDocument** ppDocument) {
  ZU_LOG_FUNCTION(u"CInternalPrintDynDataAdaptorHelper::GetInternalPrintCmd");
  if (!ppDocument) return zuLog.SetResult(E_POINTER);
  *ppDocument = nullptr;
  if (!m_pFactory) return zuLog.SetResult(E_UNEXPECTED);
  IXmlDocument* pDocument = nullptr;
  HRESULT hr = m_pFactory->CreateEmptyDocument(Resources::IpdynInternalPrintDyn.TypeName(), &pDocument);
  if (FAILED(hr)) return zuLog.SetResult(hr);
  // Covers a factory that reports success but hands over no document.
  if (!pDocument) return zuLog.SetResult(E_ACCESSDENIED);
  try {
    V::CZuVedraXml document;
    IXmlDocument::GetDocument(pDocument, document);
    V::ipdyn::CInternalPrintDyn root =
        document.InternalPrintDyn.exists() ? document.InternalPrintDyn.first() : document.InternalPrintDyn.append();
    std::u16string wsName;
    // The document already exists when the page code is checked, so a bad code must release it
    // before returning.
    if (FAILED(MapCapabilitiesPage(ulPage, wsName))) {
      pDocument->Dispose();
      return zuLog.SetResult(E_INVALIDARG);
    }
    root.JobType.append().SetTextValue(wsName);
    *ppDocument = pDocument;
    // The reference is not released on this path; the caller has to dispose of the document.
    return zuLog.SetResult(S_OK);
  } catch (const CXmlNotAccessibleException& e) {
    ZU_LOG(ZuLogging::kLogException, u"Caught an CXmlNotAccessibleException on %S", e.what());
    hr = static_cast<HRESULT>(0x83E8E8EA);
  } catch (...) {
    // Other exceptions are passed on, but the document is released first because the caller never
    // received it.
    pDocument->Dispose();
    throw;
  }
  // Reached only after the inaccessible-document exception was caught above.
  pDocument->Dispose();
  return zuLog.SetResult(hr);
}

}  // namespace ZuDeviceModel
