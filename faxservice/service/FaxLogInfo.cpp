/*
 * Passes activity-log queries on to the fax data adaptor and returns its results unchanged.
 * Initialize has to succeed first, since the queries refuse to run without an adaptor. The one
 * reference taken there is held until the next Initialize or the destructor.
 */
#include "faxservice/service/FaxLogInfo.h"

#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

CFaxLogInfo::~CFaxLogInfo() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxLogInfo::~CFaxLogInfo");
  // Still null when Initialize never succeeded; then there is no reference to give back.
  if (m_pFaxDataAdaptor != nullptr) m_pFaxDataAdaptor->Dispose();
}

HRESULT CFaxLogInfo::Initialize(CFaxDataAdaptor* pDataAdaptor) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxLogInfo::Initialize");
  if (pDataAdaptor == nullptr) return zuLog.SetResult(E_INVALIDARG);
  // The new reference is taken before the old one is dropped, so passing the adaptor already held
  // cannot bring its count to zero in between.
  pDataAdaptor->AddRef();
  if (m_pFaxDataAdaptor != nullptr) m_pFaxDataAdaptor->Dispose();
  m_pFaxDataAdaptor = pDataAdaptor;
  return S_OK;
}

HRESULT CFaxLogInfo::GetFaxLogEntries(std::vector<FaxLogEntry>& received, std::vector<FaxLogEntry>& sent, DWORD) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxLogInfo::GetFaxLogEntries");
  if (m_pFaxDataAdaptor == nullptr) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetFaxLogEntries(&received, &sent));
}

HRESULT CFaxLogInfo::GetFaxLogEntry(DWORD dwSessionType, LONGLONG llFaxEntryID, FaxLogEntry* pEntry) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxLogInfo::GetFaxLogEntry");
  if (m_pFaxDataAdaptor == nullptr) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetFaxLogEntry(dwSessionType, llFaxEntryID, pEntry));
}

HRESULT CFaxLogInfo::GetResultCodeDisplayPatterns(std::vector<std::pair<DWORD, std::u16string>>& table) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxLogInfo::GetResultCodeDisplayPatterns");
  if (m_pFaxDataAdaptor == nullptr) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetResultCodeDisplayPatterns(table));
}

}  // namespace ZuDeviceModel
