// The configuration manager and the SetupAPI over the device tree: handles, sizes, errors, DIF_REMOVE.
#include "platform/setupapi/SetupApi.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/setupapi/DevTreeFixture.h"

namespace {

// The same class as the text in AddPrinter; the two must stay equal, or opening a printer node in
// a set of this class gives a class mismatch.
constexpr GUID kPrinterClass = {0x4D36E979, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
constexpr GUID kUsbPrintInterface = {0x28D78FAD, 0x5A12, 0x11D1, {0xAE, 0x5B, 0x00, 0x00, 0xF8, 0x03, 0xA8, 0xC2}};
// Put into the last error before a call that should fail, so a code left by an earlier call can't
// satisfy the check.
constexpr DWORD kSentinel = 0xDEADBEEF;

// A failed assertion here leaves this helper but not the calling test, which then goes on without
// the node. The restart flag decides whether removal later reports DI_NEEDRESTART.
void AddPrinter(const char16_t* id, bool present, bool restart) {
  zu::devtree::NodeSpec node;
  node.wsId = id;
  node.wsClassGuid = u"{4D36E979-E325-11CE-BFC1-08002BE10318}";
  node.bPresent = present;
  node.bRemoveNeedsRestart = restart;
  ASSERT_EQ(zu::devtree::AddNode(node), 0u);
}

// Uses one present and one absent printer to tell apart the errors for a node that is absent, a
// malformed identifier and a handle that was never given out, then checks the size rules of the
// calls that fill buffers.
TEST(ConfigManager, LocateStatusAndIdentifier) {
  AddPrinter(u"USBPRINT\\CorvoZ_100\\1&USB001", true, false);
  AddPrinter(u"USBPRINT\\CorvoZ_100\\2&USB002", false, false);
  ASSERT_EQ(zu::devtree::SetNodeDword(u"USBPRINT\\CorvoZ_100\\1&USB001", u"ZuProblem", 22), 0u);

  DEVINST dn = 0, again = 0, phantom = 0;
  // Lookup ignores case, while the identifier read back further down has the spelling the node was
  // added with.
  WCHAR id[] = u"usbprint\\corvoz_100\\1&usb001";
  ASSERT_EQ(CM_Locate_DevNodeW(&dn, id, 0), CR_SUCCESS);
  ASSERT_EQ(CM_Locate_DevNodeW(&again, id, 0), CR_SUCCESS);
  EXPECT_EQ(dn, again) << "one handle per node in a process";
  WCHAR gone[] = u"USBPRINT\\CorvoZ_100\\2&USB002";
  // An absent node is found only when the caller asks for phantoms. The handle gained that way is
  // valid for naming the node but has no status to report, hence the different errors for phantom
  // and 0xFFFF below.
  EXPECT_EQ(CM_Locate_DevNodeW(&phantom, gone, 0), CR_NO_SUCH_DEVNODE);
  ASSERT_EQ(CM_Locate_DevNodeW(&phantom, gone, CM_LOCATE_DEVNODE_PHANTOM), CR_SUCCESS);
  WCHAR bad[] = u"USBPRINT\\..\\x";
  EXPECT_EQ(CM_Locate_DevNodeW(&again, bad, CM_LOCATE_DEVNODE_PHANTOM), CR_INVALID_DEVICE_ID);
  EXPECT_EQ(CM_Locate_DevNodeW(nullptr, id, 0), CR_INVALID_POINTER);

  ULONG status = 0, problem = 0;
  EXPECT_EQ(CM_Get_DevNode_Status(&status, &problem, dn, 0), CR_SUCCESS);
  EXPECT_EQ(problem, 22u);
  EXPECT_NE(status & DN_HAS_PROBLEM, 0u);
  EXPECT_EQ(CM_Get_DevNode_Status(&status, &problem, phantom, 0), CR_NO_SUCH_DEVINST);
  EXPECT_EQ(CM_Get_DevNode_Status(&status, &problem, 0xFFFF, 0), CR_INVALID_DEVNODE);

  const std::u16string expected = u"USBPRINT\\CorvoZ_100\\1&USB001";
  // Filled with x so that the comparison holds only if the call writes the terminator itself. The
  // identifier has 28 characters: a length of 27 is too small, and 29 fits it with its terminator.
  std::vector<WCHAR> buffer(expected.size() + 1, u'x');
  EXPECT_EQ(CM_Get_Device_IDW(dn, buffer.data(), static_cast<ULONG>(expected.size() - 1), 0), CR_BUFFER_SMALL);
  ASSERT_EQ(CM_Get_Device_IDW(dn, buffer.data(), static_cast<ULONG>(buffer.size()), 0), CR_SUCCESS);
  EXPECT_EQ(std::u16string(buffer.data()), expected);

  ULONG type = 0, cb = 0;
  // A null buffer with length 0 asks for the size. The answer is in bytes: 36 digits and hyphens,
  // two braces and a terminator make 39 characters, or 78 bytes.
  EXPECT_EQ(CM_Get_DevNode_Registry_PropertyW(dn, CM_DRP_CLASSGUID, &type, nullptr, &cb, 0), CR_BUFFER_SMALL);
  EXPECT_EQ(type, static_cast<ULONG>(REG_SZ));
  EXPECT_EQ(cb, 39u * 2);
  EXPECT_EQ(CM_Get_DevNode_Registry_PropertyW(dn, CM_DRP_CLASSGUID, &type, nullptr, &cb, 0), CR_INVALID_POINTER)
      << "a length without a buffer";
  // The earlier query left 78 here, which with a null buffer would be an invalid pointer again and
  // hide the error wanted next: a known property without a value, as against an unknown property
  // code.
  cb = 0;
  EXPECT_EQ(CM_Get_DevNode_Registry_PropertyW(dn, CM_DRP_FRIENDLYNAME, &type, nullptr, &cb, 0), CR_NO_SUCH_VALUE);
  EXPECT_EQ(CM_Get_DevNode_Registry_PropertyW(dn, 0x7F, &type, nullptr, &cb, 0), CR_INVALID_PROPERTY);
}

// Walks the usual path from a set to an interface and on to its device path, asking for the size
// first and fetching the text second.
TEST(SetupDi, InterfacesOfANode) {
  const char16_t* node = u"USBPRINT\\CorvoZ_100\\1&USB001";
  AddPrinter(node, true, false);
  const std::u16string path = u"\\\\?\\USB#VID_1234&PID_5678#SER123#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
  ASSERT_EQ(zu::devtree::AddInterface(node, u"{28D78FAD-5A12-11D1-AE5B-0000F803A8C2}", path), 0u);

  // With DIGCF_DEVICEINTERFACE the second argument is a node's identifier and limits the set to
  // that node, so index 0 is its one interface and index 1 ends the enumeration.
  HDEVINFO set = SetupDiGetClassDevsW(&kUsbPrintInterface, node, nullptr, DIGCF_DEVICEINTERFACE);
  ASSERT_NE(set, INVALID_HANDLE_VALUE);
  SP_DEVICE_INTERFACE_DATA data = {};
  data.cbSize = sizeof data;
  ASSERT_TRUE(SetupDiEnumDeviceInterfaces(set, nullptr, &kUsbPrintInterface, 0, &data));
  EXPECT_EQ(data.Flags, SPINT_ACTIVE);
  SetLastError(kSentinel);
  EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &kUsbPrintInterface, 1, &data));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);

  DWORD needed = 0;
  SetLastError(kSentinel);
  EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &needed, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // Four bytes for cbSize, then the path with its terminator: 71 characters give 4 + 72 * 2 = 148.
  EXPECT_EQ(needed, 4 + (path.size() + 1) * 2);
  std::vector<BYTE> buffer(needed);
  auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(buffer.data());
  // cbSize states the size of the fixed structure, not of the buffer, and is checked even when the
  // buffer is large enough.
  detail->cbSize = 6;
  SetLastError(kSentinel);
  EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set, &data, detail, needed, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), 1784u) << "a wrong structure size";
  detail->cbSize = sizeof *detail;
  ASSERT_TRUE(SetupDiGetDeviceInterfaceDetailW(set, &data, detail, needed, nullptr, nullptr));
  EXPECT_EQ(std::u16string(detail->DevicePath), path);
  EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
  SetLastError(kSentinel);
  EXPECT_FALSE(SetupDiDestroyDeviceInfoList(set)) << "destroyed twice";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// Runs the removal once without and once with a restart needed. The second round can add the same
