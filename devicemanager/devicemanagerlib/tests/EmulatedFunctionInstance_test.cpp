/*
 * Checks a COM object that is built from an identity text alone and serves as function instance
 * and property store at once. Both faces share one reference count, and the object lives on the
 * stack, so the test must give back each reference it takes and leave the owner's.
 */
#include "devicemanager/devicemanagerlib/EmulatedFunctionInstance.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/com/TaskMem.h"

namespace ZuDeviceManager {
namespace {

TEST(EmulatedFunctionInstanceTest, IdentityAloneThroughBothFaces) {
  CEmulatedFunctionInstance instance(u"urn:uuid:abc");
  WCHAR* pszId = nullptr;
  ASSERT_EQ(instance.GetID(&pszId), S_OK);
  EXPECT_EQ(std::u16string(pszId), u"Provider\\Microsoft.Networking.WSD//urn:uuid:abc");
  // GetID hands over memory from the COM task allocator, which the caller frees.
  CoTaskMemFree(pszId);
  EXPECT_EQ(instance.GetID(nullptr), E_INVALIDARG);

  void* pv = nullptr;
  ASSERT_EQ(instance.QueryInterface(IID_IPropertyStore, &pv), S_OK);
  auto* pStore = static_cast<IPropertyStore*>(pv);
  // The owner's count is 1 and QueryInterface made it 2, so AddRef gives 3. After the Release, the
  // next QueryInterface and OpenPropertyStore raise it to 4, and three releases bring it back to
  // 1.
  EXPECT_EQ(pStore->AddRef(), 3u) << "one count for both faces";
  EXPECT_EQ(pStore->Release(), 2u);
  ASSERT_EQ(pStore->QueryInterface(IID_IFunctionInstance, &pv), S_OK);
  EXPECT_EQ(pv, static_cast<IFunctionInstance*>(&instance));
  EXPECT_EQ(instance.QueryInterface(IID_IServiceProvider, &pv), E_NOINTERFACE);
  // A refused interface also clears the pointer, so the earlier value cannot be used by mistake.
  EXPECT_EQ(pv, nullptr);
  IPropertyStore* pOpened = nullptr;
  ASSERT_EQ(instance.OpenPropertyStore(STGM_READ, &pOpened), S_OK);
  EXPECT_EQ(pOpened, pStore);
  EXPECT_EQ(instance.Release(), 3u);
  EXPECT_EQ(instance.Release(), 2u);
  EXPECT_EQ(instance.Release(), 1u) << "the owner's count stays";

  PROPVARIANT value;
  ASSERT_EQ(pStore->GetValue(PKEY_PNPX_GlobalIdentity, &value), S_OK);
  ASSERT_EQ(value.vt, VT_LPWSTR);
  EXPECT_EQ(std::u16string(value.pwszVal), u"urn:uuid:abc");
  EXPECT_EQ(PropVariantClear(&value), S_OK);
  EXPECT_EQ(value.vt, VT_EMPTY);
  // A property without a value is a success with VT_EMPTY, so callers have to look at the type and
  // not only at the result.
  ASSERT_EQ(pStore->GetValue(PKEY_PNPX_SerialNumber, &value), S_OK);
  EXPECT_EQ(value.vt, VT_EMPTY);
  EXPECT_EQ(pStore->GetValue(PKEY_PNPX_GlobalIdentity, nullptr), E_INVALIDARG);
  DWORD dwCount = 0;
  EXPECT_EQ(pStore->GetCount(&dwCount), E_NOTIMPL);
  EXPECT_EQ(pStore->Commit(), E_NOTIMPL);
  EXPECT_EQ(instance.QueryService(IID_IUnknown, IID_IUnknown, &pv), E_NOTIMPL);
}

}  // namespace
}  // namespace ZuDeviceManager
