#pragma once
// Reads the device's consumable capabilities, ConsumableConfigCap: whether it offers the settings for a cartridge
// at very low level.
#include "datamodel/cache/XmlDocumentCache.h"
#include "platform/base/WinTypes.h"

namespace ZuDeviceModel {

class CFaxDataAdaptorConsumableConfigCapHelper {
 public:
  // Keeps the cache with one reference of its own.
  explicit CFaxDataAdaptorConsumableConfigCapHelper(IXmlDocumentCache* pCache);
  CFaxDataAdaptorConsumableConfigCapHelper(const CFaxDataAdaptorConsumableConfigCapHelper&) = delete;
  CFaxDataAdaptorConsumableConfigCapHelper& operator=(const CFaxDataAdaptorConsumableConfigCapHelper&) = delete;
  virtual ~CFaxDataAdaptorConsumableConfigCapHelper();

  // cccap:AtVeryLowSettingsSupport; starts from false, 0x83E8E8EA (unlogged) without the root.
  HRESULT HasTALVEXDefaultFeature(bool* pbHas);

 private:
  IXmlDocumentCache* m_pIXmlDocumentCache;
};

}  // namespace ZuDeviceModel
