// The resource operations of the kernel wrapper, in a file of their own: the resource header and the window
// manager's headers (which the rest of the wrapper needs) define IS_INTRESOURCE each in its own way.
#include "foundation/winapi/KernelApi.h"
#include "platform/file/Resource.h"

namespace ZuWinApi {

HRSRC CKernelApi::FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
  return ::FindResourceW(hModule, lpName, lpType);
}
HRSRC CKernelApi::FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage) {
  return ::FindResourceExW(hModule, lpType, lpName, wLanguage);
}
HGLOBAL CKernelApi::LoadResource(HMODULE hModule, HRSRC hResInfo) {
  return ::LoadResource(hModule, hResInfo);
}
LPVOID CKernelApi::LockResource(HGLOBAL hResData) {
  return ::LockResource(hResData);
}
DWORD CKernelApi::SizeofResource(HMODULE hModule, HRSRC hResInfo) {
  return ::SizeofResource(hModule, hResInfo);
}

}  // namespace ZuWinApi
