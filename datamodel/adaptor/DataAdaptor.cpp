/*
 * Walks the device's discovery tree and hands what it lists to the document cache. Initialize
 * fetches the tree through the cache, checks each entry with ReadEntry and registers the complete
 * ones by type, URI and revision, first the supported trees and then the interfaces. For trees it
 * also consults the resource registry, which supplies the cache class and takes the anonymous
 * mark. Everything depends on the cache given to the constructor: without one, the session calls
 * and Initialize return E_UNEXPECTED.
 */
#include "datamodel/adaptor/DataAdaptor.h"

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "datamodel/vedraxml/VedraXml.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VedraCommon);

namespace ZuDeviceModel {

namespace {

// Anonymous access must be stated outright: a missing PrivacySupported or Privacy element, or a
// text other than exactly "anonymous", gives false. Only the first element of each kind counts.
bool IsAnonymous(const ZuVedraXml::vedra::CSupportedTree& tree) {
  if (!tree.PrivacySupported.exists()) return false;
  const ZuVedraXml::vedra::CPrivacySupported privacy = tree.PrivacySupported.first();
  return privacy.Privacy.exists() && privacy.Privacy.first().GetValue() == u"anonymous";
}

struct EntryFields {
  std::u16string wsType, wsUri, wsRevision;
};

// The type, URI and revision of a tree or interface entry; false (and the line logged) when one is missing.
template <class Entry, class UriMember>
bool ReadEntry(ZuLogging::CLogFunction& zuLog, const Entry& entry, const UriMember& uri, const WCHAR* pszNoType,
               const WCHAR* pszNoUri, EntryFields& fields) {
  // pszNoType is logged without an argument, while pszNoUri must hold one %s for the type. The
  // type is therefore stored before the URI is checked, and after a false return the fields may be
  // partly those of an earlier entry.
  if (!entry.ResourceType.exists()) {
    ZU_LOG(ZuLogging::kLogError, pszNoType);
    return false;
  }
  fields.wsType = entry.ResourceType.first().GetValue();
  if (!uri.exists()) {
    ZU_LOG(ZuLogging::kLogError, pszNoUri, fields.wsType.c_str());
    return false;
  }
  fields.wsUri = uri.first().GetValue();
  if (!entry.Revision.exists()) {
    ZU_LOG(ZuLogging::kLogError, u"Missing Revision element for %s", fields.wsType.c_str());
    return false;
  }
  fields.wsRevision = entry.Revision.first().GetValue();
  return true;
}

}  // namespace

CDataAdaptorImpl::CDataAdaptorImpl(IXmlDocumentCache* pDocumentCache, ZuIOStack::IHTTPClient* pHTTPClient)
    : m_pDocumentCache(pDocumentCache), m_pHTTPClient(pHTTPClient) {
  // The adaptor holds a reference of its own on each object until the destructor; either pointer
  // may be null.
  if (m_pDocumentCache) m_pDocumentCache->AddRef();
  if (m_pHTTPClient) m_pHTTPClient->AddRef();
}

CDataAdaptorImpl::~CDataAdaptorImpl() {
  if (m_pHTTPClient) m_pHTTPClient->Dispose();
  if (m_pDocumentCache) m_pDocumentCache->Dispose();
}

HRESULT CDataAdaptorImpl::OpenSession(ZuUtils::IProgress* pProgress, DWORD ulTimeout) {
  if (!m_pDocumentCache) return E_UNEXPECTED;
  return m_pDocumentCache->OpenSession(pProgress, ulTimeout);
}

HRESULT CDataAdaptorImpl::CloseSession() {
  if (!m_pDocumentCache) return E_UNEXPECTED;
  return m_pDocumentCache->CloseSession();
}

HRESULT CDataAdaptorImpl::Initialize(ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"CDataAdaptorImpl::Initialize");
  if (!m_pDocumentCache) return zuLog.SetResult(E_UNEXPECTED);
  IXmlDocument* pDocument = nullptr;
  HRESULT hr = m_pDocumentCache->GetDocument(Resources::VedraDiscoveryTree.TypeName(), &pDocument, pProgress, true);
  if (FAILED(hr)) {
    ZU_LOG(ZuLogging::kLogError, u"Unable to retrieve DiscoveryTree resource");
    return zuLog.SetResult(hr);
  }
  // Success without a document gets its own code, so that the caller can tell it from a failed
  // fetch.
  if (!pDocument) {
    ZU_LOG(ZuLogging::kLogError, u"Unexpected NULL document interface");
    return zuLog.SetResult(ZU_E_DISCOVERY_NO_DOCUMENT);
  }
  // The document is released on every way out, an exception of the XML layer included, which goes on to the
  // caller.
  struct Release {
    IXmlDocument* p;
    ~Release() { p->Dispose(); }
  } release{pDocument};

  // Declared after the guard, and so destroyed before it: the binding objects are gone when the
  // document is disposed of.
  ZuVedraXml::CZuVedraXml document;
  IXmlDocument::GetDocument(pDocument, document);
  if (!document.DiscoveryTree.exists()) {
    ZU_LOG(ZuLogging::kLogError, u"Document did not have DiscoveryTree root element");
    return zuLog.SetResult(ZU_E_DISCOVERY_NO_ROOT);
  }
  const ZuVedraXml::vedra::CDiscoveryTree tree = document.DiscoveryTree.first();

  EntryFields fields;
  for (auto it = tree.SupportedTree.all(); it; ++it) {
    const bool bAnonymous = IsAnonymous(*it);
    // An incomplete entry is logged and skipped; the walk goes on with the next one.
    if (!ReadEntry(zuLog, *it, it->ResourceURI, u"Enumerated SupportedTree element that has no ResourceType element.",
                   u"Missing ResourceURI element for %s", fields))
      continue;
    const auto descriptor = FindResourceDescriptor(fields.wsType);
    const bool bKnown = descriptor != GetResourceRegistry().end();
    // A type the registry does not know is still registered, as a dynamic resource.
    const DWORD ulCacheClass = bKnown ? descriptor->second->CacheClass() : kDynamicResource;
    hr = m_pDocumentCache->RegisterResource(fields.wsType, fields.wsUri, ulCacheClass, fields.wsRevision);
    SetResourceUri(fields.wsType, fields.wsUri);
    // The iterator may be the registry's end(), so bKnown must be tested before it is followed,
    // here as for the cache class.
    if (bAnonymous && bKnown) descriptor->second->SetAnonymous();
  }
  for (auto it = tree.SupportedIfc.all(); it; ++it) {
    if (!ReadEntry(zuLog, *it, it->ManifestURI, u"Enumerated SupportedIfc element that has no ResourceType element.",
                   u"Missing ManifestURI element for %s", fields))
      continue;
    // A manifest is kept on disk whatever its descriptor says.
    hr = m_pDocumentCache->RegisterResource(fields.wsType, fields.wsUri, kStaticResource, fields.wsRevision);
    SetResourceUri(fields.wsType, fields.wsUri);
  }
  return zuLog.SetResult(hr);
}

}  // namespace ZuDeviceModel
