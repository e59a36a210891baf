#pragma once
// The device's identity and its clock, as a service object of the fax service.
#include "datamodel/adaptor/DataAdaptor.h"
#include "datamodel/productinfo/ProductConfigDynDataAdaptorHelper.h"

namespace ZuDeviceModel {

class IProductInfo : public virtual IDisposable {
 public:
  virtual HRESULT GetProductInfo(ProductInfoRecord& record, ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT SetTimeStamp(const SYSTEMTIME& time, bool bHasZone, int16_t sZone,
                               ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT GetFirmwareDownloadId(std::vector<uint8_t>& bytes, ZuUtils::IProgress* pProgress) = 0;
};

class CProductInfo : public IDisposableImpl, public IProductInfo {
 public:
  CProductInfo() = default;
  ~CProductInfo() override;

  ZU_IMPLEMENT_IDISPOSABLE()
  const char* GetTypeName() const override { return "CProductInfo"; }

  // The client and the adaptor are held with a reference; the cache is borrowed.
  HRESULT Initialize(ZuIOStack::IHTTPClient* pClient, IDataAdaptor* pDataAdaptor, IXmlDocumentCache* pCache);

  HRESULT GetProductInfo(ProductInfoRecord& record, ZuUtils::IProgress* pProgress) override;
  HRESULT SetTimeStamp(const SYSTEMTIME& time, bool bHasZone, int16_t sZone, ZuUtils::IProgress* pProgress) override;
  HRESULT GetFirmwareDownloadId(std::vector<uint8_t>& bytes, ZuUtils::IProgress* pProgress) override;

 private:
  ZuIOStack::IHTTPClient* m_pHTTPClient = nullptr;
  IDataAdaptor* m_pDataAdaptor = nullptr;
  IXmlDocumentCache* m_pDocumentCache = nullptr;
};

}  // namespace ZuDeviceModel
