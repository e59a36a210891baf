#pragma once
// The status monitor's scripted user interface: the scripted side of sim/ui that also implements the status
// window's interface. It shows the job list (in its log, and on standard output unless turned off), keeps the
// window open in the monitor's final call until the monitor or the script closes it, or until, with the script's
// steps over, every job in the list is final and nothing changed for a while, and offers the script the
// monitor's operations as entries (StatusUIEntries.cpp).
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "printpath/DovecastStatus/DovecastStatusEXESide.h"
#include "sim/ui/ScriptedUISide.h"

namespace zu::sim::ui {

class StatusUISide : public ScriptedUISide, public ZuDovecastStatus::IDovecastStatusUISide {
 public:
  StatusUISide(ZuBusinessLogic::IEXESide* pEXESide, Script script, const std::string& logPath);

  DWORD Call(const ZuBusinessLogic::IUIFeatures* pFeatures, DWORD dwId, va_list args) override;
  DWORD Invoke() override;
  void OnStatusEvent(INT nCode, va_list args) override;

  ZuDovecastStatus::IDovecastStatusEXESide* StatusEXESide() const { return m_pStatus; }
  // Ends the window's wait.
  void Close();
  void SetConsole(bool bOn) { m_bConsole = bOn; }
  // Until the shown list has the recipient (with the status, when given); false after 30 s.
  bool WaitForEntry(DWORD dwJob, DWORD dwIndex, long long status);

  struct Shown {
    DWORD job, index, status;
  };

 private:
  void ShowList();
  void Show(const std::string& line);
  // The list shows recipients and every one has its outcome; under m_viewLock.
  bool AllFinished() const;

  ZuDovecastStatus::IDovecastStatusEXESide* m_pStatus;
  bool m_bConsole = true;
  std::mutex m_viewLock;
  std::condition_variable m_viewChanged;
  std::vector<Shown> m_shown;
  std::string m_lastView;
  std::chrono::steady_clock::time_point m_lastChange;  // of the shown list, or the final call's start
  bool m_bClosed = false;
};

// The English text of the window's string table, empty for an id it does not have.
std::u16string StatusUIText(UINT uId);

}  // namespace zu::sim::ui
