/*
 * Moves one response body from a worker thread to a reader through shared content buffers.
 * Initialize comes first, then StartTransaction, then GetChunk until it returns something other
 * than 0. On the worker, Navigate hands each piece to the callback, which queues it, signals the
 * full semaphore once the top buffer is full and then waits for a slot on the empty semaphore.
 * GetChunk waits for the full semaphore or the worker's end, takes a chunk and gives a slot back.
 * The destructor sets the stop event, which ends the callback's wait and turns the progress flag
 * false.
 */
#include "deviceio/httpclient/BufferedHTTPTransaction.h"

#include "foundation/logging/Logging.h"
#include "foundation/winapi/ComApi.h"
#include "platform/com/ComTypes.h"
#include "platform/kernel/Handle.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Thread.h"
#include "platform/kernel/Wait.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::HTTPClientLib);

namespace ZuIOStack {
namespace {

// The worker's progress: its continue flag turns false once the stop event is set, so that a read that waits
// for the device gives up at its next round.
class CStopProgress : public ZuUtils::IProgress {
 public:
  explicit CStopProgress(HANDLE hStop) : m_hStop(hStop) {}
  bool SetProgress(double, DWORD, ...) override { return Continue(); }
  bool SetMessage(DWORD, ...) override { return Continue(); }
  bool OnProgress(double, DWORD, va_list) override { return Continue(); }
  // Returns the level before the change: going deeper from 0 returns 0 and leaves 1. At 0 a step
  // up changes nothing, so the unsigned level can't wrap.
  DWORD ChangeLevel(bool bDeeper) override {
    const DWORD ul = m_ulLevel;
    if (bDeeper) ++m_ulLevel;
    else if (m_ulLevel) --m_ulLevel;
    return ul;
  }
  DWORD GetLevel() override { return m_ulLevel; }

 private:
  // A zero timeout polls without blocking. The stop event is a manual-reset one, so this poll
  // doesn't use up its signal and later waits still see it.
  bool Continue() { return WaitForSingleObject(m_hStop, 0) != WAIT_OBJECT_0; }
  HANDLE m_hStop;
  DWORD m_ulLevel = 0;
};

}  // namespace

CBufferedHTTPTransaction::~CBufferedHTTPTransaction() {
  // The order matters: the worker uses the semaphores, the client and the buffers until it
  // returns, so it is told to stop and waited for before they go.
  if (m_hStopEvent) SetEvent(m_hStopEvent);
  if (m_hWorkerThread && WaitForSingleObject(m_hWorkerThread, INFINITE) != WAIT_OBJECT_0)
    ZU_LOG_MODULE(ZuLogging::kLogError, u"WaitForSingleObject failed!");
  CloseHandles();
  if (m_pHTTPClient) m_pHTTPClient->Dispose();
  m_ContentBuffers.CleanUp();
}

void CBufferedHTTPTransaction::CloseHandles() {
  // Each handle is set to null after closing, so a second call, or one after a partly failed
  // Initialize, does no harm. Closing the thread handle doesn't end the thread.
  for (HANDLE* p : {&m_hWorkerThread, &m_hFullSemaphore, &m_hEmptySemaphore, &m_hStopEvent}) {
    if (*p) CloseHandle(*p);
    *p = nullptr;
  }
}

HRESULT CBufferedHTTPTransaction::Initialize(IDeviceConnection* pConnection, DWORD ulChunkSize) {
  ZU_LOG_FUNCTION(u"ZuIOStack::CBufferedHTTPTransaction::Initialize");
  if (!pConnection || ulChunkSize == 0) return zuLog.SetResult(E_FAIL);
  if (m_hWorkerThread) return zuLog.SetResult(E_FAIL);  // a running worker keeps what it uses
  if (m_pHTTPClient) m_pHTTPClient->Dispose();
  m_ulChunkSize = ulChunkSize;
  m_ContentBuffers.Initialize(1, ulChunkSize);
  m_pHTTPClient = CHTTPClientFactory::CreateHTTPClient(pConnection);
  if (!m_pHTTPClient) return zuLog.SetResult(E_FAIL);
  CloseHandles();
  HRESULT hr = 0;
  m_hFullSemaphore = CreateSemaphoreW(nullptr, 0, static_cast<LONG>(m_ulSemaphoreMaximum), nullptr);
  // The count starts one below the maximum, at 19999. With no reader, 19999 waits in Callback pass
  // and the 20000th blocks, by which time the full semaphore has been released 20000 times, its
  // maximum.
  m_hEmptySemaphore = CreateSemaphoreW(nullptr, static_cast<LONG>(m_ulSemaphoreMaximum - 1),
                                       static_cast<LONG>(m_ulSemaphoreMaximum), nullptr);
  // A failure here doesn't return at once. Whatever was created stays in the members for
  // CloseHandles, and StartTransaction refuses to run while one of the three handles is null.
  if (!m_hFullSemaphore || !m_hEmptySemaphore) {
    ZU_LOG(ZuLogging::kLogError, u"Error creating semaphore (%d)", GetLastError());
    hr = E_FAIL;
  }
  m_hStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!m_hStopEvent) {
    ZU_LOG(ZuLogging::kLogError, u"Error creating event (%d)", GetLastError());
    hr = E_FAIL;
  }
  m_ulCallbackCount = 0;
  m_ulBytesReceived = 0;
  return zuLog.SetResult(hr);
}

