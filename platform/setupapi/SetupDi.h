/*
 * Declares the structures, constants and functions through which callers work with device
 * information sets, using the 64-bit Windows layouts. A caller obtains an HDEVINFO, enumerates,
 * opens or creates devices into an SP_DEVINFO_DATA, and passes that structure back with the same
 * handle to name the device in later calls. Interfaces follow the same path through
 * SP_DEVICE_INTERFACE_DATA and then the detail structure. Callers set cbSize before passing a
 * structure that has one, since it is checked before the structure is used. The handle is finally
 * given to SetupDiDestroyDeviceInfoList, which also deletes created devices that were never
 * registered.
 */
#pragma once
// The SetupAPI ("SetupAPI.dll"): device information sets, device interfaces, install parameters, class
// installers, device and driver registry keys, driver lists, and INF files.
//
// Sets, interfaces, install parameters and DIF_REMOVE work over the device tree of DevTree.h; the other functions
// are not built: they fail with ERROR_CALL_NOT_IMPLEMENTED and return their Windows failure value
// (FALSE, INVALID_HANDLE_VALUE for HDEVINFO, HKEY and HINF).
#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"
#include "platform/registry/Registry.h"

using HDEVINFO = PVOID;
using HINF = PVOID;
using HSPFILEQ = PVOID;
using DI_FUNCTION = UINT;
using PSP_FILE_CALLBACK_W = UINT(CALLBACK*)(PVOID Context, UINT Notification, UINT_PTR Param1, UINT_PTR Param2);

// Counted in characters, so each such array takes 512 bytes; the size checks on the driver
// structures depend on it.
constexpr size_t LINE_LEN = 256;
// Declares the first element of an array whose real length is set by the size of the caller's
// buffer.
constexpr size_t ANYSIZE_ARRAY = 1;

// SetupAPI's own errors (customer bit and error severity set).
constexpr DWORD ERROR_NO_ASSOCIATED_CLASS = 0xE0000200u;
// Reported when a set is bound to a setup class and the device being opened or created has another
// one.
constexpr DWORD ERROR_CLASS_MISMATCH = 0xE0000201u;
constexpr DWORD ERROR_DUPLICATE_FOUND = 0xE0000202u;
constexpr DWORD ERROR_NO_DRIVER_SELECTED = 0xE0000203u;
constexpr DWORD ERROR_KEY_DOES_NOT_EXIST = 0xE0000204u;
// The identifier or name itself is unusable: missing, malformed, or too long for a new device.
constexpr DWORD ERROR_INVALID_DEVINST_NAME = 0xE0000205u;
constexpr DWORD ERROR_INVALID_CLASS = 0xE0000206u;
// Reported for a given identifier already in the tree, and when generation finds no free instance
// number.
constexpr DWORD ERROR_DEVINST_ALREADY_EXISTS = 0xE0000207u;
constexpr DWORD ERROR_DEVINFO_NOT_REGISTERED = 0xE0000208u;
constexpr DWORD ERROR_INVALID_REG_PROPERTY = 0xE0000209u;
constexpr DWORD ERROR_NO_INF = 0xE000020Au;
// The identifier is well formed but has no node, which also happens to a set member after its
// removal.
constexpr DWORD ERROR_NO_SUCH_DEVINST = 0xE000020Bu;
constexpr DWORD ERROR_CANT_LOAD_CLASS_ICON = 0xE000020Cu;
constexpr DWORD ERROR_INVALID_CLASS_INSTALLER = 0xE000020Du;
constexpr DWORD ERROR_DI_DO_DEFAULT = 0xE000020Eu;
constexpr DWORD ERROR_DI_NOFILECOPY = 0xE000020Fu;
constexpr DWORD ERROR_INVALID_HWPROFILE = 0xE0000210u;
constexpr DWORD ERROR_NO_DEVICE_SELECTED = 0xE0000211u;
constexpr DWORD ERROR_NO_SUCH_INTERFACE_DEVICE = 0xE0000217u;
constexpr DWORD ERROR_INVALID_REFERENCE_STRING = 0xE000021Fu;
constexpr DWORD ERROR_DI_POSTPROCESSING_REQUIRED = 0xE0000222u;
constexpr DWORD ERROR_NO_COMPAT_DRIVERS = 0xE0000228u;
constexpr DWORD ERROR_NO_DEVICE_ICON = 0xE0000229u;
constexpr DWORD ERROR_IN_WOW64 = 0xE0000235u;
// Numbered in the 0xE00001xx range, apart from the device errors above; it concerns INF lookups.
constexpr DWORD ERROR_LINE_NOT_FOUND = 0xE0000102u;

