/*
 * Finds the local print queues whose driver name contains the text given on the command line and
 * settles on one device identifier. Init takes the driver text, Main lists and filters the queues,
 * and the number of matches decides the rest: none opens the no-devices dialog, one is taken at
 * once, several open the selection dialog. While a dialog is up, the user-interface library calls
 * back through the colleague, which passes most calls to the mediator. The mediator owns the queue
 * records and only lends pointers to the library, until Deinit or the destructor frees them.
 */
#include "senddialog/queuepicker/PrintQueueSelectionMediator.h"

#include <memory>
#include <mutex>
#include <new>

#include "foundation/logging/Logging.h"
#include "foundation/utils/CommandLine.h"
#include "foundation/utils/DeviceIDUtils.h"
#include "foundation/utils/ProgressAggregator.h"
#include "foundation/utils/ResourceStream.h"
#include "foundation/utils/StringUtils.h"
#include "foundation/winapi/SpoolerApi.h"
#include "platform/base/WinError.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::QueuePickerDlgLib);

namespace ZuQueuePickerDlg {
namespace {

// A queue added between the size query and the listing makes the listing fail with 122: the size is asked
// again, at most three times.
constexpr int kListingAttempts = 1 + 3;

// Shared by all pickers in the process and read by the testing functions below. The lock guards
// both the text and the counter.
struct PickerRecord {
  std::mutex lock;
  std::u16string wsCommandLine;
  int nRuns = 0;
};

// A function-local static is created on first use, and the language makes that creation
// thread-safe.
PickerRecord& Record() {
  static PickerRecord record;
  return record;
}

// A null text becomes an empty one, since spooler records may leave string fields null.
std::u16string Lower(const WCHAR* pszText) {
  std::u16string wsText = pszText ? pszText : u"";
  ZuUtils::CStringUtils::MakeLower(wsText);
  return wsText;
}

// The local queues at level 2; empty when the spooler has none or cannot list them.
bool ListQueues(std::unique_ptr<BYTE[]>& buffer, DWORD& nReturned) {
  // Stays zero unless a listing succeeds, so a caller never sees a count without its buffer.
  nReturned = 0;
  DWORD cbNeeded = 0;
  for (int attempt = 0; attempt < kListingAttempts; ++attempt) {
    DWORD nCount = 0;
    if (ZuWinApi::g_pSpoolerApi->EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &cbNeeded, &nCount) &&
        cbNeeded == 0)
      return false;
    // Nothing to allocate: either there are no queues or the size query itself failed.
    if (cbNeeded == 0) return false;
    buffer.reset(new BYTE[cbNeeded]);
    // On success the buffer holds the records and also the strings they point to, so it must
    // outlive every use of them.
    if (ZuWinApi::g_pSpoolerApi->EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.get(), cbNeeded, &cbNeeded,
                                               &nCount)) {
      nReturned = nCount;
      return true;
    }
    buffer.reset();
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
  }
  return false;
}

}  // namespace

// The colleague.

CPrintQueueSelectionUIColleague::CPrintQueueSelectionUIColleague(ZuBusinessLogic::CMediator* pMediator)
    : CUIColleague(pMediator) {}

// The cast is unchecked, so this colleague must be constructed with a CPrintQueueSelectionMediator
// and no other mediator.
CPrintQueueSelectionMediator* CPrintQueueSelectionUIColleague::Mediator() {
  return static_cast<CPrintQueueSelectionMediator*>(m_pMediator);
}

bool CPrintQueueSelectionUIColleague::ShowDialog() {
  ZU_LOG_FUNCTION(u"ZuQueuePickerDlg::CPrintQueueSelectionUIColleague::ShowDialog");
  return Mediator()->ShowDialog();
}

bool CPrintQueueSelectionUIColleague::ShowNoDevicesDialog() {
  ZU_LOG_FUNCTION(u"ZuQueuePickerDlg::CPrintQueueSelectionUIColleague::ShowNoDevicesDialog");
  return Mediator()->ShowNoDevicesDialog();
}

DWORD CPrintQueueSelectionUIColleague::LaunchApp() {
  ZU_LOG_FUNCTION(u"ZuQueuePickerDlg::CPrintQueueSelectionUIColleague::LaunchApp");
  return Mediator()->LaunchApp();
}

// Answered here without asking the mediator; nothing is launched and 0 is returned.
DWORD CPrintQueueSelectionUIColleague::LaunchInstallPrinter() {
  ZU_LOG_FUNCTION(u"ZuQueuePickerDlg::CPrintQueueSelectionUIColleague::LaunchInstallPrinter");
  return 0;
}

CInstanceListData* CPrintQueueSelectionUIColleague::GetInstanceListData() {
  ZU_LOG_FUNCTION(u"ZuQueuePickerDlg::CPrintQueueSelectionUIColleague::GetInstanceListData");
  return Mediator()->GetInstanceListData();
}

