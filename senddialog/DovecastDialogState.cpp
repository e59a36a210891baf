/*
 * Sets up the send dialog's state: the constructor enters the three page flags as false, Init
 * stores the language, and IsPageInitialized reads a flag back from the public map.
 */
#include "senddialog/DovecastDialogState.h"

#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuDovecastBusinessLogicLib {

CDovecastDialogState::CDovecastDialogState()
    : m_mapPageInitialized{{kMainPageFlag, false}, {kRecipientsPageFlag, false}, {kCoverPageFlag, false}} {}

void CDovecastDialogState::Init(LANGID wLanguageID) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDovecastBusinessLogicLib::CDovecastDialogState::Init", u"language = %u", wLanguageID);
  m_wLanguageID = wLanguageID;
}

void CDovecastDialogState::LoadScanSettings() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogState::LoadScanSettings");
}

void CDovecastDialogState::SaveScanSettings() {
  ZU_LOG_FUNCTION(u"ZuDovecastBusinessLogicLib::CDovecastDialogState::SaveScanSettings");
}

void CDovecastDialogState::CleanupJobFiles(std::u16string wsRenderDir) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDovecastBusinessLogicLib::CDovecastDialogState::CleanupJobFiles", u"folder = %s",
                       wsRenderDir.c_str());
}

bool CDovecastDialogState::IsPageInitialized(INT nPage) const {
  // The lookup uses find because operator[] would insert a missing page and cannot be called in a
  // const method; an unknown page such as 7 therefore reads as not initialised.
  const auto it = m_mapPageInitialized.find(nPage);
  return it != m_mapPageInitialized.end() && it->second;
}

}  // namespace ZuDovecastBusinessLogicLib
