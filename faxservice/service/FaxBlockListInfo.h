#pragma once
// The block-list object: lists, adds and deletes the device's blocked numbers and reads or switches its junk-fax
// blocking.
#include "datamodel/documents/XmlDocumentFactory.h"
#include "deviceio/httpclient/HTTPClient.h"
#include "deviceio/httpclient/HTTPNavigateParams.h"
#include "faxservice/service/FaxDataAdaptor.h"
#include "faxservice/servicemodellib/FaxBlockListInfo.h"

namespace ZuDeviceModel {

class CFaxBlockListInfo : public IDisposableImpl, public IFaxBlockListInfo {
 public:
  CFaxBlockListInfo() = default;
  ~CFaxBlockListInfo() override;
  const char* GetTypeName() const override { return "CFaxBlockListInfo"; }

  // Keeps each with a reference; E_INVALIDARG when one is null.
  HRESULT Initialize(IXmlDocumentFactory* pFactory, ZuIOStack::IHTTPClient* pHTTPClient,
                     CFaxDataAdaptor* pDataAdaptor);

  // Reads: E_UNEXPECTED before Initialize.
  HRESULT GetBlockedFaxNumbersFromDevice(std::vector<BlockedFaxNumberEntry>& entries) override;
  HRESULT GetJunkFaxStateFromDevice(DWORD* pdwState) override;
  // Writes: 0x83E8E8F9 before Initialize; else the payload's or the sender's code. They leave the connection's
  // read and write time-outs at 30 s.
  HRESULT AddNewBlockedFaxNumberToDevice(std::u16string wsNumber, ZuUtils::IProgress* pProgress) override;
  HRESULT SetJunkFaxStateToDevice(DWORD dwState, ZuUtils::IProgress* pProgress) override;
  // DELETE at the list's URI, "/" and the number; 0x83E8E8F9 and no request before Initialize.
  HRESULT DeleteABlockedFaxNumberToDevice(DWORD dwIDNumber, ZuUtils::IProgress* pProgress) override;

  HRESULT SendHTTPCommand(DWORD dwMethod, std::u16string wsUrl, std::u16string* pwsLocation);

 private:
  ZuIOStack::IHTTPClient* m_pIHTTPClient = nullptr;
  IXmlDocumentFactory* m_pIXmlDocumentFactory = nullptr;
  CFaxDataAdaptor* m_pFaxDataAdaptor = nullptr;
  ZuIOStack::CHTTPNavigateParams m_NavigateParams;
};

}  // namespace ZuDeviceModel
