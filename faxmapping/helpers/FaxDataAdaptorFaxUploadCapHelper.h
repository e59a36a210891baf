#pragma once
// Reads the device's limits for the upload of received faxes, FaxUploadCap.
#include "datamodel/cache/XmlDocumentCache.h"
#include "faxmapping/faxxml/FaxXml.h"
#include "faxmapping/helpers/FaxUploadRecords.h"

namespace ZuDeviceModel {

class CFaxDataAdaptorFaxUploadCapHelper {
 public:
  explicit CFaxDataAdaptorFaxUploadCapHelper(IXmlDocumentCache* pCache);
  CFaxDataAdaptorFaxUploadCapHelper(const CFaxDataAdaptorFaxUploadCapHelper&) = delete;
  CFaxDataAdaptorFaxUploadCapHelper& operator=(const CFaxDataAdaptorFaxUploadCapHelper&) = delete;
  virtual ~CFaxDataAdaptorFaxUploadCapHelper();

  // fucap:FaxUploadConfigSupport; CXmlNotAccessibleException without it or its root.
  static ZuFaxXml::fucap::CFaxUploadConfigSupport AccessFaxUploadCapConfigSupport(const ZuFaxXml::CZuFaxXml& document);

  // 0 when the device names a host-name limit or backup printing; 0x83E8E8EA otherwise, UploadConfigSupported
  // still set once the config support element was reached. An absent limit keeps the caller's value.
  HRESULT GetFaxUploadCapabilities(FaxUploadCapabilities* pCapabilities);

 private:
  IXmlDocumentCache* m_pIXmlDocumentCache;
};

}  // namespace ZuDeviceModel
