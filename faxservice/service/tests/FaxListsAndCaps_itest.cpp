// The capabilities, block-list, phone-book, upload-settings, fax-test support and product-status objects against
// the device emulator, through a data adaptor built as a job builds it, checked against its request log.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "devicemanager/testing/FakeDevice.h"
#include "faxmapping/faxxml/FaxXml.h"
#include "faxservice/service/FaxBlockListInfo.h"
#include "faxservice/service/FaxCapabilities.h"
#include "faxservice/service/FaxPhoneBookInfo.h"
#include "faxservice/service/FaxTestInfo.h"
#include "faxservice/service/FaxUploadInfo.h"
#include "faxservice/service/FaxUploadJobs.h"
#include "faxservice/service/ProductStatusInfo.h"
#include "faxservice/testing/HelperTestSupport.h"
#include "faxservice/service/tests/DeviceStack.h"

namespace ZuDeviceModel {
namespace {

// Drives the fax list, capability, upload and status objects the way a job would and checks both
// their results and the traffic they cause. A device test starts an emulator on a loopback address
// of its own, builds a JobStack for it, initialises the object under test from the stack's parts
// and calls it; the emulator's log and saved bodies then show what was sent. The helpers count
// logged requests and turn an XML body into one comparable string. The remaining tests need no
// emulator: they use a fake cache or an object before Initialize.
constexpr HRESULT kNotSupplied = static_cast<HRESULT>(0x83E8E8EA);
// The tests expect this code when a resource is not listed by the device at all; the one above
// stands for a listed resource whose answer lacks what was wanted.
constexpr HRESULT kNotRegistered = static_cast<HRESULT>(0x83E8E8E8);

std::string Models() {
  return zu::testing::SourceDir() + "/models";
}

// The stream is a temporary, so the file is flushed and closed at the end of that statement,
// before the returned path reaches the emulator.
std::string Script(const std::string& json) {
  const std::string file = zu::testing::MakeTempDir("script") + "/rules.json";
  std::ofstream(file) << json;
  return file;
}

// Every request of the log whose URI holds the text.
size_t RequestsTo(const zu::testing::CDeviceEmulator& device, const std::string& uriPart) {
  size_t n = 0;
  // Each line adds 0 or 1. The pattern includes the opening quote of the value, so the text must
  // begin the URI but need not end it: "/DevMgmt/FaxBlockListDyn.xml" would also count a request
  // for "/DevMgmt/FaxBlockListDyn.xml/7".
  for (const auto& line : device.LogLines()) n += line.find("\"uri\": \"" + uriPart) != std::string::npos;
  return n;
}

// The body's root, schema location and children, as ElementTree sees them: "TAG|LOCATION|CHILD,CHILD|...".
std::string Shape(const std::string& file) {
  // The first line printed is the schema location, the second the tree: an element a holding b
  // with text 1 comes out as a[b=1]. Blank text is dropped, so indentation does not matter, and
  // tags carry their namespace URI, so the prefixes chosen by the writer do not matter either.
  const std::string check =
      "import sys, xml.etree.ElementTree as ET\n"
      "r = ET.parse(sys.argv[1]).getroot()\n"
      "def walk(e): return e.tag + ('=' + e.text if e.text and e.text.strip() else '') + "
      "('[' + ','.join(walk(c) for c in e) + ']' if len(e) else '')\n"
      "print(r.get('{http://www.w3.org/2001/XMLSchema-instance}schemaLocation'))\n"
      "print(walk(r))\n";
  // With -c, python puts the next argument in sys.argv[1], which is where the script looks for the
  // file. Trim takes off the newline of the last print, so expected strings end at the last tag or
  // bracket.
  return Trim(ZuIOStack::peers::Run({"python3", "-c", check, file}).text);
}

// Writes a namespace the way ElementTree puts it before a tag name, for building the strings that
// Shape is compared with.
std::string Ns(const char16_t* ns) {
  return "{" + zu::ToUtf8(ns) + "}";
}

// Holds one reference for the scope, so an ASSERT that returns early still gives it back. A copy
// would Dispose a reference it never took, so pass the object by its pointer.
template <class T>
struct Held {
  T* p = new T();
  Held() { p->AddRef(); }
  ~Held() { p->Dispose(); }
  T* operator->() { return p; }
};

TEST(FaxCapabilitiesDevice, AnswersOfTheDevice) {
  zu::testing::CDeviceEmulator device("127.0.42.1", "lists", Models());
  JobStack job(device.HostPort(), u"SN-caps");
  ASSERT_EQ(Hex(job.hrInit), Hex(S_OK));
  Held<CFaxCapabilities> caps;
  ZuIOStack::fakes::CFakeNetworkDevice deviceObject;
  ZuDeviceManager::IDevice* pDevice = &deviceObject;
  // A null device is refused, and the same object can still be initialised properly afterwards, as
  // the next call shows.
  EXPECT_EQ(Hex(caps->Initialize(nullptr, job.adaptor)), Hex(E_INVALIDARG));
  ASSERT_EQ(Hex(caps->Initialize(pDevice, job.adaptor)), Hex(S_OK));
  DWORD type = 0;
  EXPECT_EQ(Hex(caps->GetCapabilitiesType(&type)), Hex(S_OK));
  EXPECT_EQ(type, 4u);

  FaxBlockListCapabilities block;
  // This device's answer gives no number length, and the getter must leave such a field as the
  // caller had it: 99 goes in and 99 comes out, while MaxEntries is filled with 30.
  block.MaxNumberLength = 99;
  EXPECT_EQ(Hex(caps->GetFaxBlockListCapabilities(&block)), Hex(S_OK));
  EXPECT_EQ(block.MaxEntries, 30u);
  EXPECT_EQ(block.MaxNumberLength, 99u);
  FaxPhoneBookCapabilities book;
  // The same rule for the phone book: groups are not supported here, so the group limit keeps the
  // caller's 7.
  book.MaxGroupEntries = 7;
  EXPECT_EQ(Hex(caps->GetFaxPhoneBookCapabilities(&book)), Hex(S_OK));
  EXPECT_EQ(book.MaxEntries, 100u);
  EXPECT_EQ(book.MaxNameLength, 20u);
  EXPECT_EQ(book.MaxPhoneNumberLength, 50u);
  EXPECT_FALSE(book.GroupEntriesSupported);
  EXPECT_EQ(book.MaxGroupEntries, 7u);

  // Upload support without Hostname or backup printing: no PC archive.
  FaxUploadCapabilities upload;
  // Starts as true so that the getter is seen to clear it.
  upload.BackupPrintSupported = true;
  // The call fails and yet fills the structure: UploadConfigSupported comes back true beside the
  // error. Callers must not take an error here to mean that nothing was written.
  EXPECT_EQ(Hex(caps->GetFaxUploadCapabilities(&upload)), Hex(kNotSupplied));
  EXPECT_TRUE(upload.UploadConfigSupported);
  EXPECT_FALSE(upload.BackupPrintSupported);
  bool has = true;
  EXPECT_EQ(Hex(caps->HasPCBasedFaxArchiveFeature(&has)), Hex(kNotSupplied));
  EXPECT_FALSE(has);

  // Unknown JobTypes are skipped; the set is read once.
  std::set<DWORD> pages = {99};
  EXPECT_EQ(Hex(caps->GetInternalPrintPages(pages, nullptr)), Hex(S_OK));
  EXPECT_EQ(pages, (std::set<DWORD>{17, 26}));
  // The count is kept so that the second call can be compared with it; an equal count proves that
  // the second set came from memory, not from the device.
  const size_t reads = RequestsTo(device, "/DevMgmt/InternalPrintCap.xml");
  EXPECT_EQ(reads, 1u);
  pages.clear();
  EXPECT_EQ(Hex(caps->GetInternalPrintPages(pages, nullptr)), Hex(S_OK));
  EXPECT_EQ(pages, (std::set<DWORD>{17, 26}));
  EXPECT_EQ(RequestsTo(device, "/DevMgmt/InternalPrintCap.xml"), reads);

  // The same vector serves both calls: its size falls from 3 to 2, so each call replaces the rows
  // of the one before.
  std::vector<std::pair<DWORD, std::u16string>> table;
  EXPECT_EQ(Hex(caps->GetFaxTestResultDisplay(table)), Hex(S_OK));
  EXPECT_EQ(table.size(), 3u);
  EXPECT_EQ(Hex(caps->GetBlockedStatusDisplay(table)), Hex(S_OK));
  EXPECT_EQ(table.size(), 2u);
  std::u16string name = u"old";
  EXPECT_EQ(Hex(caps->GetCompanyName(name)), Hex(S_OK));
  // The name itself is left open; the test only asks that the old text was replaced.
  EXPECT_NE(U8(name), "old");
}

TEST(FaxCapabilitiesDevice, UnknownPagesAloneAndUnlistedCapabilities) {
  // The descriptors' URIs live for the process; start as a process that met no other device.
  Resources::VedraFaxTestCap.ReplaceUri(u"");
  zu::testing::CDeviceEmulator device("127.0.42.2", "lists-bare", Models());
  JobStack job(device.HostPort(), u"SN-bare");
  ASSERT_EQ(Hex(job.hrInit), Hex(S_OK));
  Held<CFaxCapabilities> caps;
  ZuIOStack::fakes::CFakeNetworkDevice deviceObject;
  ASSERT_EQ(Hex(caps->Initialize(&deviceObject, job.adaptor)), Hex(S_OK));
  std::set<DWORD> pages;
  // Once the unknown job types are skipped nothing is left, and an empty set is reported as an
  // error, not as success with no pages. The request count of 1 shows that the device was asked
  // all the same.
  EXPECT_EQ(Hex(caps->GetInternalPrintPages(pages, nullptr)), Hex(kNotSupplied));
  EXPECT_TRUE(pages.empty());
  EXPECT_EQ(RequestsTo(device, "/DevMgmt/InternalPrintCap.xml"), 1u);

  // FaxUploadCap not listed: no archive, the cache knows no such resource, nothing is asked.
  bool has = true;
  EXPECT_EQ(Hex(caps->HasPCBasedFaxArchiveFeature(&has)), Hex(kNotRegistered));
  EXPECT_FALSE(has);
  // FaxTestCap not listed: all seven tests, without a request.
  auto* test = new CFaxTestInfo();
  test->AddRef();
  ASSERT_EQ(Hex(test->Initialize(job.adaptor)), Hex(S_OK));
  FaxTestSupportData support;
  EXPECT_EQ(Hex(test->GetFaxTestSupportInfo(&support)), Hex(S_OK));
  EXPECT_TRUE(support.SelfTest && support.PortTest && support.JackTest && support.WireTest && support.LineTest &&
              support.DialToneTest && support.LineNoiseTest);
  test->Dispose();
  EXPECT_EQ(RequestsTo(device, "/DevMgmt/FaxUploadCap.xml"), 0u);
  EXPECT_EQ(RequestsTo(device, "/DevMgmt/FaxTestCap.xml"), 0u);

  // A phone book without FaxPhoneBook.
  Held<CFaxPhoneBookInfo> bookInfo;
  ASSERT_EQ(Hex(bookInfo->Initialize(job.factory, job.client, job.adaptor)), Hex(S_OK));
  // Two blank entries go in to show that the list is emptied even though the call is refused.
  std::vector<FaxPhoneBookEntryInfo> entries(2);
  EXPECT_EQ(Hex(bookInfo->GetFaxPhoneBookEntriesFromDevice(entries)), Hex(E_ACCESSDENIED));
  EXPECT_TRUE(entries.empty());

  // The first number of an empty block list gets the emulator's first ID, by which it is deleted.
  Held<CFaxBlockListInfo> block;
  ASSERT_EQ(Hex(block->Initialize(job.factory, job.client, job.adaptor)), Hex(S_OK));
  std::vector<BlockedFaxNumberEntry> numbers(1);
  ASSERT_EQ(Hex(block->GetBlockedFaxNumbersFromDevice(numbers)), Hex(S_OK));
  EXPECT_TRUE(numbers.empty());
  // The list is read before and after the add and again after the delete; the sizes 0, 1 and 0
  // show that a read following a change does not return the list from before it.
  ASSERT_EQ(Hex(block->AddNewBlockedFaxNumberToDevice(u"5551234", nullptr)), Hex(S_OK));
  ASSERT_EQ(Hex(block->GetBlockedFaxNumbersFromDevice(numbers)), Hex(S_OK));
  // The size must be asserted first, as the next line indexes the first element.
  ASSERT_EQ(numbers.size(), 1u);
  EXPECT_EQ(numbers[0].IDNumber, 1u);
  EXPECT_EQ(Hex(block->DeleteABlockedFaxNumberToDevice(1, nullptr)), Hex(S_OK));
  ASSERT_EQ(Hex(block->GetBlockedFaxNumbersFromDevice(numbers)), Hex(S_OK));
  EXPECT_TRUE(numbers.empty());
}

TEST(FaxCapabilities, AFailedPageReadKeepsNothing) {
  testing::FaxFactory factory;
  testing::CacheHolder cache(factory.get());
  // The adaptor gets the fake cache and a null second argument, so the outcome of a page read is
  // decided by the cache alone.
  auto* adaptor = new CFaxDataAdaptor(cache.cache, nullptr);
  adaptor->AddRef();
  Held<CFaxCapabilities> caps;
  ZuIOStack::fakes::CFakeNetworkDevice deviceObject;
  ASSERT_EQ(Hex(caps->Initialize(&deviceObject, adaptor)), Hex(S_OK));
  std::set<DWORD> pages = {5};
  // Two rounds are needed to show that a failure is not remembered: the fake records GetDocument
  // twice, whereas after a good read a second call asks for nothing. The set holds 5 at first and
  // must be empty after the failure.
  for (int call = 1; call <= 2; ++call) {
    EXPECT_EQ(Hex(caps->GetInternalPrintPages(pages, nullptr)), Hex(E_NOTIMPL)) << call;
    EXPECT_TRUE(pages.empty()) << call;
  }
  EXPECT_EQ(cache->calls, (std::vector<std::string>{"GetDocument(uri)", "GetDocument(uri)"}));
  adaptor->Dispose();
}

TEST(FaxCapabilities, BeforeInitialize) {
  Held<CFaxCapabilities> caps;
  DWORD type = 0;
  // The type is a fixed answer that needs neither device nor adaptor, so it works before
  // Initialize; only the null pointer is refused.
  EXPECT_EQ(Hex(caps->GetCapabilitiesType(&type)), Hex(S_OK));
  EXPECT_EQ(type, 4u);
  EXPECT_EQ(Hex(caps->GetCapabilitiesType(nullptr)), Hex(E_INVALIDARG));
  // The two text getters treat a failure differently: the prefix is cleared before the error is
  // returned, while the company name stays as the caller had it.
  std::u16string prefix = u"9", company = u"kept";
  EXPECT_EQ(Hex(caps->GetFaxPrefix(prefix)), Hex(E_UNEXPECTED));
  EXPECT_EQ(U8(prefix), "");
  EXPECT_EQ(Hex(caps->GetCompanyName(company)), Hex(E_UNEXPECTED));
  EXPECT_EQ(U8(company), "kept");
  bool b = false;
  EXPECT_EQ(Hex(caps->HasJunkFaxBlockerFeature(&b)), Hex(E_UNEXPECTED));
  std::set<DWORD> pages = {3};
  // This getter answers E_FAIL where its neighbours answer E_UNEXPECTED, and it empties the set
  // first, so 3 must not survive.
  EXPECT_EQ(Hex(caps->GetInternalPrintPages(pages, nullptr)), Hex(E_FAIL));
  EXPECT_TRUE(pages.empty());
}

TEST(FaxTestSupportDevice, OnlyTheListedChecks) {
  zu::testing::CDeviceEmulator device("127.0.42.3", "lists", Models());
  JobStack job(device.HostPort(), u"SN-caps");
  ASSERT_EQ(Hex(job.hrInit), Hex(S_OK));
  auto* test = new CFaxTestInfo();
  test->AddRef();
  ASSERT_EQ(Hex(test->Initialize(job.adaptor)), Hex(S_OK));
  FaxTestSupportData support;
  EXPECT_EQ(Hex(test->GetFaxTestSupportInfo(&support)), Hex(S_OK));
  EXPECT_TRUE(support.PortTest);
  EXPECT_TRUE(support.LineNoiseTest);
  // The other five of the seven flags. When the resource is listed, a check counts as supported
  // only if the device names it; without the resource all seven are on.
  EXPECT_FALSE(support.SelfTest || support.JackTest || support.WireTest || support.LineTest || support.DialToneTest);
  test->Dispose();
}

TEST(FaxUploadInfoDevice, UnknownTokensAndASaveWithAnEmptyHost) {
  zu::testing::CDeviceEmulator device("127.0.42.4", "lists", Models());
  JobStack job(device.HostPort(), u"SN-caps");
  ASSERT_EQ(Hex(job.hrInit), Hex(S_OK));
  Held<CFaxUploadInfo> info;
  ASSERT_EQ(Hex(info->Initialize(job.factory, job.client, job.adaptor)), Hex(S_OK));
  FaxUploadInfo settings;
  EXPECT_EQ(Hex(info->GetFaxUploadInfoFromDevice(&settings)), Hex(S_OK));
  // The text shown is what the device sent. Unknown tokens do not fail the read, but they fall
  // back to different values: the backup print to 1, the upload feature to 0.
  EXPECT_EQ(settings.BackupPrint, 1u) << "\"maybe\"";
  EXPECT_EQ(settings.FeatureFaxUpload, 0u) << "\"on\"";
  EXPECT_EQ(U8(settings.Hostname), "zu-host");

  FaxUploadInfo save;
  save.FeatureFaxUpload = 1;
  save.BackupPrint = 1;
  // BackupPrint is set to 1 above, but with this flag off it must stay out of the body. Hostname
  // is left empty on purpose.
  save.IncludeBackupPrint = false;
  ASSERT_EQ(Hex(info->SaveFaxUploadInfoToDevice(save, nullptr)), Hex(S_OK));
  const auto puts = Requests(device, "PUT", "/DevMgmt/FaxUploadDyn.xml", 1);
  ASSERT_EQ(puts.size(), 1u);
  const std::string shape = Shape(BodyFile(device, puts[0]));
  const std::string fu = Ns(ZuFaxXml::ns::k_fu);
  // FeatureFaxUpload 1 is written as "enabled", and the empty host is still sent as an element
  // without text. The two brackets straight after Hostname prove that nothing follows it, so no
  // backup setting was sent.
  EXPECT_NE(shape.find(fu + "FaxUploadDyn[" + fu + "FaxUploadConfig[" + Ns(ZuFaxXml::ns::k_fax) +
                       "FeatureFaxUpload=enabled," + Ns(ZuFaxXml::ns::k_dd3) + "Hostname]]"),
            std::string::npos)
      << shape;
}

TEST(ProductStatusDevice, LinesAndAlerts) {
  zu::testing::CDeviceEmulator device("127.0.42.5", "lists", Models());
  JobStack job(device.HostPort(), u"SN-caps");
  ASSERT_EQ(Hex(job.hrInit), Hex(S_OK));
  Held<CProductStatusInfo> info;
  std::vector<ProductStatusRecord> status;
  ProductAlertTable alerts;
  EXPECT_EQ(Hex(info->GetStatus(status, nullptr)), Hex(static_cast<HRESULT>(0x83E8E8F9)));
  // With no client and no adaptor this still succeeds, unlike GetStatus just above.
  EXPECT_EQ(Hex(info->AcknowledgeAlertActions()), Hex(S_OK));
  EXPECT_EQ(Hex(info->Initialize(nullptr, job.adaptor)), Hex(E_INVALIDARG));
  // The refused Initialize had a valid adaptor but a null client. The object must not hold on to
  // half of its parts, so it still answers as uninitialised.
  EXPECT_EQ(Hex(info->GetStatus(status, nullptr)), Hex(static_cast<HRESULT>(0x83E8E8F9))) << "nothing kept";
  ASSERT_EQ(Hex(info->Initialize(job.client, job.adaptor)), Hex(S_OK));
  // Taken just before the call so that an unchanged line count proves that acknowledging sends no
  // request.
  const size_t before = device.LogLines().size();
  EXPECT_EQ(Hex(info->AcknowledgeAlertActions()), Hex(S_OK));
  EXPECT_EQ(device.LogLines().size(), before);
  EXPECT_EQ(Hex(info->GetStatusAndAlerts(status, alerts, nullptr)), Hex(S_OK));
  // Asserted rather than expected, because the lines below index the first record.
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(U8(status[0].wsEnglishText), "Power save");
  EXPECT_EQ(status[0].ulStringId, 65578u);
  ASSERT_EQ(alerts.alerts.size(), 1u);
  EXPECT_EQ(alerts.ulModificationNumber, 17u);
  EXPECT_EQ(alerts.alerts[0].ulSequenceNumber, 4u);
}

TEST(FaxUploadJobsDevice, StreamedPageByTheRequestedCount) {
  // The XML model's inbox: one fax whose first page holds 12,000,000 seeded bytes.
  zu::testing::CDeviceEmulator device("127.0.42.10", "xml");
  JobStack job(device.HostPort(), u"SN-inbox");
  ASSERT_EQ(Hex(job.hrInit), Hex(S_OK));
  auto* upload = new CFaxUploadJobs(nullptr);
  upload->AddRef();
  ASSERT_EQ(Hex(upload->Initialize(job.factory, job.documents, job.client)), Hex(S_OK));
  std::vector<FaxUploadJobInfo> faxes;
  ASSERT_EQ(Hex(upload->GetFaxUploadJobs(faxes, nullptr)), Hex(S_OK));
  ASSERT_EQ(faxes.size(), 1u);
  std::vector<FaxUploadPageInfo> pages;
  ASSERT_EQ(Hex(upload->GetFaxUploadJobPages(faxes[0].JobUrl, pages, nullptr)), Hex(S_OK));
  ASSERT_FALSE(pages.empty());
  const std::u16string page = pages[0].ResourceURI;
  constexpr DWORD kPage = 12000000;
  // The requested count decides the result. Exactly 12,000,000 gives S_OK, with the end not yet
  // seen; 12,000,005 meets the end after 12,000,000 bytes and gives S_FALSE; 11,999,999 gives the
  // too-small error but still reports the bytes it read.
  const struct {
    const char* name;
    DWORD requested;
    HRESULT hr;
    DWORD read;
    bool end;
  } cases[] = {
      {"the page's length", kPage, S_OK, kPage, false},
      {"more than the page", kPage + 5, S_FALSE, kPage, true},
      {"less than the page", kPage - 1, ZU_E_FAXUPLOAD_BUFFER_TOO_SMALL, kPage - 1, false},
  };
  // Sized for the largest request in the table, so that no case can write past the end.
  std::vector<BYTE> buffer(kPage + 5);
  for (const auto& c : cases) {
    // Set low before each case, so the long time-out checked below must come from this read and
    // not from the one before it. The read leaves it in place on the shared connection.
    job.connection->SetReadTimeout(1000);
    DWORD read = 0;
    EXPECT_EQ(Hex(upload->ReadPageData_Transaction(page, buffer.data(), c.requested, &read)), Hex(c.hr)) << c.name;
    EXPECT_EQ(read, c.read) << c.name;
    EXPECT_EQ(upload->EndOfData(), c.end) << c.name;
    EXPECT_EQ(job.connection->GetReadTimeout(), 2000000u) << c.name << ": kept after the read";
    // Only the exact-length case has its content compared, as there the buffer holds the whole
    // page and the read count is its true length.
    if (c.hr == S_OK) {
      const std::string file = zu::testing::MakeTempDir("page") + "/page";
      std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(buffer.data()), read);
      // Rebuilds the page from its seed, 23, in place of a stored copy, so seed and length must
      // match those the emulator uses.
      const std::string expected =
          ZuIOStack::peers::Run(
              {"python3", "-c",
               "import random,hashlib;print(hashlib.md5(random.Random(23).randbytes(12000000)).hexdigest())"})
              .text;
      // An MD5 digest is 32 hex digits; cutting there drops the file name that md5sum prints after
      // it and the newline from python.
      EXPECT_EQ(ZuIOStack::peers::Run({"md5sum", file}).text.substr(0, 32), expected.substr(0, 32));
    }
  }
  // Each read is a request of its own; an empty URI makes none.
  const size_t gets = RequestsTo(device, U8(page));
  // One request for each of the three cases; the count must stay at 3 after the call with an empty
  // URI.
  EXPECT_EQ(gets, 3u);
  DWORD read = 7;
  EXPECT_EQ(Hex(upload->ReadPageData_Transaction(u"", buffer.data(), kPage, &read)),
            Hex(ZU_E_FAXUPLOAD_INVALID_STATE));
  EXPECT_EQ(RequestsTo(device, U8(page)), gets);
  upload->Dispose();
}

TEST(FaxBlockListDevice, ListAddDeleteAndJunk) {
  zu::testing::CDeviceEmulator device("127.0.42.6", "lists", Models());
  JobStack job(device.HostPort(), u"SN-caps");
  ASSERT_EQ(Hex(job.hrInit), Hex(S_OK));
  Held<CFaxBlockListInfo> info;
  ASSERT_EQ(Hex(info->Initialize(job.factory, job.client, job.adaptor)), Hex(S_OK));
  std::vector<BlockedFaxNumberEntry> entries;
  ASSERT_EQ(Hex(info->GetBlockedFaxNumbersFromDevice(entries)), Hex(S_OK));
  // The device lists three numbers; their order is kept, and the checks below go by position.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(U8(entries[0].Number), "5550199");
  EXPECT_EQ(entries[0].Match, 3u);
  EXPECT_EQ(entries[0].IDNumber, 3u);
  EXPECT_EQ(U8(entries[1].Number), "5550144");
  EXPECT_EQ(entries[1].Match, 0u);
  EXPECT_EQ(entries[1].IDNumber, 0u);
  // The quoted text is the device's token. It is not one the reader knows, so the entry is kept
  // with a match of 0 and is not dropped.
  EXPECT_EQ(entries[2].Match, 0u) << "\"MatchAny\"";
  EXPECT_EQ(entries[2].IDNumber, 7u);

  // Both time-outs are set to an odd value so that the add is seen to raise them to 30000. They
  // belong to the connection, so they outlast the request.
  job.connection->SetReadTimeout(1000);
  job.connection->SetWriteTimeout(1000);
  ASSERT_EQ(Hex(info->AddNewBlockedFaxNumberToDevice(u"5551234", nullptr)), Hex(S_OK));
  EXPECT_EQ(job.connection->GetReadTimeout(), 30000u);
  EXPECT_EQ(job.connection->GetWriteTimeout(), 30000u);
  const auto posts = Requests(device, "POST", "/DevMgmt/FaxBlockListDyn.xml", 1);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_NE(posts[0].find("text/xml"), std::string::npos) << posts[0];
  EXPECT_NE(posts[0].find("\"status\": 201"), std::string::npos) << posts[0];
  const std::string dyn = zu::ToUtf8(ZuFaxXml::ns::k_faxblklistdyn);
  // The expected string is the schema location, a newline and the tree. The list elements use the
  // dynamic namespace, while the number itself sits in the shared dd namespace.
  EXPECT_EQ(Shape(BodyFile(device, posts[0])), dyn + " FaxBlockListDyn.xsd\n{" + dyn + "}FaxBlockListDyn[{" + dyn +
                                                   "}BlockedFaxNumbers[" + Ns(ZuFaxXml::ns::k_dd) +
                                                   "BlockedFaxNumber=5551234]]");
  ASSERT_EQ(Hex(info->GetBlockedFaxNumbersFromDevice(entries)), Hex(S_OK));
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(U8(entries[3].Number), "5551234");
  // The highest number in use was 7, so the new entry gets 8; the gaps below are not filled.
  EXPECT_EQ(entries[3].IDNumber, 8u) << "the emulator's next free number";

  // A delete sends no body and changes no time-out.
  job.connection->SetReadTimeout(1000);
  job.connection->SetWriteTimeout(1000);
  ASSERT_EQ(Hex(info->DeleteABlockedFaxNumberToDevice(7, nullptr)), Hex(S_OK));
  EXPECT_EQ(job.connection->GetReadTimeout(), 1000u);
  EXPECT_EQ(job.connection->GetWriteTimeout(), 1000u);
  const auto deletes = Requests(device, "DELETE", "/DevMgmt/FaxBlockListDyn.xml/7", 1);
  ASSERT_EQ(deletes.size(), 1u);
  EXPECT_NE(deletes[0].find("\"body_size\": 0"), std::string::npos) << deletes[0];
  // With no body there must be no content type either, unlike the POST above.
  EXPECT_EQ(deletes[0].find("Content-Type"), std::string::npos) << deletes[0];
  // Deleting the same number again hands on the device's refusal: the low word 0x194 is 404, the
  // HTTP status, under the HTTP facility of an HRESULT.
  EXPECT_EQ(Hex(info->DeleteABlockedFaxNumberToDevice(7, nullptr)), Hex(static_cast<HRESULT>(0x80190194)));
  ASSERT_EQ(Hex(info->GetBlockedFaxNumbersFromDevice(entries)), Hex(S_OK));
  ASSERT_EQ(entries.size(), 3u);
  for (const auto& e : entries) EXPECT_NE(e.IDNumber, 7u);

  DWORD state = 0;
  // Read once before the change, so the read after the PUT follows an earlier one of the same
  // resource and must still give the new value, 1.
  ASSERT_EQ(Hex(info->GetJunkFaxStateFromDevice(&state)), Hex(S_OK));
  ASSERT_EQ(Hex(info->SetJunkFaxStateToDevice(1, nullptr)), Hex(S_OK));
  const auto puts = Requests(device, "PUT", "/DevMgmt/FaxConfigDyn.xml", 1);
  ASSERT_EQ(puts.size(), 1u);
  // Matching on local names keeps the check free of prefixes and namespaces; string() gives empty
  // text if the element is absent, so the comparison then fails.
  EXPECT_EQ(XPath(BodyFile(device, puts[0]),
                  "string(/*/*[local-name()='ReceiveSettings']/*[local-name()='ReceiveBlockJunkFaxes'])"),
            "enabled");
  ASSERT_EQ(Hex(info->GetJunkFaxStateFromDevice(&state)), Hex(S_OK));
  EXPECT_EQ(state, 1u);
}

TEST(FaxBlockListDevice, DeleteAnswers) {
  // 204 without a Location, then 207, then a device that cannot be reached.
  const std::string script = Script(R"({"rules": [
      {"name": "no content", "method": "DELETE", "uri": "*", "no_content": true, "times": 1},
      {"name": "multi", "method": "DELETE", "uri": "*", "status": 207, "after": 1, "times": 1}]})");
  zu::testing::CDeviceEmulator device("127.0.42.7", "lists", Models(), script);
  JobStack job(device.HostPort(), u"SN-caps");
  ASSERT_EQ(Hex(job.hrInit), Hex(S_OK));
  Held<CFaxBlockListInfo> info;
  ASSERT_EQ(Hex(info->Initialize(job.factory, job.client, job.adaptor)), Hex(S_OK));
  // Must come back empty: with no Location in the answer, the old text may not pass for a new
  // address.
  std::u16string location = u"old";
  const std::u16string uri = Resources::VedraFaxBlockListDyn.Uri();
  EXPECT_EQ(Hex(info->SendHTTPCommand(ZuIOStack::kHttpDelete, uri + u"/3", &location)), Hex(S_OK));
  EXPECT_EQ(U8(location), "");
  // 0xCF is 207. Although it lies in the 2xx range, a multi-status answer to a delete counts as a
  // failure here and is returned as an HTTP error.
  EXPECT_EQ(Hex(info->DeleteABlockedFaxNumberToDevice(7, nullptr)), Hex(static_cast<HRESULT>(0x801900CF)));
  ASSERT_EQ(Requests(device, "DELETE", "/DevMgmt/FaxBlockListDyn.xml/7", 1).size(), 1u);

  // The test starts no emulator on this address. Initialize still succeeds, so it does not need a
  // reachable device; the fault shows only when the delete is sent, and then as a connection error
  // and not as an HTTP status.
  JobStack nowhere("127.0.42.8:1", u"SN-caps");
  Held<CFaxBlockListInfo> unreachable;
  ASSERT_EQ(Hex(unreachable->Initialize(nowhere.factory, nowhere.client, nowhere.adaptor)), Hex(S_OK));
  EXPECT_EQ(Hex(unreachable->DeleteABlockedFaxNumberToDevice(7, nullptr)), Hex(static_cast<HRESULT>(0x83E8E8FA)));
}

