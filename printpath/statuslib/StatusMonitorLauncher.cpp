// Starts the status monitor process for a job: rundll32 with this module's status DLL and the job's text.
#include <vector>

#include "foundation/logging/Logging.h"
#include "foundation/utils/PathUtils.h"
#include "platform/file/FileIo.h"
#include "platform/file/FileSystem.h"
#include "platform/module/Library.h"
#include "platform/module/Process.h"
#include "platform/user/UserTypes.h"
#include "printpath/statuslib/DovecastStatusNotification.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxStatusLibLog);

namespace ZuDovecastStatus {
namespace {

constexpr size_t kCommandLineChars = 26000;

std::u16string OwnModuleFolder() {
  HMODULE hSelf = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&OwnModuleFolder), &hSelf))
    hSelf = nullptr;
  return ZuUtils::CPathUtils::GetPathOfExecutable(hSelf);
}

}  // namespace

HRESULT IsDLLLoadable(const std::u16string& wsPath) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDovecastStatus::IsDLLLoadable", u"%s", wsPath.c_str());
  // A module's file here is not the "X.dll" that its Windows path names: only the load can tell whether it is
  // there, so the attributes only rule out a folder.
  const DWORD dwAttributes = GetFileAttributesW(wsPath.c_str());
  if (dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return zuLog.SetResult(E_FAIL);
  // No error box exists here to be suppressed; the load alone tells.
  HMODULE hModule = LoadLibraryW(wsPath.c_str());
  if (hModule == nullptr) return zuLog.SetResult(E_FAIL);
  FreeLibrary(hModule);
  return S_OK;
}

HRESULT RunFaxStatusMonitor(CDovecastSettingsInfo job, LPCWSTR pszDllName) {
  ZU_LOG_FUNCTION(u"ZuDovecastStatus::RunFaxStatusMonitor");
  const std::u16string wsDll = pszDllName != nullptr && *pszDllName != 0 ? pszDllName : u"DovecastStatus.dll";
  const std::u16string wsPath = ZuUtils::CPathUtils::CombinePath(OwnModuleFolder(), wsDll);
  if (FAILED(IsDLLLoadable(wsPath))) return zuLog.SetResult(E_FAIL);

  std::u16string wsText;
  const std::u16string wsCommand = u"RunDLL32.exe " + wsPath + u",RunDLLEntry " + job.Serialize(wsText);
  if (wsCommand.size() >= kCommandLineChars) {
    // The monitor would never see this job: a failure the caller must hear about.
    ZU_LOG(ZuLogging::kLogError, u"The status monitor's command line is too long (%u characters)",
           static_cast<DWORD>(wsCommand.size()));
    return zuLog.SetResult(E_FAIL);
  }
  std::vector<WCHAR> buffer(kCommandLineChars, 0);
  std::copy(wsCommand.begin(), wsCommand.end(), buffer.begin());
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    ZU_LOG(ZuLogging::kLogError, u"CreateProcess failed (%d)", GetLastError());
    return zuLog.SetResult(E_FAIL);
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return S_OK;
}

}  // namespace ZuDovecastStatus
