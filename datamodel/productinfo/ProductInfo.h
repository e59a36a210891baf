/*
 * Declares the interface through which callers read the device's identity and set its clock, and
 * the class that implements it on top of CProductConfigService.
 */
#pragma once
// The device's identity and its clock, as a service object of the fax service.
#include "datamodel/adaptor/DataAdaptor.h"
#include "datamodel/productinfo/ProductConfigDynDataAdaptorHelper.h"
#include "datamodel/productinfo/ProductConfigService.h"

namespace ZuDeviceModel {

class IProductInfo : public virtual IDisposable {
 public:
  virtual HRESULT GetProductInfo(ProductInfoRecord& record, ZuUtils::IProgress* pProgress) = 0;
  // sZone is in minutes and is read only when bHasZone is true.
  virtual HRESULT SetTimeStamp(const SYSTEMTIME& time, bool bHasZone, int16_t sZone,
                               ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT GetFirmwareDownloadId(std::vector<uint8_t>& bytes, ZuUtils::IProgress* pProgress) = 0;
};

// Initialize has to succeed before the other calls can. The service base is inherited privately,
// which hides its pointers from users; the using declaration makes Initialize alone public again.
class CProductInfo : public IDisposableImpl, public IProductInfo, private CProductConfigService {
 public:
  CProductInfo() = default;

  ZU_IMPLEMENT_IDISPOSABLE()
  const char* GetTypeName() const override { return "CProductInfo"; }

  using CProductConfigService::Initialize;

  HRESULT GetProductInfo(ProductInfoRecord& record, ZuUtils::IProgress* pProgress) override;
  HRESULT SetTimeStamp(const SYSTEMTIME& time, bool bHasZone, int16_t sZone, ZuUtils::IProgress* pProgress) override;
  HRESULT GetFirmwareDownloadId(std::vector<uint8_t>& bytes, ZuUtils::IProgress* pProgress) override;
};

}  // namespace ZuDeviceModel
