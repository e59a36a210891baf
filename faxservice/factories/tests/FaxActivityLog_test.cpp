// The activity log and its limits read through a recording document cache; the station's name and number.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "faxmapping/helpers/FaxDataAdaptorFaxActivityLogCapHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxActivityLogDynHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxConfigDynHelper.h"
#include "datamodel/vedraxml/VedraXml.h"
#include "faxservice/testing/HelperTestSupport.h"

namespace ZuDeviceModel {
namespace {

using namespace testing;

const std::u16string kLog = u"vedra:corvoVedraFaxActivityLogDyn";
const std::u16string kLogCap = u"vedra:corvoVedraFaxActivityLogCap";
const std::u16string kConfig = u"vedra:corvoVedraFaxConfigDyn";

// The entries are inserted as raw XML, so they may use only the three prefixes declared here.
std::string LogText(const std::string& entries) {
  return "<?xml version=\"1.0\"?>\n<faxactlgdyn:FaxActivityLogDyn" +
         Xmlns({{"faxactlgdyn", ZuFaxXml::ns::k_faxactlgdyn}, {"fax", ZuFaxXml::ns::k_fax}, {"dd", ZuFaxXml::ns::k_dd}}) +
         ">\n" + entries + "</faxactlgdyn:FaxActivityLogDyn>\n";
}

// The extra elements are placed after the session type, inside the entry, and must bring their own
// prefixes.
std::string Entry(const std::string& id, const std::string& session, const std::string& more = "") {
  return "  <faxactlgdyn:FaxLogEntry><fax:FaxEntryID>" + id + "</fax:FaxEntryID><fax:SessionType>" + session +
         "</fax:SessionType>" + more + "</faxactlgdyn:FaxLogEntry>\n";
}

// StartTime is spread into its members so that the whole record can be compared as one tuple. The
// tuple holds references, so the entry must outlive the comparison.
auto Fields(const FaxLogEntry& e) {
  return std::tie(e.FaxEntryID, e.DownloadID, e.SessionType, e.PhoneNumber, e.NumPages, e.ResultCode,
                  e.StartTime.wYear, e.StartTime.wMonth, e.StartTime.wDayOfWeek, e.StartTime.wDay, e.StartTime.wHour,
                  e.StartTime.wMinute, e.StartTime.wSecond, e.StartTime.wMilliseconds, e.Text, e.ColorInJob,
                  e.RedialPending, e.CallerID, e.CallStationID, e.ArchiveStatus);
}

// A record that is recognisably the caller's. No test document uses the number 999, so finding it
// after a call proves that the record was not written.
FaxLogEntry Marked() {
  FaxLogEntry e;
  e.FaxEntryID = 999;
  e.PhoneNumber = u"caller's";
  return e;
}

class ActivityLog : public ::testing::Test {
 protected:
  FaxFactory factory;
  // Built from the factory, which is therefore declared before it. The test framework makes a new
  // fixture for each test, so neither calls nor texts carry over from one to the next.
  CacheHolder cache{factory.get()};
  // Both lists start with old entries, so a read that appended without clearing would give the
  // wrong sizes.
  std::vector<FaxLogEntry> received{Marked()}, sent{Marked(), Marked()};

