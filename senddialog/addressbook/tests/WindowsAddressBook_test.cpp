/*
 * Runs CWindowsAddressBook against a test address book library whose store the fixture fills and
 * whose calls can be made to fail one by one. Each test opens the book first, then reads, adds,
 * edits or deletes persons and compares both the returned code and what is left in the store.
 * Entry identifiers tie the steps together: a contact read from the book carries one, and saving
 * and deleting find the person by it. CFaxContactList sits on top and turns one person into one
 * element per fax number. An injected failure stays set until ClearFailures, so it is cleared
 * before the next step that must succeed.
 */
#include "senddialog/addressbook/WindowsAddressBook.h"

#include <gtest/gtest.h>

#include "platform/base/Utf.h"
#include "platform/file/Environment.h"
#include "platform/file/PathMap.h"
#include "platform/module/Library.h"
#include "platform/registry/Registry.h"
#include "platform/wab/WabStore.h"
#include "senddialog/addressbook/FaxContactList.h"
#include "senddialog/testing/WabFixture.h"

namespace {

using namespace WindowsAddressBook;
using ZuDovecastBusinessLogicLib::CFaxContact;
using ZuDovecastBusinessLogicLib::CFaxContactList;
using zu::testing::wab::WabFixture;

TEST_F(WabFixture, LoadFaxContactsListsOneElementPerValidNumber) {
  AddPerson({{PR_DISPLAY_NAME_W, u"Smith, Anna"}, {PR_GIVEN_NAME_W, u"Anna"}, {PR_SURNAME_W, u"Smith"},
             {PR_HOME_FAX_NUMBER_W, u"555-0100"}, {PR_BUSINESS_FAX_NUMBER_W, u"555-0101"}});
  // The colon makes the number invalid. Lee is still read by GetAllContacts, but neither
  // LoadFaxContacts nor FilterFaxContacts keeps the entry.
  AddPerson({{PR_DISPLAY_NAME_W, u"Lee"}, {PR_SURNAME_W, u"Lee"}, {PR_HOME_FAX_NUMBER_W, u"555:0199"}});
  AddDistList(u"Friends");
  // Only a primary fax number: FilterFaxContacts keeps this entry, while LoadFaxContacts, which
  // lists home and business numbers, makes no element of it.
  AddPerson({{PR_DISPLAY_NAME_W, u"Acme"}, {PR_COMPANY_NAME_W, u"Acme"}, {PR_PRIMARY_FAX_NUMBER_W, u"555-0300"}});

  CWindowsAddressBook book;
  ASSERT_EQ(S_OK, book.OpenDefaultAddressBook());
  ASSERT_TRUE(book.IsOpened());

  CAddressBookContactList all;
  ASSERT_EQ(S_OK, book.GetAllContacts(all));
  std::vector<std::u16string> names;
  for (const CAddressBookContact& c : all.m_ContactList) names.push_back(c.m_wsDisplayName);
  EXPECT_EQ((std::vector<std::u16string>{u"Acme", u"Lee", u"Smith, Anna"}), names)
      << "the list is passed over and the persons after it are read";
  EXPECT_EQ(u"", all.m_ContactList.front().m_wsHomeFax) << "an absent column leaves its field empty";
  EXPECT_EQ(16u, all.m_ContactList.back().m_cbEntryID);

  CFaxContactList list;
  list.LoadFaxContacts(book, u"Home Fax:(%s)", u"Business Fax:(%s)");
  // Both elements are Anna's, one for 555-0100 and one for 555-0101. Each names the other's
  // contact identifier as its twin.
  ASSERT_EQ(2u, list.m_Contacts.size());
  const CFaxContact& home = list.m_Contacts.front();
  const CFaxContact& business = list.m_Contacts.back();
  EXPECT_EQ(u"0", home.m_wsContactID);
  EXPECT_EQ(0u, home.m_nFaxNumType);
  EXPECT_EQ(u"1", home.m_wsTwinID);
  EXPECT_EQ(u"1", business.m_wsContactID);
  EXPECT_EQ(1u, business.m_nFaxNumType);
  EXPECT_EQ(u"0", business.m_wsTwinID);
  for (const CFaxContact& c : list.m_Contacts) {
    EXPECT_EQ(1u, c.m_nSource);
    EXPECT_EQ(u"Home Fax:(%s)", c.m_wsHomeLabel);
    EXPECT_EQ(u"Business Fax:(%s)", c.m_wsBusinessLabel);
  }

  CAddressBookContactList kept;
  CFaxContactList::FilterFaxContacts(all, kept);
  // The vector is used a second time and must be emptied, or the names of the first check would
  // come before these.
  names.clear();
  for (const CAddressBookContact& c : kept.m_ContactList) names.push_back(c.m_wsDisplayName);
  EXPECT_EQ((std::vector<std::u16string>{u"Acme", u"Smith, Anna"}), names);
}

TEST_F(WabFixture, LibraryFromTheRegistryOrTheSystemFolder) {
  {
    CWindowsAddressBook book;
    book.OpenDefaultAddressBook();
    EXPECT_TRUE(book.IsOpened()) << "without a DLLPath value: the system's book";
  }
  const std::u16string wsDir = zu::ToWindowsPath(ZU_TEST_WAB_DIR);
  ASSERT_TRUE(SetEnvironmentVariableW(u"WABDIR", wsDir.c_str()));
  // The value type matters: REG_EXPAND_SZ has %WABDIR% replaced by the variable set above.
  SetDllPath(REG_EXPAND_SZ, u"%WABDIR%\\wab32.dll");
  {
    CWindowsAddressBook book;
    book.OpenDefaultAddressBook();
    EXPECT_TRUE(book.IsOpened());
    // The book has this library loaded already, so the call gives the same module and its live
    // counter. It must happen while the book is open, and it adds a reference that FreeLibrary
    // below gives back.
    HMODULE module = LoadLibraryW((wsDir + u"\\wab32.dll").c_str());
    ASSERT_NE(nullptr, module);
    auto opened = zu::ProcAs<int (*)()>(GetProcAddress(module, "TestWabOpened"));
    ASSERT_NE(nullptr, opened);
    EXPECT_EQ(1, opened()) << "the library at the expanded path was used";
    FreeLibrary(module);
  }
  // A path that names no file does not fall back to the system's library.
  SetDllPath(REG_SZ, wsDir + u"\\missing.dll");
  CWindowsAddressBook book;
  // Opening reports S_OK even though no library was loaded, so callers have to ask IsOpened.
  EXPECT_EQ(S_OK, book.OpenDefaultAddressBook());
  EXPECT_FALSE(book.IsOpened());
  CAddressBookContactList list;
  // One contact is put in so that the codes below cannot be the result of an empty list.
  list.m_ContactList.emplace_back();
  EXPECT_EQ(ZU_E_WAB_NOT_OPEN, book.GetAllContacts(list));
  EXPECT_EQ(ZU_E_WAB_NOT_OPEN, book.AddContacts(list));
  EXPECT_EQ(ZU_E_WAB_NOT_OPEN, book.SaveEditedContacts(list));
  EXPECT_EQ(ZU_E_WAB_NOT_OPEN, book.DeleteContacts(list));
}

TEST_F(WabFixture, GetAllContactsFailingAtEachStep) {
  AddPerson({{PR_DISPLAY_NAME_W, u"A"}, {PR_HOME_FAX_NUMBER_W, u"1"}});
  AddPerson({{PR_DISPLAY_NAME_W, u"B"}, {PR_HOME_FAX_NUMBER_W, u"2"}});
  struct Case {
    const char* call;
    HRESULT expected;
    size_t contacts;
  } cases[] = {
      {"IAddrBook::GetPAB", ZU_E_WAB_GET_PAB, 0},
      {"IAddrBook::OpenEntry", ZU_E_WAB_OPEN_PAB, 0},
      {"IABContainer::GetContentsTable", ZU_E_WAB_CONTENTS_TABLE, 0},
      {"IMAPITable::SetColumns", ZU_E_WAB_SET_COLUMNS, 0},
      {"IMAPITable::SeekRow", ZU_E_WAB_SEEK_ROW, 0},
      {"IMAPITable::QueryRows", S_OK, 0},
  };
  // One book serves all the cases, so a failed call must leave it usable for the next.
  CWindowsAddressBook book;
  book.OpenDefaultAddressBook();
  ASSERT_TRUE(book.IsOpened());
  for (const Case& c : cases) {
    zu::wab::FailCallOnUse(c.call, 1);
    CAddressBookContactList list;
    // This contact is there to be removed: the expected count of 0 shows that the list is emptied
    // even when the call fails.
    list.m_ContactList.emplace_back();
    EXPECT_EQ(c.expected, book.GetAllContacts(list)) << c.call;
    EXPECT_EQ(c.contacts, list.m_ContactList.size()) << c.call;
    zu::wab::ClearFailures();
  }
  // The first read delivers one person and the second fails, so one of the two persons is kept and
  // the result is still S_OK.
  zu::wab::FailCallOnUse("IMAPITable::QueryRows", 2);
  CAddressBookContactList list;
  EXPECT_EQ(S_OK, book.GetAllContacts(list));
  EXPECT_EQ(1u, list.m_ContactList.size()) << "a failing read ends the walk with what was read";
}

TEST_F(WabFixture, AddContacts) {
  CWindowsAddressBook book;
  book.OpenDefaultAddressBook();
  CAddressBookContactList list;
  CAddressBookContact anna;
  anna.m_wsFirstName = u"Anna";
  anna.m_wsLastName = u"Smith";
  // This name must not survive: the display name is built again from last and first name, giving
  // "Smith, Anna".
  anna.m_wsDisplayName = u"stale";
  anna.m_wsHomeFax = u"555-0100";
  CAddressBookContact acme;
  acme.m_wsCompanyName = u"Acme";
  // With a first name present, the display name is "Bo" and not the company's name.
  acme.m_wsFirstName = u"Bo";
  acme.m_wsPrimaryFax = u"555-0300";
  CAddressBookContact solo;
  solo.m_wsFirstName = u"Cy";
  solo.m_wsPrimaryFax = u"555-0400";
  list.m_ContactList = {anna, acme, solo};
  ASSERT_EQ(S_OK, book.AddContacts(list));
  EXPECT_EQ(u"Smith, Anna", list.m_ContactList.front().m_wsDisplayName) << "rebuilt in the caller's list";

  // The entries come back in name order, not in the order added: Bo, Cy, then Smith, Anna. The
  // indexes below rely on that.
  const std::vector<zu::wab::Entry> entries = zu::wab::ListEntries();
  ASSERT_EQ(3u, entries.size());
  EXPECT_EQ(u"Bo", Text(entries[0], PR_DISPLAY_NAME_W));
  EXPECT_EQ(u"555-0300", Text(entries[0], PR_BUSINESS_FAX_NUMBER_W)) << "with a company: the business fax";
  EXPECT_FALSE(Has(entries[0], PR_PRIMARY_FAX_NUMBER_W)) << "the primary number is not written";
  EXPECT_EQ(u"555-0400", Text(entries[1], PR_HOME_FAX_NUMBER_W)) << "without one: the home fax";
  EXPECT_EQ(u"Smith, Anna", Text(entries[2], PR_DISPLAY_NAME_W));
  EXPECT_EQ(u"", Text(entries[2], PR_EMAIL_ADDRESS_W)) << "an empty field is written empty";
  EXPECT_EQ(static_cast<ULONG>(MAPI_MAILUSER), entries[2].ObjectType());

  struct Case {
    const char* call;
    HRESULT expected;
  } cases[] = {
      {"IABContainer::CreateEntry", ZU_E_WAB_CREATE_ENTRY},
      {"IMailUser::SetProps", ZU_E_WAB_SET_PROPS},
      {"IMailUser::SaveChanges", ZU_E_WAB_SAVE_CHANGES},
  };
  for (const Case& c : cases) {
    // The store is emptied first, so that the single entry expected below can only come from this
    // case.
    for (const zu::wab::Entry& e : zu::wab::ListEntries()) zu::wab::RemoveEntry(e.id);
    CAddressBookContactList two;
    two.m_ContactList = {anna, solo};
    // Only the first use fails, which hits Anna. The call goes on to Cy and still returns Anna's
    // failure code at the end.
    zu::wab::FailCallOnUse(c.call, 1);
    EXPECT_EQ(c.expected, book.AddContacts(two)) << c.call;
    const std::vector<zu::wab::Entry> left = zu::wab::ListEntries();
    ASSERT_EQ(1u, left.size()) << c.call << ": the second is still added";
    EXPECT_EQ(u"Cy", Text(left[0], PR_DISPLAY_NAME_W));
    zu::wab::ClearFailures();
  }
}

TEST_F(WabFixture, SaveEditedAndDeleteContacts) {
  AddPerson({{PR_DISPLAY_NAME_W, u"Smith, Anna"}, {PR_GIVEN_NAME_W, u"Anna"}, {PR_SURNAME_W, u"Smith"},
             {PR_HOME_FAX_NUMBER_W, u"555-0100"}, {PR_BUSINESS_FAX_NUMBER_W, u"555-0101"}});
  AddPerson({{PR_DISPLAY_NAME_W, u"Zed"}, {PR_HOME_FAX_NUMBER_W, u"555-0900"}});
  CWindowsAddressBook book;
  book.OpenDefaultAddressBook();

  // A contact without an entry identifier is passed over: the result is S_OK, and the store keeps
  // its two persons without gaining a third.
  CAddressBookContactList noId;
  CAddressBookContact stray;
  stray.m_wsFirstName = u"Nobody";
  noId.m_ContactList.push_back(stray);
  EXPECT_EQ(S_OK, book.SaveEditedContacts(noId));
  EXPECT_EQ(2u, zu::wab::ListEntries().size());

  CFaxContactList list;
  list.LoadFaxContacts(book, u"Home Fax:(%s)", u"Business Fax:(%s)");
  // Anna has two numbers and Zed one, which makes three elements, Anna's twins first.
  ASSERT_EQ(3u, list.m_Contacts.size());
  CAddressBookContactList edited;
  // The copy keeps the entry identifier of the person read, and by it the edit reaches the stored
  // entry instead of adding another.
  CAddressBookContact anna = list.m_Contacts.front();
  anna.m_wsFirstName = u"Ann";
  edited.m_ContactList.push_back(anna);
  EXPECT_EQ(S_OK, book.SaveEditedContacts(edited));
  std::vector<zu::wab::Entry> entries = zu::wab::ListEntries();
  ASSERT_EQ(2u, entries.size());
  EXPECT_EQ(u"Smith, Ann", Text(entries[0], PR_DISPLAY_NAME_W));
  EXPECT_EQ(u"Ann", Text(entries[0], PR_GIVEN_NAME_W));

  // Both twins name one person: it goes, and the second identifier finds nothing.
  CAddressBookContactList twins;
  auto it = list.m_Contacts.begin();
  twins.m_ContactList.push_back(*it++);
  twins.m_ContactList.push_back(*it);
  // The failure comes at the second allocation, when building the list of identifiers has already
  // begun.
  zu::wab::FailCallOnUse("IWABObject::AllocateMore", 2);
  EXPECT_EQ(ZU_E_WAB_OPEN_PAB, book.DeleteContacts(twins));
  EXPECT_EQ(2u, zu::wab::ListEntries().size()) << "a list not built whole deletes nothing";
  zu::wab::ClearFailures();
  EXPECT_EQ(S_OK, book.DeleteContacts(twins));
  entries = zu::wab::ListEntries();
  ASSERT_EQ(1u, entries.size());
  EXPECT_EQ(u"Zed", Text(entries[0], PR_DISPLAY_NAME_W));
  // The person is gone by now, but the identifiers in the list still take the call as far as
  // DeleteEntries, whose failure has a code of its own.
  zu::wab::FailCallOnUse("IABContainer::DeleteEntries", 1);
  EXPECT_EQ(ZU_E_WAB_DELETE_ENTRIES, book.DeleteContacts(twins));
}

}  // namespace
