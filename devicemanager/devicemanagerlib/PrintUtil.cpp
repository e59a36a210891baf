/*
 * Links print queues to their devices through the spooler, and removes print jobs, printer drivers
 * and port monitors. The link is the queue's PnPData/DeviceInstanceId value: GetPrinterDataValue
 * reads it, ReadDeviceInstanceId passes it to the lookups from queue to device, and
 * FindPrinterName compares it queue by queue for the way back. Methods that work on one queue open
 * their own handle and leave the closing to a PrinterCloser. Lists and texts of unknown length
 * take two spooler calls, one for the size and one for the data. UninstallPrinterDriver removes
 * the driver first and then hands its monitor to UninstallMonitor.
 */
#include "devicemanager/devicemanagerlib/PrintUtil.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "devicemanager/devicemanagerlib/DevNode.h"
#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/FileUtils.h"
#include "foundation/utils/IniFile.h"
#include "foundation/utils/PathUtils.h"
#include "foundation/utils/PrintUtil.h"
#include "foundation/utils/PrinterCloser.h"
#include "foundation/utils/SxSConfig.h"
#include "foundation/winapi/KernelApi.h"
#include "foundation/winapi/SpoolerApi.h"
#include "platform/registry/Registry.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DeviceManagerLib);

namespace ZuDeviceManager {
namespace {

constexpr const WCHAR* kPnPDataKey = u"PnPData";
constexpr const WCHAR* kDeviceInstanceIdValue = u"DeviceInstanceId";
constexpr const WCHAR* kUsbPrintPrefix = u"USBPRINT";

// Closes the queue on every way out; a failed close is only traced.
void TraceCloseFailure(DWORD dwError) {
  ZU_LOG_MODULE(ZuLogging::kLogError, u"ClosePrinter failed with err = %d", dwError);
}
using PrinterCloser = ZuUtils::CPrinterCloser<void (*)(DWORD)>;

// The text of a REG_SZ value of cbNeeded bytes (the second query).
HRESULT ReadPrinterText(HANDLE hPrinter, const std::u16string& wsKey, const std::u16string& wsValue, DWORD cbNeeded,
                        std::u16string& wsText) {
  // A failed allocation gives null here instead of an exception, so it can be logged and returned
  // as a code.
  std::unique_ptr<BYTE[]> pData(new (std::nothrow) BYTE[cbNeeded]);
  if (!pData) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"GetPrinterDataValue - GetPrinterDataEx() exception thrown");
    return ZU_E_DM_OUTOFMEMORY;
  }
  std::memset(pData.get(), 0, cbNeeded);
  DWORD dwType = 0;
  DWORD cbGot = 0;
  if (ZuWinApi::g_pSpoolerApi->GetPrinterDataExW(hPrinter, wsKey.c_str(), wsValue.c_str(), &dwType, pData.get(),
                                                 cbNeeded, &cbGot) != ERROR_SUCCESS) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"GetPrinterDataValue - GetPrinterDataEx() failed the 2nd time");
    return ZU_E_DM_FAILURE;
  }
  // The length comes from the first query's size, not from cbGot; the buffer was zeroed, so bytes
  // the second query did not write read as zeros. For "ABCD" stored with its terminator, 10 bytes
  // give 5 units and the text ends up with 4. Only one final zero is removed, and an odd last byte
  // is dropped by the division.
  size_t nUnits = cbNeeded / sizeof(WCHAR);
  std::u16string wsRead(nUnits, u'\0');
  std::memcpy(wsRead.data(), pData.get(), nUnits * sizeof(WCHAR));
  if (nUnits > 0 && wsRead[nUnits - 1] == u'\0') wsRead.pop_back();
  wsText = std::move(wsRead);
  return S_OK;
}

// Purging a queue and writing its printer data need this access right; plain reads in
// GetPrinterDataValue open with default access instead. The name is copied because OpenPrinterW
// takes a pointer to writable text.
bool OpenForAdministration(const std::u16string& wsPrinterName, HANDLE& hPrinter) {
  std::u16string wsName = wsPrinterName;
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  return ZuWinApi::g_pSpoolerApi->OpenPrinterW(wsName.data(), &hPrinter, &defaults) != FALSE;
}

