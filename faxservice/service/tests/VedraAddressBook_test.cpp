// The address-book objects of the service before and across their initialisation: no device is touched.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "datamodel/testing/CacheTestUtil.h"
#include "faxservice/service/VedraAddressBookCapabilities.h"
#include "faxservice/service/VedraAddressBookInfo.h"
#include "faxservice/service/tests/ServiceFakes.h"

namespace ZuDeviceModel {
namespace {

using testing::Hex;

// The cast is needed because the literal has its top bit set and does not fit a signed 32-bit
// HRESULT. The writing calls answer this code before Initialize, while the reading calls answer
// E_UNEXPECTED.
constexpr HRESULT kNotInitialized = static_cast<HRESULT>(0x83E8E8F9);
const std::u16string kUuid = u"cccccccc-0000-4000-8000-000000000001";

// Shared by the tests of this process and raised by every destroyed CCountedAdaptor, stack objects
// included, so a test that checks it must set it to 0 first.
int g_gone = 0;

class CCountedAdaptor : public CFaxDataAdaptor {
 public:
  // Takes the creator's own reference, which the creator gives back with Dispose.
  CCountedAdaptor() : CFaxDataAdaptor(nullptr, nullptr) { AddRef(); }
  ~CCountedAdaptor() override { ++g_gone; }
};

TEST(VedraAddressBookInfo, BeforeInitializeNothingIsSent) {
  CVedraAddressBookInfo info;
  // The object lives on the stack, so dropping references must not delete it.
  info.SetNoAutoDelete(true);
  // The lambdas capture info by reference and run only in the loop below; the text names the
  // failing call.
  const std::vector<std::pair<const char*, std::function<HRESULT()>>> writers = {
      {"contact create", [&] { return info.AddNewVedraAddressBookEntryToDevice({}, nullptr); }},
      {"contact edit", [&] { return info.EditAVedraAddressBookContactEntryToDevice(kUuid, {}, nullptr); }},
      {"contact delete", [&] { return info.DeleteAVedraAddressBookContactToDevice(kUuid, nullptr); }},
      {"book create", [&] { return info.AddNewVedraAddressBookToDevice({}, nullptr); }},
      {"book edit", [&] { return info.EditAVedraAddressBook(kUuid, {}, nullptr); }},
      {"book delete", [&] { return info.DeleteAVedraAddressBook(kUuid, nullptr); }},
      {"group create", [&] { return info.CreateNewVedraAddressBookGroup(u"", {}, nullptr); }},
      {"group edit", [&] { return info.EditAVedraAddressBookGroup(kUuid, {}, nullptr); }},
      {"group delete", [&] { return info.DeleteAVedraAddressBookGroup(kUuid, nullptr); }},
      {"bodiless request", [&] { return info.SendHTTPCommand(ZuIOStack::kHttpDelete, u"/x", nullptr); }},
  };
  for (const auto& [name, call] : writers) EXPECT_EQ(Hex(call()), Hex(kNotInitialized)) << name;
  // Both vectors start with one element, so the sum of 2 shows that the refused reads did not
  // empty them.
  std::vector<VedraAddressBook> books(1);
  std::vector<VedraAddressBookEntry> entries(1);
  EXPECT_EQ(Hex(info.GetVEDRAAddressBookListFromDevice(&books)), Hex(E_UNEXPECTED));
  EXPECT_EQ(Hex(info.GetVEDRAAddressBookEntries(kUuid, &entries, u"")), Hex(E_UNEXPECTED));
  EXPECT_EQ(books.size() + entries.size(), 2u);

  // A usable adaptor leaves the two null arguments as the reason for E_INVALIDARG.
  CCountedAdaptor adaptor;
  adaptor.SetNoAutoDelete(true);
  EXPECT_EQ(Hex(info.Initialize(nullptr, nullptr, &adaptor)), Hex(E_INVALIDARG));
  EXPECT_EQ(Hex(info.AddNewVedraAddressBookToDevice({}, nullptr)), Hex(kNotInitialized)) << "nothing kept";
}

TEST(VedraAddressBookCapabilities, TypeAndInitialize) {
  CVedraAddressBookCapabilities caps;
  caps.SetNoAutoDelete(true);
  // Starts at 0 so that the 4 must come from the call.
  DWORD dwType = 0;
  EXPECT_EQ(Hex(caps.GetCapabilitiesType(&dwType)), Hex(S_OK));
  EXPECT_EQ(dwType, 4u);
  EXPECT_EQ(Hex(caps.GetCapabilitiesType(nullptr)), Hex(E_INVALIDARG));
  VedraAddressBooksCapInfo books;
  VedraAddressBookContactCapInfo contact;
  VedraAddressBookEntriesCapInfo entries;
  VedraAddressBookGroupCapInfo group;
  EXPECT_EQ(Hex(caps.GetVedraAddressBookCapabilities(&books)), Hex(E_UNEXPECTED));
  EXPECT_EQ(Hex(caps.GetVedraAddressBookContactCapabilities(&contact)), Hex(E_UNEXPECTED));
  EXPECT_EQ(Hex(caps.GetVedraAddressBookEntriesCapabilities(&entries)), Hex(E_UNEXPECTED));
  EXPECT_EQ(Hex(caps.GetVedraAddressBookGroupCapabilities(&group)), Hex(E_UNEXPECTED));

  testing::CFakeDevice device;
  g_gone = 0;
  auto* first = new CCountedAdaptor();
  auto* second = new CCountedAdaptor();
  // A refused call must not keep a reference to first, or it would outlive its replacement below
  // and g_gone would stay 0.
  EXPECT_EQ(Hex(caps.Initialize(nullptr, first)), Hex(E_INVALIDARG));
  EXPECT_EQ(Hex(caps.Initialize(&device, nullptr)), Hex(E_INVALIDARG));
  EXPECT_EQ(Hex(caps.Initialize(&device, first)), Hex(S_OK));
  // References to first stay at two, the test's and the object's; losing one here would let the
  // Dispose below destroy it.
  EXPECT_EQ(Hex(caps.Initialize(&device, first)), Hex(S_OK)) << "the same adaptor again stays alive";
  first->Dispose();
  EXPECT_EQ(g_gone, 0) << "the object holds its own reference";
  // Replacing the adaptor drops the last reference to first, so g_gone goes from 0 to 1.
  EXPECT_EQ(Hex(caps.Initialize(&device, second)), Hex(S_OK));
  EXPECT_EQ(g_gone, 1) << "the first adaptor is released";
  // An adaptor without a cache answers as its facade does.
  EXPECT_EQ(Hex(caps.GetVedraAddressBookGroupCapabilities(&group)), Hex(E_UNEXPECTED));
  // Only the test's reference goes; caps still holds second, so the count stays at 1.
  second->Dispose();
  EXPECT_EQ(g_gone, 1);
}

}  // namespace
}  // namespace ZuDeviceModel
