#pragma once
// What the adaptor's tests share: a file cache that answers from texts by URI and counts the reads, the document
// cache over it with the test aggregator, and documents written with the schemas' namespaces.
#include <map>
#include <string>
#include <vector>

#include "datamodel/cache/XmlDocumentCache.h"
#include "datamodel/testing/CacheTestUtil.h"
#include "datamodel/documents/VedraFactories.h"
#include "datamodel/vedraxml/VedraXml.h"
#include "platform/base/Utf.h"

namespace ZuDeviceModel::testing {

// "@NS@" stands for the namespace base followed by "/schemas/imaging/con/".
inline std::string Ns(std::string text) {
  const std::string con = zu::ToUtf8(ZuVedraXml::kSchemaRoot);
  for (size_t at = text.find("@NS@"); at != std::string::npos; at = text.find("@NS@", at + con.size()))
    text.replace(at, 4, con);
  return text;
}

class CTextFileCache : public IDisposableImpl, public IXmlFileCache {
 public:
  std::map<std::u16string, std::string> texts;
  std::vector<std::u16string> reads;

  void RootPath(const std::u16string&) override {}
  const std::u16string& RootPath() const override { return m_root; }
  HRESULT Initialize(const std::u16string&, const std::u16string&, ZuIOStack::IDeviceConnection*,
                     ZuIOStack::IHTTPClient*) override {
    return S_OK;
  }
  HRESULT Terminate() override { return S_OK; }
  HRESULT OpenSession(ZuUtils::IProgress*, DWORD) override { return S_OK; }
  HRESULT CloseSession() override { return S_OK; }
  HRESULT GetStringForUri(const std::u16string& wsUri, bool, std::u16string& wsETag, std::string& sText,
                          SXmlCacheTimes&, ZuUtils::IProgress*, bool) override {
    reads.push_back(wsUri);
    const auto it = texts.find(wsUri);
    if (it == texts.end()) return static_cast<HRESULT>(0x80190194);
    sText = it->second;
    wsETag = u"\"1\"";
    return S_OK;
  }
  HRESULT PurgeCache() override { return S_OK; }
  HRESULT PurgeFile(std::u16string) override { return S_OK; }

 private:
  std::u16string m_root;
};

// A factory that takes any well-formed document, whatever its root, into binding T.
template <class T>
class CAnyRootFactory : public CXsdFactoryBase<T> {
 public:
  explicit CAnyRootFactory(std::u16string type) : CXsdFactoryBase<T>(std::move(type), u"any.xsd") {}
  HRESULT IsExpectedRootElementPresent(T&) override { return S_OK; }
};

struct CacheStack {
  CacheStack() {
    files->AddRef();
    factory->AddRef();
    factory->Initialize();
    documents = new CXmlDocumentCache(factory, files);
    documents->AddRef();
  }
  // Replaces the factory of a type.
  template <class T>
  void AcceptAnyRoot(const std::u16string& type) {
    auto* f = new CAnyRootFactory<T>(type);
    f->AddRef();
    factory->RegisterXsdFactory(f);
    f->Dispose();
  }
  ~CacheStack() {
    documents->Dispose();
    factory->Dispose();
    files->Dispose();
  }
  CTextFileCache* files = new CTextFileCache();
  CTestXmlDocumentFactoryAggregator* factory = new CTestXmlDocumentFactoryAggregator();
  CXmlDocumentCache* documents = nullptr;
};

}  // namespace ZuDeviceModel::testing
