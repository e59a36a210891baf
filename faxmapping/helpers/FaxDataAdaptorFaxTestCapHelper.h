#pragma once
// Reads which checks of the fax line test the device reports, FaxTestCap.
#include "datamodel/cache/XmlDocumentCache.h"
#include "faxmapping/helpers/FaxTestRecords.h"

namespace ZuDeviceModel {

class CFaxDataAdaptorFaxTestCapHelper {
 public:
  explicit CFaxDataAdaptorFaxTestCapHelper(IXmlDocumentCache* pCache);
  CFaxDataAdaptorFaxTestCapHelper(const CFaxDataAdaptorFaxTestCapHelper&) = delete;
  CFaxDataAdaptorFaxTestCapHelper& operator=(const CFaxDataAdaptorFaxTestCapHelper&) = delete;
  virtual ~CFaxDataAdaptorFaxTestCapHelper();

  // Sets the flag of each support element present and leaves the others; 0, or 0x83E8E8EA (record untouched)
  // without the root or its FaxTestStatusSupport.
  HRESULT GetFaxTestSupportInfo(FaxTestSupportData* pSupport);

 private:
  IXmlDocumentCache* m_pIXmlDocumentCache;
};

}  // namespace ZuDeviceModel
