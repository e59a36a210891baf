/*
 * Builds and manages one-dimensional arrays of one-byte elements. Both Create forms and
 * SafeArrayCopy go through NewArray, which places the descriptor inside a Block that also records
 * the element type. Callers see only the descriptor, and BlockOf leads back from it when the type
 * is read or the memory freed. Access and unaccess calls must pair up, because the lock count they
 * keep blocks SafeArrayDestroy.
 */
#include "platform/com/SafeArray.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/com/Variant.h"

namespace {

// The element type travels in the four bytes before the descriptor, as FADF_HAVEVARTYPE arrays do on Windows.
struct Block {
  DWORD vt;
  DWORD reserved;
  SAFEARRAY sa;
};

// Valid only for descriptors made by NewArray: for any other, the bytes in front are not a Block.
Block* BlockOf(SAFEARRAY* psa) {
  return reinterpret_cast<Block*>(reinterpret_cast<char*>(psa) - offsetof(Block, sa));
}

SAFEARRAY* NewArray(VARTYPE vt, LONG lLbound, ULONG cElements) {
  if (!zu::com::IsByteArrayType(vt)) return nullptr;
  auto* block = static_cast<Block*>(std::calloc(1, sizeof(Block)));
  if (!block) return nullptr;
  // One byte more than asked, so that an empty array still has data to point at.
  block->sa.pvData = std::calloc(static_cast<size_t>(cElements) + 1, 1);
  if (!block->sa.pvData) {
    std::free(block);
    return nullptr;
  }
  block->vt = vt;
  block->sa.cDims = 1;
  block->sa.fFeatures = FADF_HAVEVARTYPE;
  block->sa.cbElements = 1;
  block->sa.rgsabound[0] = {cElements, lLbound};
  return &block->sa;
}

}  // namespace

namespace zu::com {

bool IsByteArrayType(VARTYPE vt) { return vt == VT_I1 || vt == VT_UI1; }

ULONG ByteArrayLength(const SAFEARRAY* psa) { return psa ? psa->rgsabound[0].cElements : 0; }

}  // namespace zu::com

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound) {
  if (cDims != 1 || !rgsabound) return nullptr;
  return NewArray(vt, rgsabound[0].lLbound, rgsabound[0].cElements);
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
  return NewArray(vt, lLbound, cElements);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
  if (!psa) return S_OK;
  // Returns before anything is freed, so the array stays usable and can be destroyed after the
  // last unaccess.
  if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
  // The descriptor lies inside the block, so pvData must be read and freed before the block goes.
  std::free(psa->pvData);
  std::free(BlockOf(psa));
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
  if (!psa || !ppvData) return E_INVALIDARG;
  ++psa->cLocks;
  *ppvData = psa->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  if (psa->cLocks == 0) return E_UNEXPECTED;
  --psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
  if (!ppsaOut) return E_INVALIDARG;
  *ppsaOut = nullptr;
  if (!psa) return S_OK;
  // The copy keeps type and bounds but starts with no locks, even while the source is being
  // accessed.
  SAFEARRAY* copy = NewArray(static_cast<VARTYPE>(BlockOf(psa)->vt), psa->rgsabound[0].lLbound,
                             psa->rgsabound[0].cElements);
  if (!copy) return E_OUTOFMEMORY;
  std::memcpy(copy->pvData, psa->pvData, psa->rgsabound[0].cElements);
  *ppsaOut = copy;
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }

UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
  if (!psa || !plLbound) return E_INVALIDARG;
  if (nDim != 1) return DISP_E_BADINDEX;
  *plLbound = psa->rgsabound[0].lLbound;
  return S_OK;
}

// The bound is inclusive: lower bound 1 with 5 elements gives 1 + 5 - 1 = 5, and an empty array
// with lower bound 0 gives -1.
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
  if (!psa || !plUbound) return E_INVALIDARG;
  if (nDim != 1) return DISP_E_BADINDEX;
  *plUbound = psa->rgsabound[0].lLbound + static_cast<LONG>(psa->rgsabound[0].cElements) - 1;
  return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
  if (!psa || !pvt) return E_INVALIDARG;
  *pvt = static_cast<VARTYPE>(BlockOf(psa)->vt);
  return S_OK;
}
