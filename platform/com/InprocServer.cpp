/*
 * Finds the module registered for a class, loads it if needed and asks it for the class object.
 * InprocServerClassObject reads the path from the registry, then LoadServer takes the module from
 * the shared map or loads it and adds it. FreeUnusedInprocServers takes entries out again when
 * their module agrees. Both public functions hold g_mutex while they use the map and call into a
 * module.
 */
#include "platform/com/InprocServer.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/ClassRegistry.h"
#include "platform/com/Guid.h"
#include "platform/file/Environment.h"
#include "platform/module/Library.h"
#include "platform/registry/Registry.h"

namespace zu::com {

namespace {

// Through the generic function type, which converts to any other without a warning.
template <class F>
F ProcAs(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

struct Server {
  HMODULE module;
  LPFNGETCLASSOBJECT getClassObject;
  LPFNCANUNLOADNOW canUnloadNow;  // may be null: such a module stays loaded
};

// Loaded servers by their registered path. Recursive: a server may create other classes while it answers.
std::recursive_mutex g_mutex;
std::map<std::u16string, Server>& Servers() {
  static auto* servers = new std::map<std::u16string, Server>;  // outlives static destruction
  return *servers;
}

// The module path registered for the class, or empty.
std::u16string RegisteredPath(REFCLSID clsid) {
  OLECHAR text[39];
  StringFromGUID2(clsid, text, 39);
  std::u16string subKey = u"CLSID\\" + std::u16string(text) + u"\\InprocServer32";
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  DWORD type = 0;
  DWORD bytes = 0;
  std::u16string path;
  // The first query asks only for type and size; the null name means the key's default value.
  if (RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && bytes >= sizeof(WCHAR)) {
    // The extra zeroed element ends a value stored without a terminator and covers an odd byte
    // count: 7 bytes give 4 elements, which is 8 bytes.
    std::vector<WCHAR> data(bytes / sizeof(WCHAR) + 1, 0);
    DWORD size = bytes;
    if (RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size) ==
        ERROR_SUCCESS) {
      path.assign(data.data());  // up to the stored terminator
      if (type == REG_EXPAND_SZ) path = ExpandEnvironment(path);
    }
  }
  RegCloseKey(key);
  return path;
}

// The caller must hold g_mutex. Classes registered with the same path text share one entry; a
// failed load is not remembered, so the next request tries again.
HRESULT LoadServer(const std::u16string& path, Server& server) {
  auto& servers = Servers();
  auto it = servers.find(path);
  if (it != servers.end()) {
    server = it->second;
    return S_OK;
  }
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) return CO_E_DLLNOTFOUND;
  auto getClassObject = ProcAs<LPFNGETCLASSOBJECT>(module, "DllGetClassObject");
  if (!getClassObject) {
    FreeLibrary(module);
    return CO_E_ERRORINDLL;
  }
  auto canUnloadNow = ProcAs<LPFNCANUNLOADNOW>(module, "DllCanUnloadNow");
  server = {module, getClassObject, canUnloadNow};
  servers.emplace(path, server);
  return S_OK;
}

}  // namespace

HRESULT InprocServerClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  std::u16string path = RegisteredPath(clsid);
  if (path.empty()) return REGDB_E_CLASSNOTREG;
  // Held through the call into the module, so that another thread cannot unload it before it has
  // answered.
  std::lock_guard lock(g_mutex);
  Server server{};
  HRESULT hr = LoadServer(path, server);
  if (FAILED(hr)) return hr;
  return server.getClassObject(clsid, riid, ppv);
}

void FreeUnusedInprocServers() {
  std::lock_guard lock(g_mutex);
  auto& servers = Servers();
  for (auto it = servers.begin(); it != servers.end();) {
    const Server& s = it->second;
    if (s.canUnloadNow && s.canUnloadNow() == S_OK) {
      FreeLibrary(s.module);
      // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
      it = servers.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace zu::com
