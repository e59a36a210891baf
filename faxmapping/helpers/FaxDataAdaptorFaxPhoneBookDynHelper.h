#pragma once
// Reads the device's fax phone book, FaxPhoneBookDyn: its contacts and groups.
#include <vector>

#include "datamodel/cache/XmlDocumentCache.h"
#include "faxmapping/faxxml/FaxXml.h"
#include "faxmapping/helpers/FaxPhoneBookRecords.h"

namespace ZuDeviceModel {

class CFaxDataAdaptorFaxPhoneBookDynHelper {
 public:
  explicit CFaxDataAdaptorFaxPhoneBookDynHelper(IXmlDocumentCache* pCache);
  CFaxDataAdaptorFaxPhoneBookDynHelper(const CFaxDataAdaptorFaxPhoneBookDynHelper&) = delete;
  CFaxDataAdaptorFaxPhoneBookDynHelper& operator=(const CFaxDataAdaptorFaxPhoneBookDynHelper&) = delete;
  virtual ~CFaxDataAdaptorFaxPhoneBookDynHelper();

  // FaxPhoneBookDyn / FaxPhoneBook; CXmlNotAccessibleException when either is absent.
  static ZuFaxXml::fpbdyn::CFaxPhoneBook AccessFaxPhoneBookType(const ZuFaxXml::CZuFaxXml& document);

  // Empties the vector and reads the phone book afresh (the cached copy is purged first), in document order.
  // 0x80070005 for a document without FaxPhoneBook or with a value the binding cannot read (entries appended
  // before stay). The cache's session is closed at the end whatever the outcome.
  HRESULT GetFaxPhoneBookEntries(std::vector<FaxPhoneBookEntryInfo>& entries);

 private:
  IXmlDocumentCache* m_pIXmlDocumentCache;
};

}  // namespace ZuDeviceModel
