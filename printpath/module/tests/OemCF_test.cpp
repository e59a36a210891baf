// The class factories and the module's lock counts.
#include <gtest/gtest.h>

#include "printpath/module/OemCF.h"
#include "printpath/plugin/PluginObjects.h"
#include "printpath/plugin/PrintOemInterfaces.h"

namespace {

DEFINE_GUID(CLSID_Other, 0x12345678, 0x1234, 0x1234, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34);

// Hands the caller one reference to release. A failed lookup is recorded but does not stop the
// test, and the result is then null.
IClassFactory* Factory(REFCLSID clsid) {
  void* pv = nullptr;
  EXPECT_EQ(ZuPlugin::GetClassObject(clsid, IID_IClassFactory, &pv), S_OK);
  return static_cast<IClassFactory*>(pv);
}

TEST(OemCFTest, GetClassObjectRefusesWhatIsNotAPluginFactory) {
  // Kept out of the table below because that loop always passes a valid out pointer.
  EXPECT_EQ(ZuPlugin::GetClassObject(CLSID_OEMRENDER, IID_IClassFactory, nullptr), E_POINTER);
  struct Case {
    const GUID* clsid;
    const GUID* iid;
    HRESULT expected;
  } cases[] = {
      {&CLSID_Other, &IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
      {&CLSID_Other, &IID_IPrintOemUni, CLASS_E_CLASSNOTAVAILABLE},
      {&CLSID_Other, &IID_IUnknown, CLASS_E_CLASSNOTAVAILABLE},
      {&CLSID_OEMRENDER, &IID_IPrintOemUni, E_NOINTERFACE},
      {&CLSID_OEMUI, &IID_IPrintOemDriverUni, E_NOINTERFACE},
  };
  for (const Case& c : cases) {
    // Starts as a non-null dummy, so finding null afterwards proves that the failing call cleared
    // it.
    void* pv = reinterpret_cast<void*>(1);
    EXPECT_EQ(ZuPlugin::GetClassObject(*c.clsid, *c.iid, &pv), c.expected);
    EXPECT_EQ(pv, nullptr);
  }
}

TEST(OemCFTest, AFactoryComesWithOneReference) {
  for (const GUID* clsid : {&CLSID_OEMUI, &CLSID_OEMRENDER}) {
    void* pv = nullptr;
    ASSERT_EQ(ZuPlugin::GetClassObject(*clsid, IID_IUnknown, &pv), S_OK);
    auto* pUnknown = static_cast<IUnknown*>(pv);
    // AddRef answers the new count, so 2 means the factory arrived with exactly one reference; the
    // two releases then go 1, 0.
    EXPECT_EQ(pUnknown->AddRef(), 2u);
    EXPECT_EQ(pUnknown->Release(), 1u);
    EXPECT_EQ(pUnknown->Release(), 0u);
  }
}

TEST(OemCFTest, CreateInstanceAnswersTheEdgeCases) {
  for (const GUID* clsid : {&CLSID_OEMRENDER, &CLSID_OEMUI}) {
    IClassFactory* pFactory = Factory(*clsid);
    ASSERT_NE(pFactory, nullptr);
    EXPECT_EQ(pFactory->CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
    void* pv = reinterpret_cast<void*>(1);
    // The factory merely serves as some non-null outer object; it is refused before being used.
    EXPECT_EQ(pFactory->CreateInstance(pFactory, IID_IUnknown, &pv), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(pv, nullptr);
    // Set again because the call before has nulled it, which would make the next null check prove
    // nothing.
    pv = reinterpret_cast<void*>(1);
    // The created object is the plug-in, not its factory, so it does not answer for IClassFactory.
    EXPECT_EQ(pFactory->CreateInstance(nullptr, IID_IClassFactory, &pv), E_NOINTERFACE);
    EXPECT_EQ(pv, nullptr);
    ASSERT_EQ(pFactory->CreateInstance(nullptr, IID_IUnknown, &pv), S_OK);
    auto* pObject = static_cast<IUnknown*>(pv);
    EXPECT_EQ(pObject->Release(), 0u);  // the caller holds the only reference
    pFactory->Release();
  }
  IClassFactory* pRender = Factory(CLSID_OEMRENDER);
  void* pv = nullptr;
  ASSERT_EQ(pRender->CreateInstance(nullptr, IID_IPrintOemUni, &pv), S_OK);
  static_cast<IPrintOemUni*>(pv)->Release();
  pRender->Release();
}

TEST(OemCFTest, TheTwoLockCountsAreSeparate) {
  // The counts are globals shared by the tests of this process, so this one needs them at zero and
  // has to bring them back there.
  EXPECT_EQ(ZuPlugin::CanUnloadNow(), S_OK);
  IClassFactory* pRender = Factory(CLSID_OEMRENDER);
  IClassFactory* pUI = Factory(CLSID_OEMUI);
  EXPECT_EQ(ZuPlugin::CanUnloadNow(), S_OK);  // live factories do not count
  EXPECT_EQ(pRender->LockServer(TRUE), S_OK);
  EXPECT_EQ(ZuPlugin::CanUnloadNow(), S_FALSE);
  // An unlock with no lock before it takes the UI count to -1 while render stands at 1. The sum is
  // 0, yet the module must still refuse to unload.
  EXPECT_EQ(pUI->LockServer(FALSE), S_OK);
  EXPECT_EQ(ZuPlugin::RenderLockCount(), 1);
  EXPECT_EQ(ZuPlugin::UILockCount(), -1);
  EXPECT_EQ(ZuPlugin::CanUnloadNow(), S_FALSE);
  // Undoes both moves: render goes from 1 to 0 and UI from -1 to 0.
  pRender->LockServer(FALSE);
  pUI->LockServer(TRUE);
  EXPECT_EQ(ZuPlugin::CanUnloadNow(), S_OK);
  pRender->Release();
  pUI->Release();
}

TEST(OemCFTest, ModuleMainKeepsTheInstanceOnAttachOnly) {
  auto* hInstance = reinterpret_cast<HINSTANCE>(0x5000);
  EXPECT_TRUE(ZuPlugin::ModuleMain(hInstance, 1, nullptr));
  // Reason 0 still answers TRUE but must not replace 0x5000 with 0x6000. Both handles are made-up
  // values that are only stored and compared.
  EXPECT_TRUE(ZuPlugin::ModuleMain(reinterpret_cast<HINSTANCE>(0x6000), 0, nullptr));
  EXPECT_EQ(ZuPlugin::g_hModule, hInstance);
  EXPECT_EQ(ZuPlugin::g_hInstance, hInstance);
}

}  // namespace
