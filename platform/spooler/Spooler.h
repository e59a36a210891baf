#pragma once
// The print spooler's API ("winspool.drv"): printers, printer data, drivers, ports and monitors, jobs and
// documents, change notifications, DEVMODEs.
//
// A stand-in spooler shared by every process below one $ZU_ROOT (state in files below $ZU_ROOT/spooler, see
// SpoolStore.h; printer data in the registry, HKLM\SYSTEM\CurrentControlSet\Control\Print\Printers). Only the
// local machine exists: a server name other than null or empty gives ERROR_INVALID_NAME, a printer name of the
// form "\\server\queue" ERROR_INVALID_PRINTER_NAME. Names of printers, ports, monitors and drivers are compared
// without regard to case. Set-up that Windows does through installers and port monitors, and the print side of a
// job, are in SpoolAdmin.h.
//
// Handles: OpenPrinterW takes a printer name, null or "" (the print server), ",XcvMonitor <monitor>" or
// ",XcvPort <port>" (a monitor's transceive handle). A printer handle's rights are the DesiredAccess asked
// (PRINTER_ACCESS_USE without defaults); a printer with a restriction (SpoolAdmin.h) refuses an administrative
// open with ERROR_ACCESS_DENIED. SetPrinterW, SetPrinterDataExW and DeletePrinter need PRINTER_ACCESS_ADMINISTER.
// A handle whose printer was deleted or renamed meanwhile fails with ERROR_PRINTER_NOT_FOUND.
//
// Buffers: the queries and enumerations fill the caller's buffer with the records first and their texts and
// DEVMODEs after them; a buffer too small (or null) gives ERROR_INSUFFICIENT_BUFFER with *pcbNeeded set and the
// buffer untouched. An enumeration with nothing to list succeeds with 0 bytes needed and 0 records.
#include "platform/base/Export.h"
#include "platform/base/WinError.h"
#include "platform/spooler/SpoolerTypes.h"

// Printers.
ZU_WINAPI BOOL OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault);
ZU_WINAPI BOOL ClosePrinter(HANDLE hPrinter);
// Null on failure.
ZU_WINAPI HANDLE AddPrinterW(LPWSTR pName, DWORD Level, LPBYTE pPrinter);
ZU_WINAPI BOOL DeletePrinter(HANDLE hPrinter);
ZU_WINAPI BOOL EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                             LPDWORD pcbNeeded, LPDWORD pcReturned);
ZU_WINAPI BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);
ZU_WINAPI BOOL SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command);
// The default printer. Imported by ordinal: GetDefaultPrinterW 203, SetDefaultPrinterW 204.
ZU_WINAPI BOOL GetDefaultPrinterW(LPWSTR pszBuffer, LPDWORD pcchBuffer);
ZU_WINAPI BOOL SetDefaultPrinterW(LPCWSTR pszPrinter);

// Printer data: these return the Win32 error (ERROR_SUCCESS on success) and leave the last error alone. A value
// larger than nSize gives ERROR_MORE_DATA with its type and size (a value of 0 bytes fits any buffer); a missing
// key or value ERROR_FILE_NOT_FOUND; a restricted printer's data ERROR_ACCESS_DENIED. Values keep their bytes
// exactly: a REG_SZ stored without its terminating zero is read back without it.
ZU_WINAPI DWORD GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData,
                                  DWORD nSize, LPDWORD pcbNeeded);
ZU_WINAPI DWORD SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type, LPBYTE pData,
                                  DWORD cbData);

// Drivers.
ZU_WINAPI BOOL GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                                 LPDWORD pcbNeeded);
ZU_WINAPI BOOL AddPrinterDriverW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo);
ZU_WINAPI BOOL DeletePrinterDriverExW(LPWSTR pName, LPWSTR pEnvironment, LPWSTR pDriverName, DWORD dwDeleteFlag,
                                      DWORD dwVersionFlag);
ZU_WINAPI BOOL GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory,
                                          DWORD cbBuf, LPDWORD pcbNeeded);
ZU_WINAPI BOOL EnumPrinterDriversW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                                   LPDWORD pcbNeeded, LPDWORD pcReturned);

// Ports and port monitors. XcvDataW talks to the monitor of a handle opened on ",XcvPort <port>" or
// ",XcvMonitor <monitor>"; *pdwStatus is the monitor's own answer.
ZU_WINAPI BOOL XcvDataW(HANDLE hXcv, PCWSTR pszDataName, PBYTE pInputData, DWORD cbInputData, PBYTE pOutputData,
                        DWORD cbOutputData, PDWORD pcbOutputNeeded, PDWORD pdwStatus);
ZU_WINAPI BOOL AddMonitorW(LPWSTR pName, DWORD Level, LPBYTE pMonitors);
ZU_WINAPI BOOL DeleteMonitorW(LPWSTR pName, LPWSTR pEnvironment, LPWSTR pMonitorName);
ZU_WINAPI BOOL EnumMonitorsW(LPWSTR pName, DWORD Level, LPBYTE pMonitor, DWORD cbBuf, LPDWORD pcbNeeded,
                             LPDWORD pcReturned);
ZU_WINAPI BOOL EnumPortsW(LPWSTR pName, DWORD Level, LPBYTE pPort, DWORD cbBuf, LPDWORD pcbNeeded,
                          LPDWORD pcReturned);

// Jobs and documents. StartDocPrinterW returns the job identifier, 0 on failure; the job is JOB_STATUS_SPOOLING
// until EndDocPrinter. EnumJobsW lists a printer's jobs in queue order (levels 1 and 2); GetJobW and SetJobW of a
// job that is not the printer's give ERROR_INVALID_PARAMETER. JOB_CONTROL_DELETE (and CANCEL) removes a job at
// once, or marks it JOB_STATUS_DELETING while it is being written or printed: WritePrinter then fails with
// ERROR_PRINT_CANCELLED and the job goes at EndDocPrinter (or when the print side finishes it).
ZU_WINAPI BOOL SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command);
ZU_WINAPI BOOL GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded);
ZU_WINAPI BOOL EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                         LPDWORD pcbNeeded, LPDWORD pcReturned);
ZU_WINAPI DWORD StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo);
ZU_WINAPI BOOL StartPagePrinter(HANDLE hPrinter);
ZU_WINAPI BOOL WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);
ZU_WINAPI BOOL EndPagePrinter(HANDLE hPrinter);
ZU_WINAPI BOOL EndDocPrinter(HANDLE hPrinter);

// Change notifications: a waitable handle, INVALID_HANDLE_VALUE on failure.
ZU_WINAPI HANDLE FindFirstPrinterChangeNotification(HANDLE hPrinter, DWORD fdwFilter, DWORD fdwOptions,
                                                    LPVOID pPrinterNotifyOptions);
ZU_WINAPI BOOL FindNextPrinterChangeNotification(HANDLE hChange, PDWORD pdwChange, LPVOID pvReserved,
                                                 LPVOID* ppPrinterNotifyInfo);
ZU_WINAPI BOOL FindClosePrinterChangeNotification(HANDLE hChange);

// With fMode 0: the size of the printer's full DEVMODE (private part included); otherwise IDOK (1), DM_IN_BUFFER
// merging the valid fields of the input and DM_OUT_BUFFER copying the result out. No dialog is shown: DM_IN_PROMPT
// answers IDOK. Negative on failure.
ZU_WINAPI LONG DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                                   PDEVMODEW pDevModeInput, DWORD fMode);
