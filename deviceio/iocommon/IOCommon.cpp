/*
 * Moves bytes over an overlapped Windows handle within a time budget. Read and Write check their
 * arguments, make an event and a deadline, and leave the transfer to Attempt, which starts it,
 * waits in rounds and cancels what does not finish. The virtual DoReadFile and DoWriteFile are the
 * points where a transport can put its own calls. Neither Read nor Write takes the connection's
 * locks, so callers that share a connection must hold them around the calls.
 */
#include "deviceio/iocommon/IOCommon.h"

#include <algorithm>

#include "foundation/logging/Logging.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Time.h"
#include "platform/kernel/Wait.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::IOCommon);

namespace ZuIOStack {
namespace {

constexpr DWORD kCancelGrace = 100;
constexpr DWORD kMinReadWait = 10;

// INFINITE becomes -1, the negative value that stands for no limit in the deadline.
LONG AsTimeout(DWORD ulTimeout) { return ulTimeout == INFINITE ? -1 : static_cast<LONG>(ulTimeout); }

bool Expired(const ZuUtils::CTickCountHelper& deadline) {
  return !deadline.IsInfinite() && deadline.HasExpired(GetTickCount());
}

}  // namespace

CIOCommon::CIOCommon(DWORD ulOpenTimeout, DWORD ulReadTimeout, DWORD ulWriteTimeout)
    : m_ulOpenTimeout(ulOpenTimeout), m_ulReadTimeout(ulReadTimeout), m_ulWriteTimeout(ulWriteTimeout) {
  InitializeCriticalSection(&m_ReadLock);
  InitializeCriticalSection(&m_WriteLock);
  InitializeCriticalSection(&m_SessionLock);
}

// Closes the error event but not m_hIO. Both values are tested because the member starts as
// INVALID_HANDLE_VALUE, while a failed CreateEvent gives null.
CIOCommon::~CIOCommon() {
  if (m_hIOErrorEvent != INVALID_HANDLE_VALUE && m_hIOErrorEvent) CloseHandle(m_hIOErrorEvent);
  DeleteCriticalSection(&m_ReadLock);
  DeleteCriticalSection(&m_WriteLock);
  DeleteCriticalSection(&m_SessionLock);
}

// Reading and writing have separate locks, so one thread can read while another writes. A critical
// section may be entered again by its owner, but needs as many leaves as enters.
void CIOCommon::LockRead() { EnterCriticalSection(&m_ReadLock); }
void CIOCommon::UnlockRead() { LeaveCriticalSection(&m_ReadLock); }
void CIOCommon::LockWrite() { EnterCriticalSection(&m_WriteLock); }
void CIOCommon::UnlockWrite() { LeaveCriticalSection(&m_WriteLock); }

void CIOCommon::SignalIOError() {
  if (m_hIOErrorEvent != INVALID_HANDLE_VALUE && m_hIOErrorEvent) SetEvent(m_hIOErrorEvent);
}

// Returns 0 also when the budget ran out with nothing moved; the callers recognise that by an
// unchanged *pulDone. The buffer and ov must stay valid until the transfer has ended, since the
// system uses both while it is pending.
HRESULT CIOCommon::Attempt(Transfer kind, unsigned char* pBuffer, DWORD ulSize, DWORD* pulDone, OVERLAPPED& ov,
                           const ZuUtils::CTickCountHelper& deadline, ZuUtils::CProgressAggregator& progress) {
  ZU_LOG_FUNCTION(u"ZuIOStack::CIOCommon::Attempt");
  const bool bRead = kind == Transfer::Read;
  DWORD ulMoved = 0;
  const BOOL bDone = bRead ? DoReadFile(pBuffer, ulSize, &ulMoved, &ov) : DoWriteFile(pBuffer, ulSize, &ulMoved, &ov);
  if (bDone) {
    *pulDone += ulMoved;
    return 0;
  }
  const DWORD dwError = GetLastError();
  // ERROR_IO_PENDING means the transfer was started and will finish later; other codes mean it did
  // not start.
  if (dwError != ERROR_IO_PENDING) {
    ZU_LOG(ZuLogging::kLogError, bRead ? u"ReadFile failed with error (%d)" : u"WriteFile failed with error (%d)",
           dwError);
    SignalIOError();
    return IOError_Fail;
  }
  HRESULT hr = 0;
  bool bCompleted = false;
  const DWORD ulInterval = bRead ? m_ulReadWaitInterval : m_ulWriteWaitInterval;
  for (;;) {
    const LONG lLeft = deadline.GetRemainingTime();
    // The last round is cut to what is left: with 2500 ms and an interval of 1000, the waits are
    // 1000, 1000 and 500. A negative remainder means no limit and uses the full interval.
    DWORD ulWait = lLeft < 0 ? ulInterval : std::min(ulInterval, static_cast<DWORD>(lLeft));
    // A read waits at least 10 ms, even with 3 ms left or an interval of 0, so the loop does not
    // spin; it can overrun the budget by that little.
    if (bRead) ulWait = std::max(ulWait, kMinReadWait);
    const DWORD dwWait = WaitForSingleObject(ov.hEvent, ulWait);
    if (dwWait == WAIT_OBJECT_0) {
      if (GetOverlappedResult(m_hIO, &ov, &ulMoved, TRUE)) {
        *pulDone += ulMoved;
        bCompleted = true;
      } else {
        ZU_LOG(ZuLogging::kLogError, u"GetOverlappedResult returned (%d)", GetLastError());
        hr = IOError_Fail;
      }
    } else if (dwWait != WAIT_TIMEOUT) {
      hr = IOError_Fail;
    }
    // Asked after the completing round too, so a transfer can return IOError_Cancelled with its
    // bytes already counted in *pulDone.
    if (!progress.SetMessage(0)) hr = IOError_Cancelled;
    if (bCompleted || hr || Expired(deadline)) break;
  }
  if (bCompleted) return hr;
  // Gives a transfer that is about to finish a last chance. If its result is there afterwards, its
  // bytes count and hr goes back to 0, even after a cancel.
  Sleep(kCancelGrace);
  if (CancelIo(m_hIO)) {
    if (GetOverlappedResult(m_hIO, &ov, &ulMoved, FALSE)) {
      *pulDone += ulMoved;  // it arrived after all
      hr = 0;
    } else if (GetLastError() != ERROR_OPERATION_ABORTED) {
      ZU_LOG(ZuLogging::kLogError, u"GetOverlappedResult returned (%d)", GetLastError());
    }
  } else {
    ZU_LOG(ZuLogging::kLogError, u"CancelIO failed with error (%d)", GetLastError());
  }
  ResetEvent(ov.hEvent);
  return hr;
}

// Returns after the first bytes that arrive, which may be fewer than ulSize; a caller that needs a
// full buffer must call again.
HRESULT CIOCommon::Read(unsigned char* pBuffer, DWORD ulSize, DWORD* pulBytesRead, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuIOStack::CIOCommon::Read");
  ZuUtils::CProgressAggregator progress(pProgress, 1);
  if (!pBuffer || !pulBytesRead) {
    ZU_LOG(ZuLogging::kLogError, u"Invalid argument, pBuffer = %d, pulBytesRead = %d", pBuffer != nullptr,
           pulBytesRead != nullptr);
    return zuLog.SetResult(IOError_Fail);
  }
  *pulBytesRead = 0;
  if (m_hIO == INVALID_HANDLE_VALUE) {
    ZU_LOG(ZuLogging::kLogError, u"m_hIO == INVALID_HANDLE_VALUE, returning IOError_Fail");
    return zuLog.SetResult(IOError_Fail);
  }
  OVERLAPPED ov{};
  // Manual-reset, as GetOverlappedResult requires: the wait in Attempt must not use up the signal.
  // An event per call keeps a read and a write running at the same time from waking each other.
  ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!ov.hEvent) {
    ZU_LOG(ZuLogging::kLogError, u"CreateEvent failed with err = %d", GetLastError());
    return zuLog.SetResult(IOError_Fail);
  }
  ZuUtils::CTickCountHelper deadline(AsTimeout(m_ulReadTimeout));
  HRESULT hr = 0;
  DWORD ulRead = 0;
  do {
    const DWORD ulBefore = ulRead;
    hr = Attempt(Transfer::Read, pBuffer, ulSize, &ulRead, ov, deadline, progress);
    // A completed read without a byte means the channel has nothing more to give: no point in asking again.
    if (hr == 0 && ulRead == ulBefore) break;
  } while (hr == 0 && ulRead == 0 && !Expired(deadline));
  CloseHandle(ov.hEvent);
  *pulBytesRead = ulRead;
  // With no byte read, an expired deadline replaces whatever error there was, a cancel included.
  // Once bytes were read, the code from Attempt stands.
  if (ulRead == 0 && (Expired(deadline) || hr == 0)) hr = IOError_Timeout;
  return zuLog.SetResult(hr);
}

