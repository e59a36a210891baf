#pragma once
// The one place a device service reads device documents: by resource type, through the file cache (disk for
// static types, the device for dynamic ones), parsed by the document factory into a new document per call. The
// last raw text of every type is kept.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "datamodel/cache/XmlFileCache.h"
#include "datamodel/documents/XmlDocument.h"
#include "datamodel/documents/XmlDocumentFactory.h"

namespace ZuDeviceModel {

constexpr HRESULT ZU_E_RESOURCE_NOT_REGISTERED = static_cast<HRESULT>(0x83E8E8E8);

class IXmlDocumentCache : public virtual IDisposable {
 public:
  virtual HRESULT RegisterResource(const std::u16string& wsType, const std::u16string& wsUri, DWORD ulCacheClass,
                                   const std::u16string& wsRevision) = 0;
  virtual HRESULT OpenSession(ZuUtils::IProgress* pProgress, DWORD ulTimeout) = 0;
  virtual HRESULT CloseSession() = 0;
  virtual HRESULT GetLastRawXMLData(const std::u16string& wsType, std::string& sText, ZuUtils::IProgress* pProgress,
                                    bool bRefresh) = 0;
  virtual HRESULT GetDocument(const std::u16string& wsType, const std::u16string& wsUri, std::u16string& wsETag,
                              IXmlDocument** ppDocument, ZuUtils::IProgress* pProgress, bool bDrain) = 0;
  virtual HRESULT GetDocument(const std::u16string& wsType, const std::u16string& wsUri, IXmlDocument** ppDocument,
                              ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT GetDocument(const std::u16string& wsType, std::u16string& wsETag, IXmlDocument** ppDocument,
                              ZuUtils::IProgress* pProgress, bool bDrain) = 0;
  virtual HRESULT GetDocument(const std::u16string& wsType, IXmlDocument** ppDocument, ZuUtils::IProgress* pProgress,
                              bool bDrain) = 0;
  virtual HRESULT CreateEmptyDocument(const std::u16string& wsType, IXmlDocument** ppDocument) = 0;
  virtual HRESULT PurgeDocument(const std::u16string& wsType, bool bPurgeFile) = 0;
};

// One registered resource type.
class CXmlDocumentCacheEntry {
 public:
  CXmlDocumentCacheEntry() = default;
  CXmlDocumentCacheEntry(const CXmlDocumentCacheEntry&) = delete;
  CXmlDocumentCacheEntry& operator=(const CXmlDocumentCacheEntry&) = delete;
  virtual ~CXmlDocumentCacheEntry();
  // A copy of every field; the document is shared with one more reference.
  virtual CXmlDocumentCacheEntry* clone() const;
  virtual CXmlDocumentCacheEntry* create() const;

  const std::u16string& ResourceType() const;
  void ResourceType(const std::u16string& value);
  const std::u16string& ResourceURI() const;
  void ResourceURI(const std::u16string& value);
  const std::u16string& Revision() const;
  void Revision(const std::u16string& value);
  DWORD Volatile() const;
  void Volatile(DWORD ul);
  const SYSTEMTIME& Updated() const;
  void Updated(const SYSTEMTIME& value);
  const SYSTEMTIME& Expires() const;
  void Expires(const SYSTEMTIME& value);
  IXmlDocument* Document() const;
  // Takes over the caller's reference; the previous document is released.
  void Document(IXmlDocument* pDocument);
  const std::u16string& ETag() const;
  void ETag(const std::u16string& value);

 private:
  std::u16string m_wsResourceType;
  std::u16string m_wsResourceURI;
  std::u16string m_wsRevision;
  DWORD m_ulVolatile = 0;
  SYSTEMTIME m_stUpdated{};
  SYSTEMTIME m_stExpires{};
  IXmlDocument* m_pDocument = nullptr;
  std::u16string m_wsETag;
};

class CXmlDocumentCache : public IDisposableImpl, public IXmlDocumentCache {
 public:
  CXmlDocumentCache(IXmlDocumentFactory* pFactory, IXmlFileCache* pFileCache);
  ~CXmlDocumentCache() override;

  ZU_IMPLEMENT_IDISPOSABLE()

  HRESULT RegisterResource(const std::u16string& wsType, const std::u16string& wsUri, DWORD ulCacheClass,
                           const std::u16string& wsRevision) override;
  HRESULT OpenSession(ZuUtils::IProgress* pProgress, DWORD ulTimeout) override;
  HRESULT CloseSession() override;
  HRESULT GetLastRawXMLData(const std::u16string& wsType, std::string& sText, ZuUtils::IProgress* pProgress,
                            bool bRefresh) override;
  HRESULT GetDocument(const std::u16string& wsType, const std::u16string& wsUri, std::u16string& wsETag,
                      IXmlDocument** ppDocument, ZuUtils::IProgress* pProgress, bool bDrain) override;
  HRESULT GetDocument(const std::u16string& wsType, const std::u16string& wsUri, IXmlDocument** ppDocument,
                      ZuUtils::IProgress* pProgress) override;
  HRESULT GetDocument(const std::u16string& wsType, std::u16string& wsETag, IXmlDocument** ppDocument,
                      ZuUtils::IProgress* pProgress, bool bDrain) override;
  HRESULT GetDocument(const std::u16string& wsType, IXmlDocument** ppDocument, ZuUtils::IProgress* pProgress,
                      bool bDrain) override;
  HRESULT CreateEmptyDocument(const std::u16string& wsType, IXmlDocument** ppDocument) override;
  HRESULT PurgeDocument(const std::u16string& wsType, bool bPurgeFile) override;

  // The entry of a type (for tests), or null.
  const CXmlDocumentCacheEntry* FindEntry(const std::u16string& wsType) const;
  // The registered types in their order (for tests and tools).
  std::vector<std::u16string> RegisteredTypes() const;

 private:
  HRESULT InternalRegisterResource(const std::u16string& wsType, const std::u16string& wsUri, DWORD ulCacheClass,
                                   const std::u16string& wsRevision);

  IXmlDocumentFactory* m_pFactory = nullptr;
  IXmlFileCache* m_pFileCache = nullptr;
  std::map<std::u16string, std::unique_ptr<CXmlDocumentCacheEntry>> m_Entries;
  std::map<std::u16string, std::string> m_RawTexts;
  // Held for a whole read, the fetch and the parse included; outside the file cache's named mutex.
  mutable std::recursive_mutex m_Lock;
};

}  // namespace ZuDeviceModel
