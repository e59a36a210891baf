/*
 * Declares calls that turn a device instance identifier into a numeric handle and work on the node
 * behind it. CM_Locate_DevNodeW comes first, as the status, identifier and property calls take its
 * handle. They look the node up again on each call, so a handle can outlive its node and then
 * answers CR_NO_SUCH_DEVINST. Results are CR_ codes with zero for success, while data goes through
 * the caller's pointers. Identifier lengths count characters and property lengths count bytes.
 */
#pragma once
// The configuration manager ("CfgMgr32.dll"): device nodes and their registry properties.
//
// Over the device tree of DevTree.h; CM_Disable_DevNode is not built
// (CR_CALL_NOT_IMPLEMENTED, last error ERROR_CALL_NOT_IMPLEMENTED);
// CMP_WaitNoPendingInstallEvents returns WAIT_FAILED.
#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

using CONFIGRET = DWORD;
using DEVINST = DWORD;
using DEVNODE = DWORD;
using PDEVINST = DEVINST*;
using PDEVNODE = DEVNODE*;
using DEVINSTID_W = WCHAR*;
using PCVOID = const void*;

constexpr CONFIGRET CR_SUCCESS = 0x00;
constexpr CONFIGRET CR_DEFAULT = 0x01;
constexpr CONFIGRET CR_OUT_OF_MEMORY = 0x02;
constexpr CONFIGRET CR_INVALID_POINTER = 0x03;
constexpr CONFIGRET CR_INVALID_FLAG = 0x04;
// For a handle that maps to no identifier; one whose node has left the tree gets
// CR_NO_SUCH_DEVNODE.
constexpr CONFIGRET CR_INVALID_DEVNODE = 0x05;
constexpr CONFIGRET CR_INVALID_DEVINST = CR_INVALID_DEVNODE;
constexpr CONFIGRET CR_NO_SUCH_DEVNODE = 0x0D;
constexpr CONFIGRET CR_NO_SUCH_DEVINST = CR_NO_SUCH_DEVNODE;
constexpr CONFIGRET CR_ALREADY_SUCH_DEVNODE = 0x10;
constexpr CONFIGRET CR_FAILURE = 0x13;
constexpr CONFIGRET CR_REMOVE_VETOED = 0x17;
// The property getter also reports the needed byte count with this code; CM_Get_Device_IDW gives
// no count.
constexpr CONFIGRET CR_BUFFER_SMALL = 0x1A;
constexpr CONFIGRET CR_REGISTRY_ERROR = 0x1D;
constexpr CONFIGRET CR_INVALID_DEVICE_ID = 0x1E;
constexpr CONFIGRET CR_INVALID_DATA = 0x1F;
constexpr CONFIGRET CR_NEED_RESTART = 0x22;
constexpr CONFIGRET CR_DEVICE_NOT_THERE = 0x24;
constexpr CONFIGRET CR_NO_SUCH_VALUE = 0x25;
constexpr CONFIGRET CR_WRONG_TYPE = 0x26;
constexpr CONFIGRET CR_NOT_DISABLEABLE = 0x28;
constexpr CONFIGRET CR_NO_SUCH_REGISTRY_KEY = 0x2E;
constexpr CONFIGRET CR_ACCESS_DENIED = 0x33;
constexpr CONFIGRET CR_CALL_NOT_IMPLEMENTED = 0x34;
constexpr CONFIGRET CR_INVALID_PROPERTY = 0x35;

// CM_Locate_DevNodeW flags.
constexpr ULONG CM_LOCATE_DEVNODE_NORMAL = 0x00000000;
// Finds a node that is in the tree but not present; without it such a node answers
// CR_NO_SUCH_DEVNODE.
constexpr ULONG CM_LOCATE_DEVNODE_PHANTOM = 0x00000001;
constexpr ULONG CM_LOCATE_DEVNODE_CANCELREMOVE = 0x00000002;
constexpr ULONG CM_LOCATE_DEVNODE_NOVALIDATION = 0x00000004;

// CM_Disable_DevNode flags.
constexpr ULONG CM_DISABLE_POLITE = 0x00000000;
constexpr ULONG CM_DISABLE_ABSOLUTE = 0x00000001;
constexpr ULONG CM_DISABLE_HARDWARE = 0x00000002;
constexpr ULONG CM_DISABLE_UI_NOT_OK = 0x00000004;

