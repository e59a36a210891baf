#pragma once
// The service control manager: opening the manager and services, their status, starting and controlling them,
// their configuration.
//
// Built over the stand-in's service table (platform/advapi/ServiceTable.h, shared below $ZU_ROOT): the local
// manager only (another machine gives RPC_S_SERVER_UNAVAILABLE, a database other than "ServicesActive"
// ERROR_DATABASE_DOES_NOT_EXIST); an unknown service ERROR_SERVICE_DOES_NOT_EXIST; a handle opened without the
// right a call needs ERROR_ACCESS_DENIED; an unknown or closed handle ERROR_INVALID_HANDLE. Starting sets a
// stopped service running (ERROR_SERVICE_DISABLED, ERROR_SERVICE_ALREADY_RUNNING), SERVICE_CONTROL_STOP stops a
// running one (ERROR_SERVICE_NOT_ACTIVE); pause and continue are not accepted. ChangeServiceConfigW keeps the
// type, start type, error control, binary path and display name; the group, dependencies and account are not
// kept and a password is never stored. QueryServiceConfigW reports "LocalSystem" as the account.
#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

ZU_DECLARE_HANDLE(SC_HANDLE);
using LPSC_HANDLE = SC_HANDLE*;

// Manager and service access rights.
constexpr DWORD SC_MANAGER_CONNECT = 0x0001;
constexpr DWORD SC_MANAGER_CREATE_SERVICE = 0x0002;
constexpr DWORD SC_MANAGER_ENUMERATE_SERVICE = 0x0004;
constexpr DWORD SC_MANAGER_LOCK = 0x0008;
constexpr DWORD SC_MANAGER_QUERY_LOCK_STATUS = 0x0010;
constexpr DWORD SC_MANAGER_MODIFY_BOOT_CONFIG = 0x0020;
constexpr DWORD SC_MANAGER_ALL_ACCESS = 0x000F003F;
constexpr DWORD SERVICE_QUERY_CONFIG = 0x0001;
constexpr DWORD SERVICE_CHANGE_CONFIG = 0x0002;
constexpr DWORD SERVICE_QUERY_STATUS = 0x0004;
constexpr DWORD SERVICE_ENUMERATE_DEPENDENTS = 0x0008;
constexpr DWORD SERVICE_START = 0x0010;
constexpr DWORD SERVICE_STOP = 0x0020;
constexpr DWORD SERVICE_PAUSE_CONTINUE = 0x0040;
constexpr DWORD SERVICE_INTERROGATE = 0x0080;
constexpr DWORD SERVICE_USER_DEFINED_CONTROL = 0x0100;
constexpr DWORD SERVICE_ALL_ACCESS = 0x000F01FF;

// Service types, start types, error control.
constexpr DWORD SERVICE_KERNEL_DRIVER = 0x00000001;
constexpr DWORD SERVICE_FILE_SYSTEM_DRIVER = 0x00000002;
constexpr DWORD SERVICE_WIN32_OWN_PROCESS = 0x00000010;
constexpr DWORD SERVICE_WIN32_SHARE_PROCESS = 0x00000020;
constexpr DWORD SERVICE_INTERACTIVE_PROCESS = 0x00000100;
constexpr DWORD SERVICE_BOOT_START = 0x00000000;
constexpr DWORD SERVICE_SYSTEM_START = 0x00000001;
constexpr DWORD SERVICE_AUTO_START = 0x00000002;
constexpr DWORD SERVICE_DEMAND_START = 0x00000003;
constexpr DWORD SERVICE_DISABLED = 0x00000004;
constexpr DWORD SERVICE_ERROR_IGNORE = 0x00000000;
constexpr DWORD SERVICE_ERROR_NORMAL = 0x00000001;
constexpr DWORD SERVICE_ERROR_SEVERE = 0x00000002;
constexpr DWORD SERVICE_ERROR_CRITICAL = 0x00000003;
// ChangeServiceConfigW: leave this setting as it is.
constexpr DWORD SERVICE_NO_CHANGE = 0xFFFFFFFFu;

