// The fax enumeration tables: every row (value, token, string identifier, English text), the rows' agreement with
// the schema's facets, the token lookup, the string table in its 25 languages and the language of the texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "faxmapping/faxenums/AbsenceReasonEnumHelper.h"
#include "faxmapping/faxenums/BlockedStatusEnumHelper.h"
#include "faxmapping/faxenums/EnableDisableEnumHelper.h"
#include "faxmapping/faxenums/FaxDefaultTraySupportEnumHelper.h"
#include "faxmapping/faxenums/FaxEnumStrings.h"
#include "faxmapping/faxenums/FaxReceiveForwardEnumHelper.h"
#include "faxmapping/faxenums/FaxSystemAutoPrintHelper.h"
#include "faxmapping/faxenums/FaxTestResultEnumHelper.h"
#include "faxmapping/faxenums/FaxTxErrorStatusEnumHelper.h"
#include "faxmapping/faxenums/FaxTxMachineStatusEnumHelper.h"
#include "faxmapping/faxenums/FaxTxPageStateEnumHelper.h"
#include "faxmapping/faxenums/ReceiveAnswerModeEnumHelper.h"
#include "faxmapping/faxenums/ReceiveDistinctiveRingEnumHelper.h"
#include "faxmapping/faxenums/ResultCodeEnumHelper.h"
#include "foundation/testing/ChildProcess.h"
#include "platform/base/Utf.h"
#include "platform/file/Resource.h"

namespace ZuFaxEnums {
namespace {

std::string U8(const std::u16string& s) { return zu::ToUtf8(s); }

// The texts of every table below are English unless a case sets a language.
class FaxEnumsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied before setenv runs, since that call may invalidate the pointer getenv
    // returned.
    const char* saved = std::getenv("LANG");
    m_saved = saved ? saved : "";
    m_hadLang = saved != nullptr;
    setenv("LANG", "en_US.UTF-8", 1);
  }
  void TearDown() override {
    // An unset variable is told apart from an empty one, so that TearDown restores exactly the
    // state SetUp met.
    if (m_hadLang)
      setenv("LANG", m_saved.c_str(), 1);
    else
      unsetenv("LANG");
  }
  std::string m_saved;
  bool m_hadLang = false;
};

// One expected row of an enumeration. The value is what the helper stores, the token what the XML
// carries, and the English text what the user sees.
struct Row {
  DWORD value;
  const char* token;
  UINT id;  // 0: no display row
  const char* english;
};

// What a helper reported, gathered into one plain type so that a single test can check helpers of
// different classes.
struct Seen {
  size_t facets = 0;
  std::vector<std::u16string> facetList;
  uint64_t expected = 0;
  DWORD initial = 0;
  std::vector<std::pair<std::u16string, std::u16string>> rows;  // token and display text of value i + 1
  EnumTable display;
};

// Runs one helper through its whole interface. Each instantiation has the same signature, which
// lets the table below hold them as plain function pointers.
template <class Helper>
Seen Observe(size_t nRows) {
  Helper helper;
  Seen seen;
  seen.facetList = helper.GetTokenList().m_Facets;
  seen.expected = helper.GetTokenList().m_nExpected;
  // The initial value has to be read before the loop, because SetValue replaces it.
  helper.GetValue(&seen.initial);
  // Values start at 1, so the result for value v lands at index v - 1 of the rows.
  for (DWORD v = 1; v <= nRows; ++v) {
    helper.SetValue(v);
    std::u16string token, text;
    helper.GetToken(token);
    helper.GetDisplayString(text);
    seen.rows.emplace_back(token, text);
  }
  helper.GetDisplayTable(seen.display);
  return seen;
}

struct Table {
  const char* name;
  // A function pointer rather than a result: the helper is created when the test calls it, by
  // which time SetUp has chosen English.
  Seen (*observe)(size_t);
  DWORD initial;
  std::vector<Row> rows;
};

