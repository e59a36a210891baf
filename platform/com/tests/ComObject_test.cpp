// ComObject: the IIDs answered and the pointer each gets, the failures with *ppv cleared, and the count that
// deletes the object.
#include "platform/com/ComObject.h"

#include <gtest/gtest.h>

#include "platform/com/tests/TestObject.h"

namespace {

// One row of the QueryInterface table: the IID asked for, the result expected, and a value that
// tells the two interfaces of TestObject apart.
struct Answered {
  const char* name;
  const IID* iid;
  HRESULT hr;
  int value;  // what the answered pointer's Value() or Other() gives; 0 for no pointer
};

// TestObject(7) gives 7 from Value() and -7 from Other(), so a pointer to the wrong interface
// shows as a wrong sign. Each row uses a new object, which keeps the counts independent: 1 at
// first, 2 after a successful answer, 1 again after its release.
TEST(ComObject, QueryInterfaceAnswersTheListedIidsWithTheirInterfaces) {
  const Answered cases[] = {
      {"IUnknown goes to the first interface", &IID_IUnknown, S_OK, 7},
      {"the first interface", &IID_ITestValue, S_OK, 7},
      {"the second interface", &IID_ITestOther, S_OK, -7},
      {"an IID not listed", &IID_ITestMissing, E_NOINTERFACE, 0},
      {"a class IID", &IID_IClassFactory, E_NOINTERFACE, 0},
  };
  for (const Answered& c : cases) {
    bool destroyed = false;
    auto* object = new TestObject(7, &destroyed);
    void* sentinel = object;  // a failure must clear what was there
    void** ppv = &sentinel;
    EXPECT_EQ(object->QueryInterface(*c.iid, ppv), c.hr) << c.name;
    if (c.hr == S_OK) {
      ASSERT_NE(sentinel, nullptr) << c.name;
      EXPECT_EQ(object->Refs(), 2u) << c.name << ": the answer holds a reference";
      // The void pointer must be cast back to the interface that was asked for, since each
      // interface of the object has its own address and function table. IUnknown is answered with
      // the first interface, hence the ITestValue cast for the other rows.
      const int got = *c.iid == IID_ITestOther ? static_cast<ITestOther*>(sentinel)->Other()
                                               : static_cast<ITestValue*>(sentinel)->Value();
      EXPECT_EQ(got, c.value) << c.name;
      EXPECT_EQ(static_cast<IUnknown*>(static_cast<ITestValue*>(sentinel))->Release(), 1u) << c.name;
    } else {
      EXPECT_EQ(sentinel, nullptr) << c.name << ": *ppv cleared";
      EXPECT_EQ(object->Refs(), 1u) << c.name << ": no reference taken";
    }
    // Drops the reference from new. Reaching 0 proves that neither a success nor a failure left an
    // extra one behind.
    EXPECT_EQ(object->Release(), 0u) << c.name;
    EXPECT_TRUE(destroyed) << c.name;
  }
}

// A null output is reported before the IID matters: a listed and an unlisted interface both give
// E_POINTER, not E_NOINTERFACE for the second.
TEST(ComObject, NullOutputIsEPointerAndTakesNoReference) {
  auto* object = new TestObject(1);
  EXPECT_EQ(object->QueryInterface(IID_ITestValue, nullptr), E_POINTER);
  EXPECT_EQ(object->QueryInterface(IID_ITestMissing, nullptr), E_POINTER);
  EXPECT_EQ(object->Refs(), 1u);
  object->Release();
}

// The count goes 1, 2 with the query, 3 with AddRef, then down to 0 through a mix of both
// pointers. Only the release that reaches 0 sets destroyed.
TEST(ComObject, CountsThroughEveryInterfaceAndDeletesOnTheLastRelease) {
  bool destroyed = false;
  auto* object = new TestObject(3, &destroyed);
  ITestOther* other = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_ITestOther, reinterpret_cast<void**>(&other)), S_OK);
  EXPECT_EQ(other->AddRef(), 3u) << "one count for all interfaces";
  EXPECT_EQ(object->Release(), 2u);
  EXPECT_EQ(other->Release(), 1u);
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(other->Release(), 0u);
  EXPECT_TRUE(destroyed);
}

// An object that keeps its own count answers through QueryAnswers alone.
class StaticValue final : public ITestValue {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return zu::com::QueryAnswers<zu::com::Answer<ITestValue, IID_ITestValue>>(this, riid, ppv);
  }
  // Counts additions and is not lowered by Release, so the final value tells how often a reference
  // was taken.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++addRefs; }
  // The object lives on the stack, so releasing must not delete it.
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  int STDMETHODCALLTYPE Value() override { return 5; }
  ULONG addRefs = 0;
};

// Three queries are made, of which one succeeds, so addRefs must end at 1. QueryAnswers takes the
// reference through the object's own AddRef and leaves it alone on both failures.
TEST(ComObject, QueryAnswersAddsOneReferenceThroughTheObjectsOwnCount) {
  StaticValue object;
  // Non-null start value, though the first query replaces it with the interface pointer and the
  // second clears that.
  void* ppv = &object;
  EXPECT_EQ(object.QueryInterface(IID_IUnknown, &ppv), S_OK);
  EXPECT_EQ(ppv, static_cast<ITestValue*>(&object));
  EXPECT_EQ(object.QueryInterface(IID_ITestMissing, &ppv), E_NOINTERFACE);
  EXPECT_EQ(ppv, nullptr);
  EXPECT_EQ(object.QueryInterface(IID_ITestValue, nullptr), E_POINTER);
  EXPECT_EQ(object.addRefs, 1u);
}

}  // namespace
