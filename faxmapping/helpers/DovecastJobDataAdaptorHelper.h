#pragma once
// Reads the status child of a fax job from the computer into the job's status record.
#include "datamodel/documents/XmlDocument.h"
#include "faxmapping/helpers/DovecastRecords.h"

namespace ZuDeviceModel {

class CDovecastJobDataAdaptorHelper {
 public:
  CDovecastJobDataAdaptorHelper();
  CDovecastJobDataAdaptorHelper(const CDovecastJobDataAdaptorHelper&) = delete;
  CDovecastJobDataAdaptorHelper& operator=(const CDovecastJobDataAdaptorHelper&) = delete;
  virtual ~CDovecastJobDataAdaptorHelper();

  // Writes each field whose element is present and keeps the others, so a reused record keeps the last value
  // reported. 0x80070057 for a null document or record; 0 without a jobs:Job root (record untouched);
  // 0x83E8E8EA without a DovecastStatus child from the fifth child on, for a document of another binding and for
  // a value the binding cannot read (the fields read before it stay). The document stays the caller's.
  HRESULT GetDovecastJobStatus(IXmlDocument* pDocument, DovecastJobStatus* pStatus);
};

}  // namespace ZuDeviceModel