// The expected content of the 13 enumerations, written out independently of the helpers' own
// tables. Values run from 1 without gaps in each of them, while identifiers may jump: Roll5 has
// the value 17 and the identifier 17127, between Roll4 at 17110 and TopFeedTray at 17111. Changing
// a helper's row means changing the matching row here.
const std::vector<Table>& Tables() {
  static const std::vector<Table> tables = {
      {"ReceiveDistinctiveRing", Observe<CReceiveDistinctiveRingEnumHelper>, 1,
       {{1, "allRings", 17000, "All Rings"},
        {2, "double", 17002, "Double Rings"},
        {3, "doubleAndTriple", 17006, "Double and Triple Rings"},
        {4, "single", 17001, "Single Rings"},
        {5, "triple", 17003, "Triple Rings"}}},
      {"DefaultTraySupport", Observe<CFaxDefaultTraySupportEnumHelper>, 0,
       {{1, "ADF", 17095, "Automatic Document Feeder"},  {2, "CdTray", 17096, "CD Tray"},
        {3, "EnvFeed", 17097, "Envelope Feeder"},         {4, "External", 17098, "External"},
        {5, "Flatbed", 17099, "Flatbed"},                 {6, "ManualFeed", 17100, "Manual Feed"},
        {7, "MultiPurpose_Tray", 17101, "Multipurpose Tray"}, {8, "Other", 17102, "Other"},
        {9, "PhotoTray", 17103, "Photo Tray"},            {10, "PrinterSelect", 17104, "Printer Select"},
        {11, "RearManualFeed", 17105, "Rear Manual Feeder"}, {12, "RearTray", 17106, "Rear Tray"},
        {13, "Roll1", 17107, "Roll 1"},                   {14, "Roll2", 17108, "Roll 2"},
        {15, "Roll3", 17109, "Roll 3"},                   {16, "Roll4", 17110, "Roll 4"},
        {17, "Roll5", 17127, "Roll 5"},                   {18, "Roll6", 17128, "Roll 6"},
        {19, "TopFeedTray", 17111, "Top Feed Tray"},      {20, "Tray1", 17112, "Tray 1"},
        {21, "Tray2", 17113, "Tray 2"},                   {22, "Tray3", 17114, "Tray 3"},
        {23, "Tray4", 17115, "Tray 4"},                   {24, "Tray5", 17116, "Tray 5"},
        {25, "Tray6", 17117, "Tray 6"},                   {26, "Tray7", 17118, "Tray 7"},
        {27, "Tray8", 17119, "Tray 8"},                   {28, "Tray9", 17120, "Tray 9"},
        {29, "Tray10", 17121, "Tray 10"},                 {30, "Tray11", 17122, "Tray 11"},
        {31, "Tray12", 17123, "Tray 12"},                 {32, "Tray13", 17124, "Tray 13"},
        {33, "Tray14", 17125, "Tray 14"},                 {34, "Tray15", 17126, "Tray 15"}}},
      {"ReceiveForward", Observe<CFaxReceiveForwardEnumHelper>, 0,
       {{1, "forward", 17088, "On - Forward"}, {2, "none", 17089, "Off"},
        {3, "printAndForward", 17090, "On - Print and Forward"}}},
      {"SystemAutoPrint", Observe<CFaxSystemAutoPrintHelper>, 0,
       {{1, "always", 17091, "Every Fax"}, {2, "never", 0, ""}, {3, "allReceiveJobs", 17094, "Received Fax Only"},
        {4, "allSendJobs", 17093, "Send Fax Only"}}},
      {"ReceiveAnswerMode", Observe<CReceiveAnswerModeEnumHelper>, 0,
       {{1, "automatic", 17007, "Automatic"}, {2, "faxTel", 17008, "Fax with Telephone"},
        {3, "manual", 17009, "Manual"}, {4, "telephoneAnsweringMachine", 17010, "Telephone with Answering Machine"}}},
      {"EnableDisable", Observe<CEnableDisableEnumHelper>, 0,
       {{1, "enabled", 17014, "Enabled"}, {2, "disabled", 17015, "Disabled"}}},
      {"FaxTxMachineStatus", Observe<CFaxTxMachineStatusEnumHelper>, 0,
       {{1, "Idle", 17070, "Idle"}, {2, "Dialing", 17071, "Dialing"}, {3, "Connecting", 17072, "Connecting"},
        {4, "Transmitting", 17073, "Transmitting"}, {5, "TX_Done", 17074, "Transmit Done"},
        {6, "Aborting", 17075, "Aborting"}, {7, "NoDocument", 17076, "No Document"},
        {8, "DocumentJam", 17077, "Document Jam"}, {9, "DoorOpen", 17078, "Door Open"}}},
      {"FaxTxErrorStatus", Observe<CFaxTxErrorStatusEnumHelper>, 0,
       {{1, "Undefined", 17057, "Undefined"}, {2, "OK", 17058, "Ok"},
        {3, "CommunicationError", 17059, "Comm Error"}, {4, "Stop", 17060, "Stop"}, {5, "Busy", 17061, "Busy"},
        {6, "NoAnswer", 17062, "No Answer"}, {7, "NoDialTone", 17063, "No Dialtone"},
        {8, "RemoteNotColor", 17064, "Remote Not Color"}, {9, "PhoneUnavailable", 17065, "Phone Unavailable"},
        {10, "OutOfMemory", 17066, "Out of Memory"}, {11, "DocStorageFull", 17067, "Document Storage Full"},
        {12, "FaxLogFull", 17068, "Fax Log Full"}, {13, "PcDisconnect", 17069, "PC Disconnected"}}},
      {"FaxTxPageState", Observe<CFaxTxPageStateEnumHelper>, 0,
       {{1, "Error", 17051, "Error"}, {2, "Sent", 17052, "Sent"}, {3, "Transmitting", 17053, "Transmitting"},
        {4, "Buffered", 17054, "Buffered"}, {5, "Buffering", 17055, "Buffering"},
        {6, "Allocated", 17056, "Allocated"}}},
      {"FaxTestResult", Observe<CFaxTestResultEnumHelper>, 0,
       {{1, "passed", 17083, "PASS"}, {2, "failed", 17084, "FAIL"}, {3, "notperformed", 17085, "Not performed"}}},
      {"BlockedStatus", Observe<CBlockedStatusEnumHelper>, 2,
       {{1, "blocked", 17081, "Blocked"}, {2, "notBlocked", 17082, "Not Blocked"}}},
      {"ResultCode", Observe<CResultCodeEnumHelper>, 0,
       {{1, "archiveError", 17019, "Archive Error"},      {2, "blacklist", 17020, "Blacklist"},
        {3, "busy", 17021, "Busy"},                       {4, "colorUnsupported", 17022, "Color Un-Supported"},
        {5, "commError", 17023, "Comm Error"},            {6, "discarded", 17024, "Discarded"},
        {7, "documentJam", 17025, "Document Jam"},        {8, "doorOpen", 17026, "Door Open"},
        {9, "error", 17027, "Error"},                     {10, "noAnswer", 17028, "No Answer"},
        {11, "noDialTone", 17029, "No Dialtone"},         {12, "noDocument", 17030, "No Document"},
        {13, "noFaxDetected", 17031, "No Fax Detected"},  {14, "ok", 17032, "Ok"},
        {15, "outOfMemory", 17033, "Out of Memory"},      {16, "overcurrentOCP", 17086, "Overcurrent OCP"},
        {17, "overcurrentFOH", 17087, "Overcurrent FOH"}, {18, "pcDisconnected", 17034, "PC Disconnected"},
        {19, "pending", 17035, "Pending"},                {20, "phoneLineUnavailable", 17036, "Phoneline Unavailable"},
        {21, "powerFail", 17037, "Power Failure"},        {22, "remoteNotColor", 17038, "Remote Not Color"},
        {23, "stop", 17039, "Stop"},                      {24, "storageFull", 17040, "Storage Full"}}},
      {"AbsenceReason", Observe<CAbsenceReasonEnumHelper>, 0,
       {{1, "private", 17079, "Private"}, {2, "unavailable", 17080, "Unavailable"}}},
  };
  return tables;
}

