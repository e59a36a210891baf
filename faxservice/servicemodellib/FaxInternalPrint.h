#pragma once
// The device prints one of its own fax reports (an internal page, by its page code).
#include "foundation/utils/Disposable.h"
#include "platform/base/WinError.h"

namespace ZuUtils {
class IProgress;
}

namespace ZuDeviceModel {

class IFaxInternalPrint : public virtual IDisposable {
 public:
  virtual HRESULT StartFaxInternalPrint(ZuUtils::IProgress* pProgress, DWORD dwPage) = 0;
  virtual HRESULT CancelFaxInternalPrint(DWORD dwUnused) = 0;
  virtual HRESULT WaitOnFaxInternalPrint(bool bWaitForCompletion, DWORD dwBudgetMs, ZuUtils::IProgress* pProgress) = 0;
  virtual void Finish() = 0;
};

}  // namespace ZuDeviceModel
