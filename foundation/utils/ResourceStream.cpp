/*
 * Copies a module's resource into global memory and wraps the copy in a COM stream, with ownership
 * of the memory passing to the stream.
 */
#include "foundation/utils/ResourceStream.h"

#include "foundation/logging/Logging.h"
#include "foundation/winapi/ComApi.h"
#include "foundation/winapi/KernelApi.h"
#include "platform/base/WinError.h"
#include "platform/kernel/Memory.h"

#include <cstring>

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::Utils);

namespace ZuUtils {

bool LoadResourceStream(HMODULE hModule, LPCWSTR pszName, LPCWSTR pszType, IStream** ppStream) {
  ZU_LOG_BOOL_FUNCTION(u"ZuUtils::LoadResourceStream");
  if (!ppStream) return zuLog.Return(false);
  ZuWinApi::IKernelApi* pKernel = ZuWinApi::g_pKernelApi;
  HRSRC hResource = pKernel->FindResourceExW(hModule, pszType, pszName, 0);
  if (!hResource) return zuLog.Return(false);
  const DWORD dwSize = pKernel->SizeofResource(hModule, hResource);
  if (dwSize == 0) return zuLog.Return(false);
  HGLOBAL hData = pKernel->LoadResource(hModule, hResource);
  const void* pData = hData ? pKernel->LockResource(hData) : nullptr;
  if (!pData) return zuLog.Return(false);
  // CreateStreamOnHGlobal requires movable memory, which must be locked to get an address for the
  // copy.
  HGLOBAL hCopy = pKernel->GlobalAlloc(GMEM_MOVEABLE, dwSize);
  if (!hCopy) return zuLog.Return(false);
  void* pCopy = pKernel->GlobalLock(hCopy);
  if (!pCopy) {
    pKernel->GlobalFree(hCopy);
    return zuLog.Return(false);
  }
  std::memcpy(pCopy, pData, dwSize);
  // Released only now that the copy is ready, so the earlier failures leave the caller's stream
  // alone.
  if (*ppStream) {
    (*ppStream)->Release();
    *ppStream = nullptr;
  }
  // TRUE makes the stream free hCopy on its last release.
  const HRESULT hr = ZuWinApi::g_pComApi->CreateStreamOnHGlobal(hCopy, TRUE, ppStream);
  pKernel->GlobalUnlock(hCopy);
  // Without a stream nothing owns the copy.
  if (hr != S_OK) {
    // A stream returned despite the failure owns the copy, and releasing it frees the memory;
    // freeing hCopy as well would free it twice.
    if (*ppStream) {
      (*ppStream)->Release();
      *ppStream = nullptr;
    } else {
      pKernel->GlobalFree(hCopy);
    }
  }
  return zuLog.Return(hr == S_OK);
}

}  // namespace ZuUtils
