/*
 * Decides which of a contact's home, business and primary fax numbers counts, checks their
 * characters and builds the short texts that present the contact. GetFaxNumberDisplay first has
 * ChooseDefaultFaxNumType settle an open m_nFaxNumType, then formats the number; GetHtmlDisplay
 * combines that with the name. Both write their results back into the contact, so asking for a
 * display text can change its state. GetFinalFaxNumber only reads the type and falls back to the
 * primary number when none is chosen.
 */
#include "printpath/settings/FaxContact.h"

#include <vector>

#include "foundation/logging/Logging.h"
#include "platform/base/Utf.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace ZuDovecastBusinessLogicLib {
namespace {

constexpr size_t kDisplayWidth = 24;

// Letters count only as capital R and W; the lower-case forms are refused.
bool IsFaxNumberCharacter(char16_t c) {
  if (c >= u'0' && c <= u'9') return true;
  switch (c) {
    case u'-': case u'+': case u')': case u'(': case u'*': case u'R': case u'W':
    case u'#': case u',': case u'.': case u' ':
      return true;
    default:
      return false;
  }
}

// More than 24 units: the first 21 and "...".
std::u16string ShortenNumber(const std::u16string& wsNumber) {
  if (wsNumber.size() <= kDisplayWidth) return wsNumber;
  // The cut result is exactly 24 units long, 21 of the number and three dots.
  return wsNumber.substr(0, kDisplayWidth - 3) + u"...";
}

// Cut by the text's mean UTF-8 bytes per unit, so that wide scripts keep fewer units.
std::u16string ShortenForDisplay(const std::u16string& wsText) {
  const size_t cbUtf8 = zu::ToUtf8(wsText).size();
  if (cbUtf8 <= kDisplayWidth) return wsText;
  const float fBytesPerUnit = static_cast<float>(cbUtf8) / static_cast<float>(wsText.size());
  // Thirty ASCII letters have 1 byte per unit, so 24 - 3 = 21 are kept. Ten units of 3 bytes each
  // give 24 / 3 - 3 = 5. An empty text has returned above, so the mean never divides by zero.
  const long nKeep = static_cast<long>(static_cast<float>(kDisplayWidth) / fBytesPerUnit) - 3;
  return wsText.substr(0, nKeep > 0 ? static_cast<size_t>(nKeep) : 0) + u"...";
}

// The label with the number in place of its "%s".
std::u16string Labelled(const std::u16string& wsLabel, const std::u16string& wsNumber) {
  const size_t at = wsLabel.find(u"%s");
  // A label without the placeholder is returned alone, without the number.
  if (at == std::u16string::npos) return wsLabel;
  return wsLabel.substr(0, at) + wsNumber + wsLabel.substr(at + 2);
}

// Takes the words from "from" up to but not including "to".
std::u16string Join(const std::vector<std::u16string>& words, size_t from, size_t to) {
  std::u16string wsOut;
  for (size_t i = from; i < to; ++i) {
    if (i > from) wsOut += u' ';
    wsOut += words[i];
  }
  return wsOut;
}

}  // namespace

CFaxContact& CFaxContact::operator=(const CFaxContact& other) {
  if (this == &other) return *this;
  m_nFaxNumType = other.m_nFaxNumType;
  m_nSource = other.m_nSource;
  m_wsSecondaryID = other.m_wsSecondaryID;
  // The number text is built anew by the source and not copied, which also refreshes the source's
  // own m_wsNumberDisplay.
  m_wsNumberDisplay = const_cast<CFaxContact&>(other).GetFaxNumberDisplay();
  m_wsTwinID = other.m_wsTwinID;
  m_wsHomeLabel = other.m_wsHomeLabel;
  m_wsBusinessLabel = other.m_wsBusinessLabel;
  CAddressBookContact::operator=(other);
  return *this;
}

// Replaces the address book part only; number type, source, IDs and labels of this contact stay as
// they were.
CFaxContact& CFaxContact::operator=(const CAddressBookContact& other) {
  CAddressBookContact::operator=(other);
  return *this;
}

// Compares names, mail address, company and numbers. Contacts that differ only in chosen number
// type, source or labels are equal.
bool CFaxContact::operator==(const CFaxContact& other) const {
  return m_wsTitle == other.m_wsTitle && m_wsFirstName == other.m_wsFirstName &&
         m_wsLastName == other.m_wsLastName && m_wsEmailAddress == other.m_wsEmailAddress &&
         m_wsHomePhone == other.m_wsHomePhone && m_wsHomeFax == other.m_wsHomeFax &&
         m_wsCompanyName == other.m_wsCompanyName && m_wsBusinessPhone == other.m_wsBusinessPhone &&
         m_wsBusinessFax == other.m_wsBusinessFax && m_wsPrimaryFax == other.m_wsPrimaryFax;
}

const std::u16string* CFaxContact::NumberOfType(DWORD nFaxNumType) const {
  switch (nFaxNumType) {
    case kHomeFax: return &m_wsHomeFax;
    case kBusinessFax: return &m_wsBusinessFax;
    case kPrimaryFax: return &m_wsPrimaryFax;
    default: return nullptr;
  }
}

// An empty string passes, as no character offends; the overload by type adds the test for empty.
bool CFaxContact::IsValidFaxNumber(const std::u16string& wsNumber) {
  for (char16_t c : wsNumber)
    if (!IsFaxNumberCharacter(c)) return false;
  return true;
}

bool CFaxContact::IsValidFaxNumber(DWORD nFaxNumType) const {
  const std::u16string* pNumber = NumberOfType(nFaxNumType);
  return pNumber != nullptr && !pNumber->empty() && IsValidFaxNumber(*pNumber);
}

