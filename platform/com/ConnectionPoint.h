#pragma once
// Connection points: a source object (IConnectionPointContainer) hands out one IConnectionPoint per outgoing
// interface; a sink advises it and gets a cookie back. zu::com::CConnectionPoint is a small implementation for
// sources of the layer and the stand-ins: it holds one reference on each advised sink.
#include <map>
#include <mutex>
#include <vector>

#include "platform/com/ComObject.h"
#include "platform/com/Unknown.h"

DEFINE_GUID(IID_IConnectionPoint, 0xB196B286, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);
DEFINE_GUID(IID_IConnectionPointContainer, 0xB196B284, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D,
            0x07);

constexpr HRESULT CONNECT_E_NOCONNECTION = static_cast<HRESULT>(0x80040200);
constexpr HRESULT CONNECT_E_ADVISELIMIT = static_cast<HRESULT>(0x80040201);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = static_cast<HRESULT>(0x80040202);

struct IConnectionPointContainer;
struct IEnumConnections;     // enumeration is not part of this layer: E_NOTIMPL
struct IEnumConnectionPoints;

struct IConnectionPoint : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* pIID) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** ppCPC) = 0;
  virtual HRESULT STDMETHODCALLTYPE Advise(IUnknown* pUnkSink, DWORD* pdwCookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unadvise(DWORD dwCookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** ppEnum) = 0;
};

struct IConnectionPointContainer : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** ppEnum) = 0;
  // CONNECT_E_NOCONNECTION for an interface the source does not fire.
  virtual HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) = 0;
};

namespace zu::com {

// One outgoing interface of a container. It lives inside its container and counts on it.
class CConnectionPoint : public IConnectionPoint {
 public:
  CConnectionPoint(IConnectionPointContainer* container, REFIID iid) : container_(container), iid_(iid) {}
  CConnectionPoint(const CConnectionPoint&) = delete;
  CConnectionPoint& operator=(const CConnectionPoint&) = delete;
  virtual ~CConnectionPoint() {
    for (auto& [cookie, sink] : sinks_) sink->Release();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return QueryAnswers<Answer<IConnectionPoint, IID_IConnectionPoint>>(this, riid, ppv);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return container_->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return container_->Release(); }

  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* pIID) override {
    if (!pIID) return E_POINTER;
    *pIID = iid_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override {
    if (!ppCPC) return E_POINTER;
    container_->AddRef();
    *ppCPC = container_;
    return S_OK;
  }
  // The sink must answer the outgoing interface; the point keeps it under that interface.
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override {
    if (!pUnkSink || !pdwCookie) return E_POINTER;
    *pdwCookie = 0;
    IUnknown* sink = nullptr;
    if (FAILED(pUnkSink->QueryInterface(iid_, reinterpret_cast<void**>(&sink))) || !sink)
      return CONNECT_E_CANNOTCONNECT;
    std::lock_guard lock(mutex_);
    *pdwCookie = ++lastCookie_;
    sinks_[*pdwCookie] = sink;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD dwCookie) override {
    IUnknown* sink = nullptr;
    {
      std::lock_guard lock(mutex_);
      auto it = sinks_.find(dwCookie);
      if (it == sinks_.end()) return CONNECT_E_NOCONNECTION;
      sink = it->second;
      sinks_.erase(it);
    }
    sink->Release();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** ppEnum) override {
    if (ppEnum) *ppEnum = nullptr;
    return E_NOTIMPL;
  }

  // The advised sinks in advice order, each with one reference the caller releases.
  std::vector<IUnknown*> Sinks() {
    std::lock_guard lock(mutex_);
    std::vector<IUnknown*> out;
    for (auto& [cookie, sink] : sinks_) {
      sink->AddRef();
      out.push_back(sink);
    }
    return out;
  }

 private:
  IConnectionPointContainer* container_;
  IID iid_;
  std::mutex mutex_;
  DWORD lastCookie_ = 0;
  std::map<DWORD, IUnknown*> sinks_;
};

}  // namespace zu::com
