#pragma once
// A dispatch event sink: advises a source's connection point for one event interface and hands each event (its
// DISPID, arguments and result) to a handler. It lives inside its owner, so AddRef and Release answer 1 and it
// has no type information. Records arrive as VT_RECORD arguments whose pvRecord points at the caller's bytes,
// valid for the call only.
#include <functional>

#include "platform/com/ConnectionPoint.h"
#include "platform/com/Dispatch.h"
#include "platform/com/DispatchStub.h"

constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003);

namespace zu::com {

class CDispEventSink : public CEarlyBoundDispatch<IDispatch> {
 public:
  // Arguments as Invoke gets them: the last argument first.
  using Handler = std::function<HRESULT(DISPID dispid, DISPPARAMS* params, VARIANT* result)>;
  static constexpr DWORD kNotConnected = 0xFEFEFEFE;

  CDispEventSink(REFIID eventIid, Handler handler) : eventIid_(eventIid), handler_(std::move(handler)) {}
  CDispEventSink(const CDispEventSink&) = delete;
  CDispEventSink& operator=(const CDispEventSink&) = delete;
  virtual ~CDispEventSink() = default;

  // Advises the source's connection point of the event interface.
  HRESULT Advise(IUnknown* source) {
    if (!source) return E_POINTER;
    if (IsConnected()) return CONNECT_E_ADVISELIMIT;
    IConnectionPoint* point = nullptr;
    HRESULT hr = FindPoint(source, &point);
    if (FAILED(hr)) return hr;
    DWORD cookie = 0;
    hr = point->Advise(static_cast<IDispatch*>(this), &cookie);
    point->Release();
    if (SUCCEEDED(hr)) cookie_ = cookie;
    return hr;
  }
  // Ends the advice; the sink counts as unconnected afterwards in any case.
  HRESULT Unadvise(IUnknown* source) {
    if (!IsConnected()) return CONNECT_E_NOCONNECTION;
    IConnectionPoint* point = nullptr;
    HRESULT hr = source ? FindPoint(source, &point) : E_POINTER;
    if (SUCCEEDED(hr)) {
      hr = point->Unadvise(cookie_);
      point->Release();
    }
    cookie_ = kNotConnected;
    return hr;
  }
  bool IsConnected() const { return cookie_ != kNotConnected; }
  DWORD Cookie() const { return cookie_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IDispatch && riid != eventIid_) return E_NOINTERFACE;
    *ppv = static_cast<IDispatch*>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                                   VARIANT* pVarResult, EXCEPINFO*, UINT*) override {
    if (!(wFlags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    return handler_ ? handler_(dispIdMember, pDispParams ? pDispParams : &none, pVarResult) : DISP_E_MEMBERNOTFOUND;
  }

 private:
  HRESULT FindPoint(IUnknown* source, IConnectionPoint** point) {
    IConnectionPointContainer* container = nullptr;
    HRESULT hr = source->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
    if (FAILED(hr) || !container) return FAILED(hr) ? hr : E_NOINTERFACE;
    hr = container->FindConnectionPoint(eventIid_, point);
    container->Release();
    return hr;
  }

  IID eventIid_;
  Handler handler_;
  DWORD cookie_ = kNotConnected;
};

// The bytes of a record argument (by value or by reference), or null for any other argument.
inline void* RecordArgument(const VARIANT& arg) {
  if (arg.vt == VT_RECORD) return arg.brecVal.pvRecord;
  if (arg.vt == (VT_RECORD | VT_BYREF)) return arg.brecVal.pvRecord;
  return nullptr;
}

}  // namespace zu::com
