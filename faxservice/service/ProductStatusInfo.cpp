/*
 * Answers queries for product status and alerts by passing them to a shared data adaptor and
 * returning its result. Initialize must come first: it takes a reference on the adaptor and the
 * client, and the destructor gives both back. The consumable, acknowledge and service ID
 * operations stand apart: they answer S_OK without using either object, so they succeed before
 * Initialize as well.
 */
#include "faxservice/service/ProductStatusInfo.h"

#include "deviceio/httpclient/HTTPClient.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxService);

namespace ZuDeviceModel {
namespace {

constexpr HRESULT kNotInitialized = ZU_HRESULT(0xE8F9);

}  // namespace

CProductStatusInfo::~CProductStatusInfo() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CProductStatusInfo::~CProductStatusInfo");
  if (m_pFaxDataAdaptor) m_pFaxDataAdaptor->Dispose();
  if (m_pIHTTPClient) m_pIHTTPClient->Dispose();
}

HRESULT CProductStatusInfo::Initialize(ZuIOStack::IHTTPClient* pClient, CFaxDataAdaptor* pDataAdaptor) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CProductStatusInfo::Initialize");
  if (!pClient || !pDataAdaptor) return zuLog.SetResult(E_INVALIDARG);
  // Referencing the new pair before releasing the old one keeps an object alive when it is passed
  // in again. The null check above runs first, so a refused call leaves the earlier pair in place.
  pDataAdaptor->AddRef();
  pClient->AddRef();
  if (m_pFaxDataAdaptor) m_pFaxDataAdaptor->Dispose();
  if (m_pIHTTPClient) m_pIHTTPClient->Dispose();
  m_pFaxDataAdaptor = pDataAdaptor;
  m_pIHTTPClient = pClient;
  return S_OK;
}

HRESULT CProductStatusInfo::GetStatusAndAlerts(std::vector<ProductStatusRecord>& status, ProductAlertTable& alerts,
                                               ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CProductStatusInfo::GetStatusAndAlerts");
  // Just the adaptor is checked, as the client takes no part in reads; the outputs stay untouched
  // when it is missing.
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(kNotInitialized);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetStatusAndAlerts(status, alerts, pProgress));
}

HRESULT CProductStatusInfo::GetStatus(std::vector<ProductStatusRecord>& status, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CProductStatusInfo::GetStatus");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(kNotInitialized);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetStatus(status, pProgress));
}

HRESULT CProductStatusInfo::GetAlerts(ProductAlertTable& alerts, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CProductStatusInfo::GetAlerts");
  if (!m_pFaxDataAdaptor) return zuLog.SetResult(kNotInitialized);
  return zuLog.SetResult(m_pFaxDataAdaptor->GetAlerts(alerts, pProgress));
}

// Success here says nothing about the device: no request is made and no output is set.
HRESULT CProductStatusInfo::GetPendingConsumableActions() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CProductStatusInfo::GetPendingConsumableActions");
  return S_OK;
}

HRESULT CProductStatusInfo::AcknowledgeConsumableActions() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CProductStatusInfo::AcknowledgeConsumableActions");
  return S_OK;
}

HRESULT CProductStatusInfo::AcknowledgeAlertActions() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CProductStatusInfo::AcknowledgeAlertActions");
  return S_OK;
}

HRESULT CProductStatusInfo::GetServiceID() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CProductStatusInfo::GetServiceID");
  return S_OK;
}

}  // namespace ZuDeviceModel
