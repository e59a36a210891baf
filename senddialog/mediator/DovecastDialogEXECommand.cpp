/*
 * Carries a page's request back to the dialog. A command keeps its colleague as a base-class
 * target and casts it down again only when it runs, so a scan whose target is no send-dialog
 * colleague does nothing.
 */
#include "senddialog/mediator/DovecastDialogEXECommand.h"

#include "foundation/logging/Logging.h"
#include "senddialog/frame/DovecastDialogUIColleague.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuDovecastBusinessLogicLib {
namespace {

ZuBusinessLogic::CUIColleague* Base(CDovecastDialogUIColleague* pColleague) {
  return pColleague;
}

}  // namespace

// The same colleague serves as the command's target and its invoker.
CDovecastDialogEXECommand::CDovecastDialogEXECommand(CDovecastDialogUIColleague* pColleague)
    : CCommand(Base(pColleague), static_cast<ZuBusinessLogic::CCommandInvoker*>(Base(pColleague))),
      m_pTarget(Base(pColleague)) {}

CDovecastDialogUIColleague* CDovecastDialogEXECommand::Colleague() const {
  return dynamic_cast<CDovecastDialogUIColleague*>(m_pTarget);
}

void CFaxScanDocumentsCommand::Execute() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CFaxScanDocumentsCommand::Execute");
  if (CDovecastDialogUIColleague* pColleague = Colleague()) pColleague->AcquireImages();
}

}  // namespace ZuDovecastBusinessLogicLib