HRESULT ReadDeviceInstanceId(const std::u16string& wsPrinterName, std::u16string& wsId) {
  const HRESULT hr = CPrintUtil::GetPrinterDataValue(wsPrinterName, kPnPDataKey, kDeviceInstanceIdValue, wsId);
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"Device Instance ID: %s", wsId.c_str());
  return hr;
}

}  // namespace

HRESULT CPrintUtil::GetPrinterDataValue(const std::u16string& wsPrinterName, const std::u16string& wsKeyName,
                                        const std::u16string& wsValueName, std::u16string& wsValue) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceManager::CPrintUtil::GetPrinterDataValue", u"%s, %s, %s", wsPrinterName.c_str(),
                       wsKeyName.c_str(), wsValueName.c_str());
  if (wsPrinterName.empty() || wsKeyName.empty() || wsValueName.empty() || ZuWinApi::g_pSpoolerApi == nullptr)
    return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
  HANDLE hPrinter = nullptr;
  std::u16string wsName = wsPrinterName;
  if (!ZuWinApi::g_pSpoolerApi->OpenPrinterW(wsName.data(), &hPrinter, nullptr)) {
    ZU_LOG(ZuLogging::kLogError, u"GetPrinterDataValue - OpenPrinter(%s) failed", wsPrinterName.c_str());
    return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
  }
  // Declared only after the open succeeded, so there is always a real handle to close, whichever
  // return follows.
  PrinterCloser closer(hPrinter, TraceCloseFailure);
  DWORD dwType = 0;
  DWORD cbNeeded = 0;
  // Called without a buffer, so ERROR_MORE_DATA is the good answer here: the value exists and
  // cbNeeded holds its size. The type is known at this point too, which lets a non-text value be
  // refused before anything is allocated. A value without data answers ERROR_SUCCESS, matches no
  // branch and keeps ZU_E_DM_FAILURE.
  const DWORD dwError = ZuWinApi::g_pSpoolerApi->GetPrinterDataExW(hPrinter, wsKeyName.c_str(), wsValueName.c_str(),
                                                                   &dwType, nullptr, 0, &cbNeeded);
  HRESULT hr = ZU_E_DM_FAILURE;
  if (dwError == ERROR_ACCESS_DENIED) {
    ZU_LOG(ZuLogging::kLogError, u"GetPrinterDataValue - GetPrinterDataEx() failed : Access denied");
    hr = ZU_E_DM_ACCESS_DENIED;
  } else if (dwError == ERROR_FILE_NOT_FOUND) {
    ZU_LOG(ZuLogging::kLogError, u"GetPrinterDataValue - GetPrinterDataEx() failed : file not found");
    hr = ZU_E_DM_VALUE_NOT_FOUND;
  } else if (dwError == ERROR_MORE_DATA && dwType != REG_SZ) {
    ZU_LOG(ZuLogging::kLogError, u"GetPrinterDataValue - GetPrinterDataEx() failed : Wrong data type");
    hr = ZU_E_DM_WRONG_TYPE;
  } else if (dwError == ERROR_MORE_DATA) {
    hr = ReadPrinterText(hPrinter, wsKeyName, wsValueName, cbNeeded, wsValue);
  }
  return zuLog.SetResult(hr);
}

// Goes from the queue to its device instance identifier, from there to the device node, and reads
// the parameter on that node. A failure of the first step is returned unchanged, so the caller can
// tell a missing printer value from a missing node.
HRESULT CPrintUtil::FindDeviceParameter(const std::u16string& wsPrinterName, const std::u16string& wsValueName,
                                        std::u16string& wsValue) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceManager::CPrintUtil::FindDeviceParameter", u"%s, %s", wsPrinterName.c_str(),
                       wsValueName.c_str());
  std::u16string wsId;
  const HRESULT hr = ReadDeviceInstanceId(wsPrinterName, wsId);
  if (FAILED(hr)) return zuLog.SetResult(hr);
  const CDevNode node(wsId);
  if (node.GetDevInst() == 0) return zuLog.SetResult(ZU_E_DM_FAILURE);
  // Read into a local first, so the caller's text stays as it was when the parameter is missing.
  std::u16string wsFound;
  if (wsValueName.empty() || !node.GetDeviceParameter(wsValueName, wsFound)) return zuLog.SetResult(ZU_E_DM_FAILURE);
  wsValue = std::move(wsFound);
  return S_OK;
}

