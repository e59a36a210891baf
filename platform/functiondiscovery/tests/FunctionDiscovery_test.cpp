/*
 * Checks the discovery object from the caller's side against nodes put in the device tree fixture.
 * Two nodes are added and only one gets PnP-X values, so the collection must hold exactly that
 * one, and its property store must return what was written. The WSD category is then asked in the
 * same apartment and must come back empty. COM has to be initialized before the discovery object
 * is created, and each interface is released before CoUninitialize.
 */
#include "platform/functiondiscovery/FunctionDiscovery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/Apartment.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/TaskMem.h"
#include "platform/setupapi/DevTreeFixture.h"
#include "platform/testing/PropertyStoreText.h"

namespace {

constexpr const char16_t* kNode = u"SWD\\PNPX\\0001";

using zu::fd::testing::List;
using zu::fd::testing::Text;

TEST(FunctionDiscoveryTest, PnPInstancesAreTheNodesWithPnPXValues) {
  zu::devtree::NodeSpec node;
  node.wsId = kNode;
  node.hardwareIds = {u"PNPX\\Printer"};
  node.wsFriendlyName = u"Office WSD";
  ASSERT_EQ(zu::devtree::AddNode(node), 0u);
  zu::devtree::NodeSpec plain;
  plain.wsId = u"ROOT\\PLAIN\\0000";
  plain.hardwareIds = {u"PLAIN"};
  ASSERT_EQ(zu::devtree::AddNode(plain), 0u);
  zu::fd::PnPXValues values;
  values.wsGlobalIdentity = u"URN:UUID:12345678-1234-1234-1234-123456789ABC";
  values.types = {u"http://example/windows/2006/08/wdp/scan/ScanDeviceType"};
  values.wsSerialNumber = u"CN777";
  values.ipAddresses = {u"127.0.0.6", u"::1"};
  ASSERT_EQ(zu::fd::SetPnPXValues(kNode, values), 0u);
  // The values need an existing node: this one was never added.
  EXPECT_NE(zu::fd::SetPnPXValues(u"ROOT\\NONE\\0000", values), 0u);

  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  IFunctionDiscovery* pDiscovery = zu::fd::testing::CreateFunctionDiscovery();
  ASSERT_NE(pDiscovery, nullptr);
  IFunctionInstanceCollection* pCollection = zu::fd::testing::PnPInstances(pDiscovery);
  ASSERT_NE(pCollection, nullptr);
  DWORD dwCount = 0;
  ASSERT_EQ(pCollection->GetCount(&dwCount), S_OK);
  ASSERT_EQ(dwCount, 1u) << "only the node with PnP-X values";
  IFunctionInstance* pInstance = nullptr;
  // The only valid index is 0, so 1 is the first one out of range.
  EXPECT_EQ(pCollection->Item(1, &pInstance), E_INVALIDARG);
  ASSERT_EQ(pCollection->Item(0, &pInstance), S_OK);
  IPropertyStore* pStore = nullptr;
  ASSERT_EQ(pInstance->OpenPropertyStore(STGM_READ, &pStore), S_OK);
  // The identity must come back in its upper case spelling, just as it was written.
  EXPECT_EQ(Text(pStore, PKEY_PNPX_GlobalIdentity), values.wsGlobalIdentity);
  EXPECT_EQ(Text(pStore, PKEY_PNPX_SerialNumber), u"CN777");
  EXPECT_EQ(Text(pStore, PKEY_Device_FriendlyName), u"Office WSD");
  EXPECT_EQ(List(pStore, PKEY_PNPX_Types), values.types);
  EXPECT_EQ(List(pStore, PKEY_PNPX_IpAddress), values.ipAddresses);
  EXPECT_EQ(Text(pStore, PROPERTYKEY{kPnPXFormat, 1}), u"<empty>") << "an unknown key is empty";
  pStore->Release();
  pInstance->Release();
  pCollection->Release();

  ASSERT_EQ(pDiscovery->GetInstanceCollection(FCTN_CATEGORY_WSDISCOVERY, nullptr, TRUE, &pCollection), S_OK);
  ASSERT_EQ(pCollection->GetCount(&dwCount), S_OK);
  // The node above has PnP-X values, but it doesn't count as a WSD device.
  EXPECT_EQ(dwCount, 0u);
  pCollection->Release();
  EXPECT_EQ(pDiscovery->GetInstanceCollection(nullptr, nullptr, TRUE, &pCollection), E_INVALIDARG);
  pDiscovery->Release();
  CoUninitialize();
}

}  // namespace
