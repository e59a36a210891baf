// Registers the fax service's factory under its service type while the module starts. An object library keeps
// this file in every binary that links it, though nothing refers to it.
#include <new>

#include "faxservice/service/FaxService.h"
#include "faxservice/servicemodellib/ServiceRegistry.h"

namespace ZuDeviceModel {
namespace {

struct CFaxServiceRegistrar {
  CFaxServiceRegistrar() {
    CFaxServiceFactory* pFactory = new (std::nothrow) CFaxServiceFactory();
    if (pFactory == nullptr) return;
    pFactory->AddRef();
    if (auto* pView = dynamic_cast<IServiceFactory*>(static_cast<IDisposable*>(pFactory))) {
      pView->AddRef();
      CServiceRegistry::Instance().RegisterServiceFactory(kServiceTypeFax, pView);
      pView->Dispose();
    }
    pFactory->Dispose();
  }
};

const CFaxServiceRegistrar g_registrar;

}  // namespace
}  // namespace ZuDeviceModel
