/*
 * Answers spooler calls from maps and lists in memory, so code that goes through
 * ZuWinApi::g_pSpoolerApi runs without real printers. A test creates the object, fills in
 * printers, drivers and the errors to return, and then runs the code under test. OpenPrinterW
 * gives out handles, which the data, job and purge calls turn back into a printer. The
 * enumerations follow the Win32 two-call pattern: the needed size with ERROR_INSUFFICIENT_BUFFER
 * first, then the filled buffer. Nested objects must end in reverse order, because each restores
 * the pointer it found.
 */
#pragma once
// A spooler for tests of the queue readers: printers with printer data and jobs in memory, installed as
// ZuWinApi::g_pSpoolerApi for the life of the object. Calls it does not model go to the real layer.
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/winapi/SpoolerApi.h"
#include "platform/registry/Registry.h"

namespace ZuDeviceManagerTest {

class FakeSpooler : public ZuWinApi::CSpoolerApi {
 public:
  struct Value {
    DWORD dwType = REG_SZ;
    std::vector<BYTE> data;
  };
  struct Printer {
    // Keyed by key name and value name together; both must match exactly, case included.
    std::map<std::pair<std::u16string, std::u16string>, Value> data;
    std::vector<DWORD> jobs;
    bool bDenyData = false;          // printer data reads answer ERROR_ACCESS_DENIED
    bool bDenyAdmin = false;         // administrative opens fail
    DWORD dwPurgeError = 0;          // a purge fails with this error (0: it succeeds)
    bool bPrintingJobStays = false;  // a purge leaves the first job (it is printing)
    int nPurges = 0;
  };
  struct Driver {
    std::u16string wsName, wsMonitor, wsHardwareId;
    std::vector<DWORD> deleteErrors;  // the answers of DeletePrinterDriverEx in turn; then success
    int nDeleteCalls = 0;
  };

  FakeSpooler() : m_pSaved(ZuWinApi::g_pSpoolerApi) { ZuWinApi::g_pSpoolerApi = this; }
  ~FakeSpooler() override { ZuWinApi::g_pSpoolerApi = m_pSaved; }
  // A copy would restore the saved pointer a second time when it is destroyed, so copying is ruled
  // out.
  FakeSpooler(const FakeSpooler&) = delete;
  FakeSpooler& operator=(const FakeSpooler&) = delete;

  // An existing printer of that name is returned unchanged. The reference stays valid while
  // further printers are added, since a map does not move its elements.
  Printer& Add(const std::u16string& wsName) { return m_printers[wsName]; }

  // A REG_SZ value with its terminator (bTerminated false leaves it off).
  void SetText(const std::u16string& wsPrinter, const std::u16string& wsKey, const std::u16string& wsValue,
               const std::u16string& wsText, bool bTerminated = true) {
    Value v;
    // The size is in bytes: "AB" takes (2 + 1) * 2 = 6 with its terminator and 4 without. The
    // unterminated form lets a test check readers that must not rely on the final zero.
    const size_t cb = (wsText.size() + (bTerminated ? 1 : 0)) * sizeof(WCHAR);
    v.data.resize(cb);
    if (cb != 0) std::memcpy(v.data.data(), wsText.c_str(), cb);
    m_printers[wsPrinter].data[{wsKey, wsValue}] = v;
  }
  void SetDword(const std::u16string& wsPrinter, const std::u16string& wsKey, const std::u16string& wsValue,
                DWORD dw) {
    Value v{REG_DWORD, std::vector<BYTE>(4)};
    std::memcpy(v.data.data(), &dw, 4);
    m_printers[wsPrinter].data[{wsKey, wsValue}] = v;
  }

  // Opens minus closes, so 0 after the code under test has run means that it closed as many
  // handles as it opened.
  int OpenHandles() const { return m_nOpen; }

  // Use the reference before the next AddDriver call, which may move the vector's elements.
  Driver& AddDriver(const std::u16string& wsName) {
    m_drivers.push_back(Driver{wsName, {}, {}, {}, 0});
    return m_drivers.back();
  }
  // The answers of DeleteMonitor in turn for the monitor; then success.
  std::map<std::u16string, std::vector<DWORD>> monitorErrors;
  std::vector<std::u16string> deletedMonitors;
  std::u16string wsDriverDirectory = u"C:\\Windows\\System32\\spool\\drivers\\x64";

