#pragma once
// The print-queue picker's mediator as the launcher drives it. The picker's own pages come with their piece;
// until then the mediator keeps its command line and answers the selection that tests set.
#include <string>

#include "foundation/businesslogic/BusinessLogicFactory.h"
#include "foundation/businesslogic/MediatorTemplate.h"
#include "foundation/businesslogic/UIColleague.h"

namespace ZuQueuePickerDlg {

class CPrintQueueSelectionUIColleague : public ZuBusinessLogic::CUIColleague {
 public:
  explicit CPrintQueueSelectionUIColleague(ZuBusinessLogic::CMediator* pMediator) : CUIColleague(pMediator) {}
};

class CPrintQueueSelectionMediator
    : public ZuBusinessLogic::CMediatorTemplate<CPrintQueueSelectionUIColleague, CPrintQueueSelectionMediator> {
 public:
  DWORD Init() override;
  DWORD Deinit() override;
  using CMediator::Main;
  DWORD Main() override;
  void SetCommandLine(LPCWSTR pszCommandLine) override;

  // The identifier of the chosen device; E_FAIL when none was chosen.
  HRESULT GetSelectedDeviceID(std::u16string& wsDeviceID);
};

class CPrintQueueSelectionBusinessLogicFactory
    : public ZuBusinessLogic::CBusinessLogicFactory<CPrintQueueSelectionMediator> {
 public:
  ~CPrintQueueSelectionBusinessLogicFactory() override = default;
};

namespace testing {

// What the picker answers from now on (empty: no selection).
void SetSelection(const std::u16string& wsDeviceID);
// The command line the last picker was given, and how many pickers ran since the last reset.
std::u16string LastCommandLine();
int RunCount();
void Reset();

}  // namespace testing

}  // namespace ZuQueuePickerDlg
