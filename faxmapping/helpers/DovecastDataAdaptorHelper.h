#pragma once
// The documents of a fax sent from the computer: the job document (who is called, how many pages, where the fax
// comes from) and one page-configuration document per page, both new DovecastDyn documents for the caller to send.
#include "datamodel/documents/XmlDocumentFactory.h"
#include "faxmapping/helpers/DovecastRecords.h"

namespace ZuDeviceModel {

// The schema's limit of pf:FileName, in UTF-16 units.
constexpr size_t kMaxDovecastFileName = 255;

class CDovecastDataAdaptorHelper {
 public:
  CDovecastDataAdaptorHelper();
  CDovecastDataAdaptorHelper(const CDovecastDataAdaptorHelper&) = delete;
  CDovecastDataAdaptorHelper& operator=(const CDovecastDataAdaptorHelper&) = delete;
  virtual ~CDovecastDataAdaptorHelper();

  // On success the caller owns one reference to the new document. 0x80070057 without a factory (output
  // untouched) or without a record.
  HRESULT GetDovecastPayload(IXmlDocumentFactory* pFactory, const DovecastJobInfo* pInfo, IXmlDocument** ppDocument);
  HRESULT GetFaxImageConfigPayload(IXmlDocumentFactory* pFactory, const FaxPageConfig* pConfig,
                                   IXmlDocument** ppDocument);
};

// The file name as pf:FileName may hold it: at most kMaxDovecastFileName units, never half a surrogate pair.
std::u16string CutDovecastFileName(const std::u16string& wsFileName);

}  // namespace ZuDeviceModel
