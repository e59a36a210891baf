#include "sim/ui/DovecastStatusUI/StatusUISide.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace zu::sim::ui {
namespace {

using ZuDovecastStatus::FaxJobListEntry;

constexpr std::chrono::seconds kWaitLimit{30};
// How long a window whose jobs are all final stays with nothing changing, unless the environment says.
constexpr long kDefaultIdleSeconds = 10;
constexpr const char kIdleVariable[] = "ZU_STATUS_UI_IDLE_SECONDS";
constexpr long kMaxIdleSeconds = 86400;

std::chrono::seconds IdleTime() {
  const char* text = std::getenv(kIdleVariable);
  if (text == nullptr || *text == 0) return std::chrono::seconds(kDefaultIdleSeconds);
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*end != 0 || value < 0 || value > kMaxIdleSeconds) return std::chrono::seconds(kDefaultIdleSeconds);
  return std::chrono::seconds(value);
}

// Nothing more happens to these recipients: sent, failed, cancelled, or ended by the device's answer.
bool IsFinished(DWORD dwStatus) {
  return dwStatus == 6 || dwStatus == 9 || dwStatus == 10 || dwStatus == 14 || dwStatus == 15;
}

struct Text {
  UINT uId;
  const char16_t* pszText;
};

// The window's own table: the texts the monitor leaves to its user interface.
constexpr Text kTexts[] = {
    {3001, u"Spooling..."},
    {3002, u"Processing..."},
    {3003, u"Sending..."},
    {3004, u"Dialing..."},
    {3005, u"Connecting..."},
    {3006, u"Sent"},
    {3007, u"%s - %d attempt(s) remaining..."},
    {3008, u"Failed - %s"},
    {3009, u"Cancelled"},
    {3010, u"Line busy"},
    {3011, u"No answer"},
    {3012, u"No dial tone"},
    {3013, u"Printer busy"},
    {3014, u"Printer not connected"},
    {3015, u"Recipient cannot accept color faxes"},
    {3016, u" (Cancelling...)"},
    {3017, u"Recipient connection lost"},
    {3101, u"There are unsent faxes.  They will be cancelled if you exit.  Do you want to exit?"},
    {3301, u"%d of %d"},
    {3302, u"%d"},
    {3305,
     u"This job was sucessfully posted to the printer and is in the process of being sent. To cancel it go to the "
     u"printers front panel and select \"Fax Jobs Status\" under Fax\\Fax Menu\\Send Options."},
};

UINT StatusTextId(DWORD dwStatus) {
  switch (dwStatus) {
    case 0: case 1: return 3001;
    case 3: return 3003;
    case 4: return 3004;
    case 5: return 3005;
    case 6: return 3006;
    case 8: return 3007;
    case 9: return 3008;
    case 10: return 3009;
    case 11: case 12: return 3014;
    case 13: return 3013;
    case 14: return 3011;
    case 15: return 3010;
    default: return 3002;
  }
}

UINT ReasonTextId(DWORD dwReason) {
  switch (dwReason) {
    case 1: return 3010;
    case 2: return 3011;
    case 3: return 3012;
    case 4: return 3015;
    case 7: case 8: return 3014;
    case 13: return 3013;
    default: return 3017;
  }
}

}  // namespace

std::u16string StatusUIText(UINT uId) {
  for (const Text& t : kTexts)
    if (t.uId == uId) return t.pszText;
  return u"";
}

StatusUISide::StatusUISide(ZuBusinessLogic::IEXESide* pEXESide, Script script, const std::string& logPath)
    : ScriptedUISide(pEXESide, std::move(script), logPath),
      m_pStatus(dynamic_cast<ZuDovecastStatus::IDovecastStatusEXESide*>(pEXESide)) {
  if (!m_pStatus) Log().Write("status error: the EXE side has no status interface");
}

DWORD StatusUISide::Call(const ZuBusinessLogic::IUIFeatures* pFeatures, DWORD dwId, va_list args) {
  const DWORD dwResult = ScriptedUISide::Call(pFeatures, dwId, args);
  if (dwId != ZuDovecastStatus::kStatusCallNormal && dwId != ZuDovecastStatus::kStatusCallWithFlag) return dwResult;
  // The script's steps for this call are what the person at the screen did; once they are over, nobody is
  // left to close the window, so it closes itself when every job is over and nothing has changed for a while.
  // A list that never shows an entry (no job came) counts as over once a wait's limit has passed as well.
  const auto idle = IdleTime();
  std::unique_lock<std::mutex> guard(m_viewLock);
  m_lastChange = std::chrono::steady_clock::now();
  const auto emptyDeadline = m_lastChange + kWaitLimit + idle;
  bool bIdle = false;
  while (!m_bClosed) {
    const auto deadline = m_shown.empty() ? emptyDeadline : m_lastChange + idle;
    const bool bOver = m_shown.empty() || AllFinished();
    if (bOver && std::chrono::steady_clock::now() >= deadline) {
      // As the user closing it would, without the question: a job that came in since the list was last shown
      // keeps the window (and the monitor) on.
      guard.unlock();
      const bool bDone = !m_pStatus || m_pStatus->Shutdown(false);
      guard.lock();
      if (bDone) {
        bIdle = true;
        break;
      }
      m_lastChange = std::chrono::steady_clock::now();
      continue;
    }
    m_viewChanged.wait_until(guard, bOver ? deadline : std::chrono::steady_clock::now() + kWaitLimit);
  }
  guard.unlock();
  if (bIdle) Log().Write("Window idle");
  Log().Write("Window closed");
  return dwResult;
}

