/*
 * Puts two sets of calls on one object: the connection calls that client code makes, and the
 * controls by which a test scripts their results and inspects the traffic. Both work on the same
 * m_Options, answer maps and m_ulState, so a control takes effect on the next connection call that
 * looks at it. A test sets the controls first, then the client runs Open, Write and Read in that
 * order.
 */
#pragma once
// A device connection without a device: it plays the device's HTTP server from files below a test-data folder.
// The request the client writes is collected; its method and URI pick an answer file, which is read back in
// chunks of the reader's size, of queued sizes or of random ones.
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "deviceio/iocommon/IOCommon.h"
#include "deviceio/iostub/StubOptions.h"
#include "foundation/utils/Disposable.h"

namespace ZuTest {

class CIOStub : public ZuIOStack::CIOCommon, public IStubOptions, public IDisposableImpl {
 public:
  // States of one exchange.
  enum State : DWORD {
    kOpen = 0,           // open, waiting for a request
    // Set as soon as a request starts; it remains only if the first piece did not hold a complete
    // header or was too large to store.
    kHeaderReceived = 1,
    kReceivingBody = 2,
    // The next Read loads the answer.
    kRequestComplete = 3,
    kSending = 4,
    kDone = 5,           // response sent, or failed; the next Write starts a new request
    kClosed = 6,
  };
  // Limit for header and body together; a piece that would pass it is refused whole.
  static constexpr DWORD kRequestBufferSize = 2048;
  // Marks a Content-Length that cannot be used; accepted values stay below it.
  static constexpr DWORD kUnreadableLength = 0xFFFFFFFF;

  CIOStub();
  ~CIOStub() override;

  // Loads the built-in answers.
  void Initialize();

  ZuIOStack::IDeviceConnection* Clone(bool bSecure) override;
  HRESULT Initialize(LPCWSTR pszAddress, bool bFlag) override;
  HRESULT Initialize(ZuDeviceManager::IDevice* pDevice, const std::vector<DWORD>& serviceTypes) override;
  HRESULT Initialize(LPCWSTR pszAddress) override;
  bool IsHTTPCapable() override;
  HRESULT Navigate(ZuIOStack::IHTTPNavigateParams* pParams, ZuIOStack::IHTTPClient* pClient,
                   ZuUtils::IProgress* pProgress) override;
  HRESULT Open(ZuUtils::IProgress* pProgress) override;
  bool IsOpen() override;
  HRESULT Close() override;
  // Leaves m_ulState as it is, unlike Close.
  HRESULT ShutDown() override { return 0; }
  HRESULT JustClose() override { return 0; }
  HRESULT Read(unsigned char* pBuffer, DWORD ulSize, DWORD* pulBytesRead, ZuUtils::IProgress* pProgress) override;
  HRESULT Write(const unsigned char* pBuffer, DWORD ulSize, DWORD* pulBytesWritten,
                ZuUtils::IProgress* pProgress) override;
  DWORD GetConnectionType() override { return ZuIOStack::kConnectionTypeUSB; }
  // Null, not an empty string, stands for a missing host, as it does for a missing port below.
  LPCWSTR GetAddress() override { return m_wsHost.empty() ? nullptr : m_wsHost.c_str(); }
  LPCWSTR GetPort() override { return m_wsPort.empty() ? nullptr : m_wsPort.c_str(); }
  void SetPort(LPCWSTR pszPort) override { m_wsPort = pszPort ? pszPort : u""; }
  LPCWSTR GetServiceAddress() override { return m_wsAddress.c_str(); }
  DWORD GetOpenTimeout() override { return m_ulStubOpenTimeout; }
  void SetOpenTimeout(DWORD ul) override { m_ulStubOpenTimeout = ul; }
  DWORD GetReadTimeout() override { return m_ulStubReadTimeout; }
  void SetReadTimeout(DWORD ul) override {
    m_ulStubReadTimeout = ul;
    // Kept in call order with repeats; ResetTestVars does not clear it.
    m_ReadTimeoutHistory.push_back(ul);
  }
  DWORD GetWriteTimeout() override { return m_ulStubWriteTimeout; }
  void SetWriteTimeout(DWORD ul) override { m_ulStubWriteTimeout = ul; }

