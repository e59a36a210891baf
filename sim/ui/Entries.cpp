/*
 * Keeps one table, shared by the whole module, of the named operations a script can run and of the
 * function that builds the UI side. Glue files fill it during static initialisation, and lookups
 * read it later; both go through TheRegistry and hold its lock.
 */
#include "sim/ui/Entries.h"

#include <map>
#include <mutex>

#include "sim/ui/ScriptedUISide.h"
#include "sim/ui/UILog.h"

namespace zu::sim::ui {

namespace {

struct Registry {
  std::mutex lock;
  std::map<std::string, Entry> entries;
  SideFactory sideFactory;
};

void GetName(EntryCall& call) {
  call.ui.Log().Write("exe GetName -> " + Quote(Utf8(call.pEXESide->GetName())));
}

void GetAppName(EntryCall& call) {
  call.ui.Log().Write("exe GetAppName -> " + Quote(Utf8(call.pEXESide->GetAppName())));
}

// Built on first use, so that the glue files' static initialisers may register before anything else ran; it
// goes with the module.
Registry& TheRegistry() {
  static Registry registry{{}, {{"GetName", &GetName}, {"GetAppName", &GetAppName}}, {}};
  return registry;
}

}  // namespace

bool RegisterEntry(const std::string& name, Entry entry) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  // A name registered twice keeps the later entry, built-in names included.
  registry.entries[name] = std::move(entry);
  // The constant result lets a static initialiser call this and chain several calls with &&.
  return true;
}

const Entry* FindEntry(const std::string& name) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  const auto it = registry.entries.find(name);
  // The pointer outlives the lock: later insertions do not move a std::map's elements.
  return it == registry.entries.end() ? nullptr : &it->second;
}

bool RegisterSideFactory(SideFactory factory) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  registry.sideFactory = std::move(factory);
  return true;
}

const SideFactory* FindSideFactory() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  return registry.sideFactory ? &registry.sideFactory : nullptr;
}

}  // namespace zu::sim::ui
