#pragma once
// The forwarding object: reads and writes the device's fax forwarding settings and names the modes.
#include "datamodel/documents/XmlDocumentFactory.h"
#include "deviceio/httpclient/HTTPClient.h"
#include "faxservice/service/FaxDataAdaptor.h"
#include "faxservice/servicemodellib/FaxForwardingInfo.h"

namespace ZuDeviceModel {

class CFaxForwardingInfo : public IDisposableImpl, public IFaxForwardingInfo {
 public:
  CFaxForwardingInfo() = default;
  ~CFaxForwardingInfo() override;
  const char* GetTypeName() const override { return "CFaxForwardingInfo"; }

  // Keeps each with a reference; E_INVALIDARG when one is null.
  HRESULT Initialize(IXmlDocumentFactory* pFactory, ZuIOStack::IHTTPClient* pHTTPClient, CFaxDataAdaptor* pDataAdaptor);

  // Reads and the display table: E_UNEXPECTED before Initialize.
  HRESULT GetFaxForwardingInfoFromDevice(FaxForwardingData* pData) override;
  // 0x83E8E8F9 without client or adaptor, E_FAIL without factory; else the payload's or the sender's code.
  HRESULT SaveFaxForwardingInfoToDevice(FaxForwardingData data, ZuUtils::IProgress* pProgress) override;
  HRESULT GetFaxRecieveForwardDisplay(std::vector<std::pair<DWORD, std::u16string>>& table) override;

 private:
  ZuIOStack::IHTTPClient* m_pIHTTPClient = nullptr;
  IXmlDocumentFactory* m_pIXmlDocumentFactory = nullptr;
  CFaxDataAdaptor* m_pFaxDataAdaptor = nullptr;
};

}  // namespace ZuDeviceModel
