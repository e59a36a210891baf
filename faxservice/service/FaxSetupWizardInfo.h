#pragma once
// The setup wizard's object: reads the device's basic fax settings into one record and writes the record back as
// a FaxConfigDyn document.
#include "datamodel/documents/XmlDocumentFactory.h"
#include "deviceio/httpclient/HTTPClient.h"
#include "faxservice/service/FaxDataAdaptor.h"
#include "faxservice/servicemodellib/FaxSetupWizardInfo.h"

namespace ZuDeviceModel {

class CFaxSetupWizardInfo : public IDisposableImpl, public IFaxSetupWizardInfo {
 public:
  CFaxSetupWizardInfo() = default;
  ~CFaxSetupWizardInfo() override;
  const char* GetTypeName() const override { return "CFaxSetupWizardInfo"; }

  // Keeps each with a reference; E_INVALIDARG when one is null.
  HRESULT Initialize(IXmlDocumentFactory* pFactory, ZuIOStack::IHTTPClient* pHTTPClient, CFaxDataAdaptor* pDataAdaptor);

  // E_UNEXPECTED before Initialize.
  HRESULT GetFaxSetupWizardInfoFromDevice(FaxSetupWizardData* pData) override;
  // 0x83E8E8F9 without client or adaptor, E_FAIL without factory; else the payload's or the sender's code. The
  // connection keeps the 30 s read and write time-outs afterwards.
  HRESULT SaveFaxSetupWizardInfoToDevice(FaxSetupWizardData data, ZuUtils::IProgress* pProgress) override;

 private:
  ZuIOStack::IHTTPClient* m_pIHTTPClient = nullptr;
  IXmlDocumentFactory* m_pIXmlDocumentFactory = nullptr;
  CFaxDataAdaptor* m_pFaxDataAdaptor = nullptr;
};

}  // namespace ZuDeviceModel
