/*
 * Connects a script to the send dialog's EXE side in both directions. Calls and raised actions
 * coming from the EXE side become script events whose answers go back to it, and actions from the
 * script are passed to the EXE side one at a time. Raising the render action also draws the cover
 * page from the current page's controls. The dialog, credentials and queue state is shared under
 * m_stateLock, which is released before each call into the script or the EXE side, since those
 * calls can come back into methods that take it.
 */
#include "sim/ui/DovecastDialogUI/DialogUISide.h"

#include "sim/ui/DovecastDialogUI/CoverPageRenderer.h"
#include "sim/ui/Entries.h"

namespace zu::sim::ui {

namespace {

constexpr DWORD kDialogSend = 1;
constexpr DWORD kDialogCredentials = 5;
constexpr DWORD kActionSent = 112;
constexpr DWORD kActionCancelled = 111;
constexpr DWORD kActionRenderCoverPage = 76;

// Runs during static initialisation, before any side is created.
const bool g_registered = RegisterSideFactory(
    [](ZuBusinessLogic::IEXESide* pEXESide, Script script, const std::string& logPath) -> std::unique_ptr<ScriptedUISide> {
      return std::make_unique<DialogUISide>(pEXESide, std::move(script), logPath);
    });

}  // namespace

// The cast leaves m_pDialog null when the EXE side is not a send-dialog one. HandleAction checks
// for that before RunAction uses the pointer.
DialogUISide::DialogUISide(ZuBusinessLogic::IEXESide* pEXESide, Script script, const std::string& logPath)
    : ScriptedUISide(pEXESide, std::move(script), logPath),
      m_pDialog(dynamic_cast<ZuDovecastBusinessLogicLib::IDovecastDialogEXESide*>(pEXESide)) {
  (void)g_registered;
  Session().SetDefaultFrontEnd(this);
}

DWORD DialogUISide::Call(const ZuBusinessLogic::IUIFeatures* pFeatures, DWORD dwId, va_list args) {
  if (dwId == kDialogCredentials) {
    {
      std::lock_guard<std::mutex> guard(m_stateLock);
      // Forgets the result of an earlier prompt, so that only a test made during this one counts.
      m_nCredentialsAccepted = -1;
    }
    const DWORD dwAnswer = ScriptedUISide::Call(pFeatures, dwId, args);
    std::lock_guard<std::mutex> guard(m_stateLock);
    // Accepted credentials override the script's answer with 0; rejected or untested ones leave it
    // as it is.
    return m_nCredentialsAccepted == 1 ? 0 : dwAnswer;
  }
  if (dwId != kDialogSend) return ScriptedUISide::Call(pFeatures, dwId, args);
  {
    std::lock_guard<std::mutex> guard(m_stateLock);
    m_bDialogOpen = true;
    m_bDialogClosed = false;
  }
  const DWORD dwAnswer = ScriptedUISide::Call(pFeatures, dwId, args);
  std::lock_guard<std::mutex> guard(m_stateLock);
  // m_bDialogClosed is left as it stands until the next send dialog opens, so HandleAction can
  // still see it when it works through deferred actions.
  m_bDialogOpen = false;
  return dwAnswer;
}

bool DialogUISide::SkipSteps(const Event& event) {
  if (event.op != Op::Call) return false;
  const auto it = event.fields.find("id");
  std::lock_guard<std::mutex> guard(m_stateLock);
  return it != event.fields.end() && it->second == kDialogSend && m_bDialogClosed;
}

void DialogUISide::SetActionId(DWORD dwId) {
  std::lock_guard<std::mutex> guard(m_stateLock);
  m_bHasId = true;
  m_dwId = dwId;
}

// Common path of Action and ActionEx: builds the event and log line, updates the dialog state,
// then asks the script. With no answer the result is 0.
DWORD DialogUISide::Raised(const char* pszName, DWORD dwAction, va_list args) {
  Event event{Op::Action, {{"action", dwAction}}};
  std::string line = std::string(pszName) + " " + std::to_string(dwAction);
  bool bHadId = false;
  {
    std::lock_guard<std::mutex> guard(m_stateLock);
    // An id is for the next action only.
    if (m_bHasId) {
      event.fields["id"] = m_dwId;
      line += " id " + std::to_string(m_dwId);
      bHadId = true;
    }
    m_bHasId = false;
    // 112 closes the dialog with or without an id; 111 closes it only without one. The flag is set
    // before Receive, so it already holds while the script reacts.
    if (m_bDialogOpen && (dwAction == kActionSent || (dwAction == kActionCancelled && !bHadId)))
      m_bDialogClosed = true;
  }
  va_list copy;
  // FormatArgs reads through args, so RenderCoverPage needs its own copy to read the first
  // argument again.
  va_copy(copy, args);
  line += FormatArgs(event, args);
  const Answer* answer = Receive(event, line);
  if (dwAction == kActionRenderCoverPage) RenderCoverPage(copy, answer && answer->value != 0);
  va_end(copy);
  return answer ? static_cast<DWORD>(answer->value) : 0;
}

// The render items are those of the page the EXE side works on: another page's would be an earlier request's.
std::u16string DialogUISide::RenderItem(int id) {
  // A missing control or data holder gives empty text, not an error.
  ScriptedControl* pControl = FindControl(m_nPage, id);
  std::u16string text;
  if (pControl && pControl->GetDataHolder()) pControl->GetDataHolder()->GetValue(text, 0);
  return text;
}

void DialogUISide::RenderCoverPage(va_list args, bool bSkip) {
  CoverPageRequest request;
  // The first argument of the action must be a pointer to the field values; it may be null.
  request.fields = static_cast<const ZuDovecastBusinessLogicLib::CoverPageFieldValues*>(va_arg(args, void*));
  const std::u16string type = RenderItem(28110);
  request.path = RenderItem(28107);
  request.logo = RenderItem(28111);
  const std::u16string final = RenderItem(28109);
  const std::u16string thumbnail = RenderItem(28108);
  request.thumbnail = thumbnail == u"Yes";
  try {
    // std::stoi throws for text that does not start with a number or is out of range. The -1 then
    // draws the default style without sender rows.
    request.type = std::stoi(Utf8(type));
  } catch (...) {
    request.type = -1;
  }
  std::string line = "Render type=" + Quote(Utf8(type)) + " path=" + Quote(Utf8(request.path)) +
                     " final=" + Quote(Utf8(final)) + " thumbnail=" + Quote(Utf8(thumbnail)) +
                     " logo=" + Quote(Utf8(request.logo)) + " :";
  if (request.fields)
    for (const auto& [id, text] : *request.fields) line += " " + std::to_string(id) + "=" + Quote(Utf8(text));
  std::string error;
  if (bSkip)
    line += " -> skipped";
  else if (DrawCoverPage(request, error))
    line += " -> written";
  else
    line += " -> failed: " + error;
  Log().Write(line);
}

DWORD DialogUISide::Action(DWORD dwAction, va_list args) { return Raised("Action", dwAction, args); }

DWORD DialogUISide::ActionEx(DWORD dwAction, va_list args) { return Raised("ActionEx", dwAction, args); }

void DialogUISide::RunAction(DWORD dwAction, DWORD dwPage) {
  {
    std::lock_guard<std::mutex> guard(m_stateLock);
    ++m_nDepth;
  }
  // Set before the call, because a render action raised during it looks up its controls on this
  // page.
  m_nPage = static_cast<int>(dwPage);
  const DWORD dwResult = m_pDialog->HandleAction(dwAction, dwPage, &Session());
  {
    std::lock_guard<std::mutex> guard(m_stateLock);
    --m_nDepth;
  }
  Log().Write("exe HandleAction " + std::to_string(dwAction) + " " + std::to_string(dwPage) + " -> " +
              std::to_string(dwResult));
}

void DialogUISide::HandleAction(DWORD dwAction, DWORD dwPage) {
  if (!m_pDialog) {
    Log().Write("exe HandleAction: no send-dialog EXE side");
    return;
  }
  {
    std::lock_guard<std::mutex> guard(m_stateLock);
    // An action is still running, so this one is queued and left to the loop of the outer call.
    if (m_nDepth > 0) {
      m_Deferred.emplace_back(dwAction, dwPage);
      return;
    }
  }
  RunAction(dwAction, dwPage);
  // The queue is read afresh each time because a running action may add to it. If 5 defers 6 and
  // 7, and 6 defers 8, they run as 5, 6, 7, 8. Once the dialog has closed, the remaining ones are
  // logged and dropped.
  for (;;) {
    std::pair<DWORD, DWORD> next;
    bool bClosed = false;
    {
      std::lock_guard<std::mutex> guard(m_stateLock);
      if (m_Deferred.empty()) break;
      next = m_Deferred.front();
      m_Deferred.pop_front();
      bClosed = m_bDialogClosed;
    }
    if (bClosed)
      Log().Write("skipped exe HandleAction " + std::to_string(next.first) + " " + std::to_string(next.second));
    else
      RunAction(next.first, next.second);
  }
}

}  // namespace zu::sim::ui
