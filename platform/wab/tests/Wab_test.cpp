/*
 * Drives the address book as a client would, through WABOpen looked up in the loaded module, and
 * compares what the interfaces report with what the store behind them holds. SetUp removes the
 * listed entries and opens a new book for each test, so tests can expect exact entry counts.
 * Entries are made either through the container or directly with WriteEntry. Failures ordered with
 * FailCallOnUse outlive the fixture object, so they are cleared on both sides of a test. Buffers
 * handed out go back through FreeBuffer, interfaces through Release.
 */
#include "platform/wab/Wab.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/module/Library.h"
#include "platform/wab/WabStore.h"

namespace {

class WabTest : public ::testing::Test {
 protected:
  // Failures are cleared first, so none can hit the calls that open the book. ListEntries returns
  // its own vector, so removing entries while walking it does not disturb the loop.
  void SetUp() override {
    zu::wab::ClearFailures();
    for (const zu::wab::Entry& e : zu::wab::ListEntries()) zu::wab::RemoveEntry(e.id);
    HMODULE module = LoadLibraryW(u"C:\\Windows\\System32\\WAB32.DLL");
    ASSERT_NE(nullptr, module);
    auto open = zu::ProcAs<LPWABOPEN>(GetProcAddress(module, "WABOpen"));
    ASSERT_NE(nullptr, open);
    ASSERT_EQ(S_OK, open(&m_book, &m_wab, nullptr, 0));
  }
  // Runs even when an ASSERT in SetUp gave up early, hence the null checks.
  void TearDown() override {
    if (m_book) m_book->Release();
    if (m_wab) m_wab->Release();
    zu::wab::ClearFailures();
  }

  // The caller owns the returned reference and must release it. EXPECT is used because ASSERT
  // can't leave a function that returns a value.
  IABContainer* OpenPab(ULONG flags) {
    ULONG cb = 0;
    LPENTRYID id = nullptr;
    EXPECT_EQ(S_OK, m_book->GetPAB(&cb, &id));
    ULONG type = 0;
    LPUNKNOWN unknown = nullptr;
    EXPECT_EQ(S_OK, m_book->OpenEntry(cb, id, &IID_IABContainer, flags, &type, &unknown));
    EXPECT_EQ(MAPI_ABCONT, type);
    m_wab->FreeBuffer(id);
    return static_cast<IABContainer*>(unknown);
  }

