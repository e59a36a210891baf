// The stand-in's objects answer the interfaces WIA's do: the enumerators their own IID, the root item no transfer.
#include "platform/wia/StandIn.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/com/Apartment.h"
#include "platform/com/Bstr.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"
#include "platform/com/PropVariant.h"
#include "platform/wia/Wia.h"

namespace {

namespace fs = std::filesystem;

template <class T>
using Ref = zu::com::ComPtr<T>;

// Asks `object` for `iid`: S_OK with a pointer, or the failure with *ppv cleared.
HRESULT Ask(IUnknown* object, REFIID iid) {
  // Starts non-null, so that a failed QueryInterface which leaves *ppv alone is caught by the
  // check below.
  void* sentinel = object;
  const HRESULT hr = object->QueryInterface(iid, &sentinel);
  if (hr == S_OK) {
    EXPECT_NE(sentinel, nullptr);
    // A successful QueryInterface hands out a reference. It is given back here, so asking leaves
    // the object's count as it was.
    static_cast<IUnknown*>(sentinel)->Release();
  } else {
    EXPECT_EQ(sentinel, nullptr) << "*ppv cleared";
  }
  return hr;
}

class WiaStandInTest : public ::testing::Test {
 protected:
  // The class is registered before CoCreateInstance asks for it, and the device folder is complete
  // before the manager exists. The folder's name, scanner, is the device ID that the test passes
  // to CreateDevice.
  void SetUp() override {
    zu::wia::RegisterStandIn();
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    const fs::path dir = fs::path(zu::wia::DevicesDir()) / "scanner";
    fs::create_directories(dir / "pages");
    std::ofstream(dir / "device.json") << R"({"name": "Scanner", "type": 1})";
    ASSERT_EQ(CoCreateInstance(CLSID_WiaDevMgr, nullptr, CLSCTX_LOCAL_SERVER, IID_IWiaDevMgr,
                               reinterpret_cast<void**>(&m_mgr)),
              S_OK);
  }
  // Runs even when an assertion stopped SetUp, hence the null check. The manager is released
  // before CoUninitialize ends COM on this thread, and the pointer is cleared because the member
  // itself outlives this call.
  void TearDown() override {
    if (m_mgr.p != nullptr) m_mgr.p->Release();
    m_mgr.p = nullptr;
    fs::remove_all(fs::path(zu::wia::DevicesDir()) / "scanner");
    CoUninitialize();
  }
  Ref<IWiaDevMgr> m_mgr;
};

// Walks from the manager to a device's properties, its root item and the first child, since each
// object can be had only from the one before. Every stop is asked for interfaces it has and for at
// least one it must refuse.
TEST_F(WiaStandInTest, EachObjectAnswersItsInterfaces) {
  EXPECT_EQ(Ask(m_mgr.p, IID_IUnknown), S_OK);
  EXPECT_EQ(Ask(m_mgr.p, IID_IWiaDevMgr), S_OK);
  EXPECT_EQ(Ask(m_mgr.p, IID_IWiaItem), E_NOINTERFACE);

  Ref<IEnumWIA_DEV_INFO> devices;
  ASSERT_EQ(m_mgr->EnumDeviceInfo(0, &devices), S_OK);
  EXPECT_EQ(Ask(devices.p, IID_IEnumWIA_DEV_INFO), S_OK);
  EXPECT_EQ(Ask(devices.p, IID_IUnknown), S_OK);
  EXPECT_EQ(Ask(devices.p, IID_IEnumWiaItem), E_NOINTERFACE) << "only the enumerator's own IID";
  Ref<IWiaPropertyStorage> info;
  ULONG fetched = 0;
  ASSERT_EQ(devices->Next(1, &info.p, &fetched), S_OK);
  EXPECT_EQ(Ask(info.p, IID_IWiaPropertyStorage), S_OK);
  EXPECT_EQ(Ask(info.p, IID_IWiaItem), E_NOINTERFACE);

  BSTR id = SysAllocString(u"scanner");
  Ref<IWiaItem> root;
  ASSERT_EQ(m_mgr->CreateDevice(id, &root), S_OK);
  SysFreeString(id);
  EXPECT_EQ(Ask(root.p, IID_IWiaItem), S_OK);
  EXPECT_EQ(Ask(root.p, IID_IWiaPropertyStorage), S_OK);
  EXPECT_EQ(Ask(root.p, IID_IWiaDataTransfer), E_NOINTERFACE) << "the root item does not transfer";
  // A null result pointer is reported as E_POINTER even for an interface the root refuses, so the
  // pointer check comes before the IID check.
  EXPECT_EQ(root->QueryInterface(IID_IWiaDataTransfer, nullptr), E_POINTER);

  Ref<IEnumWiaItem> children;
  ASSERT_EQ(root->EnumChildItems(&children), S_OK);
  EXPECT_EQ(Ask(children.p, IID_IEnumWiaItem), S_OK);
  EXPECT_EQ(Ask(children.p, IID_IEnumWIA_DEV_INFO), E_NOINTERFACE);
  Ref<IWiaItem> item;
  ASSERT_EQ(children->Next(1, &item.p, &fetched), S_OK);
  EXPECT_EQ(Ask(item.p, IID_IWiaItem), S_OK);
  EXPECT_EQ(Ask(item.p, IID_IWiaPropertyStorage), S_OK);
  EXPECT_EQ(Ask(item.p, IID_IWiaDataTransfer), S_OK);
  EXPECT_EQ(Ask(item.p, IID_IWiaDevMgr), E_NOINTERFACE);
}

}  // namespace