HRESULT CIOCommon::Write(const unsigned char* pBuffer, DWORD ulSize, DWORD* pulBytesWritten,
                         ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuIOStack::CIOCommon::Write");
  ZuUtils::CProgressAggregator progress(pProgress, 1);
  if (!pBuffer || !pulBytesWritten) {
    ZU_LOG(ZuLogging::kLogError, u"Invalid argument, pBuffer = %d, pulBytesWritten = %d", pBuffer != nullptr,
           pulBytesWritten != nullptr);
    return zuLog.SetResult(IOError_Fail);
  }
  *pulBytesWritten = 0;
  if (m_hIO == INVALID_HANDLE_VALUE) {
    ZU_LOG(ZuLogging::kLogError, u"m_hIO == INVALID_HANDLE_VALUE, returning IOError_Fail");
    return zuLog.SetResult(IOError_Fail);
  }
  // Asked before anything is sent, so a cancel at this point leaves the device without half a
  // request.
  if (!progress.SetMessage(0)) {
    ZU_LOG(ZuLogging::kLogWarning, u"Operation was aborted before CIOCommon::Write");
    return zuLog.SetResult(IOError_Cancelled);
  }
  OVERLAPPED ov{};
  ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!ov.hEvent) {
    ZU_LOG(ZuLogging::kLogError, u"CreateEvent failed with err = %d", GetLastError());
    return zuLog.SetResult(IOError_Fail);
  }
  ZuUtils::CTickCountHelper deadline(AsTimeout(m_ulWriteTimeout));
  HRESULT hr = 0;
  DWORD ulWritten = 0;
  do {
    // For 70000 bytes the pieces are 32768, 32768 and 4464. One deadline covers them all; it does
    // not start again with each piece.
    const DWORD ulPiece = std::min(ulSize - ulWritten, kMaxWritePiece);
    const DWORD ulBefore = ulWritten;
    // Attempt has one buffer type for both directions, hence the cast; DoWriteFile takes the bytes
    // as const again.
    hr = Attempt(Transfer::Write, const_cast<unsigned char*>(pBuffer) + ulWritten, ulPiece, &ulWritten, ov, deadline,
                 progress);
    if (hr == 0 && ulWritten == ulBefore && ulPiece) break;  // the channel takes nothing
  } while (hr == 0 && ulWritten < ulSize && !Expired(deadline));
  CloseHandle(ov.hEvent);
  *pulBytesWritten = ulWritten;
  // Set even if the write then failed or was cut short, because part of a request has already gone
  // out on the channel. A budget that ends midway can return 0 with fewer bytes than asked, so
  // callers must compare the count.
  if (ulWritten) m_bWrittenSinceOpen = true;
  if (ulWritten == 0 && (Expired(deadline) || hr == 0)) hr = IOError_Timeout;
  return zuLog.SetResult(hr);
}

HRESULT CIOCommon::MapDeviceManagerError(HRESULT hr) {
  // The cast lets the unsigned literals serve as case labels, since an HRESULT is signed and these
  // codes are negative in it.
  switch (static_cast<DWORD>(hr)) {
    case 0:
      return 0;
    case 0x83E8FAEF:
    case 0x83E8FAFA:
    case 0x83E8FAFB:
    case 0x83E8FAFD:
      return IOError_NotAvailable;
    case 0x83E8FFFE:
      return IOError_Cancelled;
    default:
      return IOError_Fail;
  }
}

BOOL CIOCommon::DoWriteFile(const void* pBuffer, DWORD ulSize, DWORD* pulDone, OVERLAPPED* pOverlapped) {
  return WriteFile(m_hIO, pBuffer, ulSize, pulDone, pOverlapped);
}

BOOL CIOCommon::DoReadFile(void* pBuffer, DWORD ulSize, DWORD* pulDone, OVERLAPPED* pOverlapped) {
  return ReadFile(m_hIO, pBuffer, ulSize, pulDone, pOverlapped);
}

}  // namespace ZuIOStack
