#pragma once
// The base of every job the fax service runs on the device: a name, a job type, a progress callback and a
// result, initialised by the job factory with the service's aggregator, document cache and HTTP client.
#include "foundation/utils/Disposable.h"
#include "platform/base/WinError.h"

namespace ZuUtils {
class IProgress;
}
namespace ZuIOStack {
class IHTTPClient;
}

namespace ZuDeviceModel {

class IXmlDocumentFactory;
class IXmlDocumentCache;

class IServiceJob : public virtual IDisposable {
 public:
  virtual void Name(const WCHAR* pszName) = 0;
  // Valid while the job lives and its name is unchanged.
  virtual const WCHAR* Name() = 0;
  virtual void Type(DWORD dwType) = 0;
  virtual DWORD Type() = 0;
  // Held without a reference; the base never calls it.
  virtual void ProgressCallback(void* pCallback) = 0;
  virtual void* ProgressCallback() = 0;
  virtual void JobResult(DWORD dwResult) = 0;
  virtual DWORD JobResult() = 0;
  virtual HRESULT Initialize(IXmlDocumentFactory* pFactory, IXmlDocumentCache* pCache,
                             ZuIOStack::IHTTPClient* pClient) = 0;
  virtual HRESULT Start(ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT Terminate() = 0;
};

}  // namespace ZuDeviceModel
