#pragma once
// Reads the device's block list, FaxBlockListDyn.
#include <vector>

#include "datamodel/cache/XmlDocumentCache.h"
#include "faxmapping/faxenums/FaxEnumHelper.h"
#include "faxmapping/faxxml/FaxXml.h"
#include "faxmapping/helpers/FaxBlockListRecords.h"

namespace ZuDeviceModel {

class CFaxDataAdaptorFaxBlockListDynHelper {
 public:
  // Keeps the cache with one reference and builds the token list of fax:BlockedFaxMatch (3).
  explicit CFaxDataAdaptorFaxBlockListDynHelper(IXmlDocumentCache* pCache);
  CFaxDataAdaptorFaxBlockListDynHelper(const CFaxDataAdaptorFaxBlockListDynHelper&) = delete;
  CFaxDataAdaptorFaxBlockListDynHelper& operator=(const CFaxDataAdaptorFaxBlockListDynHelper&) = delete;
  virtual ~CFaxDataAdaptorFaxBlockListDynHelper();

  // The root; CXmlNotAccessibleException without it.
  static ZuFaxXml::faxblklistdyn::CFaxBlockListDyn AccessFaxBlockListDyn(const ZuFaxXml::CZuFaxXml& document);

  // Empties the vector and reads the list afresh (the cached copy is purged first), in document order. 0x83E8E8EA
  // for a list without its root or with a value the binding cannot read (entries appended before stay). The
  // cache's session is closed at the end whatever the outcome.
  HRESULT GetBlockedFaxNumbers(std::vector<BlockedFaxNumberEntry>& entries);

 private:
  IXmlDocumentCache* m_pIXmlDocumentCache;
  ZuFaxEnums::CTokenList m_BlockedFaxMatches;
};

}  // namespace ZuDeviceModel