HRESULT CPrintUtil::FindPrintJobIDs(const std::u16string& wsPrinterName, std::vector<std::u16string>& jobIDs) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceManager::CPrintUtil::FindPrintJobIDs", u"%s", wsPrinterName.c_str());
  jobIDs.clear();
  if (wsPrinterName.empty() || ZuWinApi::g_pSpoolerApi == nullptr) return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
  HANDLE hPrinter = nullptr;
  if (!OpenForAdministration(wsPrinterName, hPrinter)) return S_OK;
  PrinterCloser closer(hPrinter, TraceCloseFailure);
  try {
    // Asks for one job per round, at position n with a count of 1, until the spooler has nothing
    // at that position. Any error other than a short buffer also ends the loop, and the
    // identifiers collected so far are returned with S_OK.
    for (DWORD n = 0;; ++n) {
      DWORD cbNeeded = 0;
      DWORD nReturned = 0;
      if (!ZuWinApi::g_pSpoolerApi->EnumJobsW(hPrinter, n, 1, 1, nullptr, 0, &cbNeeded, &nReturned) &&
          ::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        break;
      // A position past the last job can succeed with a size of 0; without this check the loop
      // would go on to read an empty buffer.
      if (cbNeeded == 0) break;
      std::vector<BYTE> buffer(cbNeeded);
      // The returned count and sizes are checked before the structure is read, so the copy below
      // stays inside the buffer.
      if (!ZuWinApi::g_pSpoolerApi->EnumJobsW(hPrinter, n, 1, 1, buffer.data(), cbNeeded, &cbNeeded, &nReturned) ||
          nReturned == 0 || cbNeeded > buffer.size() || buffer.size() < sizeof(JOB_INFO_1W))
        break;
      JOB_INFO_1W job;
      // Copied out because a byte buffer carries no promise of alignment for the structure. Its
      // string pointers still lead into buffer, so only the plain JobId is used.
      std::memcpy(&job, buffer.data(), sizeof job);
      std::string sId = std::to_string(job.JobId);
      // Decimal digits are ASCII, so widening char by char gives the right UTF-16 text: job 42
      // becomes "42".
      jobIDs.emplace_back(sId.begin(), sId.end());
    }
  } catch (const std::bad_alloc&) {
    return zuLog.SetResult(ZU_E_DM_OUTOFMEMORY);
  }
  return S_OK;
}

