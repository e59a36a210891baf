#include "platform/crypt/Protect.h"

BOOL CryptUnprotectData(DATA_BLOB*, LPWSTR* ppszDataDescr, DATA_BLOB*, PVOID, CRYPTPROTECT_PROMPTSTRUCT*, DWORD,
                        DATA_BLOB* pDataOut) {
  if (ppszDataDescr) *ppszDataDescr = nullptr;
  if (pDataOut) *pDataOut = {0, nullptr};
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return FALSE;
}
