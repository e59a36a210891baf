#pragma once
// Version information of modules and executables. The build embeds a VS_VERSIONINFO block (VersionBlock.h) in the
// ELF section ".zu_version" of every project executable and shared module (cmake/ZuVersion.cmake); these functions
// read it from the file's section headers without loading the file. "X.dll" and "X.exe" names find the Linux files
// X.so and X as the module functions report them. Sub-blocks: "\" (VS_FIXEDFILEINFO), "\VarFileInfo\Translation",
// "\StringFileInfo\<lang><cp>\<Name>" (keys compared without regard to case).
#include "platform/base/WinTypes.h"

struct VS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BDu;
constexpr DWORD VOS_NT_WINDOWS32 = 0x00040004;
constexpr DWORD VFT_APP = 1;
constexpr DWORD VFT_DLL = 2;

// Size of the block; 0 with 2/3 (no file), 11 (not an ELF file) or 1813 (no version section).
ZU_WINAPI DWORD GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle);
// Copies up to dwLen bytes of the block.
ZU_WINAPI BOOL GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);
// *lplpBuffer points into pBlock; *puLen is bytes for binary values and characters (with the terminator) for
// text. A sub-block that is not there gives FALSE and leaves *lplpBuffer as it was. A malformed block is never
// read past its own length.
ZU_WINAPI BOOL VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen);
