#pragma once
// Reads the device's fax activity log, FaxActivityLogDyn: every sent and received entry, or one entry by its
// number; and hands out the result-code texts.
#include <vector>

#include "datamodel/cache/XmlDocumentCache.h"
#include "faxmapping/faxenums/FaxEnumHelper.h"
#include "faxmapping/faxxml/FaxXml.h"
#include "faxmapping/helpers/FaxLogRecords.h"

namespace ZuDeviceModel {

class CFaxDataAdaptorFaxActivityLogDynHelper {
 public:
  // Keeps the cache with one reference and builds the token lists of fax:SessionType (10), fax:ResultCode (24)
  // and fax:ArchiveStatus (3).
  explicit CFaxDataAdaptorFaxActivityLogDynHelper(IXmlDocumentCache* pCache);
  CFaxDataAdaptorFaxActivityLogDynHelper(const CFaxDataAdaptorFaxActivityLogDynHelper&) = delete;
  CFaxDataAdaptorFaxActivityLogDynHelper& operator=(const CFaxDataAdaptorFaxActivityLogDynHelper&) = delete;
  virtual ~CFaxDataAdaptorFaxActivityLogDynHelper();

  // The root; CXmlNotAccessibleException without it.
  static ZuFaxXml::faxactlgdyn::CFaxActivityLogDyn AccessFaxActivityLogDyn(const ZuFaxXml::CZuFaxXml& document);

  // Empties both vectors and reads the log afresh (the cached copy is purged first): send entries into pSent,
  // receive entries into pReceived, in log order; others are dropped. An entry without a DownloadID gets its
  // FaxEntryID there. 0x80070005 for a log without its root or with a value the binding cannot read (entries
  // appended before stay). The cache's session is closed at the end whatever the outcome.
  HRESULT GetFaxLogEntries(std::vector<FaxLogEntry>* pReceived, std::vector<FaxLogEntry>* pSent);
  // The first entry of the number and session type (1 send or 2 receive) into the caller's record: 0; 1 when no
  // entry matches (record unchanged). DownloadID and RedialPending are not read.
  HRESULT GetFaxLogEntry(DWORD nSessionType, LONGLONG llFaxEntryID, FaxLogEntry* pEntry);
  HRESULT GetResultCodeDisplayPatterns(ZuFaxEnums::EnumTable& table);

 private:
  FaxLogEntry ReadEntry(const ZuFaxXml::faxactlgdyn::CFaxLogEntry& element, bool bListRead) const;

  IXmlDocumentCache* m_pIXmlDocumentCache;
  ZuFaxEnums::CTokenList m_SessionTypes;
  ZuFaxEnums::CTokenList m_ResultCodes;
  ZuFaxEnums::CTokenList m_ArchiveStatuses;
};

}  // namespace ZuDeviceModel
