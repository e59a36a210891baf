#pragma once
// One response body streamed from the device to a reader chunk by chunk: a worker thread runs Navigate on a client
// of its own and queues the body in chunks; the reader takes them with GetChunk at its own pace. Two counting
// semaphores pace the two sides; a stop event ends the worker when the transaction goes early.
#include "deviceio/httpclient/ContentBufferManager.h"
#include "deviceio/httpclient/HTTPClient.h"
#include "deviceio/httpclient/HTTPNavigateParams.h"

namespace ZuIOStack {

class CBufferedHTTPTransaction {
 public:
  static constexpr DWORD kSemaphoreMaximum = 20000;

  CBufferedHTTPTransaction() = default;
  CBufferedHTTPTransaction(const CBufferedHTTPTransaction&) = delete;
  CBufferedHTTPTransaction& operator=(const CBufferedHTTPTransaction&) = delete;
  // Stops the worker (its pending read ends within one read wait interval) and waits for it before anything
  // it uses is freed.
  virtual ~CBufferedHTTPTransaction();

  // 0, or E_FAIL for a null connection, a chunk size of 0 or a resource that could not be made.
  HRESULT Initialize(IDeviceConnection* pConnection, DWORD ulChunkSize);
  // 0 once the worker runs, otherwise E_FAIL. The params must live until the transaction is destroyed.
  HRESULT StartTransaction(IHTTPNavigateParams* pParams);
  // 0 with a chunk (or with an empty record), 1 at the end of the body, the client's failure, or E_FAIL. The
  // caller owns the chunk's bytes (CContentBufferManager::FreeContentBuffer).
  HRESULT GetChunk(SContentBuffer* pOut);
  bool IsTransactionFinished();
  HRESULT GetHTTPClientResult() const { return m_hrClient; }
  DWORD GetStatusCode() const { return m_ulStatusCode; }
  DWORD GetBytesReceived() const { return m_ulBytesReceived; }

 private:
  static unsigned WINAPI WorkerThreadProc(void* pParam);
  static bool HTTPClientCallback(const SContentBuffer* pChunk, void* pParam);
  unsigned WorkerThread();
  bool Callback(const SContentBuffer* pChunk);
  HRESULT TakeContent(SContentBuffer* pOut);
  void CloseHandles();

  IHTTPClient* m_pHTTPClient = nullptr;
  IHTTPNavigateParams* m_pParams = nullptr;
  HRESULT m_hrClient = 0;
  DWORD m_ulStatusCode = 0;
  DWORD m_ulChunkSize = 0;
  CContentBufferManager m_ContentBuffers;
  HANDLE m_hWorkerThread = nullptr;
  HANDLE m_hEmptySemaphore = nullptr;
  HANDLE m_hFullSemaphore = nullptr;
  HANDLE m_hStopEvent = nullptr;
  DWORD m_ulSemaphoreMaximum = kSemaphoreMaximum;
  DWORD m_ulCallbackCount = 0;
  DWORD m_ulBytesReceived = 0;
};

}  // namespace ZuIOStack