  virtual void ForceWriteError(DWORD ulCode);
  virtual void ForceInitializeFail(bool bForce) { m_Options.bForceInitializeFail = bForce; }
  virtual void QueueIsOpenResult(bool bResult) { m_IsOpenQueue.push_back(bResult); }
  virtual void SetIsHTTPCapableResult(bool bResult);
  virtual void QueueIsHTTPCapableResult(bool bResult) { m_IsHTTPCapableQueue.push_back(bResult); }
  virtual void ForceNavigateFail(bool bForce) { m_Options.bForceNavigateFail = bForce; }
  virtual void QueueUriToFileMapEntry(DWORD ulMethod, LPCWSTR pszURI, LPCWSTR pszFile);
  virtual void ClearUriToFileMapEntries(DWORD ulMethod);
  virtual std::vector<DWORD> GetReadTimeoutHistory() { return m_ReadTimeoutHistory; }
  virtual void ClearReadTimeoutHistory() { m_ReadTimeoutHistory.clear(); }
  virtual void SetNavigateCallbacks(bool bSet) { m_bNavigateCallbacks = bSet; }

  // Gives direct access to the live options. Writing through it skips what the setters also do,
  // such as emptying the IsOpen queue.
  SStubOptions* GetOptions() override { return &m_Options; }
  void SetAddress(LPCWSTR pszAddress) override;
  void ForceOpenFail(bool b) override { m_Options.bForceOpenFail = b; }
  void ForceCloseFail(bool b) override { m_Options.bForceCloseFail = b; }
  void ForceReadFail(bool b) override { m_Options.bForceReadFail = b; }
  void ForceWriteFail(bool b) override;
  void SetIsOpenResult(bool b) override;
  // Used only while bSegmentedResponse is set, one size per chunk; once the queue is empty, larger
  // chunks get a random size.
  void AddSegmentSize(DWORD ul) override { m_SegmentSizes.push_back(ul); }
  void ForceRandomSegmentedResponse(bool b) override { m_Options.bSegmentedResponse = b; }
  void SetFileIncludesHeader(bool b) override { m_Options.bFileIncludesHeader = b; }
  void ResetTestVars() override;
  const char* GetRequest() override;
  const unsigned char* GetContent() override;
  // Valid until the first Read of the next request replaces the response.
  const unsigned char* GetResponse() override { return m_Response.data(); }
  DWORD GetResponseLen() override { return static_cast<DWORD>(m_Response.size()); }
  DWORD GetState() override { return m_ulState; }
  bool SetResponseFilePath(LPCWSTR pszPath) override;
  LPCWSTR GetResponseFilePath() override { return m_wsFolder.c_str(); }
  void SetUriToFileMapEntry(DWORD ulMethod, LPCWSTR pszURI, LPCWSTR pszFile) override;

 private:
  using AnswerMap = std::map<std::u16string, std::deque<std::u16string>>;

  HRESULT StartRequest(const unsigned char* pBuffer, DWORD ulSize, DWORD* pulWritten);
  HRESULT ParseRequestLine();
  HRESULT LoadResponse();
  DWORD NextChunkSize(DWORD ulSize);

  DWORD m_ulMethod = kStubGet;
  std::u16string m_wsURI;
  // Indexed by method, then by URI without its query. A list with more than one file loses its
  // front file at each request for it.
  AnswerMap m_Answers[4];
  DWORD m_ulStubOpenTimeout = 0;
  DWORD m_ulStubReadTimeout = 0;
  DWORD m_ulStubWriteTimeout = 0;
  std::vector<DWORD> m_ReadTimeoutHistory;
  std::u16string m_wsAddress;
  std::u16string m_wsHost;
  std::u16string m_wsPort;
  std::vector<unsigned char> m_Request;  // kRequestBufferSize bytes once a request starts
  // Header and body bytes stored so far, at most kRequestBufferSize.
  DWORD m_ulReceived = 0;
  DWORD m_ulHeaderLength = 0;
  // 0 means no body is expected, kUnreadableLength that the request is not completed by its size.
  DWORD m_ulContentLength = 0;
  std::string m_sRequestHeader;
  std::vector<unsigned char> m_Response;
  // Offset of the next byte to send, at most m_Response.size().
  DWORD m_ulSent = 0;
  SStubOptions m_Options;
  std::deque<DWORD> m_SegmentSizes;
  std::deque<bool> m_IsOpenQueue;
  std::deque<bool> m_IsHTTPCapableQueue;
  // Relative to the current directory of the process until SetResponseFilePath replaces it.
  std::u16string m_wsFolder = u".\\TestData\\HTTPClient\\";
  DWORD m_ulState = kClosed;
  bool m_bNavigateCallbacks = false;
};

}  // namespace ZuTest