// States and controls.
constexpr DWORD SERVICE_STOPPED = 0x00000001;
constexpr DWORD SERVICE_START_PENDING = 0x00000002;
constexpr DWORD SERVICE_STOP_PENDING = 0x00000003;
constexpr DWORD SERVICE_RUNNING = 0x00000004;
constexpr DWORD SERVICE_CONTINUE_PENDING = 0x00000005;
constexpr DWORD SERVICE_PAUSE_PENDING = 0x00000006;
constexpr DWORD SERVICE_PAUSED = 0x00000007;
constexpr DWORD SERVICE_CONTROL_STOP = 0x00000001;
constexpr DWORD SERVICE_CONTROL_PAUSE = 0x00000002;
constexpr DWORD SERVICE_CONTROL_CONTINUE = 0x00000003;
constexpr DWORD SERVICE_CONTROL_INTERROGATE = 0x00000004;
constexpr DWORD SERVICE_ACCEPT_STOP = 0x00000001;
constexpr DWORD SERVICE_ACCEPT_PAUSE_CONTINUE = 0x00000002;
constexpr DWORD SERVICE_ACCEPT_SHUTDOWN = 0x00000004;

struct SERVICE_STATUS {
  DWORD dwServiceType;
  DWORD dwCurrentState;
  DWORD dwControlsAccepted;
  DWORD dwWin32ExitCode;
  DWORD dwServiceSpecificExitCode;
  DWORD dwCheckPoint;
  DWORD dwWaitHint;
};
static_assert(sizeof(SERVICE_STATUS) == 28);
using LPSERVICE_STATUS = SERVICE_STATUS*;

struct QUERY_SERVICE_CONFIGW {
  DWORD dwServiceType;
  DWORD dwStartType;
  DWORD dwErrorControl;
  LPWSTR lpBinaryPathName;
  LPWSTR lpLoadOrderGroup;
  DWORD dwTagId;
  LPWSTR lpDependencies;
  LPWSTR lpServiceStartName;
  LPWSTR lpDisplayName;
};
static_assert(sizeof(QUERY_SERVICE_CONFIGW) == 64);
using LPQUERY_SERVICE_CONFIGW = QUERY_SERVICE_CONFIGW*;

ZU_WINAPI SC_HANDLE OpenSCManagerW(LPCWSTR lpMachineName, LPCWSTR lpDatabaseName, DWORD dwDesiredAccess);
ZU_WINAPI SC_HANDLE OpenServiceW(SC_HANDLE hSCManager, LPCWSTR lpServiceName, DWORD dwDesiredAccess);
ZU_WINAPI BOOL CloseServiceHandle(SC_HANDLE hSCObject);
ZU_WINAPI BOOL QueryServiceStatus(SC_HANDLE hService, LPSERVICE_STATUS lpServiceStatus);
ZU_WINAPI BOOL StartServiceW(SC_HANDLE hService, DWORD dwNumServiceArgs, LPCWSTR* lpServiceArgVectors);
ZU_WINAPI BOOL ControlService(SC_HANDLE hService, DWORD dwControl, LPSERVICE_STATUS lpServiceStatus);
// The strings follow the structure in the caller's buffer; a short buffer gives ERROR_INSUFFICIENT_BUFFER and the
// size in *pcbBytesNeeded.
ZU_WINAPI BOOL QueryServiceConfigW(SC_HANDLE hService, LPQUERY_SERVICE_CONFIGW lpServiceConfig, DWORD cbBufSize,
                                   LPDWORD pcbBytesNeeded);
ZU_WINAPI BOOL ChangeServiceConfigW(SC_HANDLE hService, DWORD dwServiceType, DWORD dwStartType, DWORD dwErrorControl,
                                    LPCWSTR lpBinaryPathName, LPCWSTR lpLoadOrderGroup, LPDWORD lpdwTagId,
                                    LPCWSTR lpDependencies, LPCWSTR lpServiceStartName, LPCWSTR lpPassword,
                                    LPCWSTR lpDisplayName);
