#pragma once
// A small COM object for the tests: two interfaces, a visible reference count, and a flag set on destruction.
#include <atomic>

#include "platform/com/Com.h"

DEFINE_GUID(IID_ITestValue, 0x5A1E0001, 0x7C3B, 0x4D2A, 0x9E, 0x10, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66);
DEFINE_GUID(IID_ITestOther, 0x5A1E0002, 0x7C3B, 0x4D2A, 0x9E, 0x10, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66);
DEFINE_GUID(IID_ITestMissing, 0x5A1E0003, 0x7C3B, 0x4D2A, 0x9E, 0x10, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66);

struct ITestValue : IUnknown {
  virtual int STDMETHODCALLTYPE Value() = 0;
};
struct ITestOther : IUnknown {
  virtual int STDMETHODCALLTYPE Other() = 0;
};

class TestObject final : public ITestValue, public ITestOther {
 public:
  explicit TestObject(int value, bool* destroyed = nullptr) : value_(value), destroyed_(destroyed) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ITestValue)
      *ppv = static_cast<ITestValue*>(this);
    else if (riid == IID_ITestOther)
      *ppv = static_cast<ITestOther*>(this);
    else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  int STDMETHODCALLTYPE Value() override { return value_; }
  int STDMETHODCALLTYPE Other() override { return -value_; }

  ULONG Refs() const { return refs_; }

 private:
  ~TestObject() {
    if (destroyed_) *destroyed_ = true;
  }
  int value_;
  bool* destroyed_;
  std::atomic<ULONG> refs_{1};
};
