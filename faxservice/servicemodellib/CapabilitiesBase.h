#pragma once
// What every capability object of the service answers first: which kind of capabilities it holds.
#include "foundation/utils/Disposable.h"
#include "platform/base/WinError.h"

namespace ZuDeviceModel {

class ICapabilitiesBase : public virtual IDisposable {
 public:
  virtual HRESULT GetCapabilitiesType(DWORD* pType) = 0;
};

}  // namespace ZuDeviceModel
