#pragma once
// The data adaptor behind a device service: reads the device's discovery tree once, registers every resource
// and interface it lists with the document cache and points the resource-type descriptors at the device's URIs.
// Readers built on it (the helpers of manifests, product configuration, jobs …) reach the document cache and the
// HTTP client through its accessors.
#include "datamodel/cache/XmlDocumentCache.h"
#include "deviceio/httpclient/HTTPClient.h"
#include "foundation/utils/Disposable.h"
#include "foundation/utils/Progress.h"

namespace ZuDeviceModel {

constexpr HRESULT ZU_E_DISCOVERY_NO_DOCUMENT = static_cast<HRESULT>(0x83E8EEFC);
constexpr HRESULT ZU_E_DISCOVERY_NO_ROOT = static_cast<HRESULT>(0x83E8EEFE);

class IDataAdaptor : public virtual IDisposable {
 public:
  virtual HRESULT Initialize(ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT OpenSession(ZuUtils::IProgress* pProgress, DWORD ulTimeout) = 0;
  virtual HRESULT CloseSession() = 0;
};

class CDataAdaptorImpl : public IDisposableImpl, public IDataAdaptor {
 public:
  CDataAdaptorImpl(IXmlDocumentCache* pDocumentCache, ZuIOStack::IHTTPClient* pHTTPClient);
  ~CDataAdaptorImpl() override;

  ZU_IMPLEMENT_IDISPOSABLE()
  const char* GetTypeName() const override { return "CDataAdaptorImpl"; }

  // The discovery walk; the caller opens a session around it.
  HRESULT Initialize(ZuUtils::IProgress* pProgress) override;
  HRESULT OpenSession(ZuUtils::IProgress* pProgress, DWORD ulTimeout) override;
  HRESULT CloseSession() override;

  // For derived adaptors and the helpers they make per call; no reference is added.
  IXmlDocumentCache* GetDocumentCache() const { return m_pDocumentCache; }
  ZuIOStack::IHTTPClient* GetHTTPClient() const { return m_pHTTPClient; }

 private:
  IXmlDocumentCache* m_pDocumentCache = nullptr;
  ZuIOStack::IHTTPClient* m_pHTTPClient = nullptr;
};

}  // namespace ZuDeviceModel