namespace {

// The per-device file of a network device whose printer or fax section names the identifier: its serial number.
bool SerialNumberFromDeviceFiles(const std::u16string& wsId, std::u16string& wsSerial) {
  // Tries the fax section before the printer section of each file, ignoring case. A file that
  // matches but has no serial number does not end the search; the next file is tried.
  const std::u16string wsFolder = ZuUtils::CPathUtils::CombinePath(
      ZuUtils::CPathUtils::GetZuwerkDataDirectory(true, false), u"NetworkDevices", false);
  std::vector<std::u16string> files;
  ZuUtils::CFileUtils::EnumerateFiles(wsFolder, u"*.ini", files);
  for (const std::u16string& wsFile : files) {
    ZuUtils::CIniFile ini;
    if (!ini.SetFileName(wsFile)) continue;
    std::u16string wsFound;
    bool bMatch = ini.ReadString(u"FaxInfo", u"DeviceInstanceId", wsFound) && EqualsNoCase(wsFound, wsId);
    if (!bMatch) bMatch = ini.ReadString(u"PrinterInfo", u"DeviceInstanceId", wsFound) && EqualsNoCase(wsFound, wsId);
    if (bMatch && ini.ReadString(u"DeviceInfo", u"SerialNumber", wsSerial)) return true;
  }
  return false;
}

bool IsPlainFolderName(const std::u16string& ws) {
  // The colon is refused along with the slashes because on Windows it can introduce a drive or a
  // file stream.
  return !ws.empty() && ws != u"." && ws != u".." && ws.find_first_of(u"/:\\") == std::u16string::npos;
}

// The driver-store folder named after the hardware identifier's last part, deleted when present.
void RemoveDriverStoreFolder(const std::u16string& wsHardwareId) {
  if (wsHardwareId.empty()) return;
  const size_t nSlash = wsHardwareId.rfind(u'\\');
  // "USBPRINT\AB&CD" gives "AB&CD" and then the folder name "AB_CD". An identifier without a
  // backslash is used whole, and one ending in a backslash gives an empty name, which
  // IsPlainFolderName refuses.
  std::u16string wsName = nSlash == std::u16string::npos ? wsHardwareId : wsHardwareId.substr(nSlash + 1);
  for (WCHAR& c : wsName)
    if (c == u'&') c = u'_';
  // Only a plain folder name: ".", ".." or a separator would reach outside the drivers folder.
  if (!IsPlainFolderName(wsName)) return;
  DWORD cbNeeded = 0;
  // The result is ignored because a call without a buffer is expected to fail; what counts is the
  // size it leaves in cbNeeded.
  ZuWinApi::g_pSpoolerApi->GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &cbNeeded);
  if (cbNeeded < sizeof(WCHAR)) return;
  // One zeroed character more than requested, so the text read from the buffer below is terminated
  // in any case.
  std::vector<BYTE> buffer(cbNeeded + sizeof(WCHAR), 0);
  if (!ZuWinApi::g_pSpoolerApi->GetPrinterDriverDirectoryW(nullptr, nullptr, 1, buffer.data(), cbNeeded, &cbNeeded))
    return;
  const std::u16string wsDirectory(reinterpret_cast<const WCHAR*>(buffer.data()));
  const std::u16string wsFolder = ZuUtils::CPathUtils::CombinePath(wsDirectory, wsName, false);
  if (ZuUtils::CPathUtils::DirectoryExists(wsFolder)) ZuUtils::CFileUtils::DeleteDirectory(wsFolder, true);
}

// A probe for jobs: whether EnumJobs reports a size other than 0 (bOk: the probe succeeded).
bool HasJobs(HANDLE hPrinter, bool& bOk) {
  // The two outputs are read together. With jobs waiting, the call fails for lack of a buffer but
  // reports a size, so the result is true with bOk false. An empty queue gives false with bOk
  // true. False with bOk false means the probe itself failed and says nothing about the queue.
  DWORD cbNeeded = 0;
  DWORD nReturned = 0;
  bOk = ZuWinApi::g_pSpoolerApi->EnumJobsW(hPrinter, 0, 1, 1, nullptr, 0, &cbNeeded, &nReturned) != FALSE;
  return cbNeeded != 0;
}

}  // namespace

HRESULT CPrintUtil::FindInstanceID(const std::u16string& wsPrinterName, std::u16string& wsDeviceID) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceManager::CPrintUtil::FindInstanceID", u"%s", wsPrinterName.c_str());
  try {
    std::u16string wsId;
    const HRESULT hr = ReadDeviceInstanceId(wsPrinterName, wsId);
    if (FAILED(hr)) return zuLog.SetResult(hr);
    // "USBPRINT" has 8 characters, so a longer identifier is required: something must follow the
    // prefix.
    if (wsId.size() > 8 && StartsWithNoCase(wsId, kUsbPrintPrefix)) {
      const CDevNode node(wsId);
      CDevNode parent, grandparent;
      std::u16string wsInstance;
      // The USB instance part is taken two levels above the print node. If the cache is absent or
      // one step of the climb fails, the out text is left alone and the result is still S_OK, so
      // callers must look at the text as well as the code.
      if (GetDevNodeCache() != nullptr && node.GetParent(parent, nullptr) && parent.GetParent(grandparent, nullptr) &&
          grandparent.GetInstanceIDPart(wsInstance)) {
        wsDeviceID = wsInstance + u":USB";
        ZU_LOG(ZuLogging::kLogInfo, u"Instance ID: %s", wsDeviceID.c_str());
      }
      return S_OK;
    }
    // "ROOT\PRINTER" has 12 characters, so at least one more must follow. Other kinds of queue
    // return S_OK without an identifier text.
    if (wsId.size() < 13 || !StartsWithNoCase(wsId, u"ROOT\\PRINTER")) return S_OK;
    std::u16string wsProduct;
    // A node without this parameter skips the setting, and the device files are searched all the
    // same.
    if (CDevNode(wsId).GetDeviceParameter(u"ProductFolder", wsProduct))
      ZuUtils::CSxSConfig::SetSxSProductFolder(wsProduct);
    std::u16string wsSerial;
    if (SerialNumberFromDeviceFiles(wsId, wsSerial)) {
      wsDeviceID = wsSerial + u":NW";
      ZU_LOG(ZuLogging::kLogInfo, u"Instance ID: %s", wsDeviceID.c_str());
    }
    return S_OK;
  } catch (const std::bad_alloc&) {
    return zuLog.SetResult(ZU_E_DM_OUTOFMEMORY);
  }
}

