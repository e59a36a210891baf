/*
 * Routes device-installation requests through a replaceable interface pointer to the Windows
 * functions. A call on g_pSetupApi dispatches virtually to CSetupApi, which hands its arguments
 * unchanged to the global function of the same name and returns the result as it came. CSetupApi
 * has no fields, so call order, buffer sizes and handle ownership follow the rules of the native
 * functions. Nothing runs after a native call returns, so a caller can still read GetLastError for
 * the functions that set it.
 */
#include "foundation/winapi/SetupApi.h"

#include "foundation/winapi/StaticInstance.h"

namespace ZuWinApi {
namespace {

// constinit makes the compiler reject this object unless it can be built at compile time, so it
// exists before any dynamic initializer runs. The unnamed namespace keeps it private to this
// source, which leaves g_pSetupApi as the way in.
constinit detail::StaticInstance<CSetupApi> s_instance;

}  // namespace

// Holds a valid address from program load, so constructors of other static objects may already
// call through it. constinit does not make it const: the pointer can be reassigned, but it is a
// plain pointer with no synchronization of its own.
constinit ISetupApi* g_pSetupApi = &s_instance.object;

CONFIGRET CSetupApi::CM_Locate_DevNodeW(PDEVINST pdnDevInst, DEVINSTID_W pDeviceID, ULONG ulFlags) {
  // The leading :: is essential here and in the other forwarders. Inside the class the unqualified
  // name finds the member first, so without it the method would call itself until the stack ran
  // out.
  return ::CM_Locate_DevNodeW(pdnDevInst, pDeviceID, ulFlags);
}
CONFIGRET CSetupApi::CM_Get_DevNode_Status(PULONG pulStatus, PULONG pulProblemNumber, DEVINST dnDevInst,
                                           ULONG ulFlags) {
  return ::CM_Get_DevNode_Status(pulStatus, pulProblemNumber, dnDevInst, ulFlags);
}
CONFIGRET CSetupApi::CM_Get_Device_IDW(DEVINST dnDevInst, PWSTR Buffer, ULONG BufferLen, ULONG ulFlags) {
  // BufferLen is passed on as a count of characters, not bytes: a WCHAR array of 200 elements is
  // described by 200, not 400.
  return ::CM_Get_Device_IDW(dnDevInst, Buffer, BufferLen, ulFlags);
}
CONFIGRET CSetupApi::CM_Get_DevNode_Registry_PropertyW(DEVINST dnDevInst, ULONG ulProperty, PULONG pulRegDataType,
                                                       PVOID Buffer, PULONG pulLength, ULONG ulFlags) {
  // pulLength works in both directions and counts bytes. A WCHAR[64] buffer goes in as 128, and
  // the value afterwards is the size of the data, or the size needed if the buffer was too small.
  return ::CM_Get_DevNode_Registry_PropertyW(dnDevInst, ulProperty, pulRegDataType, Buffer, pulLength, ulFlags);
}
CONFIGRET CSetupApi::CM_Set_DevNode_Registry_PropertyW(DEVINST dnDevInst, ULONG ulProperty, PCVOID Buffer,
                                                       ULONG ulLength, ULONG ulFlags) {
  // Unlike the read above, ulLength is passed by value because it is input only. A null Buffer
  // with a zero length asks for the property to be deleted rather than set to empty.
  return ::CM_Set_DevNode_Registry_PropertyW(dnDevInst, ulProperty, Buffer, ulLength, ulFlags);
}
CONFIGRET CSetupApi::CM_Disable_DevNode(DEVINST dnDevInst, ULONG ulFlags) {
  return ::CM_Disable_DevNode(dnDevInst, ulFlags);
}
HDEVINFO CSetupApi::SetupDiGetClassDevsW(const GUID* ClassGuid, PCWSTR Enumerator, HWND hwndParent, DWORD Flags) {
  // The result is not converted, so failure arrives as INVALID_HANDLE_VALUE. A test against null
  // would miss it.
  return ::SetupDiGetClassDevsW(ClassGuid, Enumerator, hwndParent, Flags);
}
HDEVINFO CSetupApi::SetupDiCreateDeviceInfoList(const GUID* ClassGuid, HWND hwndParent) {
  return ::SetupDiCreateDeviceInfoList(ClassGuid, hwndParent);
}
BOOL CSetupApi::SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) {
  // Frees the set together with the device elements it holds, so SP_DEVINFO_DATA values obtained
  // from it must not be used with the handle afterwards.
  return ::SetupDiDestroyDeviceInfoList(DeviceInfoSet);
}
BOOL CSetupApi::SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex, PSP_DEVINFO_DATA DeviceInfoData) {
  return ::SetupDiEnumDeviceInfo(DeviceInfoSet, MemberIndex, DeviceInfoData);
}
BOOL CSetupApi::SetupDiGetDeviceRegistryPropertyW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                                  DWORD Property, PDWORD PropertyRegDataType, PBYTE PropertyBuffer,
                                                  DWORD PropertyBufferSize, PDWORD RequiredSize) {
  // The size is in bytes and RequiredSize may be null. The usual pattern is a first call with no
  // buffer, which fails with ERROR_INSUFFICIENT_BUFFER and reports the size, then a second call
  // with a buffer that large.
  return ::SetupDiGetDeviceRegistryPropertyW(DeviceInfoSet, DeviceInfoData, Property, PropertyRegDataType,
                                             PropertyBuffer, PropertyBufferSize, RequiredSize);
}
BOOL CSetupApi::SetupDiOpenDeviceInfoW(HDEVINFO DeviceInfoSet, PCWSTR DeviceInstanceId, HWND hwndParent,
                                       DWORD OpenFlags, PSP_DEVINFO_DATA DeviceInfoData) {
  // Adds the device to an existing set rather than returning a new one. DeviceInfoData may be null
  // if the caller does not need the element back.
  return ::SetupDiOpenDeviceInfoW(DeviceInfoSet, DeviceInstanceId, hwndParent, OpenFlags, DeviceInfoData);
}
BOOL CSetupApi::SetupDiCreateDeviceInfoW(HDEVINFO DeviceInfoSet, PCWSTR DeviceName, const GUID* ClassGuid,
                                         PCWSTR DeviceDescription, HWND hwndParent, DWORD CreationFlags,
                                         PSP_DEVINFO_DATA DeviceInfoData) {
  // DeviceName is a full instance ID unless CreationFlags contains DICD_GENERATE_ID, in which case
  // it is the base from which a unique ID is generated.
  return ::SetupDiCreateDeviceInfoW(DeviceInfoSet, DeviceName, ClassGuid, DeviceDescription, hwndParent,
                                    CreationFlags, DeviceInfoData);
}
BOOL CSetupApi::SetupDiEnumDeviceInterfaces(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                            const GUID* InterfaceClassGuid, DWORD MemberIndex,
                                            PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData) {
  // A null DeviceInfoData enumerates the interfaces of the whole set; otherwise the search is
  // limited to that one device.
  return ::SetupDiEnumDeviceInterfaces(DeviceInfoSet, DeviceInfoData, InterfaceClassGuid, MemberIndex,
                                       DeviceInterfaceData);
}
BOOL CSetupApi::SetupDiGetDeviceInterfaceDetailW(HDEVINFO DeviceInfoSet,
                                                 PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData,
                                                 PSP_DEVICE_INTERFACE_DETAIL_DATA_W DeviceInterfaceDetailData,
                                                 DWORD DeviceInterfaceDetailDataSize, PDWORD RequiredSize,
                                                 PSP_DEVINFO_DATA DeviceInfoData) {
  return ::SetupDiGetDeviceInterfaceDetailW(DeviceInfoSet, DeviceInterfaceData, DeviceInterfaceDetailData,
                                            DeviceInterfaceDetailDataSize, RequiredSize, DeviceInfoData);
}
BOOL CSetupApi::SetupDiGetDeviceInstallParamsW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                               PSP_DEVINSTALL_PARAMS_W DeviceInstallParams) {
  return ::SetupDiGetDeviceInstallParamsW(DeviceInfoSet, DeviceInfoData, DeviceInstallParams);
}
BOOL CSetupApi::SetupDiSetDeviceInstallParamsW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                               PSP_DEVINSTALL_PARAMS_W DeviceInstallParams) {
  // Replaces the stored parameters as a whole. Callers that want to change one flag first read the
  // structure with the getter above, edit it and write it back, so the other settings survive.
  return ::SetupDiSetDeviceInstallParamsW(DeviceInfoSet, DeviceInfoData, DeviceInstallParams);
}
BOOL CSetupApi::SetupDiCallClassInstaller(DI_FUNCTION InstallFunction, HDEVINFO DeviceInfoSet,
                                          PSP_DEVINFO_DATA DeviceInfoData) {
  // The installer acts on whatever class install parameters were stored for this device
  // beforehand, so SetupDiSetClassInstallParamsW has to come first for functions that take
  // parameters.
  return ::SetupDiCallClassInstaller(InstallFunction, DeviceInfoSet, DeviceInfoData);
}
HKEY CSetupApi::SetupDiOpenClassRegKey(const GUID* ClassGuid, REGSAM samDesired) {
  return ::SetupDiOpenClassRegKey(ClassGuid, samDesired);
}
HKEY CSetupApi::SetupDiCreateDevRegKeyW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Scope,
                                        DWORD HwProfile, DWORD KeyType, HINF InfHandle, PCWSTR InfSectionName) {
  return ::SetupDiCreateDevRegKeyW(DeviceInfoSet, DeviceInfoData, Scope, HwProfile, KeyType, InfHandle,
                                   InfSectionName);
}
HKEY CSetupApi::SetupDiOpenDevRegKey(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Scope,
                                     DWORD HwProfile, DWORD KeyType, REGSAM samDesired) {
  return ::SetupDiOpenDevRegKey(DeviceInfoSet, DeviceInfoData, Scope, HwProfile, KeyType, samDesired);
}
BOOL CSetupApi::SetupDiBuildDriverInfoList(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                           DWORD DriverType) {
  // Building can take noticeable time, because drivers are searched for according to the install
  // parameters already set on the device or the set. Change those parameters before this call, not
  // after it.
  return ::SetupDiBuildDriverInfoList(DeviceInfoSet, DeviceInfoData, DriverType);
}
BOOL CSetupApi::SetupDiDestroyDriverInfoList(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                             DWORD DriverType) {
  return ::SetupDiDestroyDriverInfoList(DeviceInfoSet, DeviceInfoData, DriverType);
}
BOOL CSetupApi::SetupDiRemoveDevice(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData) {
  return ::SetupDiRemoveDevice(DeviceInfoSet, DeviceInfoData);
}
BOOL CSetupApi::SetupDiGetSelectedDriverW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                          PSP_DRVINFO_DATA_W DriverInfoData) {
  return ::SetupDiGetSelectedDriverW(DeviceInfoSet, DeviceInfoData, DriverInfoData);
}
BOOL CSetupApi::SetupDiGetDriverInfoDetailW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                            PSP_DRVINFO_DATA_W DriverInfoData,
                                            PSP_DRVINFO_DETAIL_DATA_W DriverInfoDetailData,
                                            DWORD DriverInfoDetailDataSize, PDWORD RequiredSize) {
  // DriverInfoData identifies the driver and must come from this same set, for example from
  // SetupDiGetSelectedDriverW.
  return ::SetupDiGetDriverInfoDetailW(DeviceInfoSet, DeviceInfoData, DriverInfoData, DriverInfoDetailData,
                                       DriverInfoDetailDataSize, RequiredSize);
}
HINF CSetupApi::SetupOpenInfFileW(PCWSTR FileName, PCWSTR InfClass, DWORD InfStyle, PUINT ErrorLine) {
  return ::SetupOpenInfFileW(FileName, InfClass, InfStyle, ErrorLine);
}
BOOL CSetupApi::SetupFindFirstLineW(HINF InfHandle, PCWSTR Section, PCWSTR Key, PINFCONTEXT Context) {
  // A null Key selects the first line of the section, whatever its key. On success Context marks
  // the line found and can be passed to SetupGetLineTextW.
  return ::SetupFindFirstLineW(InfHandle, Section, Key, Context);
}
BOOL CSetupApi::SetupGetLineTextW(PINFCONTEXT Context, HINF InfHandle, PCWSTR Section, PCWSTR Key, PWSTR ReturnBuffer,
                                  DWORD ReturnBufferSize, PDWORD RequiredSize) {
  // The line is named either by Context, or by InfHandle, Section and Key together when Context is
  // null. ReturnBufferSize counts characters including the terminating null.
  return ::SetupGetLineTextW(Context, InfHandle, Section, Key, ReturnBuffer, ReturnBufferSize, RequiredSize);
}
void CSetupApi::SetupCloseInfFile(HINF InfHandle) {
  ::SetupCloseInfFile(InfHandle);
}
DWORD CSetupApi::CMP_WaitNoPendingInstallEvents(DWORD dwTimeout) {
  // A timeout of 0 only polls, and INFINITE blocks until the installations are done. The result is
  // a wait code, so WAIT_OBJECT_0, which is zero, means that nothing is pending.
  return ::CMP_WaitNoPendingInstallEvents(dwTimeout);
}
BOOL CSetupApi::SetupDiSetClassInstallParamsW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                              PSP_CLASSINSTALL_HEADER ClassInstallParams,
                                              DWORD ClassInstallParamsSize) {
  // ClassInstallParamsSize covers the whole structure that starts with the header, whereas the
  // cbSize field inside the header covers the header alone.
  return ::SetupDiSetClassInstallParamsW(DeviceInfoSet, DeviceInfoData, ClassInstallParams, ClassInstallParamsSize);
}

}  // namespace ZuWinApi
