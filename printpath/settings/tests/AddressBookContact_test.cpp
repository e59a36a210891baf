/*
 * Checks how a contact's display name is built from its name fields and type, and how a contact
 * travels through standard char16_t streams as thirteen lines. Numbered fills each text field with
 * its own value, which lets the stream tests notice fields that are swapped, skipped or left from
 * before. The short-record cases start from such a filled contact to show that missing lines end
 * up empty.
 */
#include "printpath/settings/AddressBookContact.h"

#include <gtest/gtest.h>

#include <sstream>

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
    // An old value that must be replaced even when the result is the empty text, as for a person
    // without names or an unknown type.
    contact.m_wsDisplayName = u"stale";
    EXPECT_EQ(S_OK, contact.FormatDisplayName()) << c.name;
    EXPECT_EQ(c.expected, contact.m_wsDisplayName) << c.name << ": got " << zu::ToUtf8(contact.m_wsDisplayName);
  }
}

// Field 0 becomes the tag with "-a" and field 12 the tag with "-m", so a mismatch tells which
// field the value came from.
CAddressBookContact Numbered(const std::u16string& wsTag) {
  CAddressBookContact c;
  for (size_t i = 0; i < CAddressBookContact::kFieldCount; ++i)
    *c.Field(i) = wsTag + u"-" + std::u16string(1, static_cast<char16_t>(u'a' + i));
  return c;
}

TEST(AddressBookContactTest, StreamOperatorsCarryTheLineForm) {
  const CAddressBookContact first = Numbered(u"first");
  CAddressBookContact second = Numbered(u"\u00E9\u4E2D");
  second.m_wsCompanyName = u"Acme\nLtd";  // written as Serialize writes it: the break becomes a space
  std::basic_stringstream<char16_t> stream;
  stream << first << second;
  EXPECT_EQ(first.Serialize() + second.Serialize(), stream.str());

  // Two records back to back: each read takes its own 13 lines; the identifier and the type stay.
  const BYTE id[3] = {1, 2, 3};
  CAddressBookContact back;
  back.SetEntryID(3, id);
  back.m_nContactType = CAddressBookContact::kOrganisation;
  ASSERT_TRUE(stream >> back);
  for (size_t i = 0; i < CAddressBookContact::kFieldCount; ++i)
    EXPECT_EQ(*first.Field(i), *back.Field(i)) << "field " << i << ": got " << zu::ToUtf8(*back.Field(i));
  EXPECT_EQ(3u, back.m_cbEntryID);
  EXPECT_EQ(CAddressBookContact::kOrganisation, back.m_nContactType);
  ASSERT_TRUE(stream >> back);
  EXPECT_EQ(u"\u00E9\u4E2D-a", back.m_wsContactID);
  EXPECT_EQ(u"Acme Ltd", back.m_wsCompanyName);
  EXPECT_EQ(u"\u00E9\u4E2D-m", back.m_wsPrimaryFax);
  // A read that finds nothing fails, yet it is expected to empty the contact ID rather than leave
  // the last record's value there.
  EXPECT_FALSE(stream >> back) << "nothing left";
  EXPECT_EQ(u"", back.m_wsContactID);
}

TEST(AddressBookContactTest, StreamReadOfAShortRecord) {
  const struct {
    const char* name;
    std::u16string text;
    bool ok;
    std::u16string title;  // field 3
    std::u16string fax;    // field 13
  } cases[] = {
      {"13 lines", u"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n", true, u"3", u"13"},
      {"the last line without its line feed", u"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13", true, u"3", u"13"},
      {"three lines", u"1\n2\n3", false, u"3", u""},
      {"empty lines count", u"\n\n\n\n\n\n\n\n\n\n\n\n\n", true, u"", u""},
      {"nothing", u"", false, u"", u""},
  };
  for (const auto& c : cases) {
    CAddressBookContact contact = Numbered(u"stale");
    std::basic_istringstream<char16_t> in(c.text);
    // Success needs all thirteen lines, but the fields already read are kept: with three lines the
    // title is "3", and the fax is empty instead of stale.
    EXPECT_EQ(c.ok, static_cast<bool>(in >> contact)) << c.name;
    EXPECT_EQ(c.title, contact.m_wsTitle) << c.name << ": got " << zu::ToUtf8(contact.m_wsTitle);
    EXPECT_EQ(c.fax, contact.m_wsPrimaryFax) << c.name << ": got " << zu::ToUtf8(contact.m_wsPrimaryFax);
  }
}

}  // namespace