// Compares each expected row with the helper's facet list, its token and text for the value, the
// string table and the display table.
TEST_F(FaxEnumsTest, EveryRowGivesItsTokenAndEnglishText) {
  size_t total = 0;
  for (const Table& t : Tables()) {
    SCOPED_TRACE(t.name);
    const Seen seen = t.observe(t.rows.size());
    EXPECT_EQ(seen.initial, t.initial);
    // The helper's expected token count must equal the number of rows, as the token lookup refuses
    // a list whose count differs.
    EXPECT_EQ(seen.expected, t.rows.size());
    // The constant tokens are the schema's facets, in the schema's order.
    ASSERT_EQ(seen.facetList.size(), t.rows.size());
    // The display table leaves out rows without a string, so it needs its own index. In
    // SystemAutoPrint, allReceiveJobs is at index 2 of the rows but at index 1 of the display
    // table.
    size_t displayed = 0;
    for (size_t i = 0; i < t.rows.size(); ++i) {
      const Row& r = t.rows[i];
      EXPECT_EQ(U8(seen.facetList[i]), r.token) << r.value;
      EXPECT_EQ(U8(seen.rows[i].first), r.token) << r.value;
      EXPECT_EQ(U8(seen.rows[i].second), r.english) << r.value;
      std::u16string loaded;
      if (r.id) {
        // Loading by identifier with a fixed language checks the string table itself, apart from
        // the helper's choice of identifier and language.
        CResourceStringLoader(0x0409).LoadString(GetSystemModuleInstance(), r.id, loaded);
        EXPECT_EQ(U8(loaded), r.english) << r.id;
        // Fatal, because the next two lines index the display table at this position.
        ASSERT_LT(displayed, seen.display.size());
        EXPECT_EQ(seen.display[displayed].first, r.value);
        EXPECT_EQ(U8(seen.display[displayed].second), r.english);
        ++displayed;
      }
    }
    // Finds surplus display rows, which the loop above would never reach.
    EXPECT_EQ(displayed, seen.display.size());
    total += t.rows.size();
  }
  // The sum over the 13 tables; it guards against a table or row being dropped from the expected
  // data.
  EXPECT_EQ(total, 111u);
}

