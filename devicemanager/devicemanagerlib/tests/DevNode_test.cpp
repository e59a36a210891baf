/*
 * Exercises device nodes, the manager that lists and removes them, and registry reading against a
 * simulated device tree. Each fixture test starts from a reset and freshly initialised library,
 * adds its own nodes, then puts questions to CDevNode or CDevNodeManager. Nodes are compared by
 * identifier text, so order and spelling are checked too. Many outputs are preset to "kept" to
 * prove that a failed call leaves the caller's value alone. The registry and error-mapping tests
 * at the end run without the fixture.
 */
#include "devicemanager/devicemanagerlib/DevNode.h"

#include <gtest/gtest.h>

#include <list>

#include "devicemanager/devicemanagerlib/DevNodeManager.h"
#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"
#include "devicemanager/devicemanagerlib/DeviceManagerTesting.h"
#include "devicemanager/devicemanagerlib/RegUtil.h"
#include "devicemanager/devicemanagerlib/tests/DeviceTree.h"
#include "foundation/utils/Progress.h"
#include "foundation/winapi/SetupApi.h"
#include "platform/base/Utf.h"
#include "platform/registry/Registry.h"

namespace ZuDeviceManager {
namespace {

using namespace ZuDeviceManagerTest;

// The result of GetDeviceID is dropped, so a default CDevNode comes out as an empty string; the
// listing test relies on that.
std::u16string IdOf(const CDevNode& node) {
  std::u16string ws;
  node.GetDeviceID(ws);
  return ws;
}

// Keeps the order of the list, so a comparison also fails when the right nodes come in the wrong
// order.
std::vector<std::u16string> IdsOf(const std::list<CDevNode>& nodes) {
  std::vector<std::u16string> ids;
  for (const CDevNode& node : nodes) ids.push_back(IdOf(node));
  return ids;
}

// Looks the identifier up afresh instead of reusing an earlier node object. Nodes that are not
// present are located too, so true means "still in the tree", not "plugged in".
bool Exists(const std::u16string& id) {
  return CDevNode(id).GetDevInst() != 0;
}

// Records the node of every class-installer call, forwarding to the layer.
class RecordingSetupApi : public ZuWinApi::CSetupApi {
 public:
  // Replaces the global layer for the lifetime of the object. The destructor puts the saved one
  // back, so the recorder must go out of scope before anything else expects the former layer.
  RecordingSetupApi() : m_pSaved(ZuWinApi::g_pSetupApi) { ZuWinApi::g_pSetupApi = this; }
  ~RecordingSetupApi() override { ZuWinApi::g_pSetupApi = m_pSaved; }
  BOOL SetupDiCallClassInstaller(DI_FUNCTION f, HDEVINFO hSet, PSP_DEVINFO_DATA pData) override {
    // The identifier is taken before the call is forwarded, because a removal would leave no node
    // to read it from.
    removed.push_back(IdOf(CDevNode(pData->DevInst)));
    return CSetupApi::SetupDiCallClassInstaller(f, hSet, pData);
  }
  // One entry for each call, in call order; a node handled twice would appear twice.
  std::vector<std::u16string> removed;

