// The built zu-devtree against the configuration manager of this process: what the tool writes, the calls find.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/Apartment.h"
#include "platform/com/ClassRegistry.h"
#include "platform/functiondiscovery/FunctionDiscovery.h"
#include "platform/setupapi/SetupApi.h"
#include "platform/testing/PropertyStoreText.h"
#include "platform/testing/RunTool.h"
#include "platform/testing/TestRoot.h"

namespace {

// The path is built once, on the first call, and reused. The outcome carries the exit code and the
// text of stdout and stderr, which the tests check separately.
zu::testing::ToolOutcome ZuDevtree(std::vector<std::string> args) {
  static const std::string tool = zu::testing::BinaryDir() + "/tools/zu-devtree/zu-devtree";
  return zu::testing::RunTool(tool, std::move(args));
}

// Walks one node through its life: added, given a value, shown, looked up through the
// configuration manager and removed. Each step builds on the one before, so the exit codes use
// ASSERT and a failed step ends the test.
TEST(ZuDevtree, FilledFromTheShellSeenByTheCalls) {
  auto r = ZuDevtree({"add", "USB\\VID_1234&PID_5678\\SER123", "--hwid", "USB\\VID_1234&PID_5678", "--prefix",
                      "7&1a2b3c4d&0", "--name", "Corvo Z 100", "--absent"});
  ASSERT_EQ(r.exit, 0) << r.err;
  // Has to follow the add: param refuses a node that does not exist, as BadInputIsRefused checks.
  r = ZuDevtree({"param", "USB\\VID_1234&PID_5678\\SER123", "--dword", "REST", "1"});
  ASSERT_EQ(r.exit, 0) << r.err;
  r = ZuDevtree({"show"});
  ASSERT_EQ(r.exit, 0) << r.err;
  // The newline in the searched text pins the end of the line, so a longer ID that merely starts
  // the same would not match.
  EXPECT_NE(r.out.find("USB\\VID_1234&PID_5678\\SER123\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ParentIdPrefix = 7&1a2b3c4d&0"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("REST = 1"), std::string::npos) << r.out;

  DEVINST dn = 0;
  // Written in lower case although the node was added in upper case, so the lookup has to ignore
  // case. It is an array because the call takes a pointer to non-const characters.
  WCHAR id[] = u"usb\\vid_1234&pid_5678\\ser123";
  // The node was added with --absent. A NORMAL lookup finds only devices that are present, while
  // PHANTOM also finds those known but not present.
  EXPECT_EQ(CM_Locate_DevNodeW(&dn, id, CM_LOCATE_DEVNODE_NORMAL), CR_NO_SUCH_DEVNODE) << "not present";
  ASSERT_EQ(CM_Locate_DevNodeW(&dn, id, CM_LOCATE_DEVNODE_PHANTOM), CR_SUCCESS);
  WCHAR name[64] = {};
  // The size is in bytes, not characters: 64 WCHARs of 2 bytes give 128. The zeroed buffer keeps
  // the text terminated for the comparison below.
  ULONG type = 0, cb = sizeof name;
  EXPECT_EQ(CM_Get_DevNode_Registry_PropertyW(dn, CM_DRP_FRIENDLYNAME, &type, name, &cb, 0), CR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"Corvo Z 100");

  r = ZuDevtree({"remove", "USB\\VID_1234&PID_5678\\SER123"});
  ASSERT_EQ(r.exit, 0) << r.err;
  // Asks with PHANTOM again, because the NORMAL lookup failed even before the removal and would
  // prove nothing.
  EXPECT_EQ(CM_Locate_DevNodeW(&dn, id, CM_LOCATE_DEVNODE_PHANTOM), CR_NO_SUCH_DEVNODE);
}

using zu::fd::testing::List;
using zu::fd::testing::Text;

TEST(ZuDevtree, PnPXValuesListedByFunctionDiscovery) {
  // COM has to be up on this thread before the discovery object is made, and CoUninitialize has to
  // wait until the last interface is released.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  const std::string node = "SWD\\PNPX\\0007";
  ASSERT_EQ(ZuDevtree({"add", node, "--hwid", "PNPX\\Printer"}).exit, 0);
  auto r = ZuDevtree({"pnpx", node, "--identity", "URN:UUID:12345678-1234-1234-1234-123456789ABC", "--types",
                      "wdp:PrintDeviceType", "--types", "wdp:ScanDeviceType", "--serial", "CN777", "--ip", "127.0.0.6",
                      "--ip", "::1", "--name", "Office WSD"});
  ASSERT_EQ(r.exit, 0) << r.err;

  IFunctionDiscovery* pDiscovery = zu::fd::testing::CreateFunctionDiscovery();
  ASSERT_NE(pDiscovery, nullptr);
  IFunctionInstanceCollection* pCollection = zu::fd::testing::PnPInstances(pDiscovery);
  ASSERT_NE(pCollection, nullptr);
  IFunctionInstance* pInstance = nullptr;
  // Item is asserted since the pointer is used below; the count is only expected, so a wrong count
  // still lets the properties be compared.
  ASSERT_EQ(pCollection->Item(0, &pInstance), S_OK);
  DWORD dwCount = 0;
  EXPECT_EQ(pCollection->GetCount(&dwCount), S_OK);
  EXPECT_EQ(dwCount, 1u) << "the one node with PnP-X values";
  IPropertyStore* pStore = nullptr;
  ASSERT_EQ(pInstance->OpenPropertyStore(STGM_READ, &pStore), S_OK);
  EXPECT_EQ(Text(pStore, PKEY_PNPX_GlobalIdentity), u"URN:UUID:12345678-1234-1234-1234-123456789ABC");
  EXPECT_EQ(Text(pStore, PKEY_PNPX_SerialNumber), u"CN777");
  EXPECT_EQ(Text(pStore, PKEY_Device_FriendlyName), u"Office WSD");
  // A repeated option adds to a list, and the comparison also fixes the order: the values come
  // back as they were given.
  EXPECT_EQ(List(pStore, PKEY_PNPX_Types), (std::vector<std::u16string>{u"wdp:PrintDeviceType", u"wdp:ScanDeviceType"}));
  EXPECT_EQ(List(pStore, PKEY_PNPX_IpAddress), (std::vector<std::u16string>{u"127.0.0.6", u"::1"}));
  pStore->Release();
  pInstance->Release();
  pCollection->Release();
  pDiscovery->Release();
  CoUninitialize();

  // A missing node or a bad option changes nothing.
  EXPECT_EQ(ZuDevtree({"pnpx", "ROOT\\NONE\\0000", "--serial", "CN1"}).exit, 1);
  // Exit 2 marks a command line that cannot be read, here an option without its value; exit 1
  // above is a well-formed request that was refused.
  EXPECT_EQ(ZuDevtree({"pnpx", node, "--serial"}).exit, 2);
  EXPECT_EQ(ZuDevtree({"pnpx", node, "--color", "red"}).exit, 2);
  EXPECT_EQ(ZuDevtree({"pnpx"}).exit, 2);
}

TEST(ZuDevtree, BadInputIsRefused) {
  const std::vector<std::string> cases[] = {
      {"add", "NOT\\AN\\ID\\AT\\ALL"},
      {"add", "USB\\..\\x"},
      {"remove", "USB\\A\\Missing"},
      {"iface", "USB\\A\\Missing", "{53F56307-B6BF-11D0-94F2-00A0C91EFB8B}", "\\\\?\\x"},
      {"driver", "..\\..\\Software", "X", "y"},
      {"mount", "1", "x"},
  };
  // A new row needs at least two words, since the failure message prints args[0] and args[1].
  for (const auto& args : cases) {
    auto r = ZuDevtree(args);
    EXPECT_EQ(r.exit, 1) << args[0] << " " << args[1] << ": " << r.err;
  }
  // A value for a node nobody added would make the node up (zu-devices would list a device "NONE").
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"param", "ROOT\\NONE\\0000", "SerialNumber", "CN1"},
           {"param", "ROOT\\NONE\\0000", "--dword", "N", "1"},
           {"value", "ROOT\\NONE\\0000", "FriendlyName", "x"}}) {
    auto r = ZuDevtree(args);
    EXPECT_EQ(r.exit, 1) << args[0];
    EXPECT_NE(r.err.find("there is no node ROOT\\NONE\\0000"), std::string::npos) << r.err;
  }
  // Searches the whole listing, so no other test may leave a node whose text contains NONE.
  EXPECT_EQ(ZuDevtree({"show"}).out.find("NONE"), std::string::npos) << "no node was made";
  // In turn: no GUID at all, a GUID without braces, and one whose last group has 11 digits instead
  // of 12.
  for (const char* guid : {"notaguid", "4D36E979-E325-11CE-BFC1-08002BE10318", "{4D36E979-E325-11CE-BFC1-08002BE1031}"}) {
    auto r = ZuDevtree({"add", "ROOT\\PRINTER\\0009", "--class", guid});
    EXPECT_EQ(r.exit, 2) << guid;
    EXPECT_NE(r.err.find("--class needs a GUID in braces"), std::string::npos) << r.err;
  }
  EXPECT_EQ(ZuDevtree({"show"}).out.find("0009"), std::string::npos) << "no node was made";
  EXPECT_EQ(ZuDevtree({"add"}).exit, 2);
  EXPECT_EQ(ZuDevtree({"add", "USB\\A\\B", "--problem", "x"}).exit, 2);
  EXPECT_EQ(ZuDevtree({"frobnicate"}).exit, 2);
}

