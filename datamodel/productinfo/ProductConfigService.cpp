/*
 * Takes counted references to the client and adaptor and gives them back on destruction.
 */
#include "datamodel/productinfo/ProductConfigService.h"

namespace ZuDeviceModel {

CProductConfigService::~CProductConfigService() {
  if (m_pDataAdaptor) m_pDataAdaptor->Dispose();
  if (m_pHTTPClient) m_pHTTPClient->Dispose();
}

HRESULT CProductConfigService::Initialize(ZuIOStack::IHTTPClient* pClient, IDataAdaptor* pDataAdaptor,
                                          IXmlDocumentCache* pCache) {
  if (!pClient || !pDataAdaptor || !pCache) return E_INVALIDARG;
  // New references are taken before old ones are released, so a repeated Initialize with the same
  // objects cannot drop their last reference.
  pClient->AddRef();
  pDataAdaptor->AddRef();
  if (m_pHTTPClient) m_pHTTPClient->Dispose();
  if (m_pDataAdaptor) m_pDataAdaptor->Dispose();
  m_pHTTPClient = pClient;
  m_pDataAdaptor = pDataAdaptor;
  m_pDocumentCache = pCache;
  return S_OK;
}

}  // namespace ZuDeviceModel
