/*
 * Asks the print spooler about ports and queue values, and matches hardware identifiers against
 * the configured one. Both spooler lookups work in two passes: a first call without a buffer
 * learns the size, and a second fills a buffer of that size, so the data may change between the
 * two. Helper objects release the buffer and the queue handle on each return path. The configured
 * identifier lives in a cache shared through CSxSConfig and is touched here only under its lock.
 */
#include "foundation/utils/PrintUtil.h"

#include "foundation/logging/Logging.h"
#include "foundation/utils/PrinterCloser.h"
#include "foundation/utils/SxSConfig.h"
#include "foundation/winapi/KernelApi.h"
#include "foundation/winapi/SpoolerApi.h"
#include "platform/base/WideCType.h"
#include "platform/base/WinError.h"
#include "platform/kernel/Memory.h"
#include "platform/registry/Registry.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::Utils);

namespace ZuUtils {
namespace {

// Frees the port buffer on every way out.
struct GlobalFreer {
  // Must stay paired with GlobalAlloc in GetMonitorNameFromPortName. The unique_ptr skips this
  // call when it holds null, so a failed allocation needs no special care.
  void operator()(void* pBlock) const { ZuWinApi::g_pKernelApi->GlobalFree(pBlock); }
};
using GlobalBlock = std::unique_ptr<void, GlobalFreer>;

// Equal lengths and equal units after the C library's wide case folding.
bool EqualsFolded(const std::u16string& a, const std::u16string& b) {
  // Comparing sizes first lets one index run over both strings without leaving the shorter one.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (towlower(a[i]) != towlower(b[i])) return false;
  return true;
}

// The configured hardware identifier, read again while the cache is empty (a failed read keeps it empty).
std::u16string ProductHardwareID() {
  // The lock covers the test, the read and the copy made by the return statement, because wsCache
  // is a reference to the shared string and not a private one.
  std::lock_guard<std::recursive_mutex> guard(CSxSConfig::Lock());
  std::u16string& wsCache = CSxSConfig::CachedHardwareID();
  if (wsCache.empty() && !CSxSConfig::_GetIniFile().ReadString(u"DeviceInfo", u"HardwareID", wsCache))
    wsCache.clear();
  return wsCache;
}

// Closes the queue on every way out; a failed close is traced and changes no result.
void TraceCloseFailure(DWORD dwError) {
  ZU_LOG_MODULE(ZuLogging::kLogError, u"ClosePrinter failed with err = %d", dwError);
}
using PrinterCloser = ZuUtils::CPrinterCloser<void (*)(DWORD)>;

// The second query of a REG_SZ value of dwCount bytes (dwCount > 0).
DWORD ReadText(HANDLE hPrinter, const std::u16string& wsKeyName, const std::u16string& wsValueName, DWORD dwCount,
               std::u16string& wsValue) {
  // The nothrow form turns a failed allocation into an error code, which the caller passes on,
  // instead of an exception.
  std::unique_ptr<BYTE[]> pData(new (std::nothrow) BYTE[dwCount]);
  if (!pData) return ERROR_NOT_ENOUGH_MEMORY;
  std::memset(pData.get(), 0, dwCount);
  DWORD dwType = 0;
  DWORD dwNeeded = 0;
  // A value that grew since the first query no longer fits and ends here as well, as
  // ERROR_INVALID_FUNCTION; wsValue has not been touched yet.
  if (ZuWinApi::g_pSpoolerApi->GetPrinterDataExW(hPrinter, wsKeyName.c_str(), wsValueName.c_str(), &dwType,
                                                 pData.get(), dwCount, &dwNeeded) != ERROR_SUCCESS)
    return ERROR_INVALID_FUNCTION;
  // A value that shrank between the two queries gives only the bytes now written.
  const DWORD dwBytes = dwNeeded <= dwCount ? dwNeeded : dwCount;
  // The spooler counts bytes, the string counts units: 10 bytes give 5 units, and with a closing
  // zero 4 are kept. Registry text may be stored without its zero, so the last unit is tested
  // before it is dropped, and assign gets an explicit length.
  size_t nUnits = dwBytes / sizeof(WCHAR);
  const auto* pText = reinterpret_cast<const char16_t*>(pData.get());
  if (nUnits > 0 && pText[nUnits - 1] == u'\0') --nUnits;
  wsValue.assign(pText, nUnits);
  return ERROR_SUCCESS;
}

}  // namespace

HRESULT CPrintUtils::GetMonitorNameFromPortName(std::u16string wsPortName, std::u16string& wsMonitorName) {
  ZU_LOG_FUNCTION_ARGS(u"ZuUtils::CPrintUtils::GetMonitorNameFromPortName", u"wsPortName = %s", wsPortName.c_str());
  ZuWinApi::ISpoolerApi* pSpooler = ZuWinApi::g_pSpoolerApi;
  if (!pSpooler) {
    ZU_LOG(ZuLogging::kLogError, u"CPrintUtils::GetMonitorNameFromPortName - g_pSpoolerApi = %d", 0);
    return zuLog.SetResult(E_FAIL);
  }
  DWORD dwNeeded = 0;
  DWORD dwReturned = 0;
  // With no buffer the expected outcome is a failure that reports the size. Success means there
  // was nothing to return, so the call ends with wsMonitorName unchanged.
  if (pSpooler->EnumPortsW(nullptr, 2, nullptr, 0, &dwNeeded, &dwReturned)) {
    ZU_LOG(ZuLogging::kLogError, u"CPrintUtils::GetMonitorNameFromPortName - g_pSpoolerApi->EnumPorts failed");
    return S_OK;
  }
  // Saved at once, since later calls, tracing included, may replace the thread's last error.
  const DWORD dwError = ::GetLastError();
  if (dwError != ERROR_INSUFFICIENT_BUFFER) {
    ZU_LOG(ZuLogging::kLogError, u"CPrintUtils::GetMonitorNameFromPortName - g_pSpoolerApi->EnumPorts did not "
                                 u"return ERROR_INSUFFICIENT_BUFFER");
    return zuLog.SetResult(HRESULT_FROM_WIN32(dwError));
  }
  // One block holds the array of records and, behind it, the strings they point to. It therefore
  // has to outlive the search, and the name found is copied out before the block is freed.
  GlobalBlock pBuffer(ZuWinApi::g_pKernelApi->GlobalAlloc(GMEM_FIXED, dwNeeded));
  if (!pBuffer) return zuLog.SetResult(E_OUTOFMEMORY);
  std::memset(pBuffer.get(), 0, dwNeeded);
  auto* pPorts = static_cast<PORT_INFO_2W*>(pBuffer.get());
  // The size goes in by value and the same variable receives the new need. If ports were added
  // meanwhile and the buffer is now too small, the result is S_OK with no name.
  if (!pSpooler->EnumPortsW(nullptr, 2, static_cast<LPBYTE>(pBuffer.get()), dwNeeded, &dwNeeded, &dwReturned) ||
      dwReturned == 0)
    return S_OK;
  // Never walk past the buffer, whatever count the spooler reports.
  const DWORD dwRecords = std::min<DWORD>(dwReturned, dwNeeded / sizeof(PORT_INFO_2W));
  for (DWORD i = 0; i < dwRecords; ++i) {
    // A record without a port name is skipped before the comparison could read it. The first
    // matching port decides the outcome.
    if (!pPorts[i].pPortName || !zu::EqualsNoCase(pPorts[i].pPortName, wsPortName)) continue;
    if (!pPorts[i].pMonitorName) {
      ZU_LOG(ZuLogging::kLogInfo, u"pPorts[i].pMonitorName is NULL");
      return S_OK;
    }
    wsMonitorName = pPorts[i].pMonitorName;
    ZU_LOG(ZuLogging::kLogInfo, u"szPortMonitorName = %s", wsMonitorName.c_str());
    return S_OK;
  }
  return S_OK;
}

bool CPrintUtils::IsThisMydevice(std::u16string wsHardwareID) {
  ZU_LOG_FUNCTION_ARGS(u"ZuUtils::CPrintUtils::IsThisMydevice", u"wsHardwareID = %s", wsHardwareID.c_str());
  // Only the first backslash splits: "USB\Model1" gives "Model1", while "A\B\C" gives "B\C".
  const size_t nSlash = wsHardwareID.find(u'\\');
  const std::u16string wsModel = nSlash == std::u16string::npos ? wsHardwareID : wsHardwareID.substr(nSlash + 1);
  return EqualsFolded(wsModel, ProductHardwareID());
}

DWORD CPrintUtils::GetPrinterDataValue(std::u16string wsPrinterName, std::u16string wsKeyName,
                                       std::u16string wsValueName, std::u16string& wsValue) {
  ZU_LOG_FUNCTION_ARGS(u"ZuUtils::CPrintUtils::GetPrinterDataValue", u"%s, %s, %s", wsPrinterName.c_str(),
                       wsKeyName.c_str(), wsValueName.c_str());
  if (wsPrinterName.empty() || wsKeyName.empty() || wsValueName.empty()) return ERROR_INVALID_PARAMETER;
  HANDLE hPrinter = nullptr;
  if (!ZuWinApi::g_pSpoolerApi->OpenPrinterW(wsPrinterName.data(), &hPrinter, nullptr))
    return ERROR_INVALID_PARAMETER;
  // Created only after the queue was opened, so the destructor always has a real handle to close,
  // whichever return below is taken.
  PrinterCloser closer(hPrinter, TraceCloseFailure);
  DWORD dwType = 0;
  DWORD dwNeeded = 0;
  // This function returns its error code directly, so the last error is not consulted.
  const DWORD dwResult = ZuWinApi::g_pSpoolerApi->GetPrinterDataExW(hPrinter, wsKeyName.c_str(), wsValueName.c_str(),
                                                                    &dwType, nullptr, 0, &dwNeeded);
  if (dwResult == ERROR_ACCESS_DENIED || dwResult == ERROR_FILE_NOT_FOUND) return dwResult;
  // ERROR_MORE_DATA is the normal answer to a query without a buffer; other codes mean there is no
  // size to work with.
  if (dwResult != ERROR_MORE_DATA) return ERROR_INVALID_FUNCTION;
  // The type is settled here, before memory is spent; ReadText takes the bytes as text on the
  // strength of this test.
  if (dwType != REG_SZ) return ERROR_BAD_ARGUMENTS;
  // ReadText needs a count above 0, so an empty value is answered here.
  if (dwNeeded == 0) {
    wsValue.clear();
    return ERROR_SUCCESS;
  }
  return ReadText(hPrinter, wsKeyName, wsValueName, dwNeeded, wsValue);
}

}  // namespace ZuUtils
