/*
 * A reader opens a printer by name and gets a handle, which stands for a position in a list of the
 * names opened. Data and job calls turn the handle back into the name and look the printer up
 * again, so changes a test makes after the opening are seen. Sizes and errors follow the Win32
 * pattern of asking for the size first and reading second.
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
    // The pair is the key name and the value name, compared exactly, so upper and lower case
    // matter here.
    std::map<std::pair<std::u16string, std::u16string>, Value> data;
    std::vector<DWORD> jobs;
    bool bDenyData = false;   // printer data reads answer ERROR_ACCESS_DENIED
    bool bDenyAdmin = false;  // administrative opens fail
  };

  // The previous layer is remembered and put back by the destructor. If two of these objects
  // overlap, they must end in the reverse order of their creation.
  FakeSpooler() : m_pSaved(ZuWinApi::g_pSpoolerApi) { ZuWinApi::g_pSpoolerApi = this; }
  ~FakeSpooler() override { ZuWinApi::g_pSpoolerApi = m_pSaved; }
  // A copy would restore the saved pointer a second time when it ends, while the first object is
  // still in use.
  FakeSpooler(const FakeSpooler&) = delete;
  FakeSpooler& operator=(const FakeSpooler&) = delete;

  // The reference stays valid while other printers are added, because a std::map does not move its
  // elements.
  Printer& Add(const std::u16string& wsName) { return m_printers[wsName]; }

  // A REG_SZ value with its terminator (bTerminated false leaves it off).
  void SetText(const std::u16string& wsPrinter, const std::u16string& wsKey, const std::u16string& wsValue,
               const std::u16string& wsText, bool bTerminated = true) {
    Value v;
    // Counted in bytes: "ab" takes (2 + 1) * 2 = 6 with its terminator and 4 without it. An empty
    // text without a terminator gives a value of no bytes at all.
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

  // Lets a test check that each successful opening was followed by a close: the number must be
  // back at 0.
  int OpenHandles() const { return m_nOpen; }

  BOOL OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault) override {
    auto it = pPrinterName ? m_printers.find(pPrinterName) : m_printers.end();
    if (it == m_printers.end()) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return FALSE;
    }
    // Only a request for administrative access is refused. Without defaults, or with lesser
    // rights, the same printer still opens.
    if (pDefault && (pDefault->DesiredAccess & PRINTER_ACCESS_ADMINISTER) && it->second.bDenyAdmin) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // The handle is the length of the list after this step, so the first one is 1 and none is
    // null.
    m_handles.push_back(it->first);
    ++m_nOpen;
    *phPrinter = reinterpret_cast<HANDLE>(m_handles.size());
    return TRUE;
  }
  // The name stays in the list, because removing it would shift the handles that are still open.
  BOOL ClosePrinter(HANDLE) override {
    --m_nOpen;
    return TRUE;
  }
  // Returns the error code directly and does not use SetLastError, unlike the BOOL methods here.
  DWORD GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData,
                          DWORD nSize, LPDWORD pcbNeeded) override {
    Printer& printer = Of(hPrinter);
    if (printer.bDenyData) return ERROR_ACCESS_DENIED;
    auto it = printer.data.find({pKeyName, pValueName});
    if (it == printer.data.end()) return ERROR_FILE_NOT_FOUND;
    const Value& v = it->second;
    if (pType) *pType = v.dwType;
    *pcbNeeded = static_cast<DWORD>(v.data.size());
    // The size has been stored by now, so a first call with nSize 0 learns it: a value of 6 bytes
    // answers ERROR_MORE_DATA with 6 needed. A value of no bytes succeeds at once and pData is not
    // touched.
    if (nSize < v.data.size()) return ERROR_MORE_DATA;
    if (!v.data.empty()) std::memcpy(pData, v.data.data(), v.data.size());
    return ERROR_SUCCESS;
  }
  BOOL EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                 LPDWORD pcbNeeded, LPDWORD pcReturned) override {
    Printer& printer = Of(hPrinter);
    *pcReturned = 0;
    *pcbNeeded = 0;
    // Models only readers that fetch one job at a time at level 1.
    if (Level != 1 || NoJobs != 1) {
      SetLastError(ERROR_INVALID_LEVEL);
      return FALSE;
    }
    // An index past the last job succeeds with nothing returned, which tells the reader that the
    // queue is at its end.
    if (FirstJob >= printer.jobs.size()) return TRUE;
    *pcbNeeded = sizeof(JOB_INFO_1W);
    if (cbBuf < sizeof(JOB_INFO_1W)) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    // Fields other than the job number stay zero, so its texts are null pointers.
    JOB_INFO_1W job = {};
    job.JobId = printer.jobs[FirstJob];
    std::memcpy(pJob, &job, sizeof job);
    *pcReturned = 1;
    return TRUE;
  }

 private:
  // Handles count from 1 and the list from 0. An unknown handle makes at() throw; null becomes the
  // largest index and is caught the same way.
  Printer& Of(HANDLE h) { return m_printers[m_handles.at(reinterpret_cast<size_t>(h) - 1)]; }

  ZuWinApi::ISpoolerApi* m_pSaved;
  std::map<std::u16string, Printer> m_printers;
  std::vector<std::u16string> m_handles;
  int m_nOpen = 0;
};

}  // namespace ZuDeviceManagerTest
