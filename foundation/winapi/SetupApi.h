/*
 * Declares the contract through which callers reach device installation, and the implementation
 * that passes each call on. Code depends on ISetupApi and calls through the global pointer, so the
 * implementation behind it can be exchanged without touching the callers. Handles flow from the
 * opening methods into the query and change methods and end in the matching close or destroy
 * method. No type here tracks or releases them, so that pairing is the caller's duty.
 */
#pragma once
// The device-installation wrapper: the configuration manager's device nodes and the SetupAPI's device sets,
// interfaces, install parameters, class installers, registry keys, driver lists and INF files.
#include "platform/setupapi/SetupApi.h"

namespace ZuWinApi {

// The signatures repeat the native ones, including their differing ways to report failure.
// CONFIGRET methods return the error itself, with CR_SUCCESS being zero, while BOOL methods return
// zero on failure and leave the reason in GetLastError. The same truth test therefore means
// opposite things for the two groups. A new operation needs a pure virtual here, an override in
// CSetupApi and a forwarder in the source file.
class ISetupApi {
 public:
  // Turns an instance ID string into the DEVINST that the other CM_ methods take. A DEVINST is not
  // a handle to be closed. A null pDeviceID stands for the root of the device tree.
  virtual CONFIGRET CM_Locate_DevNodeW(PDEVINST pdnDevInst, DEVINSTID_W pDeviceID, ULONG ulFlags) = 0;
  // The problem number has meaning only when the returned status includes DN_HAS_PROBLEM, so check
  // that bit before using it.
  virtual CONFIGRET CM_Get_DevNode_Status(PULONG pulStatus, PULONG pulProblemNumber, DEVINST dnDevInst,
                                          ULONG ulFlags) = 0;
  virtual CONFIGRET CM_Get_Device_IDW(DEVINST dnDevInst, PWSTR Buffer, ULONG BufferLen, ULONG ulFlags) = 0;
  // ulProperty takes CM_DRP_ codes, which are one higher than the SPDRP_ codes of
  // SetupDiGetDeviceRegistryPropertyW. The device description, for instance, is 1 here and 0
  // there, so mixing them silently reads a neighbouring property.
  virtual CONFIGRET CM_Get_DevNode_Registry_PropertyW(DEVINST dnDevInst, ULONG ulProperty, PULONG pulRegDataType,
                                                      PVOID Buffer, PULONG pulLength, ULONG ulFlags) = 0;
  virtual CONFIGRET CM_Set_DevNode_Registry_PropertyW(DEVINST dnDevInst, ULONG ulProperty, PCVOID Buffer,
                                                      ULONG ulLength, ULONG ulFlags) = 0;
  virtual CONFIGRET CM_Disable_DevNode(DEVINST dnDevInst, ULONG ulFlags) = 0;
  // Builds a set filled with the devices that match. ClassGuid may be null when Flags contains
  // DIGCF_ALLCLASSES. The caller owns the returned set and ends it with
  // SetupDiDestroyDeviceInfoList.
  virtual HDEVINFO SetupDiGetClassDevsW(const GUID* ClassGuid, PCWSTR Enumerator, HWND hwndParent, DWORD Flags) = 0;
  // Creates a set with no devices in it, to be filled by SetupDiOpenDeviceInfoW or
  // SetupDiCreateDeviceInfoW. Failure is INVALID_HANDLE_VALUE, and ownership is the same as for
  // SetupDiGetClassDevsW.
  virtual HDEVINFO SetupDiCreateDeviceInfoList(const GUID* ClassGuid, HWND hwndParent) = 0;
  virtual BOOL SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) = 0;
  // Walks a set by index from zero. With three devices, indexes 0, 1 and 2 succeed and 3 returns
  // FALSE with ERROR_NO_MORE_ITEMS, which is the normal end of the loop. cbSize in DeviceInfoData
  // must be set before the call.
  virtual BOOL SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex, PSP_DEVINFO_DATA DeviceInfoData) = 0;
  virtual BOOL SetupDiGetDeviceRegistryPropertyW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                                 DWORD Property, PDWORD PropertyRegDataType, PBYTE PropertyBuffer,
                                                 DWORD PropertyBufferSize, PDWORD RequiredSize) = 0;
  virtual BOOL SetupDiOpenDeviceInfoW(HDEVINFO DeviceInfoSet, PCWSTR DeviceInstanceId, HWND hwndParent,
                                      DWORD OpenFlags, PSP_DEVINFO_DATA DeviceInfoData) = 0;
  // Adds a new device element to the set. Creating the element does not yet register the device
  // with the system unless DICD_GENERATE_ID's result is later registered, for example through the
  // class installer with DIF_REGISTERDEVICE.
  virtual BOOL SetupDiCreateDeviceInfoW(HDEVINFO DeviceInfoSet, PCWSTR DeviceName, const GUID* ClassGuid,
                                        PCWSTR DeviceDescription, HWND hwndParent, DWORD CreationFlags,
                                        PSP_DEVINFO_DATA DeviceInfoData) = 0;
  // MemberIndex again starts at zero and runs until ERROR_NO_MORE_ITEMS. The result only
  // identifies an interface; its path comes from SetupDiGetDeviceInterfaceDetailW.
  virtual BOOL SetupDiEnumDeviceInterfaces(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                           const GUID* InterfaceClassGuid, DWORD MemberIndex,
                                           PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData) = 0;
  // The detail structure ends in a path of variable length. Its cbSize must hold the size of the
  // fixed structure, while DeviceInterfaceDetailDataSize holds the size of the whole allocation;
  // putting the allocation size in cbSize makes the call fail.
  virtual BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO DeviceInfoSet, PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData,
                                                PSP_DEVICE_INTERFACE_DETAIL_DATA_W DeviceInterfaceDetailData,
                                                DWORD DeviceInterfaceDetailDataSize, PDWORD RequiredSize,
                                                PSP_DEVINFO_DATA DeviceInfoData) = 0;
  // cbSize must be filled in before the read. A null DeviceInfoData addresses the parameters of
  // the set itself rather than those of one device.
  virtual BOOL SetupDiGetDeviceInstallParamsW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                              PSP_DEVINSTALL_PARAMS_W DeviceInstallParams) = 0;
  virtual BOOL SetupDiSetDeviceInstallParamsW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                              PSP_DEVINSTALL_PARAMS_W DeviceInstallParams) = 0;
  // InstallFunction is a DIF_ code that selects the request sent to the class installer and any
  // co-installers, with the default handling following where it applies. Its effects can therefore
  // reach well beyond the set.
  virtual BOOL SetupDiCallClassInstaller(DI_FUNCTION InstallFunction, HDEVINFO DeviceInfoSet,
                                         PSP_DEVINFO_DATA DeviceInfoData) = 0;
  // Like the two device key methods below, this reports failure as INVALID_HANDLE_VALUE, not null.
  // A valid key belongs to the caller and is closed with RegCloseKey.
  virtual HKEY SetupDiOpenClassRegKey(const GUID* ClassGuid, REGSAM samDesired) = 0;
  // InfHandle and InfSectionName go together: give both to have that INF section processed for the
  // new key, or leave both null.
  virtual HKEY SetupDiCreateDevRegKeyW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Scope,
                                       DWORD HwProfile, DWORD KeyType, HINF InfHandle, PCWSTR InfSectionName) = 0;
  // Opens an existing key and does not create one. KeyType chooses between the device's hardware
  // key (DIREG_DEV) and its driver key (DIREG_DRV).
  virtual HKEY SetupDiOpenDevRegKey(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Scope,
                                    DWORD HwProfile, DWORD KeyType, REGSAM samDesired) = 0;
  // The list is attached to the device, or to the set when DeviceInfoData is null. Free it with
  // SetupDiDestroyDriverInfoList, using the same device and DriverType.
  virtual BOOL SetupDiBuildDriverInfoList(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                          DWORD DriverType) = 0;
  virtual BOOL SetupDiDestroyDriverInfoList(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                            DWORD DriverType) = 0;
  virtual BOOL SetupDiRemoveDevice(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData) = 0;
  // Fails with ERROR_NO_DRIVER_SELECTED when no driver has been chosen, which a caller can treat
  // as an answer rather than a fault. cbSize must be set beforehand.
  virtual BOOL SetupDiGetSelectedDriverW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                         PSP_DRVINFO_DATA_W DriverInfoData) = 0;
  virtual BOOL SetupDiGetDriverInfoDetailW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                           PSP_DRVINFO_DATA_W DriverInfoData,
                                           PSP_DRVINFO_DETAIL_DATA_W DriverInfoDetailData,
                                           DWORD DriverInfoDetailDataSize, PDWORD RequiredSize) = 0;
  // Returns INVALID_HANDLE_VALUE on failure. ErrorLine is useful for syntax errors, where it gives
  // the line at which loading stopped. A successful handle is closed with SetupCloseInfFile.
  virtual HINF SetupOpenInfFileW(PCWSTR FileName, PCWSTR InfClass, DWORD InfStyle, PUINT ErrorLine) = 0;
  virtual BOOL SetupFindFirstLineW(HINF InfHandle, PCWSTR Section, PCWSTR Key, PINFCONTEXT Context) = 0;
  virtual BOOL SetupGetLineTextW(PINFCONTEXT Context, HINF InfHandle, PCWSTR Section, PCWSTR Key, PWSTR ReturnBuffer,
                                 DWORD ReturnBufferSize, PDWORD RequiredSize) = 0;
  // Returns nothing, so failure cannot be detected. An INFCONTEXT found through this handle must
  // not be used once it is closed.
  virtual void SetupCloseInfFile(HINF InfHandle) = 0;
  virtual DWORD CMP_WaitNoPendingInstallEvents(DWORD dwTimeout) = 0;
  // Stores parameters for a later SetupDiCallClassInstaller on the same device. The
  // InstallFunction in the header has to name the request they are meant for. A null pointer with
  // size 0 clears what was stored.
  virtual BOOL SetupDiSetClassInstallParamsW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                             PSP_CLASSINSTALL_HEADER ClassInstallParams,
                                             DWORD ClassInstallParamsSize) = 0;
  // Virtual so that an implementation deleted through an ISetupApi pointer runs its own
  // destructor.
  virtual ~ISetupApi() = default;
};

