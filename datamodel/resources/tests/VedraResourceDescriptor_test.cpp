/*
 * Checks the built-in table, exact name lookup, URI replacement and registration against the one
 * registry the whole process shares. Changes are not undone between tests: URIs stay replaced, and
 * one test leaves "job:Job" pointing to its own descriptor. The table tests therefore need to run
 * before the others, as they do in the default order, because they expect the initial URIs and
 * entries.
 */
#include "datamodel/resources/VedraResourceDescriptor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "platform/base/Utf.h"

namespace ZuDeviceModel {
namespace {

// Narrow test output streams cannot print a u16string, so failure messages convert the name first.
std::string Utf8(const std::u16string& s) {
  return zu::ToUtf8(s);
}

TEST(ResourceTable, CountsAndOrder) {
  const VedraResourceDescriptor* const* table = ResourceDescriptorTable();
  size_t withUri = 0, statics = 0, dynamics = 0;
  std::set<std::u16string> names;
  for (size_t i = 0; i < kResourceDescriptorCount; ++i) {
    const VedraResourceDescriptor* d = table[i];
    // The comparison yields 0 or 1, so each sum counts the matching rows.
    withUri += !d->Uri().empty();
    statics += d->CacheClass() == kStaticResource;
    dynamics += d->CacheClass() == kDynamicResource;
    names.insert(d->TypeName());
    // Every row is its type's registry entry.
    EXPECT_EQ(FindResource(d->TypeName()), d) << Utf8(d->TypeName());
  }
  EXPECT_EQ(withUri, 64u);
  EXPECT_EQ(statics, 59u);
  EXPECT_EQ(dynamics, 117u);
  // As many distinct names as rows means that no row displaced an earlier one in the registry.
  EXPECT_EQ(names.size(), 176u);
  EXPECT_EQ(std::u16string(table[0]->TypeName()), u"vedra:corvoVedraDiscoveryTree");
  EXPECT_EQ(std::u16string(table[63]->TypeName()), u"addr:AddressBookContact");
  EXPECT_EQ(std::u16string(table[64]->TypeName()), u"vedra:corvoVedraConsumableConfigCap");
  EXPECT_EQ(std::u16string(table[105]->TypeName()), u"caccap:ColorAccessControlResourceType/ColorAccessControlCap");
  EXPECT_EQ(std::u16string(table[106]->TypeName()), u"vedra:corvoVedraMediaDyn");
  EXPECT_EQ(std::u16string(table[175]->TypeName()), u"addr:AddressBookGroups");
}

TEST(ResourceTable, RowsTheSystemNames) {
  struct {
    const char16_t* type;
    const char16_t* uri;
    DWORD cacheClass;
  } rows[] = {
      {u"vedra:corvoVedraDiscoveryTree", u"/DevMgmt/DiscoveryTree.xml", 2},
      {u"job:Jobs", u"/Jobs/JobList", 0},
      {u"job:Job", u"", 0},
      {u"ipcap:InternalPrintCap", u"/DevMgmt/InternalPrintCap.xml", 2},
      {u"ipdyn:InternalPrintDyn", u"/DevMgmt/InternalPrintDyn.xml", 0},
      {u"vedra:corvoVedraProductConfigDyn", u"/DevMgmt/ProductConfigDyn.xml", 0},
      {u"vedra:corvoVedraProductStatusDyn", u"/DevMgmt/ProductStatusDyn.xml", 0},
      {u"vedra:corvoVedraDovecastCap", u"/DevMgmt/DovecastCap.xml", 2},
      {u"vedra:corvoVedraDovecastManifest", u"", 0},
      {u"vedra:corvoVedraAddressBookManifest", u"", 0},
      {u"vedra:corvoVedraJobsIfc", u"", 2},
      {u"corvoWebFirmwareUpdateManifest", u"", 2},
      {u"MediaTypes", u"", 2},
      {u"wus:/SecureWalkupScantoCompDestinations ", u"/WalkupScanToComp/SecureWalkupScantoCompDestinations ", 0},
  };
  for (const auto& r : rows) {
    auto it = FindResourceDescriptor(r.type);
    ASSERT_NE(it, GetResourceRegistry().end()) << Utf8(r.type);
    EXPECT_EQ(it->second->Uri(), r.uri) << Utf8(r.type);
    EXPECT_EQ(it->second->CacheClass(), r.cacheClass) << Utf8(r.type);
    // Not owned means the URI compared above is still the built-in default and not a replacement
    // that happens to match.
    EXPECT_FALSE(it->second->UriOwned()) << Utf8(r.type);
    EXPECT_EQ(it->second->Anonymous(), 0u) << Utf8(r.type);
  }
  // Names are exact: no trimming, no case folding.
  for (const char16_t* missing : {u"wus:/SecureWalkupScantoCompDestinations", u"VEDRA:corvoVedraDiscoveryTree",
                                  u"vedra:corvovedradiscoverytree", u"", u"job:jobs"})
    EXPECT_EQ(FindResourceDescriptor(missing), GetResourceRegistry().end()) << Utf8(missing);
}

// Walks one descriptor from its default through two replacements to an empty URI, then shows that
// failed lookups leave the whole registry alone.
TEST(ResourceUri, ReplacementKeepsTheLastAndIgnoresUnknownTypes) {
  VedraResourceDescriptor* d = FindResource(u"vedra:corvoVedraFaxConfigDyn");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Uri(), u"/DevMgmt/FaxConfigDyn.xml");
  EXPECT_EQ(SetResourceUri(u"vedra:corvoVedraFaxConfigDyn", u"/Fax/One.xml"), S_OK);
  EXPECT_TRUE(d->UriOwned());
  EXPECT_EQ(SetResourceUri(u"vedra:corvoVedraFaxConfigDyn", u"/Fax/Two.xml"), S_OK);
  EXPECT_EQ(d->Uri(), u"/Fax/Two.xml");
  // A second device that does not name the resource leaves the first device's URI in force.
  EXPECT_EQ(SetResourceUri(u"vedra:corvoVedraFaxBlockListDyn", u"/Fax/Block.xml"), S_OK);
  EXPECT_EQ(d->Uri(), u"/Fax/Two.xml");
  // An empty URI is a real replacement: it is stored as such and does not bring the default back.
  EXPECT_EQ(SetResourceUri(u"vedra:corvoVedraFaxConfigDyn", u""), S_OK);
  EXPECT_EQ(d->Uri(), u"");

