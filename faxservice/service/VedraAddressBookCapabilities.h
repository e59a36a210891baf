#pragma once
// The service's capability object of the device address books: forwards to the data adaptor, which reads each
// capability document from the device again.
#include "devicemanager/devicemanagerlib/Device.h"
#include "faxservice/service/FaxDataAdaptor.h"
#include "faxservice/servicemodellib/VedraAddressBook.h"

namespace ZuDeviceModel {

class CVedraAddressBookCapabilities : public IDisposableImpl, public IVedraAddressBookCapabilities {
 public:
  CVedraAddressBookCapabilities() = default;
  ~CVedraAddressBookCapabilities() override;
  const char* GetTypeName() const override { return "CVedraAddressBookCapabilities"; }

  // Keeps the device without a reference and the adaptor with one (a held adaptor is released); E_INVALIDARG
  // when one is null, nothing kept.
  HRESULT Initialize(ZuDeviceManager::IDevice* pDevice, CFaxDataAdaptor* pDataAdaptor);

  // Writes 4.
  HRESULT GetCapabilitiesType(DWORD* pType) override;
  // E_UNEXPECTED before Initialize.
  HRESULT GetVedraAddressBookContactCapabilities(VedraAddressBookContactCapInfo* pInfo) override;
  HRESULT GetVedraAddressBookCapabilities(VedraAddressBooksCapInfo* pInfo) override;
  HRESULT GetVedraAddressBookEntriesCapabilities(VedraAddressBookEntriesCapInfo* pInfo) override;
  HRESULT GetVedraAddressBookGroupCapabilities(VedraAddressBookGroupCapInfo* pInfo) override;

 private:
  ZuDeviceManager::IDevice* m_pDevice = nullptr;
  CFaxDataAdaptor* m_pFaxDataAdaptor = nullptr;
};

}  // namespace ZuDeviceModel
