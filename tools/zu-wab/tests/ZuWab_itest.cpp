// The built zu-wab against the address book of this process: what the tool writes, the book reads, and back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/RunTool.h"
#include "platform/testing/TestRoot.h"
#include "platform/wab/WabStore.h"
#include "senddialog/addressbook/WindowsAddressBook.h"

namespace {

using WindowsAddressBook::CAddressBookContactList;
using WindowsAddressBook::CWindowsAddressBook;

// Runs the built tool and the address book classes of the test process against the same store, so
// that what one side writes is checked through the other. The helper starts the tool and hands
// back its exit code and output. The tests cover a full add, list, show and remove cycle, a save
// that fails halfway through a batch, and command lines that must be refused.
zu::testing::ToolOutcome ZuWab(std::vector<std::string> args) {
  static const std::string tool = zu::testing::BinaryDir() + "/tools/zu-wab/zu-wab";
  return zu::testing::RunTool(tool, std::move(args));
}

// The tests share one book, and the exact contact count below holds only if it starts out empty.
void Clear() {
  for (const zu::wab::Entry& e : zu::wab::ListEntries()) zu::wab::RemoveEntry(e.id);
}

TEST(ZuWab, AddedFromTheShellReadByTheBook) {
  Clear();
  auto r = ZuWab({"add", "display=Smith, Anna", "first=Anna", "last=Smith", "homefax=555-0100",
                  "businessfax=555-0101"});
  ASSERT_EQ(0, r.exit) << r.err;
  // The tool prints the new ID on a line of its own; the ID without its line end is needed for
  // show and remove.
  const std::string id = r.out.substr(0, r.out.find('\n'));
  ASSERT_EQ(32u, id.size()) << r.out;
  r = ZuWab({"add", "--list", "display=Friends"});
  ASSERT_EQ(0, r.exit) << r.err;

  r = ZuWab({"list"});
  ASSERT_EQ(0, r.exit) << r.err;
  EXPECT_NE(std::string::npos, r.out.find(" list Friends\n")) << r.out;
  EXPECT_NE(std::string::npos, r.out.find(id + " person Smith, Anna\n")) << r.out;
  r = ZuWab({"show", id});
  ASSERT_EQ(0, r.exit) << r.err;
  EXPECT_NE(std::string::npos, r.out.find("homefax=555-0100\n")) << r.out;

  CWindowsAddressBook book;
  book.OpenDefaultAddressBook();
  CAddressBookContactList contacts;
  ASSERT_EQ(S_OK, book.GetAllContacts(contacts));
  // The store holds two entries by now, but the distribution list Friends does not count as a
  // contact.
  ASSERT_EQ(1u, contacts.m_ContactList.size());
  EXPECT_EQ(u"555-0101", contacts.m_ContactList.front().m_wsBusinessFax);

  r = ZuWab({"remove", id});
  EXPECT_EQ(0, r.exit) << r.err;
  // Removing the same ID again must fail with 1, as the entry is gone.
  r = ZuWab({"remove", id});
  EXPECT_EQ(1, r.exit);
  EXPECT_NE(std::string::npos, r.err.find("no such entry")) << r.err;
}

TEST(ZuWab, FirstOfTwoSavesFailsTheSecondIsListed) {
  Clear();
  CWindowsAddressBook book;
  book.OpenDefaultAddressBook();
  CAddressBookContactList two;
  CAddressBookContact first, second;
  first.m_wsFirstName = u"Anna";
  first.m_wsLastName = u"Smith";
  second.m_wsFirstName = u"Bo";
  second.m_wsLastName = u"Lee";
  two.m_ContactList = {first, second};
  // Makes the first SaveChanges fail, which hits Smith. AddContacts must report that error and
  // still go on to save Lee.
  zu::wab::FailCallOnUse("IMailUser::SaveChanges", 1);
  EXPECT_EQ(WindowsAddressBook::ZU_E_WAB_SAVE_CHANGES, book.AddContacts(two));
  // Disarmed at once, so that the injected failure cannot reach later calls in this process.
  zu::wab::ClearFailures();
  auto r = ZuWab({"list"});
  ASSERT_EQ(0, r.exit) << r.err;
  EXPECT_NE(std::string::npos, r.out.find(" person Lee, Bo\n")) << r.out;
  EXPECT_EQ(std::string::npos, r.out.find("Smith")) << r.out;
}

TEST(ZuWab, WrongArguments) {
  // "nofield" lacks the equals sign, and "colour" is neither a known name nor eight characters
  // long; show needs one ID and remove takes exactly one.
  const std::vector<std::vector<std::string>> cases = {
      {}, {"frobnicate"}, {"add", "nofield"}, {"add", "colour=red"}, {"show"}, {"remove", "a", "b"},
      // An entry of no field would be a person nobody can find or fax.
      {"add"}, {"add", "--list"}, {"add", "display="}};
  for (const auto& args : cases) {
    auto r = ZuWab(args);
    EXPECT_EQ(2, r.exit) << (args.empty() ? "(none)" : args[0]);
  }
  EXPECT_EQ(ZuWab({"list"}).out, "") << "nothing was added";
  EXPECT_NE(ZuWab({"add"}).err.find("add needs at least one FIELD=VALUE with a value"), std::string::npos);
  // The argument count is right, so this gets as far as the lookup and ends with 1, not 2.
  auto r = ZuWab({"show", "../../etc/passwd"});
  EXPECT_EQ(1, r.exit) << "an identifier is never a path";
  r = ZuWab({"--help"});
  EXPECT_EQ(0, r.exit);
}

}  // namespace
