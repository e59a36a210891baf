#pragma once
// The body of a response while it arrives: one buffer that grows to the whole body (mode 0) or a queue of chunks
// of a fixed size handed on as they fill (mode 1). Every operation but Initialize and the four plain accessors
// runs under the lock, so one thread may fill while another empties.
#include <list>

#include "deviceio/httpclient/HTTPNavigateParams.h"
#include "platform/kernel/CriticalSection.h"

namespace ZuIOStack {

class CContentBufferManager {
 public:
  // Result codes.
  static constexpr DWORD kOk = 0;
  static constexpr DWORD kOutOfMemory = 2;
  static constexpr DWORD kNothingToDo = 5;
  static constexpr DWORD kNoChunkSize = 6;
  static constexpr DWORD kNoData = 7;
  static constexpr DWORD kNoSource = 8;
  static constexpr DWORD kNoDestination = 9;
  static constexpr DWORD kNoGrowth = 11;
  static constexpr DWORD kWrongMode = 12;

  CContentBufferManager();
  ~CContentBufferManager();
  CContentBufferManager(const CContentBufferManager&) = delete;
  CContentBufferManager& operator=(const CContentBufferManager&) = delete;

  virtual DWORD Initialize(DWORD ulMode, DWORD ulSize);
  virtual DWORD GetEmptyContentBuffer(SContentBuffer* pRecord, DWORD ulSize);
  virtual DWORD FreeContentBuffer(SContentBuffer* pRecord);
  virtual DWORD SetContent(SContentBuffer* pRecord);
  virtual DWORD AddContent(SContentBuffer* pRecord);
  virtual DWORD RemoveContent(SContentBuffer* pOut);
  virtual void CleanUp();
  virtual unsigned char* GetContentBuffer();
  virtual bool IsTopBufferFull();
  virtual DWORD GetContentBufferUsed();
  virtual void SetBufferSize(DWORD ulSize) { m_ulCurrentSize = ulSize; }
  virtual DWORD GetBufferSize() { return m_ulCurrentSize; }
  virtual void SetBufferUsed(DWORD ulUsed) { m_ulCurrentUsed = ulUsed; }
  virtual void SetBuffer(unsigned char* pBuffer) { m_pCurrent = pBuffer; }
  virtual DWORD ReadData(unsigned char* pDestination, DWORD ulMax, DWORD* pulCount);

  DWORD GetMode() const { return m_ulMode; }
  // Mode 0 grows geometrically (twice the size, or what is needed when that is more), so that a body arriving in
  // small pieces is copied a bounded number of times, not once per piece; the doubling stops at the ceiling
  // (the body's limit), beyond which the buffer grows by what is needed. Initialize sets no ceiling.
  void SetGrowthCeiling(DWORD ulCeiling) { m_ulGrowthCeiling = ulCeiling; }

 private:
  DWORD CleanUpLocked();
  DWORD IncreaseInternalBufferSize(DWORD ulBytes);

  DWORD m_ulMode = 0;
  DWORD m_ulSize = 0;
  DWORD m_ulReadPosition = 0;
  CRITICAL_SECTION m_Lock;
  unsigned char* m_pCurrent = nullptr;
  std::list<unsigned char*> m_FullChunks;
  DWORD m_ulCurrentSize = 0;
  DWORD m_ulCurrentUsed = 0;
  DWORD m_ulGrowthCeiling = 0xFFFFFFFF;
};

}  // namespace ZuIOStack