TEST(ZuDevtree, InstallerScriptAndWSDFixture) {
  auto r = ZuDevtree({"installer", "FAX", "fail", "DIF_INSTALLDEVICE", "1603"});
  ASSERT_EQ(r.exit, 0) << r.err;
  r = ZuDevtree({"installer", "PRINT", "queue", "Office", "printer"});
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(ZuDevtree({"installer", "PAPER", "queue", "x"}).exit, 2) << "unknown kind";
  r = ZuDevtree({"installer", "--show"});
  // Compares the complete output, so the script has to be empty when the test starts, and the
  // refused PAPER line must have left nothing behind.
  EXPECT_EQ(r.out, "FAX fail DIF_INSTALLDEVICE 1603\nPRINT queue Office printer\n");
  ASSERT_EQ(ZuDevtree({"installer", "--clear"}).exit, 0);
  EXPECT_EQ(ZuDevtree({"installer", "--show"}).out, "");

  r = ZuDevtree({"wsd", "urn:uuid:1234", "--ip", "127.0.0.5", "--name", "Office WSD", "--delay", "2500",
                 "--delete-fails"});
  ASSERT_EQ(r.exit, 0) << r.err;
  zu::fd::WSDDevice d;
  // Added as urn:uuid:1234 and looked up in upper case, so the identity is matched without regard
  // to case.
  ASSERT_TRUE(zu::fd::FindWSDDevice(u"URN:UUID:1234", d));
  EXPECT_EQ(d.wsAddress, u"127.0.0.5");
  EXPECT_EQ(d.wsFriendlyName, u"Office WSD");
  EXPECT_EQ(d.dwAssociateDelayMs, 2500u);
  EXPECT_TRUE(d.bDeleteFails);
  // An option that was not given leaves its flag off; only --delete-fails was passed.
  EXPECT_FALSE(d.bAssociateFails);
  EXPECT_EQ(ZuDevtree({"wsd", "bad\\identity"}).exit, 1);
  ASSERT_EQ(ZuDevtree({"wsd", "--remove", "urn:uuid:1234"}).exit, 0);
  EXPECT_FALSE(zu::fd::FindWSDDevice(u"urn:uuid:1234", d));
}

}  // namespace