// Covers helpers on which no value was set and values outside the rows. Ring starts at 1 and
// BlockedStatus at 2, so both have a token at once, whereas ResultCode starts at 0 and has none.
TEST_F(FaxEnumsTest, InitialValuesAndValuesWithoutRows) {
  CReceiveDistinctiveRingEnumHelper ring;
  std::u16string token, text;
  ring.GetToken(token);
  ring.GetDisplayString(text);
  EXPECT_EQ(token, u"allRings");
  EXPECT_EQ(text, u"All Rings");
  CBlockedStatusEnumHelper blocked;
  blocked.GetToken(token);
  EXPECT_EQ(token, u"notBlocked");
  CResultCodeEnumHelper codes;
  // Filled beforehand to show that the getters clear their output when the value has no row,
  // rather than leaving it as it was.
  token = u"x";
  text = u"x";
  codes.GetToken(token);
  codes.GetDisplayString(text);
  EXPECT_EQ(token, u"");
  EXPECT_EQ(text, u"");
  // The value just below the 34 tray rows, the one just above them, and the largest DWORD.
  for (DWORD v : {0u, 35u, 0xFFFFFFFFu}) {
    CFaxDefaultTraySupportEnumHelper tray;
    tray.SetValue(v);
    token = u"x";
    text = u"x";
    tray.GetToken(token);
    tray.GetDisplayString(text);
    DWORD back = 7;
    tray.GetValue(&back);
    EXPECT_EQ(token, u"") << v;
    EXPECT_EQ(text, u"") << v;
    // The value is stored unchecked: GetValue returns what was set even when no row matches it.
    EXPECT_EQ(back, v);
  }
}

