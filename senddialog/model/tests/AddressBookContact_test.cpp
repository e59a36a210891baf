/*
 * Checks in one table how a contact's display name is built: type 0 joins last and first name,
 * type 1 takes the company, and a type the code does not know gives an empty name, while the call
 * still returns S_OK.
 */
#include "senddialog/model/AddressBookContact.h"

#include <gtest/gtest.h>

#include "platform/base/Utf.h"
#include "platform/base/WinError.h"

namespace {

TEST(AddressBookContactTest, FormatDisplayNameFromNameFields) {
  struct Case {
    const char* name;
    DWORD type;
    std::u16string first, last, company;
    std::u16string expected;
  } cases[] = {
      {"person with both names", 0, u"John", u"Smith", u"Acme", u"Smith, John"},
      {"person, last name only", 0, u"", u"Smith", u"Acme", u"Smith"},
      {"person, first name only", 0, u"John", u"", u"Acme", u"John"},
      {"person without names ignores the company", 0, u"", u"", u"Acme", u""},
      {"organisation", 1, u"John", u"Smith", u"Acme", u"Acme"},
      {"organisation without company", 1, u"John", u"Smith", u"", u""},
      {"unknown type", 7, u"John", u"Smith", u"Acme", u""},
  };
  for (const Case& c : cases) {
    CAddressBookContact contact;
    contact.m_nContactType = c.type;
    contact.m_wsFirstName = c.first;
    contact.m_wsLastName = c.last;
    contact.m_wsCompanyName = c.company;
    // A leftover value makes the cases that expect an empty string prove that the name is
    // overwritten, not merely left alone.
    contact.m_wsDisplayName = u"stale";
    EXPECT_EQ(S_OK, contact.FormatDisplayName()) << c.name;
    EXPECT_EQ(c.expected, contact.m_wsDisplayName) << c.name << ": got " << zu::ToUtf8(contact.m_wsDisplayName);
  }
}

}  // namespace
