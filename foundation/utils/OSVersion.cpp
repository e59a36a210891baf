/*
 * Asks the system for its version and keeps it as two process-wide numbers that the query
 * functions compare. A value of 0 means not read yet, so the two tests trigger a reading
 * themselves, while the plain getters return what is there.
 */
#include "foundation/utils/OSVersion.h"

#include "foundation/logging/Logging.h"
#include "foundation/winapi/KernelApi.h"
#include "platform/kernel/OsVersion.h"
#include "platform/module/Library.h"

#include <atomic>

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::Utils);

namespace ZuUtils {
namespace {

// Plain words written once per reading; two threads reading at the same time store the same values.
std::atomic<DWORD> g_dwVersion{0};
std::atomic<DWORD> g_dwPlatformId{0};

using RtlGetVersionProc = NTSTATUS (*)(PRTL_OSVERSIONINFOW);

bool ReadRecord(OSVERSIONINFOEXW& info) {
  // The size has to be set before the call, as it tells the system which form of the record it may
  // fill.
  info.dwOSVersionInfoSize = sizeof(info);
  auto* pRecord = reinterpret_cast<OSVERSIONINFOW*>(&info);
  ZuWinApi::IKernelApi* pKernel = ZuWinApi::g_pKernelApi;
  HMODULE hNtdll = pKernel->LoadLibraryW(u"ntdll.dll");
  // GetVersionExW serves only when the library cannot be loaded; on newer systems its answer
  // depends on the program's manifest.
  if (hNtdll == nullptr) return pKernel->GetVersionExW(pRecord) != FALSE;
  bool bFilled = false;
  if (auto pfnRtlGetVersion = zu::ProcAs<RtlGetVersionProc>(pKernel->GetProcAddress(hNtdll, "RtlGetVersion")))
    bFilled = pfnRtlGetVersion(pRecord) == STATUS_SUCCESS;
  pKernel->FreeLibrary(hNtdll);
  return bFilled;
}

}  // namespace

bool GetOSVersion() {
  OSVERSIONINFOEXW info{};
  if (!ReadRecord(info)) return false;
  g_dwVersion = info.dwMajorVersion * 100 + info.dwMinorVersion;
  g_dwPlatformId = info.dwPlatformId;
  return true;
}

bool IsVistaOrLater() {
  // After a failed reading the value stays 0, so this returns false and the next call tries again.
  if (g_dwVersion == 0) GetOSVersion();
  return g_dwVersion >= 600;
}

bool IsWindows81() {
  if (g_dwPlatformId == 0) GetOSVersion();
  if (g_dwPlatformId != VER_PLATFORM_WIN32_NT) return false;
  if (g_dwVersion == 0) GetOSVersion();
  return g_dwVersion == 603;
}

DWORD GetOSVersionNumber() { return g_dwVersion; }

DWORD GetOSPlatformId() { return g_dwPlatformId; }

void ResetOSVersionForTesting() {
  g_dwVersion = 0;
  g_dwPlatformId = 0;
}

}  // namespace ZuUtils