TEST(FaxPhoneBookDevice, ListAddEditDelete) {
  zu::testing::CDeviceEmulator device("127.0.42.9", "lists", Models());
  JobStack job(device.HostPort(), u"SN-caps");
  ASSERT_EQ(Hex(job.hrInit), Hex(S_OK));
  Held<CFaxPhoneBookInfo> info;
  ASSERT_EQ(Hex(info->Initialize(job.factory, job.client, job.adaptor)), Hex(S_OK));
  std::vector<FaxPhoneBookEntryInfo> entries;
  ASSERT_EQ(Hex(info->GetFaxPhoneBookEntriesFromDevice(entries)), Hex(S_OK));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_FALSE(entries[0].IsGroup);
  EXPECT_EQ(U8(entries[0].PhoneNumber), "5550111");
  EXPECT_TRUE(entries[1].IsGroup);
  // A group has no number of its own, only the IDs of its members, here 1 and 5.
  EXPECT_EQ(U8(entries[1].PhoneNumber), "");
  EXPECT_EQ(entries[1].GroupMemberIDs, (std::vector<DWORD>{1, 5}));

  const std::string dyn = zu::ToUtf8(ZuFaxXml::ns::k_fpbdyn);
  const std::string dd = Ns(ZuFaxXml::ns::k_dd);
  const std::string location = dyn + " FaxPhoneBookDyn.xsd\n";
  FaxPhoneBookEntryInfo contact;
  contact.IDNumber = 1;
  contact.Name = u"Head Office";
  contact.PhoneNumber = u"5550112";
  // As with the block list, the low value shows that the edit itself raises the read time-out to
  // 30000.
  job.connection->SetReadTimeout(1000);
  ASSERT_EQ(Hex(info->EditAPhoneBookEntryToDevice(1, contact, nullptr)), Hex(S_OK));
  EXPECT_EQ(job.connection->GetReadTimeout(), 30000u);
  const auto edits = Requests(device, "PUT", "/DevMgmt/FaxPhoneBookDyn.xml/1", 1);
  ASSERT_EQ(edits.size(), 1u);
  const std::string editBody = BodyFile(device, edits[0]);
  // Exactly these three children, in this order: a contact carries no group element.
  EXPECT_EQ(Shape(editBody), location + "{" + dyn + "}FaxPhoneBookEntry[" + dd + "IDNumber=1," + dd +
                                 "Name=Head Office," + dd + "PhoneNumber=5550112]");

  // An edit of an entry the device lacks: its status, and the document released.
  const size_t live = ZuUtils::CDisposableSet::GetCount();
  // The number in the entry is changed along with the argument, so body and URI name the same
  // missing entry.
  contact.IDNumber = 12;
  EXPECT_EQ(Hex(info->EditAPhoneBookEntryToDevice(12, contact, nullptr)), Hex(static_cast<HRESULT>(0x80190194)));
  EXPECT_EQ(ZuUtils::CDisposableSet::GetCount(), live);

  FaxPhoneBookEntryInfo group;
  group.IDNumber = 9;
  group.Name = u"Team";
  group.IsGroup = true;
  group.GroupMemberIDs = {1, 5};
  ASSERT_EQ(Hex(info->AddNewPhoneBookEntryToDevice(group, nullptr)), Hex(S_OK));
  // A group without members keeps its empty group element, which is all that tells it from a
  // contact in the body; the second expected string below ends with that element.
  FaxPhoneBookEntryInfo empty = group;
  empty.IDNumber = 10;
  empty.GroupMemberIDs.clear();
  ASSERT_EQ(Hex(info->AddNewPhoneBookEntryToDevice(empty, nullptr)), Hex(S_OK));
  const auto adds = Requests(device, "POST", "/DevMgmt/FaxPhoneBookDyn.xml", 2);
  ASSERT_EQ(adds.size(), 2u);
  EXPECT_EQ(Shape(BodyFile(device, adds[0])), location + "{" + dyn + "}FaxPhoneBookEntry[" + dd + "IDNumber=9," + dd +
                                                  "Name=Team,{" + dyn + "}FaxPhoneBookGroupEntry[" + dd +
                                                  "IDNumber=1," + dd + "IDNumber=5]]");
  EXPECT_EQ(Shape(BodyFile(device, adds[1])), location + "{" + dyn + "}FaxPhoneBookEntry[" + dd + "IDNumber=10," +
                                                  dd + "Name=Team,{" + dyn + "}FaxPhoneBookGroupEntry]");
  ASSERT_EQ(Hex(info->GetFaxPhoneBookEntriesFromDevice(entries)), Hex(S_OK));
  // Three entries at the start and two groups added. The refused edit of 12 must not have created
  // anything.
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[3].IDNumber, 9u);
  EXPECT_EQ(entries[3].GroupMemberIDs, (std::vector<DWORD>{1, 5}));
  EXPECT_EQ(U8(entries[0].PhoneNumber), "5550112") << "the edit merged";

  // The add and the edit of one entry carry the same document.
  contact.IDNumber = 1;
  ASSERT_EQ(Hex(info->AddNewPhoneBookEntryToDevice(contact, nullptr)), Hex(S_OK));
  const auto third = Requests(device, "POST", "/DevMgmt/FaxPhoneBookDyn.xml", 3);
  // The log holds the two group adds as well, so the contact's body is the third one.
  ASSERT_EQ(third.size(), 3u);
  // Canonical form evens out attribute order, quoting and empty-element style, so only a real
  // difference between the two documents fails the comparison. Whitespace and prefixes still
  // count.
  const auto c14n = [](const std::string& file) { return ZuIOStack::peers::Run({"xmllint", "--c14n", file}).text; };
  EXPECT_EQ(c14n(BodyFile(device, third[2])), c14n(editBody));

  ASSERT_EQ(Hex(info->DeleteAPhoneBookEntryToDevice(9, nullptr)), Hex(S_OK));
  const auto deletes = Requests(device, "DELETE", "/DevMgmt/FaxPhoneBookDyn.xml/9", 1);
  ASSERT_EQ(deletes.size(), 1u);
  EXPECT_NE(deletes[0].find("\"body_size\": 0"), std::string::npos) << deletes[0];
  // No entry 12 was ever made, so the device's 404 comes back (0x194), as it did for the edit.
  EXPECT_EQ(Hex(info->DeleteAPhoneBookEntryToDevice(12, nullptr)), Hex(static_cast<HRESULT>(0x80190194)));
}

