// What the send dialog asks of its device through the session: whether it may fax, the settings it starts with,
// whether its web server has a password and whether given credentials are accepted.
#include <atomic>

#include "datamodel/productinfo/ProductInfo.h"
#include "datamodel/productinfo/ProductSettings.h"
#include "deviceio/ionetworkproxy/IONetworkProxyCom.h"
#include "devicemanager/discoverylibproxy/DiscoveryLib.h"
#include "faxservice/servicemodellib/FaxCapabilities.h"
#include "faxservice/servicemodellib/FaxSetupWizardInfo.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/ProgressAggregator.h"
#include "senddialog/frame/DialogIds.h"
#include "senddialog/mediator/DovecastDialogMediator.h"
#include "senddialog/session/NullProgress.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuDovecastBusinessLogicLib {
namespace {

constexpr HRESULT kAccessDenied = static_cast<HRESULT>(0x80070005);
// Tells the caller that the device was reached but did not accept the user name or password.
constexpr HRESULT kCredentialsRefused = static_cast<HRESULT>(0x83E8C6C5);
// The device or one of its information interfaces could not be used.
constexpr HRESULT kDeviceUnusable = static_cast<HRESULT>(0x83E8C6FF);

// Shared by all mediators in the process. While it is set, GetSettings and
// CheckForFaxDisableFeature succeed at once, IsPasswordSet says no and TestCredentials accepts
// anything. GetCapabilitiesInterface does not look at it.
std::atomic<bool> g_bDeviceOffline{false};

}  // namespace

void CDovecastDialogMediator::SetDeviceOfflineForTesting(bool bOffline) {
  g_bDeviceOffline = bOffline;
}

bool CDovecastDialogMediator::IsDeviceOfflineForTesting() {
  return g_bDeviceOffline;
}

void CDovecastDialogMediator::SetPortMonitorMode() {
  // The device layer reads "PortMonitorDiscoveryObj" and "PortMonitorCommunicationObj" from now on.
  ZuDiscovery::SetPortMonitorMode();
  ZuIOStack::CIONetworkProxyCom::SetPortMonitorMode();
}

// Opens the device model, then fetches the capabilities once and keeps them in m_pCapabilities for
// later calls. Any result but S_OK from the first step counts as failure, S_FALSE included. S_OK
// does not promise an object, so callers must still test the pointer for null.
HRESULT CDovecastDialogMediator::GetCapabilitiesInterface(ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogMediator::GetCapabilitiesInterface");
  ZuUtils::CProgressAggregator steps(pProgress, 2);
  steps.SetProgress(0.0, 0);
  HRESULT hr = InitDeviceModel(&steps);
  if (hr != S_OK) {
    UninitDeviceModel();
    return zuLog.SetResult(hr);
  }
  steps.NextStep(0);
  if (m_pCapabilities == nullptr) {
    hr = m_pFaxService->GetCapabilities(&m_pCapabilities);
    if (FAILED(hr)) {
      // Cleared so that a later call asks the service again instead of taking a leftover value for
      // a cached object.
      m_pCapabilities = nullptr;
      UninitDeviceModel();
      return zuLog.SetResult(hr);
    }
  }
  steps.NextStep(0);
  return S_OK;
}

// Reads the fax number prefix from the device and puts it into the dialog's settings. A device
// without the feature, or with it turned off, leaves the settings as they were.
HRESULT CDovecastDialogMediator::GetSettings(ZuUtils::IProgress* pProgress) {
  if (g_bDeviceOffline) return S_OK;
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogMediator::GetSettings");
  ZuUtils::CProgressAggregator steps(pProgress, 3);
  steps.SetProgress(0.0, 0);
  HRESULT hr = GetCapabilitiesInterface(&steps);
  // A false NextStep means the operation was stopped. The stop then replaces the error, so a
  // cancelled start is not reported as a device failure.
  if (hr != S_OK) return zuLog.SetResult(steps.NextStep(0) ? hr : ZuDeviceModel::ZU_E_SERVICE_STOPPED);
  steps.NextStep(0);
  // A service that answers S_OK without an object has no prefix to offer.
  if (m_pCapabilities != nullptr) {
    bool bHasPrefix = false;
    bool bPrefixEnabled = false;
    hr = m_pCapabilities->HasFaxNumberPrefixFeature(&bHasPrefix);
    // The second question is asked only when the feature exists. Otherwise bPrefixEnabled stays
    // false and no prefix is read.
    if (SUCCEEDED(hr) && bHasPrefix) hr = m_pCapabilities->IsFaxNumberPrefixEnabled(&bPrefixEnabled);
    if (FAILED(hr)) return zuLog.SetResult(hr);
    if (bHasPrefix && bPrefixEnabled) {
      std::u16string wsPrefix;
      hr = m_pCapabilities->GetFaxPrefix(wsPrefix);
      if (FAILED(hr)) return zuLog.SetResult(hr);
      // The copy carries all other settings over unchanged; only the dialing prefix is replaced.
      CDovecastSettingsInfo settings = m_DialogState.m_Settings;
      settings.m_wsDialingPrefix = wsPrefix;
      m_DialogState.m_Settings = settings;
    }
  }
  // The prefix is already stored by now, so a stop noticed here changes the return code but not
  // the settings.
  if (!steps.NextStep(0)) return zuLog.SetResult(ZuDeviceModel::ZU_E_SERVICE_STOPPED);
  return S_OK;
}

