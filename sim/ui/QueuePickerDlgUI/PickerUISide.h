#pragma once
// The print-queue picker's scripted user interface: the scripted side of sim/ui that is also the picker's own
// front-end interface. The queue name it hands over when asked (slot 0) is the one the script last gave to
// "exe LaunchApp NAME"; closing the no-devices dialog (slot 3) is logged.
#include <mutex>
#include <string>

#include "senddialog/queuepicker/QueuePickerDlgEXESide.h"
#include "sim/ui/ScriptedUISide.h"

namespace zu::sim::ui {

class PickerUISide : public ScriptedUISide, public ZuQueuePickerDlg::IQueuePickerDlgUISide {
 public:
  PickerUISide(ZuBusinessLogic::IEXESide* pEXESide, Script script, const std::string& logPath);

  DWORD GetSelectedQueueName(WCHAR* pszBuffer, DWORD cchBuffer) override;
  void Reserved1() override {}
  void Reserved2() override {}
  void CloseNoDevicesDialog() override;

  ZuQueuePickerDlg::IQueuePickerDlgEXESide* PickerEXESide() const { return m_pPicker; }
  void SetChosenName(const std::u16string& wsName);

 private:
  ZuQueuePickerDlg::IQueuePickerDlgEXESide* m_pPicker;
  std::mutex m_lock;
  std::u16string m_wsChosen;
};

}  // namespace zu::sim::ui
