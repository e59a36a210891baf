#pragma once
// The fax-test information object: which checks of the line test the device reports.
#include "faxservice/service/FaxDataAdaptor.h"
#include "faxservice/servicemodellib/FaxTest.h"

namespace ZuDeviceModel {

class CFaxTestInfo : public IDisposableImpl, public IFaxTestInfo {
 public:
  CFaxTestInfo() = default;
  ~CFaxTestInfo() override;
  const char* GetTypeName() const override { return "CFaxTestInfo"; }

  // Keeps the adaptor with a reference; E_INVALIDARG for null.
  HRESULT Initialize(CFaxDataAdaptor* pDataAdaptor);
  // E_UNEXPECTED before Initialize.
  HRESULT GetFaxTestSupportInfo(FaxTestSupportData* pSupport) override;

 private:
  CFaxDataAdaptor* m_pFaxDataAdaptor = nullptr;
};

}  // namespace ZuDeviceModel
