#pragma once
// The stand-in's table of Windows services, shared by every process below $ZU_ROOT: the file
// $ZU_ROOT/services/services.txt, one service a line, UTF-8, fields separated by tabs:
//
//   name  display name  service type  start type  error control  current state  binary path
//
// (numbers in decimal, as the SERVICE_* constants; lines starting with "#" are comments). Names are compared
// without regard to case. Changes are made under an exclusive lock ($ZU_ROOT/services/services.lock) and replace
// the table whole through the layer's file store (platform/base/FileStore.h), so a reader never sees half a table. A
// fresh root has no services: tests and tools add them with the functions below.
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/advapi/Services.h"

namespace zu::services {

struct ServiceEntry {
  std::u16string name;
  std::u16string displayName;
  DWORD serviceType = SERVICE_WIN32_SHARE_PROCESS;
  DWORD startType = SERVICE_DEMAND_START;
  DWORD errorControl = SERVICE_ERROR_NORMAL;
  DWORD currentState = SERVICE_STOPPED;
  std::u16string binaryPath;
};

// Adds the service or replaces the one of that name. ERROR_INVALID_NAME for an empty name, one above 256
// characters, or a field holding a tab, a line break or another control character; ERROR_INVALID_PARAMETER for
// a start type above SERVICE_DISABLED or a state outside SERVICE_STOPPED … SERVICE_PAUSED.
DWORD AddService(const ServiceEntry& entry);
// ERROR_SERVICE_DOES_NOT_EXIST when there is none of that name.
DWORD RemoveService(std::u16string_view name);
// Sets the current state (SERVICE_STOPPED … SERVICE_PAUSED) of a service.
DWORD SetServiceState(std::u16string_view name, DWORD state);

bool FindService(std::u16string_view name, ServiceEntry& entry);
std::vector<ServiceEntry> ListServices();

// Reads the table, lets `change` edit the entry of that name and writes the table when it returns
// ERROR_SUCCESS, all under the lock. ERROR_SERVICE_DOES_NOT_EXIST when there is no such entry.
template <class F>
DWORD UpdateService(std::u16string_view name, F&& change);

namespace detail {
using Change = DWORD (*)(ServiceEntry&, void*);
DWORD UpdateService(std::u16string_view name, Change change, void* context);
}  // namespace detail

template <class F>
DWORD UpdateService(std::u16string_view name, F&& change) {
  using Fn = std::remove_reference_t<F>;
  return detail::UpdateService(
      name, [](ServiceEntry& entry, void* context) -> DWORD { return (*static_cast<Fn*>(context))(entry); },
      const_cast<void*>(static_cast<const void*>(&change)));
}

}  // namespace zu::services
