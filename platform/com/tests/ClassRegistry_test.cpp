/*
 * Exercises class registration and object creation, from a factory callback in the process's
 * registry to CoCreateInstance and CoGetClassObject. Registered keeps a TestObject class
 * registered for one scope, and the ComThread fixture puts the test thread in a single-threaded
 * apartment, which creation requires. Registrations are shared by the process, so each test relies
 * on the scope's end to take its classes out again. Reference counts are followed down to zero to
 * show who owns what.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/com/Com.h"
#include "platform/com/tests/TestObject.h"

namespace {

DEFINE_GUID(CLSID_TestClass, 0x5A1E1001, 0x7C3B, 0x4D2A, 0x9E, 0x10, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66);
DEFINE_GUID(CLSID_Unregistered, 0x5A1E1002, 0x7C3B, 0x4D2A, 0x9E, 0x10, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66);

// Registers a TestObject class for the test's lifetime.
class Registered {
 public:
  // Defaults to an in-process registration of CLSID_TestClass; tests override the context and the
  // class to provoke mismatches.
  explicit Registered(int value, DWORD contexts = CLSCTX_INPROC_SERVER, REFCLSID clsid = CLSID_TestClass)
      : cookie_(zu::com::RegisterClassInstances(
            clsid,
            [value](REFIID riid, void** ppv) {
              // A new object starts with one reference, and a successful QueryInterface adds the
              // caller's. Releasing the first one leaves the caller as sole owner, or destroys the
              // object if the interface was refused.
              auto* object = new TestObject(value);
              HRESULT hr = static_cast<ITestValue*>(object)->QueryInterface(riid, ppv);
              object->Release();
              return hr;
            },
            contexts)) {}
  // Revoking by cookie removes exactly this registration, so an older one for the same class comes
  // back into effect.
  ~Registered() { zu::com::RevokeClassFactory(cookie_); }
  DWORD cookie() const { return cookie_; }

 private:
  DWORD cookie_;
};

// Enters and leaves the apartment around each test. Objects and factories obtained in a test are
// released in its body, before TearDown leaves the apartment.
class ComThread : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK); }
  void TearDown() override { CoUninitialize(); }
};

// The count goes from 1 to 2 with AddRef, to 3 with the ITestOther query and to 5 with the two
// IUnknown queries. Releasing a, b and other returns it to 2, and the last two releases destroy
// the object.
TEST(ComRules, ReferenceCountsAndQueryInterface) {
  bool destroyed = false;
  auto* object = new TestObject(7, &destroyed);
  ITestValue* value = object;
  EXPECT_EQ(value->AddRef(), 2u);

  ITestOther* other = nullptr;
  ASSERT_EQ(value->QueryInterface(IID_ITestOther, reinterpret_cast<void**>(&other)), S_OK);
  EXPECT_EQ(other->Other(), -7);
  EXPECT_EQ(object->Refs(), 3u) << "a successful QueryInterface adds a reference";

  IUnknown* a = nullptr;
  IUnknown* b = nullptr;
  ASSERT_EQ(value->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a)), S_OK);
  ASSERT_EQ(other->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b)), S_OK);
  // Callers compare IUnknown pointers to tell whether two interfaces belong to one object, so both
  // routes must give the same address.
  EXPECT_EQ(a, b) << "IUnknown is the object's identity from every interface";

  // Any non-null address will do as a start value; the check is that the failure overwrites it
  // with null.
  void* missing = &destroyed;
  EXPECT_EQ(value->QueryInterface(IID_ITestMissing, &missing), E_NOINTERFACE);
  EXPECT_EQ(missing, nullptr) << "a failed QueryInterface clears the output";

  a->Release();
  b->Release();
  other->Release();
  value->Release();
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(value->Release(), 0u);
  EXPECT_TRUE(destroyed);
}

TEST_F(ComThread, CreatesAClassRegisteredInCode) {
  Registered reg(42);
  ITestValue* value = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_TestClass, nullptr, CLSCTX_INPROC_SERVER, IID_ITestValue,
                             reinterpret_cast<void**>(&value)),
            S_OK);
  EXPECT_EQ(value->Value(), 42);
  EXPECT_EQ(value->Release(), 0u) << "the caller holds the only reference";

  ITestOther* other = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_TestClass, nullptr, CLSCTX_ALL, IID_ITestOther, reinterpret_cast<void**>(&other)),
            S_OK);
  EXPECT_EQ(other->Other(), -42);
  other->Release();
}

// The failing calls differ in class, context, interface or outer object. The class in the first
// row is an interface identifier under which no class is registered.
TEST_F(ComThread, CreationFailuresTable) {
  Registered reg(1);
  // Registered for the local-server context alone, so the same class fails when asked for in
  // process and succeeds further down when asked for as a local server.
  Registered local(2, CLSCTX_LOCAL_SERVER, CLSID_Unregistered);
  TestObject* outer = new TestObject(0);
  struct Case {
    const char* name;
    CLSID clsid;
    IUnknown* outer;
    DWORD contexts;
    IID iid;
    HRESULT expected;
  } cases[] = {
      {"unknown class", IID_ITestMissing, nullptr, CLSCTX_ALL, IID_IUnknown, REGDB_E_CLASSNOTREG},
      {"interface the object lacks", CLSID_TestClass, nullptr, CLSCTX_INPROC_SERVER, IID_ITestMissing, E_NOINTERFACE},
      {"aggregation refused", CLSID_TestClass, static_cast<ITestValue*>(outer), CLSCTX_INPROC_SERVER, IID_IUnknown,
       CLASS_E_NOAGGREGATION},
      {"in-process only class asked out of process", CLSID_TestClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
       REGDB_E_CLASSNOTREG},
      {"local-server class asked in process", CLSID_Unregistered, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
       REGDB_E_CLASSNOTREG},
  };
  for (const auto& c : cases) {
    // Starts non-null so that a failure which leaves the output alone is noticed.
    void* out = &reg;
    EXPECT_EQ(CoCreateInstance(c.clsid, c.outer, c.contexts, c.iid, &out), c.expected) << c.name;
    EXPECT_EQ(out, nullptr) << c.name;
  }
  // With no output to clear, the error is E_POINTER, even though the class is registered.
  EXPECT_EQ(CoCreateInstance(CLSID_TestClass, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr), E_POINTER);
  void* out = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_Unregistered, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &out), S_OK)
      << "a stand-in for an out-of-process server";
  static_cast<IUnknown*>(out)->Release();
  outer->Release();
}

// Uses no fixture: this thread enters no apartment, so the inner one has none of its own and none
// to belong to implicitly. The class is registered, which makes the missing apartment the reason
// for the failure.
TEST(ComRegistry, AThreadWithoutApartmentCannotCreate) {
  Registered reg(1);
  std::thread([] {
    // The variable's own address serves as a non-null start value.
    void* out = &out;
    EXPECT_EQ(CoCreateInstance(CLSID_TestClass, nullptr, CLSCTX_ALL, IID_IUnknown, &out), CO_E_NOTINITIALIZED);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(CoGetClassObject(CLSID_TestClass, CLSCTX_ALL, nullptr, IID_IClassFactory, &out), CO_E_NOTINITIALIZED);
  }).join();
}

TEST_F(ComThread, ClassObjectIsAClassFactory) {
  Registered reg(5);
  IClassFactory* factory = nullptr;
  ASSERT_EQ(CoGetClassObject(CLSID_TestClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  // The lock is paired with LockServer(FALSE) below, before the factory is released.
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  ITestValue* a = nullptr;
  ITestValue* b = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_ITestValue, reinterpret_cast<void**>(&a)), S_OK);
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_ITestValue, reinterpret_cast<void**>(&b)), S_OK);
  EXPECT_NE(a, b) << "each instance is a new object";
  a->Release();
  b->Release();
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  // Zero shows that neither the registry nor the created objects keep a reference to this factory
  // object.
  EXPECT_EQ(factory->Release(), 0u);
  // A null output is E_INVALIDARG here, whereas CoCreateInstance reports E_POINTER.
  EXPECT_EQ(CoGetClassObject(CLSID_TestClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, nullptr),
            E_INVALIDARG);
}

TEST_F(ComThread, NewestRegistrationWinsAndRevokeRestoresTheOlder) {
  // Gives the value of a newly created object, or -1 if the class cannot be created; the
  // registered values are 0 or more, so the two cannot be confused.
  auto valueOf = [] {
    ITestValue* v = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_TestClass, nullptr, CLSCTX_INPROC_SERVER, IID_ITestValue,
                                  reinterpret_cast<void**>(&v));
    if (FAILED(hr)) return -1;
    int value = v->Value();
    v->Release();
    return value;
  };
  // The temporary is destroyed at the end of this statement, so the cookie is already stale when
  // the next lines use it.
  DWORD older = Registered(0).cookie();  // registered and revoked at once
  EXPECT_EQ(valueOf(), -1);
  EXPECT_FALSE(zu::com::RevokeClassFactory(older)) << "already revoked";
  {
    Registered first(1);
    {
      // While both registrations exist the later one answers with 2. Leaving this scope revokes it
      // and the outer one answers with 1 again.
      Registered second(2);
      EXPECT_EQ(valueOf(), 2);
    }
    EXPECT_EQ(valueOf(), 1);
  }
  EXPECT_EQ(valueOf(), -1);
  // 0 does not name a registration, so revoking it reports false.
  EXPECT_FALSE(zu::com::RevokeClassFactory(0));
}

// Needs no Registered object, because creation answers this class itself. Both calls and
// ProcessGlobalInterfaceTable give the same pointer, so cookies from one caller work for another.
TEST_F(ComThread, GlobalInterfaceTableComesFromCoCreateInstance) {
  IGlobalInterfaceTable* a = nullptr;
  IGlobalInterfaceTable* b = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER, IID_IGlobalInterfaceTable,
                             reinterpret_cast<void**>(&a)),
            S_OK);
  ASSERT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER, IID_IGlobalInterfaceTable,
                             reinterpret_cast<void**>(&b)),
            S_OK);
  EXPECT_EQ(a, b) << "one table per process";
  EXPECT_EQ(a, zu::com::ProcessGlobalInterfaceTable());
  a->Release();
  b->Release();
}

}  // namespace