// Names one device of a set. It is a small copy and not a reference, so it does not follow later
// changes, and it has meaning only together with a set that holds the device.
struct SP_DEVINFO_DATA {
  DWORD cbSize;
  GUID ClassGuid;
  // The field by which a set recognises its member; changing it makes the structure name another
  // device or none.
  DWORD DevInst;
  ULONG_PTR Reserved;
};
// 4 + 16 + 4 + 8 with no padding. The functions compare cbSize with this exact value, so a changed
// field would turn away callers built with the old layout.
static_assert(sizeof(SP_DEVINFO_DATA) == 32);
using PSP_DEVINFO_DATA = SP_DEVINFO_DATA*;

// Names one interface of a set; filled by SetupDiEnumDeviceInterfaces and handed unchanged to
// SetupDiGetDeviceInterfaceDetailW.
struct SP_DEVICE_INTERFACE_DATA {
  DWORD cbSize;
  GUID InterfaceClassGuid;
  DWORD Flags;
  // Carries the interface's position in its set plus one, so the structure must not be used with
  // another set.
  ULONG_PTR Reserved;
};
static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) == 32);
using PSP_DEVICE_INTERFACE_DATA = SP_DEVICE_INTERFACE_DATA*;

// Set while the interface's device is present; otherwise the enumeration returns Flags as 0.
constexpr DWORD SPINT_ACTIVE = 0x00000001;
constexpr DWORD SPINT_DEFAULT = 0x00000002;
constexpr DWORD SPINT_REMOVED = 0x00000004;

// cbSize is sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W) (8); the path runs on past the structure.
struct SP_DEVICE_INTERFACE_DETAIL_DATA_W {
  DWORD cbSize;
  // Starts at offset 4, directly behind cbSize, and is followed by the rest of the path and its
  // terminator in the caller's larger buffer.
  WCHAR DevicePath[ANYSIZE_ARRAY];
};
// 4 + 2 bytes, padded to 8. The padding lies inside the path area, so buffer sizes are computed
// from the offset of DevicePath.
static_assert(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W) == 8);
using PSP_DEVICE_INTERFACE_DETAIL_DATA_W = SP_DEVICE_INTERFACE_DETAIL_DATA_W*;

// Install settings of a device. Of these fields only Flags is remembered between setting and
// getting; the others read back as zero.
struct SP_DEVINSTALL_PARAMS_W {
  DWORD cbSize;
  // Takes DI_ values; DI_FLAGSEX_ values belong in the next field.
  DWORD Flags;
  DWORD FlagsEx;
  HWND hwndParent;
  PSP_FILE_CALLBACK_W InstallMsgHandler;
  PVOID InstallMsgHandlerContext;
  HSPFILEQ FileQueue;
  ULONG_PTR ClassInstallReserved;
  DWORD Reserved;
  WCHAR DriverPath[MAX_PATH];
};
// Four bytes of padding precede hwndParent and four more follow DriverPath: 16 + 5 * 8 + 4 + 520 =
// 580, rounded up to 584.
static_assert(sizeof(SP_DEVINSTALL_PARAMS_W) == 584);
using PSP_DEVINSTALL_PARAMS_W = SP_DEVINSTALL_PARAMS_W*;

