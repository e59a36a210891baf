#pragma once
// The speed-dial changes that the recipients page hands to the mediator's command thread.
#include "senddialog/mediator/DovecastDialogEXECommand.h"

namespace ZuDovecastBusinessLogicLib {

// Adds the typed entry to the device's speed dials, or saves the one being edited (Add_Save_Speed_Dial_Entry).
class CAddEditSpeedDialEntryCommand : public CDovecastDialogEXECommand {
 public:
  using CDovecastDialogEXECommand::CDovecastDialogEXECommand;
  void Execute() override;
};

// Deletes the speed dials whose removal was confirmed (Remove_Speed_Dial_Entries).
class CRemoveSpeedDialEntryCommand : public CDovecastDialogEXECommand {
 public:
  using CDovecastDialogEXECommand::CDovecastDialogEXECommand;
  void Execute() override;
};

}  // namespace ZuDovecastBusinessLogicLib
