/*
 * Gives access to the Windows print spooler through g_pSpoolerApi, whose calls land in CSpoolerApi
 * and continue to the global function of the same name. The methods add no checks, retries or
 * conversions, so results and last-error codes are the spooler's own. Work on a printer is framed
 * by OpenPrinterW and ClosePrinter. A raw print job nests further: start the document, start a
 * page, write, end the page, end the document.
 */
#include "foundation/winapi/SpoolerApi.h"

#include "foundation/winapi/StaticInstance.h"
#include "platform/spooler/Spooler.h"

namespace ZuWinApi {
namespace {

constinit detail::StaticInstance<CSpoolerApi> s_instance;

}  // namespace

// Set at compile time, so it is usable during the static initialization of other sources. It stays
// reassignable, and the CSpoolerApi object it first points to is not heap memory.
constinit ISpoolerApi* g_pSpoolerApi = &s_instance.object;

BOOL CSpoolerApi::OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) {
  // A null pPrinterName opens the local print server instead of a printer. pDefault carries the
  // access rights wanted; with null, later administrative calls on the handle can be refused.
  return ::OpenPrinterW(pPrinterName, phPrinter, pDefault);
}
BOOL CSpoolerApi::ClosePrinter(HANDLE hPrinter) {
  return ::ClosePrinter(hPrinter);
}
HANDLE CSpoolerApi::AddPrinterW(LPWSTR pName, DWORD Level, LPBYTE pPrinter) {
  // Returns an open handle, not a flag. Null means failure, and otherwise the caller closes it
  // with ClosePrinter.
  return ::AddPrinterW(pName, Level, pPrinter);
}
BOOL CSpoolerApi::DeletePrinter(HANDLE hPrinter) {
  // Deletes the printer the handle refers to but does not close the handle, so ClosePrinter is
  // still due afterwards.
  return ::DeletePrinter(hPrinter);
}
BOOL CSpoolerApi::EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                                LPDWORD pcbNeeded, LPDWORD pcReturned) {
  // The buffer receives an array of structures whose string pointers point into that same buffer,
  // so it must outlive any use of them. Its size is in bytes, and pcReturned counts structures. If
  // it is too small, the call fails with ERROR_INSUFFICIENT_BUFFER and pcbNeeded tells how much to
  // allocate.
  return ::EnumPrintersW(Flags, Name, Level, pPrinterEnum, cbBuf, pcbNeeded, pcReturned);
}
DWORD CSpoolerApi::GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType,
                                     LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded) {
  // Returns the error code itself, so zero is success, the reverse of the BOOL methods around it.
  // A buffer that is too small gives ERROR_MORE_DATA.
  return ::GetPrinterDataExW(hPrinter, pKeyName, pValueName, pType, pData, nSize, pcbNeeded);
}
DWORD CSpoolerApi::SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type, LPBYTE pData,
                                     DWORD cbData) {
  return ::SetPrinterDataExW(hPrinter, pKeyName, pValueName, Type, pData, cbData);
}
BOOL CSpoolerApi::GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                    DWORD cbBuf, LPDWORD pcbNeeded) {
  return ::GetPrinterDriverW(hPrinter, pEnvironment, Level, pDriverInfo, cbBuf, pcbNeeded);
}
BOOL CSpoolerApi::AddPrinterDriverW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo) {
  return ::AddPrinterDriverW(pName, Level, pDriverInfo);
}
BOOL CSpoolerApi::XcvDataW(HANDLE hXcv, PCWSTR pszDataName, PBYTE pInputData, DWORD cbInputData, PBYTE pOutputData,
                           DWORD cbOutputData, PDWORD pcbOutputNeeded, PDWORD pdwStatus) {
  // There are two results to check. The return value says whether the request was delivered, and
  // pdwStatus holds the outcome reported by the port monitor, so TRUE alone does not prove
  // success.
  return ::XcvDataW(hXcv, pszDataName, pInputData, cbInputData, pOutputData, cbOutputData, pcbOutputNeeded,
                    pdwStatus);
}
BOOL CSpoolerApi::GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  return ::GetPrinterW(hPrinter, Level, pPrinter, cbBuf, pcbNeeded);
}
BOOL CSpoolerApi::DeletePrinterDriverExW(LPWSTR pName, LPWSTR pEnvironment, LPWSTR pDriverName, DWORD dwDeleteFlag,
                                         DWORD dwVersionFlag) {
  // dwVersionFlag takes effect only when dwDeleteFlag asks for a specific version to be deleted.
  return ::DeletePrinterDriverExW(pName, pEnvironment, pDriverName, dwDeleteFlag, dwVersionFlag);
}
BOOL CSpoolerApi::GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory,
                                             DWORD cbBuf, LPDWORD pcbNeeded) {
  // The result is a plain path string, yet cbBuf and pcbNeeded count bytes, so 260 wide characters
  // are 520.
  return ::GetPrinterDriverDirectoryW(pName, pEnvironment, Level, pDriverDirectory, cbBuf, pcbNeeded);
}
BOOL CSpoolerApi::EnumPrinterDriversW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                                      LPDWORD pcbNeeded, LPDWORD pcReturned) {
  return ::EnumPrinterDriversW(pName, pEnvironment, Level, pDriverInfo, cbBuf, pcbNeeded, pcReturned);
}
BOOL CSpoolerApi::SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
  // With Level 0 and a null pPrinter, Command alone is carried out, such as pausing or resuming
  // the printer.
  return ::SetPrinterW(hPrinter, Level, pPrinter, Command);
}
BOOL CSpoolerApi::SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command) {
  return ::SetJobW(hPrinter, JobId, Level, pJob, Command);
}
BOOL CSpoolerApi::GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded) {
  return ::GetJobW(hPrinter, JobId, Level, pJob, cbBuf, pcbNeeded);
}
BOOL CSpoolerApi::EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                            LPDWORD pcbNeeded, LPDWORD pcReturned) {
  // FirstJob is a zero-based position in the queue, not a job ID, and NoJobs limits how many are
  // returned from there.
  return ::EnumJobsW(hPrinter, FirstJob, NoJobs, Level, pJob, cbBuf, pcbNeeded, pcReturned);
}
BOOL CSpoolerApi::SetDefaultPrinterW(LPCWSTR pszPrinter) {
  return ::SetDefaultPrinterW(pszPrinter);
}
BOOL CSpoolerApi::GetDefaultPrinterW(LPWSTR pszBuffer, LPDWORD pcchBuffer) {
  // Unlike the buffers above, this one is measured in characters. pcchBuffer is both input and
  // output, and holds the needed length when the buffer is too small.
  return ::GetDefaultPrinterW(pszBuffer, pcchBuffer);
}
BOOL CSpoolerApi::AddMonitorW(LPWSTR pName, DWORD Level, LPBYTE pMonitors) {
  return ::AddMonitorW(pName, Level, pMonitors);
}
BOOL CSpoolerApi::DeleteMonitorW(LPWSTR pName, LPWSTR pEnvironment, LPWSTR pMonitorName) {
  return ::DeleteMonitorW(pName, pEnvironment, pMonitorName);
}
BOOL CSpoolerApi::EnumMonitorsW(LPWSTR pName, DWORD Level, LPBYTE pMonitor, DWORD cbBuf, LPDWORD pcbNeeded,
                                LPDWORD pcReturned) {
  return ::EnumMonitorsW(pName, Level, pMonitor, cbBuf, pcbNeeded, pcReturned);
}
BOOL CSpoolerApi::EnumPortsW(LPWSTR pName, DWORD Level, LPBYTE pPort, DWORD cbBuf, LPDWORD pcbNeeded,
                             LPDWORD pcReturned) {
  return ::EnumPortsW(pName, Level, pPort, cbBuf, pcbNeeded, pcReturned);
}
DWORD CSpoolerApi::StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
  // Returns the print job's ID, with zero meaning failure, so it must not be compared with TRUE.
  return ::StartDocPrinterW(hPrinter, Level, pDocInfo);
}
BOOL CSpoolerApi::StartPagePrinter(HANDLE hPrinter) {
  return ::StartPagePrinter(hPrinter);
}
BOOL CSpoolerApi::WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  // pcWritten may report fewer bytes than cbBuf, so callers have to compare the two before
  // treating the data as sent.
  return ::WritePrinter(hPrinter, pBuf, cbBuf, pcWritten);
}
BOOL CSpoolerApi::EndPagePrinter(HANDLE hPrinter) {
  return ::EndPagePrinter(hPrinter);
}
BOOL CSpoolerApi::EndDocPrinter(HANDLE hPrinter) {
  return ::EndDocPrinter(hPrinter);
}
HANDLE CSpoolerApi::FindFirstPrinterChangeNotification(HANDLE hPrinter, DWORD fdwFilter, DWORD fdwOptions,
                                                       LPVOID pPrinterNotifyOptions) {
  // Failure is INVALID_HANDLE_VALUE, not null. The returned handle can be waited on and becomes
  // signaled when a watched change occurs.
  return ::FindFirstPrinterChangeNotification(hPrinter, fdwFilter, fdwOptions, pPrinterNotifyOptions);
}
BOOL CSpoolerApi::FindNextPrinterChangeNotification(HANDLE hChange, PDWORD pdwChange, LPVOID pvReserved,
                                                    LPVOID* ppPrinterNotifyInfo) {
  // Call this after each signal; it reports what changed and resets the handle for the next wait.
  // Data returned through ppPrinterNotifyInfo belongs to the caller and is freed with
  // FreePrinterNotifyInfo.
  return ::FindNextPrinterChangeNotification(hChange, pdwChange, pvReserved, ppPrinterNotifyInfo);
}
BOOL CSpoolerApi::FindClosePrinterChangeNotification(HANDLE hChange) {
  // Change handles are closed here, not with CloseHandle or ClosePrinter.
  return ::FindClosePrinterChangeNotification(hChange);
}
LONG CSpoolerApi::DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                                      PDEVMODEW pDevModeInput, DWORD fMode) {
  // An fMode of zero returns the number of bytes needed for the DEVMODE, which can exceed
  // sizeof(DEVMODEW) because drivers append private data. Otherwise the result is IDOK or
  // IDCANCEL, and a negative value means failure.
  return ::DocumentPropertiesW(hWnd, hPrinter, pDeviceName, pDevModeOutput, pDevModeInput, fMode);
}

}  // namespace ZuWinApi
