/*
 * Keeps one contact's text fields, type and entry identifier, and turns the text into lines and
 * back. Copying goes through CopyFields, which gives the copy its own identifier bytes. Field maps
 * an index to a member, and that one order drives copying, writing and reading alike. The stream
 * operators wrap Serialize and Deserialize; the type and the identifier are not part of the text.
 */
#include "printpath/settings/AddressBookContact.h"

#include <cstring>

#include "foundation/logging/Logging.h"
#include "platform/base/WinError.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

CAddressBookContact::CAddressBookContact(const CAddressBookContact& other) { CopyFields(other); }

CAddressBookContact& CAddressBookContact::operator=(const CAddressBookContact& other) {
  // Needed because SetEntryID deletes the old array before it copies: on self-assignment the
  // source would be gone.
  if (this != &other) CopyFields(other);
  return *this;
}

CAddressBookContact::~CAddressBookContact() { delete[] m_pEntryID; }

void CAddressBookContact::CopyFields(const CAddressBookContact& other) {
  for (size_t i = 0; i < kFieldCount; ++i) *Field(i) = *other.Field(i);
  m_nContactType = other.m_nContactType;
  SetEntryID(other.m_pEntryID ? other.m_cbEntryID : 0, other.m_pEntryID);
}

void CAddressBookContact::SetEntryID(DWORD cb, const BYTE* pBytes) {
  delete[] m_pEntryID;
  m_pEntryID = nullptr;
  m_cbEntryID = 0;
  if (cb == 0 || pBytes == nullptr) return;
  // The count is set only after the copy, so if new throws, the record is left with a null pointer
  // and a count of 0.
  m_pEntryID = new BYTE[cb]();
  std::memcpy(m_pEntryID, pBytes, cb);
  m_cbEntryID = cb;
}

std::u16string* CAddressBookContact::Field(size_t index) {
  // This order is the line format: moving an entry makes text written earlier land in other
  // fields.
  std::u16string* const fields[kFieldCount] = {
      &m_wsContactID, &m_wsTimeStamp,   &m_wsTitle,        &m_wsFirstName,   &m_wsLastName,
      &m_wsEmailAddress, &m_wsHomePhone, &m_wsHomeFax,     &m_wsCompanyName, &m_wsBusinessPhone,
      &m_wsBusinessFax, &m_wsDisplayName, &m_wsPrimaryFax};
  return index < kFieldCount ? fields[index] : nullptr;
}

HRESULT CAddressBookContact::FormatDisplayName() {
  ZU_LOG_FUNCTION(u"CAddressBookContact::FormatDisplayName");
  m_wsDisplayName.clear();
  if (m_nContactType == kPerson) {
    if (!m_wsLastName.empty()) {
      m_wsDisplayName = m_wsLastName;
      if (!m_wsFirstName.empty()) m_wsDisplayName += u", " + m_wsFirstName;
    } else {
      m_wsDisplayName = m_wsFirstName;
    }
  } else if (m_nContactType == kOrganisation) {
    m_wsDisplayName = m_wsCompanyName;
  }
  return zuLog.SetResult(S_OK);
}

std::u16string CAddressBookContact::Serialize() const {
  std::u16string wsText;
  for (size_t i = 0; i < kFieldCount; ++i) {
    // A CR LF pair becomes two spaces, one per character.
    for (char16_t c : *Field(i)) wsText += (c == u'\r' || c == u'\n') ? u' ' : c;
    wsText += u'\n';
  }
  return wsText;
}

bool CAddressBookContact::Deserialize(std::u16string wsText) {
  size_t pos = 0;
  // Counts the lines found. For A, line feed, B it ends at 2, the other 11 fields are cleared and
  // the result is false. The 13th line may lack its line feed unless it is empty: then pos is
  // already at the end and it is not counted.
  size_t read = 0;
  for (; read < kFieldCount; ++read) {
    std::u16string* pField = Field(read);
    if (pos >= wsText.size()) break;
    const size_t end = wsText.find(u'\n', pos);
    pField->assign(wsText, pos, end == std::u16string::npos ? std::u16string::npos : end - pos);
    pos = end == std::u16string::npos ? wsText.size() : end + 1;
  }
  for (size_t i = read; i < kFieldCount; ++i) Field(i)->clear();
  return read == kFieldCount;
}

// write(), not the string inserter: the inserter pads with fill(), which needs a ctype facet no char16_t locale has.
std::basic_ostream<char16_t>& operator<<(std::basic_ostream<char16_t>& os, const CAddressBookContact& contact) {
  const std::u16string wsText = contact.Serialize();
  return os.write(wsText.data(), static_cast<std::streamsize>(wsText.size()));
}

std::basic_istream<char16_t>& operator>>(std::basic_istream<char16_t>& is, CAddressBookContact& contact) {
  std::u16string wsText, wsLine;
  // The count is tested before getline, so a 14th line stays in the stream for the next record.
  for (size_t i = 0; i < CAddressBookContact::kFieldCount && std::getline(is, wsLine, u'\n'); ++i)
    wsText.append(wsLine).push_back(u'\n');
  contact.Deserialize(std::move(wsText));
  return is;
}
