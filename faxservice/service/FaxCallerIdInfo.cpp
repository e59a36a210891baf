/*
 * Hands out the device's caller-ID log by passing the request to the fax data adaptor, of which it
 * holds one reference from Initialize until destruction.
 */
#include "faxservice/service/FaxCallerIdInfo.h"

#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

CFaxCallerIdInfo::~CFaxCallerIdInfo() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCallerIdInfo::~CFaxCallerIdInfo");
  if (m_pFaxDataAdaptor) m_pFaxDataAdaptor->Dispose();
}

HRESULT CFaxCallerIdInfo::Initialize(CFaxDataAdaptor* pDataAdaptor) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCallerIdInfo::Initialize");
  if (!pDataAdaptor) return zuLog.SetResult(E_INVALIDARG);
  // The new reference is taken before the old one is dropped, so passing the adaptor already held
  // cannot destroy it in between.
  pDataAdaptor->AddRef();
  if (m_pFaxDataAdaptor) m_pFaxDataAdaptor->Dispose();
  m_pFaxDataAdaptor = pDataAdaptor;
  return S_OK;
}

HRESULT CFaxCallerIdInfo::GetFaxCallerIdEntries(std::vector<FaxCallerIdEntry>* pEntries) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxCallerIdInfo::GetFaxCallerIdEntries");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetCallerIDLog(pEntries));
}

}  // namespace ZuDeviceModel