  // Taken after the replacements above, so any later difference can come only from the two calls
  // with unknown types.
  std::vector<std::u16string> before;
  for (const auto& [name, desc] : GetResourceRegistry()) before.push_back(desc->Uri());
  const size_t size = GetResourceRegistry().size();
  // Differs from the registered name only in the case of two letters, c and d.
  EXPECT_EQ(SetResourceUri(u"vedra:corvoVedraFaxconfigdyn", u"/x"), S_OK);
  EXPECT_EQ(SetResourceUri(u"unknown:Type", u"/x"), S_OK);
  std::vector<std::u16string> after;
  for (const auto& [name, desc] : GetResourceRegistry()) after.push_back(desc->Uri());
  EXPECT_EQ(before, after);
  EXPECT_EQ(GetResourceRegistry().size(), size);
}

TEST(ResourceDescriptor, EmptyNamesStayOutAndLaterNamesWin) {
  const size_t size = GetResourceRegistry().size();
  {
    // These two may live in an inner scope because they never enter the registry, so no entry is
    // left pointing to them.
    VedraResourceDescriptor empty(u"", u"/e", kStaticResource);
    VedraResourceDescriptor null(nullptr, u"/n", kStaticResource);
    EXPECT_EQ(GetResourceRegistry().size(), size);
  }
  // Static because the registry entry keeps pointing to it after the test returns. The size stays
  // the same since the existing key is redirected and none is added.
  static VedraResourceDescriptor later(u"job:Job", u"/Jobs/Later", kStaticResource);
  EXPECT_EQ(FindResource(u"job:Job"), &later);
  EXPECT_EQ(GetResourceRegistry().size(), size);
  later.SetAnonymous();
  EXPECT_EQ(later.Anonymous(), 1u);
}

// Replacement while readers copy the URI: every copy read is one of the URIs written, whole.
TEST(ResourceUri, ReplacementRacesReaders) {
  VedraResourceDescriptor* d = FindResource(u"vedra:corvoVedraProductUsageDyn");
  ASSERT_NE(d, nullptr);
  // Different letters and different lengths make a mixed or cut-off copy unequal to both strings.
  const std::u16string a(200, u'a'), b(300, u'b');
  std::atomic<bool> stop{false};
  std::atomic<size_t> bad{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 8; ++i) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        const std::u16string uri = d->Uri();
        // The default is accepted too, since a reader may start before the first replacement.
        if (uri != a && uri != b && uri != u"/DevMgmt/ProductUsageDyn.xml") ++bad;
      }
    });
  }
  // Even rounds write b and odd rounds write a, so each call frees the copy that readers may just
  // be asking for.
  for (int i = 0; i < 20000; ++i) ASSERT_EQ(SetResourceUri(d->TypeName(), i % 2 ? a : b), S_OK);
  stop = true;
  // Joining comes before the count is checked and before the locals the readers captured by
  // reference go away.
  for (auto& t : readers) t.join();
  EXPECT_EQ(bad.load(), 0u);
}

}  // namespace
}  // namespace ZuDeviceModel