// Common start of the class install parameter blocks. It must stay the first member of each,
// because callers pass the whole block through a pointer to this header.
struct SP_CLASSINSTALL_HEADER {
  // The size of this header (8), not of the block around it; the full size travels as a separate
  // argument.
  DWORD cbSize;
  DI_FUNCTION InstallFunction;
};
using PSP_CLASSINSTALL_HEADER = SP_CLASSINSTALL_HEADER*;

// Parameter block for DIF_REMOVE.
struct SP_REMOVEDEVICE_PARAMS {
  SP_CLASSINSTALL_HEADER ClassInstallHeader;
  DWORD Scope;
  DWORD HwProfile;
};
// An 8-byte header and two DWORDs; this is the size to pass as ClassInstallParamsSize.
static_assert(sizeof(SP_REMOVEDEVICE_PARAMS) == 16);

// Parameter block for DIF_PROPERTYCHANGE; StateChange takes one of the DICS_ states and Scope a
// DICS_FLAG_ value.
struct SP_PROPCHANGE_PARAMS {
  SP_CLASSINSTALL_HEADER ClassInstallHeader;
  DWORD StateChange;
  DWORD Scope;
  DWORD HwProfile;
};
// One DWORD more than the removal block, and again without padding.
static_assert(sizeof(SP_PROPCHANGE_PARAMS) == 20);

// Describes one driver of a driver list; DriverType takes an SPDIT_ value.
struct SP_DRVINFO_DATA_W {
  DWORD cbSize;
  DWORD DriverType;
  ULONG_PTR Reserved;
  WCHAR Description[LINE_LEN];
  WCHAR MfgName[LINE_LEN];
  WCHAR ProviderName[LINE_LEN];
  FILETIME DriverDate;
  DWORDLONG DriverVersion;
};
// 16 bytes of leading fields, three texts of 512 bytes, then 8 for the date and 8 for the version.
static_assert(sizeof(SP_DRVINFO_DATA_W) == 1568);
using PSP_DRVINFO_DATA_W = SP_DRVINFO_DATA_W*;

// Details of one driver, with a tail of identifiers that runs past the declared structure.
struct SP_DRVINFO_DETAIL_DATA_W {
  DWORD cbSize;
  FILETIME InfDate;
  // Counted in characters from the start of HardwareID, as is usual for this structure.
  DWORD CompatIDsOffset;
  DWORD CompatIDsLength;
  ULONG_PTR Reserved;
  WCHAR SectionName[LINE_LEN];
  WCHAR InfFileName[MAX_PATH];
  WCHAR DrvDescription[LINE_LEN];
  WCHAR HardwareID[ANYSIZE_ARRAY];
};
// Four bytes of padding before Reserved and six behind HardwareID bring the 1574 bytes of fields
// to 1584.
static_assert(sizeof(SP_DRVINFO_DETAIL_DATA_W) == 1584);
using PSP_DRVINFO_DETAIL_DATA_W = SP_DRVINFO_DETAIL_DATA_W*;

// Position of a line inside an INF file, filled by SetupFindFirstLineW for use by later line
// functions.
struct INFCONTEXT {
  PVOID Inf;
  PVOID CurrentInf;
  UINT Section;
  UINT Line;
};
// Two 8-byte pointers and two 4-byte numbers.
static_assert(sizeof(INFCONTEXT) == 24);
using PINFCONTEXT = INFCONTEXT*;

// SetupDiGetClassDevsW flags.
constexpr DWORD DIGCF_DEFAULT = 0x00000001;
// Drops devices that are not present while the set is being built; it does not keep the set up to
// date afterwards.
constexpr DWORD DIGCF_PRESENT = 0x00000002;
// Makes the class argument optional and ignored, for setup classes and interface classes alike.
constexpr DWORD DIGCF_ALLCLASSES = 0x00000004;
constexpr DWORD DIGCF_PROFILE = 0x00000008;
// Selects by interface and turns the class argument into an interface class; without it the set
// holds no interfaces to enumerate.
constexpr DWORD DIGCF_DEVICEINTERFACE = 0x00000010;

