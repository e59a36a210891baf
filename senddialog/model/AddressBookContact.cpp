/*
 * Builds a contact's display name from the name fields its type uses. The old name is cleared
 * first, so an unknown type or blank fields leave it empty.
 */
#include "senddialog/model/AddressBookContact.h"

#include "foundation/logging/Logging.h"
#include "platform/base/WinError.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

HRESULT CAddressBookContact::FormatDisplayName() {
  ZU_LOG_FUNCTION(u"CAddressBookContact::FormatDisplayName");
  m_wsDisplayName.clear();
  if (m_nContactType == kPerson) {
    if (!m_wsLastName.empty()) {
      m_wsDisplayName = m_wsLastName;
      // The comma needs both names: Smith alone stays Smith.
      if (!m_wsFirstName.empty()) m_wsDisplayName += u", " + m_wsFirstName;
    } else {
      m_wsDisplayName = m_wsFirstName;
    }
  } else if (m_nContactType == kOrganisation) {
    m_wsDisplayName = m_wsCompanyName;
  }
  return zuLog.SetResult(S_OK);
}
