/*
 * Checks how CFaxContactList keeps its recent faxes, takes speed dials and looks up contacts. The
 * recent-fax tests work on the real file below the user data folder, which the fixture deletes
 * before and after each one, so they share that path and cannot run side by side. They add
 * contacts to one list, save it and load it into a second, so that only what reached the file is
 * compared. The speed dial and lookup tests stay in memory and check how the identifiers are
 * numbered.
 */
#include "senddialog/addressbook/FaxContactList.h"

#include <gtest/gtest.h>

#include "platform/file/FileIo.h"
#include "platform/file/FileSystem.h"

namespace {

using ZuDovecastBusinessLogicLib::CFaxContact;
using ZuDovecastBusinessLogicLib::CFaxContactList;

class RecentFaxesTest : public ::testing::Test {
 protected:
  // An empty path stops the test here, before any file is touched. The result of the delete is
  // ignored because the file need not exist yet.
  void SetUp() override {
    m_wsPath = CFaxContactList::RecentFaxesPath();
    ASSERT_FALSE(m_wsPath.empty());
    DeleteFileW(m_wsPath.c_str());
  }
  void TearDown() override { DeleteFileW(m_wsPath.c_str()); }
  std::u16string m_wsPath;
};

// The fax number type and the identifiers stay at their defaults, so a test that needs a chosen
// number must set m_nFaxNumType itself.
CFaxContact Recipient(std::u16string first, std::u16string home, std::u16string business) {
  CFaxContact c;
  c.m_wsFirstName = std::move(first);
  c.m_wsHomeFax = std::move(home);
  c.m_wsBusinessFax = std::move(business);
  return c;
}

TEST_F(RecentFaxesTest, FileInTheUserDataFolder) {
  EXPECT_NE(std::u16string::npos, m_wsPath.find(u"\\Fax\\RecentFaxes\\RecentFaxes.dat"));
  CFaxContactList list;
  list.m_Contacts.push_back(Recipient(u"x", u"1", u""));
  EXPECT_TRUE(list.LoadRecentFaxContacts()) << "no file: an empty list and true";
  EXPECT_TRUE(list.m_Contacts.empty());
}

TEST_F(RecentFaxesTest, HundredKeptNewestFirst) {
  CFaxContactList list;
  // The last digit cycles through 0 to 9, so each record occurs ten times. All 100 must stay,
  // which shows that equal contacts are not merged.
  for (int i = 0; i < 100; ++i) list.AddRecentFaxContact(Recipient(u"old", u"555-" + std::u16string(1, u'0' + i % 10), u""));
  // New records go to the front, so the back holds the first one added. It is marked here as the
  // one the next addition must push out.
  list.m_Contacts.back().m_wsFirstName = u"oldest";
  ASSERT_EQ(100u, list.m_Contacts.size());
  list.AddRecentFaxContact(Recipient(u"new", u"555-0100", u""));
  EXPECT_EQ(100u, list.m_Contacts.size());
  EXPECT_EQ(u"new", list.m_Contacts.front().m_wsFirstName);
  // The identifiers are positions, numbered afresh after the addition: 0 at the front, 99 at the
  // back.
  EXPECT_EQ(u"0", list.m_Contacts.front().m_wsContactID);
  EXPECT_EQ(u"99", list.m_Contacts.back().m_wsContactID);
  for (const CFaxContact& c : list.m_Contacts) EXPECT_NE(u"oldest", c.m_wsFirstName);

  ASSERT_TRUE(list.SaveRecentFaxContacts());
  CFaxContactList back;
  ASSERT_TRUE(back.LoadRecentFaxContacts());
  ASSERT_EQ(100u, back.m_Contacts.size());
  EXPECT_EQ(u"new", back.m_Contacts.front().m_wsFirstName);
  EXPECT_EQ(2u, back.m_Contacts.front().m_nSource);
  EXPECT_EQ(u"0", back.m_Contacts.front().m_wsContactID) << "identifiers come from the file";
}

TEST_F(RecentFaxesTest, OnlyTheNumberFaxedIsKept) {
  CFaxContactList list;
  CFaxContact business = Recipient(u"Anna", u"555-0100", u"555-0101");
  business.m_nFaxNumType = 1;
  CFaxContact home = Recipient(u"Bo", u"555-0200", u"555-0201");
  home.m_nFaxNumType = 0;
  CFaxContact unchosen = Recipient(u"Cy", u"555-0300", u"555-0301");
  // Added first, so it ends up last: the loaded order is Anna, Bo, Cy.
  list.AddRecentFaxContact(unchosen);
  list.AddRecentFaxContact(home);
  list.AddRecentFaxContact(business);
  ASSERT_TRUE(list.SaveRecentFaxContacts());
  EXPECT_EQ(1u, list.m_Contacts.back().m_nFaxNumType) << "a record without a type is given one before saving";

  CFaxContactList back;
  ASSERT_TRUE(back.LoadRecentFaxContacts());
  ASSERT_EQ(3u, back.m_Contacts.size());
  auto it = back.m_Contacts.begin();
  EXPECT_EQ(u"", it->m_wsHomeFax);
  EXPECT_EQ(1u, it->m_nFaxNumType);
  ++it;
  EXPECT_EQ(u"", it->m_wsBusinessFax);
  EXPECT_EQ(0u, it->m_nFaxNumType);
  ++it;
  EXPECT_EQ(u"", it->m_wsHomeFax);
  EXPECT_EQ(1u, it->m_nFaxNumType);
}

TEST_F(RecentFaxesTest, FolderThatCannotBeMade) {
  // A file where the folder belongs.
  const std::u16string wsFolder = m_wsPath.substr(0, m_wsPath.rfind(u'\\'));
  // This succeeds only on an empty folder, which SetUp ensures for the list's own file. A folder
  // left standing would make the CreateFileW below fail.
  RemoveDirectoryW(wsFolder.c_str());
  HANDLE h = CreateFileW(wsFolder.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  CloseHandle(h);
  CFaxContactList list;
  list.m_Contacts.push_back(Recipient(u"x", u"1", u""));
  EXPECT_FALSE(list.SaveRecentFaxContacts());
  EXPECT_FALSE(list.LoadRecentFaxContacts());
  // A failed load still empties the list, so the contact put in above is gone.
  EXPECT_TRUE(list.m_Contacts.empty());
  // Left in place, this file would keep later tests from creating the folder.
  DeleteFileW(wsFolder.c_str());
}

struct PhoneBookEntry {
  DWORD IDNumber = 0;
  std::u16string Name, PhoneNumber;
  bool IsGroup = false;
  std::vector<DWORD> GroupMemberIDs;
};
struct DeviceContact {
  std::u16string UUID, AddressBookID, Name, EmailAddress, FaxNumber;
};
struct DeviceEntry {
  std::u16string UUID, Name;
  DeviceContact Contact;
  bool IsGroup = false;
};

TEST(FaxContactListTest, SpeedDials) {
  CFaxContactList list;
  // The group between the two persons is dropped and takes no number: Ann and Bo get contact
  // identifiers 0 and 1, while their secondary identifiers keep IDNumber, 5 and 7.
  list.SetSpeedDialEntries(std::vector<PhoneBookEntry>{
      {5, u"Ann", u"555-0105", false, {}}, {6, u"Team", u"", true, {5, 7}}, {7, u"Bo", u"555-0107", false, {}}});
  ASSERT_EQ(2u, list.m_Contacts.size());
  EXPECT_EQ(u"0", list.m_Contacts.front().m_wsContactID);
  EXPECT_EQ(u"5", list.m_Contacts.front().m_wsSecondaryID);
  EXPECT_EQ(u"1", list.m_Contacts.back().m_wsContactID);
  EXPECT_EQ(u"7", list.m_Contacts.back().m_wsSecondaryID);
  EXPECT_EQ(u"555-0107", list.m_Contacts.back().m_wsHomeFax);
  EXPECT_EQ(u"Bo", list.m_Contacts.back().m_wsFirstName);
  EXPECT_EQ(3u, list.m_Contacts.back().m_nSource);
  EXPECT_EQ(0u, list.m_Contacts.back().m_nFaxNumType);
  // Secondary identifiers become list positions, so Bo's changes from 7 to 1.
  list.OrderSecondaryList();
  EXPECT_EQ(u"1", list.m_Contacts.back().m_wsSecondaryID);

  CFaxContact found;
  EXPECT_TRUE(list.GetFaxContactBySecondaryID(u"1", found));
  EXPECT_EQ(u"Bo", found.m_wsFirstName);
  EXPECT_FALSE(list.GetFaxContactByID(u"7", found));

  CFaxContactList device;
  // Numbering starts at 1 here, not at 0 as above. Both persons with the UUID u-1 stay in the
  // list, but the map holds one entry for it, the first person's 1.
  device.SetSpeedDialEntries(std::vector<DeviceEntry>{
      {u"u-1", u"Ann", {u"u-1", u"", u"Ann", u"", u"555-0201"}, false},
      {u"u-1", u"Ann again", {u"u-1", u"", u"Ann again", u"", u"555-0202"}, false},
      {u"g", u"Group", {}, true}});
  ASSERT_EQ(2u, device.m_Contacts.size());
  EXPECT_EQ(u"1", device.m_Contacts.front().m_wsContactID);
  EXPECT_EQ(u"1", device.m_Contacts.front().m_wsSecondaryID);
  EXPECT_EQ(u"2", device.m_Contacts.back().m_wsContactID);
  EXPECT_EQ(u"555-0202", device.m_Contacts.back().m_wsHomeFax);
  ASSERT_EQ(1u, device.m_DeviceAddressBookMap.size());
  EXPECT_EQ(1u, device.m_DeviceAddressBookMap.at(u"u-1"));
  device.SetSpeedDialEntries(std::vector<PhoneBookEntry>{});
  EXPECT_EQ(1u, device.m_DeviceAddressBookMap.size()) << "only the device address book's load changes the map";
}

TEST(FaxContactListTest, LookupsAndRemoval) {
  CFaxContactList list;
  CFaxContact a = Recipient(u"Ann", u"1", u"");
  a.m_wsContactID = u"0";
  CFaxContact b = Recipient(u"Bo", u"2", u"");
  b.m_wsContactID = u"1";
  list.m_Contacts = {a, b};
  // The display name and the contact identifier differ from Bo's, yet he is found, so neither
  // takes part in the comparison.
  CFaxContact probe = b;
  probe.m_wsDisplayName = u"other";
  probe.m_wsContactID = u"77";
  std::u16string id = u"stale";
  list.FindFaxContactID(probe, id);
  EXPECT_EQ(u"1", id);
  // Names are compared case-sensitively: "bo" does not match "Bo", and the miss clears the
  // identifier found before.
  probe.m_wsFirstName = u"bo";
  list.FindFaxContactID(probe, id);
  EXPECT_EQ(u"", id);
  list.RemoveByID(u"0");
  // An unknown identifier removes nothing.
  list.RemoveByID(u"9");
  ASSERT_EQ(1u, list.m_Contacts.size());
  EXPECT_EQ(u"Bo", list.m_Contacts.front().m_wsFirstName);
}

}  // namespace
