#pragma once
// The send dialog's commands: work that a page hands to the mediator's command thread, run against the UI
// colleague that queued it.
#include "foundation/businesslogic/Command.h"
#include "foundation/businesslogic/CommandReceiver.h"

namespace ZuDovecastBusinessLogicLib {

class CDovecastDialogUIColleague;

class CDovecastDialogEXECommand : public ZuBusinessLogic::CCommand {
 public:
  explicit CDovecastDialogEXECommand(CDovecastDialogUIColleague* pColleague);

 protected:
  // The colleague, by a checked cast of the target; null when the target is no colleague.
  CDovecastDialogUIColleague* Colleague() const;

  ZuBusinessLogic::CCommandReceiver* m_pTarget;
};

// Runs the queued scan (AcquireImages).
class CFaxScanDocumentsCommand : public CDovecastDialogEXECommand {
 public:
  using CDovecastDialogEXECommand::CDovecastDialogEXECommand;
  void Execute() override;
};

}  // namespace ZuDovecastBusinessLogicLib
