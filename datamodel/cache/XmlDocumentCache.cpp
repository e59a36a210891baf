/*
 * Turns a resource type into a parsed document. The short GetDocument overloads fill in the
 * registered URI or a throwaway ETag and end in the one that takes type, URI and ETag, which reads
 * the text through the file cache, has the factory parse it and notes times and ETag on the type's
 * entry. A type must be registered before it can be read; the constructor registers the discovery
 * tree itself. Entries and raw texts share one recursive mutex, because these methods call one
 * another while holding it. Documents are reference counted, and a caller disposes the one it
 * receives.
 */
#include "datamodel/cache/XmlDocumentCache.h"

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VedraCommon);

namespace ZuDeviceModel {

// The arguments are joined to their neighbours as adjacent string literals, so both must be u""
// literals and not variables.
#define ZU_ENTRY_TRACE(field, access) \
  ZU_LOG_MODULE(ZuLogging::kLogInfo4, u"CXmlDocumentCacheEntry::" field u"(" access u")")

CXmlDocumentCacheEntry::~CXmlDocumentCacheEntry() {
  if (m_pDocument) m_pDocument->Dispose();
}

// The caller owns the returned object. Going through the virtual create() lets a derived entry
// supply its own type, but the fields copied here are the ones of this class.
CXmlDocumentCacheEntry* CXmlDocumentCacheEntry::clone() const {
  auto* pCopy = create();
  pCopy->m_wsResourceType = m_wsResourceType;
  pCopy->m_wsResourceURI = m_wsResourceURI;
  pCopy->m_wsRevision = m_wsRevision;
  pCopy->m_ulVolatile = m_ulVolatile;
  pCopy->m_stUpdated = m_stUpdated;
  pCopy->m_stExpires = m_stExpires;
  pCopy->m_wsETag = m_wsETag;
  // Both entries dispose the document in their destructors, so the copy needs a reference of its
  // own; without it the second destructor would release one too many.
  if (m_pDocument) m_pDocument->AddRef();
  pCopy->m_pDocument = m_pDocument;
  return pCopy;
}

CXmlDocumentCacheEntry* CXmlDocumentCacheEntry::create() const { return new CXmlDocumentCacheEntry(); }

// A traced getter and setter of one field.
#define ZU_ENTRY_FIELD(Type, Name, member)                            \
  const Type& CXmlDocumentCacheEntry::Name() const {                  \
    ZU_ENTRY_TRACE(u## #Name, u"get");                                \
    return member;                                                    \
  }                                                                   \
  void CXmlDocumentCacheEntry::Name(const Type& value) {              \
    ZU_ENTRY_TRACE(u## #Name, u"set");                                \
    member = value;                                                   \
  }

// The generated getters return references into the entry, which show later writes. Code that needs
// a stable value copies it, as GetDocument does with the URI.
ZU_ENTRY_FIELD(std::u16string, ResourceType, m_wsResourceType)
ZU_ENTRY_FIELD(std::u16string, ResourceURI, m_wsResourceURI)
ZU_ENTRY_FIELD(std::u16string, Revision, m_wsRevision)
ZU_ENTRY_FIELD(SYSTEMTIME, Updated, m_stUpdated)
ZU_ENTRY_FIELD(SYSTEMTIME, Expires, m_stExpires)
ZU_ENTRY_FIELD(std::u16string, ETag, m_wsETag)

DWORD CXmlDocumentCacheEntry::Volatile() const {
  ZU_ENTRY_TRACE(u"Volatile", u"get");
  return m_ulVolatile;
}
void CXmlDocumentCacheEntry::Volatile(DWORD ul) {
  ZU_ENTRY_TRACE(u"Volatile", u"set");
  m_ulVolatile = ul;
}
IXmlDocument* CXmlDocumentCacheEntry::Document() const {
  ZU_ENTRY_TRACE(u"Document", u"get");
  return m_pDocument;
}
void CXmlDocumentCacheEntry::Document(IXmlDocument* pDocument) {
  ZU_ENTRY_TRACE(u"Document", u"set");
  // Without this test, setting the document already held would dispose it first and then store a
  // pointer that may no longer be valid.
  if (m_pDocument == pDocument) return;
  if (m_pDocument) m_pDocument->Dispose();
  m_pDocument = pDocument;
}

// Either pointer may be null: the cache is still built, and the methods that need the missing one
// return E_UNEXPECTED. The references taken here are given back in the destructor.
CXmlDocumentCache::CXmlDocumentCache(IXmlDocumentFactory* pFactory, IXmlFileCache* pFileCache)
    : m_pFactory(pFactory), m_pFileCache(pFileCache) {
  if (m_pFactory) m_pFactory->AddRef();
  if (m_pFileCache) m_pFileCache->AddRef();
  const VedraResourceDescriptor& tree = Resources::VedraDiscoveryTree;
  // A constructor has no result to return, so a failure is logged and the cache goes on without
  // the tree; reading that type then gives ZU_E_RESOURCE_NOT_REGISTERED.
  if (FAILED(InternalRegisterResource(tree.TypeName(), tree.Uri(), tree.CacheClass(), u"")))
    ZU_LOG_MODULE(ZuLogging::kLogError, u"Unable to register DiscoveryTree resource");
}

CXmlDocumentCache::~CXmlDocumentCache() {
  {
    // The entries go first, so any documents they hold are disposed while the factory and file
    // cache are still referenced. The inner scope frees the lock before those two are released.
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_Entries.clear();
    m_RawTexts.clear();
  }
  if (m_pFactory) m_pFactory->Dispose();
  if (m_pFileCache) m_pFileCache->Dispose();
}

HRESULT CXmlDocumentCache::InternalRegisterResource(const std::u16string& wsType, const std::u16string& wsUri,
                                                    DWORD ulCacheClass, const std::u16string& wsRevision) {
  std::lock_guard<std::recursive_mutex> guard(m_Lock);
  // The first registration wins. Registering a type at /a and later at /b returns S_OK both times
  // and leaves the URI, class and revision of /a in place.
  if (m_Entries.count(wsType)) return S_OK;
  try {
    // The entry is filled before it enters the map, so a failed allocation leaves no half-set
    // entry behind, and the unique_ptr frees it.
    auto entry = std::make_unique<CXmlDocumentCacheEntry>();
    entry->ResourceType(wsType);
    entry->ResourceURI(wsUri);
    entry->Revision(wsRevision);
    entry->Volatile(ulCacheClass);
    m_Entries.emplace(wsType, std::move(entry));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT CXmlDocumentCache::RegisterResource(const std::u16string& wsType, const std::u16string& wsUri,
                                            DWORD ulCacheClass, const std::u16string& wsRevision) {
  return InternalRegisterResource(wsType, wsUri, ulCacheClass, wsRevision);
}

HRESULT CXmlDocumentCache::OpenSession(ZuUtils::IProgress* pProgress, DWORD ulTimeout) {
  return m_pFileCache ? m_pFileCache->OpenSession(pProgress, ulTimeout) : E_UNEXPECTED;
}

HRESULT CXmlDocumentCache::CloseSession() { return m_pFileCache ? m_pFileCache->CloseSession() : E_UNEXPECTED; }

// The cache keeps ownership. Entries are not removed before the cache is destroyed, purging
// included, so the pointer lasts that long; the lock covers the lookup and not later reads through
// the pointer.
const CXmlDocumentCacheEntry* CXmlDocumentCache::FindEntry(const std::u16string& wsType) const {
  std::lock_guard<std::recursive_mutex> guard(m_Lock);
  const auto found = m_Entries.find(wsType);
  return found == m_Entries.end() ? nullptr : found->second.get();
}

std::vector<std::u16string> CXmlDocumentCache::RegisteredTypes() const {
  std::lock_guard<std::recursive_mutex> guard(m_Lock);
  std::vector<std::u16string> types;
  // The order is that of the map, by the text of the type name, and not the order of registration.
  for (const auto& entry : m_Entries) types.push_back(entry.first);
  return types;
}

HRESULT CXmlDocumentCache::GetDocument(const std::u16string& wsType, const std::u16string& wsUri,
                                       std::u16string& wsETag, IXmlDocument** ppDocument,
                                       ZuUtils::IProgress* pProgress, bool bDrain) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceModel::CXmlDocumentCache::GetDocument", u"type = %s, uri = %s", wsType.c_str(),
                       wsUri.c_str());
  // Once this check is passed the output is set to null, so every later error leaves the caller
  // with a null pointer and not an old one.
  if (!ppDocument) return zuLog.SetResult(E_POINTER);
  *ppDocument = nullptr;
  if (!m_pFileCache || !m_pFactory) return zuLog.SetResult(E_UNEXPECTED);
  std::lock_guard<std::recursive_mutex> guard(m_Lock);
  const auto found = m_Entries.find(wsType);
  if (found == m_Entries.end()) return zuLog.SetResult(ZU_E_RESOURCE_NOT_REGISTERED);
  CXmlDocumentCacheEntry& entry = *found->second;
  if (entry.Volatile() != kDynamicResource && entry.Document()) {
    // The caller disposes what it gets, so the entry's own reference must not be handed out.
    entry.Document()->AddRef();
    *ppDocument = entry.Document();
    wsETag = entry.ETag();
    return S_OK;
  }

  std::string sText;
  SXmlCacheTimes times;
  // The second argument is false for static types and true for all others. The caller's wsETag
  // goes in by reference, and its value after the call is what the entry stores below.
  HRESULT hr = m_pFileCache->GetStringForUri(wsUri, entry.Volatile() != kStaticResource, wsETag, sText, times,
                                             pProgress, bDrain);
  if (FAILED(hr)) return zuLog.SetResult(hr);
  // Empty text is passed on with the read's success code and a null document, and the stored raw
  // text, times and ETag stay as they were. Callers must test the pointer as well as the result.
  if (sText.empty()) return zuLog.SetResult(hr);
  IXmlDocument* pDocument = nullptr;
  hr = m_pFactory->DeserializeFromText(wsType, sText, &pDocument);
  // The raw text is replaced even when it does not parse.
  m_RawTexts[wsType] = std::move(sText);
  if (FAILED(hr)) {
    if (pDocument) pDocument->Dispose();
    return zuLog.SetResult(hr);
  }
  // Reached after a successful parse only, so a broken document does not overwrite the times and
  // ETag of the last good one.
  entry.Expires(times.Expires);
  entry.Updated(times.Updated);
  entry.ETag(wsETag);
  *ppDocument = pDocument;
  return S_OK;
}

HRESULT CXmlDocumentCache::GetDocument(const std::u16string& wsType, const std::u16string& wsUri,
                                       IXmlDocument** ppDocument, ZuUtils::IProgress* pProgress) {
  std::u16string wsETag;
  // Starts with an empty ETag, drops the one that comes back, and passes true for bDrain.
  return GetDocument(wsType, wsUri, wsETag, ppDocument, pProgress, true);
}

HRESULT CXmlDocumentCache::GetDocument(const std::u16string& wsType, std::u16string& wsETag,
                                       IXmlDocument** ppDocument, ZuUtils::IProgress* pProgress, bool bDrain) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CXmlDocumentCache::GetDocument");
  if (ppDocument) *ppDocument = nullptr;
  std::lock_guard<std::recursive_mutex> guard(m_Lock);
  const auto found = m_Entries.find(wsType);
  if (found == m_Entries.end()) {
    ZU_LOG(ZuLogging::kLogError, u"CXmlDocumentCache::GetDocument: resource type %s not registered", wsType.c_str());
    return zuLog.SetResult(ZU_E_RESOURCE_NOT_REGISTERED);
  }
  const std::u16string wsUri = found->second->ResourceURI();
  // The called overload locks m_Lock again on the same thread, which works because the mutex is
  // recursive.
  return zuLog.SetResult(GetDocument(wsType, wsUri, wsETag, ppDocument, pProgress, bDrain));
}

HRESULT CXmlDocumentCache::GetDocument(const std::u16string& wsType, IXmlDocument** ppDocument,
                                       ZuUtils::IProgress* pProgress, bool bDrain) {
  std::u16string wsETag;
  return GetDocument(wsType, wsETag, ppDocument, pProgress, bDrain);
}

HRESULT CXmlDocumentCache::GetLastRawXMLData(const std::u16string& wsType, std::string& sText,
                                             ZuUtils::IProgress* pProgress, bool bRefresh) {
  sText.clear();
  std::lock_guard<std::recursive_mutex> guard(m_Lock);
  // A refresh starts from end(), as if nothing were stored, which forces the fetch below.
  auto found = bRefresh ? m_RawTexts.end() : m_RawTexts.find(wsType);
  HRESULT hrFetch = S_OK;
  if (found == m_RawTexts.end()) {
    IXmlDocument* pDocument = nullptr;
    hrFetch = GetDocument(wsType, &pDocument, pProgress, true);
    // The fetch is made for its side effect on m_RawTexts; the parsed document is not needed and
    // its reference is released at once.
    if (pDocument) pDocument->Dispose();
    found = m_RawTexts.find(wsType);
  }
  // What counts is whether text is stored, not whether the fetch succeeded. Text that failed to
  // parse is returned with S_OK, and so is older text when a refresh cannot read. With none stored
  // the fetch error is returned, or E_FAIL after an empty read.
  if (found == m_RawTexts.end()) return FAILED(hrFetch) ? hrFetch : E_FAIL;
  sText = found->second;
  return S_OK;
}

HRESULT CXmlDocumentCache::CreateEmptyDocument(const std::u16string& wsType, IXmlDocument** ppDocument) {
  if (!m_pFactory) {
    if (ppDocument) *ppDocument = nullptr;
    return E_UNEXPECTED;
  }
  return m_pFactory->CreateEmptyDocument(wsType, ppDocument);
}

// Drops the held document and, on request, the cached file. The registration and the last raw text
// remain, so the type can be read again without registering it anew.
HRESULT CXmlDocumentCache::PurgeDocument(const std::u16string& wsType, bool bPurgeFile) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CXmlDocumentCache::PurgeDocument");
  if (wsType.empty()) return zuLog.SetResult(E_INVALIDARG);
  std::lock_guard<std::recursive_mutex> guard(m_Lock);
  const auto found = m_Entries.find(wsType);
  if (found == m_Entries.end()) return zuLog.SetResult(ZU_E_RESOURCE_NOT_REGISTERED);
  CXmlDocumentCacheEntry& entry = *found->second;
  entry.Document(nullptr);
  if (bPurgeFile && m_pFileCache) {
    const std::u16string wsUri = entry.ResourceURI();
    // A file that cannot be purged is logged and does not change the result, which is S_OK for any
    // registered type.
    if (SUCCEEDED(m_pFileCache->PurgeFile(wsUri)))
      ZU_LOG(ZuLogging::kLogInfo, u"CXmlDocumentCache::PurgeDocument Success.- Document Purged: %s", wsUri.c_str());
    else
      ZU_LOG(ZuLogging::kLogError, u"CXmlDocumentCache::PurgeDocument Failed.- Document Not Purged: %s",
             wsUri.c_str());
  }
  return S_OK;
}

}  // namespace ZuDeviceModel
