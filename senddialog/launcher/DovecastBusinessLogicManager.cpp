/*
 * Runs the whole send dialog from the constructor: it starts COM and the device manager library,
 * lets Run do the work and ends both in reverse order. Run takes the device id from the queue or,
 * failing that, reads the associated driver name, has MatchInstalledDevice refine it and lets the
 * user choose in RunPicker. RunDialog then passes the settings record through the dialog. The
 * steps share m_wsDeviceID, which must be set before RunDialog, and m_hResult, which the caller
 * reads afterwards.
 */
#include "senddialog/launcher/DovecastBusinessLogicManager.h"

#include <exception>

#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"
#include "devicemanager/devicemanagerlib/PrintUtil.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/PathUtils.h"
#include "foundation/utils/PrintUtil.h"
#include "foundation/utils/StringUtils.h"
#include "foundation/utils/SxSConfig.h"
#include "foundation/winapi/ComApi.h"
#include "platform/com/ComTypes.h"
#include "platform/file/Resource.h"
#include "senddialog/launcher/DovecastDialogBusinessLogicFactory.h"
#include "senddialog/queuepicker/PrintQueueSelectionMediator.h"
#include "senddialog/session/NullProgress.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuDovecastBusinessLogicLib {
namespace {

// Only its address matters: it lies inside this module, so DialogLibraryPath can find the module's
// own folder from it.
const char kAnchor = 0;

constexpr DWORD kFunctionFax = 2;
constexpr DWORD kFunctionPrint = 4;
constexpr DWORD kFunctionLaserFax = 11;
constexpr DWORD kAllDeviceKinds = 7;

const char16_t kDialogCommandLine[] = u"DovecastBusinessLogic /app DovecastDialog";

// Only MatchInstalledDevice goes through these pointers; the library's start and end and the
// CPrintUtil lookups are called directly.
testing::PFN_OpenDeviceManager g_pfnOpen = &ZuDeviceManager::OpenDeviceManager;
testing::PFN_CloseDeviceManager g_pfnClose = &ZuDeviceManager::CloseDeviceManager;

std::u16string Lower(std::u16string wsText) {
  ZuUtils::CStringUtils::MakeLower(wsText);
  return wsText;
}

// The function's name as read by the getter, empty when the device lacks the function.
std::u16string FunctionText(ZuDeviceManager::IDevice* pDevice, DWORD dwType, bool bDriverName,
                            ZuDeviceManager::IDeviceFunction** ppFunction = nullptr) {
  ZuDeviceManager::IDeviceFunction* pFunction = nullptr;
  if (FAILED(pDevice->GetFunction(dwType, &pFunction)) || pFunction == nullptr) return u"";
  // Written only on success, so a caller that starts with null can tell a missing function from
  // one with an empty name.
  if (ppFunction) *ppFunction = pFunction;
  return bDriverName ? pFunction->GetDriverName() : pFunction->GetFriendlyName();
}

// A library name from printer data or device parameters is joined to the module's folder: only a bare file
// name may come from there, never a path that leads elsewhere.
bool IsBareFileName(const std::u16string& wsName) {
  // "DovecastDialogUI.dll" passes, while "..\x.dll" and "C:x.dll" are refused; the colon test
  // catches drive-relative names that hold no slash.
  if (wsName.empty() || wsName == u"." || wsName == u"..") return false;
  return wsName.find_first_of(u"\\/:") == std::u16string::npos;
}

}  // namespace

namespace testing {

void SetDeviceManagerSource(PFN_OpenDeviceManager pfnOpen, PFN_CloseDeviceManager pfnClose) {
  g_pfnOpen = pfnOpen ? pfnOpen : &ZuDeviceManager::OpenDeviceManager;
  g_pfnClose = pfnClose ? pfnClose : &ZuDeviceManager::CloseDeviceManager;
}

}  // namespace testing

CDovecastBusinessLogicManager::CDovecastBusinessLogicManager(const std::u16string& wsPrinterName,
                                                             CDovecastSettingsInfo& settings)
    : m_hResult(S_OK) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDovecastBusinessLogicLib::CDovecastBusinessLogicManager::CDovecastBusinessLogicManager",
                       u"printer = %s", wsPrinterName.c_str());
  const HRESULT hrCom = ZuWinApi::g_pComApi->CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // S_FALSE, meaning COM was already initialized on this thread, is a success and still needs its
  // CoUninitialize. A failed call needs none, hence the direct return.
  if (FAILED(hrCom)) {
    ZU_LOG(ZuLogging::kLogWarning, u"CoInitializeEx failed: 0x%08X", hrCom);
    return;
  }
  if (FAILED(ZuDeviceManager::InitDeviceManagerLib())) {
    ZuWinApi::g_pComApi->CoUninitialize();
    return;
  }
  // Nothing may escape from here, or the two closing calls below would be skipped.
  try {
    Run(wsPrinterName, settings);
  } catch (...) {
    ZU_LOG(ZuLogging::kLogInfo, u"CDovecastBusinessLogicManager Initialize error. FindInstanceID exception.");
  }
  // Run has returned by now, so its locals, including the dialog and picker factories, are
  // destroyed before the library and COM end.
  ZuDeviceManager::TermDeviceManagerLib();
  ZuWinApi::g_pComApi->CoUninitialize();
  zuLog.SetResult(m_hResult);
}

