/*
 * Maps the device's fax log to FaxLogEntry records, either the whole log split by direction or one
 * entry looked up by number. Both reads go through ReadHelperList, take the root from
 * AccessFaxActivityLogDyn and convert elements with ReadEntry, whose bListRead flag decides
 * whether the list-only fields are filled. Tokens become numbers through three lists built in the
 * constructor. The session-type number from ReadEntry is what routes or matches an entry, so it
 * must agree with kSend and kReceive.
 */
#include "faxmapping/helpers/FaxDataAdaptorFaxActivityLogDynHelper.h"

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "faxmapping/faxenums/ResultCodeEnumHelper.h"
#include "faxmapping/helpers/DataAdaptorHelper.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VEDRA_Fax);

namespace ZuDeviceModel {
namespace {

// Values that the send and receive tokens must map to in m_SessionTypes; the nSessionType
// parameter of GetFaxLogEntry uses the same numbers.
constexpr DWORD kSend = 1;
constexpr DWORD kReceive = 2;

DWORD Lookup(const ZuFaxEnums::CTokenList& list, const std::u16string& wsToken) {
  DWORD nValue = 0;
  // A failed lookup reads as 0 rather than failing the entry. For a session type, 0 is neither
  // kSend nor kReceive, so such an entry is dropped from the lists and never matches a single
  // lookup.
  if (FAILED(ZuFaxEnums::CFaxEnumHelper::LookupToken(list, wsToken, &nValue))) nValue = 0;
  return nValue;
}

HelperReport LogReport(const char16_t* pszOperation) {
  HelperReport report = ListReaderReport(pszOperation, u"FaxActivityLogDyn");
  // Both log reads answer E_ACCESSDENIED for a missing root.
  report.hrMissing = E_ACCESSDENIED;
  return report;
}

}  // namespace

CFaxDataAdaptorFaxActivityLogDynHelper::CFaxDataAdaptorFaxActivityLogDynHelper(IXmlDocumentCache* pCache)
    : m_pIXmlDocumentCache(pCache),
      m_SessionTypes(ZuFaxXml::fax::CSessionType::StaticInfo(), 10),
      m_ResultCodes(ZuFaxXml::fax::CResultCode::StaticInfo(), 24),
      m_ArchiveStatuses(ZuFaxXml::fax::CArchiveStatus::StaticInfo(), 3) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxActivityLogDynHelper::CFaxDataAdaptorFaxActivityLogDynHelper");
  if (m_pIXmlDocumentCache) m_pIXmlDocumentCache->AddRef();
}

CFaxDataAdaptorFaxActivityLogDynHelper::~CFaxDataAdaptorFaxActivityLogDynHelper() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxActivityLogDynHelper::~CFaxDataAdaptorFaxActivityLogDynHelper");
  if (m_pIXmlDocumentCache) m_pIXmlDocumentCache->Dispose();
}

ZuFaxXml::faxactlgdyn::CFaxActivityLogDyn CFaxDataAdaptorFaxActivityLogDynHelper::AccessFaxActivityLogDyn(
    const ZuFaxXml::CZuFaxXml& document) {
  if (document.IsNull()) throw CXmlNotAccessibleException("ZuFaxXml:: Missing FaxActivityLogDyn");
  return RequireElement(document.FaxActivityLogDyn, "ZuFaxXml::faxactlgdyn::CFaxActivityLogDyn");
}

