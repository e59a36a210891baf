/*
 * Drives the send dialog from start-up to close. Main turns guests away, then repeats the firewall
 * test, the fax check and the settings read until they succeed or the user gives up, and only then
 * loads the dialog's data and shows it. The device session is opened on first need and kept in
 * member pointers that the later steps share; UninitDeviceModel takes it down again.
 */
#include "senddialog/mediator/DovecastDialogMediator.h"

#include <memory>

#include "faxservice/servicemodellib/FaxCapabilities.h"
#include "faxservice/servicemodellib/FaxSetupWizardInfo.h"
#include "faxservice/servicemodellib/ServiceModelBase.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/DeviceIDUtils.h"
#include "foundation/utils/FileUtils.h"
#include "foundation/utils/ProgressAggregator.h"
#include "foundation/utils/ShellExec.h"
#include "foundation/utils/UILanguage.h"
#include "platform/file/FileSystem.h"
#include "senddialog/frame/DialogIds.h"
#include "senddialog/frame/DialogStrings.h"
#include "senddialog/session/FirewallTest.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuDovecastBusinessLogicLib {

CDovecastDialogMediator::CDovecastDialogMediator() : m_wUILanguage(ZuUtils::GetUserUILanguage(0)) {
  // The colleague is built before the state it loads into.
  m_DialogState.LoadScanSettings();
}

CDovecastDialogMediator::~CDovecastDialogMediator() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogMediator::~CDovecastDialogMediator");
  // A virtual call from a destructor runs this class's own version, not an override in a derived
  // class.
  UninitDeviceModel();
  m_pRunningPageSource = nullptr;
}

DWORD CDovecastDialogMediator::Init() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogMediator::Init");
  return 0;
}

DWORD CDovecastDialogMediator::Deinit() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogMediator::Deinit");
  return 0;
}

// The arguments pass on untyped as a va_list, so a caller must give exactly the types the dialog
// reads; hence the DWORD casts in Main.
DWORD CDovecastDialogMediator::ShowDialog(DWORD dwDialogId, ...) {
  va_list args;
  va_start(args, dwDialogId);
  const DWORD dwAnswer = m_UIColleague.CallUIV(&m_Features, dwDialogId, args);
  va_end(args);
  return dwAnswer;
}

void CDovecastDialogMediator::GetLocalizedString(UINT uId, const std::u16string& wsDefault, std::u16string& wsText) {
  if (!LoadDialogString(uId, wsText)) wsText = wsDefault;
}

HRESULT CDovecastDialogMediator::InitDeviceModel(ZuUtils::IProgress* pProgress) {
  // Two set pointers mean only that the objects exist, not that OpenSession succeeded: they stay
  // set when it fails. A caller that gets a failure must run UninitDeviceModel before a new
  // attempt, or this line answers S_OK.
  if (m_pServiceAccess && m_pFaxService) return S_OK;
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogMediator::InitDeviceModel");
  std::u16string wsText;
  GetLocalizedString(IDS_STARTING_UP, u"Starting up...", wsText);
  // A stop asked for here is only logged; the opening goes on.
  if (pProgress && !pProgress->SetProgress(0.0, kProgressMessageText, wsText.c_str()))
    ZU_LOG(ZuLogging::kLogError, u"The progress sink asked to stop at the start.");
  ZuUtils::CZuDeviceID deviceId;
  // A plain Win32 code, not wrapped by HRESULT_FROM_WIN32: 87 is positive, so FAILED() does not
  // catch it and callers have to compare with S_OK.
  if (!deviceId.Set(m_wsName)) return zuLog.SetResult(static_cast<HRESULT>(ERROR_INVALID_PARAMETER));
  SetPortMonitorMode();
  HRESULT hr = m_ServiceModelFactory.CreateServiceAccess(ZuDeviceModel::kServiceTypeFax, deviceId.m_wsValue.c_str(),
                                                         static_cast<DWORD>(deviceId.m_IOType), pProgress,
                                                         &m_pServiceAccess, false, true);
  if (FAILED(hr)) {
    UninitDeviceModel();
    return zuLog.SetResult(hr == ZuDeviceModel::ZU_E_SERVICE_DEVICE_NOT_OPENED ? MapConnectionTypeToError() : hr);
  }
  if (m_pServiceAccess == nullptr) return zuLog.SetResult(static_cast<HRESULT>(ERROR_INVALID_ADDRESS));
  m_pFaxService = dynamic_cast<ZuDeviceModel::IFaxService*>(m_pServiceAccess);
  if (m_pFaxService == nullptr) {
    UninitDeviceModel();
    return zuLog.SetResult(E_NOINTERFACE);
  }
  // The cast gives a second pointer to the same object, so it takes its own reference;
  // UninitDeviceModel gives that back through Dispose, apart from destroying the service access.
  m_pFaxService->AddRef();
  hr = m_pServiceAccess->OpenSession(nullptr, 0);
  if (FAILED(hr)) {
    ZU_LOG(ZuLogging::kLogError, u"CDovecastDialogMediator::InitDeviceModel - OpenSession Failed, hr = %d", hr);
    if (hr == ZuDeviceModel::ZU_E_SERVICE_DEVICE_NOT_OPENED) hr = MapConnectionTypeToError();
  }
  return zuLog.SetResult(hr);
}

