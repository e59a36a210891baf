#pragma once
// The fax service of a device (service type 3), reached from IServiceModelBase by a type check.
#include <string>

#include "faxservice/servicemodellib/FaxJob.h"
#include "faxservice/servicemodellib/FaxLogInfo.h"
#include "faxservice/servicemodellib/ServiceModelBase.h"

namespace ZuDeviceModel {

// The capability and information objects the service hands out.
class IFaxCapabilities;
class IFaxSetupWizardInfo;
class IFaxBlockListInfo;
class IFaxUploadInfo;
class IFaxCallerIdInfo;
class IFaxPhoneBookInfo;
class IProductInfo;
class IProductSettings;
class IFaxForwardingInfo;
class IProductStatusInfo;
class IFaxTestInfo;
class IVedraAddressBookInfo;
class IVedraAddressBookCapabilities;

class IFaxService : public IServiceModelBase {
 public:
  // Each getter hands out one reference for the caller.
  virtual HRESULT GetCapabilities(IFaxCapabilities** ppCapabilities) = 0;
  // S_OK with a null factory when none could be created; callers test the pointer.
  virtual HRESULT GetJobFactory(IFaxJobFactory** ppFactory, DWORD dwReserved) = 0;
  virtual HRESULT GetFaxSetupWizardInfo(IFaxSetupWizardInfo** ppInfo) = 0;
  virtual HRESULT GetFaxBlockListInfo(IFaxBlockListInfo** ppInfo) = 0;
  virtual HRESULT GetFaxLogInfo(IFaxLogInfo** ppLog, DWORD dwReserved) = 0;
  virtual HRESULT GetFaxUploadInfo(IFaxUploadInfo** ppInfo) = 0;
  virtual HRESULT GetFaxCallerIdInfo(IFaxCallerIdInfo** ppInfo) = 0;
  virtual HRESULT GetFaxPhoneBookInfo(IFaxPhoneBookInfo** ppInfo) = 0;
  virtual HRESULT GetProductInfo(IProductInfo** ppInfo) = 0;
  virtual HRESULT GetProductSettings(IProductSettings** ppSettings) = 0;
  virtual HRESULT GetFaxForwardingInfo(IFaxForwardingInfo** ppInfo) = 0;
  virtual HRESULT GetProductStatusInfo(IProductStatusInfo** ppInfo) = 0;
  virtual HRESULT GetFaxTestInfo(IFaxTestInfo** ppInfo) = 0;
  // The credentials of the device's embedded web server, for authenticated requests.
  virtual HRESULT SetEWSCredentials(std::u16string wsUserName, std::u16string wsPassword) = 0;
  virtual HRESULT GetVEDRAAddressBookInfo(IVedraAddressBookInfo** ppInfo) = 0;
  virtual HRESULT GetVEDRAAddressBookCapabilities(IVedraAddressBookCapabilities** ppCapabilities) = 0;
};

}  // namespace ZuDeviceModel
