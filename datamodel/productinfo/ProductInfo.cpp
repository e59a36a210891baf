#include "datamodel/productinfo/ProductInfo.h"

namespace ZuDeviceModel {

CProductInfo::~CProductInfo() {
  if (m_pDataAdaptor) m_pDataAdaptor->Dispose();
  if (m_pHTTPClient) m_pHTTPClient->Dispose();
}

HRESULT CProductInfo::Initialize(ZuIOStack::IHTTPClient* pClient, IDataAdaptor* pDataAdaptor,
                                 IXmlDocumentCache* pCache) {
  if (!pClient || !pDataAdaptor || !pCache) return E_INVALIDARG;
  pClient->AddRef();
  pDataAdaptor->AddRef();
  if (m_pHTTPClient) m_pHTTPClient->Dispose();
  if (m_pDataAdaptor) m_pDataAdaptor->Dispose();
  m_pHTTPClient = pClient;
  m_pDataAdaptor = pDataAdaptor;
  m_pDocumentCache = pCache;
  return S_OK;
}

HRESULT CProductInfo::GetProductInfo(ProductInfoRecord& record, ZuUtils::IProgress* pProgress) {
  CProductConfigDynDataAdaptorHelper helper(m_pDocumentCache);
  return helper.GetProductInfo(record, pProgress);
}

HRESULT CProductInfo::SetTimeStamp(const SYSTEMTIME& time, bool bHasZone, int16_t sZone,
                                   ZuUtils::IProgress* pProgress) {
  if (!m_pHTTPClient || !m_pDataAdaptor) return ZU_E_NOT_INITIALIZED;
  CProductConfigDynDataAdaptorHelper helper(m_pDocumentCache);
  IXmlDocument* pDocument = nullptr;
  HRESULT hr = helper.GetTimeStampCmd(time, bHasZone, sZone, &pDocument);
  if (FAILED(hr)) return hr;
  hr = SendProductConfigDyn(m_pHTTPClient, pDocument, pProgress);
  pDocument->Dispose();
  return hr;
}

HRESULT CProductInfo::GetFirmwareDownloadId(std::vector<uint8_t>& bytes, ZuUtils::IProgress* pProgress) {
  CProductConfigDynDataAdaptorHelper helper(m_pDocumentCache);
  return helper.GetFirmwareDownloadId(bytes, pProgress);
}

}  // namespace ZuDeviceModel
