#pragma once
// Builds the upload settings that the user changed as a new FaxUploadDyn document.
#include "datamodel/documents/XmlDocument.h"
#include "datamodel/documents/XmlDocumentFactory.h"
#include "faxmapping/helpers/FaxUploadRecords.h"

namespace ZuDeviceModel {

class CFaxUploadDataAdaptorHelper {
 public:
  CFaxUploadDataAdaptorHelper();
  CFaxUploadDataAdaptorHelper(const CFaxUploadDataAdaptorHelper&) = delete;
  CFaxUploadDataAdaptorHelper& operator=(const CFaxUploadDataAdaptorHelper&) = delete;
  virtual ~CFaxUploadDataAdaptorHelper();

  // fu:FaxUploadDyn / fu:FaxUploadConfig / FeatureFaxUpload, Hostname (also when empty) and, only when the
  // payload includes it, BackupPrint. The document has one reference for the caller.
  HRESULT GetFaxUploadPayload(IXmlDocumentFactory* pFactory, const FaxUploadPayload& payload,
                              IXmlDocument** ppDocument);
};

}  // namespace ZuDeviceModel