  LPADRBOOK m_book = nullptr;
  LPWABOBJECT m_wab = nullptr;
};

TEST_F(WabTest, CreatedEntryIsListedWithErrorValuesForAbsentColumns) {
  IABContainer* pab = OpenPab(MAPI_BEST_ACCESS);
  ASSERT_NE(nullptr, pab);
  LPMAPIPROP entry = nullptr;
  ASSERT_EQ(S_OK, pab->CreateEntry(0, nullptr, CREATE_CHECK_DUP_STRICT, &entry));
  WCHAR name[] = u"Smith, Anna";
  WCHAR fax[] = u"555-0100";
  SPropValue values[2] = {};
  values[0].ulPropTag = PR_DISPLAY_NAME_W;
  values[0].Value.lpszW = name;
  values[1].ulPropTag = PR_HOME_FAX_NUMBER_W;
  values[1].Value.lpszW = fax;
  LPSPropProblemArray problems = nullptr;
  ASSERT_EQ(S_OK, entry->SetProps(2, values, &problems));
  EXPECT_EQ(nullptr, problems);
  ASSERT_EQ(S_OK, entry->SaveChanges(0));
  entry->Release();

  LPMAPITABLE table = nullptr;
  ASSERT_EQ(S_OK, pab->GetContentsTable(MAPI_UNICODE, &table));
  // Cells come back in this column order, which the indexes 0 to 3 below rely on. Only the home
  // fax was set, so the business fax column has no value.
  SizedSPropTagArray<4> columns = {4, {PR_DISPLAY_NAME_W, PR_ENTRYID, PR_BUSINESS_FAX_NUMBER_W, PR_OBJECT_TYPE}};
  ASSERT_EQ(S_OK, table->SetColumns(columns.get(), 0));
  ASSERT_EQ(S_OK, table->SeekRow(BOOKMARK_BEGINNING, 0, nullptr));
  LPSRowSet rows = nullptr;
  ASSERT_EQ(S_OK, table->QueryRows(1, 0, &rows));
  ASSERT_EQ(1u, rows->cRows);
  const SPropValue* props = rows->aRow[0].lpProps;
  EXPECT_EQ(std::u16string(u"Smith, Anna"), props[0].Value.lpszW);
  EXPECT_EQ(16u, props[1].Value.bin.cb);
  // An absent value keeps its place in the row: the tag keeps the property's number but takes the
  // type PT_ERROR, and the reason is in Value.err.
  EXPECT_EQ(PROP_TAG(PT_ERROR, PROP_ID(PR_BUSINESS_FAX_NUMBER_W)), props[2].ulPropTag);
  EXPECT_EQ(MAPI_E_NOT_FOUND, props[2].Value.err);
  EXPECT_EQ(MAPI_MAILUSER, props[3].Value.ul);
  // The identifier lies in the row's memory, so it is copied before that is freed.
  const std::string id(reinterpret_cast<const char*>(props[1].Value.bin.lpb), props[1].Value.bin.cb);
  // The property array is a separate buffer reached through the row set, so it goes first.
  m_wab->FreeBuffer(rows->aRow[0].lpProps);
  m_wab->FreeBuffer(rows);
  ASSERT_EQ(S_OK, table->QueryRows(1, 0, &rows));
  EXPECT_EQ(0u, rows->cRows) << "the end of the table";
  m_wab->FreeBuffer(rows);
  table->Release();

  // Deleting what is there and what is not.
  BYTE missing[16] = {1};
  // One known and one unknown identifier: the known entry is still deleted.
  SBinary ids[2] = {{16, reinterpret_cast<LPBYTE>(const_cast<char*>(id.data()))}, {16, missing}};
  ENTRYLIST list = {2, ids};
  EXPECT_EQ(MAPI_W_PARTIAL_COMPLETION, pab->DeleteEntries(&list, 0));
  EXPECT_TRUE(zu::wab::ListEntries().empty());
  list.cValues = 1;
  ids[0] = {16, missing};
  EXPECT_EQ(MAPI_W_PARTIAL_COMPLETION, pab->DeleteEntries(&list, 0));
  pab->Release();
}

TEST_F(WabTest, OpenEntryAndAccess) {
  zu::wab::Entry e;
  e.props[PR_DISPLAY_NAME_W].text = u"Lee";
  ASSERT_EQ(0, zu::wab::WriteEntry(e));
  const std::string bytes = zu::wab::IdBytes(e.id);
  ULONG type = 0;
  LPUNKNOWN unknown = nullptr;
  // With no interface named, the object type decides what comes back, so the type is checked
  // before the cast below.
  ASSERT_EQ(S_OK, m_book->OpenEntry(16, reinterpret_cast<LPENTRYID>(const_cast<char*>(bytes.data())), nullptr, 0,
                                    &type, &unknown));
  EXPECT_EQ(MAPI_MAILUSER, type);
  auto* user = static_cast<IMailUser*>(unknown);
  SizedSPropTagArray<1> tags = {1, {PR_DISPLAY_NAME_W}};
  EXPECT_EQ(MAPI_E_NO_ACCESS, user->DeleteProps(tags.get(), nullptr)) << "opened without MAPI_MODIFY";
  user->Release();

  BYTE other[16] = {9};
  // `unknown` still holds the pointer released above, so the null check shows that a failing
  // OpenEntry clears it.
  EXPECT_EQ(MAPI_E_NOT_FOUND, m_book->OpenEntry(16, reinterpret_cast<LPENTRYID>(other), nullptr, 0, &type, &unknown));
  EXPECT_EQ(nullptr, unknown);
  BYTE odd[3] = {1, 2, 3};
  EXPECT_EQ(MAPI_E_NOT_FOUND, m_book->OpenEntry(3, reinterpret_cast<LPENTRYID>(odd), nullptr, 0, &type, &unknown));
}

TEST_F(WabTest, FailsOnTheNthUse) {
  ULONG cb = 0;
  LPENTRYID id = nullptr;
  // Uses count from here: the first succeeds, the second fails, the third succeeds again.
  zu::wab::FailCallOnUse("IAddrBook::GetPAB", 2, MAPI_E_NOT_FOUND);
  EXPECT_EQ(S_OK, m_book->GetPAB(&cb, &id));
  m_wab->FreeBuffer(id);
  EXPECT_EQ(MAPI_E_NOT_FOUND, m_book->GetPAB(&cb, &id));
  EXPECT_EQ(nullptr, id);
  EXPECT_EQ(S_OK, m_book->GetPAB(&cb, &id)) << "only the n-th use fails";
  m_wab->FreeBuffer(id);
}

TEST_F(WabTest, MemoryChainFreedWithItsHead) {
  LPVOID head = nullptr, more = nullptr;
  ASSERT_EQ(S_OK, m_wab->AllocateBuffer(8, &head));
  ASSERT_EQ(S_OK, m_wab->AllocateMore(100, head, &more));
  // A request for 0 bytes must still succeed and give an aligned pointer.
  ASSERT_EQ(S_OK, m_wab->AllocateMore(0, head, &more));
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(more) % 16);
  EXPECT_EQ(MAPI_E_INVALID_PARAMETER, m_wab->AllocateMore(8, more, &more)) << "linked only to a head";
  m_wab->FreeBuffer(head);  // the address sanitizer build sees a leak or a double free here
  m_wab->FreeBuffer(nullptr);
}

TEST_F(WabTest, DamagedFilesArePassedOver) {
  zu::wab::Entry good;
  good.props[PR_DISPLAY_NAME_W].text = u"Good\nline";
  ASSERT_EQ(0, zu::wab::WriteEntry(good));
  const std::string dir = zu::wab::StoreDir() + "/entries/";
  // In turn: no "=", a tag that isn't hex, a PT_LONG that isn't decimal, and an unknown escape.
  for (const char* text : {"3001001F\n", "zzzzzzzz=1\n", "0FFE0003=notanumber\n", "3001001F=bad\\q\n"}) {
    // The temporary stream truncates the file and closes it at the end of the statement, before
    // ListEntries reads it.
    std::ofstream(dir + "0123456789abcdef0123456789abcdef.entry") << text;
    std::vector<std::string> damaged;
    const std::vector<zu::wab::Entry> entries = zu::wab::ListEntries(&damaged);
    ASSERT_EQ(1u, entries.size()) << text;
    EXPECT_EQ(u"Good\nline", entries[0].DisplayName()) << "escapes read back";
    EXPECT_EQ(1u, damaged.size()) << text;
  }
  std::ofstream(dir + "notanid.entry") << "3001001F=x\n";
  EXPECT_EQ(1u, zu::wab::ListEntries().size()) << "a file not named by an identifier is not an entry";
  // The path would lead to the file just written, yet the text is no identifier and must be
  // refused.
  EXPECT_EQ(ENOENT, zu::wab::RemoveEntry("../entries/notanid"));
}

}  // namespace