HRESULT CBufferedHTTPTransaction::StartTransaction(IHTTPNavigateParams* pParams) {
  ZU_LOG_FUNCTION(u"ZuIOStack::CBufferedHTTPTransaction::StartTransaction");
  // The thread handle stays set after the worker has ended, and Initialize refuses while it is
  // set, so an object runs one transaction only.
  if (!pParams || !m_pHTTPClient || !m_hStopEvent || !m_hFullSemaphore || !m_hEmptySemaphore || m_hWorkerThread)
    return zuLog.SetResult(E_FAIL);
  // Set before the thread starts, because the worker reads it right away.
  m_pParams = pParams;
  unsigned threadId = 0;
  m_hWorkerThread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &WorkerThreadProc, this, 0, &threadId));
  return zuLog.SetResult(m_hWorkerThread ? 0 : E_FAIL);
}

unsigned WINAPI CBufferedHTTPTransaction::WorkerThreadProc(void* pParam) {
  auto* pThis = static_cast<CBufferedHTTPTransaction*>(pParam);
  return pThis ? pThis->WorkerThread() : ERROR_INVALID_PARAMETER;
}

unsigned CBufferedHTTPTransaction::WorkerThread() {
  ZU_LOG_FUNCTION(u"ZuIOStack::CBufferedHTTPTransaction::WorkerThread");
  ZuWinApi::g_pComApi->CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  SContentBuffer chunk;
  // The chunk record lives on this thread's stack and Navigate fills it through the params. It
  // must therefore outlast Navigate and be detached from the params before it is freed.
  m_ContentBuffers.GetEmptyContentBuffer(&chunk, m_ulChunkSize);
  m_pParams->SetContentBuffer(&chunk);
  m_pParams->SetContentCallbackMode(1);
  m_pParams->SetContentChunkSize(m_ulChunkSize);
  m_pParams->SetReadContentParam(this);
  m_pParams->SetReadContentCallback(&HTTPClientCallback);
  ZU_LOG(ZuLogging::kLogInfo, u"Navigate -> %s", m_pParams->GetURI());
  CStopProgress progress(m_hStopEvent);
  // Result and status code are written before the thread ends, so a reader that has seen the
  // thread handle signalled finds their final values.
  m_hrClient = m_pHTTPClient->Navigate(m_pParams, &progress);
  m_ulStatusCode = m_pHTTPClient->GetStatusCode();
  // A last piece that doesn't fill a buffer gives no signal in Callback, so this release lets the
  // reader fetch it. After a failure there is none, and the reader gets the client's result once
  // the worker has ended.
  if (SUCCEEDED(m_hrClient)) ReleaseSemaphore(m_hFullSemaphore, 1, nullptr);  // the end of the body
  m_pParams->SetContentBuffer(nullptr);
  m_ContentBuffers.FreeContentBuffer(&chunk);
  ZuWinApi::g_pComApi->CoUninitialize();
  return 0;
}

bool CBufferedHTTPTransaction::HTTPClientCallback(const SContentBuffer* pChunk, void* pParam) {
  auto* pThis = static_cast<CBufferedHTTPTransaction*>(pParam);
  if (!pThis) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"reinterpret_cast failed");
    return true;
  }
  return pThis->Callback(pChunk);
}