DWORD CPrintQueueSelectionUIColleague::CloseNoDevicesDlg() {
  ZU_LOG_FUNCTION(u"ZuQueuePickerDlg::CPrintQueueSelectionUIColleague::CloseNoDevicesDlg");
  return Mediator()->CloseNoDevicesDlg();
}

bool CPrintQueueSelectionUIColleague::IsAnotherInstanceRunning() {
  ZU_LOG_FUNCTION(u"ZuQueuePickerDlg::CPrintQueueSelectionUIColleague::IsAnotherInstanceRunning");
  return false;
}

IStream* CPrintQueueSelectionUIColleague::GetGraphicFromResource(HMODULE hModule, LPCWSTR pszName, LPCWSTR pszType) {
  ZU_LOG_FUNCTION(u"ZuQueuePickerDlg::CPrintQueueSelectionUIColleague::GetGraphicFromResource");
  return Mediator()->GetGraphicFromResource(hModule, pszName, pszType);
}

// The mediator.

CPrintQueueSelectionMediator::~CPrintQueueSelectionMediator() {
  FreeInstances();
}

// The base class gets the pointer as it came, while the shared record stores a copy in which null
// becomes empty.
void CPrintQueueSelectionMediator::SetCommandLine(LPCWSTR pszCommandLine) {
  CMediator::SetCommandLine(pszCommandLine);
  std::lock_guard<std::mutex> guard(Record().lock);
  Record().wsCommandLine = pszCommandLine ? pszCommandLine : u"";
}

DWORD CPrintQueueSelectionMediator::Init() {
  ZU_LOG_FUNCTION(u"ZuQueuePickerDlg::CPrintQueueSelectionMediator::Init");
  const ZuUtils::CCommandLine commandLine(GetCommandLine());
  std::u16string wsDriver;
  if (commandLine.GetValue(u"printdriver", wsDriver)) m_InstanceListData.m_wsPrintDriver = wsDriver;
  // An empty driver text must stop here: AddQueue searches for it as a substring, and an empty
  // string is found in every driver name, so every queue would match.
  if (wsDriver.empty()) return zuLog.SetResult(ERROR_INVALID_PARAMETER);
  return 0;
}

DWORD CPrintQueueSelectionMediator::Deinit() {
  ZU_LOG_FUNCTION(u"ZuQueuePickerDlg::CPrintQueueSelectionMediator::Deinit");
  FreeInstances();
  return 0;
}

// The lent list is emptied before the records are deleted, so it never holds pointers to freed
// records. Clearing m_Instances afterwards makes a second call harmless, as when Deinit is
// followed by the destructor.
void CPrintQueueSelectionMediator::FreeInstances() {
  m_InstanceListData.Instances.clear();
  for (CInstanceRecord* pRecord : m_Instances) delete pRecord;
  m_Instances.clear();
}

// Each run appends to m_Instances and does not empty it first, so Deinit belongs between two runs
// of the same mediator.
DWORD CPrintQueueSelectionMediator::Main() {
  ZU_LOG_FUNCTION(u"ZuQueuePickerDlg::CPrintQueueSelectionMediator::Main");
  {
    std::lock_guard<std::mutex> guard(Record().lock);
    ++Record().nRuns;
  }
  DWORD r = 0;
  {
    ZuUtils::CProgressAggregator progress(&m_UIColleague, 1);
    // With a sole match this result is what Main returns, because only the two dialog branches
    // overwrite it. The picker can thus report a startup error and still have a selected printer.
    r = m_UIColleague.BeginStartup();
    PopulateInstanceListData(&progress);
    m_UIColleague.EndStartup();
    if (m_Instances.empty())
      r = m_UIColleague.CallUI(&m_Features, kNoDevicesDialog);
    else if (m_Instances.size() > 1)
      r = m_UIColleague.CallUI(&m_Features, kSelectionDialog);
    else
      m_wsSelectedPrinter = m_Instances.front()->wsDeviceID;
  }
  return zuLog.SetResult(r);
}

// Returns true also when there are no queues or the user stopped the listing; only failed memory
// allocation gives false. Records added before a stop or a failure remain, and Main decides on
// those.
bool CPrintQueueSelectionMediator::PopulateInstanceListData(ZuUtils::IProgress* pProgress) {
  ZU_LOG_FUNCTION(u"ZuQueuePickerDlg::CPrintQueueSelectionMediator::PopulateInstanceListData");
  try {
    std::unique_ptr<BYTE[]> buffer;
    DWORD nReturned = 0;
    if (!ListQueues(buffer, nReturned) || nReturned == 0) return true;
    const auto* pQueues = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.get());
    ZuUtils::CProgressAggregator progress(pProgress, nReturned);
    for (DWORD i = 0; i < nReturned; ++i) {
      // Asked before each queue is added, so a stop at the second of three queues leaves only the
      // first one examined.
      if (!progress.NextStep(0)) break;
      AddQueue(pQueues[i]);
    }
    return true;
  } catch (const std::bad_alloc&) {
    ZU_LOG(ZuLogging::kLogError, u"Fail memory alloc for EnumPrinters");
    return false;
  }
}