bool CFaxContact::HasValidFaxNumber() const {
  return IsValidFaxNumber(kHomeFax) || IsValidFaxNumber(kBusinessFax) || IsValidFaxNumber(kPrimaryFax);
}

void CFaxContact::ChooseDefaultFaxNumType() {
  // A type chosen earlier is kept, even if its number is not valid. When no number is valid, the
  // type stays kNotChosen and the next call tries again.
  if (m_nFaxNumType != kNotChosen) return;
  for (DWORD nType : {kBusinessFax, kHomeFax, kPrimaryFax}) {
    if (IsValidFaxNumber(nType)) {
      m_nFaxNumType = nType;
      return;
    }
  }
}

// Splits at each single space, so two spaces in a row yield an empty word that counts towards the
// number of words.
void CFaxContact::SetName(const std::u16string& wsName) {
  std::vector<std::u16string> words(1);
  for (char16_t c : wsName) {
    if (c == u' ') words.emplace_back();
    else words.back() += c;
  }
  const size_t n = words.size();
  // Only a comma in the first word marks the "Last, First" order, and only for names of two or
  // three words.
  const size_t comma = words[0].find(u',');
  if (n == 1) {
    m_wsFirstName = words[0];
  } else if (n == 2) {
    if (comma != std::u16string::npos) {
      m_wsLastName = words[0].substr(0, comma);
      m_wsFirstName = words[1];
    } else {
      m_wsFirstName = words[0];
      m_wsLastName = words[1];
    }
  } else if (n == 3) {
    if (comma != std::u16string::npos) {
      m_wsLastName = words[0].substr(0, comma);
      m_wsFirstName = Join(words, 1, 3);
    } else {
      m_wsFirstName = Join(words, 0, 2);
      m_wsLastName = words[2];
    }
  } else {
    // Longer names are halved, the extra word going to the last name: four words split 2 and 2,
    // five split 2 and 3.
    m_wsFirstName = Join(words, 0, n / 2);
    m_wsLastName = Join(words, n / 2, n);
  }
}

std::u16string CFaxContact::GetFaxNumberDisplay() {
  m_wsNumberDisplay.clear();
  ChooseDefaultFaxNumType();
  const std::u16string* pNumber = nullptr;
  const std::u16string* pLabel = nullptr;
  // Only home and business numbers have a label; a primary number is picked up by the loop further
  // down.
  if (m_nFaxNumType == kHomeFax && IsValidFaxNumber(kHomeFax)) {
    pNumber = &m_wsHomeFax, pLabel = &m_wsHomeLabel;
  } else if (m_nFaxNumType == kBusinessFax && IsValidFaxNumber(kBusinessFax)) {
    pNumber = &m_wsBusinessFax, pLabel = &m_wsBusinessLabel;
  }
  if (pNumber != nullptr) {
    if (!m_wsTwinID.empty() && !pLabel->empty()) {
      std::u16string wsNumber = *pNumber;
      // The 2 stands for the "%s" that the number replaces. A label of 9 units and a number of 18
      // would make 25, so 24 - 1 - 9 = 14 digits are kept: 14 + 3 dots + 7 of the label is 24.
      if (wsNumber.size() + pLabel->size() - 2 > kDisplayWidth) {
        const long nKeep = static_cast<long>(kDisplayWidth) - 1 - static_cast<long>(pLabel->size());
        wsNumber = wsNumber.substr(0, nKeep > 0 ? static_cast<size_t>(nKeep) : 0) + u"...";
      }
      m_wsNumberDisplay = Labelled(*pLabel, wsNumber);
    } else {
      m_wsNumberDisplay = ShortenNumber(*pNumber);
    }
  }
  if (m_wsNumberDisplay.empty()) {
    // Serves the primary type and a chosen type whose number is not valid. It tries home before
    // business, unlike the default choice, and leaves m_nFaxNumType alone.
    for (DWORD nType : {kHomeFax, kBusinessFax, kPrimaryFax}) {
      if (IsValidFaxNumber(nType)) {
        m_wsNumberDisplay = ShortenNumber(*NumberOfType(nType));
        break;
      }
    }
  }
  return m_wsNumberDisplay;
}

std::u16string CFaxContact::GetFinalFaxNumber() const {
  switch (m_nFaxNumType) {
    case kHomeFax: return m_wsHomeFax;
    case kBusinessFax: return m_wsBusinessFax;
    default: return m_wsPrimaryFax;
  }
}

std::u16string CFaxContact::GetHtmlDisplay() {
  const std::u16string wsNumber = GetFaxNumberDisplay();
  // Has to run before the tests below, which read m_wsDisplayName and then overwrite it with the
  // shortened text.
  FormatDisplayName();
  if (m_nSource == kLocalAddressBook && !m_wsTwinID.empty()) {
    if (m_wsDisplayName.empty()) return wsNumber;
    // Name and number are shortened as one text, so a long name can push the number out of view.
    m_wsDisplayName = ShortenForDisplay(m_wsDisplayName + u" - " + wsNumber);
    return m_wsDisplayName;
  }
  if (!m_wsDisplayName.empty()) {
    m_wsDisplayName = ShortenForDisplay(m_wsDisplayName);
    return m_wsDisplayName;
  }
  // This text is returned without being stored, so m_wsDisplayName stays empty here.
  if (!m_wsPrimaryFax.empty()) return ShortenForDisplay(m_wsPrimaryFax);
  m_wsDisplayName = ShortenForDisplay(wsNumber);
  return m_wsDisplayName;
}

}  // namespace ZuDovecastBusinessLogicLib
