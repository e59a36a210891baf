/*
 * Makes the scripted UI act as the queue picker's front end. A static initialiser registers a
 * factory that builds a PickerUISide; SetChosenName then stores a queue name, which
 * GetSelectedQueueName hands out under the same lock.
 */
#include "sim/ui/QueuePickerDlgUI/PickerUISide.h"

#include "sim/ui/Entries.h"

namespace zu::sim::ui {
namespace {

const bool g_registered = RegisterSideFactory([](ZuBusinessLogic::IEXESide* pEXESide, Script script,
                                                 const std::string& logPath) -> std::unique_ptr<ScriptedUISide> {
  return std::make_unique<PickerUISide>(pEXESide, std::move(script), logPath);
});

}  // namespace

PickerUISide::PickerUISide(ZuBusinessLogic::IEXESide* pEXESide, Script script, const std::string& logPath)
    : ScriptedUISide(pEXESide, std::move(script), logPath),
      m_pPicker(dynamic_cast<ZuQueuePickerDlg::IQueuePickerDlgEXESide*>(pEXESide)) {
  (void)g_registered;
}

void PickerUISide::SetChosenName(const std::u16string& wsName) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_wsChosen = wsName;
}

DWORD PickerUISide::GetSelectedQueueName(WCHAR* pszBuffer, DWORD cchBuffer) {
  std::u16string wsName;
  {
    // Only the copy needs the lock; logging and filling the buffer work on the local string.
    std::lock_guard<std::mutex> guard(m_lock);
    wsName = m_wsChosen;
  }
  Log().Write("GetSelectedQueueName " + std::to_string(cchBuffer) + " -> " + Quote(Utf8(wsName)));
  if (pszBuffer == nullptr || cchBuffer == 0) return 1;
  // One place is kept for the terminator: with room for 5, a name of 7 characters is cut to 4, and
  // the result is still 0.
  const size_t n = wsName.size() < cchBuffer - 1 ? wsName.size() : cchBuffer - 1;
  wsName.copy(pszBuffer, n);
  pszBuffer[n] = 0;
  return 0;
}

void PickerUISide::CloseNoDevicesDialog() {
  Log().Write("CloseNoDevicesDialog");
}

}  // namespace zu::sim::ui