// The value 2 is the one row in these tables with a token but no string identifier, so it can be
// read and written but is not offered for display.
TEST_F(FaxEnumsTest, AutoPrintNeverHasATokenButNoText) {
  CFaxSystemAutoPrintHelper print;
  print.SetValue(2);
  std::u16string token, text = u"x";
  print.GetToken(token);
  print.GetDisplayString(text);
  EXPECT_EQ(token, u"never");
  EXPECT_EQ(text, u"");
  // Four old rows against three new ones: if the call appended, or only overwrote from the front,
  // an old row would remain and the comparison would fail.
  EnumTable table = {{9, u"stale"}, {10, u"rows"}, {11, u"here"}, {12, u"before"}};
  print.GetDisplayTable(table);
  // The values stay 1, 3 and 4. They are not renumbered when row 2 is left out, so a position in
  // this table must not be used as a value.
  const EnumTable expected = {{1, u"Every Fax"}, {3, u"Received Fax Only"}, {4, u"Send Fax Only"}};
  EXPECT_EQ(table, expected);
}

// Case and trailing spaces count, and a token that is not found sets the value to 0, the value
// without a row, instead of leaving the 99 in place.
TEST_F(FaxEnumsTest, TrayLookupIsAnExactMatch) {
  CFaxDefaultTraySupportEnumHelper tray;
  const struct {
    std::u16string token;
    DWORD value;
  } cases[] = {{u"Tray2", 21}, {u"tray2", 0}, {u"Tray2 ", 0}, {u"", 0}, {u"Roll6", 18}, {u"ADF", 1}};
  for (const auto& c : cases) {
    DWORD value = 99;
    tray.GetValueFromToken(c.token, &value);
    EXPECT_EQ(value, c.value) << U8(c.token);
  }
}

// Calls the lookup directly to see its result codes: E_INVALIDARG for a token not in the list and
// E_FAIL for a list whose size is not the expected one.
TEST(LookupTokenTest, Cases) {
  CFaxTxErrorStatusEnumHelper errors;
  const CTokenList& list = errors.GetTokenList();
  // A copy, so the helper's own list keeps its true count of 13 for the other cases.
  CTokenList wrongCount = list;
  wrongCount.m_nExpected = 12;
  // With no facets at all the lookup answers E_INVALIDARG, as for an unknown token, and not
  // E_FAIL.
  const CTokenList empty(CTokenList{});
  const struct {
    const char* name;
    const CTokenList* list;
    std::u16string token;
    HRESULT hr;
    DWORD value;
  } cases[] = {
      {"OK", &list, u"OK", S_OK, 2},
      {"first", &list, u"Undefined", S_OK, 1},
      {"last", &list, u"PcDisconnect", S_OK, 13},
      {"lower case", &list, u"ok", E_INVALIDARG, 0},
      {"longer", &list, u"OK ", E_INVALIDARG, 0},
      {"empty token", &list, u"", E_INVALIDARG, 0},
      {"wrong count", &wrongCount, u"OK", E_FAIL, 0},
      {"no facets", &empty, u"OK", E_INVALIDARG, 0},
  };
  for (const auto& c : cases) {
    // A starting value that no case expects, which shows that the lookup writes 0 on failure too.
    DWORD value = 77;
    EXPECT_EQ(CFaxEnumHelper::LookupToken(*c.list, c.token, &value), c.hr) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
  }
}

