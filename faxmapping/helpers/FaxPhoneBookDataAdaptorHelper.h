#pragma once
// Builds the entry document that adds or changes one entry of the device's fax phone book.
#include "datamodel/documents/XmlDocument.h"
#include "datamodel/documents/XmlDocumentFactory.h"
#include "faxmapping/helpers/FaxPhoneBookRecords.h"

namespace ZuDeviceModel {

class CFaxPhoneBookDataAdaptorHelper {
 public:
  CFaxPhoneBookDataAdaptorHelper();
  CFaxPhoneBookDataAdaptorHelper(const CFaxPhoneBookDataAdaptorHelper&) = delete;
  CFaxPhoneBookDataAdaptorHelper& operator=(const CFaxPhoneBookDataAdaptorHelper&) = delete;
  virtual ~CFaxPhoneBookDataAdaptorHelper();

  // FaxPhoneBookEntry with IDNumber, Name and, for a contact, PhoneNumber; for a group a FaxPhoneBookGroupEntry
  // of the member numbers instead. The add and the edit build the same document. 0x83E8E8EA when the factory's
  // document lacks the root; on any failure *ppDocument is null (untouched for a missing or refusing factory).
  HRESULT GetAddNewPhoneBookEntryPayload(IXmlDocumentFactory* pFactory, const FaxPhoneBookEntryInfo* pEntry,
                                         IXmlDocument** ppDocument);
  HRESULT GetEditAPhoneBookEntryPayload(IXmlDocumentFactory* pFactory, const FaxPhoneBookEntryInfo* pEntry,
                                        IXmlDocument** ppDocument);
};

}  // namespace ZuDeviceModel
