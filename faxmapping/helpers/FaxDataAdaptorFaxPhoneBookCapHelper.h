#pragma once
// Reads the limits of the device's fax phone book, FaxPhoneBookCap.
#include "datamodel/cache/XmlDocumentCache.h"
#include "faxmapping/faxxml/FaxXml.h"
#include "faxmapping/helpers/FaxPhoneBookRecords.h"

namespace ZuDeviceModel {

class CFaxDataAdaptorFaxPhoneBookCapHelper {
 public:
  explicit CFaxDataAdaptorFaxPhoneBookCapHelper(IXmlDocumentCache* pCache);
  CFaxDataAdaptorFaxPhoneBookCapHelper(const CFaxDataAdaptorFaxPhoneBookCapHelper&) = delete;
  CFaxDataAdaptorFaxPhoneBookCapHelper& operator=(const CFaxDataAdaptorFaxPhoneBookCapHelper&) = delete;
  virtual ~CFaxDataAdaptorFaxPhoneBookCapHelper();

  // FaxPhoneBookCap / FaxPhoneBookEntryCap, and its FaxPhoneBookGroupEntryCap; CXmlNotAccessibleException when an
  // element on the path is absent.
  static ZuFaxXml::fpbcap::CFaxPhoneBookEntryCap AccessFaxPhoneBookEntryCap(const ZuFaxXml::CZuFaxXml& document);
  static ZuFaxXml::fpbcap::CFaxPhoneBookGroupEntryCap AccessFaxPhoneBookGroupEntryCap(
      const ZuFaxXml::CZuFaxXml& document);

  // Each limit whose element is present; the others keep the caller's values. GroupEntriesSupported is true only
  // when the group capability gives its limit. A device without group entries still reports its entry limits: 0.
  HRESULT GetFaxPhoneBookCapabilities(FaxPhoneBookCapabilities* pCapabilities);

 private:
  IXmlDocumentCache* m_pIXmlDocumentCache;
};

}  // namespace ZuDeviceModel
