/*
 * Runs the monitor from its single-instance check to its end and links the shared job list, the
 * user interface and the device's fax service. Main checks the instance, loads the state from the
 * command line and makes one status call into the user interface, while the channel's worker
 * reports changes through StatusUpdateCallback. That static callback finds its object through a
 * process-wide pointer, and g_EventLock with g_bClosing decides whether it may still touch state
 * or interface. Access to the device is separate: GetDeviceInfo opens it through InitDeviceModel
 * and UninitDeviceModel undoes it.
 */
#include "printpath/DovecastStatus/DovecastStatusMediator.h"

#include <atomic>
#include <mutex>

#include "devicemanager/devicemanagerlib/Device.h"
#include "faxservice/servicemodellib/PortMonitorMode.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/CommandLine.h"
#include "foundation/utils/ProgressAggregator.h"
#include "foundation/utils/UILanguage.h"
#include "platform/base/WinError.h"
#include "platform/user/Window.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::CorvoAioUniFaxDLLLogObj);

namespace ZuDovecastStatus {
namespace {

// The channel's callback carries no object, so the mediator is found here. The latest one
// constructed is the current one.
std::atomic<CDovecastStatusMediator*> g_pMediator{nullptr};
// Nothing sets this back to false: once closing, no mediator in this process sends status events
// again.
std::atomic<bool> g_bClosing{false};
// Held by the worker while it talks to the user interface, and by the monitor's end when it stops those calls.
std::mutex g_EventLock;

// Builds the va_list that OnStatusEvent expects. The events sent in this code pass nothing after
// the code, so a receiver must not read arguments for them.
void SendStatusEvent(IDovecastStatusUISide* pUI, INT nCode, ...) {
  va_list args;
  va_start(args, nCode);
  pUI->OnStatusEvent(nCode, args);
  va_end(args);
}

}  // namespace

CDovecastStatusMediator::CDovecastStatusMediator() {
  m_wUILanguage = ZuUtils::GetUserUILanguage(0);
  m_State.SetUILanguage(m_wUILanguage);
  g_pMediator = this;
}

CDovecastStatusMediator::~CDovecastStatusMediator() {
  UninitDeviceModel();
  // Taking the event lock waits out a callback in progress. It has to come before the pointer is
  // cleared, because StopStatusEvents does nothing for a mediator that is not current.
  StopStatusEvents();
  CDovecastStatusMediator* pSelf = this;
  // Clears the pointer only if it still names this object; a failed exchange overwrites its first
  // argument, hence the local copy.
  g_pMediator.compare_exchange_strong(pSelf, nullptr);
}

CDovecastStatusMediator* CDovecastStatusMediator::Current() { return g_pMediator; }
bool CDovecastStatusMediator::IsClosing() { return g_bClosing; }

DWORD CDovecastStatusMediator::LoadUI(const std::u16string& wsName, const std::u16string& wsDllPath, bool bThreaded) {
  m_wsAppName = wsName;
  return CMediatorTemplate::LoadUI(wsName, wsDllPath, bThreaded);
}

DWORD CDovecastStatusMediator::Init() { return 0; }
DWORD CDovecastStatusMediator::Deinit() { return 0; }
DWORD CDovecastStatusMediator::GetFeatures(ZuUtils::IProgress* /*pProgress*/) { return 0; }

// The arguments reach the user interface untyped, so callers cast each to the exact type it reads:
// a LANGID passed bare would arrive as int, not DWORD.
DWORD CDovecastStatusMediator::CallStatusUI(DWORD dwCode, ...) {
  va_list args;
  va_start(args, dwCode);
  const DWORD dwResult = m_UIColleague.CallUIV(&m_Features, dwCode, args);
  va_end(args);
  return dwResult;
}

DWORD CDovecastStatusMediator::InvokeStatusUI() {
  // The cast also yields null when no user interface is loaded, which becomes
  // ERROR_INVALID_ADDRESS.
  auto* pStatusUI = dynamic_cast<IDovecastStatusUISide*>(m_UIColleague.GetUISide());
  return pStatusUI != nullptr ? pStatusUI->Invoke() : ERROR_INVALID_ADDRESS;
}

// The instance is registered per application name, but the job list belongs to a queue. So finding
// another instance does not end this one: its window is brought forward and this process still
// tries to set up its own state. False comes back only if InitStateMachine fails, which happens
// when there is no command line.
bool CDovecastStatusMediator::CheckSingleInstance() {
  ZU_LOG_BOOL_FUNCTION(u"ZuDovecastStatus::CDovecastStatusMediator::CheckSingleInstance");
  const std::u16string wsInstance = InstanceName(m_wsAppName);
  // A registration left from an earlier run of this object would otherwise be found below as
  // another instance.
  m_Process.Close();
  HWND hOther = nullptr;
  if (!VisitRegisteredInstance(wsInstance, hOther)) {
    if (!m_Process.Create(wsInstance)) ZU_LOG(ZuLogging::kLogWarning, u"Not registered as the instance");
    return zuLog.Return(true);
  }
  if (hOther != nullptr) {
    // Gives the window itself when it has no popup, so either an open dialog or the main window
    // comes forward. A hidden window stays hidden.
    HWND hPopup = GetLastActivePopup(hOther);
    if (hPopup != nullptr && IsWindowVisible(hPopup)) {
      ShowWindow(hPopup, 1);
      SetForegroundWindow(hPopup);
    }
  }
  if (InitStateMachine() != 0) return zuLog.Return(false);
  return zuLog.Return(true);
}

DWORD CDovecastStatusMediator::Main() {
  ZU_LOG_FUNCTION(u"ZuDovecastStatus::CDovecastStatusMediator::Main");
  if (!CheckSingleInstance()) return 0;
  DWORD dwResult = 0;
  {
    // The scope ends the aggregator before the outcome is reported. A stop by the user, seen as
    // false from NextStep, replaces whatever result CMediator::Main gave.
    ZuUtils::CProgressAggregator progress(static_cast<ZuUtils::IProgress*>(&m_UIColleague), 1);
    dwResult = CMediator::Main(&progress);
    const bool bContinue = progress.NextStep(0);
    m_UIColleague.EndStartup();
    if (!bContinue) dwResult = static_cast<DWORD>(ZU_E_USER_STOPPED);
  }
  if (dwResult != 0) {
    CallStatusUI(kStatusCallFailed, static_cast<DWORD>(m_wUILanguage), dwResult);
    StopStatusEvents();
    return zuLog.SetResult(static_cast<HRESULT>(dwResult));
  }
  const ZuUtils::CCommandLine commandLine(GetCommandLine() != nullptr ? GetCommandLine() : u"");
  dwResult = InitStateMachine();
  // Called even when the state failed to initialise, and before the status call: otherwise the
  // start guard would stay held while the window is up, and each new publisher would wait up to 30
  // seconds for it.
  if (m_OnListOwned) m_OnListOwned();
  if (dwResult != 0) return zuLog.SetResult(static_cast<HRESULT>(dwResult));
  // With this option the state is set up but no status call is made.
  if (commandLine.HasOption(u"cmd")) {
    StopStatusEvents();
    return 0;
  }
  if (GetFlag())
    CallStatusUI(kStatusCallWithFlag, static_cast<DWORD>(m_wUILanguage), 1);
  else
    CallStatusUI(kStatusCallNormal, static_cast<DWORD>(m_wUILanguage));
  StopStatusEvents();
  return 0;
}

// A command line that parses as a job gives the queue name and starts the shared list; other text
// is taken whole as the instance name, with no list or worker. It can run twice in one start, from
// CheckSingleInstance and from Main, which works because the state's Init returns at once when it
// already owns the list. The error is a plain positive Win32 code that FAILED would not catch, so
// callers compare with 0.
DWORD CDovecastStatusMediator::InitStateMachine() {
  ZU_LOG_FUNCTION(u"ZuDovecastStatus::CDovecastStatusMediator::InitStateMachine");
  const LPCWSTR pszCommandLine = GetCommandLine();
  if (pszCommandLine == nullptr) return zuLog.SetResult(static_cast<HRESULT>(ERROR_INVALID_DATA));
  std::u16string wsName;
  if (m_Job.Deserialize(pszCommandLine)) {
    wsName = m_Job.m_wsPrinterName;
    m_bHasJob = true;
  } else {
    wsName = pszCommandLine;
    m_bHasJob = false;
  }
  m_wsDisplayName = wsName;
  m_wUILanguage = ZuUtils::GetUserUILanguage(0);
  m_State.SetUILanguage(m_wUILanguage);
  if (m_bHasJob)
    m_State.Init(wsName, m_Job, &CDovecastStatusMediator::StatusUpdateCallback);
  else
    m_State.SetInstanceName(wsName);
  m_State.SetDisplayName(m_wsDisplayName);
  m_bStateInitialized = true;
  return 0;
}

// Runs with g_EventLock held across the calls into the user interface, which is what lets
// StopStatusEvents promise that none follow. The mutex is not recursive, so an event handler must
// not call StopStatusEvents on this thread.
void CDovecastStatusMediator::StatusUpdateCallback(INT /*nCode*/) {
  std::lock_guard<std::mutex> guard(g_EventLock);
  CDovecastStatusMediator* pMediator = g_pMediator;
  if (g_bClosing || pMediator == nullptr) return;
  CDovecastStatusState& state = pMediator->m_State;
  state.UpdateFaxJobsList();
  auto* pStatusUI = dynamic_cast<IDovecastStatusUISide*>(pMediator->m_UIColleague.GetUISide());
  if (state.IsExitRequested()) {
    // True means that more work turned up and the monitor stays. False means the closing mark has
    // been dealt with, so g_bClosing is set to keep StopStatusEvents from marking again.
    if (!state.ConfirmExit()) {
      g_bClosing = true;
      if (pStatusUI != nullptr) SendStatusEvent(pStatusUI, kStatusEventClose);
      return;
    }
    // A job came in as the monitor was about to close: it is shown first.
    state.UpdateFaxJobsList();
  }
  if (pStatusUI == nullptr) return;
  SendStatusEvent(pStatusUI, kStatusEventListChanged);
  // Sent again with each update until the balloon is acknowledged.
  if (state.HasBalloonTip()) SendStatusEvent(pStatusUI, kStatusEventBalloon);
}

// Waits for a running callback, then blocks later ones. Further calls change nothing, so Main and
// the destructor can both call it. The mark is set only by a monitor that owns the list and was
// not already closed by the callback.
void CDovecastStatusMediator::StopStatusEvents() {
  std::lock_guard<std::mutex> guard(g_EventLock);
  if (g_pMediator != this) return;
  if (!g_bClosing && m_State.HasSharedList()) {
    // Publishers that come after this see the mark and start a monitor of their own.
    m_State.MarkClosing();
  }
  g_bClosing = true;
}

void CDovecastStatusMediator::StoreMainDlgHandle(HWND hWnd) {
  // A later instance reads this window from the block to bring it forward.
  ZU_LOG_FUNCTION(u"ZuDovecastStatus::CDovecastStatusMediator::StoreMainDlgHandle");
  if (!m_Process.StoreWindow(hWnd)) ZU_LOG(ZuLogging::kLogWarning, u"The window was not stored");
}

// Replaces the general "not installed" and "not opened" errors with one that tells a network
// device from another kind. The device ID is parsed from the application name on first need, and a
// name that does not parse gives E_INVALIDARG.
HRESULT CDovecastStatusMediator::MapConnectionTypeToError() {
  if (m_DeviceID.m_IOType == ZuUtils::ZU_IO_TYPE_NOT_SET && !m_DeviceID.Set(m_wsAppName)) return E_INVALIDARG;
  return m_DeviceID.m_IOType == ZuUtils::ZU_IO_TYPE_NETWORK ? ZU_E_CONNECTION_NETWORK : ZU_E_CONNECTION_OTHER;
}

// Does nothing if a fax service is already held. When OpenSession fails the service stays held
// without a session, so the caller must run UninitDeviceModel before trying again, as
// GetDeviceInfo does; otherwise the next call would report success at once.
HRESULT CDovecastStatusMediator::InitDeviceModel(ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDovecastStatus::CDovecastStatusMediator::InitDeviceModel");
  if (m_pFaxService != nullptr) return 0;
  std::u16string wsStarting = LoadStatusString(IDS_STARTING_UP, m_wUILanguage);
  if (wsStarting.empty()) wsStarting = u"Starting up...";
  if (pProgress != nullptr) pProgress->SetProgress(0, 1, wsStarting.c_str());
  if (m_DeviceID.m_IOType == ZuUtils::ZU_IO_TYPE_NOT_SET && !m_DeviceID.Set(m_wsAppName))
    return zuLog.SetResult(E_INVALIDARG);
  ZuDeviceModel::SwitchToPortMonitorMode();
  HRESULT hr = m_ServiceModelFactory.CreateServiceAccess(ZuDeviceModel::kServiceTypeFax, m_DeviceID.m_wsValue.c_str(),
                                                         static_cast<DWORD>(m_DeviceID.m_IOType), pProgress,
                                                         &m_pServiceAccess, false, true);
  if (FAILED(hr)) {
    if (hr == ZU_E_DEVICE_NOT_INSTALLED || hr == ZU_E_DEVICE_NOT_OPENED) hr = MapConnectionTypeToError();
    if (m_pServiceAccess != nullptr) {
      m_pServiceAccess->Dispose();
      m_pServiceAccess = nullptr;
    }
    return zuLog.SetResult(hr);
  }
  if (m_pServiceAccess == nullptr) return zuLog.SetResult(E_UNEXPECTED);
  // Not yet the fax service: UninitDeviceModel hands it back to the factory.
  auto* pFaxService = dynamic_cast<ZuDeviceModel::IFaxService*>(m_pServiceAccess);
  if (pFaxService == nullptr) return zuLog.SetResult(E_NOINTERFACE);
  // Our own reference is taken before the first one is given up, so the object survives the change
  // of owner.
  pFaxService->AddRef();
  m_pServiceAccess->Dispose();
  m_pServiceAccess = nullptr;
  m_pFaxService = pFaxService;
  hr = m_pFaxService->OpenSession(pProgress, 0);
  if (FAILED(hr)) {
    ZU_LOG(ZuLogging::kLogError, u"OpenSession Failed");
    if (hr == ZU_E_DEVICE_NOT_INSTALLED || hr == ZU_E_DEVICE_NOT_OPENED) hr = MapConnectionTypeToError();
  }
  return zuLog.SetResult(hr);
}

// At most one of the two pointers is set, depending on how far InitDeviceModel came. Both are
// nulled, so the destructor may call this after a failed GetDeviceInfo has done so.
void CDovecastStatusMediator::UninitDeviceModel() {
  if (m_pFaxService != nullptr) {
    if (FAILED(m_pFaxService->CloseSession())) ZU_LOG_MODULE(ZuLogging::kLogError, u"CloseSession failed");
    m_pFaxService->Dispose();
    m_pFaxService = nullptr;
  }
  if (m_pServiceAccess != nullptr) {
    if (FAILED(m_ServiceModelFactory.DestroyServiceAccess(m_pServiceAccess)))
      ZU_LOG_MODULE(ZuLogging::kLogError, u"DestroyServiceAccess failed");
    m_pServiceAccess = nullptr;
  }
}

// Each step runs only if those before it succeeded. Success leaves the device model open for later
// use; a failure closes it, so that the next call starts afresh.
HRESULT CDovecastStatusMediator::GetDeviceInfo(ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDovecastStatus::CDovecastStatusMediator::GetDeviceInfo");
  ZuUtils::CProgressAggregator progress(pProgress, 1);
  progress.SetProgress(0, 0);
  HRESULT hr = InitDeviceModel(&progress);
  std::u16string wsName;
  if (SUCCEEDED(hr)) hr = m_pFaxService->GetFriendlyName(wsName);
  ZuDeviceManager::IDevice* pDevice = nullptr;
  if (SUCCEEDED(hr)) {
    m_wsDisplayName = wsName;
    hr = m_pFaxService->GetDevice(&pDevice);
    // Success without a device is turned into an error, since the serial number is read from it
    // next.
    if (SUCCEEDED(hr) && pDevice == nullptr) hr = E_UNEXPECTED;
  }
  if (SUCCEEDED(hr)) {
    m_wsSerialNumber = pDevice->GetSerialNumber();
    return hr;
  }
  UninitDeviceModel();
  return zuLog.SetResult(hr);
}

}  // namespace ZuDovecastStatus
