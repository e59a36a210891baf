/*
 * Puts the print spooler calls behind an abstract interface, so that callers depend on virtual
 * methods and not on the system functions. A call goes through g_pSpoolerApi to CSpoolerApi, which
 * has no data members. What state there is lives behind the handles: one from OpenPrinterW or
 * AddPrinterW is passed to the later calls and ends with ClosePrinter. Printing nests in a fixed
 * order, a document around pages around writes. Results of varying size go into buffers that the
 * caller owns.
 */
#pragma once
// The print spooler wrapper: printers, printer data, drivers, ports and monitors, jobs and documents, change
// notifications, DEVMODEs.
#include "platform/spooler/SpoolerTypes.h"

namespace ZuWinApi {

class ISpoolerApi {
 public:
  // The handle stored through phPrinter stays open until ClosePrinter gets it. The access rights
  // asked for in pDefault decide which later calls the handle is good for; a null pDefault asks
  // for the default rights.
  virtual BOOL OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) = 0;
  virtual BOOL ClosePrinter(HANDLE hPrinter) = 0;
  // Returns an open printer handle, not a BOOL. Null means failure, and a successful result needs
  // ClosePrinter even if the caller wanted nothing but the new printer.
  virtual HANDLE AddPrinterW(LPWSTR pName, DWORD Level, LPBYTE pPrinter) = 0;
  // Takes the printer out of the system, not the handle out of the process: ClosePrinter is still
  // needed afterwards.
  virtual BOOL DeletePrinter(HANDLE hPrinter) = 0;
  // Usually called twice. With cbBuf 0 the first call fails with ERROR_INSUFFICIENT_BUFFER and
  // stores the size, say 600, in pcbNeeded; the second passes a 600-byte buffer. The structures
  // come first and their strings lie in the same buffer, so the size is more than pcReturned times
  // the structure size, and the buffer must outlive the use of those strings. The set can grow
  // between the two calls, so the second may fail the same way.
  virtual BOOL EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                             LPDWORD pcbNeeded, LPDWORD pcReturned) = 0;
  // Returns the error code itself, where 0 is success, so a test written for the BOOL methods
  // would read it backwards. A short buffer gives ERROR_MORE_DATA.
  virtual DWORD GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData,
                                  DWORD nSize, LPDWORD pcbNeeded) = 0;
  // Also returns an error code. cbData counts bytes and, for a string value, includes the
  // terminating null: a two-character text takes 6 bytes.
  virtual DWORD SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type, LPBYTE pData,
                                  DWORD cbData) = 0;
  virtual BOOL GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                                 LPDWORD pcbNeeded) = 0;
  virtual BOOL AddPrinterDriverW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo) = 0;
  // Reports on two levels. The return value tells whether the request was delivered, and pdwStatus
  // holds the outcome of the operation itself, so a caller has to check both.
  virtual BOOL XcvDataW(HANDLE hXcv, PCWSTR pszDataName, PBYTE pInputData, DWORD cbInputData, PBYTE pOutputData,
                        DWORD cbOutputData, PDWORD pcbOutputNeeded, PDWORD pdwStatus) = 0;
  virtual BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) = 0;
  virtual BOOL DeletePrinterDriverExW(LPWSTR pName, LPWSTR pEnvironment, LPWSTR pDriverName, DWORD dwDeleteFlag,
                                      DWORD dwVersionFlag) = 0;
  virtual BOOL GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory,
                                          DWORD cbBuf, LPDWORD pcbNeeded) = 0;
  virtual BOOL EnumPrinterDriversW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                                   LPDWORD pcbNeeded, LPDWORD pcReturned) = 0;
  // Level and pPrinter belong together: Level names the structure that pPrinter points to. A
  // control command such as pausing goes with Level 0.
  virtual BOOL SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) = 0;
  // Level 0 with a null pJob leaves the job's settings alone and carries out Command only.
  virtual BOOL SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command) = 0;
  virtual BOOL GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded) = 0;
  // FirstJob is a zero-based position in the queue, not a job identifier, and NoJobs caps how many
  // are returned: 0 and 10 ask for the first ten jobs.
  virtual BOOL EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                         LPDWORD pcbNeeded, LPDWORD pcReturned) = 0;
  virtual BOOL SetDefaultPrinterW(LPCWSTR pszPrinter) = 0;
  // Counts characters, not bytes as the buffer methods above do, and includes the terminating
  // null: a six-character name needs 7.
  virtual BOOL GetDefaultPrinterW(LPWSTR pszBuffer, LPDWORD pcchBuffer) = 0;
  virtual BOOL AddMonitorW(LPWSTR pName, DWORD Level, LPBYTE pMonitors) = 0;
  virtual BOOL DeleteMonitorW(LPWSTR pName, LPWSTR pEnvironment, LPWSTR pMonitorName) = 0;
  virtual BOOL EnumMonitorsW(LPWSTR pName, DWORD Level, LPBYTE pMonitor, DWORD cbBuf, LPDWORD pcbNeeded,
                             LPDWORD pcReturned) = 0;
  virtual BOOL EnumPortsW(LPWSTR pName, DWORD Level, LPBYTE pPort, DWORD cbBuf, LPDWORD pcbNeeded,
                          LPDWORD pcReturned) = 0;
  // Returns the print job's identifier, with 0 for failure. The pages and writes that follow on
  // this handle belong to that job until EndDocPrinter.
  virtual DWORD StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) = 0;
  virtual BOOL StartPagePrinter(HANDLE hPrinter) = 0;
  // The data goes to the document started on this handle, so StartDocPrinterW has to come first.
  // pcWritten receives the number of bytes taken.
  virtual BOOL WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) = 0;
  virtual BOOL EndPagePrinter(HANDLE hPrinter) = 0;
  virtual BOOL EndDocPrinter(HANDLE hPrinter) = 0;
  // Failure is INVALID_HANDLE_VALUE, not null. The result can be waited on, and is closed with
  // FindClosePrinterChangeNotification, not with ClosePrinter.
  virtual HANDLE FindFirstPrinterChangeNotification(HANDLE hPrinter, DWORD fdwFilter, DWORD fdwOptions,
                                                    LPVOID pPrinterNotifyOptions) = 0;
  // Call it after the handle is signalled: it reports what changed and resets the handle, without
  // which the next wait would return at once.
  virtual BOOL FindNextPrinterChangeNotification(HANDLE hChange, PDWORD pdwChange, LPVOID pvReserved,
                                                 LPVOID* ppPrinterNotifyInfo) = 0;
  virtual BOOL FindClosePrinterChangeNotification(HANDLE hChange) = 0;
  // The meaning of the result depends on fMode. With 0 it is the size in bytes that the output
  // DEVMODE needs, which can exceed sizeof(DEVMODEW) because drivers append private data;
  // otherwise it is a dialog-style result such as IDOK. Negative values are failures.
  virtual LONG DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                                   PDEVMODEW pDevModeInput, DWORD fMode) = 0;
  // Virtual, so that an implementation can be destroyed through a pointer to the interface.
  virtual ~ISpoolerApi() = default;
};