  BOOL EnumPrintersW(DWORD, LPWSTR, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf, LPDWORD pcbNeeded,
                     LPDWORD pcReturned) override {
    *pcReturned = 0;
    if (Level != 5) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    size_t cb = m_printers.size() * sizeof(PRINTER_INFO_5W);
    // The buffer holds the array of structures first and the names behind it. For printers "A" and
    // "BC" that is two structures plus (2 + 3) * 2 = 10 bytes of text.
    for (const auto& entry : m_printers) cb += (entry.first.size() + 1) * sizeof(WCHAR);
    *pcbNeeded = static_cast<DWORD>(cb);
    if (cbBuf < cb || !pPrinterEnum) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    auto* pInfo = reinterpret_cast<PRINTER_INFO_5W*>(pPrinterEnum);
    // The names go into the caller's buffer, so the pPrinterName pointers are good for as long as
    // that buffer is. The printers come in the map's sorted order, not in the order they were
    // added.
    auto* pText = reinterpret_cast<WCHAR*>(pPrinterEnum + m_printers.size() * sizeof(PRINTER_INFO_5W));
    for (const auto& entry : m_printers) {
      *pInfo = PRINTER_INFO_5W{};
      std::memcpy(pText, entry.first.c_str(), (entry.first.size() + 1) * sizeof(WCHAR));
      (pInfo++)->pPrinterName = pText;
      pText += entry.first.size() + 1;
    }
    *pcReturned = static_cast<DWORD>(m_printers.size());
    return TRUE;
  }
  DWORD SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type, LPBYTE pData,
                          DWORD cbData) override {
    Printer& printer = Of(hPrinter);
    // The flag refuses writes as well as reads, and the stored value stays as it was.
    if (printer.bDenyData) return ERROR_ACCESS_DENIED;
    printer.data[{pKeyName, pValueName}] = Value{Type, std::vector<BYTE>(pData, pData + cbData)};
    return ERROR_SUCCESS;
  }
  BOOL SetPrinterW(HANDLE hPrinter, DWORD, LPBYTE, DWORD Command) override {
    Printer& printer = Of(hPrinter);
    if (Command != PRINTER_CONTROL_PURGE) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // Counted before the error is looked at, so a purge that fails counts too.
    ++printer.nPurges;
    if (printer.dwPurgeError != 0) {
      SetLastError(printer.dwPurgeError);
      return FALSE;
    }
    // Jobs {7, 8, 9} become {7} when the printing job stays and {} otherwise. The check for an
    // empty list keeps resize(1) from making up a job with the number 0.
    printer.jobs.resize(printer.bPrintingJobStays && !printer.jobs.empty() ? 1 : 0);
    return TRUE;
  }
  BOOL EnumPrinterDriversW(LPWSTR, LPWSTR, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf, LPDWORD pcbNeeded,
                           LPDWORD pcReturned) override {
    *pcReturned = 0;
    if (Level != 6) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    size_t cb = m_drivers.size() * sizeof(DRIVER_INFO_6W);
    // The 3 stands for the terminators of the three texts and the 2 for the bytes of a WCHAR:
    // texts of 4, 2 and 1 characters need (7 + 3) * 2 = 20 bytes.
    for (const Driver& d : m_drivers) cb += (d.wsName.size() + d.wsMonitor.size() + d.wsHardwareId.size() + 3) * 2;
    *pcbNeeded = static_cast<DWORD>(cb);
    if (cbBuf < cb || !pDriverInfo) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    auto* pInfo = reinterpret_cast<DRIVER_INFO_6W*>(pDriverInfo);
    auto* pText = reinterpret_cast<WCHAR*>(pDriverInfo + m_drivers.size() * sizeof(DRIVER_INFO_6W));
    // Copies a text with its terminator, moves pText behind it and returns where the copy starts,
    // so the next text never overlaps the last.
    auto put = [&](const std::u16string& ws) {
      WCHAR* p = pText;
      std::memcpy(pText, ws.c_str(), (ws.size() + 1) * sizeof(WCHAR));
      pText += ws.size() + 1;
      return p;
    };
    for (const Driver& d : m_drivers) {
      *pInfo = DRIVER_INFO_6W{};
      pInfo->pName = put(d.wsName);
      pInfo->pMonitorName = put(d.wsMonitor);
      pInfo->pszHardwareID = put(d.wsHardwareId);
      ++pInfo;
    }
    *pcReturned = static_cast<DWORD>(m_drivers.size());
    return TRUE;
  }
  BOOL DeletePrinterDriverExW(LPWSTR, LPWSTR, LPWSTR pDriverName, DWORD, DWORD) override {
    for (Driver& d : m_drivers) {
      if (d.wsName != pDriverName) continue;
      // The number of earlier calls picks the answer: with one entry in deleteErrors the first
      // call (n = 0) fails with it and the second (n = 1) succeeds. The driver stays in m_drivers
      // after a success, so it is still enumerated.
      const size_t n = static_cast<size_t>(d.nDeleteCalls++);
      if (n < d.deleteErrors.size()) {
        SetLastError(d.deleteErrors[n]);
        return FALSE;
      }
      return TRUE;
    }
    SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
    return FALSE;
  }
  BOOL GetPrinterDriverDirectoryW(LPWSTR, LPWSTR, DWORD, LPBYTE pDriverDirectory, DWORD cbBuf,
                                  LPDWORD pcbNeeded) override {
    *pcbNeeded = static_cast<DWORD>((wsDriverDirectory.size() + 1) * sizeof(WCHAR));
    if (cbBuf < *pcbNeeded || !pDriverDirectory) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    std::memcpy(pDriverDirectory, wsDriverDirectory.c_str(), *pcbNeeded);
    return TRUE;
  }
  BOOL DeleteMonitorW(LPWSTR, LPWSTR, LPWSTR pMonitorName) override {
    // Recorded before the answer is chosen, so failed attempts are listed as well, one entry per
    // call.
    deletedMonitors.push_back(pMonitorName);
    // A monitor without an entry gets an empty list here and so succeeds. The errors are used up
    // from the front, and monitorErrors shows what is left.
    std::vector<DWORD>& errors = monitorErrors[pMonitorName];
    if (!errors.empty()) {
      SetLastError(errors.front());
      errors.erase(errors.begin());
      return FALSE;
    }
    return TRUE;
  }