CDovecastBusinessLogicManager::~CDovecastBusinessLogicManager() {
  // Releases nothing: the constructor has already ended all it started.
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastBusinessLogicManager::~CDovecastBusinessLogicManager");
}

void CDovecastBusinessLogicManager::Run(const std::u16string& wsPrinterName, CDovecastSettingsInfo& settings) {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastBusinessLogicManager::Run");
  std::u16string wsDeviceID;
  // Only S_OK counts as found; another success code such as S_FALSE also leads to the picker.
  if (ZuDeviceManager::CPrintUtil::FindInstanceID(wsPrinterName, wsDeviceID) == S_OK) {
    m_wsDeviceID = wsDeviceID;
  } else {
    std::u16string wsDriverName;
    if (ZuUtils::CPrintUtils::GetPrinterDataValue(wsPrinterName, u"PrinterDriverData", u"AssociatedPrintDriverName",
                                                  wsDriverName) != 0) {
      ZU_LOG(ZuLogging::kLogError,
             u"ZuUtils::CPrintUtils::GetPrinterDataValue - Unable to retrieve AssociatedPrintDriverName");
      m_hResult = E_FAIL;
      return;
    }
    // An empty name must not be matched: searching for an empty string succeeds at position 0, so
    // the first device with a print function would be taken. The picker still runs.
    if (!wsDriverName.empty()) MatchInstalledDevice(wsDriverName);
    if (!RunPicker(wsDriverName)) return;
  }
  RunDialog(wsPrinterName, settings);
}

void CDovecastBusinessLogicManager::MatchInstalledDevice(std::u16string& wsDriverName) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDovecastBusinessLogicLib::CDovecastBusinessLogicManager::MatchInstalledDevice",
                       u"driver = %s", wsDriverName.c_str());
  ZuDeviceManager::IDeviceManager* pManager = nullptr;
  if (FAILED(g_pfnOpen(&pManager)) || pManager == nullptr) return;
  ZuDeviceManager::IDevices* pDevices = nullptr;
  ZuUtils::CNullProgress progress;
  if (FAILED(pManager->GetInstalledDevices(kAllDeviceKinds, &pDevices, &progress)) || pDevices == nullptr) {
    g_pfnClose(pManager);
    return;
  }
  // Both sides are lower-cased, which makes the comparisons below ignore case.
  ZuUtils::CStringUtils::MakeLower(wsDriverName);
  ZuDeviceManager::IDevice* pMatched = nullptr;
  for (DWORD i = 0; i < pDevices->GetCount() && pMatched == nullptr; ++i) {
    ZuDeviceManager::IDevice* pDevice = pDevices->GetDevice(i);
    if (pDevice == nullptr) continue;
    ZuDeviceManager::IDeviceFunction* pPrint = nullptr;
    const std::u16string wsModel = Lower(pDevice->GetModelName());
    const std::u16string wsPrintName = Lower(FunctionText(pDevice, kFunctionPrint, false, &pPrint));
    ZuDeviceManager::IDeviceFunction* pFax = nullptr;
    std::u16string wsFaxDriver = FunctionText(pDevice, kFunctionFax, true, &pFax);
    // The second fax type is tried only when the first function is missing, not when it exists
    // with an empty driver name.
    if (pFax == nullptr) wsFaxDriver = FunctionText(pDevice, kFunctionLaserFax, true);
    wsFaxDriver = Lower(wsFaxDriver);
    // Model and print name must be equal to the driver name, but the fax driver only has to
    // contain it: "model 5 fax" matches the fax driver "model 5 fax v2".
    const bool bMatches = wsDriverName == wsModel || wsDriverName == wsPrintName ||
                          wsFaxDriver.find(wsDriverName) != std::u16string::npos;
    // A match without a print function is passed over, since its print driver name is the result
    // wanted; the search goes on with the next device.
    if (!bMatches || pPrint == nullptr) continue;
    // Overwrites the search key, so the loop must stop here; setting pMatched ends it. The new
    // name keeps the driver's own casing.
    wsDriverName = pPrint->GetDriverName();
    pMatched = pDevice;
  }
  // Released from the inside out: the device, then the list it came from, then the manager that
  // supplied both.
  if (pMatched) pManager->CloseDevice(pMatched);
  pManager->DestroyDevices(pDevices);
  g_pfnClose(pManager);
}