HRESULT CDovecastDialogMediator::GetFaxJobFactoryInterface(ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogMediator::GetFaxJobFactoryInterface");
  ZuUtils::CProgressAggregator steps(pProgress, 2);
  steps.SetProgress(0.0, 0);
  HRESULT hr = InitDeviceModel(&steps);
  // Compared with S_OK because InitDeviceModel can return 87 or 487, which FAILED() would let
  // through to the use of a null m_pFaxService below.
  if (hr != S_OK) {
    UninitDeviceModel();
    return zuLog.SetResult(hr);
  }
  steps.NextStep(0);
  if (m_pJobFactory == nullptr) {
    hr = m_pFaxService->GetJobFactory(&m_pJobFactory, 0);
    if (FAILED(hr)) {
      UninitDeviceModel();
      return zuLog.SetResult(hr);
    }
  }
  steps.NextStep(0);
  return S_OK;
}

// Order matters: what was obtained from the fax service goes first, then the session is closed,
// then the service is disposed of and its access destroyed last. Each pointer is nulled once
// released, so the method can run after a half-finished opening and again from the destructor.
void CDovecastDialogMediator::UninitDeviceModel() {
  ReleaseSpeedDialBooks();
  if (m_pJobFactory) m_pJobFactory->Dispose();
  m_pJobFactory = nullptr;
  if (m_pCapabilities) m_pCapabilities->Dispose();
  m_pCapabilities = nullptr;
  if (m_pSetupWizardInfo) m_pSetupWizardInfo->Dispose();
  m_pSetupWizardInfo = nullptr;
  if (m_pFaxService) {
    // Reached only with a fax service, so an access that failed the interface cast is destroyed
    // without closing a session that was never opened.
    const HRESULT hr = m_pServiceAccess ? m_pServiceAccess->CloseSession() : S_OK;
    if (FAILED(hr))
      ZU_LOG_MODULE(ZuLogging::kLogError, u"ZuDovecastBusinessLogicLib::UninitDeviceModel - CloseSession Failed, hr = %d",
                    hr);
    m_pFaxService->Dispose();
    m_pFaxService = nullptr;
  }
  if (m_pServiceAccess) {
    const HRESULT hr = m_ServiceModelFactory.DestroyServiceAccess(m_pServiceAccess);
    if (FAILED(hr))
      ZU_LOG_MODULE(ZuLogging::kLogError,
                    u"CDovecastDialogMediator::UninitDeviceModel - Failed call to DestroyServiceAccess(), HR=0x%08x", hr);
    m_pServiceAccess = nullptr;
  }
}

