// The fallback discovery library: servers that answer from the device list (devicemanager/discoverylist/
// DeviceList.h) and call their registered clients before a search returns.
#include <mutex>
#include <set>

#include "devicemanager/discoverylibproxy/DiscoveryLib.h"
#include "platform/base/Export.h"
#include "sim/discovery/Searcher.h"

namespace {

namespace sim = zu::sim::discovery;
using ZuDiscovery::IDiscoveryClient;

// Passes the events of a search on to the registered clients. The set holds plain pointers it does
// not own, so a client must stay alive until it is unregistered or the server is gone.
class ScoutServer final : public ZuDiscovery::IDiscoveryServer, private sim::EventSink {
 public:
  DWORD RegisterClient(IDiscoveryClient* client) override {
    if (!client) return ZuDiscovery::kDiscoveryInvalidArg;
    std::lock_guard lock(mutex_);
    // The set refuses a second entry for the same pointer, so a client registered twice still gets
    // each event once.
    return clients_.insert(client).second ? 0 : ZuDiscovery::kDiscoveryAlreadyRegistered;
  }
  DWORD UnregisterClient(IDiscoveryClient* client) override {
    if (!client) return ZuDiscovery::kDiscoveryInvalidArg;
    std::lock_guard lock(mutex_);
    return clients_.erase(client) ? 0 : ZuDiscovery::kDiscoveryNotRegistered;
  }
  DWORD SearchById(const WCHAR* id, DWORD) override {
    if (!id) return ZuDiscovery::kDiscoveryNoSearchText;
    // The search starts without mutex_ held. The script may have the events delivered from another
    // thread, which takes the lock in Each while this one waits for it to end.
    return sim::RunSearch("ScoutlibDyn", ZuDiscoveryList::SearchKind::ById, id, *this);
  }
  DWORD SearchByAddress(const WCHAR* address, DWORD) override {
    if (!address) return ZuDiscovery::kDiscoveryNoSearchText;
    return sim::RunSearch("ScoutlibDyn", ZuDiscoveryList::SearchKind::ByAddress, address, *this);
  }
  DWORD SearchByType(const WCHAR* type, DWORD) override {
    // A null type is accepted here, unlike in the other two searches, because matching by type
    // does not use the text.
    return sim::RunSearch("ScoutlibDyn", ZuDiscoveryList::SearchKind::ByType, type, *this);
  }

 private:
  static ZuDiscovery::CDiscoveredDevice Reported(const ZuDiscoveryList::ReportedDevice& d) {
    return ZuDiscovery::CDiscoveredDevice(d.wsIdentifier, d.wsMAC, d.wsHostName, d.wsIPAddress, d.wsManufacturer,
                                          d.wsModelName, d.wsSerialNumber, d.dwFunctions, d.dwNetworkType);
  }
  // Calls the clients in turn, in the order of the set and not of registration, and stops at the
  // first that gives false. The lock is held throughout, so UnregisterClient on another thread
  // waits until the event has been delivered.
  template <typename Call>
  bool Each(Call call) {
    std::lock_guard lock(mutex_);
    for (IDiscoveryClient* client : clients_)
      if (!call(client)) return false;
    return true;
  }
  void Add(const ZuDiscoveryList::ReportedDevice& d) override {
    // One local object serves all clients and ends with this call, so a client must copy what it
    // wants to keep.
    ZuDiscovery::CDiscoveredDevice device = Reported(d);
    // The comma expression gives true whatever the client does, so this event reaches all of them.
    Each([&](IDiscoveryClient* c) { return c->Add(&device), true; });
  }
  void Remove(const ZuDiscoveryList::ReportedDevice& d) override {
    ZuDiscovery::CDiscoveredDevice device = Reported(d);
    Each([&](IDiscoveryClient* c) { return c->Remove(&device), true; });
  }
  void Complete() override {
    Each([](IDiscoveryClient* c) { return c->SearchComplete(), true; });
  }
  void Failed(DWORD result) override {
    Each([&](IDiscoveryClient* c) { return c->SearchFailed(result), true; });
  }
  bool Progress(BYTE percent) override {
    // Here the client's own answer counts: the first refusal keeps the event from the remaining
    // clients and makes Deliver end the search.
    return Each([&](IDiscoveryClient* c) { return c->SearchProgress(percent); });
  }

  std::recursive_mutex mutex_;
  std::set<IDiscoveryClient*> clients_;
};

// Guards the count and the set of servers below.
std::mutex g_mutex;
int g_initCount = 0;
std::set<ZuDiscovery::IDiscoveryServer*> g_servers;

}  // namespace

ZU_ENTRY DWORD InitDiscoveryLib() {
  // A scripted error leaves the count alone, so a failed call needs no matching TermDiscoveryLib.
  const DWORD result = ZuDiscoveryList::ReadDeviceList().script.init;
  if (result == 0) {
    std::lock_guard lock(g_mutex);
    ++g_initCount;
  }
  return result;
}

ZU_ENTRY DWORD TermDiscoveryLib() {
  std::lock_guard lock(g_mutex);
  if (g_initCount == 0) return ZuDiscovery::kDiscoveryNotAvailable;
  // After two successful initialisations the first call here only lowers the count to 1; the
  // second reaches 0 and deletes the servers that are still left, after which their pointers must
  // not be used.
  if (--g_initCount == 0) {
    for (ZuDiscovery::IDiscoveryServer* server : g_servers) delete server;
    g_servers.clear();
  }
  return 0;
}

ZU_ENTRY DWORD CreateDiscoveryServer(DWORD, ZuDiscovery::IDiscoveryServer** server) {
  if (!server) return ZuDiscovery::kDiscoveryInvalidArg;
  *server = nullptr;
  // The scripted result comes before the check of the count, so it is returned even when the
  // library is not initialised.
  const DWORD scripted = ZuDiscoveryList::ReadDeviceList().script.create;
  if (scripted != 0) return scripted;
  std::lock_guard lock(g_mutex);
  if (g_initCount == 0) return ZuDiscovery::kDiscoveryNotAvailable;
  auto* created = new ScoutServer;
  g_servers.insert(created);
  *server = created;
  return 0;
}

ZU_ENTRY DWORD DestroyDiscoveryServer(ZuDiscovery::IDiscoveryServer* server) {
  std::lock_guard lock(g_mutex);
  // Looks the pointer up before touching it, so null or a server already destroyed gives an error
  // and no second delete.
  if (g_servers.erase(server) == 0) return ZuDiscovery::kDiscoveryInvalidArg;
  delete server;
  return 0;
}