// identifier because the first has deleted the node.
TEST(SetupDi, RemoveDeletesTheNodeAndReportsARestart) {
  for (bool restart : {false, true}) {
    const char16_t* node = u"USBPRINT\\CorvoZ_100\\1&USB001";
    AddPrinter(node, true, restart);
    ASSERT_EQ(zu::devtree::AddInterface(node, u"{28D78FAD-5A12-11D1-AE5B-0000F803A8C2}", u"\\\\?\\USB#X#1#{x}"), 0u);
    HDEVINFO set = SetupDiCreateDeviceInfoList(&kPrinterClass, nullptr);
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    SP_DEVINFO_DATA data = {};
    data.cbSize = sizeof data;
    ASSERT_TRUE(SetupDiOpenDeviceInfoW(set, node, nullptr, 0, &data));
    // The header carries its own size, while the call below takes the size of the whole structure.
    // The parameters must be set before DIF_REMOVE is sent, as the request reads its scope from
    // them.
    SP_REMOVEDEVICE_PARAMS params = {{sizeof(SP_CLASSINSTALL_HEADER), DIF_REMOVE}, DI_REMOVEDEVICE_GLOBAL, 0};
    EXPECT_TRUE(SetupDiSetClassInstallParamsW(set, &data, &params.ClassInstallHeader, sizeof params));
    ASSERT_TRUE(SetupDiCallClassInstaller(DIF_REMOVE, set, &data));
    SP_DEVINSTALL_PARAMS_W install = {};
    install.cbSize = sizeof install;
    // The set's element outlives the node, so the outcome of the removal can still be read from
    // it.
    ASSERT_TRUE(SetupDiGetDeviceInstallParamsW(set, &data, &install));
    EXPECT_EQ((install.Flags & DI_NEEDRESTART) != 0, restart);
    SetLastError(kSentinel);
    EXPECT_FALSE(SetupDiCallClassInstaller(DIF_REMOVE, set, &data)) << "already gone";
    EXPECT_EQ(GetLastError(), ERROR_NO_SUCH_DEVINST);
    DEVINST dn = 0;
    WCHAR id[] = u"USBPRINT\\CorvoZ_100\\1&USB001";
    // Asking for phantoms as well shows that the node is deleted and not merely absent.
    EXPECT_EQ(CM_Locate_DevNodeW(&dn, id, CM_LOCATE_DEVNODE_PHANTOM), CR_NO_SUCH_DEVNODE);
    HDEVINFO ifaces = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_DEVICEINTERFACE | DIGCF_ALLCLASSES);
    SP_DEVICE_INTERFACE_DATA iface = {};
    iface.cbSize = sizeof iface;
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(ifaces, nullptr, &kUsbPrintInterface, 0, &iface)) << "interfaces go too";
    SetupDiDestroyDeviceInfoList(ifaces);
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
  }
}