// Searches the local queues in the spooler's order and stops at the first match. Each candidate is
// opened and closed again inside GetPrinterDataValue, so the cost grows with the number of queues.
HRESULT CPrintUtil::FindPrinterName(const std::u16string& wsDeviceInstanceId, std::u16string& wsPrinterName) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceManager::CPrintUtil::FindPrinterName", u"%s", wsDeviceInstanceId.c_str());
  if (wsDeviceInstanceId.empty() || ZuWinApi::g_pSpoolerApi == nullptr) return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
  try {
    DWORD cbNeeded = 0;
    DWORD nReturned = 0;
    ZuWinApi::g_pSpoolerApi->EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 5, nullptr, 0, &cbNeeded, &nReturned);
    // No size means there is no list to read, and this is reported as ZU_E_DM_FAILURE;
    // ZU_E_DM_NOT_FOUND is kept for a list that was searched without a match.
    if (cbNeeded == 0) return zuLog.SetResult(ZU_E_DM_FAILURE);
    std::vector<BYTE> buffer(cbNeeded);
    if (!ZuWinApi::g_pSpoolerApi->EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 5, buffer.data(), cbNeeded, &cbNeeded,
                                                &nReturned))
      return zuLog.SetResult(ZU_E_DM_FAILURE);
    const auto* pPrinters = reinterpret_cast<const PRINTER_INFO_5W*>(buffer.data());
    // The second condition keeps every entry inside the buffer, even if the count were larger than
    // the bytes could hold.
    for (DWORD i = 0; i < nReturned && (i + 1) * sizeof(PRINTER_INFO_5W) <= buffer.size(); ++i) {
      if (pPrinters[i].pPrinterName == nullptr) continue;
      const std::u16string wsName = pPrinters[i].pPrinterName;
      // Fresh for each queue, so an identifier from the previous one cannot match by accident. A
      // queue whose value cannot be read is passed over and does not end the search.
      std::u16string wsId;
      if (GetPrinterDataValue(wsName, kPnPDataKey, kDeviceInstanceIdValue, wsId) == S_OK &&
          EqualsNoCase(wsId, wsDeviceInstanceId)) {
        wsPrinterName = wsName;
        return S_OK;
      }
    }
    return zuLog.SetResult(ZU_E_DM_NOT_FOUND);
  } catch (const std::bad_alloc&) {
    return zuLog.SetResult(ZU_E_DM_OUTOFMEMORY);
  }
}

HRESULT CPrintUtil::SetPrinterDataValue(const std::u16string& wsPrinterName, const GUID& containerId) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceManager::CPrintUtil::SetPrinterDataValue", u"%s", wsPrinterName.c_str());
  if (wsPrinterName.empty() || ZuWinApi::g_pSpoolerApi == nullptr) return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
  HANDLE hPrinter = nullptr;
  if (!OpenForAdministration(wsPrinterName, hPrinter)) return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
  PrinterCloser closer(hPrinter, TraceCloseFailure);
  // A local copy, since SetPrinterDataExW takes a pointer to writable bytes and containerId is
  // const.
  GUID guid = containerId;
  const DWORD dwError = ZuWinApi::g_pSpoolerApi->SetPrinterDataExW(
      hPrinter, kPnPDataKey, u"DeviceContainerID", REG_BINARY, reinterpret_cast<LPBYTE>(&guid), sizeof guid);
  switch (dwError) {
    case ERROR_SUCCESS:
      return S_OK;
    case ERROR_ACCESS_DENIED:
      return zuLog.SetResult(ZU_E_DM_ACCESS_DENIED);
    case ERROR_INVALID_PARAMETER:
      return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
    default:
      return zuLog.SetResult(ZU_E_DM_FAILURE);
  }
}

