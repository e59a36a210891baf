// The COM discovery server stand-in, an in-process class registered under HKEY_CLASSES_ROOT: searches answer
// from the device list (devicemanager/discoverylist/DeviceList.h) and fire the five events to the advised sinks
// before they return, the devices as 80-byte records laid out by offset. Its searches are logged with the class
// identifier the object was created as.
#include <atomic>
#include <cstring>
#include <vector>

#include "devicemanager/discoverylibproxy/DiscoveryServerCom.h"
#include "platform/base/Export.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ComObject.h"
#include "platform/com/DispatchStub.h"
#include "platform/com/Guid.h"
#include "sim/discovery/Searcher.h"

namespace {

namespace sim = zu::sim::discovery;
using namespace ZuDiscoveryProxyCom;

// The record's BSTRs live as long as the record.
class EventRecord {
 public:
  explicit EventRecord(const ZuDiscoveryList::ReportedDevice& d) {
    PutU32(kEventFunctions, d.dwFunctions);
    PutU32(kEventNetworkType, d.dwNetworkType);
    PutText(kEventExtra, u"sim");
    PutText(kEventIdentifier, d.wsIdentifier);
    PutText(kEventMAC, d.wsMAC);
    PutText(kEventHostName, d.wsHostName);
    PutText(kEventIPAddress, d.wsIPAddress);
    PutText(kEventManufacturer, d.wsManufacturer);
    PutText(kEventModelName, d.wsModelName);
    PutText(kEventSerialNumber, d.wsSerialNumber);
  }
  EventRecord(const EventRecord&) = delete;
  EventRecord& operator=(const EventRecord&) = delete;
  ~EventRecord() {
    for (BSTR b : texts_) SysFreeString(b);
  }
  BYTE* Bytes() { return bytes_; }

 private:
  void PutU32(size_t offset, DWORD value) { std::memcpy(bytes_ + offset, &value, sizeof value); }
  void PutText(size_t offset, const std::u16string& text) {
    BSTR b = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    texts_.push_back(b);
    std::memcpy(bytes_ + offset, &b, sizeof b);
  }
  BYTE bytes_[kEventRecordSize] = {};
  std::vector<BSTR> texts_;
};

// The class the registry routed the last request of this thread here as: CoCreateInstance asks for the class
// object and creates the instance on one thread, one right after the other.
thread_local CLSID t_requestedClass = GUID_NULL;

std::u16string ClassText(REFCLSID clsid) {
  OLECHAR text[39] = {};
  StringFromGUID2(clsid, text, 39);
  return text;
}

class DiscoveryServer final
    : public zu::com::ComObject<
          zu::com::Answer<zu::com::CEarlyBoundDispatch<IDiscoveryServerCom>, IID_IDispatch, IID_IDiscoveryServerCom>,
          zu::com::Answer<IConnectionPointContainer, IID_IConnectionPointContainer>>,
      private sim::EventSink {
 public:
  DiscoveryServer() : class_(ClassText(t_requestedClass)) {}

  HRESULT STDMETHODCALLTYPE SearchById(BSTR id) override { return Search(ZuDiscoveryList::SearchKind::ById, id); }
  HRESULT STDMETHODCALLTYPE SearchByAddress(BSTR address) override {
    return Search(ZuDiscoveryList::SearchKind::ByAddress, address);
  }
  HRESULT STDMETHODCALLTYPE SearchByType(BSTR type) override {
    return Search(ZuDiscoveryList::SearchKind::ByType, type);
  }

  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override {
    if (ppEnum) *ppEnum = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override {
    if (!ppCP) return E_POINTER;
    *ppCP = nullptr;
    if (riid != DIID_IDiscoveryServerEvents) return CONNECT_E_NOCONNECTION;
    point_.AddRef();
    *ppCP = &point_;
    return S_OK;
  }

 private:
  ~DiscoveryServer() = default;

  HRESULT Search(ZuDiscoveryList::SearchKind kind, BSTR text) {
    return sim::RunSearch("server", kind, text, *this, class_) == 0 ? S_OK : E_FAIL;
  }
  // Fires one event at every advised sink; the result of the last sink that answered.
  bool Fire(DISPID dispid, VARIANT* arg, VARIANT* result) {
    DISPPARAMS params = {arg, nullptr, arg ? 1u : 0u, 0};
    bool goOn = true;
    for (IUnknown* sink : point_.Sinks()) {
      auto* dispatch = static_cast<IDispatch*>(sink);
      if (result) VariantInit(result);
      dispatch->Invoke(dispid, GUID_NULL, 0, DISPATCH_METHOD, &params, result, nullptr, nullptr);
      if (result && result->vt == VT_BOOL && result->boolVal == VARIANT_FALSE) goOn = false;
      sink->Release();
    }
    return goOn;
  }
  void FireRecord(DISPID dispid, const ZuDiscoveryList::ReportedDevice& d) {
    EventRecord record(d);
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_RECORD;
    arg.brecVal.pvRecord = record.Bytes();
    arg.brecVal.pRecInfo = nullptr;
    Fire(dispid, &arg, nullptr);
  }
  void Add(const ZuDiscoveryList::ReportedDevice& d) override { FireRecord(kDispidAdd, d); }
  void Remove(const ZuDiscoveryList::ReportedDevice& d) override { FireRecord(kDispidRemove, d); }
  void Complete() override { Fire(kDispidSearchComplete, nullptr, nullptr); }
  void Failed(DWORD value) override {
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_UINT;
    arg.uintVal = value;
    Fire(kDispidSearchFailed, &arg, nullptr);
  }
  bool Progress(BYTE percent) override {
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_UI1;
    arg.bVal = percent;
    VARIANT result;
    return Fire(kDispidSearchProgress, &arg, &result);
  }

  const std::u16string class_;
  zu::com::CConnectionPoint point_{this, DIID_IDiscoveryServerEvents};
};

zu::com::CClassFactory<DiscoveryServer> g_factory;

}  // namespace

// Answers for whichever class identifier the registry routes here.
ZU_ENTRY HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  t_requestedClass = rclsid;
  return g_factory.QueryInterface(riid, ppv);
}

ZU_ENTRY HRESULT DllCanUnloadNow() {
  return S_FALSE;
}
