/*
 * Defines the interfaces that the tests and the test server share, and an object whose answers and
 * lifetime a test can observe.
 */
#pragma once
// A small COM object for the tests: two interfaces, a visible reference count, and a flag set on destruction.
#include "platform/com/Com.h"
#include "platform/com/ComObject.h"

DEFINE_GUID(IID_ITestValue, 0x5A1E0001, 0x7C3B, 0x4D2A, 0x9E, 0x10, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66);
DEFINE_GUID(IID_ITestOther, 0x5A1E0002, 0x7C3B, 0x4D2A, 0x9E, 0x10, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66);
// Not among the answers of TestObject, so a query for it can be expected to fail.
DEFINE_GUID(IID_ITestMissing, 0x5A1E0003, 0x7C3B, 0x4D2A, 0x9E, 0x10, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66);

struct ITestValue : IUnknown {
  virtual int STDMETHODCALLTYPE Value() = 0;
};
struct ITestOther : IUnknown {
  virtual int STDMETHODCALLTYPE Other() = 0;
};

class TestObject final : public zu::com::ComObject<zu::com::Answer<ITestValue, IID_ITestValue>,
                                                   zu::com::Answer<ITestOther, IID_ITestOther>> {
 public:
  explicit TestObject(int value, bool* destroyed = nullptr) : value_(value), destroyed_(destroyed) {}

  int STDMETHODCALLTYPE Value() override { return value_; }
  // The sign tells which interface a call went through: for 3, Value gives 3 and Other gives -3.
  int STDMETHODCALLTYPE Other() override { return -value_; }

  ULONG Refs() const { return RefCount(); }

 private:
  // Private, so code outside cannot delete the object directly and has to go through Release. The
  // flag must outlive the object.
  ~TestObject() override {
    if (destroyed_) *destroyed_ = true;
  }
  int value_;
  bool* destroyed_;
};
