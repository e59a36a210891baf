#pragma once
// What the product information and product settings objects hold: the service's HTTP client and data adaptor
// (counted references) and its document cache (borrowed).
#include "datamodel/adaptor/DataAdaptor.h"

namespace ZuDeviceModel {

class CProductConfigService {
 public:
  CProductConfigService() = default;
  ~CProductConfigService();
  CProductConfigService(const CProductConfigService&) = delete;
  CProductConfigService& operator=(const CProductConfigService&) = delete;

  // E_INVALIDARG and nothing stored for any null argument.
  HRESULT Initialize(ZuIOStack::IHTTPClient* pClient, IDataAdaptor* pDataAdaptor, IXmlDocumentCache* pCache);

 protected:
  ZuIOStack::IHTTPClient* m_pHTTPClient = nullptr;
  IDataAdaptor* m_pDataAdaptor = nullptr;
  IXmlDocumentCache* m_pDocumentCache = nullptr;
};

}  // namespace ZuDeviceModel