// Compares in lower case and accepts a match anywhere in the name: "fax driver x" matches "FAX
// DRIVER X (copy)". Returns false for a queue that does not match or whose port gives no device
// identifier, and the caller just moves on.
bool CPrintQueueSelectionMediator::AddQueue(const PRINTER_INFO_2W& queue) {
  const std::u16string wsDriver = Lower(queue.pDriverName);
  std::u16string wsWanted = m_InstanceListData.m_wsPrintDriver;
  ZuUtils::CStringUtils::MakeLower(wsWanted);
  if (wsDriver.find(wsWanted) == std::u16string::npos) return false;
  ZuUtils::CZuDeviceID deviceID;
  const std::u16string wsPort = queue.pPortName ? queue.pPortName : u"";
  // A port such as USB001 is handed over as "USB001:PRINTERPORT"; the identifier stored below is
  // what the object then returns, not this input.
  if (!deviceID.Set(wsPort + u":PRINTERPORT")) return false;
  auto pRecord = std::make_unique<CInstanceRecord>();
  pRecord->wsQueueName = queue.pPrinterName ? queue.pPrinterName : u"";
  pRecord->wsPrintDriver = m_InstanceListData.m_wsPrintDriver;
  pRecord->dwIOType = deviceID.m_IOType;
  pRecord->wsIOType = deviceID.GetIOTypeString();
  pRecord->wsDeviceID = deviceID.Get();
  // The smart pointer lets go only after the vector has taken the pointer. If push_back throws,
  // the record is still freed.
  m_Instances.push_back(pRecord.get());
  pRecord.release();
  return true;
}

bool CPrintQueueSelectionMediator::ShowDialog() {
  return m_Instances.size() > 1;
}

bool CPrintQueueSelectionMediator::ShowNoDevicesDialog() {
  return m_Instances.empty();
}

// Asks the library for the confirmed queue name and translates it to that queue's device
// identifier. Returns 0 even when there is no library or no match, and then the selection stays
// unchanged.
DWORD CPrintQueueSelectionMediator::LaunchApp() {
  ZU_LOG_FUNCTION(u"ZuQueuePickerDlg::CPrintQueueSelectionMediator::LaunchApp");
  auto* pUI = dynamic_cast<IQueuePickerDlgUISide*>(m_UIColleague.GetUISide());
  if (pUI == nullptr) return 0;
  // The library may fill the whole buffer: the last unit stays the terminator.
  WCHAR name[kNameCapacity] = {};
  if (pUI->GetSelectedQueueName(name, kNameCapacity) != 0) return 0;
  name[kNameCapacity - 1] = 0;
  const std::u16string wsName(name);
  for (const CInstanceRecord* pRecord : m_Instances) {
    // The comparison is exact, including case, and the first equal name wins.
    if (pRecord->wsQueueName == wsName) {
      m_wsSelectedPrinter = pRecord->wsDeviceID;
      break;
    }
  }
  return 0;
}

DWORD CPrintQueueSelectionMediator::LaunchInstallPrinter() {
  return 0;
}

// Rebuilds the lent list on each call, so asking twice does not double the entries. The pointers
// are valid only until FreeInstances runs.
CInstanceListData* CPrintQueueSelectionMediator::GetInstanceListData() {
  m_InstanceListData.Instances.assign(m_Instances.begin(), m_Instances.end());
  return &m_InstanceListData;
}

DWORD CPrintQueueSelectionMediator::CloseNoDevicesDlg() {
  if (auto* pUI = dynamic_cast<IQueuePickerDlgUISide*>(m_UIColleague.GetUISide())) pUI->CloseNoDevicesDialog();
  return 0;
}

bool CPrintQueueSelectionMediator::IsAnotherInstanceRunning() {
  return false;
}

// The caller must release the returned stream. A failed load and a missing stream both give null
// and a warning in the log.
IStream* CPrintQueueSelectionMediator::GetGraphicFromResource(HMODULE hModule, LPCWSTR pszName, LPCWSTR pszType) {
  ZU_LOG_FUNCTION(u"ZuQueuePickerDlg::CPrintQueueSelectionMediator::GetGraphicFromResource");
  IStream* pStream = nullptr;
  if (!ZuUtils::LoadResourceStream(hModule, pszName, pszType, &pStream) || pStream == nullptr) {
    ZU_LOG(ZuLogging::kLogWarning, u"Failed to get %s graphic from resource", pszName ? pszName : u"");
    return nullptr;
  }
  return pStream;
}

namespace testing {

std::u16string LastCommandLine() {
  std::lock_guard<std::mutex> guard(Record().lock);
  return Record().wsCommandLine;
}

// Counts entries into Main, whatever their outcome; a picker refused by Init adds nothing.
int RunCount() {
  std::lock_guard<std::mutex> guard(Record().lock);
  return Record().nRuns;
}

void Reset() {
  std::lock_guard<std::mutex> guard(Record().lock);
  Record().wsCommandLine.clear();
  Record().nRuns = 0;
}

}  // namespace testing

}  // namespace ZuQueuePickerDlg
