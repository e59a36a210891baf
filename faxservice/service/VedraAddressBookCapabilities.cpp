/*
 * Answers questions about what the device's address books can hold by passing each one to the data
 * adaptor and returning the adaptor's result unchanged. Initialize has to succeed first, because
 * it supplies the adaptor; only the type query works without it.
 */
#include "faxservice/service/VedraAddressBookCapabilities.h"

#include "faxservice/service/HandOut.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {

CVedraAddressBookCapabilities::~CVedraAddressBookCapabilities() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookCapabilities::~CVedraAddressBookCapabilities");
  // The cast gives the null the adaptor's pointer type, which a bare nullptr does not carry.
  ReplaceHeld(m_pFaxDataAdaptor, static_cast<CFaxDataAdaptor*>(nullptr));
}

HRESULT CVedraAddressBookCapabilities::Initialize(ZuDeviceManager::IDevice* pDevice, CFaxDataAdaptor* pDataAdaptor) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookCapabilities::Initialize");
  // Both arguments are tested before either member changes, so a failed second call leaves the
  // earlier device and adaptor in place.
  if (!pDevice || !pDataAdaptor) return zuLog.SetResult(E_INVALIDARG);
  m_pDevice = pDevice;
  ReplaceHeld(m_pFaxDataAdaptor, pDataAdaptor);
  return zuLog.SetResult(S_OK);
}

// Needs no adaptor, so it can be called before Initialize.
HRESULT CVedraAddressBookCapabilities::GetCapabilitiesType(DWORD* pType) {
  if (!pType) return E_INVALIDARG;
  *pType = kVedraAddressBookCapabilitiesType;
  return S_OK;
}

HRESULT CVedraAddressBookCapabilities::GetVedraAddressBookContactCapabilities(VedraAddressBookContactCapInfo* pInfo) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookCapabilities::GetVedraAddressBookContactCapabilities");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  // pInfo is not tested here; a null pointer goes on to the adaptor.
  return zuLog.SetResult(m_pFaxDataAdaptor->GetVedraAddressBookContactCapabilities(pInfo));
}

HRESULT CVedraAddressBookCapabilities::GetVedraAddressBookCapabilities(VedraAddressBooksCapInfo* pInfo) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookCapabilities::GetVedraAddressBookCapabilities");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetVedraAddressBookCapabilities(pInfo));
}

HRESULT CVedraAddressBookCapabilities::GetVedraAddressBookEntriesCapabilities(VedraAddressBookEntriesCapInfo* pInfo) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookCapabilities::GetVedraAddressBookEntriesCapabilities");
  // Only a successful Initialize sets the adaptor, so this also catches use after a failed first
  // one.
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetVedraAddressBookEntriesCapabilities(pInfo));
}

HRESULT CVedraAddressBookCapabilities::GetVedraAddressBookGroupCapabilities(VedraAddressBookGroupCapInfo* pInfo) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CVedraAddressBookCapabilities::GetVedraAddressBookGroupCapabilities");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(E_UNEXPECTED);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetVedraAddressBookGroupCapabilities(pInfo));
}

}  // namespace ZuDeviceModel
