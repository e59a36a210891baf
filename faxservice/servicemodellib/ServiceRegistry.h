#pragma once
// The process's table of service factories by service type.
#include <map>
#include <mutex>

#include "faxservice/servicemodellib/ServiceModelBase.h"

namespace ZuDeviceModel {

class CServiceRegistry {
 public:
  static CServiceRegistry& Instance();
  CServiceRegistry(const CServiceRegistry&) = delete;
  CServiceRegistry& operator=(const CServiceRegistry&) = delete;

  // One added reference for the caller; ZU_E_SERVICE_NO_FACTORY for a type without an entry.
  HRESULT GetServiceFactory(LONG nType, IServiceFactory** ppFactory);
  // Replaces (and releases) a factory already registered under the type.
  HRESULT RegisterServiceFactory(LONG nType, IServiceFactory* pFactory);

 private:
  CServiceRegistry() = default;
  ~CServiceRegistry();

  std::mutex m_mutex;
  std::map<LONG, IServiceFactory*> m_factories;
};

}  // namespace ZuDeviceModel