HRESULT CPrintUtil::DeleteAllPrintJobs(const std::u16string& wsPrinterName) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceManager::CPrintUtil::DeleteAllPrintJobs", u"%s", wsPrinterName.c_str());
  if (wsPrinterName.empty() || ZuWinApi::g_pSpoolerApi == nullptr) return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
  HANDLE hPrinter = nullptr;
  if (!OpenForAdministration(wsPrinterName, hPrinter)) return zuLog.SetResult(ZU_E_DM_FAILURE);
  PrinterCloser closer(hPrinter, TraceCloseFailure);
  bool bProbeOk = false;
  bool bJobs = HasJobs(hPrinter, bProbeOk);
  // A queue found empty is a success at once. Otherwise the result starts as a failure and turns
  // to S_OK with the first purge the spooler accepts; a later refused purge does not turn it back.
  HRESULT hr = (bProbeOk && !bJobs) ? S_OK : ZU_E_DM_FAILURE;
  // Not entered when the probe reported no jobs. At worst, ten passes of ten one-second waits keep
  // the caller blocked for about 100 seconds.
  for (int nPass = 0; nPass < 10 && bJobs; ++nPass) {
    ZU_LOG(ZuLogging::kLogInfo, u"Attempting to delete print jobs for printer %s", wsPrinterName.c_str());
    if (ZuWinApi::g_pSpoolerApi->SetPrinterW(hPrinter, 0, nullptr, PRINTER_CONTROL_PURGE))
      hr = S_OK;
    else
      ZU_LOG(ZuLogging::kLogError, u"SetPrinter failed with err = %d", ::GetLastError());
    // Purging can finish after SetPrinterW has returned, so the queue is polled once a second and
    // the wait ends as soon as it is empty.
    for (int nWait = 0; nWait < 10 && (bJobs = HasJobs(hPrinter, bProbeOk)); ++nWait) {
      ZuWinApi::g_pKernelApi->Sleep(1000);
    }
    // When the wait runs out, bJobs dates from before the last sleep. This fresh probe avoids
    // another purge if the queue emptied during that second.
    bJobs = HasJobs(hPrinter, bProbeOk);
  }
  return zuLog.SetResult(hr);
}

HRESULT CPrintUtil::UninstallMonitor(const std::u16string& wsMonitorName) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceManager::CPrintUtil::UninstallMonitor", u"%s", wsMonitorName.c_str());
  if (wsMonitorName.empty() || ZuWinApi::g_pSpoolerApi == nullptr) return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
  std::u16string wsName = wsMonitorName;
  if (ZuWinApi::g_pSpoolerApi->DeleteMonitorW(nullptr, nullptr, wsName.data())) return S_OK;
  // Read before anything else is called, since a later call could overwrite the last error.
  const DWORD dwError = ::GetLastError();
  // Windows answers an unknown monitor with either code.
  if (dwError == ERROR_UNKNOWN_PRINT_MONITOR || dwError == 3008) return S_OK;
  if (dwError == 3010 || dwError == 3011) return zuLog.SetResult(ZU_E_DM_RESTART_REQUIRED);
  ZU_LOG(ZuLogging::kLogError, u"Failed to delete monitor %s with err = %d", wsMonitorName.c_str(), dwError);
  return zuLog.SetResult(ZU_E_DM_FAILURE);
}