  BOOL OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) override {
    auto it = pPrinterName ? m_printers.find(pPrinterName) : m_printers.end();
    if (it == m_printers.end()) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return FALSE;
    }
    // Only an open that asks for PRINTER_ACCESS_ADMINISTER is refused; without defaults, or with
    // lesser rights, the same printer still opens.
    if (pDefault && (pDefault->DesiredAccess & PRINTER_ACCESS_ADMINISTER) && it->second.bDenyAdmin) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // The handle is the new size of the list, so the first one is 1 and none is null. Names are
    // not taken out on closing, which keeps the numbers of later handles right.
    m_handles.push_back(it->first);
    ++m_nOpen;
    *phPrinter = reinterpret_cast<HANDLE>(m_handles.size());
    return TRUE;
  }
  BOOL ClosePrinter(HANDLE) override {
    --m_nOpen;
    return TRUE;
  }
  DWORD GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData,
                          DWORD nSize, LPDWORD pcbNeeded) override {
    Printer& printer = Of(hPrinter);
    if (printer.bDenyData) return ERROR_ACCESS_DENIED;
    auto it = printer.data.find({pKeyName, pValueName});
    if (it == printer.data.end()) return ERROR_FILE_NOT_FOUND;
    const Value& v = it->second;
    // Type and size are given even when the buffer is too small, so a caller can ask with size 0,
    // get ERROR_MORE_DATA and come back with enough room.
    if (pType) *pType = v.dwType;
    *pcbNeeded = static_cast<DWORD>(v.data.size());
    if (nSize < v.data.size()) return ERROR_MORE_DATA;
    // An empty value is not copied, so pData may be null for it.
    if (!v.data.empty()) std::memcpy(pData, v.data.data(), v.data.size());
    return ERROR_SUCCESS;
  }
  BOOL EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                 LPDWORD pcbNeeded, LPDWORD pcReturned) override {
    Printer& printer = Of(hPrinter);
    *pcReturned = 0;
    *pcbNeeded = 0;
    if (Level != 1 || NoJobs != 1) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    // FirstJob counts from 0. With two jobs, asking for 2 succeeds with none returned, which is
    // how a reader going job by job finds the end.
    if (FirstJob >= printer.jobs.size()) return TRUE;
    *pcbNeeded = sizeof(JOB_INFO_1W);
    if (cbBuf < sizeof(JOB_INFO_1W)) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    JOB_INFO_1W job = {};
    // The job number is the one member filled in; the rest stay zero and the text pointers null.
    job.JobId = printer.jobs[FirstJob];
    std::memcpy(pJob, &job, sizeof job);
    *pcReturned = 1;
    return TRUE;
  }

 private:
  // Undoes the numbering of OpenPrinterW: handle 1 is m_handles[0]. For a null handle the
  // subtraction wraps to a huge index, and at() throws std::out_of_range for it as for a number
  // not given out.
  Printer& Of(HANDLE h) { return m_printers[m_handles.at(reinterpret_cast<size_t>(h) - 1)]; }

  ZuWinApi::ISpoolerApi* m_pSaved;
  std::map<std::u16string, Printer> m_printers;
  std::vector<std::u16string> m_handles;
  std::vector<Driver> m_drivers;
  int m_nOpen = 0;
};

}  // namespace ZuDeviceManagerTest
