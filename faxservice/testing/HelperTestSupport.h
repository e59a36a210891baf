#pragma once
// What the helper tests share: a recording document cache over the fax aggregator, the fax namespaces in UTF-8,
// and xmllint over a document (result texts and the data folder come from the cache tests).
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "datamodel/cache/XmlDocumentCache.h"
#include "datamodel/testing/CacheTestUtil.h"
#include "faxmapping/faxxml/FaxXml.h"
#include "faxmapping/helpers/DataAdaptorHelper.h"
#include "faxservice/factories/FaxXmlDocumentFactoryAggregator.h"
#include "foundation/utils/Disposable.h"
#include "platform/base/Utf.h"
#include "platform/testing/Peers.h"
#include "platform/testing/TestRoot.h"

namespace ZuDeviceModel::testing {

inline std::string U8(const std::u16string& s) { return zu::ToUtf8(s); }

// The fax aggregator, initialised, with one reference held for the test.
class FaxFactory {
 public:
  FaxFactory() : m_p(new CFaxXmlDocumentFactoryAggregator) {
    m_p->AddRef();
    m_p->Initialize();
  }
  ~FaxFactory() { m_p->Dispose(); }
  FaxFactory(const FaxFactory&) = delete;
  FaxFactory& operator=(const FaxFactory&) = delete;
  IXmlDocumentFactory* get() const { return m_p; }

 private:
  IXmlDocumentFactory* m_p;
};

// A document cache that records every call and answers from texts given per resource type, parsed by the fax
// aggregator; failures are set per operation.
class CFakeDocumentCache : public IDisposableImpl, public IXmlDocumentCache {
 public:
  explicit CFakeDocumentCache(IXmlDocumentFactory* pFactory) : m_pFactory(pFactory) { AddRef(); }
  ZU_IMPLEMENT_IDISPOSABLE()

  std::vector<std::string> calls;
  std::map<std::u16string, std::string> texts;
  // The type whose factory parses the text of an asked type (a document of another kind than asked).
  std::map<std::u16string, std::u16string> parseAs;
  HRESULT hrGet = S_OK;
  bool bNoDocument = false;
  HRESULT hrPurge = S_OK;
  HRESULT hrClose = S_OK;

  HRESULT RegisterResource(const std::u16string&, const std::u16string&, DWORD, const std::u16string&) override {
    calls.push_back("RegisterResource");
    return E_NOTIMPL;
  }
  HRESULT OpenSession(ZuUtils::IProgress*, DWORD) override {
    calls.push_back("OpenSession");
    return S_OK;
  }
  HRESULT CloseSession() override {
    calls.push_back("CloseSession");
    return hrClose;
  }
  HRESULT GetLastRawXMLData(const std::u16string&, std::string&, ZuUtils::IProgress*, bool) override {
    calls.push_back("GetLastRawXMLData");
    return E_NOTIMPL;
  }
  HRESULT GetDocument(const std::u16string&, const std::u16string&, std::u16string&, IXmlDocument**,
                      ZuUtils::IProgress*, bool) override {
    calls.push_back("GetDocument(uri, etag)");
    return E_NOTIMPL;
  }
  HRESULT GetDocument(const std::u16string&, const std::u16string&, IXmlDocument**, ZuUtils::IProgress*) override {
    calls.push_back("GetDocument(uri)");
    return E_NOTIMPL;
  }
  HRESULT GetDocument(const std::u16string&, std::u16string&, IXmlDocument**, ZuUtils::IProgress*, bool) override {
    calls.push_back("GetDocument(etag)");
    return E_NOTIMPL;
  }
  HRESULT GetDocument(const std::u16string& wsType, IXmlDocument** ppDocument, ZuUtils::IProgress* pProgress,
                      bool bFlag) override {
    calls.push_back("GetDocument " + U8(wsType) + (pProgress ? " progress" : "") + " flag " + (bFlag ? "1" : "0"));
    *ppDocument = nullptr;
    if (FAILED(hrGet)) return hrGet;
    if (bNoDocument) return S_OK;
    auto it = texts.find(wsType);
    if (it == texts.end()) return ZU_E_RESOURCE_NOT_REGISTERED;
    auto as = parseAs.find(wsType);
    return m_pFactory->DeserializeFromText(as == parseAs.end() ? wsType : as->second, it->second, ppDocument);
  }
  HRESULT CreateEmptyDocument(const std::u16string&, IXmlDocument**) override {
    calls.push_back("CreateEmptyDocument");
    return E_NOTIMPL;
  }
  HRESULT PurgeDocument(const std::u16string& wsType, bool bPurgeFile) override {
    calls.push_back("PurgeDocument " + U8(wsType) + (bPurgeFile ? " true" : " false"));
    return hrPurge;
  }

 private:
  IXmlDocumentFactory* m_pFactory;
};

// Releases the test's reference at the end of the scope.
struct CacheHolder {
  explicit CacheHolder(IXmlDocumentFactory* pFactory) : cache(new CFakeDocumentCache(pFactory)) {}
  ~CacheHolder() { cache->Dispose(); }
  CFakeDocumentCache* operator->() const { return cache; }
  CFakeDocumentCache* cache;
};

// The start tag's namespace declarations of the fax schemas a fixture uses.
inline std::string Xmlns(const std::vector<std::pair<std::string, const char16_t*>>& prefixes) {
  std::string out;
  for (const auto& [prefix, uri] : prefixes) out += " xmlns:" + prefix + "=\"" + U8(uri) + "\"";
  return out;
}

// xmllint --xpath EXPR over a file of the test's root holding the text.
inline std::string XPath(const std::string& document, const std::string& expression) {
  const std::string file = zu::testing::MakeTempDir("xpath") + "/doc.xml";
  std::ofstream(file, std::ios::binary) << document;
  return ZuIOStack::peers::Run({"xmllint", "--xpath", expression, file}).text;
}

// xmllint --noblanks --c14n of a text.
inline std::string Canonical(const std::string& document) {
  const std::string file = zu::testing::MakeTempDir("c14n") + "/doc.xml";
  std::ofstream(file, std::ios::binary) << document;
  return ZuIOStack::peers::Run({"xmllint", "--noblanks", "--c14n", file}).text;
}

// The document with a type declaration after its XML declaration (on the first line).
inline std::string WithDoctype(std::string text) {
  return text.insert(text.find('\n') + 1, "<!DOCTYPE x [<!ENTITY e \"v\">]>");
}

}  // namespace ZuDeviceModel::testing