// Forwards every operation to the layer.
class CSetupApi : public ISetupApi {
 public:
  // constexpr is what allows the shared instance to be constant-initialized. A member that needs
  // run-time construction would break the constinit definition.
  constexpr CSetupApi() = default;

  CONFIGRET CM_Locate_DevNodeW(PDEVINST pdnDevInst, DEVINSTID_W pDeviceID, ULONG ulFlags) override;
  CONFIGRET CM_Get_DevNode_Status(PULONG pulStatus, PULONG pulProblemNumber, DEVINST dnDevInst,
                                  ULONG ulFlags) override;
  CONFIGRET CM_Get_Device_IDW(DEVINST dnDevInst, PWSTR Buffer, ULONG BufferLen, ULONG ulFlags) override;
  CONFIGRET CM_Get_DevNode_Registry_PropertyW(DEVINST dnDevInst, ULONG ulProperty, PULONG pulRegDataType,
                                              PVOID Buffer, PULONG pulLength, ULONG ulFlags) override;
  CONFIGRET CM_Set_DevNode_Registry_PropertyW(DEVINST dnDevInst, ULONG ulProperty, PCVOID Buffer, ULONG ulLength,
                                              ULONG ulFlags) override;
  CONFIGRET CM_Disable_DevNode(DEVINST dnDevInst, ULONG ulFlags) override;
  HDEVINFO SetupDiGetClassDevsW(const GUID* ClassGuid, PCWSTR Enumerator, HWND hwndParent, DWORD Flags) override;
  HDEVINFO SetupDiCreateDeviceInfoList(const GUID* ClassGuid, HWND hwndParent) override;
  BOOL SetupDiDestroyDeviceInfoList(HDEVINFO DeviceInfoSet) override;
  BOOL SetupDiEnumDeviceInfo(HDEVINFO DeviceInfoSet, DWORD MemberIndex, PSP_DEVINFO_DATA DeviceInfoData) override;
  BOOL SetupDiGetDeviceRegistryPropertyW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Property,
                                         PDWORD PropertyRegDataType, PBYTE PropertyBuffer, DWORD PropertyBufferSize,
                                         PDWORD RequiredSize) override;
  BOOL SetupDiOpenDeviceInfoW(HDEVINFO DeviceInfoSet, PCWSTR DeviceInstanceId, HWND hwndParent, DWORD OpenFlags,
                              PSP_DEVINFO_DATA DeviceInfoData) override;
  BOOL SetupDiCreateDeviceInfoW(HDEVINFO DeviceInfoSet, PCWSTR DeviceName, const GUID* ClassGuid,
                                PCWSTR DeviceDescription, HWND hwndParent, DWORD CreationFlags,
                                PSP_DEVINFO_DATA DeviceInfoData) override;
  BOOL SetupDiEnumDeviceInterfaces(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                   const GUID* InterfaceClassGuid, DWORD MemberIndex,
                                   PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData) override;
  BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO DeviceInfoSet, PSP_DEVICE_INTERFACE_DATA DeviceInterfaceData,
                                        PSP_DEVICE_INTERFACE_DETAIL_DATA_W DeviceInterfaceDetailData,
                                        DWORD DeviceInterfaceDetailDataSize, PDWORD RequiredSize,
                                        PSP_DEVINFO_DATA DeviceInfoData) override;
  BOOL SetupDiGetDeviceInstallParamsW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                      PSP_DEVINSTALL_PARAMS_W DeviceInstallParams) override;
  BOOL SetupDiSetDeviceInstallParamsW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                      PSP_DEVINSTALL_PARAMS_W DeviceInstallParams) override;
  BOOL SetupDiCallClassInstaller(DI_FUNCTION InstallFunction, HDEVINFO DeviceInfoSet,
                                 PSP_DEVINFO_DATA DeviceInfoData) override;
  HKEY SetupDiOpenClassRegKey(const GUID* ClassGuid, REGSAM samDesired) override;
  HKEY SetupDiCreateDevRegKeyW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Scope, DWORD HwProfile,
                               DWORD KeyType, HINF InfHandle, PCWSTR InfSectionName) override;
  HKEY SetupDiOpenDevRegKey(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD Scope, DWORD HwProfile,
                            DWORD KeyType, REGSAM samDesired) override;
  BOOL SetupDiBuildDriverInfoList(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData, DWORD DriverType) override;
  BOOL SetupDiDestroyDriverInfoList(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                    DWORD DriverType) override;
  BOOL SetupDiRemoveDevice(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData) override;
  BOOL SetupDiGetSelectedDriverW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                 PSP_DRVINFO_DATA_W DriverInfoData) override;
  BOOL SetupDiGetDriverInfoDetailW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                   PSP_DRVINFO_DATA_W DriverInfoData, PSP_DRVINFO_DETAIL_DATA_W DriverInfoDetailData,
                                   DWORD DriverInfoDetailDataSize, PDWORD RequiredSize) override;
  HINF SetupOpenInfFileW(PCWSTR FileName, PCWSTR InfClass, DWORD InfStyle, PUINT ErrorLine) override;
  BOOL SetupFindFirstLineW(HINF InfHandle, PCWSTR Section, PCWSTR Key, PINFCONTEXT Context) override;
  BOOL SetupGetLineTextW(PINFCONTEXT Context, HINF InfHandle, PCWSTR Section, PCWSTR Key, PWSTR ReturnBuffer,
                         DWORD ReturnBufferSize, PDWORD RequiredSize) override;
  void SetupCloseInfFile(HINF InfHandle) override;
  DWORD CMP_WaitNoPendingInstallEvents(DWORD dwTimeout) override;
  BOOL SetupDiSetClassInstallParamsW(HDEVINFO DeviceInfoSet, PSP_DEVINFO_DATA DeviceInfoData,
                                     PSP_CLASSINSTALL_HEADER ClassInstallParams,
                                     DWORD ClassInstallParamsSize) override;
};

// Not owned by its users: it points at a static object by default, so it must never be deleted.
extern ISetupApi* g_pSetupApi;

}  // namespace ZuWinApi