// Forwards every operation to the layer.
class CSpoolerApi : public ISpoolerApi {
 public:
  // Being constexpr, it lets an object of this class be built at compile time, with no dependence
  // on the order of static constructors. A member without constant initialisation would end that.
  constexpr CSpoolerApi() = default;

  BOOL OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) override;
  BOOL ClosePrinter(HANDLE hPrinter) override;
  HANDLE AddPrinterW(LPWSTR pName, DWORD Level, LPBYTE pPrinter) override;
  BOOL DeletePrinter(HANDLE hPrinter) override;
  BOOL EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf, LPDWORD pcbNeeded,
                     LPDWORD pcReturned) override;
  DWORD GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData,
                          DWORD nSize, LPDWORD pcbNeeded) override;
  DWORD SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type, LPBYTE pData,
                          DWORD cbData) override;
  BOOL GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                         LPDWORD pcbNeeded) override;
  BOOL AddPrinterDriverW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo) override;
  BOOL XcvDataW(HANDLE hXcv, PCWSTR pszDataName, PBYTE pInputData, DWORD cbInputData, PBYTE pOutputData,
                DWORD cbOutputData, PDWORD pcbOutputNeeded, PDWORD pdwStatus) override;
  BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) override;
  BOOL DeletePrinterDriverExW(LPWSTR pName, LPWSTR pEnvironment, LPWSTR pDriverName, DWORD dwDeleteFlag,
                              DWORD dwVersionFlag) override;
  BOOL GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory,
                                  DWORD cbBuf, LPDWORD pcbNeeded) override;
  BOOL EnumPrinterDriversW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                           LPDWORD pcbNeeded, LPDWORD pcReturned) override;
  BOOL SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) override;
  BOOL SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command) override;
  BOOL GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded) override;
  BOOL EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                 LPDWORD pcbNeeded, LPDWORD pcReturned) override;
  BOOL SetDefaultPrinterW(LPCWSTR pszPrinter) override;
  BOOL GetDefaultPrinterW(LPWSTR pszBuffer, LPDWORD pcchBuffer) override;
  BOOL AddMonitorW(LPWSTR pName, DWORD Level, LPBYTE pMonitors) override;
  BOOL DeleteMonitorW(LPWSTR pName, LPWSTR pEnvironment, LPWSTR pMonitorName) override;
  BOOL EnumMonitorsW(LPWSTR pName, DWORD Level, LPBYTE pMonitor, DWORD cbBuf, LPDWORD pcbNeeded,
                     LPDWORD pcReturned) override;
  BOOL EnumPortsW(LPWSTR pName, DWORD Level, LPBYTE pPort, DWORD cbBuf, LPDWORD pcbNeeded,
                  LPDWORD pcReturned) override;
  DWORD StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) override;
  BOOL StartPagePrinter(HANDLE hPrinter) override;
  BOOL WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) override;
  BOOL EndPagePrinter(HANDLE hPrinter) override;
  BOOL EndDocPrinter(HANDLE hPrinter) override;
  HANDLE FindFirstPrinterChangeNotification(HANDLE hPrinter, DWORD fdwFilter, DWORD fdwOptions,
                                            LPVOID pPrinterNotifyOptions) override;
  BOOL FindNextPrinterChangeNotification(HANDLE hChange, PDWORD pdwChange, LPVOID pvReserved,
                                         LPVOID* ppPrinterNotifyInfo) override;
  BOOL FindClosePrinterChangeNotification(HANDLE hChange) override;
  LONG DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                           PDEVMODEW pDevModeInput, DWORD fMode) override;
};

// Typed as the interface, so callers need no knowledge of the class behind it. The pointer itself
// is not const and can be set to another implementation.
extern ISpoolerApi* g_pSpoolerApi;

}  // namespace ZuWinApi
