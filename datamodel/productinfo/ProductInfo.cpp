/*
 * Serves reads and clock changes through a helper made for the single call over the borrowed
 * document cache.
 */
#include "datamodel/productinfo/ProductInfo.h"

namespace ZuDeviceModel {

HRESULT CProductInfo::GetProductInfo(ProductInfoRecord& record, ZuUtils::IProgress* pProgress) {
  CProductConfigDynDataAdaptorHelper helper(m_pDocumentCache);
  return helper.GetProductInfo(record, pProgress);
}

HRESULT CProductInfo::SetTimeStamp(const SYSTEMTIME& time, bool bHasZone, int16_t sZone,
                                   ZuUtils::IProgress* pProgress) {
  // The reads lack this check because a null cache already makes the helper return
  // ZU_E_NOT_INITIALIZED.
  if (!m_pHTTPClient || !m_pDataAdaptor) return ZU_E_NOT_INITIALIZED;
  CProductConfigDynDataAdaptorHelper helper(m_pDocumentCache);
  IXmlDocument* pDocument = nullptr;
  HRESULT hr = helper.GetTimeStampCmd(time, bHasZone, sZone, &pDocument);
  if (FAILED(hr)) return hr;
  hr = SendProductConfigDyn(m_pHTTPClient, pDocument, pProgress);
  // A successful GetTimeStampCmd passed ownership here, so the document is released whether or not
  // the PUT succeeded.
  pDocument->Dispose();
  return hr;
}

HRESULT CProductInfo::GetFirmwareDownloadId(std::vector<uint8_t>& bytes, ZuUtils::IProgress* pProgress) {
  CProductConfigDynDataAdaptorHelper helper(m_pDocumentCache);
  return helper.GetFirmwareDownloadId(bytes, pProgress);
}

}  // namespace ZuDeviceModel
