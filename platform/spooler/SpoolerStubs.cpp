// The spooler functions before the stand-in spooler exists: each fails as a declared but unbuilt entry does.
#include "platform/spooler/Spooler.h"

namespace {

// T is named at each call so that the failure value is converted to the entry's own return type; a
// bare nullptr would otherwise make T std::nullptr_t instead of HANDLE. No argument of the entry
// reaches this helper, so output parameters keep whatever the caller had in them.
template <class T>
T NotBuilt(T failure) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return failure;
}

}  // namespace

BOOL OpenPrinterW(LPWSTR, LPHANDLE, LPPRINTER_DEFAULTSW) {
  return NotBuilt<BOOL>(FALSE);
}
BOOL ClosePrinter(HANDLE) {
  return NotBuilt<BOOL>(FALSE);
}
HANDLE AddPrinterW(LPWSTR, DWORD, LPBYTE) {
  return NotBuilt<HANDLE>(nullptr);
}
BOOL DeletePrinter(HANDLE) {
  return NotBuilt<BOOL>(FALSE);
}
// Differs from an empty list, which succeeds: here the result is FALSE and neither *pcbNeeded nor
// *pcReturned is written. A caller that asks for the size first must check for
// ERROR_INSUFFICIENT_BUFFER before it allocates from *pcbNeeded.
BOOL EnumPrintersW(DWORD, LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD, LPDWORD) {
  return NotBuilt<BOOL>(FALSE);
}
BOOL GetPrinterW(HANDLE, DWORD, LPBYTE, DWORD, LPDWORD) {
  return NotBuilt<BOOL>(FALSE);
}
BOOL SetPrinterW(HANDLE, DWORD, LPBYTE, DWORD) {
  return NotBuilt<BOOL>(FALSE);
}
BOOL GetDefaultPrinterW(LPWSTR, LPDWORD) {
  return NotBuilt<BOOL>(FALSE);
}
BOOL SetDefaultPrinterW(LPCWSTR) {
  return NotBuilt<BOOL>(FALSE);
}

// The return value is itself the error code, so the code is passed as the failure value; FALSE or
// 0 would read as ERROR_SUCCESS.
DWORD GetPrinterDataExW(HANDLE, LPCWSTR, LPCWSTR, LPDWORD, LPBYTE, DWORD, LPDWORD) {
  return NotBuilt<DWORD>(ERROR_CALL_NOT_IMPLEMENTED);
}
DWORD SetPrinterDataExW(HANDLE, LPCWSTR, LPCWSTR, DWORD, LPBYTE, DWORD) {
  return NotBuilt<DWORD>(ERROR_CALL_NOT_IMPLEMENTED);
}

BOOL GetPrinterDriverW(HANDLE, LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD) {
  return NotBuilt<BOOL>(FALSE);
}
BOOL AddPrinterDriverW(LPWSTR, DWORD, LPBYTE) {
  return NotBuilt<BOOL>(FALSE);
}
BOOL DeletePrinterDriverExW(LPWSTR, LPWSTR, LPWSTR, DWORD, DWORD) {
  return NotBuilt<BOOL>(FALSE);
}
BOOL GetPrinterDriverDirectoryW(LPWSTR, LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD) {
  return NotBuilt<BOOL>(FALSE);
}
BOOL EnumPrinterDriversW(LPWSTR, LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD, LPDWORD) {
  return NotBuilt<BOOL>(FALSE);
}

// *pdwStatus stays unwritten, so it holds a monitor's answer only after a TRUE result.
BOOL XcvDataW(HANDLE, PCWSTR, PBYTE, DWORD, PBYTE, DWORD, PDWORD, PDWORD) {
  return NotBuilt<BOOL>(FALSE);
}
BOOL AddMonitorW(LPWSTR, DWORD, LPBYTE) {
  return NotBuilt<BOOL>(FALSE);
}
BOOL DeleteMonitorW(LPWSTR, LPWSTR, LPWSTR) {
  return NotBuilt<BOOL>(FALSE);
}
BOOL EnumMonitorsW(LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD, LPDWORD) {
  return NotBuilt<BOOL>(FALSE);
}
BOOL EnumPortsW(LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD, LPDWORD) {
  return NotBuilt<BOOL>(FALSE);
}

BOOL SetJobW(HANDLE, DWORD, DWORD, LPBYTE, DWORD) {
  return NotBuilt<BOOL>(FALSE);
}
BOOL GetJobW(HANDLE, DWORD, DWORD, LPBYTE, DWORD, LPDWORD) {
  return NotBuilt<BOOL>(FALSE);
}
BOOL EnumJobsW(HANDLE, DWORD, DWORD, DWORD, LPBYTE, DWORD, LPDWORD, LPDWORD) {
  return NotBuilt<BOOL>(FALSE);
}
DWORD StartDocPrinterW(HANDLE, DWORD, LPBYTE) {
  return NotBuilt<DWORD>(0);
}
BOOL StartPagePrinter(HANDLE) {
  return NotBuilt<BOOL>(FALSE);
}
BOOL WritePrinter(HANDLE, LPVOID, DWORD, LPDWORD) {
  return NotBuilt<BOOL>(FALSE);
}
BOOL EndPagePrinter(HANDLE) {
  return NotBuilt<BOOL>(FALSE);
}
BOOL EndDocPrinter(HANDLE) {
  return NotBuilt<BOOL>(FALSE);
}

// Failure is INVALID_HANDLE_VALUE and not null as in AddPrinterW, so a null test alone would miss
// it.
HANDLE FindFirstPrinterChangeNotification(HANDLE, DWORD, DWORD, LPVOID) {
  return NotBuilt<HANDLE>(INVALID_HANDLE_VALUE);
}
BOOL FindNextPrinterChangeNotification(HANDLE, PDWORD, LPVOID, LPVOID*) {
  return NotBuilt<BOOL>(FALSE);
}
BOOL FindClosePrinterChangeNotification(HANDLE) {
  return NotBuilt<BOOL>(FALSE);
}

// Must be negative, because with fMode 0 a positive result is a byte count. Callers have to test
// the sign before allocating: -1 converted to size_t is a huge size.
LONG DocumentPropertiesW(HWND, HANDLE, LPWSTR, PDEVMODEW, PDEVMODEW, DWORD) {
  return NotBuilt<LONG>(-1);
}
