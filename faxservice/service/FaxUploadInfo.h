#pragma once
// The upload settings object: reads the settings of the upload of received faxes and writes changed ones back.
#include "faxservice/service/FaxDataAdaptor.h"
#include "faxservice/servicemodellib/FaxUpload.h"

namespace ZuDeviceModel {

class CFaxUploadInfo : public IDisposableImpl, public IFaxUploadInfo {
 public:
  CFaxUploadInfo() = default;
  ~CFaxUploadInfo() override;
  const char* GetTypeName() const override { return "CFaxUploadInfo"; }

  // All three are needed (E_INVALIDARG otherwise, nothing kept); each is kept with a reference.
  HRESULT Initialize(IXmlDocumentFactory* pFactory, ZuIOStack::IHTTPClient* pClient, CFaxDataAdaptor* pDataAdaptor);

  // E_UNEXPECTED before Initialize.
  HRESULT GetFaxUploadInfoFromDevice(FaxUploadInfo* pInfo) override;
  // PUT of a new FaxUploadDyn at the resource's URI; 0x83E8E8F9 before Initialize.
  HRESULT SaveFaxUploadInfoToDevice(FaxUploadInfo info, ZuUtils::IProgress* pProgress) override;

 private:
  ZuIOStack::IHTTPClient* m_pIHTTPClient = nullptr;
  CFaxDataAdaptor* m_pFaxDataAdaptor = nullptr;
  IXmlDocumentFactory* m_pIXmlDocumentFactory = nullptr;
};

}  // namespace ZuDeviceModel
