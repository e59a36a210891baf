/*
 * Plays one search as a sequence of events on an EventSink, following the script in the device
 * list. RunSearch logs the request, reads the list and hands it to Deliver, which makes the calls
 * in a fixed order and ends with either Complete or Failed.
 */
#include "sim/discovery/Searcher.h"

#include <cwctype>
#include <thread>

namespace zu::sim::discovery {
namespace {

using ZuDiscoveryList::DeviceList;
using ZuDiscoveryList::ReportedDevice;
using ZuDiscoveryList::SearchKind;

bool SameText(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// With progress 50, duplicates set and two matches A and B, the sink gets Progress(50), A, A, B,
// B, then the removals and Complete.
void Deliver(const DeviceList& list, SearchKind kind, const WCHAR* text, EventSink& sink) {
  const ZuDiscoveryList::DiscoveryScript& script = list.script;
  for (BYTE percent : script.progress)
    if (!sink.Progress(percent)) return sink.Complete();
  // A search that fails at once reports no device.
  if (script.failed != 0 && script.failedBefore) return sink.Failed(script.failed);
  const std::vector<ReportedDevice> found = ZuDiscoveryList::Matching(list, kind, text);
  for (const ReportedDevice& d : found) {
    sink.Add(d);
    if (script.duplicates) sink.Add(d);
  }
  // Removals are looked up in the whole list, not just among the matches, and the identifier must
  // agree including any prefix.
  for (const std::u16string& id : script.removed)
    for (const ReportedDevice& d : list.devices)
      if (SameText(d.wsIdentifier, id)) sink.Remove(d);
  if (script.failed != 0)
    sink.Failed(script.failed);
  else
    sink.Complete();
}

}  // namespace

DWORD RunSearch(const char* component, SearchKind kind, const WCHAR* text, EventSink& sink,
                const std::u16string& wsClass) {
  // Logged first, so a search that the script refuses is recorded too.
  ZuDiscoveryList::LogSearch(component, kind, text, wsClass);
  const DeviceList list = ZuDiscoveryList::ReadDeviceList();
  if (list.script.search != 0) return list.script.search;
  if (list.script.thread) {
    std::thread events([&] { Deliver(list, kind, text, sink); });
    // The thread uses this call's locals by reference, so it must end before the return.
    events.join();
  } else {
    Deliver(list, kind, text, sink);
  }
  return 0;
}

}  // namespace zu::sim::discovery