// Device registry properties.
constexpr DWORD SPDRP_DEVICEDESC = 0x00;
constexpr DWORD SPDRP_HARDWAREID = 0x01;
constexpr DWORD SPDRP_COMPATIBLEIDS = 0x02;
constexpr DWORD SPDRP_SERVICE = 0x04;
constexpr DWORD SPDRP_CLASS = 0x07;
constexpr DWORD SPDRP_CLASSGUID = 0x08;
constexpr DWORD SPDRP_DRIVER = 0x09;
constexpr DWORD SPDRP_CONFIGFLAGS = 0x0A;
constexpr DWORD SPDRP_MFG = 0x0B;
constexpr DWORD SPDRP_FRIENDLYNAME = 0x0C;
constexpr DWORD SPDRP_LOCATION_INFORMATION = 0x0D;
constexpr DWORD SPDRP_PHYSICAL_DEVICE_OBJECT_NAME = 0x0E;
constexpr DWORD SPDRP_CAPABILITIES = 0x0F;
constexpr DWORD SPDRP_UI_NUMBER = 0x10;
constexpr DWORD SPDRP_UPPERFILTERS = 0x11;
constexpr DWORD SPDRP_LOWERFILTERS = 0x12;
constexpr DWORD SPDRP_BUSTYPEGUID = 0x13;
constexpr DWORD SPDRP_LEGACYBUSTYPE = 0x14;
constexpr DWORD SPDRP_BUSNUMBER = 0x15;
constexpr DWORD SPDRP_ENUMERATOR_NAME = 0x16;
constexpr DWORD SPDRP_ADDRESS = 0x1C;
constexpr DWORD SPDRP_INSTALL_STATE = 0x22;
constexpr DWORD SPDRP_LOCATION_PATHS = 0x23;

// Installation functions (SetupDiCallClassInstaller).
constexpr DI_FUNCTION DIF_SELECTDEVICE = 0x01;
constexpr DI_FUNCTION DIF_INSTALLDEVICE = 0x02;
constexpr DI_FUNCTION DIF_ASSIGNRESOURCES = 0x03;
constexpr DI_FUNCTION DIF_PROPERTIES = 0x04;
// Deletes the node after the class installer has succeeded. The member stays in the set so that
// its restart flag can be read.
constexpr DI_FUNCTION DIF_REMOVE = 0x05;
constexpr DI_FUNCTION DIF_FIRSTTIMESETUP = 0x06;
constexpr DI_FUNCTION DIF_FOUNDDEVICE = 0x07;
constexpr DI_FUNCTION DIF_SELECTCLASSDRIVERS = 0x08;
constexpr DI_FUNCTION DIF_VALIDATECLASSDRIVERS = 0x09;
constexpr DI_FUNCTION DIF_INSTALLCLASSDRIVERS = 0x0A;
constexpr DI_FUNCTION DIF_CALCDISKSPACE = 0x0B;
constexpr DI_FUNCTION DIF_DESTROYPRIVATEDATA = 0x0C;
constexpr DI_FUNCTION DIF_VALIDATEDRIVER = 0x0D;
constexpr DI_FUNCTION DIF_DETECT = 0x0F;
constexpr DI_FUNCTION DIF_INSTALLWIZARD = 0x10;
constexpr DI_FUNCTION DIF_DESTROYWIZARDDATA = 0x11;
constexpr DI_FUNCTION DIF_PROPERTYCHANGE = 0x12;
constexpr DI_FUNCTION DIF_ENABLECLASS = 0x13;
constexpr DI_FUNCTION DIF_DETECTVERIFY = 0x14;
constexpr DI_FUNCTION DIF_INSTALLDEVICEFILES = 0x15;
constexpr DI_FUNCTION DIF_UNREMOVE = 0x16;
constexpr DI_FUNCTION DIF_SELECTBESTCOMPATDRV = 0x17;
constexpr DI_FUNCTION DIF_ALLOW_INSTALL = 0x18;
// Makes a device from SetupDiCreateDeviceInfoW outlive its set.
constexpr DI_FUNCTION DIF_REGISTERDEVICE = 0x19;
constexpr DI_FUNCTION DIF_NEWDEVICEWIZARD_PRESELECT = 0x1A;
constexpr DI_FUNCTION DIF_NEWDEVICEWIZARD_SELECT = 0x1B;
constexpr DI_FUNCTION DIF_NEWDEVICEWIZARD_PREANALYZE = 0x1C;
constexpr DI_FUNCTION DIF_NEWDEVICEWIZARD_POSTANALYZE = 0x1D;
constexpr DI_FUNCTION DIF_NEWDEVICEWIZARD_FINISHINSTALL = 0x1E;
constexpr DI_FUNCTION DIF_INSTALLINTERFACES = 0x20;
constexpr DI_FUNCTION DIF_DETECTCANCEL = 0x21;
constexpr DI_FUNCTION DIF_REGISTER_COINSTALLERS = 0x22;

