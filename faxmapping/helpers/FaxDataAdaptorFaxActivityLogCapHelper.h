#pragma once
// Reads the limits of the device's fax activity log, FaxActivityLogCap, and hands out the result-code texts.
#include "datamodel/cache/XmlDocumentCache.h"
#include "faxmapping/faxenums/FaxEnumHelper.h"
#include "faxmapping/faxxml/FaxXml.h"
#include "faxmapping/helpers/FaxLogRecords.h"

namespace ZuDeviceModel {

class CFaxDataAdaptorFaxActivityLogCapHelper {
 public:
  explicit CFaxDataAdaptorFaxActivityLogCapHelper(IXmlDocumentCache* pCache);
  CFaxDataAdaptorFaxActivityLogCapHelper(const CFaxDataAdaptorFaxActivityLogCapHelper&) = delete;
  CFaxDataAdaptorFaxActivityLogCapHelper& operator=(const CFaxDataAdaptorFaxActivityLogCapHelper&) = delete;
  virtual ~CFaxDataAdaptorFaxActivityLogCapHelper();

  // The root; CXmlNotAccessibleException without it.
  static ZuFaxXml::faxactlgcap::CFaxActivityLogCap AccessFaxActivityLogCap(const ZuFaxXml::CZuFaxXml& document);

  // Each limit whose element is present; the others keep the caller's values. 0 once any was read.
  HRESULT GetFaxLogCapabilities(FaxLogCapabilities* pCapabilities);
  // The (value, text) rows of the result codes; 0.
  HRESULT GetActivityLogResultCodeDisplay(ZuFaxEnums::EnumTable& table);

 private:
  IXmlDocumentCache* m_pIXmlDocumentCache;
};

}  // namespace ZuDeviceModel
