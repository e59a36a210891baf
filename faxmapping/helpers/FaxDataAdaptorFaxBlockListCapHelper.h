#pragma once
// Reads the limits of the device's block list, FaxBlockListCap, and hands out the blocked-status texts.
#include "datamodel/cache/XmlDocumentCache.h"
#include "faxmapping/faxenums/FaxEnumHelper.h"
#include "faxmapping/faxxml/FaxXml.h"
#include "faxmapping/helpers/FaxBlockListRecords.h"

namespace ZuDeviceModel {

class CFaxDataAdaptorFaxBlockListCapHelper {
 public:
  // Keeps the cache with one reference and builds the token list of fax:BlockedFaxMatch (3).
  explicit CFaxDataAdaptorFaxBlockListCapHelper(IXmlDocumentCache* pCache);
  CFaxDataAdaptorFaxBlockListCapHelper(const CFaxDataAdaptorFaxBlockListCapHelper&) = delete;
  CFaxDataAdaptorFaxBlockListCapHelper& operator=(const CFaxDataAdaptorFaxBlockListCapHelper&) = delete;
  virtual ~CFaxDataAdaptorFaxBlockListCapHelper();

  // The root; CXmlNotAccessibleException without it.
  static ZuFaxXml::faxblklistcap::CFaxBlockListCap AccessFaxBlockListCap(const ZuFaxXml::CZuFaxXml& document);

  // Each limit whose element is present; the others keep the caller's values. 0 once any was read, 0x83E8E8EA
  // with neither.
  HRESULT GetFaxBlockListCapabilities(FaxBlockListCapabilities* pCapabilities);
  // The (value, text) rows of the blocked status; 0.
  HRESULT GetBlockedStatusDisplayPatterns(ZuFaxEnums::EnumTable& table);

 private:
  IXmlDocumentCache* m_pIXmlDocumentCache;
  ZuFaxEnums::CTokenList m_BlockedFaxMatches;
};

}  // namespace ZuDeviceModel
