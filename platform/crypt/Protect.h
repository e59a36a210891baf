/*
 * Gives callers the types and flags they need to compile against CryptUnprotectData.
 */
#pragma once
// Data protection: declared; not built yet (fails with ERROR_CALL_NOT_IMPLEMENTED).
#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

// Holds a bare pointer and no destructor, so a copied blob shares its bytes with the original.
struct DATA_BLOB {
  DWORD cbData;
  BYTE* pbData;
};
using CRYPT_INTEGER_BLOB = DATA_BLOB;

struct CRYPTPROTECT_PROMPTSTRUCT {
  DWORD cbSize;
  DWORD dwPromptFlags;
  HWND hwndApp;
  LPCWSTR szPrompt;
};

constexpr DWORD CRYPTPROTECT_UI_FORBIDDEN = 0x1;
constexpr DWORD CRYPTPROTECT_LOCAL_MACHINE = 0x4;

// ppszDataDescr and pDataOut may be null; whichever is given comes back cleared.
ZU_WINAPI BOOL CryptUnprotectData(DATA_BLOB* pDataIn, LPWSTR* ppszDataDescr, DATA_BLOB* pOptionalEntropy,
                                  PVOID pvReserved, CRYPTPROTECT_PROMPTSTRUCT* pPromptStruct, DWORD dwFlags,
                                  DATA_BLOB* pDataOut);
