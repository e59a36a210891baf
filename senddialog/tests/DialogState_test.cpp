// The dialog state: selection of contacts and recipients, the MAPI check, the main page's resources, the job's
// render folder and cover-page files, and the two settings files kept between runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "foundation/utils/FileUtils.h"
#include "foundation/utils/PathUtils.h"
#include "foundation/utils/SxSConfig.h"
#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"
#include "platform/registry/Registry.h"
#include "platform/testing/TestRoot.h"
#include "senddialog/state/DovecastDialogState.h"
#include "senddialog/testing/DialogTestSupport.h"
#include "senddialog/tests/StateFiles.h"

using ZuDovecastBusinessLogicLib::CDovecastDialogState;
using ZuDovecastBusinessLogicLib::CFaxContact;

namespace {

using statetest::Native;
using statetest::ReadAll;
using statetest::WriteAll;

// The number goes to the home field for kHomeFax and to the business field for any other type, so
// the tests that pass a bare type number choose the field through this comparison.
CFaxContact Contact(std::u16string wsID, std::u16string wsLast, std::u16string wsFirst, DWORD nType,
                    std::u16string wsNumber, DWORD nSource) {
  CFaxContact c;
  c.m_wsContactID = std::move(wsID);
  c.m_wsLastName = std::move(wsLast);
  c.m_wsFirstName = std::move(wsFirst);
  c.m_nFaxNumType = nType;
  (nType == CFaxContact::kHomeFax ? c.m_wsHomeFax : c.m_wsBusinessFax) = std::move(wsNumber);
  c.m_nSource = nSource;
  // The display name is built from the two names set above, so this call has to follow them.
  // FindAndSelectName compares with the result, for instance "Smith, Anna".
  c.FormatDisplayName();
  return c;
}

// Collects what the command writes to standard output and drops its exit status. A command that
// cannot be started gives an empty string, so callers that want the error text redirect it
// themselves.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// Single quotes keep a path with spaces one shell word. The text itself must not hold a single
// quote.
std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// The folder of the two settings files that SetUp deletes, and the target of the files these tests
// save.
std::u16string UserFax() {
  return ZuUtils::CPathUtils::CombinePath(ZuUtils::CPathUtils::GetZuwerkDataDirectory(false, true), u"Fax");
}

class DialogStateTest : public ::testing::Test {
 protected:
  // The folder must exist because tests write straight into it. The settings files go so that
  // values kept by an earlier test cannot be loaded. m_state is already constructed at this point,
  // so the deletion counts only for what it reads later.
  void SetUp() override {
    ZuUtils::CPathUtils::CreatePathHierarchy(UserFax());
    ZuUtils::CFileUtils::DeleteFileW(UserFax() + u"\\CoverPageValues.ini");
    ZuUtils::CFileUtils::DeleteFileW(UserFax() + u"\\ScanSettings.ini");
  }
  CDovecastDialogState m_state;
};

// Both contacts have the ID 0, which shows that keys are unique only within one list: the match in
// the fax contacts and the match in the speed dials land in separate key lists. Selecting the same
// number twice still returns true but adds no second key.
TEST_F(DialogStateTest, FindAndSelectNumberChecksTheFirstMatchOnce) {
  m_state.m_FaxContactList.m_Contacts = {Contact(u"0", u"Smith", u"Anna", CFaxContact::kBusinessFax, u"555-0101", 1)};
  m_state.m_SpeedDialList.m_Contacts = {Contact(u"0", u"Desk", u"", CFaxContact::kHomeFax, u"5550199", 3)};
  EXPECT_TRUE(m_state.FindAndSelectNumber(u"555-0101"));
  EXPECT_TRUE(m_state.FindAndSelectNumber(u"555-0101"));
  EXPECT_EQ(m_state.m_vCheckedFaxContacts, std::vector<std::u16string>{u"0"});
  // The number is compared as stored, so leaving out the dash of 555-0101 is enough to miss.
  EXPECT_FALSE(m_state.FindAndSelectNumber(u"5550101"));
  // An empty number selects nothing, although each contact here leaves one of its two fax fields
  // unset.
  EXPECT_FALSE(m_state.FindAndSelectNumber(u""));
  EXPECT_TRUE(m_state.FindAndSelectNumber(u"5550199"));
  EXPECT_EQ(m_state.m_vCheckedSpeedDials, std::vector<std::u16string>{u"0"});
}

// The whole name must match, as "last, first" or "first last", in any letter case. Jones comes
// first so that a search which simply took the first contact would give key 0 and fail.
TEST_F(DialogStateTest, FindAndSelectNameByDisplayNameOrFirstAndLast) {
  m_state.m_FaxContactList.m_Contacts = {Contact(u"0", u"Jones", u"Bo", 1, u"1", 1),
                                         Contact(u"1", u"Smith", u"Anna", 1, u"2", 1)};
  for (const char16_t* name : {u"smith, anna", u"anna smith", u"SMITH, ANNA"}) {
    // Without this the key checked for the previous name would satisfy the comparison for the next
    // one.
    m_state.m_vCheckedFaxContacts.clear();
    EXPECT_TRUE(m_state.FindAndSelectName(name)) << zu::ToUtf8(name);
    EXPECT_EQ(m_state.m_vCheckedFaxContacts, std::vector<std::u16string>{u"1"}) << zu::ToUtf8(name);
  }
  EXPECT_FALSE(m_state.FindAndSelectName(u"anna"));
}

// Ad hoc recipients come before the checked fax contacts. The secondary ID is the position in the
// combined list: Smith has contact ID 0 in its own list but secondary ID 2 here.
TEST_F(DialogStateTest, SelectedRecipientsInGroupOrderAndDeletion) {
  m_state.m_FaxContactList.m_Contacts = {Contact(u"0", u"Smith", u"Anna", 1, u"5550101", 1)};
  m_state.AddRecipientToAdHocList(u"First", u"5550001");
  m_state.AddRecipientToAdHocList(u"Second", u"5550002");
  m_state.m_vCheckedFaxContacts = {u"0", u"9"};  // a key without a contact is skipped
  m_state.RebuildSelectedRecipientsList();
  std::vector<std::u16string> ids, names;
  for (const CFaxContact& c : m_state.m_SelectedRecipientList.m_Contacts) {
    ids.push_back(c.m_wsSecondaryID);
    names.push_back(c.m_wsLastName);
  }
  EXPECT_EQ(ids, (std::vector<std::u16string>{u"0", u"1", u"2"}));
  EXPECT_EQ(names, (std::vector<std::u16string>{u"First", u"Second", u"Smith"}));
  // Position 2 is Smith, who came from a checked contact, so deleting it unchecks key 0. Key 9,
  // which has no contact, stays checked.
  m_state.DeleteSelectedRecipient(2);
  EXPECT_EQ(m_state.m_vCheckedFaxContacts, std::vector<std::u16string>{u"9"});
  // Position 0 came from the ad hoc list, so here the contact itself is removed and only Second
  // remains.
  m_state.DeleteSelectedRecipient(0);
  ASSERT_EQ(m_state.m_AdhocRecipientList.m_Contacts.size(), 1u);
  EXPECT_EQ(m_state.m_AdhocRecipientList.m_Contacts.front().m_wsLastName, u"Second");
  m_state.DeleteSelectedRecipient(7);  // no such position: nothing
  EXPECT_EQ(m_state.m_AdhocRecipientList.m_Contacts.size(), 1u);
}

TEST_F(DialogStateTest, CheckedKeysAndLookups) {
  std::vector<std::u16string> keys{u"1", u"3", u"7"};
  // Keys from 3 upwards move up by one, as when a contact is inserted at that position: 1 stays, 3
  // becomes 4 and 7 becomes 8. The bound itself is included.
  m_state.AdjustCheckedItems(3, keys);
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"1", u"4", u"8"}));
  m_state.SetCheckedItems(1, keys);
  // List number 3 takes no keys here: the set is ignored, and the get below leaves the caller's
  // vector as it was instead of emptying it.
  m_state.SetCheckedItems(3, {u"x"});
  std::vector<std::u16string> out{u"kept"};
  m_state.GetCheckedItems(3, out);
  EXPECT_EQ(out, std::vector<std::u16string>{u"kept"});
  // For a known list the vector is replaced, not appended to, so "kept" is gone.
  m_state.GetCheckedItems(1, out);
  EXPECT_EQ(out, keys);
  m_state.AddToCurrentFaxContactsListLookup(u"Speed Dials", 2);
  // The first value added for a title stays; the second add does not replace 2 with 1.
  m_state.AddToCurrentFaxContactsListLookup(u"Speed Dials", 1);
  EXPECT_EQ(m_state.LookupCurrentFaxContactsList(u"Speed Dials"), 2u);
  // Looking up an unknown title answers 0 and also enters the title in the map, which the next
  // line checks.
  EXPECT_EQ(m_state.LookupCurrentFaxContactsList(u"Other"), 0u);
  EXPECT_EQ(m_state.m_mapListTitles.count(u"Other"), 1u);
  EXPECT_FALSE(m_state.GetIsPageInitalized(7));
  // The mark set through one spelling of the name is read back through the other.
  m_state.SetIsPageInitalized(7);
  EXPECT_TRUE(m_state.IsPageInitialized(7));
}

