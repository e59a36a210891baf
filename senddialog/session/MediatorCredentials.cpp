// The device's administrator credentials: the prompt before a change of the speed dials. The password is kept in memory only: it is handed to the fax service and never traced.
#include "datamodel/productinfo/ProductInfo.h"
#include "foundation/logging/Logging.h"
#include "senddialog/frame/DialogIds.h"
#include "senddialog/mediator/DovecastDialogMediator.h"
#include "senddialog/session/NullProgress.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuDovecastBusinessLogicLib {
namespace {

constexpr DWORD kAnswerCredentialsAccepted = 0;
constexpr DWORD kAnswerCredentialsCancel = 5;
constexpr DWORD kAnswerNoFrontEnd = 487;

}  // namespace

// An answer of 487 (no front end) or a negative one ends the change as a cancel does: asking again would loop on
// the command thread. The front end's test of the credentials closes the device model when the device cannot be
// opened, so the changes look at their book again after this step.
HRESULT CDovecastDialogMediator::AskForCredentials() {
  if (m_bCredentialsPending && IsPasswordSet()) {
    while (m_bCredentialsPending) {
      const DWORD dwAnswer = ShowDialog(kDialogCredentials);
      if (dwAnswer == kAnswerCredentialsAccepted) {
        m_bCredentialsPending = 0;
      } else if (dwAnswer == kAnswerCredentialsCancel || dwAnswer == kAnswerNoFrontEnd ||
                 static_cast<LONG>(dwAnswer) < 0) {
        return E_ZU_CREDENTIALS_CANCELLED;
      }
    }
    return S_OK;
  }
  if (!m_bCredentialsPending && !m_wsDeviceUserName.empty() && !m_wsDevicePassword.empty() && m_pFaxService)
    m_pFaxService->SetEWSCredentials(m_wsDeviceUserName, m_wsDevicePassword);
  return S_OK;
}

}  // namespace ZuDovecastBusinessLogicLib