// SP_DEVINSTALL_PARAMS_W Flags and FlagsEx.
constexpr DWORD DI_SHOWOEM = 0x00000001;
constexpr DWORD DI_SHOWCOMPAT = 0x00000002;
constexpr DWORD DI_SHOWCLASS = 0x00000004;
// The three bits above combined: 1 + 2 + 4 = 7.
constexpr DWORD DI_SHOWALL = 0x00000007;
constexpr DWORD DI_NOVCP = 0x00000008;
constexpr DWORD DI_DIDCOMPAT = 0x00000010;
constexpr DWORD DI_DIDCLASS = 0x00000020;
constexpr DWORD DI_AUTOASSIGNRES = 0x00000040;
// Added to the member's flags when a removed node asked for a restart; callers read it after
// DIF_REMOVE.
constexpr DWORD DI_NEEDRESTART = 0x00000080;
constexpr DWORD DI_NEEDREBOOT = 0x00000100;
constexpr DWORD DI_NOBROWSE = 0x00000200;
constexpr DWORD DI_MULTMFGS = 0x00000400;
constexpr DWORD DI_DISABLED = 0x00000800;
constexpr DWORD DI_GENERALPAGE_ADDED = 0x00001000;
constexpr DWORD DI_RESOURCEPAGE_ADDED = 0x00002000;
constexpr DWORD DI_PROPERTIES_CHANGE = 0x00004000;
constexpr DWORD DI_INF_IS_SORTED = 0x00008000;
constexpr DWORD DI_ENUMSINGLEINF = 0x00010000;
constexpr DWORD DI_DONOTCALLCONFIGMG = 0x00020000;
constexpr DWORD DI_INSTALLDISABLED = 0x00040000;
constexpr DWORD DI_COMPAT_FROM_CLASS = 0x00080000;
constexpr DWORD DI_CLASSINSTALLPARAMS = 0x00100000;
constexpr DWORD DI_NODI_DEFAULTACTION = 0x00200000;
constexpr DWORD DI_QUIETINSTALL = 0x00800000;
constexpr DWORD DI_NOFILECOPY = 0x01000000;
constexpr DWORD DI_FORCECOPY = 0x02000000;
constexpr DWORD DI_DRIVERPAGE_ADDED = 0x04000000;
constexpr DWORD DI_USECI_SELECTSTRINGS = 0x08000000;
constexpr DWORD DI_OVERRIDE_INFFLAGS = 0x10000000;
constexpr DWORD DI_PROPS_NOCHANGEUSAGE = 0x20000000;
constexpr DWORD DI_NOSELECTICONS = 0x40000000;
constexpr DWORD DI_NOWRITE_IDS = 0x80000000u;
// FlagsEx values overlap with those for Flags: 0x800 is DI_DISABLED there. Putting one into the
// wrong field silently selects something else.
constexpr DWORD DI_FLAGSEX_ALLOWEXCLUDEDDRVS = 0x00000800;
constexpr DWORD DI_FLAGSEX_ALWAYSWRITEIDS = 0x00000200;
constexpr DWORD DI_FLAGSEX_USECLASSFORCOMPAT = 0x00080000;
constexpr DWORD DI_FLAGSEX_NO_DRVREG_MODIFY = 0x00008000;