// A valid job needs recipients and at least one of scan files, cover-page files or a document.
// Each source is tried alone, so the previous one is cleared before the next is set.
TEST_F(DialogStateTest, SomethingToSendBesidesRecipients) {
  m_state.AddRecipientToAdHocList(u"A", u"5550001");
  m_state.RebuildSelectedRecipientsList();
  m_state.m_bHasDocument = false;
  EXPECT_FALSE(m_state.HasValidSelectedRecipientsAndData());
  m_state.m_vScanFiles = {u"C:\\scan.tif"};
  EXPECT_TRUE(m_state.HasValidSelectedRecipientsAndData());
  m_state.m_vScanFiles.clear();
  m_state.m_vCoverPageFiles = {u"C:\\c.bmp"};
  EXPECT_TRUE(m_state.HasValidSelectedRecipientsAndData());
  m_state.m_vCoverPageFiles.clear();
  m_state.m_bHasDocument = true;
  EXPECT_TRUE(m_state.HasValidSelectedRecipientsAndData());
  // With a document present, one recipient whose number is not usable still makes the whole check
  // fail.
  m_state.m_SelectedRecipientList.m_Contacts.front().m_wsPrimaryFax = u"abc";
  EXPECT_FALSE(m_state.HasValidSelectedRecipientsAndData());
}