  HRESULT Entries(const std::string& text) {
    cache->texts[kLog] = text;
    return Entries();
  }
  HRESULT Entries() {
    // Counts the live disposable objects before the helper exists and again after its block has
    // ended. Checking inside the block would also count what the helper still holds.
    const size_t live = ZuUtils::CDisposableSet::GetCount();
    HRESULT hr;
    {
      CFaxDataAdaptorFaxActivityLogDynHelper helper(cache.cache);
      hr = helper.GetFaxLogEntries(&received, &sent);
    }
    EXPECT_EQ(ZuUtils::CDisposableSet::GetCount(), live) << "a document or reference left behind";
    return hr;
  }
  // The output is the caller's own record, so a test can see whether an entry that was not found
  // left it alone.
  HRESULT One(const std::string& text, DWORD session, LONGLONG id, FaxLogEntry& entry) {
    cache->texts[kLog] = text;
    CFaxDataAdaptorFaxActivityLogDynHelper helper(cache.cache);
    return helper.GetFaxLogEntry(session, id, &entry);
  }
  // The calls a complete read makes, in order: purge the cached log first so that the fetch is not
  // served from it, then fetch, then close the session.
  std::vector<std::string> ListCalls() const {
    return {"PurgeDocument vedra:corvoVedraFaxActivityLogDyn false", "GetDocument vedra:corvoVedraFaxActivityLogDyn flag 1",
            "CloseSession"};
  }
};

TEST_F(ActivityLog, EntriesBySessionType) {
  // Only the exact texts "send" and "receive" are sorted into a list. Entry 3 is a poll and entry
  // 4 has a capital S, so both are dropped without an error.
  const std::string text = LogText(Entry("1", "send", "<dd:PhoneNumber>5551234</dd:PhoneNumber>") +
                                   Entry("2", "receive") + Entry("3", "pollSend") + Entry("4", "Send"));
  ASSERT_EQ(Hex(Entries(text)), Hex(S_OK));
  // One entry in each list also shows that the marked ones, two sent and one received, were
  // removed.
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(sent[0].FaxEntryID, 1);
  EXPECT_EQ(sent[0].SessionType, 1u);
  EXPECT_EQ(U8(sent[0].PhoneNumber), "5551234");
  EXPECT_EQ(received[0].FaxEntryID, 2);
  EXPECT_EQ(received[0].SessionType, 2u);
  EXPECT_EQ(cache->calls, ListCalls());
}

TEST_F(ActivityLog, EveryFieldOfAnEntry) {
  // The entry number is 2^32 + 5 and the page count 2^33, so a read through 32 bits would give 5
  // and 0 instead.
  const std::string full = Entry(
      "4294967301", "send",
      "<dd:PhoneNumber>5551234</dd:PhoneNumber><fax:NumPages>8589934592</fax:NumPages>"
      "<fax:ResultCode>overcurrentFOH</fax:ResultCode><fax:StartTime>2019-11-03T07:45:30.5</fax:StartTime>"
      "<fax:ColorInJob>true</fax:ColorInJob><fax:CallerID>cid</fax:CallerID><fax:CallStationID>csid</fax:CallStationID>"
      "<fax:ArchiveStatus>notSaved</fax:ArchiveStatus><faxactlgdyn:RedialPending>true</faxactlgdyn:RedialPending>"
      "<faxactlgdyn:DownloadID>100</faxactlgdyn:DownloadID>");
  ASSERT_EQ(Hex(Entries(LogText(full))), Hex(S_OK));
  ASSERT_EQ(sent.size(), 1u);
  FaxLogEntry expected;
  expected.FaxEntryID = 4294967301LL;
  expected.DownloadID = 100;
  expected.SessionType = 1;
  expected.PhoneNumber = u"5551234";
  expected.NumPages = 8589934592LL;
  // The text overcurrentFOH maps to 17, the same number under which the result code table lists
  // its display text.
  expected.ResultCode = 17;
  expected.StartTime = {2019, 11, 1, 3, 7, 45, 30, 1};
  expected.ColorInJob = true;
  expected.RedialPending = true;
  expected.CallerID = u"cid";
  expected.CallStationID = u"csid";
  expected.ArchiveStatus = 2;
  EXPECT_TRUE(Fields(sent[0]) == Fields(expected));

  // The single read leaves DownloadID and RedialPending out.
  FaxLogEntry one;
  ASSERT_EQ(Hex(One(LogText(full), 1, 4294967301LL, one)), Hex(S_OK));
  // Apart from these two fields, the single read must give the same record as the list read.
  expected.DownloadID = 0;
  expected.RedialPending = false;
  EXPECT_TRUE(Fields(one) == Fields(expected));
}

TEST_F(ActivityLog, DefaultsOfAbsentAndUnknownValues) {
  ASSERT_EQ(Hex(Entries(LogText(Entry("5", "send", "<fax:ResultCode>OK</fax:ResultCode><fax:ArchiveStatus>lost</fax:ArchiveStatus>")))),
            Hex(S_OK));
  ASSERT_EQ(sent.size(), 1u);
  // Starts from the record's own defaults, so the comparison shows that the result code "OK" and
  // the archive status "lost" both end up as the default value.
  FaxLogEntry expected;
  expected.FaxEntryID = 5;
  expected.DownloadID = 5;  // none given: the entry's number
  expected.SessionType = 1;
  EXPECT_TRUE(Fields(sent[0]) == Fields(expected));
  // An entry without a start time keeps the default date, in the year from which Windows file
  // times count.
  EXPECT_EQ(sent[0].StartTime.wYear, 1601);

  FaxLogEntry one;
  ASSERT_EQ(Hex(One(LogText(Entry("5", "send")), 1, 5, one)), Hex(S_OK));
  // The single read has no such fallback: the download number stays 0 instead of taking the
  // entry's number 5.
  EXPECT_EQ(one.DownloadID, 0);
}

TEST_F(ActivityLog, SingleEntryNotFound) {
  const std::string text = LogText(Entry("1", "send") + Entry("2", "receive") + Entry("3", "pollSend"));
  // Number and session type must both match. Number 2 exists but was received, so asking for it as
  // sent gives S_FALSE, and the poll entry 3 is not found under type 3 either.
  const struct {
    const char* name;
    DWORD session;
    LONGLONG id;
    HRESULT hr;
  } cases[] = {{"receive 2", 2, 2, S_OK},         {"send with a receive number", 1, 2, S_FALSE},
               {"session type 3", 3, 3, S_FALSE}, {"no such number", 1, 77, S_FALSE},
               {"send 1", 1, 1, S_OK}};
  for (const auto& c : cases) {
    FaxLogEntry entry = Marked();
    // The cases share one cache, so its record of calls is emptied before each read.
    cache->calls.clear();
    EXPECT_EQ(Hex(One(text, c.session, c.id, entry)), Hex(c.hr)) << c.name;
    // S_FALSE counts as success for the usual macros, so a caller has to test for it separately;
    // the record then still holds its earlier content.
    if (c.hr == S_FALSE) {
      EXPECT_TRUE(Fields(entry) == Fields(Marked())) << c.name;
    } else {
      EXPECT_EQ(entry.FaxEntryID, c.id) << c.name;
    }
    // The session is closed even when nothing was found.
    EXPECT_EQ(cache->calls, ListCalls()) << c.name;
  }
}

// Every failure returns its code, empties the vectors, releases the document and closes the session.
TEST_F(ActivityLog, FailuresCloseTheSession) {
  const std::string good = LogText(Entry("1", "send"));
  // A document of the same fax binding but with a different root, whereas the next one belongs to
  // another binding altogether. Both lead to E_ACCESSDENIED.
  const std::string withRoot = "<faxcfgdyn:FaxConfigDyn" + Xmlns({{"faxcfgdyn", ZuFaxXml::ns::k_faxcfgdyn}}) + "/>";
  const std::string jobs = "<jobs:Job" + Xmlns({{"jobs", ZuVedraXml::ns::k_jobs}}) + "/>";
  const struct {
    const char* name;
    // Receives the cache and the two foreign documents as arguments, because a lambda that
    // captured them could not convert to a function pointer.
    void (*arrange)(CFakeDocumentCache&, const std::string&, const std::string&);
    HRESULT hr;
    // The entries left in the sent list, and whether the read got as far as fetching the document.
    size_t sent;
    bool fetched;
  } cases[] = {
      {"purge fails", [](CFakeDocumentCache& c, const std::string&, const std::string&) { c.hrPurge = 0x83E8E8E8; },
       static_cast<HRESULT>(0x83E8E8E8), 0, false},
      {"device unreachable",
       [](CFakeDocumentCache& c, const std::string&, const std::string&) { c.hrGet = static_cast<HRESULT>(0x83E8E8FA); },
       static_cast<HRESULT>(0x83E8E8FA), 0, true},
      {"no document", [](CFakeDocumentCache& c, const std::string&, const std::string&) { c.bNoDocument = true; },
       E_ACCESSDENIED, 0, true},
      {"no log root",
       [](CFakeDocumentCache& c, const std::string& root, const std::string&) {
         c.texts[kLog] = root;
         // Makes the fake cache parse the text as this type while still serving it under the log's
         // type.
         c.parseAs[kLog] = u"vedra:corvoVedraFaxConfigDyn";
       },
       E_ACCESSDENIED, 0, true},
      {"another binding",
       [](CFakeDocumentCache& c, const std::string&, const std::string& jobs) {
         c.texts[kLog] = jobs;
         c.parseAs[kLog] = u"job:Job";
       },
       E_ACCESSDENIED, 0, true},
      {"a number that does not parse after a good entry",
       [](CFakeDocumentCache& c, const std::string&, const std::string&) {
         // Entries are added as they are read: the first is already in the list when "many" fails
         // in the second, so one remains although the call returns an error.
         c.texts[kLog] = LogText(Entry("1", "send") + Entry("2", "send", "<fax:NumPages>many</fax:NumPages>"));
       },
       E_ACCESSDENIED, 1, true},
      {"a bad date",
       [](CFakeDocumentCache& c, const std::string&, const std::string&) {
         c.texts[kLog] = LogText(Entry("2", "send", "<fax:StartTime>yesterday</fax:StartTime>"));
       },
       E_ACCESSDENIED, 0, true},
      {"close fails after a good read", [](CFakeDocumentCache& c, const std::string&, const std::string&) { c.hrClose = E_FAIL; },
       S_OK, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new cache for every case, since the failures arranged on one would stay in force for the
    // next.
    CacheHolder fresh(factory.get());
    // The good text goes in first, so that an arrangement can replace it or keep it.
    fresh->texts[kLog] = good;
    c.arrange(*fresh.cache, withRoot, jobs);
    // Refilled with marks, so that an empty list afterwards is the work of the call, even where
    // the purge already fails.
    received = {Marked()};
    sent = {Marked()};
    const size_t live = ZuUtils::CDisposableSet::GetCount();
    HRESULT hr;
    {
      CFaxDataAdaptorFaxActivityLogDynHelper helper(fresh.cache);
      hr = helper.GetFaxLogEntries(&received, &sent);
    }
    EXPECT_EQ(ZuUtils::CDisposableSet::GetCount(), live);
    // A failure to close does not replace the result: after a good read the call still returns
    // S_OK.
    EXPECT_EQ(Hex(hr), Hex(c.hr));
    EXPECT_EQ(received.size(), 0u);
    EXPECT_EQ(sent.size(), c.sent);
    // A failed purge skips the fetch but not the closing of the session.
    std::vector<std::string> expected = {"PurgeDocument vedra:corvoVedraFaxActivityLogDyn false"};
    if (c.fetched) expected.push_back("GetDocument vedra:corvoVedraFaxActivityLogDyn flag 1");
    expected.push_back("CloseSession");
    EXPECT_EQ(fresh->calls, expected);

    // The single read goes the same way; its record is kept.
    fresh->calls.clear();
    FaxLogEntry entry = Marked();
    {
      CFaxDataAdaptorFaxActivityLogDynHelper helper(fresh.cache);
      // Asks for sent entry 2, the one with the bad number or date in the two parsing cases, so
      // that the single read meets the same failure.
      hr = helper.GetFaxLogEntry(1, 2, &entry);
    }
    // In the one case that succeeds, the good log holds only entry 1. Number 2 is then not found,
    // so the result is not compared, yet the record must still be untouched.
    if (c.hr != S_OK) {
      EXPECT_EQ(Hex(hr), Hex(c.hr));
    }
    EXPECT_TRUE(Fields(entry) == Fields(Marked()));
    EXPECT_EQ(fresh->calls, expected);
  }
}

TEST_F(ActivityLog, ResultCodeTables) {
  // The first table starts with a stale row and the second empty. Equal contents of 24 rows show
  // that the old row was removed.
  ZuFaxEnums::EnumTable a = {{99, u"stale"}}, b;
  CFaxDataAdaptorFaxActivityLogDynHelper log(cache.cache);
  CFaxDataAdaptorFaxActivityLogCapHelper caps(cache.cache);
  EXPECT_EQ(log.GetResultCodeDisplayPatterns(a), S_OK);
  EXPECT_EQ(caps.GetActivityLogResultCodeDisplay(b), S_OK);
  ASSERT_EQ(a.size(), 24u);
  EXPECT_EQ(a, b);
  // The row for code 17 is at index 16, so the code must be looked up by its value and not used as
  // an index.
  EXPECT_EQ(a[16], (std::pair<DWORD, std::u16string>(17, u"Overcurrent FOH")));
  // The tables are built in, so asking for them causes no traffic to the cache.
  EXPECT_TRUE(cache->calls.empty());
}

std::string CapText(const std::string& children) {
  return "<faxactlgcap:FaxActivityLogCap" + Xmlns({{"faxactlgcap", ZuFaxXml::ns::k_faxactlgcap}, {"dd", ZuFaxXml::ns::k_dd}}) +
         ">" + children + "</faxactlgcap:FaxActivityLogCap>";
}

TEST_F(ActivityLog, Capabilities) {
  const struct {
    const char* name;
    std::string children;
    HRESULT hr;
    // The values expected after the call, where 3, 1, 2 and "kept" are those set before it and so
    // mean untouched. Numbers are read leniently: " 7" gives 7, "12abc" gives 12 and "abc" gives
    // 0. The entry number is the required element, as "nothing" fails without it while "no digits"
    // succeeds with it alone.
    DWORD maxEntry, phoneLength, maxPages;
    const char* url;
  } cases[] = {
      {"all", "<faxactlgcap:FaxEntryID max=\"500\"/><faxactlgcap:PhoneNumber length=\"50\"/>"
              "<faxactlgcap:NumPages max=\"999\"/><faxactlgcap:CallerID length=\"20\"/>"
              "<faxactlgcap:CallStationID length=\"21\"/><faxactlgcap:ClearableUrl>/DevMgmt/Clear</faxactlgcap:ClearableUrl>",
       S_OK, 500, 50, 999, "/DevMgmt/Clear"},
      {"no clearable URL", "<faxactlgcap:FaxEntryID max=\"12abc\"/><faxactlgcap:NumPages max=\" 7\"/>", S_OK, 12, 1, 7, "kept"},
      {"no digits", "<faxactlgcap:FaxEntryID max=\"abc\"/>", S_OK, 0, 1, 2, "kept"},
      {"nothing", "", ZU_E_SM_INFORMATIONNOTSUPPLIED, 3, 1, 2, "kept"},
      {"a length without its attribute", "<faxactlgcap:FaxEntryID max=\"40\"/><faxactlgcap:PhoneNumber/>",
       ZU_E_SM_INFORMATIONNOTSUPPLIED, 40, 1, 2, "kept"},
  };
  for (const auto& c : cases) {
    cache->texts[kLogCap] = CapText(c.children);
    cache->calls.clear();
    // Set before each call to values that differ from those in the documents. In the last case the
    // limit 40 has already been stored when the absent length attribute ends the read, so the
    // other fields keep these values.
    FaxLogCapabilities caps;
    caps.MaxFaxEntryID = 3;
    caps.MaxPhoneNumberLength = 1;
    caps.MaxNumPages = 2;
    caps.ClearableUrl = u"kept";
    CFaxDataAdaptorFaxActivityLogCapHelper helper(cache.cache);
    EXPECT_EQ(Hex(helper.GetFaxLogCapabilities(&caps)), Hex(c.hr)) << c.name;
    EXPECT_EQ(caps.MaxFaxEntryID, c.maxEntry) << c.name;
    EXPECT_EQ(caps.MaxPhoneNumberLength, c.phoneLength) << c.name;
    EXPECT_EQ(caps.MaxNumPages, c.maxPages) << c.name;
    EXPECT_EQ(U8(caps.ClearableUrl), c.url) << c.name;
    // A single fetch, with neither the purge nor the closing of a session that a read of the log
    // makes.
    EXPECT_EQ(cache->calls, std::vector<std::string>{"GetDocument vedra:corvoVedraFaxActivityLogCap flag 1"}) << c.name;
  }
}

std::string ConfigText(const std::string& system) {
  return "<faxcfgdyn:FaxConfigDyn" + Xmlns({{"faxcfgdyn", ZuFaxXml::ns::k_faxcfgdyn}, {"dd", ZuFaxXml::ns::k_dd}}) + ">" +
         system + "</faxcfgdyn:FaxConfigDyn>";
}

// The plain reader's steps on the station's name and number.
TEST_F(ActivityLog, StationNameAndNumber) {
  const std::string both =
      "<faxcfgdyn:SystemSettings><dd:CompanyName>ZU OFFICE</dd:CompanyName><dd:PhoneNumber>5550100</dd:PhoneNumber>"
      "</faxcfgdyn:SystemSettings>";
  const struct {
    const char* name;
    std::string text;
    // This and the next field are set on the fake cache; the two results after them are separate,
    // because the name can be absent while the number is there.
    HRESULT hrGet;
    bool noDocument;
    HRESULT hrName, hrNumber;
    const char* companyName;
    const char* phoneNumber;
  } cases[] = {
      {"both", ConfigText(both), S_OK, false, S_OK, S_OK, "ZU OFFICE", "5550100"},
      {"no company name", ConfigText("<faxcfgdyn:SystemSettings><dd:PhoneNumber>1</dd:PhoneNumber></faxcfgdyn:SystemSettings>"),
       S_OK, false, ZU_E_SM_INFORMATIONNOTSUPPLIED, S_OK, "kept", "1"},
      {"no system settings", ConfigText("<faxcfgdyn:SendSettings/>"), S_OK, false, ZU_E_SM_INFORMATIONNOTSUPPLIED,
       ZU_E_SM_INFORMATIONNOTSUPPLIED, "kept", "kept"},
      {"cache failure", ConfigText(both), static_cast<HRESULT>(0x83E8E8FA), false, static_cast<HRESULT>(0x83E8E8FA),
       static_cast<HRESULT>(0x83E8E8FA), "kept", "kept"},
      {"no document", ConfigText(both), S_OK, true, E_ACCESSDENIED, E_ACCESSDENIED, "kept", "kept"},
  };
  for (const auto& c : cases) {
    // Everything is set again in each round, because the cases share the fixture's cache.
    cache->texts[kConfig] = c.text;
    cache->hrGet = c.hrGet;
    cache->bNoDocument = c.noDocument;
    cache->calls.clear();
    std::u16string name = u"kept", number = u"kept";
    const size_t live = ZuUtils::CDisposableSet::GetCount();
    {
      CFaxDataAdaptorFaxConfigDynHelper helper(cache.cache);
      // Both getters run on one helper, so a failure of the first must not affect the second:
      // without a company name the number 1 is still read.
      EXPECT_EQ(Hex(helper.GetCompanyName(&name)), Hex(c.hrName)) << c.name;
      EXPECT_EQ(Hex(helper.GetPhoneNumber(&number)), Hex(c.hrNumber)) << c.name;
    }
    EXPECT_EQ(ZuUtils::CDisposableSet::GetCount(), live) << c.name;
    EXPECT_EQ(U8(name), c.companyName) << c.name;
    EXPECT_EQ(U8(number), c.phoneNumber) << c.name;
    // Each getter fetches the document itself, so two fetches are expected even when the first one
    // failed.
    EXPECT_EQ(cache->calls, std::vector<std::string>(2, "GetDocument vedra:corvoVedraFaxConfigDyn flag 1")) << c.name;
  }
  // A document of the jobs binding under the type.
  cache->hrGet = S_OK;
  cache->bNoDocument = false;
  cache->texts[kConfig] = "<jobs:Job" + Xmlns({{"jobs", ZuVedraXml::ns::k_jobs}}) + "/>";
  cache->parseAs[kConfig] = u"job:Job";
  std::u16string name = u"kept";
  CFaxDataAdaptorFaxConfigDynHelper helper(cache.cache);
  // A foreign binding is reported as not supplied here, while the log helper answers
  // E_ACCESSDENIED to the same kind of document.
  EXPECT_EQ(Hex(helper.GetCompanyName(&name)), Hex(ZU_E_SM_INFORMATIONNOTSUPPLIED));
  EXPECT_EQ(U8(name), "kept");
}

}  // namespace
}  // namespace ZuDeviceModel