// Scopes, states and key types.
constexpr DWORD DI_REMOVEDEVICE_GLOBAL = 0x00000001;
constexpr DWORD DI_REMOVEDEVICE_CONFIGSPECIFIC = 0x00000002;
constexpr DWORD DICS_ENABLE = 0x00000001;
constexpr DWORD DICS_DISABLE = 0x00000002;
// The states are consecutive numbers, not bits: 3 is a state of its own and not enable combined
// with disable.
constexpr DWORD DICS_PROPCHANGE = 0x00000003;
constexpr DWORD DICS_START = 0x00000004;
constexpr DWORD DICS_STOP = 0x00000005;
// The one scope SetupDiCreateDevRegKeyW accepts; others fail with ERROR_INVALID_FLAGS.
constexpr DWORD DICS_FLAG_GLOBAL = 0x00000001;
constexpr DWORD DICS_FLAG_CONFIGSPECIFIC = 0x00000002;
constexpr DWORD DICS_FLAG_CONFIGGENERAL = 0x00000004;
constexpr DWORD DIREG_DEV = 0x00000001;
constexpr DWORD DIREG_DRV = 0x00000002;
// A bit of its own, not DIREG_DEV combined with DIREG_DRV, which would be 3. It names two keys, so
// SetupDiCreateDevRegKeyW, which returns one handle, refuses it.
constexpr DWORD DIREG_BOTH = 0x00000004;

// Driver list types, open and create flags.
constexpr DWORD SPDIT_NODRIVER = 0x00000000;
// This and SPDIT_COMPATDRIVER are the types accepted when a driver list is built or destroyed;
// SPDIT_NODRIVER is refused.
constexpr DWORD SPDIT_CLASSDRIVER = 0x00000001;
constexpr DWORD SPDIT_COMPATDRIVER = 0x00000002;
constexpr DWORD DIOD_INHERIT_CLASSDRVS = 0x00000002;
constexpr DWORD DIOD_CANCEL_REMOVE = 0x00000004;
// Treats DeviceName as a bare name: "foo" becomes "ROOT\FOO\0000", or the next free number.
constexpr DWORD DICD_GENERATE_ID = 0x00000001;
// Accepted on creation without changing the result; bits other than these two are refused.
constexpr DWORD DICD_INHERIT_CLASSDRVS = 0x00000002;

// INF styles.
constexpr DWORD INF_STYLE_NONE = 0x00000000;
constexpr DWORD INF_STYLE_OLDNT = 0x00000001;
constexpr DWORD INF_STYLE_WIN4 = 0x00000002;

// Device information sets.
HDEVINFO SetupDiGetClassDevsW(const GUID* ClassGuid, PCWSTR Enumerator, HWND hwndParent, DWORD Flags);
// Returns an empty set to open or create devices in; it is released like a set from
// SetupDiGetClassDevsW.
HDEVINFO SetupDiCreateDeviceInfoList(const GUID* ClassGuid, HWND hwndParent);
// Ends the handle and what was stored with the set, such as install flags. Registered devices and
// those that existed before remain in the tree.
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet);
BOOL SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex, PSP_DEVINFO_DATA DeviceInfoData);
BOOL SetupDiOpenDeviceInfoW(HDEVINFO DeviceInfoSet, PCWSTR DeviceInstanceId, HWND hwndParent, DWORD OpenFlags,
                            PSP_DEVINFO_DATA DeviceInfoData);
