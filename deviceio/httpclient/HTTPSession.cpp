// Sessions and the request as a whole: open, build, drain, send, read, renew, redirect, close.
#include "deviceio/httpclient/HTTPClient.h"
#include "deviceio/iocommon/ConnectionMaker.h"
#include "deviceio/iocommon/ConnectionLock.h"
#include "deviceio/iocommon/SectionGuard.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/NetUtil.h"
#include "foundation/utils/ProgressAggregator.h"
#include "foundation/utils/TickCountHelper.h"
#include "platform/kernel/Time.h"

// Carries a request from start to finish over one session. Navigate takes the client lock, builds
// the request, opens the session, lets Exchange do the talking and closes the session once.
// Exchange either leaves everything to a connection that speaks HTTP itself, or drains, sends and
// reads, then renews the connection, answers a 401 or follows a redirection. As the 401 path calls
// Navigate again under the held lock, m_ClientLock must allow the same thread in twice, and
// m_bSessionClosed has to be kept per level.
ZU_LOG_SOURCE_FILE(ZuLogging::Modules::HTTPClientLib);

namespace ZuIOStack {
namespace {

constexpr DWORD kBusyRetryInterval = 200;

}  // namespace

// ulTimeout says how long to go on trying while the connection reports itself busy; 0 means a
// single attempt. Other failures end the call at once.
HRESULT CHTTPClient::OpenSession(ZuUtils::IProgress* pProgress, DWORD ulTimeout) {
  ZU_LOG_FUNCTION(u"ZuIOStack::CHTTPClient::OpenSession");
  ZuUtils::CTickCountHelper deadline(static_cast<LONG>(ulTimeout));
  if (!m_pIDeviceConnection) return zuLog.SetResult(Error_InvalidArg);
  if (LPCWSTR pszAddress = m_pIDeviceConnection->GetAddress()) {
    const std::u16string wsAddress(pszAddress);
    const size_t zone = wsAddress.find(u'%');
    // For "fe80::1%eth0" this keeps "%eth0". An address without a zone leaves the member as it
    // was.
    if (zone != std::u16string::npos && ZuUtils::CNetworkUtils::IsIPv6Address(wsAddress))
      m_wsZoneSuffix = wsAddress.substr(zone);
  }
  for (;;) {
    const HRESULT hr = m_pIDeviceConnection->Open(pProgress);
    if (SUCCEEDED(hr)) return 0;
    ZU_LOG(ZuLogging::kLogError, u"%s m_pIDeviceConnection->Open returned 0x%08X", u"CHTTPClient::OpenSession", hr);
    // The cast is needed because these codes lie above 0x7FFFFFFF and HRESULT is signed. Only
    // 0x83E8F4FC leaves the switch and is tried again; 0x83E8FFF4 goes to the caller unchanged.
    switch (static_cast<DWORD>(hr)) {
      case 0x83E8F4FB: return zuLog.SetResult(Error_NotAvailable);
      case 0x83E8F4FD: return zuLog.SetResult(Error_Cancelled);
      case 0x83E8FFF4: return zuLog.SetResult(hr);
      case 0x83E8F4FC: break;
      default: return zuLog.SetResult(Error_OpenFailed);
    }
    if (ulTimeout == 0) return zuLog.SetResult(Error_Busy);
    Sleep(kBusyRetryInterval);
    if (pProgress && !pProgress->SetMessage(0)) return zuLog.SetResult(Error_Cancelled);
    if (deadline.HasExpired(GetTickCount())) return zuLog.SetResult(Error_Busy);
  }
}

HRESULT CHTTPClient::CloseSession() {
  if (!m_pIDeviceConnection) return Error_InvalidArg;
  return m_pIDeviceConnection->Close() == 0 ? 0 : Error_CloseFailed;
}

HRESULT CHTTPClient::Navigate(LPCWSTR pszURI, DWORD ulMethod, ZuUtils::IProgress* pProgress) {
  if (!pszURI || !*pszURI) return Error_InvalidArg;
  CHTTPNavigateParams params;
  params.SetHTTPRequestMethod(ulMethod);
  params.SetURI(pszURI);
  return Navigate(&params, pProgress);
}

HRESULT CHTTPClient::Navigate(IHTTPNavigateParams* pParams, ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuIOStack::CHTTPClient::Navigate");
  CSectionGuard guard(m_ClientLock);
  ZuUtils::CProgressAggregator progress(pProgress, 6);
  if (!pParams || !m_pIDeviceConnection) return zuLog.SetResult(Error_InvalidArg);
  ResetRequest();
  m_bRenewed = false;
  m_pCurrentParams = pParams;
  // Has to happen before BuildRequest, which makes the Authorization header. The client's own
  // credentials replace those in the params; without a user name here the caller's stay.
  if (!m_wsUserName.empty()) {
    pParams->SetUserName(m_wsUserName.c_str());
    pParams->SetPassword(m_wsPassword.c_str());
  }
  // No session is open yet, so these early returns have nothing to close.
  if (FAILED(BuildRequest())) return zuLog.SetResult(Error_InvalidArg);
  HRESULT hr = progress.NextStep(3) ? 0 : Error_Cancelled;
  if (FAILED(hr)) return zuLog.SetResult(hr);
  // The zero makes a busy connection fail at once with Error_Busy.
  hr = OpenSession(&progress, 0);
  if (FAILED(hr)) return zuLog.SetResult(hr);
  // Each level of a recursive Navigate (401 retry, redirection, a transport's own retry) has its own session:
  // the flag says whether this level's one has been closed already.
  const bool bOuterSessionClosed = m_bSessionClosed;
  m_bSessionClosed = false;
  try {
    hr = Exchange(pParams, progress);
  } catch (...) {
    // An exception, from a caller's callback for example, must not leave the session open or the
    // flag at this level's value.
    if (!m_bSessionClosed && FAILED(CloseSession()))
      ZU_LOG(ZuLogging::kLogError, u"CHTTPClient::Navigate: CloseSession from exception handler failed.");
    m_bSessionClosed = bOuterSessionClosed;
    throw;
  }
  // One close for the one open, unless the redirection or the 401 retry already closed it.
  if (!m_bSessionClosed) {
    const HRESULT hrClose = CloseSession();
    // A failed close is reported only if the exchange went well; otherwise the earlier error is
    // kept.
    if (SUCCEEDED(hr)) hr = hrClose;
  }
  m_bSessionClosed = bOuterSessionClosed;
  return zuLog.SetResult(hr);
}

HRESULT CHTTPClient::Exchange(IHTTPNavigateParams* pParams, ZuUtils::CProgressAggregator& progress) {
  HRESULT hr = progress.NextStep(10) ? 0 : Error_Cancelled;
  // Such a connection gets the params and this client and does the whole exchange. The draining,
  // the 401 retry and the redirection below are skipped, and any result other than 0 becomes
  // Error_Fail.
  if (hr == 0 && m_pIDeviceConnection->IsHTTPCapable()) {
    hr = m_pIDeviceConnection->Navigate(pParams, this, &progress);
    if (hr != 0) {
      ZU_LOG_MODULE(ZuLogging::kLogError, u"%s Error_Fail Navigate returned 0x%08X", u"CHTTPClient::Navigate", hr);
      hr = Error_Fail;
    }
    return hr;
  }
  if (hr != 0) return hr;
  // A connection made for this request has nothing stale to drain.
  if (!(pParams->GetFlags() & kNavigateNoDrain) && !m_pIDeviceConnection->HasCarriedNoRequest()) {
    progress.NextStep(10);  // reported, never a reason to stop
    // The read lock ends with this block, before the write lock is taken for sending. The result
    // of the drain is ignored, as it has no bearing on the new request.
    CReadLock lock(m_pIDeviceConnection);
    EmptyDeviceRespone();
  }
  {
    CWriteLock lock(m_pIDeviceConnection);
    hr = SendRequest(&progress);
  }
  if (hr == 0 && !progress.NextStep(11)) hr = Error_Cancelled;
  if (hr == 0) {
    {
      CReadLock lock(m_pIDeviceConnection);
      hr = ReadResponse(&progress);
    }
    if (SUCCEEDED(hr) && !progress.NextStep(0)) hr = Error_Cancelled;
  }
  // Stands before the retry and the redirection, so that a session they open uses the new
  // connection and not one the device is about to close.
  if (ConnectionCloseAnnounced() && m_pIDeviceConnection->GetAddress()) RenewConnection();
  // A request built while the scheme was 0 went out without authorization and may be sent again.
  // Once BuildRequest has handled a scheme without withholding it, its mark on the params bars a
  // further retry.
  if (m_ulStatusCode == 401 && pParams->GetAuthScheme() != 0 && !pParams->TriedAuthenticating()) {
    hr = CloseSession();
    // Set before the nested Navigate, which saves the value, works with its own and puts true
    // back. The outer level then sees true and does not close a second time.
    m_bSessionClosed = true;
    if (SUCCEEDED(hr)) hr = Navigate(pParams, &progress);
  } else if (SUCCEEDED(hr)) {
    hr = HandleRedirection(&progress);
    if (SUCCEEDED(hr) && !progress.NextStep(0)) hr = Error_Cancelled;
  }
  return hr;
}

// Returns a connection on which the caller holds one reference, or null if none could be made or
// initialized. Until AddRef no reference is counted, which is why the failure path deletes the
// object directly.
IDeviceConnection* CreateNewConnection(bool bSecure, const std::u16string& wsAddress) {
  IDeviceConnection* pConnection = MakeNetworkConnection(bSecure);
  if (!pConnection) return nullptr;
  if (FAILED(pConnection->Initialize(wsAddress.c_str(), false))) {
    delete pConnection;
    return nullptr;
  }
  pConnection->AddRef();
  return pConnection;
}

}  // namespace ZuIOStack
