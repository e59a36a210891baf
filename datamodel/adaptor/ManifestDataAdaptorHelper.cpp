/*
 * Turns the cached manifest of one interface into a CManifestInformation. ParseManifest takes the
 * document from the cache, reads the namespaces first, then hands the resource map, found through
 * the manifest's wildcard element, to CResourceMapDataAdaptorHelper, which writes straight into
 * the map of the information object. A step runs only if the one before it succeeded. The two
 * caught XML exception types become an HRESULT here.
 */
#include "datamodel/adaptor/ManifestDataAdaptorHelper.h"

#include "datamodel/adaptor/ElementWithXsAnyWildcard.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VedraCommon);

namespace ZuDeviceModel {

HRESULT CManifestInformation::AddSchemaNamespace(const std::u16string& wsNamespace) {
  m_SchemaNamespaces.push_back(wsNamespace);
  return S_OK;
}

HRESULT CManifestInformation::GetResourceDescription(const std::u16string& wsKey,
                                                     std::vector<ResourceDescription>& out) const {
  const auto it = m_ResourceDescriptions.find(wsKey);
  if (it == m_ResourceDescriptions.end()) return E_FAIL;
  // Assignment replaces whatever the caller's vector held; the result is a copy and does not
  // follow later changes of the map.
  out = it->second;
  return S_OK;
}

CManifestDataAdaptorHelper::CManifestDataAdaptorHelper(IXmlDocumentCache* pDocumentCache)
    : m_pDocumentCache(pDocumentCache) {
  // A null cache is accepted here and only reported by ParseManifest, as E_UNEXPECTED. The
  // reference taken is given back in the destructor.
  if (m_pDocumentCache) m_pDocumentCache->AddRef();
}

CManifestDataAdaptorHelper::~CManifestDataAdaptorHelper() {
  if (m_pDocumentCache) m_pDocumentCache->Dispose();
}

HRESULT CManifestDataAdaptorHelper::ParseInterfaceNamespaces(const ZuVedraXml::CManifestType& manifest,
                                                             CManifestInformation* pInformation) {
  // The element is optional: without it the call succeeds and adds nothing.
  if (!manifest.InterfaceNamespaces.exists()) return S_OK;
  const ZuVedraXml::CInterfaceNamespacesType namespaces = manifest.InterfaceNamespaces.first();
  HRESULT hr = S_OK;
  for (auto it = namespaces.InterfaceNamespace.all(); it && SUCCEEDED(hr); ++it)
    hr = pInformation->AddSchemaNamespace(it->GetValue());
  return hr;
}

HRESULT CManifestDataAdaptorHelper::ParseManifest(const std::u16string& wsManifestType,
                                                  CManifestInformation* pInformation, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"CManifestDataAdaptorHelper::ParseManifest");
  // Neither is allowed to be missing; the caller would otherwise crash the walk.
  if (!m_pDocumentCache) return zuLog.SetResult(E_UNEXPECTED);
  if (!pInformation) return zuLog.SetResult(E_POINTER);
  IXmlDocument* pDocument = nullptr;
  HRESULT hr = m_pDocumentCache->GetDocument(wsManifestType, &pDocument, pProgress, true);
  if (FAILED(hr)) return zuLog.SetResult(hr);
  // A successful read may still leave the pointer null, so it is tested apart from the result.
  if (!pDocument) return zuLog.SetResult(E_POINTER);
  // Reading the typed tree can throw. The handlers below set hr and fall through, so that the
  // Dispose after them is still reached.
  try {
    ZuVedraXml::CZuVedraXml document;
    IXmlDocument::GetDocument(pDocument, document);
    if (!document.Manifest.exists()) {
      hr = ZU_E_MANIFEST_NOT_ACCESSIBLE;
    } else {
      const ZuVedraXml::CManifestType manifest = document.Manifest.first();
      hr = ParseInterfaceNamespaces(manifest, pInformation);
      if (SUCCEEDED(hr)) {
        CManifestWithResourceMapElement wrapper(manifest);
        if (!wrapper.HasXsAnyElement()) {
          hr = ZU_E_MANIFEST_NO_RESOURCE_MAP;
        } else {
          CResourceMapDataAdaptorHelper helper;
          // The walk starts from an empty base, so a first link "/Jobs" gives "/Jobs" whether it
          // is a root or a child link.
          hr = helper.ParseResourceMap(wrapper.GetXsAnyElement(), u"", pInformation->ResourceDescriptions());
        }
      }
    }
  } catch (const CXmlNotAccessibleException& e) {
    ZU_LOG(ZuLogging::kLogException, u"Caught CXmlNotAccessibleException (%S) while parsing %s", e.what(),
           wsManifestType.c_str());
    hr = ZU_E_MANIFEST_NOT_ACCESSIBLE;
  } catch (const altova::Exception& e) {
    ZU_LOG(ZuLogging::kLogException, u"Caught altova::Exception %s (%S) while parsing %s", e.message().c_str(),
           e.what(), wsManifestType.c_str());
    hr = ZU_E_MANIFEST_NOT_ACCESSIBLE;
  }
  pDocument->Dispose();
  return zuLog.SetResult(hr);
}

}  // namespace ZuDeviceModel