TEST(FaxBlockListAndPhoneBook, BeforeInitialize) {
  constexpr HRESULT kNotInitialized = static_cast<HRESULT>(0x83E8E8F9);
  Held<CFaxBlockListInfo> block;
  std::vector<BlockedFaxNumberEntry> numbers;
  DWORD state = 0;
  // Reads and changes answer differently while uninitialised: the two reads give E_UNEXPECTED, the
  // add, the junk setting and the delete give kNotInitialized. Callers that test for one code must
  // not expect the other.
  EXPECT_EQ(Hex(block->GetBlockedFaxNumbersFromDevice(numbers)), Hex(E_UNEXPECTED));
  EXPECT_EQ(Hex(block->GetJunkFaxStateFromDevice(&state)), Hex(E_UNEXPECTED));
  EXPECT_EQ(Hex(block->AddNewBlockedFaxNumberToDevice(u"1", nullptr)), Hex(kNotInitialized));
  EXPECT_EQ(Hex(block->SetJunkFaxStateToDevice(1, nullptr)), Hex(kNotInitialized));
  EXPECT_EQ(Hex(block->DeleteABlockedFaxNumberToDevice(7, nullptr)), Hex(kNotInitialized));
  EXPECT_EQ(Hex(block->Initialize(nullptr, nullptr, nullptr)), Hex(E_INVALIDARG));

  Held<CFaxPhoneBookInfo> book;
  std::vector<FaxPhoneBookEntryInfo> entries;
  // Left at its defaults: the answer for a missing Initialize does not depend on what the entry
  // holds.
  FaxPhoneBookEntryInfo entry;
  EXPECT_EQ(Hex(book->GetFaxPhoneBookEntriesFromDevice(entries)), Hex(E_UNEXPECTED));
  EXPECT_EQ(Hex(book->AddNewPhoneBookEntryToDevice(entry, nullptr)), Hex(kNotInitialized));
  EXPECT_EQ(Hex(book->EditAPhoneBookEntryToDevice(12, entry, nullptr)), Hex(kNotInitialized));
  EXPECT_EQ(Hex(book->DeleteAPhoneBookEntryToDevice(12, nullptr)), Hex(kNotInitialized));
  EXPECT_EQ(Hex(book->Initialize(nullptr, nullptr, nullptr)), Hex(E_INVALIDARG));
}

}  // namespace
}  // namespace ZuDeviceModel
