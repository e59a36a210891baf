/*
 * Checks the page store of a fax job through its public calls: pages go in with AddFaxPage and
 * come back as records, identifiers, page numbers and lists of file names. AddPages and
 * PageNumbers do the filling and reading, so a short string such as ddc stands for a whole store
 * and the generated names show which page landed where. Conversion is tried with a fake behind
 * IPageConversion, which touches no real files. Every test builds its own stores, so identifiers
 * start at 1 again.
 */
#include "printpath/faxmanager/FaxImagePipe.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/Utf.h"

namespace {

using namespace ZuFax;

using Files = std::vector<std::u16string>;

// Adds pages of the given kinds named after their kind and position: d1, d2 … c1 … s1 ….
void AddPages(CFaxImagePipe& store, const std::u16string& kinds) {
  // Indexed by the kind constant itself, so the three kinds must have values from 0 to 2.
  int counts[3] = {0, 0, 0};
  for (char16_t k : kinds) {
    CCorvoAiOPageInfo page;
    const DWORD kind = k == u'd' ? kDocumentPage : k == u'c' ? kCoverPage : kScannedPage;
    page.m_nPageKind = kind;
    // The count goes up before it is used, so names start at 1: dcd gives d1, c1, d2. The number
    // is a single character, which limits a store to nine pages of a kind.
    page.m_strFileName = std::u16string(1, k) + static_cast<char16_t>(u'0' + ++counts[kind]);
    store.AddFaxPage(page);
  }
}

std::vector<DWORD> PageNumbers(const CFaxImagePipe& store) {
  std::vector<DWORD> numbers;
  for (DWORD id : store.GetListOfPageIDs()) {
    CCorvoAiOPageInfo page;
    EXPECT_EQ(S_OK, store.GetFaxPage(id, page));
    numbers.push_back(page.m_nPageNumber);
  }
  return numbers;
}

TEST(FaxImagePipeTest, EmptyStore) {
  CFaxImagePipe store;
  CCorvoAiOPageInfo page;
  // A value set beforehand shows that the failed call leaves the caller's record alone.
  page.m_strFileName = u"untouched";
  EXPECT_EQ(ZU_E_FAX_FAILURE, store.GetLastFaxPage(page));
  EXPECT_EQ(u"untouched", page.m_strFileName);
  EXPECT_TRUE(store.GetListOfPageIDs().empty());
  Files files;
  EXPECT_EQ(S_OK, store.GetListOfOutputFiles(files, kAllPages));
  EXPECT_EQ(S_OK, store.GetRecipientsListOfOutputFiles(1, files));
  EXPECT_TRUE(files.empty());
  EXPECT_EQ(0u, store.GetNumberOfPagesToSendToEachRecipient());
  EXPECT_EQ(ZU_E_FAX_FAILURE, store.ConvertSourceFaxPages(u"Fax", u"", u""));
}

TEST(FaxImagePipeTest, PageNumbersAndPagesPerRecipient) {
  // Cover pages all take number 1 and the other pages count on from there: in dddccs the documents
  // get 2 to 4 and the scanned page 5, although the covers were added after the documents. A
  // recipient gets one cover, so the second adds nothing: 1 + 3 + 1 = 5.
  struct Case {
    const char* name;
    std::u16string kinds;
    std::vector<DWORD> numbers;
    DWORD perRecipient;
  } cases[] = {
      {"three document, two cover, one scanned", u"dddccs", {2, 3, 4, 1, 1, 5}, 5},
      {"no cover pages", u"dds", {1, 2, 3}, 3},
      {"cover pages only", u"cc", {1, 1}, 1},
      {"cover and scanned", u"cs", {1, 2}, 2},
  };
  for (const Case& c : cases) {
    CFaxImagePipe store;
    AddPages(store, c.kinds);
    store.SetProperPageNumbers();
    EXPECT_EQ(c.numbers, PageNumbers(store)) << c.name;
    EXPECT_EQ(c.perRecipient, store.GetNumberOfPagesToSendToEachRecipient()) << c.name;
  }
}

TEST(FaxImagePipeTest, EachRecipientGetsItsOwnCoverPage) {
  CFaxImagePipe store;
  AddPages(store, u"ddcccs");
  Files files;
  // Recipients count from 1, and the cover comes first in the list even though it was added after
  // the documents.
  EXPECT_EQ(S_OK, store.GetRecipientsListOfOutputFiles(2, files));
  EXPECT_EQ((Files{u"c2", u"d1", u"d2", u"s1"}), files);
  files.clear();
  // Three covers leave none for recipient 4, which still counts as success.
  EXPECT_EQ(S_OK, store.GetRecipientsListOfOutputFiles(4, files)) << "more recipients than cover pages";
  EXPECT_EQ((Files{u"d1", u"d2", u"s1"}), files);
  EXPECT_EQ(ZU_E_FAX_FAILURE, store.GetRecipientsListOfOutputFiles(0, files));
  EXPECT_EQ(ZU_E_FAX_FAILURE, store.GetRecipientsListOfOutputFiles(-1, files));

  CFaxImagePipe noCovers;
  AddPages(noCovers, u"ds");
  files.clear();
  EXPECT_EQ(S_OK, noCovers.GetRecipientsListOfOutputFiles(1, files));
  EXPECT_EQ((Files{u"d1", u"s1"}), files);
}

TEST(FaxImagePipeTest, ListingsByKind) {
  CFaxImagePipe store;
  AddPages(store, u"dcsd");
  EXPECT_EQ(2u, store.GetNumberOfFaxPages(kDocumentPage));
  EXPECT_EQ(0u, store.GetNumberOfFaxPages(kAllPages)) << "3 counts nothing here";
  Files files = {u"kept"};
  // The call appends to the list, so a caller that wants a fresh one must clear it first.
  store.GetListOfOutputFiles(files, kAllPages);
  EXPECT_EQ((Files{u"kept", u"d1", u"c1", u"s1", u"d2"}), files) << "appended in list order";
  files.clear();
  store.GetListOfOutputFiles(files, kScannedPage);
  EXPECT_EQ(Files{u"s1"}, files);
}

TEST(FaxImagePipeTest, IdentifiersAreNeverReused) {
  CFaxImagePipe store;
  AddPages(store, u"dcd");
  EXPECT_EQ((std::vector<DWORD>{1, 2, 3}), store.GetListOfPageIDs());
  // Takes out documents 1 and 3 and keeps cover page 2. The next page gets 4, not the freed 3, so
  // an identifier held from before cannot come to mean another page.
  EXPECT_EQ(S_OK, store.RemoveFaxPages());
  EXPECT_EQ(std::vector<DWORD>{2}, store.GetListOfPageIDs());
  AddPages(store, u"s");
  EXPECT_EQ((std::vector<DWORD>{2, 4}), store.GetListOfPageIDs());

  CFaxImagePipe documentsOnly;
  AddPages(documentsOnly, u"ddd");
  documentsOnly.RemoveFaxPages();
  EXPECT_TRUE(documentsOnly.GetListOfPageIDs().empty());
}

TEST(FaxImagePipeTest, LookupsAndSave) {
  CFaxImagePipe store;
  AddPages(store, u"dd");
  CCorvoAiOPageInfo page;
  EXPECT_EQ(S_OK, store.GetFaxPage(u"d2", page));
  EXPECT_EQ(2u, page.m_nPageID);
  // Names must match in full: another case, a prefix, a trailing space and an empty name all miss.
  for (const char16_t* name : {u"D2", u"d", u"d2 ", u""})
    EXPECT_EQ(ZU_E_FAX_FAILURE, store.GetFaxPage(std::u16string(name), page)) << zu::ToUtf8(name);
  EXPECT_EQ(ZU_E_FAX_FAILURE, store.GetFaxPage(DWORD(3), page));
  EXPECT_EQ(2u, page.m_nPageID) << "a failed lookup leaves the record";

  page.m_strFileName = u"d2_stage3.mh";
  page.m_nWidth = 1728;
  // Replaces the record under its identifier; from then on the page is found by its new file name.
  EXPECT_EQ(S_OK, store.SaveFaxPage(2, page));
  EXPECT_EQ(ZU_E_FAX_FAILURE, store.SaveFaxPage(9, page));
  CCorvoAiOPageInfo back;
  EXPECT_EQ(S_OK, store.GetFaxPage(u"d2_stage3.mh", back));
  EXPECT_EQ(1728u, back.m_nWidth);
  EXPECT_EQ(S_OK, store.GetLastFaxPage(back));
  EXPECT_EQ(u"d2_stage3.mh", back.m_strFileName);
}

// A conversion that renames every page to its final file and fails where told.
class FakeConversion : public IPageConversion {
 public:
  // The counter belongs to the test and must outlive this object, because Cleanup is still counted
  // while the store is being destroyed.
  FakeConversion(int* pCleanups, HRESULT hr) : m_pCleanups(pCleanups), m_hr(hr) {}
  HRESULT ConvertSourceFaxPages(CFaxImagePipe& store, const std::u16string& wsPrinterName,
                                const std::u16string& wsHeaderName, const std::u16string& wsFaxNumber) override {
    m_args = wsPrinterName + u"|" + wsHeaderName + u"|" + wsFaxNumber;
    for (DWORD id : store.GetListOfPageIDs()) {
      CCorvoAiOPageInfo page;
      store.GetFaxPage(id, page);
      page.m_strFileName += u"_stage3.mh";
      // The page is a local copy, so the new name reaches the store through this call.
      store.SaveFaxPage(id, page);
    }
    return m_hr;
  }
  void Cleanup() override { ++*m_pCleanups; }

