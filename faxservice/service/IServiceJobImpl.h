#pragma once
// The common base of the fax jobs: keeps the name, the job type, the progress callback and the result; each job
// implements Initialize, Start and Terminate and its own job interface.
#include <string>

#include "faxservice/servicemodellib/ServiceJob.h"

namespace ZuDeviceModel {

constexpr const WCHAR* kFaxJobName = u"VEDRA_FaxJob";

class IServiceJobImpl : public IServiceJob {
 public:
  // The name must not be null.
  IServiceJobImpl(DWORD dwType, const WCHAR* pszName);

  void Name(const WCHAR* pszName) final;
  const WCHAR* Name() final;
  void Type(DWORD dwType) final;
  DWORD Type() final;
  void ProgressCallback(void* pCallback) final;
  void* ProgressCallback() final;
  void JobResult(DWORD dwResult) final;
  DWORD JobResult() final;

  virtual ~IServiceJobImpl();

 private:
  std::u16string m_wsName;
  DWORD m_dwType;
  void* m_pProgressCallback = nullptr;
  DWORD m_dwJobResult = 0;
};

}  // namespace ZuDeviceModel
