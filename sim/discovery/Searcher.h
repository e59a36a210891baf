#pragma once
// One scripted search of a discovery stand-in: logs it, then delivers the events of the device list's script to
// a sink, before the search returns (from a thread of its own when the script says so).
#include "devicemanager/discoverylist/DeviceList.h"

namespace zu::sim::discovery {

class EventSink {
 public:
  virtual void Add(const ZuDiscoveryList::ReportedDevice& device) = 0;
  virtual void Remove(const ZuDiscoveryList::ReportedDevice& device) = 0;
  virtual void Complete() = 0;
  virtual void Failed(DWORD result) = 0;
  // False stops the search.
  virtual bool Progress(BYTE percent) = 0;

 protected:
  ~EventSink() = default;
};

// The script's search result value (0 unless scripted). A server names the class it was created as.
DWORD RunSearch(const char* component, ZuDiscoveryList::SearchKind kind, const WCHAR* text, EventSink& sink,
                const std::u16string& wsClass = std::u16string());

}  // namespace zu::sim::discovery