// Converts one log element; an absent child leaves the record's default, so no single field is
// required.
FaxLogEntry CFaxDataAdaptorFaxActivityLogDynHelper::ReadEntry(const ZuFaxXml::faxactlgdyn::CFaxLogEntry& e,
                                                              bool bListRead) const {
  FaxLogEntry entry;
  if (e.FaxEntryID.exists()) entry.FaxEntryID = e.FaxEntryID.first().GetIntValue();
  // Must follow the FaxEntryID read, which supplies the fallback: entry 17 without a DownloadID
  // gets DownloadID 17, while with DownloadID 4 it gets 4. Single lookups leave the field at its
  // default.
  if (bListRead)
    entry.DownloadID = e.DownloadID.exists() ? e.DownloadID.first().GetIntValue() : entry.FaxEntryID;
  if (e.SessionType.exists()) entry.SessionType = Lookup(m_SessionTypes, e.SessionType.first().GetValue());
  if (e.PhoneNumber.exists()) entry.PhoneNumber = e.PhoneNumber.first().GetValue();
  if (e.NumPages.exists()) entry.NumPages = e.NumPages.first().GetIntValue();
  if (e.ResultCode.exists()) entry.ResultCode = Lookup(m_ResultCodes, e.ResultCode.first().GetValue());
  if (e.StartTime.exists()) {
    // Only year to second are copied, with no time-zone conversion here; the other parts of
    // StartTime keep their initial values.
    const altova::DateTime t = e.StartTime.first().GetDateTimeValue();
    entry.StartTime.wYear = static_cast<WORD>(t.Year());
    entry.StartTime.wMonth = static_cast<WORD>(t.Month());
    entry.StartTime.wDay = static_cast<WORD>(t.Day());
    entry.StartTime.wHour = static_cast<WORD>(t.Hour());
    entry.StartTime.wMinute = static_cast<WORD>(t.Minute());
    entry.StartTime.wSecond = static_cast<WORD>(t.Second());
  }
  if (e.ColorInJob.exists()) entry.ColorInJob = e.ColorInJob.first().GetBoolValue();
  if (bListRead && e.RedialPending.exists()) entry.RedialPending = e.RedialPending.first().GetBoolValue();
  if (e.CallerID.exists()) entry.CallerID = e.CallerID.first().GetValue();
  if (e.CallStationID.exists()) entry.CallStationID = e.CallStationID.first().GetValue();
  if (e.ArchiveStatus.exists()) entry.ArchiveStatus = Lookup(m_ArchiveStatuses, e.ArchiveStatus.first().GetValue());
  return entry;
}

HRESULT CFaxDataAdaptorFaxActivityLogDynHelper::GetFaxLogEntries(std::vector<FaxLogEntry>* pReceived,
                                                                 std::vector<FaxLogEntry>* pSent) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxActivityLogDynHelper::GetFaxLogEntries");
  // Both outputs are checked before either is emptied, so a call with one null pointer changes
  // nothing.
  if (!pReceived || !pSent) return zuLog.SetResult(E_INVALIDARG);
  pReceived->clear();
  pSent->clear();
  static const HelperReport report = LogReport(u"CFaxDataAdaptorFaxActivityLogDynHelper::GetFaxLogEntries");
  return zuLog.SetResult(ReadHelperList(
      m_pIXmlDocumentCache, Resources::VedraFaxActivityLogDyn.TypeName(), report,
      [&](ZuFaxXml::CZuFaxXml& document, HRESULT& hr) {
        auto root = AccessFaxActivityLogDyn(document);
        // An empty log, or one whose entries all belong to neither side, is still a success.
        hr = S_OK;
        for (const auto& element : root.FaxLogEntry.all()) {
          FaxLogEntry entry = ReadEntry(element, true);
          if (entry.SessionType == kSend)
            pSent->push_back(std::move(entry));
          else if (entry.SessionType == kReceive)
            pReceived->push_back(std::move(entry));
        }
      }));
}

HRESULT CFaxDataAdaptorFaxActivityLogDynHelper::GetFaxLogEntry(DWORD nSessionType, LONGLONG llFaxEntryID,
                                                               FaxLogEntry* pEntry) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxActivityLogDynHelper::GetFaxLogEntry");
  if (!pEntry) return zuLog.SetResult(E_INVALIDARG);
  static const HelperReport report = LogReport(u"CFaxDataAdaptorFaxActivityLogDynHelper::GetFaxLogEntry");
  return zuLog.SetResult(ReadHelperList(
      m_pIXmlDocumentCache, Resources::VedraFaxActivityLogDyn.TypeName(), report,
      [&](ZuFaxXml::CZuFaxXml& document, HRESULT& hr) {
        auto root = AccessFaxActivityLogDyn(document);
        // The answer until a match is found. S_FALSE passes SUCCEEDED, so callers must compare
        // with S_OK to know that pEntry was filled.
        hr = S_FALSE;
        // Checked after the root, so a missing root is reported even for an unsupported session
        // type.
        if (nSessionType != kSend && nSessionType != kReceive) return;
        for (const auto& element : root.FaxLogEntry.all()) {
          FaxLogEntry entry = ReadEntry(element, false);
          // Number and direction must both match; the first hit wins, so later duplicates are
          // ignored.
          if (entry.FaxEntryID == llFaxEntryID && entry.SessionType == nSessionType) {
            *pEntry = std::move(entry);
            hr = S_OK;
            return;
          }
        }
      }));
}

HRESULT CFaxDataAdaptorFaxActivityLogDynHelper::GetResultCodeDisplayPatterns(ZuFaxEnums::EnumTable& table) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxDataAdaptorFaxActivityLogDynHelper::GetResultCodeDisplayPatterns");
  return zuLog.SetResult(FillDisplayTable<ZuFaxEnums::CResultCodeEnumHelper>(table));
}

}  // namespace ZuDeviceModel