HRESULT CPrintUtil::UninstallPrinterDriver(const std::u16string& wsDriverName) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceManager::CPrintUtil::UninstallPrinterDriver", u"%s", wsDriverName.c_str());
  if (wsDriverName.empty() || ZuWinApi::g_pSpoolerApi == nullptr) return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
  try {
    DWORD cbNeeded = 0;
    DWORD nReturned = 0;
    // Success without a buffer means there was nothing to list, so here it counts as a failure
    // just like a size of 0.
    if (ZuWinApi::g_pSpoolerApi->EnumPrinterDriversW(nullptr, nullptr, 6, nullptr, 0, &cbNeeded, &nReturned) ||
        cbNeeded == 0)
      return zuLog.SetResult(ZU_E_DM_FAILURE);
    std::vector<BYTE> buffer(cbNeeded);
    if (!ZuWinApi::g_pSpoolerApi->EnumPrinterDriversW(nullptr, nullptr, 6, buffer.data(), cbNeeded, &cbNeeded,
                                                      &nReturned))
      return zuLog.SetResult(ZU_E_DM_NOT_FOUND);
    const auto* pDrivers = reinterpret_cast<const DRIVER_INFO_6W*>(buffer.data());
    const DRIVER_INFO_6W* pDriver = nullptr;
    // Stops at the first driver whose name matches without regard to case; entries without a name
    // are skipped, and the size test keeps the access inside the buffer.
    for (DWORD i = 0; i < nReturned && (i + 1) * sizeof(DRIVER_INFO_6W) <= buffer.size() && !pDriver; ++i)
      if (pDrivers[i].pName && EqualsNoCase(pDrivers[i].pName, wsDriverName)) pDriver = &pDrivers[i];
    if (pDriver == nullptr) return zuLog.SetResult(ZU_E_DM_NOT_FOUND);
    // Takes the spooler's own spelling of the name, not the caller's, in a writable copy for
    // DeletePrinterDriverExW.
    std::u16string wsName = pDriver->pName;
    const std::u16string wsMonitor = pDriver->pMonitorName ? pDriver->pMonitorName : u"";
    const std::u16string wsHardwareId = pDriver->pszHardwareID ? pDriver->pszHardwareID : u"";

    // ZU_E_DM_ACCESS_DENIED doubles as the "try again" mark: starting with it lets the loop begin,
    // and only a driver in use sets it again. Any other result ends the loop.
    HRESULT hr = ZU_E_DM_ACCESS_DENIED;
    bool bDeleted = false;
    for (int nAttempt = 0; nAttempt < 5 && hr == ZU_E_DM_ACCESS_DENIED; ++nAttempt) {
      // No wait before the first attempt, so five attempts sleep four times, 8 seconds in all.
      if (nAttempt > 0) ZuWinApi::g_pKernelApi->Sleep(2000);
      if (!bDeleted) {
        if (ZuWinApi::g_pSpoolerApi->DeletePrinterDriverExW(nullptr, nullptr, wsName.data(), DPD_DELETE_UNUSED_FILES,
                                                            0)) {
          bDeleted = true;
        } else {
          const DWORD dwError = ::GetLastError();
          if (dwError == ERROR_PRINTER_DRIVER_IN_USE) {
            ZU_LOG(ZuLogging::kLogError, u"DeletePrinterDriverEx(%s) returned ERROR_PRINTER_DRIVER_IN_USE",
                   wsName.c_str());
            hr = ZU_E_DM_ACCESS_DENIED;
          } else if (dwError == 3010 || dwError == 3011) {
            hr = ZU_E_DM_RESTART_REQUIRED;
          } else {
            ZU_LOG(ZuLogging::kLogError, u"DeletePrinterDriverEx(%s) failed with err = %d", wsName.c_str(), dwError);
            hr = ZU_E_DM_FAILURE;
          }
          // Leaves out the monitor while the driver is still installed, and lets the loop
          // condition decide whether to try again.
          continue;
        }
      }
      // Reached only once the driver is gone. UninstallMonitor does not return
      // ZU_E_DM_ACCESS_DENIED, so its result ends the loop and becomes the result of the whole
      // removal.
      hr = wsMonitor.empty() ? S_OK : UninstallMonitor(wsMonitor);
    }
    // Gives no result of its own, so a folder that is absent or stays behind does not change hr.
    RemoveDriverStoreFolder(wsHardwareId);
    return zuLog.SetResult(hr);
  } catch (const std::bad_alloc&) {
    return zuLog.SetResult(ZU_E_DM_OUTOFMEMORY);
  }
}

bool CPrintUtil::IsWSDPrinter(std::u16string wsPortName) {
  std::u16string wsMonitor;
  // A port whose monitor cannot be determined counts as not WSD, so false does not prove that the
  // port exists.
  return SUCCEEDED(ZuUtils::CPrintUtils::GetMonitorNameFromPortName(wsPortName, wsMonitor)) &&
         EqualsNoCase(wsMonitor, u"WSD Port Monitor");
}
}  // namespace ZuDeviceManager
