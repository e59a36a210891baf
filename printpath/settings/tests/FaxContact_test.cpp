/*
 * Pins down how a fax contact checks and chooses its number, builds its display texts, splits a
 * typed name and copies itself. The number type ties these together: 0 is home, 1 business, 2
 * primary, and 3 means that none is chosen yet. The display methods are not plain getters, as they
 * can settle the type and store the text they return. Assignment brings the source's number
 * display up to date too, so the order of calls affects what a contact holds.
 */
#include "printpath/settings/FaxContact.h"

#include <gtest/gtest.h>

#include "platform/base/Utf.h"

namespace {

using ZuDovecastBusinessLogicLib::CFaxContact;

// The static check looks at characters alone, so "---" and an empty string pass. Capital R and W
// are accepted while their small forms are not, and of the white space tried here the plain space
// passes but a tab and a no-break space fail.
TEST(FaxContactTest, NumberCharacterCheck) {
  struct Case {
    std::u16string number;
    bool valid;
  } cases[] = {
      {u"555-1234 R", true}, {u"+1 (555) 0,#*.W", true}, {u"---", true}, {u"", true},
      {u"555:1234", false},  {u"555 1234 x2", false},    {u"r", false},  {u"w", false},
      {u"555\t1234", false}, {u"555;1234", false},       {u"555\u00A01234", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.valid, CFaxContact::IsValidFaxNumber(c.number)) << zu::ToUtf8(c.number);

  // The overload that takes a type also needs a number to be there. Type 3 has no number behind
  // it, so it fails even though the home number is set.
  CFaxContact contact;
  EXPECT_FALSE(contact.IsValidFaxNumber(CFaxContact::kHomeFax)) << "an empty number is not a fax number";
  contact.m_wsHomeFax = u"555";
  EXPECT_TRUE(contact.IsValidFaxNumber(CFaxContact::kHomeFax));
  EXPECT_FALSE(contact.IsValidFaxNumber(3));
}

TEST(FaxContactTest, NewRecordAndDefaultType) {
  CFaxContact contact;
  EXPECT_EQ(3u, contact.m_nFaxNumType);
  EXPECT_EQ(4u, contact.m_nSource);
  EXPECT_FALSE(contact.HasValidFaxNumber());
  EXPECT_EQ(u"", contact.GetFaxNumberDisplay());

  contact.m_wsHomeFax = u"555-0100";
  contact.m_wsBusinessFax = u"555-0101";
  // Acts while the type is still 3. With both numbers present it picks business, and a type
  // already set to 0 is left alone.
  contact.ChooseDefaultFaxNumType();
  EXPECT_EQ(1u, contact.m_nFaxNumType) << "business comes before home";
  contact.m_nFaxNumType = 0;
  contact.ChooseDefaultFaxNumType();
  EXPECT_EQ(0u, contact.m_nFaxNumType) << "a chosen type stays";
}

TEST(FaxContactTest, NumberDisplay) {
  CFaxContact twin;
  // The label without its %s takes 11 of the 24 units, which leaves 13 for the number. Its 14
  // units do not fit, so 10 digits and three dots go in, and the closing bracket survives.
  twin.m_wsHomeFax = u"01234567890123";  // 14 units
  twin.m_wsBusinessFax = u"555";
  twin.m_nFaxNumType = 0;
  twin.m_wsTwinID = u"1";
  twin.m_wsHomeLabel = u"Home Fax:(%s)";
  EXPECT_EQ(u"Home Fax:(0123456789...)", twin.GetFaxNumberDisplay());
  EXPECT_EQ(24u, twin.m_wsNumberDisplay.size());

  // Without a twin ID or label the number stands alone: 24 units fit whole, while 25 are cut to 21
  // plus three dots.
  CFaxContact plain;
  plain.m_nFaxNumType = 0;
  plain.m_wsHomeFax = std::u16string(24, u'1');
  EXPECT_EQ(plain.m_wsHomeFax, plain.GetFaxNumberDisplay());
  plain.m_wsHomeFax = std::u16string(25, u'1');
  EXPECT_EQ(std::u16string(21, u'1') + u"...", plain.GetFaxNumberDisplay());

  // Display and dialling follow different orders for type 2, so the text shown must not be used as
  // the number to dial.
  CFaxContact primary;
  primary.m_nFaxNumType = 2;
  primary.m_wsHomeFax = u"555-0100";
  primary.m_wsPrimaryFax = u"555-0300";
  EXPECT_EQ(u"555-0100", primary.GetFaxNumberDisplay()) << "the display takes home first";
  EXPECT_EQ(u"555-0300", primary.GetFinalFaxNumber()) << "the primary number is dialled";

  // The type is still 3 here, and asking for the display text settles it on business.
  CFaxContact both;
  both.m_wsHomeFax = u"555-0100";
  both.m_wsBusinessFax = u"555-0101";
  EXPECT_EQ(u"555-0101", both.GetFaxNumberDisplay());
  EXPECT_EQ(1u, both.m_nFaxNumType);
}

// The full text would be "Smith, Anna - Home Fax:(555-0100)" with 33 units. It is cut as a whole
// to 21 units plus three dots, so here the label gets no closing bracket.
TEST(FaxContactTest, HtmlDisplay) {
  CFaxContact twin;
  twin.m_wsLastName = u"Smith";
  twin.m_wsFirstName = u"Anna";
  twin.m_wsHomeFax = u"555-0100";
  twin.m_wsBusinessFax = u"555-0101";
  twin.m_nFaxNumType = 0;
  twin.m_nSource = 1;
  twin.m_wsTwinID = u"1";
  twin.m_wsHomeLabel = u"Home Fax:(%s)";
  EXPECT_EQ(u"Smith, Anna - Home Fa...", twin.GetHtmlDisplay());

  CFaxContact wide;
  // Ten units would fit a limit of 24 units, but they take 30 bytes in UTF-8 and the text is
  // shortened. The cut falls between whole characters.
  wide.m_wsFirstName = u"中中中中中中中中中中";  // 10 units of 3 bytes
  wide.m_wsPrimaryFax = u"555";
  EXPECT_EQ(u"中中中中中...", wide.GetHtmlDisplay());

  // With source 0 the number itself is shown. Shortening works on the display text and must leave
  // the stored number whole.
  CFaxContact adHoc;
  adHoc.m_nSource = 0;
  adHoc.m_wsPrimaryFax = std::u16string(30, u'5');
  EXPECT_EQ(std::u16string(21, u'5') + u"...", adHoc.GetHtmlDisplay());
  EXPECT_EQ(std::u16string(30, u'5'), adHoc.m_wsPrimaryFax) << "the fax still goes to the whole number";
  adHoc.m_wsPrimaryFax = u"555-0300";
  EXPECT_EQ(u"555-0300", adHoc.GetHtmlDisplay());

  // With no name set, the number takes its place and is also stored as the display name.
  CFaxContact numberOnly;
  numberOnly.m_wsHomeFax = u"555-0100";
  EXPECT_EQ(u"555-0100", numberOnly.GetHtmlDisplay());
  EXPECT_EQ(u"555-0100", numberOnly.m_wsDisplayName);
}

// The split is at single spaces, so a double space leaves "John " with a space at its end. A first
// word ending in a comma is the last name; otherwise three or more words give the first two to the
// first name and the rest to the last.
TEST(FaxContactTest, SetName) {
  struct Case {
    std::u16string text, first, last;
  } cases[] = {
      {u"Smith,John", u"Smith,John", u"keep"},
      {u"John Smith", u"John", u"Smith"},
      {u"Smith, John", u"John", u"Smith"},
      {u"John  Smith", u"John ", u"Smith"},
      {u"Smith, John Paul", u"John Paul", u"Smith"},
      {u"John Paul Smith", u"John Paul", u"Smith"},
      {u"A B C D E", u"A B", u"C D E"},
      {u"A B C D", u"A B", u"C D"},
      {u"", u"", u"keep"},
  };
  for (const Case& c : cases) {
    CFaxContact contact;
    // The preset shows which inputs leave the last name alone: an empty text and one without a
    // space.
    contact.m_wsLastName = u"keep";
    contact.SetName(c.text);
    EXPECT_EQ(c.first, contact.m_wsFirstName) << zu::ToUtf8(c.text);
    EXPECT_EQ(c.last, contact.m_wsLastName) << zu::ToUtf8(c.text);
  }
}

TEST(FaxContactTest, AssignmentAndEquality) {
  CFaxContact a;
  a.m_wsFirstName = u"Anna";
  a.m_wsBusinessFax = u"555-0101";
  a.m_wsSecondaryID = u"7";
  a.m_nSource = 2;
  const BYTE id[28] = {1, 2, 3};
  a.SetEntryID(sizeof id, id);
  // Self-assignment must not free the entry identifier before copying it.
  a = a;
  EXPECT_EQ(u"Anna", a.m_wsFirstName);
  EXPECT_EQ(28u, a.m_cbEntryID);

  CFaxContact b;
  // Assignment also works on its right-hand side: the type of a goes from 3 to 1 as its number
  // display is built.
  b = a;
  EXPECT_EQ(u"555-0101", b.m_wsNumberDisplay) << "the other's number display is brought up to date";
  EXPECT_EQ(1u, a.m_nFaxNumType);
  EXPECT_EQ(u"7", b.GetSecondaryID());
  ASSERT_EQ(28u, b.m_cbEntryID);
  EXPECT_NE(a.m_pEntryID, b.m_pEntryID);
  // Dropping the identifier of a must not touch the bytes b holds; with a shared pointer the next
  // check would read freed memory.
  a.SetEntryID(0, nullptr);
  EXPECT_EQ(3, b.m_pEntryID[2]) << "each copy owns its identifier";

  b.m_wsDisplayName = u"other";
  b.m_wsContactID = u"9";
  EXPECT_TRUE(a == b) << "display name and identifiers take no part";
  b.m_wsFirstName = u"anna";
  EXPECT_FALSE(a == b) << "case matters";

  // Assigning the base class part replaces the address book fields and leaves the secondary ID,
  // which the base does not have.
  CAddressBookContact base;
  base.m_wsLastName = u"Lee";
  b = base;
  EXPECT_EQ(u"Lee", b.m_wsLastName);
  EXPECT_EQ(u"7", b.m_wsSecondaryID) << "assigning a base keeps the dialog's fields";
}

}  // namespace
