#pragma once
// The device's address books: the list of books, the entries of one book with every group expanded into its
// member contacts (one more request per group), and the documents that create or edit a book, a contact or a
// group. Holds nothing: the readers get the document cache, the builders the document factory, with each call.
#include <string>
#include <vector>

#include "datamodel/cache/XmlDocumentCache.h"
#include "datamodel/documents/XmlDocument.h"
#include "datamodel/documents/XmlDocumentFactory.h"
#include "faxmapping/faxxml/FaxXml.h"
#include "faxmapping/helpers/VedraAddressBookRecords.h"

namespace ZuDeviceModel {

// A UUID that goes into a URL: dd:UUID's 8-4-4-4-12 hexadecimal digits, nothing else, so that no device- or
// caller-given text can bend the request.
bool IsVedraAddressBookUuid(const std::u16string& wsUuid);
// The trailing segment of an entries URL: empty, or without "/", "?", "#", "%", blank or control character.
bool IsVedraAddressBookSegment(const std::u16string& wsSegment);

class CVedraAddressBookDataAdaptorHelper {
 public:
  CVedraAddressBookDataAdaptorHelper();
  CVedraAddressBookDataAdaptorHelper(const CVedraAddressBookDataAdaptorHelper&) = delete;
  CVedraAddressBookDataAdaptorHelper& operator=(const CVedraAddressBookDataAdaptorHelper&) = delete;
  virtual ~CVedraAddressBookDataAdaptorHelper();

  // The books in document order (UUID and name only), read from the device every time. A failed purge gives
  // its code; records appended before a failure stay.
  HRESULT GetVEDRAAddressBookListFromDevice(std::vector<VedraAddressBook>* pBooks, IXmlDocumentCache* pCache);
  // The entries of a book; each group entry's members come from the group's own document, at most its
  // TotalEntries. 0x80070057 without a request for a book UUID or segment that may not enter the URL;
  // 0x80070005 when a group cannot be fetched (the entries before it stay).
  HRESULT GetVEDRAAddressBookEntries(std::u16string wsBookUuid, std::vector<VedraAddressBookEntry>* pEntries,
                                     IXmlDocumentCache* pCache, std::u16string wsTrailingSegment);
  // The root of the group's document; CXmlNotAccessibleException when it cannot be fetched.
  ZuFaxXml::ns1::CAddressBookGroup AccessAddressBookGroup(std::u16string wsGroupUuid, IXmlDocumentCache* pCache);

  // Payloads; on success the caller owns one reference to *ppDocument.
  HRESULT GetAddNewVedraAddressBookPayload(IXmlDocumentFactory* pFactory, const VedraAddressBook& book,
                                           IXmlDocument** ppDocument);
  HRESULT GetEditAVedraAddressBookPayload(IXmlDocumentFactory* pFactory, const VedraAddressBook& book,
                                          IXmlDocument** ppDocument);
  HRESULT GetAddNewVedraAddressBookContactPayload(IXmlDocumentFactory* pFactory,
                                                  const VedraAddressBookContact& contact, IXmlDocument** ppDocument);
  HRESULT GetEditAVedraAddressBookContactPayload(IXmlDocumentFactory* pFactory,
                                                 const VedraAddressBookContact& contact, IXmlDocument** ppDocument);
  HRESULT GetCreateNewVedraAddressBookGroupPayload(IXmlDocumentFactory* pFactory, const VedraAddressBookGroup& group,
                                                   IXmlDocument** ppDocument);
  HRESULT GetEditAVedraAddressBookGroupPayload(IXmlDocumentFactory* pFactory, const VedraAddressBookGroup& group,
                                               IXmlDocument** ppDocument);
};

}  // namespace ZuDeviceModel