bool CBufferedHTTPTransaction::Callback(const SContentBuffer* pChunk) {
  ++m_ulCallbackCount;
  if (!pChunk || !pChunk->pBuffer) {
    ZU_LOG_MODULE(ZuLogging::kLogWarning, u"CBufferedHTTPTransaction::Callback - NULL Content");
    return true;
  }
  m_ulBytesReceived += pChunk->ulUsed;
  // The piece arrives as const, so AddContent gets a local copy of the record. The copy points to
  // the same bytes.
  SContentBuffer piece = *pChunk;
  if (m_ContentBuffers.AddContent(&piece) != 0 && pChunk->ulUsed)
    ZU_LOG_MODULE(ZuLogging::kLogError, u"CBufferedHTTPTransaction::Callback - Error adding content.");
  if (!m_ContentBuffers.IsTopBufferFull()) return true;
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"Release Full Semaphore");
  ReleaseSemaphore(m_hFullSemaphore, 1, nullptr);
  // This wait is what slows the worker to the reader's pace. Without the stop event in it, a
  // worker blocked here would keep the destructor waiting forever.
  const HANDLE handles[] = {m_hEmptySemaphore, m_hStopEvent};
  const DWORD dw = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
  // When both handles are signalled, the wait reports the lower index, the empty semaphore, so the
  // stop event is checked once more on its own.
  if (dw == WAIT_OBJECT_0 && WaitForSingleObject(m_hStopEvent, 0) != WAIT_OBJECT_0) return true;
  ZU_LOG_MODULE(ZuLogging::kLogWarning, u"WaitForMultipleObjects failed (%d)", GetLastError());
  return false;
}

HRESULT CBufferedHTTPTransaction::TakeContent(SContentBuffer* pOut) {
  return m_ContentBuffers.RemoveContent(pOut) == 0 ? 0 : E_FAIL;
}

HRESULT CBufferedHTTPTransaction::GetChunk(SContentBuffer* pOut) {
  ZU_LOG_FUNCTION(u"ZuIOStack::CBufferedHTTPTransaction::GetChunk");
  if (!pOut || !m_hWorkerThread) return zuLog.SetResult(E_FAIL);
  *pOut = SContentBuffer();
  HRESULT hr = 0;
  if (m_ContentBuffers.IsTopBufferFull()) {
    hr = TakeContent(pOut);
  } else {
    // The full semaphore comes first, so when the worker has already ended, signalled chunks are
    // still handed out before its end or its failure is reported.
    const HANDLE handles[] = {m_hFullSemaphore, m_hWorkerThread};
    const DWORD dw = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    if (dw == WAIT_OBJECT_0) {
      hr = TakeContent(pOut);
    } else if (dw == WAIT_OBJECT_0 + 1) {
      if (FAILED(m_hrClient)) {
        ZU_LOG(ZuLogging::kLogError,
               u"BufferedHTTPTransaction::ReadData: WAIT_OBJECT_0 failed (m_httpClientError (0x%08X) with error (%d)",
               m_hrClient, GetLastError());
        return zuLog.SetResult(m_hrClient);
      }
      // The worker may have released the semaphore just before it ended, so it is polled once
      // more. Only when nothing is signalled is the body over, and 1 is returned.
      if (WaitForSingleObject(m_hFullSemaphore, 0) != WAIT_OBJECT_0) return 1;
      hr = TakeContent(pOut);
    } else {
      ZU_LOG(ZuLogging::kLogError,
             u"BufferedHTTPTransaction::ReadData: WaitForMultipleObjects failed (E_FAIL) with error (%d)",
             GetLastError());
      return zuLog.SetResult(E_FAIL);
    }
  }
  if (FAILED(hr)) return zuLog.SetResult(hr);
  // Gives back the slot that Callback waits for. An empty record took up no slot, so it returns
  // none.
  if (pOut->ulUsed) {
    ZU_LOG(ZuLogging::kLogInfo, u"Releasing Empty Semaphore");
    ReleaseSemaphore(m_hEmptySemaphore, 1, nullptr);
  }
  return 0;
}

bool CBufferedHTTPTransaction::IsTransactionFinished() {
  return m_hWorkerThread && WaitForSingleObject(m_hWorkerThread, 0) == WAIT_OBJECT_0;
}

}  // namespace ZuIOStack