  int* m_pCleanups;
  HRESULT m_hr;
  std::u16string m_args;
};

TEST(FaxImagePipeTest, ConversionRunsThroughTheInterface) {
  int cleanups = 0;
  {
    auto conversion = std::make_unique<FakeConversion>(&cleanups, S_OK);
    // Taken before the move, because ownership passes to the store; the pointer is good until the
    // inner scope ends.
    FakeConversion* pConversion = conversion.get();
    CFaxImagePipe store(std::move(conversion));
    AddPages(store, u"dc");
    EXPECT_EQ(S_OK, store.ConvertSourceFaxPages(u"Fax", u"Station", u"555"));
    EXPECT_EQ(u"Fax|Station|555", pConversion->m_args);
    Files files;
    store.GetRecipientsListOfOutputFiles(1, files);
    EXPECT_EQ((Files{u"c1_stage3.mh", u"d1_stage3.mh"}), files);
  }
  EXPECT_EQ(1, cleanups) << "the store's destruction drops the conversion's state";

  // The fake renames its page and then reports failure, so its own code must reach the caller
  // unchanged.
  CFaxImagePipe failing(std::make_unique<FakeConversion>(&cleanups, ZU_HRESULT(0xC6F3)));
  AddPages(failing, u"d");
  EXPECT_EQ(ZU_HRESULT(0xC6F3), failing.ConvertSourceFaxPages(u"Fax", u"", u""));

  CFaxImagePipe without;
  AddPages(without, u"d");
  EXPECT_EQ(ZU_E_FAX_FAILURE, without.ConvertSourceFaxPages(u"Fax", u"", u"")) << "no conversion set";
}

}  // namespace
