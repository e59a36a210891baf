#pragma once
// Reads the limits of the device's address books from their four capability documents: of a book, a contact,
// the entries of a book and a group.
#include "datamodel/cache/XmlDocumentCache.h"
#include "faxmapping/faxxml/FaxXml.h"
#include "faxmapping/helpers/VedraAddressBookRecords.h"

namespace ZuDeviceModel {

class CVedraAddressBookCapHelper {
 public:
  // Keeps the cache with one reference of its own.
  explicit CVedraAddressBookCapHelper(IXmlDocumentCache* pCache);
  CVedraAddressBookCapHelper(const CVedraAddressBookCapHelper&) = delete;
  CVedraAddressBookCapHelper& operator=(const CVedraAddressBookCapHelper&) = delete;
  virtual ~CVedraAddressBookCapHelper();

  // The ns2:AddressBook element of an AddressBooksCap document; CXmlNotAccessibleException without the root or
  // without the element.
  static ZuFaxXml::ns2::CAddressBook AccessAddressBookCap(const ZuFaxXml::CZuFaxXml& document);

  // Each writes the fields whose elements are present (the others keep the caller's values): 0 when one was
  // found, 0x83E8E8EA when none was or the document could not be read as one of its kind, the cache's code when
  // it could not be fetched.
  HRESULT GetVedraAddressBookCapabilities(VedraAddressBooksCapInfo* pInfo);
  HRESULT GetVedraAddressBookContactCapabilities(VedraAddressBookContactCapInfo* pInfo);
  HRESULT GetVedraAddressBookEntriesCapabilities(VedraAddressBookEntriesCapInfo* pInfo);
  HRESULT GetVedraAddressBookGroupCapabilities(VedraAddressBookGroupCapInfo* pInfo);

 private:
  IXmlDocumentCache* m_pIXmlDocumentCache;
};

}  // namespace ZuDeviceModel
