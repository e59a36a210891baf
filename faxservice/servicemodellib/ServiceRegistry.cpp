/*
 * Maps a service type to a reference-counted factory: the table owns one reference per entry, each
 * lookup hands out another, and a mutex guards the map.
 */
#include "faxservice/servicemodellib/ServiceRegistry.h"

namespace ZuDeviceModel {

CServiceRegistry& CServiceRegistry::Instance() {
  static CServiceRegistry registry;
  return registry;
}

CServiceRegistry::~CServiceRegistry() {
  for (auto& entry : m_factories)
    if (entry.second != nullptr) entry.second->Dispose();
}

HRESULT CServiceRegistry::GetServiceFactory(LONG nType, IServiceFactory** ppFactory) {
  if (ppFactory == nullptr) return E_POINTER;
  *ppFactory = nullptr;
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_factories.find(nType);
  if (it == m_factories.end()) return ZU_E_SERVICE_NO_FACTORY;
  if (it->second == nullptr) return E_POINTER;
  // Taken under the lock, so a replacement on another thread cannot release the factory between
  // the lookup and this reference.
  it->second->AddRef();
  *ppFactory = it->second;
  return S_OK;
}

HRESULT CServiceRegistry::RegisterServiceFactory(LONG nType, IServiceFactory* pFactory) {
  if (pFactory == nullptr) return E_INVALIDARG;
  pFactory->AddRef();
  IServiceFactory* pOld = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    IServiceFactory*& slot = m_factories[nType];
    pOld = slot;
    slot = pFactory;
  }
  // Released after the lock is gone, so a factory's destructor may use the registry without a
  // deadlock.
  if (pOld != nullptr) pOld->Dispose();
  return S_OK;
}

}  // namespace ZuDeviceModel