TEST_F(DialogStateTest, MailClientWithExtendedMAPIAskedOnce) {
  // A failed ASSERT leaves only this lambda, not the test.
  auto setClient = [](const std::u16string& wsName, bool bDllPathEx) {
    HKEY h = nullptr;
    const std::u16string wsKey = u"Software\\Clients\\Mail\\" + wsName;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, wsKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              0);
    if (bDllPathEx) {
      const char16_t value[] = u"C:\\mapi.dll";
      // The registry wants the size in bytes with the terminating null: 11 characters and the null
      // make 24 bytes.
      RegSetValueExW(h, u"DLLPathEx", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value);
    }
    RegCloseKey(h);
  };
  {
    // This state is separate because it keeps its first answer. Had m_state been asked while no
    // client was registered, it would go on saying no below.
    CDovecastDialogState none;
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software\\Clients\\Mail");
    EXPECT_FALSE(none.IsMAPIImportSupported());
    setClient(u"Plain", false);
    setClient(u"Extended", true);
    EXPECT_FALSE(none.IsMAPIImportSupported());  // the first answer stays
  }
  // This is the first question to m_state, asked while Extended with its DLLPathEx value is
  // registered. The answer survives the removal of the keys.
  EXPECT_TRUE(m_state.IsMAPIImportSupported());
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Software\\Clients\\Mail");
  EXPECT_TRUE(m_state.IsMAPIImportSupported());
  // Support alone is not enough: with a null first argument the import reports failure.
  EXPECT_FALSE(m_state.ImportMAPIContacts(nullptr, u"Import"));
}

