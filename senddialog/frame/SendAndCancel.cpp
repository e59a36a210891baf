// The user's decision written into the job settings record: the recipients, pages and recent recipients when the
// fax is sent, the cancel marks and the removal of the job's files when it is not.
#include <vector>

#include "foundation/logging/Logging.h"
#include "platform/kernel/Locale.h"
#include "platform/kernel/Time.h"
#include "senddialog/mediator/DovecastDialogMediator.h"

// Writes the user's decision into a copy of the dialog state's settings and hands that copy to
// RecordSettingsInfo. Sending fills in recipients, creation tick, status and page files;
// cancelling sets the cancel mark and then cleans up the render folder. Both paths set
// m_bJobDecided once the record has been handed over.
ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuDovecastBusinessLogicLib {

namespace {

constexpr int kFormatBuffer = 260;

// The user's short date, a space and the user's time in 24-hour form.
std::u16string SendTimeStamp(const SYSTEMTIME& st) {
  WCHAR szDate[kFormatBuffer] = {};
  WCHAR szTime[kFormatBuffer] = {};
  // The buffers start zeroed, so a call that fails without writing leaves an empty part, and the
  // stamp is still built from the other one.
  if (GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, szDate, kFormatBuffer) == 0)
    ZU_LOG_MODULE(ZuLogging::kLogError, u"GetDateFormatW failed, error %u", GetLastError());
  if (GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_FORCE24HOURFORMAT, &st, nullptr, szTime, kFormatBuffer) == 0)
    ZU_LOG_MODULE(ZuLogging::kLogError, u"GetTimeFormatW failed, error %u", GetLastError());
  return std::u16string(szDate) + u" " + szTime;
}

}  // namespace

void CDovecastDialogUIColleague::PopulateSettingsInfo() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::PopulateSettingsInfo");
  CDovecastDialogState& state = State();
  SYSTEMTIME now{};
  GetLocalTime(&now);
  CDovecastSettingsInfo settings;
  settings = state.m_Settings;
  // Taken once, before the loop, so that all recipients of this send carry the same stamp.
  const std::u16string wsTimeStamp = SendTimeStamp(now);

  const CFaxContactList selected = state.m_SelectedRecipientList;
  CFaxContactList recent = state.m_RecentFaxList;
  for (const CFaxContact& recipient : selected.m_Contacts) {
    CFaxContact entry = recipient;
    entry.FormatDisplayName();
    entry.m_wsTimeStamp = wsTimeStamp;
    recent.AddRecentFaxContact(entry);
  }
  recent.SaveRecentFaxContacts();

  // The recent list is offered every selected contact, the job only those with a valid number:
  // with three selected and one invalid, two reach the job.
  std::vector<CFaxContact> recipients;
  for (const CFaxContact& recipient : selected.m_Contacts)
    if (recipient.HasValidFaxNumber()) recipients.push_back(recipient);
  settings.InitializeRecipients(recipients);
  settings.m_dwCreationTick = GetTickCount();
  settings.SetAllStatus(kStatusQueued);

  // An empty list leaves the files already named in the settings alone. A filled one replaces them
  // and is then cleared in the state.
  if (!state.m_vScanFiles.empty()) {
    settings.m_vScannedFiles = state.m_vScanFiles;
    state.m_vScanFiles.clear();
  }
  if (!state.m_vCoverPageFiles.empty()) {
    settings.m_vCoverPageFiles = state.m_vCoverPageFiles;
    state.m_vCoverPageFiles.clear();
  }
  RecordSettingsInfo(settings);
  m_bJobDecided = true;
}

void CDovecastDialogUIColleague::SetCancelJob() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogUIColleague::SetCancelJob");
  CDovecastDialogState& state = State();
  CDovecastSettingsInfo settings;
  settings = state.m_Settings;
  settings.SetJobCancel(1);
  RecordSettingsInfo(settings);
  m_bJobDecided = true;
  // Comes after the cancel mark is recorded, so the files go only once the record says the job is
  // cancelled.
  state.CleanupJobFiles(state.m_wsRenderDir);
}

}  // namespace ZuDovecastBusinessLogicLib
