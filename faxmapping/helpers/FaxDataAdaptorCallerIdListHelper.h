#pragma once
// Reads the device's caller-ID list, the log of incoming calls.
#include <vector>

#include "datamodel/cache/XmlDocumentCache.h"
#include "faxmapping/faxxml/FaxXml.h"
#include "faxmapping/helpers/FaxCallerIdRecords.h"

namespace ZuDeviceModel {

class CFaxDataAdaptorCallerIdListHelper {
 public:
  // Keeps the cache with one reference of its own.
  explicit CFaxDataAdaptorCallerIdListHelper(IXmlDocumentCache* pCache);
  CFaxDataAdaptorCallerIdListHelper(const CFaxDataAdaptorCallerIdListHelper&) = delete;
  CFaxDataAdaptorCallerIdListHelper& operator=(const CFaxDataAdaptorCallerIdListHelper&) = delete;
  virtual ~CFaxDataAdaptorCallerIdListHelper();

  // The root cid:CallerIdList; CXmlNotAccessibleException when it is absent.
  static ZuFaxXml::cid::CCallerIdList AccessCallerIdList(const ZuFaxXml::CZuFaxXml& document);

  // The entries in document order, read from the device every time; 0x80070005 for a document without the root.
  HRESULT GetCallerIDLog(std::vector<FaxCallerIdEntry>* pEntries);

 private:
  IXmlDocumentCache* m_pIXmlDocumentCache;
};

}  // namespace ZuDeviceModel