bool StatusUISide::AllFinished() const {
  if (m_shown.empty()) return false;
  for (const Shown& s : m_shown)
    if (!IsFinished(s.status)) return false;
  return true;
}

DWORD StatusUISide::Invoke() {
  Log().Write("Invoke");
  return 0;
}

void StatusUISide::Close() {
  {
    std::lock_guard<std::mutex> guard(m_viewLock);
    m_bClosed = true;
  }
  m_viewChanged.notify_all();
}

void StatusUISide::Show(const std::string& line) {
  Log().Write(line);
  if (m_bConsole) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
  }
}

void StatusUISide::OnStatusEvent(INT nCode, va_list args) {
  switch (nCode) {
    case ZuDovecastStatus::kStatusEventListChanged:
      ShowList();
      break;
    case ZuDovecastStatus::kStatusEventMessage: {
      const UINT uId = static_cast<UINT>(va_arg(args, int));
      Show("Message " + std::to_string(uId) + " " + Quote(Utf8(StatusUIText(uId))));
      break;
    }
    case ZuDovecastStatus::kStatusEventClose:
      Show("Status close");
      Close();
      break;
    case ZuDovecastStatus::kStatusEventBalloon:
      if (m_pStatus) {
        const std::string text = Utf8(m_pStatus->GetBalloonText());
        const DWORD dwTick = m_pStatus->AcknowledgeBalloon();
        Show("Balloon " + Quote(text) + " tick=" + std::to_string(dwTick));
      }
      break;
    default:
      Show("Status event " + std::to_string(nCode));
  }
}

// Runs on the monitor's worker, between two updates of the list: the only time the list is read.
void StatusUISide::ShowList() {
  if (!m_pStatus) return;
  const std::u16string wsSuffix = StatusUIText(3016);
  for (const FaxJobListEntry& e : m_pStatus->GetFaxJobList()) {
    m_pStatus->FormatStatus(e, StatusUIText(StatusTextId(e.m_dwStatus)), StatusUIText(ReasonTextId(e.m_dwReason)),
                            wsSuffix);
    m_pStatus->FormatPageNumber(e, StatusUIText(e.m_dwStatus == 3 ? 3301 : 3302));
  }
  std::string view = "List " + Quote(Utf8(m_pStatus->GetDisplayName())) + " " +
                     std::to_string(m_pStatus->GetFaxJobList().size()) + " entries";
  std::vector<Shown> shown;
  for (const FaxJobListEntry& e : m_pStatus->GetFaxJobList()) {
    view += "\nEntry " + std::to_string(e.m_dwPosition) + " job=" + std::to_string(e.m_dwJobId) +
            " recipient=" + std::to_string(e.m_dwRecipientIndex) + " name=" + Quote(Utf8(e.m_wsDisplayName)) +
            " number=" + Quote(Utf8(e.m_wsFaxNumber)) + " document=" + Quote(Utf8(e.m_wsDocumentName)) +
            " status=" + Quote(Utf8(e.m_wsStatusText)) + " pages=" + Quote(Utf8(e.m_wsPageText)) +
            (e.m_bSelected ? " selected" : "");
    shown.push_back({e.m_dwJobId, e.m_dwRecipientIndex, e.m_dwStatus});
  }
  {
    std::lock_guard<std::mutex> guard(m_viewLock);
    m_shown = std::move(shown);
    if (view == m_lastView) return;
    m_lastView = view;
    m_lastChange = std::chrono::steady_clock::now();
  }
  m_viewChanged.notify_all();
  Show(view);
}

bool StatusUISide::WaitForEntry(DWORD dwJob, DWORD dwIndex, long long status) {
  std::unique_lock<std::mutex> guard(m_viewLock);
  return m_viewChanged.wait_for(guard, kWaitLimit, [&] {
    for (const Shown& s : m_shown)
      if (s.job == dwJob && s.index == dwIndex && (status < 0 || s.status == status)) return true;
    return false;
  });
}

}  // namespace zu::sim::ui