// The source comes by value, so clearing the member cannot empty it even when a caller passes the
// previous result back in. The returned reference is to that member and changes with the next
// call.
const std::u16string& CDovecastDialogMediator::CopyCoverPageImage(std::u16string wsSourceImage) {
  m_wsCoverPageImage.clear();
  m_DialogState.InitializeRenderDir();
  if (!ZuUtils::CFileUtils::FileExists(wsSourceImage)) return m_wsCoverPageImage;
  const std::u16string wsTarget = m_DialogState.m_wsRenderDir + u"\\CoverPage.bmp";
  if (CopyFileW(wsSourceImage.c_str(), wsTarget.c_str(), FALSE)) m_wsCoverPageImage = wsTarget;
  return m_wsCoverPageImage;
}

HRESULT CDovecastDialogMediator::IsBlockedByFirewall(ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogMediator::IsBlockedByFirewall");
  if (IsDeviceOfflineForTesting()) return S_OK;
  // A USB device has no firewall between it and the computer.
  if (m_wsName.find(u":USB") != std::u16string::npos) return S_OK;
  std::u16string wsText;
  GetLocalizedString(IDS_STARTING_UP, u"Starting up...", wsText);
  if (pProgress && !pProgress->SetProgress(0.0, kProgressMessageText, wsText.c_str()))
    ZU_LOG(ZuLogging::kLogError, u"CDovecastDialogMediator::IsBlockedByFirewall - iProgress.ProgressCallBack returned false.");
  ZuUtils::CProgressAggregator steps(pProgress, 2);
  steps.NextStep(0);
  SetPortMonitorMode();
  HRESULT hr = S_OK;
  {
    // The inner scope ends the test object before the progress moves on.
    ZuFirewallTest::CFirewallTest test(m_wUILanguage);
    hr = test.RunFirewallTest(m_wsName);
  }
  // A stop outranks the test's own result, which is then dropped.
  if (!steps.NextStep(0)) return zuLog.SetResult(ZuDeviceModel::ZU_E_SERVICE_STOPPED);
  if (hr != S_OK) ZU_LOG(ZuLogging::kLogInfo, u"is blocked by firewall...");
  return zuLog.SetResult(hr);
}

HRESULT CDovecastDialogMediator::MapConnectionTypeToError() {
  ZuUtils::CZuDeviceID deviceId;
  if (!deviceId.Set(m_wsName)) return static_cast<HRESULT>(ERROR_INVALID_PARAMETER);
  // A parse can succeed and still leave the value empty; a second one is then tried, and the
  // connection kind is read from what it left.
  if (deviceId.m_wsValue.empty() && !deviceId.Set(m_wsName)) return E_INVALIDARG;
  return deviceId.m_IOType == ZuUtils::ZU_IO_TYPE_NETWORK ? E_ZU_NETWORK_UNREACHABLE : E_ZU_USB_UNREACHABLE;
}

void CDovecastDialogMediator::RecordCancelledSettings() {
  CDovecastSettingsInfo settings;
  settings.SetJobCancel(1);
  m_UIColleague.RecordSettingsInfo(settings);
}

// The labels become format strings, such as "Home Fax:(%s)". The results of both device reads are
// ignored, so the dialog still opens when the speed dials cannot be read.
void CDovecastDialogMediator::InitStateMachine(ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogMediator::InitStateMachine");
  std::u16string wsLabel;
  GetLocalizedString(IDS_HOME_FAX, u"Home Fax", wsLabel);
  m_DialogState.m_wsHomeFaxLabel = wsLabel + u":(%s)";
  GetLocalizedString(IDS_BUSINESS_FAX, u"Business Fax", wsLabel);
  m_DialogState.m_wsBusinessFaxLabel = wsLabel + u":(%s)";
  m_DialogState.Init(m_wUILanguage);
  GetFaxPhoneBookCapabilities(pProgress);
  GetFaxSpeedDialEntriesFromDevice(pProgress);
}

