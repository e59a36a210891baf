#pragma once
// The discovery server's COM contract as this system reaches it: the server interface (after the seven IUnknown
// and IDispatch slots: SearchById, SearchByAddress, SearchByType), its event interface with the five events, and
// the 80-byte event record (x64 layout) that the add and remove events carry as a VT_RECORD argument.
#include "platform/com/Com.h"

namespace ZuDiscoveryProxyCom {

// The built-in class identifier, used when the configuration names none.
DEFINE_GUID(CLSID_DiscoveryServer, 0x6C1D2A40, 0x3B5E, 0x4F71, 0x9A, 0x20, 0x5E, 0x0D, 0x15, 0xC0, 0x00, 0x01);
DEFINE_GUID(IID_IDiscoveryServerCom, 0x6C1D2A41, 0x3B5E, 0x4F71, 0x9A, 0x20, 0x5E, 0x0D, 0x15, 0xC0, 0x00, 0x01);
DEFINE_GUID(DIID_IDiscoveryServerEvents, 0x6C1D2A42, 0x3B5E, 0x4F71, 0x9A, 0x20, 0x5E, 0x0D, 0x15, 0xC0, 0x00,
            0x01);

struct IDiscoveryServerCom : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE SearchById(BSTR bstrIdentifier) = 0;
  virtual HRESULT STDMETHODCALLTYPE SearchByAddress(BSTR bstrAddress) = 0;
  virtual HRESULT STDMETHODCALLTYPE SearchByType(BSTR bstrType) = 0;
};

// DISPIDs of the event interface.
constexpr DISPID kDispidAdd = 1;            // the event record (VT_RECORD)
constexpr DISPID kDispidRemove = 2;         // the event record (VT_RECORD)
constexpr DISPID kDispidSearchComplete = 3;
constexpr DISPID kDispidSearchFailed = 4;   // VT_UINT result value
constexpr DISPID kDispidSearchProgress = 5; // VT_UI1 percentage, answers VT_BOOL

// The event record, by offset.
constexpr size_t kEventRecordSize = 80;
constexpr size_t kEventFunctions = 4;
constexpr size_t kEventNetworkType = 8;
constexpr size_t kEventExtra = 16;
constexpr size_t kEventIdentifier = 24;
constexpr size_t kEventMAC = 32;
constexpr size_t kEventHostName = 40;
constexpr size_t kEventIPAddress = 48;
constexpr size_t kEventManufacturer = 56;
constexpr size_t kEventModelName = 64;
constexpr size_t kEventSerialNumber = 72;

}  // namespace ZuDiscoveryProxyCom