// Checks that each listed language has its own copy of each string, so that no text depends on the
// fallback to English.
TEST(StringTableTest, EveryLanguageHoldsEveryText) {
  const HINSTANCE module = GetSystemModuleInstance();
  for (WORD language : kFaxEnumLanguages) {
    size_t found = 0;
    for (UINT id : kFaxEnumStringIds) {
      // The block is looked up directly because the loader would fall back to another language and
      // hide a missing one. Identifier 17021 is in block 17021 / 16 + 1 = 1064.
      HRSRC res = FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(id / 16 + 1), language);
      ASSERT_NE(res, nullptr) << std::hex << language << " " << std::dec << id;
      std::u16string text;
      CResourceStringLoader(language).LoadString(module, id, text);
      // A block can exist while one of its 16 slots is empty; the loader reports that case in the
      // text itself.
      EXPECT_EQ(text.find(u"Unknown String ID"), std::u16string::npos) << std::hex << language << " " << id;
      ++found;
    }
    // The 111 rows of the enumerations less the auto-print value "never", which has no string.
    EXPECT_EQ(found, 110u) << std::hex << language;
  }
  EXPECT_EQ(kFaxEnumLanguages[0], 0x0409);
}

// Separates an empty slot from a missing block. Identifier 17005 falls in block 1063, which exists
// because it also holds 17000 to 17003, while 16000 falls in block 1001, which does not. Both end
// in the same message. The language cases show the fallback: 0x0421 finds its text under 0x0021,
// and 0x0422 ends in English.
TEST(StringTableTest, MissingTextsAndLanguageFallbacks) {
  const HINSTANCE module = GetSystemModuleInstance();
  const struct {
    const char* name;
    LANGID language;
    UINT id;
    const char* text;
  } cases[] = {
      {"a gap in an existing block", 0x0409, 17005, "Unknown String ID: 17005"},
      {"a block the table lacks", 0x0409, 16000, "Unknown String ID: 16000"},
      {"the gap of the auto-print table", 0x0409, 17092, "Unknown String ID: 17092"},
      {"Indonesian from its neutral form", 0x0421, 17021, "Sibuk"},
      {"German", 0x0407, 17088, "Ein - Weiterleiten"},
      {"a language without tables reads English", 0x0422, 17039, "Stop"},
      {"Indonesian gap", 0x0421, 17005, "Unknown String ID: 17005"},
  };
  for (const auto& c : cases) {
    // Old content shows that the loader replaces the string and does not append to it.
    std::u16string text = u"old";
    CResourceStringLoader(c.language).LoadString(module, c.id, text);
    EXPECT_EQ(U8(text), c.text) << c.name;
  }
}

// The texts follow the "langid" option of the process, so each language runs in a child of this executable.
TEST(LanguageTest, TextsFollowTheLangidOption) {
  using ZuUtils::testing::ChildCase;
  using ZuUtils::testing::RunChild;
  // In the child, the case name is the expected text itself, so nothing else has to be passed to
  // it.
  if (const char* child = ChildCase()) {
    const std::string expected = child;
    CFaxReceiveForwardEnumHelper forward;
    forward.SetValue(1);
    std::u16string text;
    forward.GetDisplayString(text);
    EXPECT_EQ(U8(text), expected);
    // The child must stop here; otherwise it would go on to start children of its own.
    return;
  }
  // The option takes the language identifier in decimal: 1031 is 0x0407, 1057 is 0x0421 and 1036
  // is 0x040C. The text expected for 1062 is the English one.
  const struct {
    const char* langid;
    const char* text;
  } cases[] = {{"1031", "Ein - Weiterleiten"}, {"1057", "Aktif - Teruskan"}, {"1062", "On - Forward"},
               {"1036", "Activé - Transférer"}};
  for (const auto& c : cases) {
    // LANG names a language that none of the cases asks for, so the expected text shows that the
    // option takes precedence over the environment.
    const auto result = RunChild("LanguageTest.TextsFollowTheLangidOption", c.text, {{"LANG", "ja_JP.UTF-8"}}, "",
                                 {"-langid", c.langid});
    // A failed expectation in the child reaches the parent only as a non-zero exit code, so the
    // child's output is added to the message.
    EXPECT_EQ(result.exitCode, 0) << c.langid << "\n" << result.output;
  }
}

}  // namespace
}  // namespace ZuFaxEnums
