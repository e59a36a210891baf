#pragma once
// The caller-ID object: the device's log of incoming calls, read through the fax data adaptor.
#include "faxservice/service/FaxDataAdaptor.h"
#include "faxservice/servicemodellib/FaxCallerIdInfo.h"

namespace ZuDeviceModel {

class CFaxCallerIdInfo : public IDisposableImpl, public IFaxCallerIdInfo {
 public:
  CFaxCallerIdInfo() = default;
  ~CFaxCallerIdInfo() override;
  const char* GetTypeName() const override { return "CFaxCallerIdInfo"; }

  // Keeps the adaptor with a reference; E_INVALIDARG for null.
  HRESULT Initialize(CFaxDataAdaptor* pDataAdaptor);
  // E_UNEXPECTED before Initialize.
  HRESULT GetFaxCallerIdEntries(std::vector<FaxCallerIdEntry>* pEntries) override;

 private:
  CFaxDataAdaptor* m_pFaxDataAdaptor = nullptr;
};

}  // namespace ZuDeviceModel
