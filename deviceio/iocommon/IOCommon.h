#pragma once
// The common base of the transports: time-outs, locks, the session count, the handle and the overlapped Read and
// Write on it.
//
// Read and Write wait on a private event per call in rounds of the wait interval, asking the progress between
// rounds, and cancel a transfer that the budget ends (after 100 ms of grace). Write sends pieces of at most
// 32768 bytes. A read that completes with no byte (the peer closed the channel) ends Read at once with the
// time-out code instead of being tried again until the budget is spent.
#include "deviceio/iocommon/DeviceConnection.h"
#include "foundation/utils/ProgressAggregator.h"
#include "foundation/utils/TickCountHelper.h"
#include "platform/file/FileIo.h"
#include "platform/kernel/CriticalSection.h"

namespace ZuIOStack {

class CIOCommon : public IDeviceConnection {
 public:
  static constexpr DWORD kDefaultWaitInterval = 1000;
  static constexpr DWORD kMaxWritePiece = 32768;

  CIOCommon(DWORD ulOpenTimeout, DWORD ulReadTimeout, DWORD ulWriteTimeout);
  ~CIOCommon() override;

  void LockRead() override;
  void UnlockRead() override;
  void LockWrite() override;
  void UnlockWrite() override;
  HRESULT Read(unsigned char* pBuffer, DWORD ulSize, DWORD* pulBytesRead, ZuUtils::IProgress* pProgress) override;
  HRESULT Write(const unsigned char* pBuffer, DWORD ulSize, DWORD* pulBytesWritten,
                ZuUtils::IProgress* pProgress) override;
  DWORD GetOpenTimeout() override { return m_ulOpenTimeout; }
  void SetOpenTimeout(DWORD ulTimeout) override { m_ulOpenTimeout = ulTimeout; }
  DWORD GetReadTimeout() override { return m_ulReadTimeout; }
  void SetReadTimeout(DWORD ulTimeout) override { m_ulReadTimeout = ulTimeout; }
  DWORD GetWriteTimeout() override { return m_ulWriteTimeout; }
  void SetWriteTimeout(DWORD ulTimeout) override { m_ulWriteTimeout = ulTimeout; }
  DWORD GetReadWaitInterval() override { return m_ulReadWaitInterval; }
  void SetReadWaitInterval(DWORD ulInterval) override { m_ulReadWaitInterval = ulInterval; }
  DWORD GetWriteWaitInterval() override { return m_ulWriteWaitInterval; }
  void SetWriteWaitInterval(DWORD ulInterval) override { m_ulWriteWaitInterval = ulInterval; }
  bool GetReconnectionState() override { return m_bReconnectionState; }
  void SetReconnectionState(bool bState) override { m_bReconnectionState = bState; }

  // A device-manager code as a connection code.
  virtual HRESULT MapDeviceManagerError(HRESULT hr);
  virtual BOOL DoWriteFile(const void* pBuffer, DWORD ulSize, DWORD* pulDone, OVERLAPPED* pOverlapped);
  virtual BOOL DoReadFile(void* pBuffer, DWORD ulSize, DWORD* pulDone, OVERLAPPED* pOverlapped);

 protected:
  DWORD m_ulOpenTimeout;
  DWORD m_ulReadTimeout;
  DWORD m_ulWriteTimeout;
  DWORD m_ulReadWaitInterval = kDefaultWaitInterval;
  DWORD m_ulWriteWaitInterval = kDefaultWaitInterval;
  LONG m_lSessionCount = 0;
  bool m_bReconnectionState = false;
  // Set by Write once a byte went out; a transport that makes a new channel clears it.
  bool m_bWrittenSinceOpen = false;
  HANDLE m_hIO = INVALID_HANDLE_VALUE;
  HANDLE m_hIOErrorEvent = INVALID_HANDLE_VALUE;
  CRITICAL_SECTION m_ReadLock;
  CRITICAL_SECTION m_WriteLock;
  CRITICAL_SECTION m_SessionLock;

 private:
  enum class Transfer { Read, Write };
  // One attempt of a transfer: started, waited for in rounds, cancelled when the budget ends. Adds what moved to
  // *pulDone and returns 0 or the failure.
  HRESULT Attempt(Transfer kind, unsigned char* pBuffer, DWORD ulSize, DWORD* pulDone, OVERLAPPED& ov,
                  const ZuUtils::CTickCountHelper& deadline, ZuUtils::CProgressAggregator& progress);
  void SignalIOError();
};

}  // namespace ZuIOStack
