/*
 * Collects body bytes as they are added and gives them back, either by handing over a whole buffer
 * or by copying pieces out. AddContent writes into m_pCurrent; in mode 0 that buffer is enlarged
 * when it runs short, in mode 1 a filled buffer moves to the end of m_FullChunks and a new one
 * follows. RemoveContent and ReadData serve the front of that queue first and turn to m_pCurrent
 * only when it is empty, which keeps the bytes in order of arrival. Initialize picks the mode and
 * chunk size the others go by and discards what was held.
 */
#include "deviceio/httpclient/ContentBufferManager.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "deviceio/iocommon/SectionGuard.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::HTTPClientLib);

namespace ZuIOStack {
namespace {

// Size 0 still allocates one byte, and a failed allocation gives null instead of throwing, which
// callers turn into kOutOfMemory.
unsigned char* NewZeroed(DWORD ulSize) { return new (std::nothrow) unsigned char[ulSize == 0 ? 1 : ulSize](); }

}  // namespace

CContentBufferManager::CContentBufferManager() { InitializeCriticalSection(&m_Lock); }

CContentBufferManager::~CContentBufferManager() {
  // The contents go first because CleanUp enters m_Lock, which must still exist then.
  CleanUp();
  DeleteCriticalSection(&m_Lock);
}

DWORD CContentBufferManager::Initialize(DWORD ulMode, DWORD ulSize) {
  m_ulMode = ulMode;
  m_ulSize = ulSize;
  m_ulReadPosition = 0;
  // The ceiling is reset here, so SetGrowthCeiling has to come after Initialize.
  m_ulGrowthCeiling = 0xFFFFFFFF;
  if (m_pCurrent || !m_FullChunks.empty()) CleanUpLocked();
  // Without a size nothing is allocated yet: in mode 0 the first AddContent then makes a buffer of
  // exactly the bytes it brings.
  if ((ulMode == 0 || ulMode == 1) && ulSize) {
    m_pCurrent = NewZeroed(ulSize);
    if (!m_pCurrent) return kOutOfMemory;
    m_ulCurrentSize = ulSize;
    m_ulCurrentUsed = 0;
  }
  return kOk;
}

// Whatever the record holds is freed first, so pBuffer must be null or come from new[].
DWORD CContentBufferManager::GetEmptyContentBuffer(SContentBuffer* pRecord, DWORD ulSize) {
  if (!pRecord) return kNoDestination;
  delete[] pRecord->pBuffer;
  pRecord->pBuffer = NewZeroed(ulSize);
  pRecord->ulUsed = 0;
  pRecord->ulSize = pRecord->pBuffer ? ulSize : 0;
  return pRecord->pBuffer ? kOk : kOutOfMemory;
}

DWORD CContentBufferManager::FreeContentBuffer(SContentBuffer* pRecord) {
  if (!pRecord) return kOk;
  delete[] pRecord->pBuffer;
  *pRecord = SContentBuffer();
  return kOk;
}

// The record must not point at the manager's own buffer, because CleanUp frees that before
// AddContent copies.
DWORD CContentBufferManager::SetContent(SContentBuffer* pRecord) {
  CleanUp();
  return AddContent(pRecord);
}

// AddContent calls this with the lock held. With 900 of 1000 bytes used and 300 to add, 1200 are
// needed and doubling offers 2000, so 2000 are allocated; under a ceiling of 1500 it would be
// 1500.
DWORD CContentBufferManager::IncreaseInternalBufferSize(DWORD ulBytes) {
  if (ulBytes == 0) return kNoGrowth;
  if (m_ulCurrentSize - m_ulCurrentUsed >= ulBytes) return kOk;
  // Tested by subtraction, since the sum could wrap in 32 bits.
  if (ulBytes > 0xFFFFFFFFu - m_ulCurrentUsed) return kOutOfMemory;
  // Doubling keeps a body that arrives in small pieces from being copied once per piece.
  const unsigned long long ullNeeded = static_cast<unsigned long long>(m_ulCurrentUsed) + ulBytes;
  const unsigned long long ullDoubled = std::min<unsigned long long>(2ull * m_ulCurrentSize, m_ulGrowthCeiling);
  const DWORD ulNewSize = static_cast<DWORD>(std::min<unsigned long long>(std::max(ullNeeded, ullDoubled), 0xFFFFFFFFull));
  unsigned char* pNew = NewZeroed(ulNewSize);
  if (!pNew) return kOutOfMemory;
  if (m_pCurrent) std::memcpy(pNew, m_pCurrent, m_ulCurrentUsed);
  // Released only now, so a failed allocation above leaves the content as it was.
  delete[] m_pCurrent;
  m_pCurrent = pNew;
  m_ulCurrentSize = ulNewSize;
  return kOk;
}

DWORD CContentBufferManager::AddContent(SContentBuffer* pRecord) {
  CSectionGuard guard(m_Lock);
  if (!pRecord || !pRecord->pBuffer) return kNoData;
  if (pRecord->ulUsed == 0) return kNothingToDo;
  if (m_ulMode == 0) {
    if (!m_pCurrent) {
      m_pCurrent = NewZeroed(pRecord->ulUsed);
      if (!m_pCurrent) return kOutOfMemory;
      m_ulCurrentSize = pRecord->ulUsed;
      m_ulCurrentUsed = 0;
    } else if (m_ulCurrentSize - m_ulCurrentUsed < pRecord->ulUsed) {
      if (const DWORD code = IncreaseInternalBufferSize(pRecord->ulUsed)) {
        ZU_LOG_MODULE(ZuLogging::kLogError,
                      u"CContentBufferManager::AddContent - Error during call to IncreaseInternalBufferSize.");
        return code;
      }
    }
    std::memcpy(m_pCurrent + m_ulCurrentUsed, pRecord->pBuffer, pRecord->ulUsed);
    m_ulCurrentUsed += pRecord->ulUsed;
    return kOk;
  }
  if (m_ulMode != 1) return kWrongMode;
  if (m_ulSize == 0) return kNoChunkSize;
  DWORD ulDone = 0;
  // With chunks of 1000, adding 2500 bytes to an empty manager queues two full chunks and leaves
  // 500 in m_pCurrent. If an allocation fails midway, the bytes already copied stay.
  while (ulDone < pRecord->ulUsed) {
    if (!m_pCurrent) {
      m_pCurrent = NewZeroed(m_ulSize);
      if (!m_pCurrent) return kOutOfMemory;
      m_ulCurrentSize = m_ulSize;
      m_ulCurrentUsed = 0;
    }
    const DWORD ulCopy = std::min(pRecord->ulUsed - ulDone, m_ulCurrentSize - m_ulCurrentUsed);
    std::memcpy(m_pCurrent + m_ulCurrentUsed, pRecord->pBuffer + ulDone, ulCopy);
    m_ulCurrentUsed += ulCopy;
    ulDone += ulCopy;
    if (m_ulCurrentUsed == m_ulCurrentSize) {
      m_FullChunks.push_back(m_pCurrent);
      m_pCurrent = nullptr;
      m_ulCurrentSize = m_ulCurrentUsed = 0;
    }
  }
  return kOk;
}

// Ownership passes to the caller, who frees the buffer with FreeContentBuffer. The old
// pOut->pBuffer is overwritten, not freed. When nothing is held the result is still kOk, with a
// null buffer and zero counts.
DWORD CContentBufferManager::RemoveContent(SContentBuffer* pOut) {
  CSectionGuard guard(m_Lock);
  if (!pOut) return kNoDestination;
  if (m_ulMode == 1 && !m_FullChunks.empty()) {
    pOut->pBuffer = m_FullChunks.front();
    pOut->ulSize = pOut->ulUsed = m_ulSize;
    m_FullChunks.pop_front();
    return kOk;
  }
  if (m_ulMode != 0 && m_ulMode != 1) return kWrongMode;
  pOut->pBuffer = m_pCurrent;
  pOut->ulSize = m_ulCurrentSize;
  pOut->ulUsed = m_ulCurrentUsed;
  m_pCurrent = nullptr;
  m_ulCurrentSize = m_ulCurrentUsed = 0;
  return kOk;
}

// Mode, chunk size and ceiling survive, so the manager can be filled again without Initialize.
DWORD CContentBufferManager::CleanUpLocked() {
  delete[] m_pCurrent;
  m_pCurrent = nullptr;
  for (unsigned char* p : m_FullChunks) delete[] p;
  m_FullChunks.clear();
  m_ulCurrentSize = m_ulCurrentUsed = 0;
  m_ulReadPosition = 0;
  return kOk;
}

void CContentBufferManager::CleanUp() {
  CSectionGuard guard(m_Lock);
  CleanUpLocked();
}

// The pointer stays the manager's and holds only until the content grows, is removed or is cleaned
// up.
unsigned char* CContentBufferManager::GetContentBuffer() {
  CSectionGuard guard(m_Lock);
  return m_ulMode == 0 ? m_pCurrent : nullptr;
}

bool CContentBufferManager::IsTopBufferFull() {
  CSectionGuard guard(m_Lock);
  if (m_ulMode == 0) return m_ulCurrentUsed == m_ulCurrentSize;
  if (m_ulMode == 1) return !m_FullChunks.empty() || (m_ulCurrentUsed && m_ulCurrentUsed == m_ulCurrentSize);
  return false;
}

DWORD CContentBufferManager::GetContentBufferUsed() {
  CSectionGuard guard(m_Lock);
  if (m_ulMode == 0) return m_ulCurrentUsed;
  if (m_ulMode == 1) return m_ulSize * static_cast<DWORD>(m_FullChunks.size()) + m_ulCurrentUsed;
  return 0;
}

// Copies from one buffer per call, so a read never spans two chunks. From a full chunk of 1000
// with ulMax 600, the first call gives 600 and the second 400, after which the chunk is freed.
// With a null destination the bytes are still counted as read.
DWORD CContentBufferManager::ReadData(unsigned char* pDestination, DWORD ulMax, DWORD* pulCount) {
  CSectionGuard guard(m_Lock);
  if (m_ulMode != 0 && m_ulMode != 1) return kWrongMode;
  const bool bChunk = m_ulMode == 1 && !m_FullChunks.empty();
  unsigned char* pSource = bChunk ? m_FullChunks.front() : m_pCurrent;
  const DWORD ulAvailable = bChunk ? m_ulSize : m_ulCurrentUsed;
  // The inner min keeps the subtraction from going below zero and wrapping.
  const DWORD ulCount = std::min(ulMax, ulAvailable - std::min(ulAvailable, m_ulReadPosition));
  if (pDestination && pSource && ulCount) std::memcpy(pDestination, pSource + m_ulReadPosition, ulCount);
  if (pulCount) *pulCount = ulCount;
  m_ulReadPosition += ulCount;
  if (m_ulReadPosition >= ulAvailable) {
    if (bChunk) {
      delete[] m_FullChunks.front();
      m_FullChunks.pop_front();
    } else {
      // The drained buffer is kept and filled again from its start.
      m_ulCurrentUsed = 0;
    }
    m_ulReadPosition = 0;
  }
  return kOk;
}

}  // namespace ZuIOStack