bool CDovecastBusinessLogicManager::RunPicker(const std::u16string& wsDriverName) {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastBusinessLogicManager::RunPicker");
  // Kept alive on this stack until the picker has ended: the mediator keeps the pointer only.
  const std::u16string wsCommandLine = u"DOVECAST /printdriver \"" + wsDriverName + u"\"";
  ZuQueuePickerDlg::CPrintQueueSelectionBusinessLogicFactory factory;
  ZuBusinessLogic::CBusinessLogic* pLogic = factory.GetBusinessLogic();
  pLogic->SetCommandLine(wsCommandLine.c_str());
  // Set up front so that each early return reports failure; only a non-empty selection turns it
  // back to S_OK.
  m_hResult = E_FAIL;
  if (pLogic->Init() != 0) {
    ZU_LOG(ZuLogging::kLogError, u"businessLogic.Init() failed");
    return false;
  }
  const std::u16string wsLibrary = ZuUtils::CPathUtils::CombinePath(
      ZuUtils::CPathUtils::StripFilename(ZuUtils::CSxSConfig::GetConfigFilePath()), u"Bin\\QueuePickerDlgUI.dll",
      false);
  if (pLogic->LoadUI(u"", wsLibrary, true) != 0) {
    ZU_LOG(ZuLogging::kLogError, u"businessLogic.LoadUI() failed");
    return false;
  }
  if (pLogic->Run(false) != 0) {
    ZU_LOG(ZuLogging::kLogError, u"businessLogic.Run() failed");
    return false;
  }
  // Copied out before DeInit. An empty selection means nothing was chosen, and the method returns
  // false with E_FAIL still set.
  const std::u16string wsSelection = factory.GetMediator().GetSelectedPrinter();
  m_wsDeviceID = wsSelection;
  pLogic->DeInit();
  if (wsSelection.empty()) return false;
  m_hResult = S_OK;
  return true;
}

std::u16string CDovecastBusinessLogicManager::DialogLibraryPath(const std::u16string& wsPrinterName) {
  std::u16string wsName;
  std::u16string wsValue;
  // The device parameter wins over the printer data, and the built-in name comes last. A value
  // that is no bare file name counts as missing: with "sub\a.dll" as parameter and "b.dll" in the
  // printer data, the result is "b.dll".
  if (ZuDeviceManager::CPrintUtil::FindDeviceParameter(wsPrinterName, u"DovecastDialogUI", wsValue) == S_OK &&
      IsBareFileName(wsValue)) {
    wsName = wsValue;
  } else if (ZuUtils::CPrintUtils::GetPrinterDataValue(wsPrinterName, u"PrinterDriverData", u"DovecastDialogUI",
                                                       wsValue) == 0 &&
             IsBareFileName(wsValue)) {
    wsName = wsValue;
  } else {
    wsName = u"DovecastDialogUI.dll";
  }
  return ZuUtils::CPathUtils::CombinePath(
      ZuUtils::CPathUtils::GetPathOfExecutable(zu::file::ModuleOfAddress(&kAnchor)), wsName, false);
}

void CDovecastBusinessLogicManager::RunDialog(const std::u16string& wsPrinterName, CDovecastSettingsInfo& settings) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDovecastBusinessLogicLib::CDovecastBusinessLogicManager::RunDialog", u"device = %s",
                       m_wsDeviceID.c_str());
  const std::u16string wsLibrary = DialogLibraryPath(wsPrinterName);
  CDovecastDialogBusinessLogicFactory factory;
  ZuBusinessLogic::CBusinessLogic* pLogic = factory.GetBusinessLogic();
  CDovecastDialogMediator& mediator = factory.GetMediator();
  if (pLogic->Init() != 0) {
    ZU_LOG(ZuLogging::kLogError, u"businessLogic.Init() failed");
    m_hResult = E_FAIL;
    return;
  }
  // The state is filled between Init and LoadUI, so the record and printer name are in place
  // before the user interface is loaded.
  CDovecastDialogState* pState = mediator.GetDovecastDialogState();
  pState->m_wsPrinterName = wsPrinterName;
  // These starting values go into the caller's record as well as the dialog's copy, so they stay
  // there even when LoadUI or Run fails.
  settings.m_bColor = 0;
  settings.m_nContrastIndex = 4;
  settings.m_nResolutionIndex = 0;
  settings.m_wsDeviceId = m_wsDeviceID;
  pState->m_Settings = settings;

  pLogic->SetCommandLine(kDialogCommandLine);
  if (pLogic->LoadUI(m_wsDeviceID, wsLibrary, true) != 0) {
    ZU_LOG(ZuLogging::kLogError, u"businessLogic.LoadUI() failed");
    m_hResult = E_FAIL;
    return;
  }
  if (pLogic->Run(true) != 0) {
    ZU_LOG(ZuLogging::kLogError, u"businessLogic.Run() failed");
    m_hResult = E_FAIL;
    return;
  }
  // Reached only after a successful run, so a failed one brings none of the dialog's changes back.
  // The copy is taken before DeInit, while the state is still in use.
  settings = pState->m_Settings;
  pLogic->DeInit();
}

}  // namespace ZuDovecastBusinessLogicLib