DWORD CDovecastDialogMediator::Main() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogMediator::Main");
  BOOL bGuest = FALSE;
  // Only a check that succeeds and says guest ends here, before the device is touched; a failed
  // check lets the start-up go on.
  if (ZuUtils::CShellExec::CheckIfUserInGroup(&bGuest) && bGuest) {
    ShowDialog(kDialogGuest);
    m_UIColleague.EndStartup();
    return kMainGuest;
  }
  HRESULT r = S_OK;
  for (;;) {
    // Built anew in each round, so a retry starts its progress from the beginning.
    auto pStartup = std::make_unique<ZuUtils::CProgressAggregator>(ColleagueProgress(), 3);
    // The test only informs the log: a blocked result, a stop or an exception all lead on to the
    // fax check, which decides.
    try {
      const HRESULT hrFirewall = IsBlockedByFirewall(pStartup.get());
      if (hrFirewall != S_OK) ZU_LOG(ZuLogging::kLogInfo, u"firewall test: 0x%08X", hrFirewall);
    } catch (...) {
      ZU_LOG(ZuLogging::kLogException, u"the firewall test threw");
    }
    r = CheckForFaxDisableFeature();
    if (r == static_cast<HRESULT>(kFaxDisabled) || r == static_cast<HRESULT>(kFaxPanelDisabled)) {
      ShowDialog(r == static_cast<HRESULT>(kFaxDisabled) ? kDialogFaxDisabled : kDialogFaxPanelDisabled);
      RecordCancelledSettings();
      UninitDeviceModel();
      return zuLog.SetResult(r);
    }
    if (r != S_OK) {
      // A stop after a failed fax check returns that check's code, not ERROR_CANCELLED, and shows
      // no error dialog.
      if (!pStartup->NextStep(0)) return zuLog.SetResult(r);
    } else {
      r = static_cast<HRESULT>(CMediator::Main(pStartup.get()));
      // A stop at either step ends the start-up as cancelled.
      bool bStop = !pStartup->NextStep(0);
      if (r == S_OK && !bStop) {
        r = GetSettings(pStartup.get());
        // The fax-disabled answer counts as a stop here: Main then records a cancelled job and
        // returns 1223 without the dialog that the earlier check would have shown.
        bStop = r == static_cast<HRESULT>(kFaxDisabled) || !pStartup->NextStep(0);
      }
      m_UIColleague.EndStartup();
      if (bStop) {
        RecordCancelledSettings();
        return zuLog.SetResult(static_cast<HRESULT>(ERROR_CANCELLED));
      }
      // The only way out of the loop to the send dialog.
      if (r == S_OK) break;
    }
    DWORD dwAnswer = 0;
    if (r == E_ZU_DEVICE_BUSY) {
      dwAnswer = ShowDialog(kDialogDeviceBusy, static_cast<DWORD>(E_ZU_DEVICE_BUSY), IDS_SEND);
    } else {
      // Whatever failed, the user sees a network or USB connection error, and that code replaces
      // the original one in Main's return value too.
      r = MapConnectionTypeToError();
      dwAnswer = ShowDialog(kDialogConnectionError, static_cast<DWORD>(r), IDS_SEND);
    }
    if (dwAnswer == kAnswerCancel) return zuLog.SetResult(static_cast<HRESULT>(ERROR_CANCELLED));
    // Only Retry goes round again. Any other answer, such as the 487 of a missing user interface,
    // returns the error, so the loop cannot spin without a user.
    if (dwAnswer != kAnswerRetry) return zuLog.SetResult(r);
  }
  {
    // Scoped so that the loading progress ends before the dialog opens.
    ZuUtils::CProgressAggregator load(ColleagueProgress(), 1);
    InitStateMachine(&load);
  }
  ShowDialog(kDialogSend, static_cast<DWORD>(m_wUILanguage));
  // A dialog closed without Send or Cancel is cancelled: the record as it came must not be sent.
  if (!m_UIColleague.IsJobDecided()) m_UIColleague.SetCancelJob();
  // Also 0 when the user cancelled inside the dialog: that decision is kept by the colleague, not
  // in this value.
  return 0;
}

}  // namespace ZuDovecastBusinessLogicLib
