/*
 * Neither command does work of its own: Execute asks the base class for the dialog's colleague and
 * forwards to the one method that carries out the change. When Colleague() gives null, the command
 * ends without effect or error.
 */
#include "senddialog/speeddials/SpeedDialCommands.h"

#include "foundation/logging/Logging.h"
#include "senddialog/frame/DovecastDialogUIColleague.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuDovecastBusinessLogicLib {

void CAddEditSpeedDialEntryCommand::Execute() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CAddEditSpeedDialEntryCommand::Execute");
  if (CDovecastDialogUIColleague* pColleague = Colleague()) pColleague->Add_Save_Speed_Dial_Entry();
}

void CRemoveSpeedDialEntryCommand::Execute() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CRemoveSpeedDialEntryCommand::Execute");
  if (CDovecastDialogUIColleague* pColleague = Colleague()) pColleague->Remove_Speed_Dial_Entries();
}

}  // namespace ZuDovecastBusinessLogicLib
