#pragma once
// The device's settings and its clock as text, as a service object of the fax service.
#include "datamodel/adaptor/DataAdaptor.h"
#include "datamodel/productinfo/ProductConfigDynDataAdaptorHelper.h"
#include "datamodel/productinfo/ProductConfigService.h"

namespace ZuDeviceModel {

class IProductSettings : public virtual IDisposable {
 public:
  virtual HRESULT GetProductSettings(ProductSettingsRecord& record, ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT GetProductTime(std::u16string& text, ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT SetProductTime(std::u16string text, ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT ProductSupportsTimezone(bool& bSupports) = 0;
};

class CProductSettings : public IDisposableImpl, public IProductSettings, private CProductConfigService {
 public:
  CProductSettings() = default;

  ZU_IMPLEMENT_IDISPOSABLE()
  const char* GetTypeName() const override { return "CProductSettings"; }

  using CProductConfigService::Initialize;

  HRESULT GetProductSettings(ProductSettingsRecord& record, ZuUtils::IProgress* pProgress) override;
  HRESULT GetProductTime(std::u16string& text, ZuUtils::IProgress* pProgress) override;
  // Also reads a zone written "-HH:MM"; a text without its separators or a clock out of range sends nothing.
  HRESULT SetProductTime(std::u16string text, ZuUtils::IProgress* pProgress) override;
  // Always 0x83E8E8F9 with the flag set.
  HRESULT ProductSupportsTimezone(bool& bSupports) override;
};

}  // namespace ZuDeviceModel
