#include "datamodel/adaptor/DataAdaptor.h"

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "datamodel/vedraxml/VedraXml.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VedraCommon);

namespace ZuDeviceModel {

namespace {

bool IsAnonymous(const ZuVedraXml::vedra::CSupportedTree& tree) {
  if (!tree.PrivacySupported.exists()) return false;
  const ZuVedraXml::vedra::CPrivacySupported privacy = tree.PrivacySupported.first();
  return privacy.Privacy.exists() && privacy.Privacy.first().GetValue() == u"anonymous";
}

}  // namespace

CDataAdaptorImpl::CDataAdaptorImpl(IXmlDocumentCache* pDocumentCache, ZuIOStack::IHTTPClient* pHTTPClient)
    : m_pDocumentCache(pDocumentCache), m_pHTTPClient(pHTTPClient) {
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

  ZuVedraXml::CZuVedraXml document;
  IXmlDocument::GetDocument(pDocument, document);
  if (!document.DiscoveryTree.exists()) {
    ZU_LOG(ZuLogging::kLogError, u"Document did not have DiscoveryTree root element");
    return zuLog.SetResult(ZU_E_DISCOVERY_NO_ROOT);
  }
  const ZuVedraXml::vedra::CDiscoveryTree tree = document.DiscoveryTree.first();

  for (auto it = tree.SupportedTree.all(); it; ++it) {
    const bool bAnonymous = IsAnonymous(*it);
    if (!it->ResourceType.exists()) {
      ZU_LOG(ZuLogging::kLogError, u"Enumerated SupportedTree element that has no ResourceType element.");
      continue;
    }
    const std::u16string wsType = it->ResourceType.first().GetValue();
    if (!it->ResourceURI.exists()) {
      ZU_LOG(ZuLogging::kLogError, u"Missing ResourceURI element for %s", wsType.c_str());
      continue;
    }
    const std::u16string wsUri = it->ResourceURI.first().GetValue();
    if (!it->Revision.exists()) {
      ZU_LOG(ZuLogging::kLogError, u"Missing Revision element for %s", wsType.c_str());
      continue;
    }
    const std::u16string wsRevision = it->Revision.first().GetValue();
    const auto descriptor = FindResourceDescriptor(wsType);
    const bool bKnown = descriptor != GetResourceRegistry().end();
    const DWORD ulCacheClass = bKnown ? descriptor->second->CacheClass() : kDynamicResource;
    hr = m_pDocumentCache->RegisterResource(wsType, wsUri, ulCacheClass, wsRevision);
    SetResourceUri(wsType, wsUri);
    if (bAnonymous && bKnown) descriptor->second->SetAnonymous();
  }

  for (auto it = tree.SupportedIfc.all(); it; ++it) {
    if (!it->ResourceType.exists()) {
      ZU_LOG(ZuLogging::kLogError, u"Enumerated SupportedIfc element that has no ResourceType element.");
      continue;
    }
    const std::u16string wsType = it->ResourceType.first().GetValue();
    if (!it->ManifestURI.exists()) {
      ZU_LOG(ZuLogging::kLogError, u"Missing ManifestURI element for %s", wsType.c_str());
      continue;
    }
    const std::u16string wsUri = it->ManifestURI.first().GetValue();
    if (!it->Revision.exists()) {
      ZU_LOG(ZuLogging::kLogError, u"Missing Revision element for %s", wsType.c_str());
      continue;
    }
    // A manifest is kept on disk whatever its descriptor says.
    hr = m_pDocumentCache->RegisterResource(wsType, wsUri, kStaticResource, it->Revision.first().GetValue());
    SetResourceUri(wsType, wsUri);
  }
  return zuLog.SetResult(hr);
}

}  // namespace ZuDeviceModel