// DeviceInfoData may be null if the caller does not need the new device's data; the device still
// joins the set.
BOOL SetupDiCreateDeviceInfoW(HDEVINFO DeviceInfoSet, PCWSTR DeviceName, const GUID* ClassGuid,
                              PCWSTR DeviceDescription, HWND hwndParent, DWORD CreationFlags,
                              PSP_DEVINFO_DATA DeviceInfoData);
BOOL SetupDiGetDeviceRegistryPropertyW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Property,
                                       PDWORD PropertyRegDataType, PBYTE PropertyBuffer, DWORD PropertyBufferSize,
                                       PDWORD RequiredSize);
BOOL SetupDiRemoveDevice(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData);

// Device interfaces.
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                 const GUID* InterfaceClassGuid, DWORD MemberIndex,
                                 PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData);
// Call it first with a null buffer and size 0: it returns FALSE with ERROR_INSUFFICIENT_BUFFER and
// puts the byte count into RequiredSize.
BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO DeviceInfoSet, PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_W DeviceInterfaceDetailData,
                                      DWORD DeviceInterfaceDetailDataSize, PDWORD RequiredSize,
                                      PSP_DEVINFO_DATA DeviceInfoData);

// Installation.
BOOL SetupDiGetDeviceInstallParamsW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                    PSP_DEVINSTALL_PARAMS_W DeviceInstallParams);
// Replaces the stored flags as a whole, so get the current ones first to change a single bit.
BOOL SetupDiSetDeviceInstallParamsW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                    PSP_DEVINSTALL_PARAMS_W DeviceInstallParams);
// The block is copied, so the caller's memory may be released after the call; null parameters
// clear what was stored.
BOOL SetupDiSetClassInstallParamsW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                   PSP_CLASSINSTALL_HEADER ClassInstallParams, DWORD ClassInstallParamsSize);
// Unlike the install parameter functions it needs a device: null DeviceInfoData fails with
// ERROR_INVALID_PARAMETER.
BOOL SetupDiCallClassInstaller(DI_FUNCTION InstallFunction, HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData);

// Registry keys: INVALID_HANDLE_VALUE (as an HKEY) on failure.
HKEY SetupDiOpenClassRegKey(const GUID* ClassGuid, REGSAM samDesired);
// DIREG_DEV gives the node's "Device Parameters" key and DIREG_DRV its driver key; a missing key
// is created.
HKEY SetupDiCreateDevRegKeyW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Scope, DWORD HwProfile,
                             DWORD KeyType, HINF InfHandle, PCWSTR InfSectionName);
HKEY SetupDiOpenDevRegKey(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Scope, DWORD HwProfile,
                          DWORD KeyType, REGSAM samDesired);

// Driver lists.
BOOL SetupDiBuildDriverInfoList(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD DriverType);
// Takes the same list type as the build call and does not touch the set's members otherwise.
BOOL SetupDiDestroyDriverInfoList(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD DriverType);
BOOL SetupDiGetSelectedDriverW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                               PSP_DRVINFO_DATA_W DriverInfoData);
BOOL SetupDiGetDriverInfoDetailW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                 PSP_DRVINFO_DATA_W DriverInfoData, PSP_DRVINFO_DETAIL_DATA_W DriverInfoDetailData,
                                 DWORD DriverInfoDetailDataSize, PDWORD RequiredSize);

// INF files.
HINF SetupOpenInfFileW(PCWSTR FileName, PCWSTR InfClass, DWORD InfStyle, PUINT ErrorLine);
BOOL SetupFindFirstLineW(HINF InfHandle, PCWSTR Section, PCWSTR Key, PINFCONTEXT Context);
BOOL SetupGetLineTextW(PINFCONTEXT Context, HINF InfHandle, PCWSTR Section, PCWSTR Key, PWSTR ReturnBuffer,
                       DWORD ReturnBufferSize, PDWORD RequiredSize);
void SetupCloseInfFile(HINF InfHandle);
