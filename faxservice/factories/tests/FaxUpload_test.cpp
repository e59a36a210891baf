// The upload of received faxes: limits, settings, the settings payload, the job list and a job's pages, read
// through a recording document cache.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "datamodel/vedraxml/VedraXml.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxUploadCapHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxUploadDynHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxUploadJobsHelper.h"
#include "faxmapping/helpers/FaxUploadDataAdaptorHelper.h"
#include "faxservice/testing/HelperTestSupport.h"

namespace ZuDeviceModel {
namespace {

using namespace testing;

// Feeds hand-written XML to the fax upload helpers and compares the result code, the filled
// structures and the calls they made. The text builders wrap a fragment in its root and
// namespaces; a test stores that text in the fixture's cache under a document type, and the helper
// then fetches it from there. The payload test goes the other way: it builds a document,
// serializes it and queries the text by XPath. Output structures are filled with old values first,
// so that a field left alone can be told from a field written.
const std::u16string kCap = u"vedra:corvoVedraFaxUploadCap";
const std::u16string kDyn = u"vedra:corvoVedraFaxUploadDyn";
const std::u16string kEvents = u"vedra:corvoVedraJobEvent";

// Answers a document at an explicit URI from the text of its type, and records the URI.
class CUriDocumentCache : public CFakeDocumentCache {
 public:
  using CFakeDocumentCache::CFakeDocumentCache;
  // The lookup goes by type alone, so one text serves whatever URI is asked for. A wrong URI shows
  // up only in the recorded call.
  HRESULT GetDocument(const std::u16string& wsType, const std::u16string& wsUri, IXmlDocument** ppDocument,
                      ZuUtils::IProgress* pProgress) override {
    const HRESULT hr = CFakeDocumentCache::GetDocument(wsType, ppDocument, pProgress, true);
    // The base overload has already recorded this fetch, so its entry is replaced and one fetch
    // stays one record.
    calls.back() = "GetDocument " + U8(wsType) + " at " + U8(wsUri);
    return hr;
  }
  using CFakeDocumentCache::GetDocument;
};

class Upload : public ::testing::Test {
 protected:
  // Must stay above the cache: members are initialized in order of declaration, and the cache's
  // initializer uses the factory.
  FaxFactory factory;
  CUriDocumentCache* cache = new CUriDocumentCache(factory.get());
  // The cache is a raw pointer given up through Dispose. The destructor body runs before the
  // members are destroyed, so the factory is still alive here.
  ~Upload() override { cache->Dispose(); }
};

// An empty argument leaves a bare root, which is how the case without any config support is made.
std::string CapText(const std::string& support) {
  return "<?xml version=\"1.0\"?><fucap:FaxUploadCap" +
         Xmlns({{"fucap", ZuFaxXml::ns::k_fucap}, {"vedra", ZuFaxXml::ns::k_vedra}}) + ">" + support +
         "</fucap:FaxUploadCap>";
}

// Either the host name limit or the backup element is enough for S_OK. The config flag follows the
// FaxUploadConfigSupport element alone: in the "neither" case it is true although the call returns
// ZU_E_SM_INFORMATIONNOTSUPPLIED.
TEST_F(Upload, CapabilitiesByWhatTheSupportHolds) {
  const struct {
    const char* name;
    std::string text;
    HRESULT hr;
    DWORD length;
    bool backup, config;
  } cases[] = {
      {"host name and backup",
       CapText("<fucap:FaxUploadConfigSupport><fucap:Hostname length=\"64\"/><fucap:FaxBackupPrintSupport/>"
               "</fucap:FaxUploadConfigSupport>"),
       S_OK, 64, true, true},
      {"host name only", CapText("<fucap:FaxUploadConfigSupport><fucap:Hostname length=\"32\"/></fucap:FaxUploadConfigSupport>"),
       S_OK, 32, false, true},
      {"backup only", CapText("<fucap:FaxUploadConfigSupport><fucap:FaxBackupPrintSupport/></fucap:FaxUploadConfigSupport>"),
       S_OK, 7, true, true},
      {"neither", CapText("<fucap:FaxUploadConfigSupport/>"), ZU_E_SM_INFORMATIONNOTSUPPLIED, 7, false, true},
      {"no config support", CapText(""), ZU_E_SM_INFORMATIONNOTSUPPLIED, 7, false, false},
  };
  for (const auto& c : cases) {
    cache->texts[kCap] = c.text;
    FaxUploadCapabilities caps;
    // No case has 7 in its XML, so a 7 afterwards means the helper did not touch the length, as in
    // "backup only".
    caps.MaxHostnameLength = 7;
    CFaxDataAdaptorFaxUploadCapHelper helper(cache);
    EXPECT_EQ(Hex(helper.GetFaxUploadCapabilities(&caps)), Hex(c.hr)) << c.name;
    EXPECT_EQ(caps.MaxHostnameLength, c.length) << c.name;
    EXPECT_EQ(caps.BackupPrintSupported, c.backup) << c.name;
    EXPECT_EQ(caps.UploadConfigSupported, c.config) << c.name;
  }
}

// FaxUploadConfig is present even for an empty argument, so the "empty config" case tests missing
// settings and not a missing parent.
std::string DynText(const std::string& config) {
  return "<?xml version=\"1.0\"?><fu:FaxUploadDyn" +
         Xmlns({{"fu", ZuFaxXml::ns::k_fu}, {"fax", ZuFaxXml::ns::k_fax}, {"dd3", ZuFaxXml::ns::k_dd3}}) +
         "><fu:FaxUploadConfig>" + config + "</fu:FaxUploadConfig></fu:FaxUploadDyn>";
}

// An absent element and an unknown token differ. Absent elements leave the 9s and the old host
// name in place, while the unknown "on" overwrites the feature with 0 and "maybe" overwrites the
// backup with 1. The known tokens give 1 for enabled and 2 for disabled.
TEST_F(Upload, SettingsReadKeepWhatIsAbsent) {
  const struct {
    const char* name;
    std::string config;
    HRESULT hr;
    std::u16string host;
    DWORD feature, backup;
  } cases[] = {
      {"all", "<fax:FeatureFaxUpload>enabled</fax:FeatureFaxUpload><dd3:Hostname>pc1</dd3:Hostname>"
              "<fax:BackupPrint>disabled</fax:BackupPrint>", S_OK, u"pc1", 1, 2},
      {"unknown tokens", "<fax:FeatureFaxUpload>on</fax:FeatureFaxUpload><fax:BackupPrint>maybe</fax:BackupPrint>",
       S_OK, u"old", 0, 1},
      {"empty config", "", ZU_E_SM_INFORMATIONNOTSUPPLIED, u"old", 9, 9},
  };
  for (const auto& c : cases) {
    cache->texts[kDyn] = DynText(c.config);
    FaxUploadInfo info;
    info.Hostname = u"old";
    // 9 is none of the values the helper produces in these cases (0, 1 and 2), so it marks a field
    // that was not written.
    info.FeatureFaxUpload = 9;
    info.BackupPrint = 9;
    // The device text has nothing that matches this flag; the read must hand it back as the caller
    // set it.
    info.IncludeBackupPrint = true;
    CFaxDataAdaptorFaxUploadDynHelper helper(cache);
    EXPECT_EQ(Hex(helper.GetFaxUploadInfoFromDevice(&info)), Hex(c.hr)) << c.name;
    EXPECT_EQ(U8(info.Hostname), U8(c.host)) << c.name;
    EXPECT_EQ(info.FeatureFaxUpload, c.feature) << c.name;
    EXPECT_EQ(info.BackupPrint, c.backup) << c.name;
    EXPECT_TRUE(info.IncludeBackupPrint) << c.name;
  }
}

TEST_F(Upload, PayloadCarriesAnEmptyHostAndBackupOnlyWhenIncluded) {
  for (bool include : {false, true}) {
    // Hostname is not set here, and the empty name must still give an element of its own.
    FaxUploadPayload payload;
    payload.FeatureFaxUpload = 1;
    payload.BackupPrint = 2;
    payload.IncludeBackupPrint = include;
    IXmlDocument* document = nullptr;
    CFaxUploadDataAdaptorHelper helper;
    ASSERT_EQ(Hex(helper.GetFaxUploadPayload(factory.get(), payload, &document)), Hex(S_OK));
    std::string text;
    ASSERT_EQ(Hex(document->Serialize(text)), Hex(S_OK));
    document->Dispose();
    // Trailing newlines and blanks are cut so that results compare exactly with texts such as "3".
    // The call inside needs its qualifier, because the plain name already means this lambda within
    // its own initializer.
    const auto XPath = [](const std::string& document, const std::string& expression) {
      std::string out = testing::XPath(document, expression);
      while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
      return out;
    };
    // Matching by local-name() makes the path independent of the prefixes the serializer writes.
    // It ends in a step over the children, so an appended [1], [2] or [3] picks a setting by its
    // position.
    const std::string ns = "/*[local-name()='FaxUploadDyn']/*[local-name()='FaxUploadConfig']/*";
    // The feature and the empty host always count, which gives 2; the backup setting makes it 3.
    EXPECT_EQ(XPath(text, "count(" + ns + ")"), include ? "3" : "2") << text;
    EXPECT_EQ(XPath(text, "local-name(" + ns + "[1])"), "FeatureFaxUpload") << text;
    EXPECT_EQ(XPath(text, "string(" + ns + "[1])"), "enabled") << text;
    EXPECT_EQ(XPath(text, "namespace-uri(" + ns + "[2])"), U8(ZuFaxXml::ns::k_dd3)) << text;
    EXPECT_EQ(XPath(text, "string-length(" + ns + "[2])"), "0") << text;
    if (include) {
      EXPECT_EQ(XPath(text, "string(" + ns + "[3])"), "disabled") << text;
    }
  }
}

// The four common elements come first, so the extra content stands fifth. An empty category drops
// its element altogether instead of writing an empty one, and the extra content then moves up to
// fourth.
std::string Job(const std::string& category, const std::string& more, const std::string& url = "/Jobs/JobList/3") {
  std::string job = "<jobs:Job><jobs:JobUrl>" + url + "</jobs:JobUrl>";
  if (!category.empty()) job += "<jobs:JobCategory>" + category + "</jobs:JobCategory>";
  return job + "<jobs:JobState>Completed</jobs:JobState><jobs:JobStateUpdate>7-1</jobs:JobStateUpdate>" + more +
         "</jobs:Job>";
}

const std::string kUploadChild = "<fu:FaxUploadJob><fax:FaxEntryID>12</fax:FaxEntryID></fu:FaxUploadJob>";

std::string ListText(const std::string& jobs) {
  return "<?xml version=\"1.0\"?><jobs:JobList" +
         Xmlns({{"jobs", ZuVedraXml::ns::k_jobs}, {"fu", ZuFaxXml::ns::k_fu}, {"fax", ZuFaxXml::ns::k_fax},
                {"dd", ZuFaxXml::ns::k_dd}}) +
         ">" + jobs + "</jobs:JobList>";
}

// Of the five jobs only the first and the last are kept. The others fail on a different category,
// a missing category and a missing FaxUploadJob child. An empty child is enough to keep a job, and
// its FaxEntryID is then 0.
TEST_F(Upload, JobListKeepsOnlyUploadJobsWithTheirChild) {
  cache->texts[kEvents] = ListText(Job("FaxUpload", kUploadChild) + Job("FaxDownload", kUploadChild) +
                                   Job("", kUploadChild) + Job("FaxUpload", "") +
                                   Job("FaxUpload", "<fu:FaxUploadJob/>", "/Jobs/JobList/9"));
  // The text is requested under the event type but has a JobList root, so it has to be parsed with
  // the binding of the job list.
  cache->parseAs[kEvents] = u"job:Jobs";
  // Two old entries are there beforehand: a helper that appended would end with four jobs instead
  // of two.
  std::vector<FaxUploadJobInfo> jobs(2);
  CFaxDataAdaptorFaxUploadJobsHelper helper(cache);
  ASSERT_EQ(Hex(helper.GetFaxUploadJobsData(&jobs, nullptr)), Hex(S_OK));
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(U8(jobs[0].JobUrl), "/Jobs/JobList/3");
  EXPECT_EQ(U8(jobs[0].JobCategory), "FaxUpload");
  EXPECT_EQ(U8(jobs[0].JobState), "Completed");
  EXPECT_EQ(U8(jobs[0].JobStateUpdate), "7-1");
  EXPECT_EQ(jobs[0].FaxEntryID, 12u);
  // The last job has its own URL, which proves that the second result is the one with the empty
  // child.
  EXPECT_EQ(U8(jobs[1].JobUrl), "/Jobs/JobList/9");
  EXPECT_EQ(jobs[1].FaxEntryID, 0u);
  // The purge has to precede the fetch, or the cache could answer with an older list.
  EXPECT_EQ(cache->calls, (std::vector<std::string>{"PurgeDocument vedra:corvoVedraJobEvent false",
                                                    "GetDocument vedra:corvoVedraJobEvent flag 1", "CloseSession"}));
}

// The category matches and the child exists, so its place alone decides. The job is skipped
// without an error: the call returns S_OK with an empty list.
TEST_F(Upload, UploadChildAmongTheFirstFourIsNotFound) {
  // The child is third here, between category and state, whereas Job() puts it after all four
  // common elements.
  const std::string early = "<jobs:Job><jobs:JobUrl>/j</jobs:JobUrl><jobs:JobCategory>FaxUpload</jobs:JobCategory>" +
                            kUploadChild + "<jobs:JobState>Completed</jobs:JobState></jobs:Job>";
  cache->texts[kEvents] = ListText(early);
  cache->parseAs[kEvents] = u"job:Jobs";
  std::vector<FaxUploadJobInfo> jobs;
  CFaxDataAdaptorFaxUploadJobsHelper helper(cache);
  EXPECT_EQ(Hex(helper.GetFaxUploadJobsData(&jobs, nullptr)), Hex(S_OK));
  EXPECT_TRUE(jobs.empty());
}

std::string JobRoot() {
  return "<fucap:FaxUploadCap" + Xmlns({{"fucap", ZuFaxXml::ns::k_fucap}}) + "/>";
}

// Whichever step fails, the list is emptied, the session is closed last and the code of the first
// failure is returned. A failed purge skips the fetch, which leaves 2 calls (purge and close)
// instead of 3.
TEST_F(Upload, JobListFailures) {
  const struct {
    const char* name;
    HRESULT hrPurge, hrGet;
    bool noDocument;
    std::string text;
    HRESULT hr;
    size_t calls;
  } cases[] = {
      {"purge fails", E_FAIL, S_OK, false, ListText(Job("FaxUpload", kUploadChild)), E_FAIL, 2},
      {"fetch fails", S_OK, ZU_HRESULT(0xE8FA), false, "", ZU_HRESULT(0xE8FA), 3},
      {"no document", S_OK, S_OK, true, "", E_ACCESSDENIED, 3},
      {"a document of another binding", S_OK, S_OK, false, JobRoot(), E_ACCESSDENIED, 3},
  };
  for (const auto& c : cases) {
    // A fresh cache for each case keeps the recorded calls and the injected codes from carrying
    // over.
    CUriDocumentCache* failing = new CUriDocumentCache(factory.get());
    failing->hrPurge = c.hrPurge;
    failing->hrGet = c.hrGet;
    failing->bNoDocument = c.noDocument;
    // Closing fails in every case as well; the codes other than E_FAIL in the table show that it
    // does not replace the earlier error.
    failing->hrClose = E_FAIL;
    failing->texts[kEvents] = c.text;
    // rfind with position 0 is a test for a prefix. Only the text from JobRoot() begins with
    // "<fucap", as the list texts start with an XML declaration, so only that case is parsed with
    // the capability binding.
    failing->parseAs[kEvents] = c.text.rfind("<fucap", 0) == 0 ? kCap : u"job:Jobs";
    std::vector<FaxUploadJobInfo> jobs(1);
    {
      CFaxDataAdaptorFaxUploadJobsHelper helper(failing);
      EXPECT_EQ(Hex(helper.GetFaxUploadJobsData(&jobs, nullptr)), Hex(c.hr)) << c.name;
    }
    EXPECT_TRUE(jobs.empty()) << c.name;
    EXPECT_EQ(failing->calls.size(), c.calls) << c.name;
    EXPECT_EQ(failing->calls.back(), "CloseSession") << c.name;
    failing->Dispose();
  }
}

// As in Job(), the child follows the four common elements and is therefore in fifth place.
std::string JobDocument(const std::string& child) {
  return std::string("<?xml version=\"1.0\"?><jobs:Job") +
         Xmlns({{"jobs", ZuVedraXml::ns::k_jobs}, {"fu", ZuFaxXml::ns::k_fu}, {"fax", ZuFaxXml::ns::k_fax},
                {"dd", ZuFaxXml::ns::k_dd}}) +
         "><jobs:JobUrl>/Jobs/JobList/3</jobs:JobUrl><jobs:JobCategory>FaxUpload</jobs:JobCategory>"
         "<jobs:JobState>Completed</jobs:JobState><jobs:JobStateUpdate>1</jobs:JobStateUpdate>" +
         child + "</jobs:Job>";
}

// The second page has only its URI, and its compression method must come back empty, not carried
// over from the first page. The three old entries must give way to the two pages.
TEST_F(Upload, PagesOfAJob) {
  cache->texts[u"job:Job"] = JobDocument(
      "<fu:FaxUploadJob><fu:Pages><fu:Page><dd:ResourceURI>/Jobs/JobList/3/Pages/1</dd:ResourceURI>"
      "<fax:FaxCompressionMethod>mmr</fax:FaxCompressionMethod><dd:ImageFileEnums>tiff</dd:ImageFileEnums></fu:Page>"
      "<fu:Page><dd:ResourceURI>/Jobs/JobList/3/Pages/2</dd:ResourceURI></fu:Page></fu:Pages></fu:FaxUploadJob>");
  std::vector<FaxUploadPageInfo> pages(3);
  CFaxDataAdaptorFaxUploadJobsHelper helper(cache);
  ASSERT_EQ(Hex(helper.GetFaxUploadJobPagesData(u"/Jobs/JobList/3", &pages, nullptr)), Hex(S_OK));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(U8(pages[0].ResourceURI), "/Jobs/JobList/3/Pages/1");
  EXPECT_EQ(U8(pages[0].FaxCompressionMethod), "mmr");
  EXPECT_EQ(U8(pages[0].ImageFileEnums), "tiff");
  EXPECT_EQ(U8(pages[1].ResourceURI), "/Jobs/JobList/3/Pages/2");
  EXPECT_TRUE(pages[1].FaxCompressionMethod.empty());
  // Unlike the job list, reading the pages makes no purge call before the fetch.
  EXPECT_EQ(cache->calls, (std::vector<std::string>{"GetDocument job:Job at /Jobs/JobList/3", "CloseSession"}));
}

// A FaxUploadJob without Pages, no child at all and a foreign child end alike: E_ACCESSDENIED,
// with the old entry removed.
TEST_F(Upload, PagesMissingGiveAccessDenied) {
  for (const std::string child : {"<fu:FaxUploadJob/>", "", "<fu:Other/>"}) {
    cache->texts[u"job:Job"] = JobDocument(child);
    std::vector<FaxUploadPageInfo> pages(1);
    CFaxDataAdaptorFaxUploadJobsHelper helper(cache);
    EXPECT_EQ(Hex(helper.GetFaxUploadJobPagesData(u"/Jobs/JobList/3", &pages, nullptr)), Hex(E_ACCESSDENIED)) << child;
    EXPECT_TRUE(pages.empty()) << child;
  }
}

}  // namespace
}  // namespace ZuDeviceModel
