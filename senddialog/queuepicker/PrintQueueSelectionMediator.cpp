#include "senddialog/queuepicker/PrintQueueSelectionMediator.h"

#include <mutex>

#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::QueuePickerDlgLib);

namespace ZuQueuePickerDlg {
namespace {

struct PickerRecord {
  std::mutex lock;
  std::u16string wsSelection;
  std::u16string wsCommandLine;
  int nRuns = 0;
};

PickerRecord& Record() {
  static PickerRecord record;
  return record;
}

}  // namespace

DWORD CPrintQueueSelectionMediator::Init() {
  ZU_LOG_FUNCTION(u"ZuQueuePickerDlg::CPrintQueueSelectionMediator::Init");
  return 0;
}

DWORD CPrintQueueSelectionMediator::Deinit() {
  ZU_LOG_FUNCTION(u"ZuQueuePickerDlg::CPrintQueueSelectionMediator::Deinit");
  return 0;
}

void CPrintQueueSelectionMediator::SetCommandLine(LPCWSTR pszCommandLine) {
  CMediator::SetCommandLine(pszCommandLine);
  std::lock_guard<std::mutex> guard(Record().lock);
  Record().wsCommandLine = pszCommandLine ? pszCommandLine : u"";
}

DWORD CPrintQueueSelectionMediator::Main() {
  ZU_LOG_FUNCTION(u"ZuQueuePickerDlg::CPrintQueueSelectionMediator::Main");
  std::lock_guard<std::mutex> guard(Record().lock);
  ++Record().nRuns;
  return 0;
}

HRESULT CPrintQueueSelectionMediator::GetSelectedDeviceID(std::u16string& wsDeviceID) {
  std::lock_guard<std::mutex> guard(Record().lock);
  wsDeviceID = Record().wsSelection;
  return wsDeviceID.empty() ? E_FAIL : S_OK;
}

namespace testing {

void SetSelection(const std::u16string& wsDeviceID) {
  std::lock_guard<std::mutex> guard(Record().lock);
  Record().wsSelection = wsDeviceID;
}

std::u16string LastCommandLine() {
  std::lock_guard<std::mutex> guard(Record().lock);
  return Record().wsCommandLine;
}

int RunCount() {
  std::lock_guard<std::mutex> guard(Record().lock);
  return Record().nRuns;
}

void Reset() {
  std::lock_guard<std::mutex> guard(Record().lock);
  Record().wsSelection.clear();
  Record().wsCommandLine.clear();
  Record().nRuns = 0;
}

}  // namespace testing

}  // namespace ZuQueuePickerDlg
