#pragma once
// Builds the document that adds one number to the device's block list.
#include <string>

#include "datamodel/documents/XmlDocument.h"
#include "datamodel/documents/XmlDocumentFactory.h"

namespace ZuDeviceModel {

class CFaxBlockListDataAdaptorHelper {
 public:
  CFaxBlockListDataAdaptorHelper();
  CFaxBlockListDataAdaptorHelper(const CFaxBlockListDataAdaptorHelper&) = delete;
  CFaxBlockListDataAdaptorHelper& operator=(const CFaxBlockListDataAdaptorHelper&) = delete;
  virtual ~CFaxBlockListDataAdaptorHelper();

  // FaxBlockListDyn / BlockedFaxNumbers / BlockedFaxNumber with the number unchanged; no match, no ID. The caller
  // owns the document; on failure *ppDocument is null (untouched for a missing or refusing factory).
  HRESULT GetAddNewBlockedFaxNumberPayload(IXmlDocumentFactory* pFactory, const std::u16string& wsNumber,
                                           IXmlDocument** ppDocument);
};

}  // namespace ZuDeviceModel
