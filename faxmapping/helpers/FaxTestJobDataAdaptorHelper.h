#pragma once
// Reads the results of a fax line test out of its job document, and hands out the texts of the results.
#include "datamodel/documents/XmlDocument.h"
#include "faxmapping/faxenums/FaxEnumHelper.h"
#include "faxmapping/faxxml/FaxXml.h"
#include "faxmapping/helpers/FaxTestRecords.h"

namespace ZuDeviceModel {

class CFaxTestJobDataAdaptorHelper {
 public:
  CFaxTestJobDataAdaptorHelper();
  CFaxTestJobDataAdaptorHelper(const CFaxTestJobDataAdaptorHelper&) = delete;
  CFaxTestJobDataAdaptorHelper& operator=(const CFaxTestJobDataAdaptorHelper&) = delete;
  virtual ~CFaxTestJobDataAdaptorHelper();

  // Stores each result the device gives (0 for an unknown token) and keeps the others. OverallResult is 2 when
  // one of the port, jack, line, dial-tone and line-noise results read from this document failed, else 1; the
  // device's own overall result does not count. 0x80070057 without a document or record; 0 without a jobs:Job
  // (record untouched); 0x83E8E8EA without the status child (record untouched) and for a document of another
  // binding.
  HRESULT GetFaxTestStatus(IXmlDocument* pDocument, FaxTestStatusData* pStatus);
  // The same over the status element itself.
  HRESULT GetFaxTestStatus(const ZuFaxXml::faxtestdyn::CFaxTestStatus& element, FaxTestStatusData* pStatus);
  HRESULT GetFaxTestResultDisplay(ZuFaxEnums::EnumTable& table);
};

}  // namespace ZuDeviceModel
