/*
 * Reads settings and clock text through a helper made for the single call, and sets the clock by
 * building a document, sending it and disposing it.
 */
#include "datamodel/productinfo/ProductSettings.h"

namespace ZuDeviceModel {

HRESULT CProductSettings::GetProductSettings(ProductSettingsRecord& record, ZuUtils::IProgress* pProgress) {
  CProductConfigDynDataAdaptorHelper helper(m_pDocumentCache);
  return helper.GetProductSettings(record, pProgress);
}

HRESULT CProductSettings::GetProductTime(std::u16string& text, ZuUtils::IProgress* pProgress) {
  CProductConfigDynDataAdaptorHelper helper(m_pDocumentCache);
  return helper.GetProductTime(text, pProgress);
}

HRESULT CProductSettings::SetProductTime(std::u16string text, ZuUtils::IProgress* pProgress) {
  // An object that was not initialized gives E_INVALIDARG here, whereas CProductInfo::SetTimeStamp
  // gives ZU_E_NOT_INITIALIZED.
  if (!m_pHTTPClient || !m_pDataAdaptor) return E_INVALIDARG;
  CProductConfigDynDataAdaptorHelper helper(m_pDocumentCache);
  IXmlDocument* pDocument = nullptr;
  HRESULT hr = helper.GetProductTimePayload(std::move(text), &pDocument);
  // Returning before the PUT keeps a refused text away from the device; no document is held at
  // this point.
  if (FAILED(hr)) return hr;
  hr = SendProductConfigDyn(m_pHTTPClient, pDocument, pProgress);
  pDocument->Dispose();
  return hr;
}

HRESULT CProductSettings::ProductSupportsTimezone(bool& bSupports) {
  bSupports = true;
  return ZU_E_NOT_INITIALIZED;
}

}  // namespace ZuDeviceModel
