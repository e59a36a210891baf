/*
 * Fails every CryptUnprotectData call through zu::NotBuilt, first clearing whichever outputs were
 * given so that no stale pointer is left to free.
 */
#include "platform/crypt/Protect.h"

#include "platform/base/NotBuilt.h"

BOOL CryptUnprotectData(DATA_BLOB*, LPWSTR* ppszDataDescr, DATA_BLOB*, PVOID, CRYPTPROTECT_PROMPTSTRUCT*, DWORD,
                        DATA_BLOB* pDataOut) {
  if (ppszDataDescr) *ppszDataDescr = nullptr;
  if (pDataOut) *pDataOut = {0, nullptr};
  return zu::NotBuilt(zu::trace::Channel::Crypt, __func__, FALSE);
}