// Device-node registry properties (the SetupAPI's SPDRP_ value plus one).
constexpr ULONG CM_DRP_DEVICEDESC = 0x01;
// Written as a REG_MULTI_SZ list, as are the compatible identifiers and both filter properties.
constexpr ULONG CM_DRP_HARDWAREID = 0x02;
constexpr ULONG CM_DRP_COMPATIBLEIDS = 0x03;
constexpr ULONG CM_DRP_SERVICE = 0x05;
constexpr ULONG CM_DRP_CLASS = 0x08;
constexpr ULONG CM_DRP_CLASSGUID = 0x09;
constexpr ULONG CM_DRP_DRIVER = 0x0A;
// Written as a REG_DWORD, so a set takes 4 bytes, or 0 to delete the value.
constexpr ULONG CM_DRP_CONFIGFLAGS = 0x0B;
constexpr ULONG CM_DRP_MFG = 0x0C;
constexpr ULONG CM_DRP_FRIENDLYNAME = 0x0D;
constexpr ULONG CM_DRP_LOCATION_INFORMATION = 0x0E;
// No registry value is mapped to this property, so get and set answer CR_INVALID_PROPERTY.
constexpr ULONG CM_DRP_PHYSICAL_DEVICE_OBJECT_NAME = 0x0F;
constexpr ULONG CM_DRP_CAPABILITIES = 0x10;
constexpr ULONG CM_DRP_UI_NUMBER = 0x11;
constexpr ULONG CM_DRP_UPPERFILTERS = 0x12;
constexpr ULONG CM_DRP_LOWERFILTERS = 0x13;
constexpr ULONG CM_DRP_BUSTYPEGUID = 0x14;
constexpr ULONG CM_DRP_LEGACYBUSTYPE = 0x15;
constexpr ULONG CM_DRP_BUSNUMBER = 0x16;
constexpr ULONG CM_DRP_ENUMERATOR_NAME = 0x17;
constexpr ULONG CM_DRP_ADDRESS = 0x1D;
constexpr ULONG CM_DRP_INSTALL_STATE = 0x23;
constexpr ULONG CM_DRP_LOCATION_PATHS = 0x24;

// Device-node status bits and problems (CM_Get_DevNode_Status).
constexpr ULONG DN_ROOT_ENUMERATED = 0x00000001;
// A node without a problem reports this bit with DN_STARTED: 0x2 | 0x8 = 0xA.
constexpr ULONG DN_DRIVER_LOADED = 0x00000002;
constexpr ULONG DN_ENUM_LOADED = 0x00000004;
constexpr ULONG DN_STARTED = 0x00000008;
constexpr ULONG DN_MANUAL = 0x00000010;
constexpr ULONG DN_NEED_TO_ENUM = 0x00000020;
constexpr ULONG DN_HAS_PROBLEM = 0x00000400;
constexpr ULONG DN_DISABLEABLE = 0x00002000;
constexpr ULONG DN_REMOVABLE = 0x00004000;
constexpr ULONG CM_PROB_DISABLED = 0x00000016;
constexpr ULONG CM_PROB_PHANTOM = 0x0000002D;

// The longest device instance identifier, in characters without the terminator.
constexpr ULONG MAX_DEVICE_ID_LEN = 200;

ZU_WINAPI CONFIGRET CM_Locate_DevNodeW(PDEVINST pdnDevInst, DEVINSTID_W pDeviceID, ULONG ulFlags);
ZU_WINAPI CONFIGRET CM_Get_DevNode_Status(PULONG pulStatus, PULONG pulProblemNumber, DEVINST dnDevInst,
                                          ULONG ulFlags);
// BufferLen counts characters; MAX_DEVICE_ID_LEN + 1 leaves room for the longest identifier and
// its terminator.
ZU_WINAPI CONFIGRET CM_Get_Device_IDW(DEVINST dnDevInst, PWSTR Buffer, ULONG BufferLen, ULONG ulFlags);
// pulLength goes in as the buffer's size and comes back as the value's, both in bytes. A null
// Buffer with length 0 gets the size together with CR_BUFFER_SMALL.
ZU_WINAPI CONFIGRET CM_Get_DevNode_Registry_PropertyW(DEVINST dnDevInst, ULONG ulProperty, PULONG pulRegDataType,
                                                      PVOID Buffer, PULONG pulLength, ULONG ulFlags);
// A ulLength of 0 deletes the value; text and lists must bring their own terminators.
ZU_WINAPI CONFIGRET CM_Set_DevNode_Registry_PropertyW(DEVINST dnDevInst, ULONG ulProperty, PCVOID Buffer,
                                                      ULONG ulLength, ULONG ulFlags);
ZU_WINAPI CONFIGRET CM_Disable_DevNode(DEVINST dnDevInst, ULONG ulFlags);
// Waits until no device installation is pending: WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
ZU_WINAPI DWORD CMP_WaitNoPendingInstallEvents(DWORD dwTimeout);
