#pragma once
// The service's object for the address books kept on the device: reads through the data adaptor; writes a
// payload with a document sender of the call's own (POST to create, PUT to edit); deletes with a bodiless DELETE.
#include "datamodel/documents/XmlDocumentFactory.h"
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "deviceio/httpclient/HTTPClient.h"
#include "deviceio/httpclient/HTTPNavigateParams.h"
#include "faxservice/service/FaxDataAdaptor.h"
#include "faxservice/servicemodellib/VedraAddressBook.h"

namespace ZuDeviceModel {

class CVedraAddressBookInfo : public IDisposableImpl, public IVedraAddressBookInfo {
 public:
  CVedraAddressBookInfo() = default;
  ~CVedraAddressBookInfo() override;
  const char* GetTypeName() const override { return "CVedraAddressBookInfo"; }

  // Keeps each with a reference; E_INVALIDARG when one is null.
  HRESULT Initialize(IXmlDocumentFactory* pFactory, ZuIOStack::IHTTPClient* pHTTPClient, CFaxDataAdaptor* pDataAdaptor);

  // E_UNEXPECTED before Initialize.
  HRESULT GetVEDRAAddressBookListFromDevice(std::vector<VedraAddressBook>* pBooks) override;
  HRESULT GetVEDRAAddressBookEntries(std::u16string wsBookUuid, std::vector<VedraAddressBookEntry>* pEntries,
                                     std::u16string wsTrailingSegment) override;
  // 0x83E8E8F9 before Initialize; E_FAIL without factory; else the payload's or the sender's code. The
  // connection's read and write time-outs are 30 s afterwards, whatever the send gave.
  HRESULT AddNewVedraAddressBookEntryToDevice(VedraAddressBookContact contact, ZuUtils::IProgress* pProgress) override;
  HRESULT EditAVedraAddressBookContactEntryToDevice(std::u16string wsContactUuid, VedraAddressBookContact contact,
                                                    ZuUtils::IProgress* pProgress) override;
  HRESULT AddNewVedraAddressBookToDevice(VedraAddressBook book, ZuUtils::IProgress* pProgress) override;
  HRESULT EditAVedraAddressBook(std::u16string wsBookUuid, VedraAddressBook book,
                                ZuUtils::IProgress* pProgress) override;
  HRESULT CreateNewVedraAddressBookGroup(std::u16string wsUnused, VedraAddressBookGroup group,
                                         ZuUtils::IProgress* pProgress) override;
  HRESULT EditAVedraAddressBookGroup(std::u16string wsGroupUuid, VedraAddressBookGroup group,
                                     ZuUtils::IProgress* pProgress) override;
  // 0x83E8E8F9 before Initialize; else SendHTTPCommand's code. No time-out changes.
  HRESULT DeleteAVedraAddressBookContactToDevice(std::u16string wsContactUuid, ZuUtils::IProgress* pProgress) override;
  HRESULT DeleteAVedraAddressBook(std::u16string wsBookUuid, ZuUtils::IProgress* pProgress) override;
  HRESULT DeleteAVedraAddressBookGroup(std::u16string wsGroupUuid, ZuUtils::IProgress* pProgress) override;

  // DELETE (3) and the other bodiless methods over this object's client and request parameters.
  HRESULT SendHTTPCommand(DWORD dwMethod, std::u16string wsUrl, std::u16string* pLocation);

 private:
  struct WriterLines;
  template <class Build>
  HRESULT Write(const WriterLines& lines, const std::u16string* pUuid, Build&& build, ZuUtils::IProgress* pProgress);
  HRESULT Delete(const VedraResourceDescriptor& type, const std::u16string& wsUuid);

  ZuIOStack::IHTTPClient* m_pIHTTPClient = nullptr;
  IXmlDocumentFactory* m_pIXmlDocumentFactory = nullptr;
  CFaxDataAdaptor* m_pFaxDataAdaptor = nullptr;
  ZuIOStack::CHTTPNavigateParams m_params;
  DWORD m_dwLastNavigateResult = 0;
};

}  // namespace ZuDeviceModel
