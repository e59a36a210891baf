// The block list, the fax phone book and their limits read from the device emulator through the real file and
// document caches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datamodel/cache/XmlDocumentCache.h"
#include "datamodel/cache/XmlFileCache.h"
#include "datamodel/testing/CacheTestUtil.h"
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "deviceio/httpclient/HTTPClient.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxBlockListCapHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxBlockListDynHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxPhoneBookCapHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxPhoneBookDynHelper.h"
#include "faxservice/factories/tests/DeviceCaches.h"
#include "faxservice/testing/HelperTestSupport.h"
#include "platform/testing/Emulator.h"
#include "platform/testing/RunTool.h"

namespace ZuDeviceModel {
namespace {

using testing::Hex;
using testing::U8;

std::string Models() { return zu::testing::SourceDir() + "/models"; }

// Counts lines, not occurrences: each comparison adds 0 or 1, so a line holding the needle twice
// still counts once.
size_t Count(const std::vector<std::string>& lines, const std::string& needle) {
  size_t n = 0;
  for (const auto& line : lines) n += line.find(needle) != std::string::npos;
  return n;
}

// The caches of a device service over a real connection and client, with the four documents at their URIs.
struct Caches : testing::DeviceCaches {
  // Each resource type is bound to the path it is requested under. The request counts at the end
  // of the first test search for these paths, so both places must change together.
  explicit Caches(const std::string& address)
      : DeviceCaches(address, {{Resources::VedraFaxBlockListDyn, u"/DevMgmt/FaxBlockListDyn.xml"},
                               {Resources::VedraFaxBlockListCap, u"/DevMgmt/FaxBlockListCap.xml"},
                               {Resources::VedraFaxPhoneBookDyn, u"/DevMgmt/FaxPhoneBookDyn.xml"},
                               {Resources::VedraFaxPhoneBookCap, u"/DevMgmt/FaxPhoneBookCap.xml"}}) {}
};

TEST(BlockListPhoneBookDevice, ListsAndLimitsFromTheDevice) {
  zu::testing::CDeviceEmulator device("127.0.41.1", "blockbook", Models());
  Caches caches(device.HostPort());
  // The list is read twice with a fresh vector and helper, to show that the second read gives the
  // same entries and, by the request count below, that it isn't answered from the cache.
  for (int read = 1; read <= 2; ++read) {
    std::vector<BlockedFaxNumberEntry> blocked;
    CFaxDataAdaptorFaxBlockListDynHelper helper(caches.documents);
    ASSERT_EQ(Hex(helper.GetBlockedFaxNumbers(blocked)), Hex(S_OK));
    ASSERT_EQ(blocked.size(), 3u);
    EXPECT_EQ(U8(blocked[0].Number), "5550199");
    // Match 3 is the value read from matchAny; 0 stands for an entry without a recognised match.
    EXPECT_EQ(blocked[0].Match, 3u);
    EXPECT_EQ(blocked[0].IDNumber, 3u);
    EXPECT_EQ(U8(blocked[1].Number), "5550177");
    EXPECT_EQ(blocked[1].Match, 0u);
    EXPECT_EQ(blocked[1].IDNumber, 0u);
    EXPECT_EQ(blocked[2].Match, 0u);
    EXPECT_EQ(blocked[2].IDNumber, 7u);
  }
  std::vector<FaxPhoneBookEntryInfo> book;
  CFaxDataAdaptorFaxPhoneBookDynHelper phoneBook(caches.documents);
  ASSERT_EQ(Hex(phoneBook.GetFaxPhoneBookEntries(book)), Hex(S_OK));
  ASSERT_EQ(book.size(), 2u);
  EXPECT_EQ(U8(book[0].PhoneNumber), "5551234");
  EXPECT_TRUE(book[1].IsGroup);
  // A group entry carries the IDs of its members rather than their data.
  EXPECT_EQ(book[1].GroupMemberIDs, (std::vector<DWORD>{1, 5}));

  // The 44 is a marker: the device gives a maximum size but no number length, so MaxEntries
  // becomes 30 and the caller's 44 must survive an S_OK result.
  FaxBlockListCapabilities blockCaps{0, 44};
  CFaxDataAdaptorFaxBlockListCapHelper blockCap(caches.documents);
  EXPECT_EQ(Hex(blockCap.GetFaxBlockListCapabilities(&blockCaps)), Hex(S_OK));
  EXPECT_EQ(blockCaps.MaxEntries, 30u);
  EXPECT_EQ(blockCaps.MaxNumberLength, 44u);

  FaxPhoneBookCapabilities bookCaps;
  // The same kind of marker: the 9 must still be there after the read, as the device states no
  // group limit.
  bookCaps.MaxGroupEntries = 9;
  CFaxDataAdaptorFaxPhoneBookCapHelper bookCap(caches.documents);
  EXPECT_EQ(Hex(bookCap.GetFaxPhoneBookCapabilities(&bookCaps)), Hex(S_OK));
  EXPECT_EQ(bookCaps.MaxEntries, 100u);
  EXPECT_EQ(bookCaps.MaxNameLength, 20u);
  EXPECT_EQ(bookCaps.MaxPhoneNumberLength, 50u);
  EXPECT_EQ(bookCaps.MaxGroupEntries, 9u);
  EXPECT_FALSE(bookCaps.GroupEntriesSupported);

  // Every list read goes to the device.
  const auto lines = device.LogLines();
  // Two loop passes make two requests for the block list, and the single phone book read makes
  // one. The quotes in the needle keep longer paths from matching.
  EXPECT_EQ(Count(lines, "\"uri\": \"/DevMgmt/FaxBlockListDyn.xml\""), 2u);
  EXPECT_EQ(Count(lines, "\"uri\": \"/DevMgmt/FaxPhoneBookDyn.xml\""), 1u);
}

TEST(BlockListPhoneBookDevice, UnreachableDeviceGivesItsCodeAndNoEntries) {
  std::string address;
  {
    // The emulator lives only inside this block. Its address is kept after it is gone, which
    // leaves the caches with a device that no longer answers.
    zu::testing::CDeviceEmulator device("127.0.41.2", "blockbook", Models());
    address = device.HostPort();
  }
  Caches caches(address);
  // Two entries are put in beforehand, so an empty vector afterwards proves that the helper clears
  // the list even when the read fails.
  std::vector<BlockedFaxNumberEntry> blocked(2);
  CFaxDataAdaptorFaxBlockListDynHelper helper(caches.documents);
  const HRESULT hr = helper.GetBlockedFaxNumbers(blocked);
  // Only failure is asked for, not a particular code.
  EXPECT_TRUE(FAILED(hr)) << Hex(hr);
  EXPECT_TRUE(blocked.empty());
  std::vector<FaxPhoneBookEntryInfo> book(2);
  CFaxDataAdaptorFaxPhoneBookDynHelper phoneBook(caches.documents);
  EXPECT_TRUE(FAILED(phoneBook.GetFaxPhoneBookEntries(book)));
  EXPECT_TRUE(book.empty());
}

}  // namespace
}  // namespace ZuDeviceModel
