#pragma once
// Reads the device's settings for the upload of received faxes, FaxUploadDyn.
#include "datamodel/cache/XmlDocumentCache.h"
#include "faxmapping/faxxml/FaxXml.h"
#include "faxmapping/helpers/FaxUploadRecords.h"

namespace ZuDeviceModel {

class CFaxDataAdaptorFaxUploadDynHelper {
 public:
  explicit CFaxDataAdaptorFaxUploadDynHelper(IXmlDocumentCache* pCache);
  CFaxDataAdaptorFaxUploadDynHelper(const CFaxDataAdaptorFaxUploadDynHelper&) = delete;
  CFaxDataAdaptorFaxUploadDynHelper& operator=(const CFaxDataAdaptorFaxUploadDynHelper&) = delete;
  virtual ~CFaxDataAdaptorFaxUploadDynHelper();

  // fu:FaxUploadConfig; CXmlNotAccessibleException without it or its root.
  static ZuFaxXml::fu::CFaxUploadConfig AccessFaxUploadDynConfig(const ZuFaxXml::CZuFaxXml& document);

  // Fills the fields whose elements are present (0 once one is); the others and IncludeBackupPrint keep the
  // caller's values. An unknown FeatureFaxUpload token reads 0, an unknown BackupPrint token 1 (enabled).
  HRESULT GetFaxUploadInfoFromDevice(FaxUploadInfo* pInfo);

 private:
  IXmlDocumentCache* m_pIXmlDocumentCache;
};

}  // namespace ZuDeviceModel
