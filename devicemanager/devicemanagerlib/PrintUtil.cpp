#include "devicemanager/devicemanagerlib/PrintUtil.h"

#include <cstring>
#include <memory>
#include <new>

#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"
#include "devicemanager/devicemanagerlib/DeviceNodes.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/PrinterCloser.h"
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
  size_t nUnits = cbNeeded / sizeof(WCHAR);
  std::u16string wsRead(nUnits, u'\0');
  std::memcpy(wsRead.data(), pData.get(), nUnits * sizeof(WCHAR));
  if (nUnits > 0 && wsRead[nUnits - 1] == u'\0') wsRead.pop_back();
  wsText = std::move(wsRead);
  return S_OK;
}

HRESULT ReadDeviceInstanceId(const std::u16string& wsPrinterName, std::u16string& wsId) {
  const HRESULT hr = CPrintUtil::GetPrinterDataValue(wsPrinterName, kPnPDataKey, kDeviceInstanceIdValue, wsId);
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"Device Instance ID: %s", wsId.c_str());
  return hr;
}

// The text after the last backslash (the whole text without one).
std::u16string InstancePart(const std::u16string& wsId) {
  const size_t nSlash = wsId.rfind(u'\\');
  return nSlash == std::u16string::npos ? wsId : wsId.substr(nSlash + 1);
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
  PrinterCloser closer(hPrinter, TraceCloseFailure);
  DWORD dwType = 0;
  DWORD cbNeeded = 0;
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

HRESULT CPrintUtil::FindDeviceParameter(const std::u16string& wsPrinterName, const std::u16string& wsValueName,
                                        std::u16string& wsValue) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceManager::CPrintUtil::FindDeviceParameter", u"%s, %s", wsPrinterName.c_str(),
                       wsValueName.c_str());
  std::u16string wsId;
  const HRESULT hr = ReadDeviceInstanceId(wsPrinterName, wsId);
  if (FAILED(hr)) return zuLog.SetResult(hr);
  if (wsValueName.empty() || !DeviceNodeExists(wsId)) return zuLog.SetResult(ZU_E_DM_FAILURE);
  std::u16string wsFound;
  if (!ReadDeviceParameter(wsId, wsValueName, wsFound)) return zuLog.SetResult(ZU_E_DM_FAILURE);
  wsValue = std::move(wsFound);
  return S_OK;
}

HRESULT CPrintUtil::FindPrintJobIDs(const std::u16string& wsPrinterName, std::vector<std::u16string>& jobIDs) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceManager::CPrintUtil::FindPrintJobIDs", u"%s", wsPrinterName.c_str());
  jobIDs.clear();
  if (wsPrinterName.empty() || ZuWinApi::g_pSpoolerApi == nullptr) return zuLog.SetResult(ZU_E_DM_INVALID_ARG);
  std::u16string wsName = wsPrinterName;
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  HANDLE hPrinter = nullptr;
  if (!ZuWinApi::g_pSpoolerApi->OpenPrinterW(wsName.data(), &hPrinter, &defaults)) return S_OK;
  PrinterCloser closer(hPrinter, TraceCloseFailure);
  try {
    for (DWORD n = 0;; ++n) {
      DWORD cbNeeded = 0;
      DWORD nReturned = 0;
      if (!ZuWinApi::g_pSpoolerApi->EnumJobsW(hPrinter, n, 1, 1, nullptr, 0, &cbNeeded, &nReturned) &&
          ::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        break;
      if (cbNeeded == 0) break;
      std::vector<BYTE> buffer(cbNeeded);
      if (!ZuWinApi::g_pSpoolerApi->EnumJobsW(hPrinter, n, 1, 1, buffer.data(), cbNeeded, &cbNeeded, &nReturned) ||
          nReturned == 0 || cbNeeded > buffer.size() || buffer.size() < sizeof(JOB_INFO_1W))
        break;
      JOB_INFO_1W job;
      std::memcpy(&job, buffer.data(), sizeof job);
      std::string sId = std::to_string(job.JobId);
      jobIDs.emplace_back(sId.begin(), sId.end());
    }
  } catch (const std::bad_alloc&) {
    return zuLog.SetResult(ZU_E_DM_OUTOFMEMORY);
  }
  return S_OK;
}

HRESULT CPrintUtil::FindInstanceID(const std::u16string& wsPrinterName, std::u16string& wsDeviceID) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceManager::CPrintUtil::FindInstanceID", u"%s", wsPrinterName.c_str());
  std::u16string wsId;
  const HRESULT hr = ReadDeviceInstanceId(wsPrinterName, wsId);
  if (FAILED(hr)) return zuLog.SetResult(hr);
  const std::u16string wsPrefix = kUsbPrintPrefix;
  if (wsId.size() <= wsPrefix.size() || wsId.compare(0, wsPrefix.size(), wsPrefix) != 0) return S_OK;
  std::u16string wsParent, wsGrandparent;
  if (!IsDeviceManagerLibInitialized() || !DeviceNodeExists(wsId) || !ReadDeviceParent(wsId, wsParent) ||
      !ReadDeviceParent(wsParent, wsGrandparent))
    return S_OK;
  wsDeviceID = InstancePart(wsGrandparent) + u":USB";
  ZU_LOG(ZuLogging::kLogInfo, u"Instance ID: %s", wsDeviceID.c_str());
  return S_OK;
}

}  // namespace ZuDeviceManager