// Returns S_OK only if nothing forbids faxing. The checks run in a fixed order and the first that
// fails decides the code: fax switched off, control panel mostly restricted, then faxing from the
// computer not allowed.
HRESULT CDovecastDialogMediator::CheckForFaxDisableFeature() {
  if (g_bDeviceOffline) return S_OK;
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogMediator::CheckForFaxDisableFeature");
  ZuUtils::CNullProgress progress;
  HRESULT hr = InitDeviceModel(&progress);
  if (hr != S_OK) {
    UninitDeviceModel();
    return zuLog.SetResult(hr);
  }
  ZuDeviceModel::IProductSettings* pSettings = nullptr;
  hr = m_pFaxService->GetProductSettings(&pSettings);
  // A call that succeeds without an object becomes E_POINTER, since returning its own code would
  // read as "fax allowed".
  if (FAILED(hr) || pSettings == nullptr) return zuLog.SetResult(FAILED(hr) ? hr : E_POINTER);
  ZuDeviceModel::ProductSettingsRecord record;
  hr = pSettings->GetProductSettings(record, &progress);
  // Disposed before the result is examined, so the failure path releases it too.
  pSettings->Dispose();
  if (FAILED(hr)) return zuLog.SetResult(hr);
  if (!record.bFaxEnabled) return zuLog.SetResult(static_cast<HRESULT>(kFaxDisabled));
  if (record.bControlPanelMostlyRestricted) return zuLog.SetResult(static_cast<HRESULT>(kFaxPanelDisabled));
  // This goes through InitDeviceModel a second time, so that method must tolerate being called on
  // a model that is already open.
  hr = GetCapabilitiesInterface(&progress);
  if (hr != S_OK) return zuLog.SetResult(hr);
  // A device that does not say counts as allowing it: only the answer is read, not the call's code.
  bool bFromComputer = true;
  if (m_pCapabilities != nullptr) {
    hr = m_pCapabilities->IsFaxFromComputerEnabled(&bFromComputer);
    if (FAILED(hr))
      ZU_LOG(ZuLogging::kLogInfo, u"IsFaxFromComputerEnabled answered 0x%08X; faxing from the computer allowed.",
             hr);
  }
  if (!bFromComputer) return zuLog.SetResult(static_cast<HRESULT>(kFaxDisabled));
  return S_OK;
}

// False also covers an offline device, a failed open and a failed read. Callers cannot tell "no
// password" from "could not find out".
bool CDovecastDialogMediator::IsPasswordSet() {
  if (g_bDeviceOffline) return false;
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogMediator::IsPasswordSet");
  ZuUtils::CNullProgress progress;
  if (InitDeviceModel(&progress) != S_OK) {
    UninitDeviceModel();
    return false;
  }
  ZuDeviceModel::IProductInfo* pInfo = nullptr;
  if (FAILED(m_pFaxService->GetProductInfo(&pInfo)) || pInfo == nullptr) return false;
  ZuDeviceModel::ProductInfoRecord record;
  const HRESULT hr = pInfo->GetProductInfo(record, &progress);
  pInfo->Dispose();
  return SUCCEEDED(hr) && record.bPasswordSet;
}

// Checks credentials by using them: they are handed to the service, the fax setup is read, and the
// same data is written back. Access denied on the way becomes kCredentialsRefused, and other
// failures before the write become kDeviceUnusable.
HRESULT CDovecastDialogMediator::TestCredentials(std::u16string wsUser, std::u16string wsPassword) {
  // The password is never traced.
  ZU_LOG_FUNCTION_ARGS(u"ZuDovecastBusinessLogicLib::CDovecastDialogMediator::TestCredentials", u"user = %s",
                       wsUser.c_str());
  if (g_bDeviceOffline) {
    m_wsDeviceUserName = std::move(wsUser);
    m_wsDevicePassword = std::move(wsPassword);
    return S_OK;
  }
  ZuUtils::CNullProgress progress;
  if (InitDeviceModel(&progress) != S_OK) {
    UninitDeviceModel();
    return zuLog.SetResult(kDeviceUnusable);
  }
  // Kept before the device has judged them, so they remain in the members even if it refuses. If
  // the device model cannot be opened, the earlier values stay.
  m_wsDeviceUserName = std::move(wsUser);
  m_wsDevicePassword = std::move(wsPassword);
  HRESULT hr = m_pFaxService->SetEWSCredentials(m_wsDeviceUserName, m_wsDevicePassword);
  if (FAILED(hr)) return zuLog.SetResult(hr == kAccessDenied ? kCredentialsRefused : kDeviceUnusable);
  // Fetched once and reused by later attempts. A failed fetch resets the pointer so that the next
  // attempt asks again.
  if (m_pSetupWizardInfo == nullptr) {
    hr = m_pFaxService->GetFaxSetupWizardInfo(&m_pSetupWizardInfo);
    if (FAILED(hr) || m_pSetupWizardInfo == nullptr) {
      m_pSetupWizardInfo = nullptr;
      return zuLog.SetResult(kDeviceUnusable);
    }
  }
  ZuDeviceModel::FaxSetupWizardData data;
  hr = m_pSetupWizardInfo->GetFaxSetupWizardInfoFromDevice(&data);
  if (FAILED(hr)) return zuLog.SetResult(hr == kAccessDenied ? kCredentialsRefused : kDeviceUnusable);
  // The same values written back: only a device that accepts the credentials takes the write.
  hr = m_pSetupWizardInfo->SaveFaxSetupWizardInfoToDevice(data, &progress);
  // Unlike the calls above, every failure counts as refused credentials here, not just access
  // denied, because the device has just answered the read.
  if (FAILED(hr)) {
    ZU_LOG(ZuLogging::kLogError, u"The device refused the setup write (0x%08X): the credentials are not accepted.",
           hr);
    return zuLog.SetResult(kCredentialsRefused);
  }
  return S_OK;
}

}  // namespace ZuDovecastBusinessLogicLib
