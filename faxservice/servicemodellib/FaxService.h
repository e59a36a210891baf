#pragma once
// The fax service of a device (service type 3), reached from IServiceModelBase by a type check.
#include "faxservice/servicemodellib/FaxJob.h"
#include "faxservice/servicemodellib/FaxLogInfo.h"
#include "faxservice/servicemodellib/ServiceModelBase.h"

namespace ZuDeviceModel {

class IFaxService : public virtual IDisposable {
 public:
  // One reference for the caller each.
  virtual HRESULT GetJobFactory(IFaxJobFactory** ppFactory, DWORD dwReserved) = 0;
  virtual HRESULT GetFaxLogInfo(IFaxLogInfo** ppLog, DWORD dwReserved) = 0;
};

}  // namespace ZuDeviceModel