 private:
  // Borrowed, not owned: it is only kept to be restored.
  ZuWinApi::ISetupApi* m_pSaved;
};

// A user who asks to stop at the first report.
class StopProgress : public ZuUtils::CProgress {
 public:
  bool OnProgress(double, DWORD, va_list) override { return false; }
};

class DevNodeTest : public ::testing::Test {
 protected:
  // A failed ASSERT here makes the test framework skip the test body, so no test runs on an
  // uninitialised library.
  void SetUp() override {
    testing::ResetLibrary();
    ASSERT_EQ(InitDeviceManagerLib(), S_OK);
  }
  // A reset rather than a matching TermDeviceManagerLib, since a test may already have ended the
  // library's use itself.
  void TearDown() override { testing::ResetLibrary(); }
};

// Covers three states: a healthy node, a present node with a problem code, and a node that is not
// present. The last two can be located but are not online.
TEST_F(DevNodeTest, IdentifierPartsStatusAndProperties) {
  AddCompositePrinter();
  zu::devtree::NodeSpec disabled;
  disabled.wsId = u"USB\\VID_1234&PID_0001\\OFF";
  disabled.dwProblem = 22;
  ASSERT_EQ(zu::devtree::AddNode(disabled), 0u);
  zu::devtree::NodeSpec absent;
  absent.wsId = u"USB\\VID_1234&PID_0001\\GONE";
  absent.bPresent = false;
  ASSERT_EQ(zu::devtree::AddNode(absent), 0u);

  const CDevNode composite(std::u16string(u"usb\\vid_1234&pid_5678\\ser123"));
  ASSERT_NE(composite.GetDevInst(), 0u) << "located without regard to case";
  EXPECT_EQ(IdOf(composite), kComposite) << "the tree's own spelling";
  std::u16string part;
  // The identifier is split at its last backslash: USB\VID_1234&PID_5678 in front and SER123
  // behind, in the spelling of the tree and not that of the caller.
  EXPECT_TRUE(composite.GetDeviceIDPart(part));
  EXPECT_EQ(part, u"USB\\VID_1234&PID_5678");
  EXPECT_TRUE(composite.GetInstanceIDPart(part));
  EXPECT_EQ(part, u"SER123");
  GUID guid;
  EXPECT_TRUE(composite.GetClassGUID(guid));
  // The first field and the last byte check both ends of the parsed GUID.
  EXPECT_EQ(guid.Data1, 0x36FC9E60u);
  EXPECT_EQ(guid.Data4[7], 0x00);
  std::vector<std::u16string> ids;
  EXPECT_TRUE(composite.GetRegistryPropertyList(CM_DRP_HARDWAREID, ids));
  EXPECT_EQ(ids, (std::vector<std::u16string>{u"USB\\VID_1234&PID_5678&REV_0100", u"USB\\VID_1234&PID_5678"}));
  // The same property was just read as a list; asking for it as a single text must fail without
  // touching the output.
  std::u16string text = u"kept";
  EXPECT_FALSE(composite.GetRegistryProperty(CM_DRP_HARDWAREID, text)) << "a list is no text";
  EXPECT_EQ(text, u"kept");
  EXPECT_TRUE(CDevNode(std::u16string(kPrintNode)).GetRegistryProperty(CM_DRP_FRIENDLYNAME, text));
  EXPECT_EQ(text, u"Office Printer");

  EXPECT_TRUE(composite.IsOnline());
  EXPECT_FALSE(CDevNode(disabled.wsId).IsOnline()) << "problem 22";
  const CDevNode phantom(absent.wsId);
  EXPECT_NE(phantom.GetDevInst(), 0u) << "not-present nodes are located too";
  EXPECT_TRUE(phantom.IsValid());
  EXPECT_FALSE(phantom.IsOnline());
  EXPECT_FALSE(CDevNode(std::u16string(u"USB\\NOWHERE\\1")).IsValid());
  EXPECT_FALSE(CDevNode(std::u16string(u"USB\\..\\..")).IsValid()) << "no climbing out of the tree";
}

// A node is the child of another when its instance part begins with the other's parent prefix. The
// three nodes form a chain, so each step up or down has one possible answer.
TEST_F(DevNodeTest, RelationsFollowThePrefixesWithoutRegardToCase) {
  AddCompositePrinter();
  const CDevNode print{std::u16string(kPrintNode)}, iface{std::u16string(kInterface)},
      composite{std::u16string(kComposite)};
  CDevNode found;
  ASSERT_TRUE(print.GetParent(found, nullptr));
  EXPECT_EQ(IdOf(found), kInterface);
  ASSERT_TRUE(iface.GetParent(found, nullptr));
  EXPECT_EQ(IdOf(found), kComposite);
  EXPECT_FALSE(composite.GetParent(found, nullptr)) << "the device has no parent";
  ASSERT_TRUE(composite.GetFirstChild(found, nullptr));
  EXPECT_EQ(IdOf(found), kInterface);
  EXPECT_FALSE(iface.GetNextSibling(found, nullptr)) << "an only child";

  // The CDevNode objects outlive the removed tree entry. Both directions must fail, up from the
  // removed node and down from its former parent, instead of returning a stale relative.
  ASSERT_EQ(zu::devtree::RemoveNode(kPrintNode), 0u);
  EXPECT_FALSE(print.GetParent(found, nullptr)) << "a node removed since the last rebuild";
  EXPECT_FALSE(iface.GetFirstChild(found, nullptr));

  // This ends the single use that SetUp opened, and the relations go with it although the nodes
  // themselves remain in the tree.
  ASSERT_EQ(TermDeviceManagerLib(), S_OK);
  EXPECT_FALSE(iface.GetParent(found, nullptr)) << "no cache, no relatives";
}

// Prefix 2&BB of a begins the instance part 2&BB&0 of b, and prefix 1&AA of b begins 1&AA&0 of a,
// so each is the other's child. Without a stop, a walk down would circle for ever.
TEST_F(DevNodeTest, PrefixLoopsEndTheWalks) {
  zu::devtree::NodeSpec a, b;
  a.wsId = u"ROOT\\LOOP\\1&AA&0";
  a.wsParentIdPrefix = u"2&BB";
  b.wsId = u"ROOT\\LOOP\\2&BB&0";
  b.wsParentIdPrefix = u"1&AA";
  // The shortest loop: prefix 3&CC begins the node's own instance part 3&CC&0.
  zu::devtree::NodeSpec self;
  self.wsId = u"ROOT\\SELF\\3&CC&0";
  self.wsParentIdPrefix = u"3&CC";
  ASSERT_EQ(zu::devtree::AddNode(a), 0u);
  ASSERT_EQ(zu::devtree::AddNode(b), 0u);
  ASSERT_EQ(zu::devtree::AddNode(self), 0u);

  CDevNodeManager manager;
  std::list<CDevNode> nodes;
  // The walk starts at a, finds b, and would reach a again as the child of b. The expected list
  // holds b once and leaves out the starting node.
  EXPECT_EQ(manager.GetDeviceChildren(CDevNode(a.wsId), &nodes, nullptr), S_OK);
  EXPECT_EQ(IdsOf(nodes), (std::vector<std::u16string>{b.wsId}));
  std::u16string drive = u"kept";
  // The search for a drive letter also goes down through first children, so it must end in the
  // loop as well.
  EXPECT_FALSE(CDevNode(a.wsId).GetDriveLetter(drive));
  EXPECT_EQ(drive, u"kept");
  CDevNode found;
  EXPECT_FALSE(CDevNode(self.wsId).GetFirstChild(found, nullptr)) << "a node is never its own child";
}

TEST_F(DevNodeTest, GetDevicesListsPresentAndAbsentNodes) {
  AddCompositePrinter();
  zu::devtree::NodeSpec unplugged;
  unplugged.wsId = u"USBPRINT\\CorvoZ_100\\9&1&0&USB002";
  unplugged.wsClassGuid = kPrinterClass;
  unplugged.bPresent = false;
  ASSERT_EQ(zu::devtree::AddNode(unplugged), 0u);

  CDevNodeManager manager;
  // One empty node is put in beforehand to show that GetDevices appends; callers who want only new
  // results must clear the list, as is done below.
  std::list<CDevNode> nodes = {CDevNode()};
  EXPECT_EQ(manager.GetDevices(nullptr, u"USBPRINT", &nodes, nullptr), S_OK);
  EXPECT_EQ(IdsOf(nodes), (std::vector<std::u16string>{u"", kPrintNode, unplugged.wsId})) << "appended, not replaced";

  // The class is read from the composite node instead of being written out. Filtering by it
  // returns the device and its interface but not the two print nodes, which an enumerator filter
  // found above.
  GUID usb;
  ASSERT_TRUE(CDevNode(std::u16string(kComposite)).GetClassGUID(usb));
  nodes.clear();
  EXPECT_EQ(manager.GetDevices(&usb, nullptr, &nodes, nullptr), S_OK);
  EXPECT_EQ(IdsOf(nodes), (std::vector<std::u16string>{kComposite, kInterface}));
  EXPECT_EQ(manager.GetDevices(nullptr, nullptr, nullptr, nullptr), ZU_E_DM_INVALID_ARG);
}

// Removal runs from the leaf to the root: print node, interface, composite device. The recorder
// proves the order, and the lookups prove that the nodes are really gone.
TEST_F(DevNodeTest, UninstallDeviceRemovesDescendantsFirst) {
  for (bool bRestart : {false, true}) {
    SCOPED_TRACE(bRestart ? "a removal asks for a restart" : "plain removal");
    // Builds the tree anew in each round, because the previous round removed all of it.
    AddCompositePrinter(bRestart);
    RecordingSetupApi recorder;
    CDevNodeManager manager;
    // A restart request does not cut the work short: all three nodes are still removed, and the
    // request is reported as the overall result. Callers must not read that code as "nothing was
    // removed".
    EXPECT_EQ(manager.UninstallDevice(CDevNode(std::u16string(kComposite)), nullptr),
              bRestart ? ZU_E_DM_RESTART_REQUIRED : S_OK);
    EXPECT_EQ(recorder.removed, (std::vector<std::u16string>{kPrintNode, kInterface, kComposite}));
    EXPECT_FALSE(Exists(kPrintNode));
    EXPECT_FALSE(Exists(kInterface));
    EXPECT_FALSE(Exists(kComposite));
  }
  CDevNodeManager manager;
  // A default node refers to no device, which is an error here, unlike a node that vanished after
  // it was located.
  EXPECT_EQ(manager.UninstallDevice(CDevNode(), nullptr), ZU_E_DM_NOT_FOUND);
}

TEST_F(DevNodeTest, ACancelStopsTheListsAndRemovals) {
  AddCompositePrinter();
  CDevNodeManager manager;
  StopProgress stop;
  std::list<CDevNode> nodes;
  // Progress is asked before the first node is added, so a cancelled listing leaves this list
  // empty.
  EXPECT_EQ(manager.GetDevices(nullptr, u"USB", &nodes, &stop), ZU_E_DM_CANCELLED);
  EXPECT_TRUE(nodes.empty());
  EXPECT_EQ(manager.UninstallDeviceContainerNodes(kContainer, &stop), ZU_E_DM_CANCELLED);
  EXPECT_TRUE(Exists(kComposite) && Exists(kInterface) && Exists(kPrintNode)) << "stopped before the first node";
}

// The node was located while it existed and removed behind the object's back. The wanted state is
// already reached, so the removal counts as a success, as does an empty list.
TEST_F(DevNodeTest, RemoveDevNodeOfAVanishedNodeSucceeds) {
  AddCompositePrinter();
  const CDevNode print{std::u16string(kPrintNode)};
  ASSERT_EQ(zu::devtree::RemoveNode(kPrintNode), 0u);
  CDevNodeManager manager;
  EXPECT_EQ(manager.RemoveDevNode(print), S_OK);
  EXPECT_EQ(manager.RemoveDevNodes({}, nullptr), S_OK);
}

TEST_F(DevNodeTest, ContainerRemovalComparesTheTextExactly) {
  AddCompositePrinter();
  CDevNodeManager manager;
  std::u16string lower = kContainer;
  // Lowers only the hexadecimal letters, for instance C to c; digits, braces and hyphens stay as
  // they are, so letter case is the only difference.
  for (char16_t& c : lower)
    if (c >= u'A' && c <= u'F') c = static_cast<char16_t>(c - u'A' + u'a');
  // No node matches, yet the result is S_OK: success does not tell a caller that something was
  // removed.
  EXPECT_EQ(manager.UninstallDeviceContainerNodes(lower.c_str(), nullptr), S_OK);
  EXPECT_TRUE(Exists(kComposite) && Exists(kInterface) && Exists(kPrintNode)) << "letter case differs: nothing goes";
  EXPECT_EQ(manager.UninstallDeviceContainerNodes(kContainer, nullptr), S_OK);
  EXPECT_FALSE(Exists(kComposite) || Exists(kInterface) || Exists(kPrintNode));
}

// A driver key is accepted only when its MatchingDeviceId equals one of the node's hardware or
// compatible identifiers, letter case aside. Otherwise neither its path nor its values are given
// out.
TEST_F(DevNodeTest, DriverKeyBelongsToTheNodeOnlyThroughItsIdentifiers) {
  AddCompositePrinter();
  const std::u16string driver = u"{4D36E979-E325-11CE-BFC1-08002BE10318}\\0003";
  const CDevNode print{std::u16string(kPrintNode)};
  struct Case {
    const char* name;
    std::u16string matching;
    bool ok;
  } cases[] = {
      {"hardware identifier", u"usbprint\\corvoz_100d0a1", true},
      {"compatible identifier only", u"USBPRINT\\CorvoZ_100", true},
      {"in neither list", u"USBPRINT\\Other", false},
  };
  for (const Case& c : cases) {
    // Each round overwrites the same key. DriverDesc is present in all three, so the failure of
    // the last case can only come from the identifier that does not match.
    ASSERT_EQ(zu::devtree::SetDriverValue(driver, u"MatchingDeviceId", c.matching), 0u);
    ASSERT_EQ(zu::devtree::SetDriverValue(driver, u"DriverDesc", u"Corvo Z 100"), 0u);
    std::u16string path = u"kept", desc = u"kept";
    EXPECT_EQ(print.GetDriverKeyPath(path), c.ok) << c.name;
    EXPECT_EQ(path, c.ok ? u"System\\CurrentControlSet\\Control\\Class\\" + driver : u"kept") << c.name;
    EXPECT_EQ(print.GetDriverValue(u"DriverDesc", desc), c.ok) << c.name;
    EXPECT_EQ(desc, c.ok ? u"Corvo Z 100" : u"kept") << c.name;
  }
}

// Two nodes: a card reader whose prefix 7&55 begins the disk's instance part 7&55&0, and the disk,
// which alone has an interface and a mounted volume.
TEST_F(DevNodeTest, DriveLetterFromTheVolumeOrItsFirstChild) {
  const std::u16string disk = u"USBSTOR\\Disk&Ven_Corvo\\7&55&0";
  const std::u16string reader = u"USB\\VID_1234&PID_9999\\CARD1";
  zu::devtree::NodeSpec parent, child;
  parent.wsId = reader;
  parent.wsParentIdPrefix = u"7&55";
  child.wsId = disk;
  ASSERT_EQ(zu::devtree::AddNode(parent), 0u);
  ASSERT_EQ(zu::devtree::AddNode(child), 0u);
  const std::u16string path = u"\\\\?\\USBSTOR#Disk&Ven_Corvo#7&55&0#{53f56307-b6bf-11d0-94f2-00a0c91efb8b}";
  ASSERT_EQ(zu::devtree::AddInterface(disk, u"{53F56307-B6BF-11D0-94F2-00A0C91EFB8B}", path), 0u);
  // A decoy with the same interface class on another disk: matching by class alone would wrongly
  // give C:.
  ASSERT_EQ(zu::devtree::SetMountedDevice(u'C', u"_??_IDE#Disk#0#{53f56307-b6bf-11d0-94f2-00a0c91efb8b}"), 0u);
  ASSERT_EQ(zu::devtree::SetMountedDevice(
                u'E', u"_??_usbstor#disk&ven_corvo#7&55&0#{53f56307-b6bf-11d0-94f2-00a0c91efb8b}"),
            0u);

  std::u16string found;
  EXPECT_TRUE(CDevNode(disk).GetDevicePath(
      GUID{0x53F56307, 0xB6BF, 0x11D0, {0x94, 0xF2, 0x00, 0xA0, 0xC9, 0x1E, 0xFB, 0x8B}}, found));
  EXPECT_EQ(found, path);
  std::u16string drive;
  EXPECT_TRUE(CDevNode(disk).GetDriveLetter(drive));
  EXPECT_EQ(drive, u"E:");
  // Cleared so that the second E: has to come from the reader's own lookup.
  drive.clear();
  EXPECT_TRUE(CDevNode(reader).GetDriveLetter(drive)) << "through the first child";
  EXPECT_EQ(drive, u"E:");
}

// Checks how registry types and missing entries map to results, and that failed reads leave the
// text alone.
TEST(RegUtilTest, GetValueMapsTypesAndAbsence) {
  HKEY hKey = nullptr;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ZuTest", 0, nullptr, 0, KEY_WRITE, nullptr, &hKey, nullptr), 0);
  const std::u16string text = u"abc";
  // The length is passed because the text has embedded terminators: one, two and three terminators
  // make 9 characters, hence 18 bytes below. The list without final terminators has 8 characters,
  // 16 bytes.
  const std::u16string list = std::u16string(u"one\0two\0\0", 9);
  const std::u16string bare = std::u16string(u"one\0last", 8);
  const DWORD number = 7;
  // Sizes are in bytes and include the terminator: four 2-byte characters make 8.
  RegSetValueExW(hKey, u"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), 8);
  RegSetValueExW(hKey, u"Expand", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(text.c_str()), 8);
  RegSetValueExW(hKey, u"List", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(list.data()), 18);
  RegSetValueExW(hKey, u"Bare", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(bare.data()), 16);
  RegSetValueExW(hKey, u"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
  RegSetValueExW(hKey, u"Empty", 0, REG_SZ, nullptr, 0);
  RegCloseKey(hKey);

  const WCHAR* key = u"SOFTWARE\\ZuTest";
  std::u16string ws = u"kept";
  EXPECT_EQ(CRegUtil::GetValue(key, u"Text", ws), S_OK);
  EXPECT_EQ(ws, u"abc");
  EXPECT_EQ(CRegUtil::GetValue(key, u"Empty", ws), S_OK);
  EXPECT_EQ(ws, u"");
  // The empty value was a success and cleared the text, so it is preset again. The one check after
  // the four failures below then covers them all.
  ws = u"kept";
  EXPECT_EQ(CRegUtil::GetValue(key, u"Expand", ws), ZU_E_DM_WRONG_TYPE);
  EXPECT_EQ(CRegUtil::GetValue(key, u"Number", ws), ZU_E_DM_WRONG_TYPE);
  EXPECT_EQ(CRegUtil::GetValue(key, u"Missing", ws), ZU_E_DM_VALUE_NOT_FOUND);
  // A missing key gives a different code from a missing value in an existing key.
  EXPECT_EQ(CRegUtil::GetValue(u"SOFTWARE\\NoSuchKey", u"Text", ws), ZU_E_DM_INVALID_ARG);
  EXPECT_EQ(ws, u"kept");
  std::vector<std::u16string> values;
  EXPECT_EQ(CRegUtil::GetValue(key, u"List", values), S_OK);
  // The closing terminator of the list adds no empty string to the result.
  EXPECT_EQ(values, (std::vector<std::u16string>{u"one", u"two"}));
  EXPECT_EQ(CRegUtil::GetValue(key, u"Bare", values), S_OK);
  EXPECT_EQ(values, (std::vector<std::u16string>{u"one", u"last"})) << "a last string without terminator";
  EXPECT_EQ(CRegUtil::GetValue(key, u"Text", values), ZU_E_DM_WRONG_TYPE);
  DWORD dw = 0;
  EXPECT_EQ(CRegUtil::GetValue(key, u"Number", dw), S_OK);
  EXPECT_EQ(dw, 7u);
  // The 8 bytes do not fit into a 4-byte number, so this is a general failure and not the
  // wrong-type code that the text reads give.
  EXPECT_EQ(CRegUtil::GetValue(key, u"Expand", dw), ZU_E_DM_FAILURE) << "longer than a number";
}

// Several system codes share one result, such as 8 and 14 for lack of memory. Code 2 is
// deliberately in the table: "file not found" becomes the general failure, not ZU_E_DM_NOT_FOUND.
TEST(DevNodeManagerTest, MapWin32Error) {
  const std::pair<DWORD, HRESULT> cases[] = {
      {5, ZU_E_DM_ACCESS_DENIED}, {8, ZU_E_DM_OUTOFMEMORY},  {14, ZU_E_DM_OUTOFMEMORY}, {20, ZU_E_DM_NOT_FOUND},
      {15299, ZU_E_DM_NOT_FOUND}, {55, ZU_E_DM_NO_FUNCTION}, {87, ZU_E_DM_INVALID_ARG}, {2, ZU_E_DM_FAILURE}};
  for (const auto& [dwError, hr] : cases) EXPECT_EQ(CDevNodeManager::MapWin32Error(dwError), hr) << dwError;
}

}  // namespace
}  // namespace ZuDeviceManager
