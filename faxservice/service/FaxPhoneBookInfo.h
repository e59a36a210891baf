#pragma once
// The phone-book object: lists, adds, changes and deletes the device's phone-book entries.
#include "datamodel/documents/XmlDocumentFactory.h"
#include "deviceio/httpclient/HTTPClient.h"
#include "deviceio/httpclient/HTTPNavigateParams.h"
#include "faxservice/service/FaxDataAdaptor.h"
#include "faxservice/servicemodellib/FaxPhoneBookInfo.h"

namespace ZuDeviceModel {

class CFaxPhoneBookInfo : public IDisposableImpl, public IFaxPhoneBookInfo {
 public:
  CFaxPhoneBookInfo() = default;
  ~CFaxPhoneBookInfo() override;
  const char* GetTypeName() const override { return "CFaxPhoneBookInfo"; }

  // Keeps each with a reference; E_INVALIDARG when one is null.
  HRESULT Initialize(IXmlDocumentFactory* pFactory, ZuIOStack::IHTTPClient* pHTTPClient,
                     CFaxDataAdaptor* pDataAdaptor);

  // E_UNEXPECTED before Initialize.
  HRESULT GetFaxPhoneBookEntriesFromDevice(std::vector<FaxPhoneBookEntryInfo>& entries) override;
  // POST to the book's URI; 0x83E8E8F9 before Initialize. Leaves the connection's time-outs at 30 s.
  HRESULT AddNewPhoneBookEntryToDevice(FaxPhoneBookEntryInfo entry, ZuUtils::IProgress* pProgress) override;
  // DELETE at the book's URI, "/" and the number; 0x83E8E8F9 and no request before Initialize.
  HRESULT DeleteAPhoneBookEntryToDevice(DWORD dwIDNumber, ZuUtils::IProgress* pProgress) override;
  // PUT to the entry's URL; 0x83E8E8F9 before Initialize. Leaves the connection's time-outs at 30 s.
  HRESULT EditAPhoneBookEntryToDevice(DWORD dwIDNumber, FaxPhoneBookEntryInfo entry,
                                      ZuUtils::IProgress* pProgress) override;

  HRESULT SendHTTPCommand(DWORD dwMethod, std::u16string wsUrl, std::u16string* pwsLocation);

 private:
  // The entry's URL on the device.
  static std::u16string EntryUrl(DWORD dwIDNumber);

  ZuIOStack::IHTTPClient* m_pIHTTPClient = nullptr;
  IXmlDocumentFactory* m_pIXmlDocumentFactory = nullptr;
  CFaxDataAdaptor* m_pFaxDataAdaptor = nullptr;
  ZuIOStack::CHTTPNavigateParams m_NavigateParams;
};

}  // namespace ZuDeviceModel
