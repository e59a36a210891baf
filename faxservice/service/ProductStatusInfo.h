#pragma once
// The product-status object: the device's status lines and alerts through the service's fax data adaptor.
#include "faxservice/service/FaxDataAdaptor.h"
#include "faxservice/servicemodellib/ProductStatusInfo.h"

namespace ZuDeviceModel {

class CProductStatusInfo : public IProductStatusInfo, public IDisposableImpl {
 public:
  CProductStatusInfo() = default;
  ~CProductStatusInfo() override;
  const char* GetTypeName() const override { return "CProductStatusInfo"; }

  // Reads answer 0x83E8E8F9 before Initialize.
  HRESULT GetStatusAndAlerts(std::vector<ProductStatusRecord>& status, ProductAlertTable& alerts,
                             ZuUtils::IProgress* pProgress) override;
  HRESULT GetStatus(std::vector<ProductStatusRecord>& status, ZuUtils::IProgress* pProgress) override;
  HRESULT GetAlerts(ProductAlertTable& alerts, ZuUtils::IProgress* pProgress) override;
  HRESULT GetPendingConsumableActions() override;
  HRESULT AcknowledgeConsumableActions() override;
  HRESULT AcknowledgeAlertActions() override;
  HRESULT GetServiceID() override;
  HRESULT Reserved() override { return S_OK; }

  // Both are needed (E_INVALIDARG otherwise); the client is kept though no operation uses it.
  virtual HRESULT Initialize(ZuIOStack::IHTTPClient* pClient, CFaxDataAdaptor* pDataAdaptor);

 private:
  CFaxDataAdaptor* m_pFaxDataAdaptor = nullptr;
  ZuIOStack::IHTTPClient* m_pIHTTPClient = nullptr;
};

}  // namespace ZuDeviceModel