TEST_F(DialogStateTest, MainPageHtmlAndButtonImages) {
  const std::u16string wsPage = m_state.GetHTML(28041);
  // The exact length pins the resource, so any edit of the page has to change this number too.
  EXPECT_EQ(wsPage.size(), 1617u);
  // Equal first and last positions mean the placeholder occurs at most once. They are also equal
  // when it is missing, which is why the next line is needed.
  EXPECT_EQ(wsPage.find(u"~~Fax_Recipients~~"), wsPage.rfind(u"~~Fax_Recipients~~"));
  EXPECT_NE(wsPage.find(u"~~Fax_Recipients~~"), std::u16string::npos);
  EXPECT_EQ(m_state.GetHTML(28042).size(), 56u);
  EXPECT_EQ(m_state.GetHTML(28043), u"");

  const std::u16string wsDir = UserFax();
  struct Case { DWORD id; const char16_t* name; const char* size; } cases[] = {
      {28044, u"bg_button_span.gif", "300 by 24"}, {28045, u"bg_button_a.gif", "18 by 24"}};
  for (const Case& c : cases) {
    const std::u16string wsPath = wsDir + u"\\" + c.name;
    // SaveResource keeps a file that is already there, so a leftover would be tested in place of
    // the resource.
    ZuUtils::CFileUtils::DeleteFileW(wsPath);
    ASSERT_TRUE(m_state.SaveResource(wsPath, c.id)) << c.id;
    const std::string bytes = ReadAll(Native(wsPath));
    EXPECT_EQ(bytes.substr(0, 6), "GIF89a") << c.id;
    // Decoding the image checks more than its signature, and pamfile prints the dimensions in the
    // form held in the table. Error output is joined in so that a missing tool or a broken image
    // shows in the failure message. The test needs the netpbm tools installed.
    const std::string info = Shell("giftopnm " + Quoted(Native(wsPath)) + " 2>&1 | pamfile 2>&1");
    EXPECT_NE(info.find(c.size), std::string::npos) << c.id << ": " << info;
  }
  const std::u16string wsKept = wsDir + u"\\kept.gif";
  std::ofstream(Native(wsKept)) << "mine";
  // An existing file counts as success and is left untouched.
  EXPECT_TRUE(m_state.SaveResource(wsKept, 28044));
  EXPECT_EQ(ReadAll(Native(wsKept)), "mine");
  // An unknown resource ID also returns true but creates no file, so the return value alone does
  // not prove that a file exists.
  EXPECT_TRUE(m_state.SaveResource(wsDir + u"\\other.htm", 28099));
  EXPECT_FALSE(ZuUtils::CFileUtils::FileExists(wsDir + u"\\other.htm"));
  // The folder of the target is not created on the way, so a missing one is a failure.
  EXPECT_FALSE(m_state.SaveResource(wsDir + u"\\no such folder\\a.gif", 28045));
}

TEST_F(DialogStateTest, SaveHtmlPageWritesUtf8WithoutMark) {
  const std::u16string wsPath = UserFax() + u"\\recipients.htm";
  EXPECT_FALSE(m_state.SaveHtmlPage(u"", u"x"));
  ASSERT_TRUE(m_state.SaveHtmlPage(wsPath, u"<p>Zoë</p>"));
  // The comparison starts at the first byte, so a byte-order mark would fail it. The ë becomes the
  // two bytes C3 AB, and the "<" after them ends the hex escape.
  EXPECT_EQ(ReadAll(Native(wsPath)), "<p>Zo\xC3\xAB</p>");
}

}  // namespace