// A set made for a class accepts nodes of that class alone, and an unknown node has its own error.
TEST(SetupDi, OpenRefusesAnotherClassAndUnknownNodes) {
  AddPrinter(u"USBPRINT\\CorvoZ_100\\1&USB001", true, false);
  const GUID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  HDEVINFO set = SetupDiCreateDeviceInfoList(&other, nullptr);
  SP_DEVINFO_DATA data = {};
  data.cbSize = sizeof data;
  SetLastError(kSentinel);
  EXPECT_FALSE(SetupDiOpenDeviceInfoW(set, u"USBPRINT\\CorvoZ_100\\1&USB001", nullptr, 0, &data));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_MISMATCH);
  // The last error needs no reset here or below, since the code expected differs from the one the
  // previous call left.
  EXPECT_FALSE(SetupDiOpenDeviceInfoW(set, u"USBPRINT\\CorvoZ_100\\9", nullptr, 0, &data));
  EXPECT_EQ(GetLastError(), ERROR_NO_SUCH_DEVINST);
  data.cbSize = 8;
  EXPECT_FALSE(SetupDiEnumDeviceInfo(set, 0, &data));
  EXPECT_EQ(GetLastError(), 1784u);
  SetupDiDestroyDeviceInfoList(set);
  SetLastError(kSentinel);
  // No class, no enumerator and no DIGCF_ALLCLASSES leaves nothing to select by, which is an error
  // and not an empty set.
  EXPECT_EQ(SetupDiGetClassDevsW(nullptr, nullptr, nullptr, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
