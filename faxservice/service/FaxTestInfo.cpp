/*
 * Hands queries about line-test support to a data adaptor that it shares by reference count, and
 * refuses them until Initialize has supplied one.
 */
#include "faxservice/service/FaxTestInfo.h"

#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

CFaxTestInfo::~CFaxTestInfo() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxTestInfo::~CFaxTestInfo");
  if (m_pFaxDataAdaptor) m_pFaxDataAdaptor->Dispose();
}

HRESULT CFaxTestInfo::Initialize(CFaxDataAdaptor* pDataAdaptor) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxTestInfo::Initialize");
  if (!pDataAdaptor) return zuLog.SetResult(E_INVALIDARG);
  // The new reference is taken before the old one is dropped, so passing the adaptor already held
  // cannot release its last reference.
  pDataAdaptor->AddRef();
  if (m_pFaxDataAdaptor) m_pFaxDataAdaptor->Dispose();
  m_pFaxDataAdaptor = pDataAdaptor;
  return S_OK;
}

HRESULT CFaxTestInfo::GetFaxTestSupportInfo(FaxTestSupportData* pSupport) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CFaxTestInfo::GetFaxTestSupportInfo");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetFaxTestSupportInfo(pSupport));
}

}  // namespace ZuDeviceModel
