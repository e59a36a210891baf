#pragma once
// Builds the FaxConfigDyn document that sets fax forwarding: the number, the mode and the daily window.
#include "datamodel/documents/XmlDocument.h"
#include "datamodel/documents/XmlDocumentFactory.h"
#include "faxmapping/helpers/FaxConfigRecords.h"

namespace ZuDeviceModel {

class CFaxForwardingDataAdaptorHelper {
 public:
  CFaxForwardingDataAdaptorHelper();
  CFaxForwardingDataAdaptorHelper(const CFaxForwardingDataAdaptorHelper&) = delete;
  CFaxForwardingDataAdaptorHelper& operator=(const CFaxForwardingDataAdaptorHelper&) = delete;
  virtual ~CFaxForwardingDataAdaptorHelper();

  // On success the caller owns one reference to the new document.
  HRESULT GetFaxForwardingPayload(IXmlDocumentFactory* pFactory, const FaxForwardingData* pData,
                                  IXmlDocument** ppDocument);
};

}  // namespace ZuDeviceModel
