// The fax configuration read through a recording document cache: capabilities, settings, the setup and forwarding
// records, the caller-ID list; and the setup, junk-fax and forwarding payloads read back with xmllint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datamodel/vedraxml/NamespaceBase.h"
#include "faxmapping/helpers/FaxDataAdaptorCallerIdListHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorConsumableConfigCapHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxConfigCapHelper.h"
#include "faxmapping/helpers/FaxDataAdaptorFaxConfigDynHelper.h"
#include "faxmapping/helpers/FaxForwardingDataAdaptorHelper.h"
#include "faxmapping/helpers/FaxSetupWizardSettingsDataAdaptorHelper.h"
#include "faxservice/testing/HelperTestSupport.h"

namespace ZuDeviceModel {
namespace {

using namespace testing;

const std::u16string kCap = u"vedra:corvoVedraFaxConfigCap";
const std::u16string kConsumable = u"vedra:corvoVedraConsumableConfigCap";
const std::u16string kDyn = u"vedra:corvoVedraFaxConfigDyn";
const std::u16string kCallers = u"vedra:corvoVedraCallerIdList";
// The result these tests expect when a container, element or attribute that an operation needs is
// absent from a document that was otherwise delivered.
constexpr HRESULT kNotSupplied = static_cast<HRESULT>(0x83E8E8EA);

// xmllint ends its output with a line break, which would spoil an exact comparison. Only trailing
// breaks go, so spaces that belong to a value still show up as a difference, and an empty string
// stays empty.
std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// Wraps a fragment in a capability root. Only the faxcfgcap and dd prefixes are declared, so a
// body that uses another prefix would not be namespace well formed.
std::string CapText(const std::string& body) {
  return "<faxcfgcap:FaxConfigCap" +
         Xmlns({{"faxcfgcap", ZuFaxXml::ns::k_faxcfgcap}, {"dd", ZuFaxXml::ns::k_dd}}) + ">" + body +
         "</faxcfgcap:FaxConfigCap>";
}

// The settings counterpart of CapText. It also declares the fax prefix, because some settings,
// such as ReceiveBlockJunkFaxes, live in that namespace while others use dd.
std::string DynText(const std::string& body) {
  return "<faxcfgdyn:FaxConfigDyn" +
         Xmlns({{"faxcfgdyn", ZuFaxXml::ns::k_faxcfgdyn}, {"dd", ZuFaxXml::ns::k_dd}, {"fax", ZuFaxXml::ns::k_fax}}) +
         ">" + body + "</faxcfgdyn:FaxConfigDyn>";
}

// Gives each test a fresh factory and recording cache and checks that no disposable object
// outlives the test body. Member order matters: live is initialised last, so whatever the factory
// and cache themselves register is already in the baseline.
class FaxConfig : public ::testing::Test {
 protected:
  FaxFactory factory;
  CacheHolder cache{factory.get()};
  size_t live = ZuUtils::CDisposableSet::GetCount();
  // This runs after the test body's locals are gone but before the fixture's members are
  // destroyed, so the factory and cache count the same on both sides of the comparison.
  void TearDown() override {
    EXPECT_EQ(ZuUtils::CDisposableSet::GetCount(), live) << "a document or reference left behind";
  }
};

// ---- capabilities

TEST_F(FaxConfig, LimitsAndRings) {
  // The ring limits carry a leading space and a trailing letter on purpose: \" 1\" must read as 1
  // and \"5x\" as 5. The three lengths come from two different containers, system and send
  // settings.
  cache->texts[kCap] = CapText(
      "<faxcfgcap:SystemSettingsCap><faxcfgcap:SystemCompanyNameSupport length=\"20\"/>"
      "<faxcfgcap:SystemPhoneNumberSupport length=\"50\"/></faxcfgcap:SystemSettingsCap>"
      "<faxcfgcap:SendSettingsCap><faxcfgcap:SendNumberPrefixSupport length=\"7\"/></faxcfgcap:SendSettingsCap>"
      "<faxcfgcap:ReceiveSettingsCap><faxcfgcap:ReceiveRingsToAnswerSupport min=\" 1\" max=\"5x\"/>"
      "</faxcfgcap:ReceiveSettingsCap>");
  CFaxDataAdaptorFaxConfigCapHelper helper(cache.cache);
  DWORD company = 0, number = 0, prefix = 0, low = 0, high = 0;
  EXPECT_EQ(Hex(helper.GetMaxCompanyNameLength(&company)), Hex(S_OK));
  EXPECT_EQ(Hex(helper.GetMaxFaxNumberLength(&number)), Hex(S_OK));
  EXPECT_EQ(Hex(helper.GetMaxFaxNumberPrefixLength(&prefix)), Hex(S_OK));
  EXPECT_EQ(Hex(helper.GetMinPickupRings(&low)), Hex(S_OK));
  EXPECT_EQ(Hex(helper.GetMaxPickupRings(&high)), Hex(S_OK));
  EXPECT_EQ(company, 20u);
  EXPECT_EQ(number, 50u);
  EXPECT_EQ(prefix, 7u);
  EXPECT_EQ(low, 1u);
  EXPECT_EQ(high, 5u);
  EXPECT_EQ(cache->calls.front(), "GetDocument vedra:corvoVedraFaxConfigCap flag 1");
}

TEST_F(FaxConfig, RangeTexts) {
  // Range texts are read leniently: leading space and a plus sign are accepted, and reading stops
  // at the first character that is not a digit, so \"12x\" gives 12. Text with no number at all,
  // such as \"none\", gives 0 and still succeeds.
  const struct {
    const char* text;
    DWORD value;
  } cases[] = {{"9", 9}, {"12x", 12}, {" 7", 7}, {"none", 0}, {"+3", 3}};
  for (const auto& c : cases) {
    cache->texts[kCap] = CapText(std::string("<faxcfgcap:ReceiveSettingsCap><faxcfgcap:ReceiveRingsToAnswerSupport min=\"") +
                                 c.text + "\" max=\"" + c.text + "\"/></faxcfgcap:ReceiveSettingsCap>");
    CFaxDataAdaptorFaxConfigCapHelper helper(cache.cache);
    // Starting from 99, a value that no case expects, shows that even the 0 for \"none\" was
    // really written.
    DWORD low = 99, high = 99;
    EXPECT_EQ(Hex(helper.GetMinPickupRings(&low)), Hex(S_OK)) << c.text;
    EXPECT_EQ(Hex(helper.GetMaxPickupRings(&high)), Hex(S_OK)) << c.text;
    EXPECT_EQ(low, c.value) << c.text;
    EXPECT_EQ(high, c.value) << c.text;
  }
}

// A missing limit is reported through the result alone. The caller's variable keeps what it held,
// so a caller must look at the result before using the number.
TEST_F(FaxConfig, MissingLimitsKeepTheOutput) {
  // No length attribute, no range element, no send container.
  cache->texts[kCap] = CapText(
      "<faxcfgcap:SystemSettingsCap><faxcfgcap:SystemCompanyNameSupport/></faxcfgcap:SystemSettingsCap>"
      "<faxcfgcap:ReceiveSettingsCap/>");
  CFaxDataAdaptorFaxConfigCapHelper helper(cache.cache);
  DWORD company = 77, rings = 77, prefix = 77;
  bool has = true;
  EXPECT_EQ(Hex(helper.GetMaxCompanyNameLength(&company)), Hex(kNotSupplied));
  EXPECT_EQ(Hex(helper.GetMaxPickupRings(&rings)), Hex(kNotSupplied));
  EXPECT_EQ(Hex(helper.GetMaxFaxNumberPrefixLength(&prefix)), Hex(kNotSupplied));
  EXPECT_EQ(Hex(helper.HasFaxNumberPrefixFeature(&has)), Hex(kNotSupplied));
  EXPECT_TRUE(has) << "the flag is kept when the container is missing";
  EXPECT_EQ(company, 77u);
  EXPECT_EQ(rings, 77u);
  EXPECT_EQ(prefix, 77u);
}

// A feature is told by the presence of its element, whose content is not needed. All three
// containers exist here, so an absent feature is a successful answer of false, unlike a missing
// container, which gives kNotSupplied.
TEST_F(FaxConfig, Features) {
  cache->texts[kCap] = CapText(
      "<faxcfgcap:SystemSettingsCap><faxcfgcap:AdditionalPhoneLineSupport/></faxcfgcap:SystemSettingsCap>"
      "<faxcfgcap:SendSettingsCap/>"
      "<faxcfgcap:ReceiveSettingsCap><faxcfgcap:DetectDialToneSupport/><faxcfgcap:ReceiveBlockJunkFaxesSupport/>"
      "</faxcfgcap:ReceiveSettingsCap>");
  CFaxDataAdaptorFaxConfigCapHelper helper(cache.cache);
  // Pointers to members let one loop drive all the feature queries, which share the signature that
  // takes a bool pointer.
  const struct {
    HRESULT (CFaxDataAdaptorFaxConfigCapHelper::*op)(bool*);
    bool expected;
    const char* name;
  } cases[] = {
      {&CFaxDataAdaptorFaxConfigCapHelper::HasDetectDialToneFeature, true, "dial tone"},
      {&CFaxDataAdaptorFaxConfigCapHelper::HasDistinctiveRingFeature, false, "distinctive ring"},
      {&CFaxDataAdaptorFaxConfigCapHelper::HasJunkFaxBlockerFeature, true, "junk"},
      {&CFaxDataAdaptorFaxConfigCapHelper::HasDefaultTraySupportFeature, false, "tray"},
      {&CFaxDataAdaptorFaxConfigCapHelper::HasFaxNumberPrefixFeature, false, "prefix"},
      {&CFaxDataAdaptorFaxConfigCapHelper::HasAdditionalPhoneLineFeature, true, "additional line"},
      {&CFaxDataAdaptorFaxConfigCapHelper::HasSetupCompleteFeature, false, "setup complete"},
  };
  for (const auto& c : cases) {
    // The flag starts as the opposite of the expected answer, so an operation that returned S_OK
    // without writing it would fail.
    bool has = !c.expected;
    EXPECT_EQ(Hex((helper.*c.op)(&has)), Hex(S_OK)) << c.name;
    EXPECT_EQ(has, c.expected) << c.name;
  }
}

// These two queries write false before they give up, whereas HasFaxNumberPrefixFeature leaves the
// flag alone when its container is missing. One case has the wrong root, the other the right root
// without SystemSettingsCap.
TEST_F(FaxConfig, FeaturesWalkedFromTheRoot) {
  CFaxDataAdaptorFaxConfigCapHelper helper(cache.cache);
  // A fax document of another kind: no FaxConfigCap root.
  cache->texts[kCap] = DynText("");
  cache->parseAs[kCap] = kDyn;
  bool has = true;
  EXPECT_EQ(Hex(helper.HasAdditionalPhoneLineFeature(&has)), Hex(kNotSupplied));
  EXPECT_FALSE(has);
  // Without this the next text, a real FaxConfigCap document, would still be paired with the
  // FaxConfigDyn name.
  cache->parseAs.clear();
  cache->texts[kCap] = CapText("<faxcfgcap:SendSettingsCap/>");
  has = true;
  EXPECT_EQ(Hex(helper.HasSetupCompleteFeature(&has)), Hex(kNotSupplied));
  EXPECT_FALSE(has);
}

// Tray values are appended in document order to what the vector already holds, so the 42 stays in
// front. Tray1 becomes 20 and ADF becomes 1, and the unknown name is not skipped but takes a place
// as 0, giving 42, 20, 0, 1.
TEST_F(FaxConfig, DefaultTrays) {
  cache->texts[kCap] = CapText(
      "<faxcfgcap:ReceiveSettingsCap><faxcfgcap:DefaultTraySupport><dd:InputBin>Tray1</dd:InputBin>"
      "<dd:InputBin>Bogus</dd:InputBin><dd:InputBin>ADF</dd:InputBin></faxcfgcap:DefaultTraySupport>"
      "</faxcfgcap:ReceiveSettingsCap>");
  CFaxDataAdaptorFaxConfigCapHelper helper(cache.cache);
  std::vector<DWORD> trays{42};
  bool has = false;
  EXPECT_EQ(Hex(helper.HasDefaultTraySupportFeature(&has)), Hex(S_OK));
  EXPECT_TRUE(has);
  EXPECT_EQ(Hex(helper.GetDefaultTraySelectionsEnum(&trays)), Hex(S_OK));
  EXPECT_EQ(trays, (std::vector<DWORD>{42, 20, 0, 1}));

  // With the container present but no tray list, the call succeeds and adds nothing. A caller
  // cannot tell this from an empty list, which is what HasDefaultTraySupportFeature is for.
  cache->texts[kCap] = CapText("<faxcfgcap:ReceiveSettingsCap/>");
  trays = {42};
  EXPECT_EQ(Hex(helper.GetDefaultTraySelectionsEnum(&trays)), Hex(S_OK));
  EXPECT_EQ(trays, (std::vector<DWORD>{42}));
}

TEST_F(FaxConfig, DisplayTables) {
  CFaxDataAdaptorFaxConfigCapHelper helper(cache.cache);
  // The old entry must vanish, because a display table is replaced, whereas the tray list above is
  // added to. The keys 1, 2 and 3 are the same values that the forwarding payload turns into
  // forward, none and printAndForward.
  ZuFaxEnums::EnumTable table{{9, u"old"}};
  EXPECT_EQ(Hex(helper.GetFaxRecieveForwardDisplay(table)), Hex(S_OK));
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0].first, 1u);
  EXPECT_EQ(U8(table[0].second), "On - Forward");
  EXPECT_EQ(table[1].first, 2u);
  EXPECT_EQ(U8(table[1].second), "Off");
  EXPECT_EQ(table[2].first, 3u);
  EXPECT_EQ(U8(table[2].second), "On - Print and Forward");
  for (auto op : {&CFaxDataAdaptorFaxConfigCapHelper::GetDefaultTrayDisplayPatterns,
                  &CFaxDataAdaptorFaxConfigCapHelper::GetDistinctiveRingDisplayPatterns,
                  &CFaxDataAdaptorFaxConfigCapHelper::GetSystemAutoPrintDisplay}) {
    table.clear();
    EXPECT_EQ(Hex((helper.*op)(table)), Hex(S_OK));
    EXPECT_FALSE(table.empty());
  }
  EXPECT_TRUE(cache->calls.empty()) << "display tables read no document";
}

TEST_F(FaxConfig, ConsumableCapabilities) {
  CFaxDataAdaptorConsumableConfigCapHelper helper(cache.cache);
  const std::string ns = Xmlns({{"cccap", ZuFaxXml::ns::k_cccap}});
  // The cases strip the document one level at a time: feature present, feature absent, container
  // absent, and finally a root of another kind. Only the first two are successful answers, and
  // every failure leaves the flag false.
  const struct {
    std::string text;
    HRESULT hr;
    bool has;
  } cases[] = {
      {"<cccap:ConsumableConfigCap" + ns +
           "><cccap:ProductConsumableInfoCap><cccap:AtVeryLowSettingsSupport/></cccap:ProductConsumableInfoCap>"
           "</cccap:ConsumableConfigCap>",
       S_OK, true},
      {"<cccap:ConsumableConfigCap" + ns + "><cccap:ProductConsumableInfoCap/></cccap:ConsumableConfigCap>", S_OK, false},
      {"<cccap:ConsumableConfigCap" + ns + "/>", kNotSupplied, false},
      {CapText(""), kNotSupplied, false},
  };
  for (const auto& c : cases) {
    cache->texts[kConsumable] = c.text;
    // Only the last case contains this text, since ConsumableConfigCap does not include the
    // letters FaxConfigCap. The pairing is not undone afterwards, so that case has to stay last.
    if (c.text.find("FaxConfigCap") != std::string::npos) cache->parseAs[kConsumable] = kCap;
    bool has = !c.has;
    EXPECT_EQ(Hex(helper.HasTALVEXDefaultFeature(&has)), Hex(c.hr)) << c.text;
    EXPECT_EQ(has, c.has) << c.text;
  }
  // Not registered: the cache's code, the flag false.
  cache->texts.erase(kConsumable);
  bool has = true;
  EXPECT_EQ(Hex(helper.HasTALVEXDefaultFeature(&has)), Hex(static_cast<HRESULT>(0x83E8E8E8)));
  EXPECT_FALSE(has);
}

// A failing get hands its own code to the caller unchanged, while a get that succeeds without
// delivering a document is turned into E_ACCESSDENIED. The output keeps its 5 through both.
TEST_F(FaxConfig, CacheFailuresReachTheCaller) {
  CFaxDataAdaptorFaxConfigCapHelper helper(cache.cache);
  DWORD value = 5;
  cache->hrGet = static_cast<HRESULT>(0x83E8E8FA);
  EXPECT_EQ(Hex(helper.GetMaxCompanyNameLength(&value)), Hex(cache->hrGet));
  cache->hrGet = S_OK;
  cache->bNoDocument = true;
  EXPECT_EQ(Hex(helper.GetMaxCompanyNameLength(&value)), Hex(E_ACCESSDENIED));
  EXPECT_EQ(value, 5u);
}

// ---- configuration

TEST_F(FaxConfig, SingleSettings) {
  // Two absent strings are treated differently. A missing FaxNumberPrefix succeeds and empties the
  // output, while a missing CompanyName gives kNotSupplied and leaves the output as it was. The
  // state \"removed\" reads as fax from computer being off, and \"disabled\" for junk faxes reads
  // as 2.
  cache->texts[kDyn] = DynText(
      "<faxcfgdyn:SystemSettings><faxcfgdyn:eFCLState>removed</faxcfgdyn:eFCLState></faxcfgdyn:SystemSettings>"
      "<faxcfgdyn:SendSettings><fax:SendNumberPrefixUsed>enabled</fax:SendNumberPrefixUsed></faxcfgdyn:SendSettings>"
      "<faxcfgdyn:ReceiveSettings><fax:ReceiveBlockJunkFaxes>disabled</fax:ReceiveBlockJunkFaxes>"
      "</faxcfgdyn:ReceiveSettings>");
  CFaxDataAdaptorFaxConfigDynHelper helper(cache.cache);
  std::u16string prefix = u"old", name = u"kept";
  DWORD junk = 9;
  bool fromComputer = true, prefixUsed = false;
  EXPECT_EQ(Hex(helper.GetFaxPrefix(&prefix)), Hex(S_OK));
  EXPECT_EQ(U8(prefix), "");
  EXPECT_EQ(Hex(helper.GetCompanyName(&name)), Hex(kNotSupplied));
  EXPECT_EQ(U8(name), "kept");
  EXPECT_EQ(Hex(helper.GetJunkFaxState(&junk)), Hex(S_OK));
  EXPECT_EQ(junk, 2u);
  EXPECT_EQ(Hex(helper.IsFaxFromComputerEnabled(&fromComputer)), Hex(S_OK));
  EXPECT_FALSE(fromComputer);
  EXPECT_EQ(Hex(helper.IsFaxNumberPrefixEnabled(&prefixUsed)), Hex(S_OK));
  EXPECT_TRUE(prefixUsed);

  // The same helper sees the new text, so it fetches the document for each call and keeps no
  // earlier result. Tokens are case-sensitive: \"Disabled\" is unknown and reads as 0 with S_OK.
  cache->texts[kDyn] = DynText(
      "<faxcfgdyn:ReceiveSettings><fax:ReceiveBlockJunkFaxes>Disabled</fax:ReceiveBlockJunkFaxes>"
      "</faxcfgdyn:ReceiveSettings>");
  junk = 9;
  EXPECT_EQ(Hex(helper.GetJunkFaxState(&junk)), Hex(S_OK));
  EXPECT_EQ(junk, 0u);
  cache->texts[kDyn] = DynText("<faxcfgdyn:ReceiveSettings/>");
  // The output is overwritten with 0 even though the call fails, unlike the string and limit
  // getters. Only the result separates a missing element from an unknown token, as both give 0.
  junk = 9;
  EXPECT_EQ(Hex(helper.GetJunkFaxState(&junk)), Hex(kNotSupplied));
  EXPECT_EQ(junk, 0u);
}

// One call fills the record from all three settings containers. Tokens become numbers on the way:
// automatic is 1, enabled is 1, disabled is 2 and Tray2 is 21, while the ring count is read as a
// plain number.
TEST_F(FaxConfig, SetupRecord) {
  cache->texts[kDyn] = DynText(
      "<faxcfgdyn:SystemSettings><dd:CompanyName>ACME</dd:CompanyName><dd:PhoneNumber>5550100</dd:PhoneNumber>"
      "<fax:SystemAutoPrintConfirmation>sometimes</fax:SystemAutoPrintConfirmation>"
      "<dd:AdditionalPhoneLine>enabled</dd:AdditionalPhoneLine></faxcfgdyn:SystemSettings>"
      "<faxcfgdyn:SendSettings><dd:FaxNumberPrefix>9</dd:FaxNumberPrefix>"
      "<fax:SendNumberPrefixUsed>disabled</fax:SendNumberPrefixUsed></faxcfgdyn:SendSettings>"
      "<faxcfgdyn:ReceiveSettings><fax:ReceiveAnswerMode>automatic</fax:ReceiveAnswerMode>"
      "<dd:FaxRingsToAnswer>4</dd:FaxRingsToAnswer><dd:DetectDialTone>disabled</dd:DetectDialTone>"
      "<fax:DefaultTray>Tray2</fax:DefaultTray></faxcfgdyn:ReceiveSettings>");
  CFaxDataAdaptorFaxConfigDynHelper helper(cache.cache);
  FaxSetupWizardData data;
  // These two flags are set beforehand to show that the settings document does not decide them.
  // They keep the caller's values, even with no SystemSetupComplete element in the text.
  data.AdditionalPhoneLineSupported = true;
  data.SystemSetupComplete = true;
  EXPECT_EQ(Hex(helper.GetFaxSetupWizardInfoFromDevice(&data)), Hex(S_OK));
  EXPECT_EQ(U8(data.CompanyName), "ACME");
  EXPECT_EQ(U8(data.PhoneNumber), "5550100");
  EXPECT_EQ(data.FaxRingsToAnswer, 4);
  EXPECT_EQ(data.ReceiveAnswerMode, 1u);
  EXPECT_EQ(data.DetectDialTone, 2u);
  EXPECT_EQ(data.SendNumberPrefixUsed, 2u);
  EXPECT_EQ(U8(data.FaxNumberPrefix), "9");
  EXPECT_EQ(data.SystemAutoPrintConfirmation, 2u) << "an unknown auto-print token reads as 2";
  EXPECT_EQ(data.AdditionalPhoneLine, 1u);
  EXPECT_EQ(data.DefaultTray, 21u);
  EXPECT_TRUE(data.AdditionalPhoneLineSupported);
  EXPECT_TRUE(data.SystemSetupComplete);
}

// A failure does not mean the record is untouched. The system and receive values are already
// stored when the missing send container makes the call fail, and DefaultTray drops from 5 to 0
// because the receive container is present without it. Only the prefix, which belongs to the
// missing container, survives.
TEST_F(FaxConfig, SetupRecordWithoutSendSettings) {
  cache->texts[kDyn] = DynText(
      "<faxcfgdyn:SystemSettings><dd:CompanyName>ACME</dd:CompanyName></faxcfgdyn:SystemSettings>"
      "<faxcfgdyn:ReceiveSettings><dd:FaxRingsToAnswer>3</dd:FaxRingsToAnswer></faxcfgdyn:ReceiveSettings>");
  CFaxDataAdaptorFaxConfigDynHelper helper(cache.cache);
  FaxSetupWizardData data;
  data.FaxNumberPrefix = u"kept";
  data.DefaultTray = 5;
  EXPECT_EQ(Hex(helper.GetFaxSetupWizardInfoFromDevice(&data)), Hex(kNotSupplied));
  EXPECT_EQ(U8(data.CompanyName), "ACME");
  EXPECT_EQ(data.FaxRingsToAnswer, 3);
  EXPECT_EQ(data.DefaultTray, 0u);
  EXPECT_EQ(U8(data.FaxNumberPrefix), "kept");
}

TEST_F(FaxConfig, ForwardingRecord) {
  cache->texts[kDyn] = DynText(
      "<faxcfgdyn:ReceiveSettings><dd:FaxForwardingNumber>5551234</dd:FaxForwardingNumber>"
      "<fax:ReceiveForward>printAndForward</fax:ReceiveForward><faxcfgdyn:ForwardScheduleSettings>"
      "<faxcfgdyn:ForwardStartTime><dd:TimeStamp>2021-04-20T08:15:30.9</dd:TimeStamp></faxcfgdyn:ForwardStartTime>"
      "<faxcfgdyn:ForwardStopTime/></faxcfgdyn:ForwardScheduleSettings></faxcfgdyn:ReceiveSettings>");
  CFaxDataAdaptorFaxConfigDynHelper helper(cache.cache);
  FaxForwardingData data;
  // The weekday and milliseconds are preset because the reader fills only year to second. The
  // \".9\" in the time stamp is accepted but dropped, so 123 must still be there afterwards. A
  // stop time without a stamp does not fail the call.
  data.ForwardStartTime.wDayOfWeek = 6;
  data.ForwardStartTime.wMilliseconds = 123;
  data.ForwardStopTime.wYear = 1999;
  EXPECT_EQ(Hex(helper.GetFaxForwardingInfoFromDevice(&data)), Hex(S_OK));
  EXPECT_EQ(data.ReceiveForward, 3u);
  EXPECT_EQ(U8(data.FaxForwardingNumber), "5551234");
  const SYSTEMTIME& t = data.ForwardStartTime;
  EXPECT_EQ(t.wYear, 2021);
  EXPECT_EQ(t.wMonth, 4);
  EXPECT_EQ(t.wDay, 20);
  EXPECT_EQ(t.wHour, 8);
  EXPECT_EQ(t.wMinute, 15);
  EXPECT_EQ(t.wSecond, 30);
  EXPECT_EQ(t.wDayOfWeek, 6);
  EXPECT_EQ(t.wMilliseconds, 123);
  EXPECT_EQ(data.ForwardStopTime.wYear, 1999) << "a stop time without a time stamp is not read";
}

// Bad content must come back as a result code. Nothing in the test catches exceptions, so one that
// escaped a helper would fail it.
TEST_F(FaxConfig, HostileValuesGiveCodes) {
  CFaxDataAdaptorFaxConfigDynHelper helper(cache.cache);
  FaxSetupWizardData setup;
  cache->texts[kDyn] = DynText(
      "<faxcfgdyn:SystemSettings/><faxcfgdyn:ReceiveSettings><dd:FaxRingsToAnswer>12x</dd:FaxRingsToAnswer>"
      "</faxcfgdyn:ReceiveSettings>");
  EXPECT_EQ(Hex(helper.GetFaxSetupWizardInfoFromDevice(&setup)), Hex(kNotSupplied));
  FaxForwardingData forwarding;
  cache->texts[kDyn] = DynText(
      "<faxcfgdyn:ReceiveSettings><faxcfgdyn:ForwardScheduleSettings><faxcfgdyn:ForwardStartTime>"
      "<dd:TimeStamp>2021-13-20T08:15:30</dd:TimeStamp></faxcfgdyn:ForwardStartTime>"
      "</faxcfgdyn:ForwardScheduleSettings></faxcfgdyn:ReceiveSettings>");
  EXPECT_EQ(Hex(helper.GetFaxForwardingInfoFromDevice(&forwarding)), Hex(kNotSupplied));
  // A document type declaration is refused by the parser.
  cache->texts[kDyn] = "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e \"v\">]>" + DynText("");
  std::u16string name;
  // A document the parser refuses gives a code of its own, so a caller can tell it from a
  // well-formed document that merely lacks the element.
  EXPECT_EQ(Hex(helper.GetCompanyName(&name)), Hex(static_cast<HRESULT>(0x83E8EEFF)));
}

// ---- payloads

struct Built {
  HRESULT hr;
  std::string text;
};

// Takes over the document: it is serialised and then disposed of, so later checks work on plain
// text and have nothing to release. A null document, as after a failure, gives an empty text, and
// the result code passes through unchanged.
Built Text(HRESULT hr, IXmlDocument* document) {
  Built b{hr, {}};
  if (document) {
    document->Serialize(b.text);
    document->Dispose();
  }
  return b;
}

// The factory is local, so the document must be turned into text and disposed of before this
// function returns. Text does both while the factory is still alive.
Built SetupPayload(const FaxSetupWizardSettings& settings) {
  FaxFactory factory;
  IXmlDocument* document = nullptr;
  CFaxSetupWizardSettingsDataAdaptorHelper helper;
  const HRESULT hr = helper.GetFaxSetupWizardSettingsPayload(factory.get(), settings, &document);
  return Text(hr, document);
}

// Does for the forwarding record what SetupPayload does for the settings, and the same lifetime
// rule holds. The record goes in by pointer here, not by reference.
Built Forwarding(const FaxForwardingData& data) {
  FaxFactory factory;
  IXmlDocument* document = nullptr;
  CFaxForwardingDataAdaptorHelper helper;
  const HRESULT hr = helper.GetFaxForwardingPayload(factory.get(), &data, &document);
  return Text(hr, document);
}

// Removes the line break that xmllint adds, so callers can compare the answer exactly.
std::string X(const Built& b, const std::string& expression) { return Trim(XPath(b.text, expression)); }

// Checks the order of the elements as well as their values, mostly by position: receive settings
// come before send settings, and the prefix switch before the prefix itself. Moving an element in
// the payload builder breaks this test even when its content is unchanged.
TEST(FaxConfigPayload, SetupDocument) {
  FaxSetupWizardSettings s;
  s.CompanyName = u"ACME";
  s.PhoneNumber = u"5550100";
  s.ReceiveDistinctiveRing = 1;
  s.AdditionalPhoneLine = 1;
  s.AdditionalPhoneLineSupported = true;
  s.SystemSetupComplete = true;
  s.FaxRingsToAnswer = 4;
  s.ReceiveAnswerMode = 1;
  s.FaxNumberPrefix = u"9";
  s.SendNumberPrefixUsed = 1;
  s.SystemAutoPrintConfirmation = 1;
  // The payload maps numbers back to the tokens that the reader understands: 20 is written as
  // Tray1, the same pair that DefaultTrays reads.
  s.DefaultTray = 20;
  const Built b = SetupPayload(s);
  ASSERT_EQ(Hex(b.hr), Hex(S_OK));
  const std::string base = ZU_NAMESPACE_BASE_UTF8;
  const std::string uri = base + "/schemas/imaging/con/vedra/faxconfigdyn/2009/03/03";
  // Names are matched with local-name() because an XPath prefix would have to be bound to its
  // namespace first. The namespaces that matter are checked separately with namespace-uri().
  const struct {
    std::string xpath, expected;
  } cases[] = {
      {"namespace-uri(/*)", uri},
      {"local-name(/*)", "FaxConfigDyn"},
      {"string(/*/@*[local-name()='schemaLocation'])", uri + " FaxConfigDyn.xsd"},
      {"count(/*/*)", "3"},
      {"local-name(/*/*[1])", "SystemSettings"},
      {"local-name(/*/*[2])", "ReceiveSettings"},
      {"local-name(/*/*[3])", "SendSettings"},
      {"local-name(/*/*[1]/*[1])", "CompanyName"},
      {"namespace-uri(/*/*[1]/*[1])", base + "/schemas/imaging/con/dictionaries/1.0/"},
      {"string(/*/*[1]/*[1])", "ACME"},
      {"string(/*/*[1]/*[2])", "5550100"},
      {"local-name(/*/*[1]/*[3])", "SystemSetupComplete"},
      {"string(/*/*[1]/*[3])", "true"},
      {"local-name(/*/*[1]/*[4])", "AdditionalPhoneLine"},
      {"string(/*/*[1]/*[4])", "enabled"},
      {"local-name(/*/*[1]/*[last()])", "SystemAutoPrintConfirmation"},
      {"namespace-uri(/*/*[1]/*[last()])", base + "/schemas/imaging/con/fax/2008/06/13"},
      {"string(/*/*[1]/*[last()])", "always"},
      {"local-name(/*/*[2]/*[1])", "ReceiveDistinctiveRing"},
      {"string(/*/*[2]/*[2])", "4"},
      {"string(/*/*[2]/*[3])", "Tray1"},
      {"local-name(/*/*[2]/*[4])", "ReceiveAnswerMode"},
      {"string(/*/*[2]/*[4])", "automatic"},
      {"string(/*/*[2]/*[1])", "allRings"},
      {"string(/*/*[3]/*[1])", "enabled"},
      {"string(/*/*[3]/*[2])", "9"},
      {"count(//*[local-name()='DetectDialTone'])", "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(X(b, c.xpath), c.expected) << c.xpath << "\n" << b.text;
}

// Unset values are not all handled alike. An unset answer mode still produces an empty element,
// whereas an unset tray, auto-print choice or setup flag produces none. The additional line is
// dropped even though it is set, because its support flag is not.
TEST(FaxConfigPayload, SetupValuesLeftOut) {
  FaxSetupWizardSettings s;
  s.SendNumberPrefixUsed = 2;
  s.FaxNumberPrefix = u"9";
  s.AdditionalPhoneLine = 1;  // not supported
  Built b = SetupPayload(s);
  ASSERT_EQ(Hex(b.hr), Hex(S_OK));
  EXPECT_EQ(X(b, "string(//*[local-name()='SendNumberPrefixUsed'])"), "disabled");
  // Count and length are checked together because XPath also gives length 0 for an element that is
  // not there. The pair proves that the prefix element exists and is empty, so the \"9\" is not
  // sent while the prefix is disabled.
  EXPECT_EQ(X(b, "count(//*[local-name()='FaxNumberPrefix'])"), "1");
  EXPECT_EQ(X(b, "string-length(//*[local-name()='FaxNumberPrefix'])"), "0");
  EXPECT_EQ(X(b, "count(//*[local-name()='AdditionalPhoneLine'])"), "0");
  EXPECT_EQ(X(b, "count(//*[local-name()='SystemSetupComplete'])"), "0");
  EXPECT_EQ(X(b, "count(//*[local-name()='ReceiveAnswerMode'])"), "1");
  EXPECT_EQ(X(b, "string-length(//*[local-name()='ReceiveAnswerMode'])"), "0");
  EXPECT_EQ(X(b, "count(//*[local-name()='DefaultTray'])"), "0");
  EXPECT_EQ(X(b, "count(//*[local-name()='SystemAutoPrintConfirmation'])"), "0");
  // With the switch at 0 the whole send container disappears, although the prefix text is still
  // set. The switch, not the prefix, decides whether send settings are written.
  s.SendNumberPrefixUsed = 0;
  b = SetupPayload(s);
  EXPECT_EQ(X(b, "count(//*[local-name()='SendSettings'])"), "0");
}

// States other than 1 and 2 are not refused: 0 and 3 succeed and write an empty element. The
// caller therefore has to pass a meaningful state itself.
TEST(FaxConfigPayload, JunkFaxState) {
  const struct {
    DWORD state;
    const char* token;
  } cases[] = {{1, "enabled"}, {2, "disabled"}, {0, ""}, {3, ""}};
  for (const auto& c : cases) {
    FaxFactory factory;
    CacheHolder cache(factory.get());
    CFaxDataAdaptorFaxConfigDynHelper helper(cache.cache);
    IXmlDocument* document = nullptr;
    const HRESULT hr = helper.GetJunkFaxStatePayload(factory.get(), c.state, &document);
    // Converting before the assertion means the document is disposed of even when the assertion
    // ends the test early.
    const Built b = Text(hr, document);
    ASSERT_EQ(Hex(b.hr), Hex(S_OK)) << c.state;
    EXPECT_EQ(X(b, "count(/*/*[local-name()='ReceiveSettings']/*[local-name()='ReceiveBlockJunkFaxes'])"), "1");
    EXPECT_EQ(X(b, "string(//*[local-name()='ReceiveBlockJunkFaxes'])"), c.token) << c.state;
    // Building this payload uses only the factory. The cache given to the helper must see no call.
    EXPECT_TRUE(cache->calls.empty());
  }
}

// Builds a time without checking it, so callers can also ask for impossible dates such as month
// 13. The weekday is always 2 whatever the date.
SYSTEMTIME At(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD ms = 0) {
  SYSTEMTIME t = {};
  t.wYear = year;
  t.wMonth = month;
  t.wDay = day;
  t.wHour = hour;
  t.wMinute = minute;
  t.wSecond = second;
  t.wMilliseconds = ms;
  t.wDayOfWeek = 2;
  return t;
}

// The times are written to the second with a Z and no shift of the hour: 08:15:30.250 becomes
// 08:15:30Z. The checks by position also fix the order number, mode, schedule, and start before
// stop.
TEST(FaxConfigPayload, ForwardingDocument) {
  FaxForwardingData data;
  data.ReceiveForward = 1;
  data.FaxForwardingNumber = u"5551234";
  data.ForwardStartTime = At(2021, 4, 20, 8, 15, 30, 250);
  data.ForwardStopTime = At(2021, 4, 20, 18, 0, 0);
  const Built b = Forwarding(data);
  ASSERT_EQ(Hex(b.hr), Hex(S_OK));
  const struct {
    std::string xpath, expected;
  } cases[] = {
      {"count(/*/*)", "1"},
      {"local-name(/*/*[1])", "ReceiveSettings"},
      {"local-name(/*/*[1]/*[1])", "FaxForwardingNumber"},
      {"string(/*/*[1]/*[1])", "5551234"},
      {"local-name(/*/*[1]/*[2])", "ReceiveForward"},
      {"string(/*/*[1]/*[2])", "forward"},
      {"local-name(/*/*[1]/*[3])", "ForwardScheduleSettings"},
      {"local-name(/*/*[1]/*[3]/*[1])", "ForwardStartTime"},
      {"string(/*/*[1]/*[3]/*[1]/*[local-name()='TimeStamp'])", "2021-04-20T08:15:30Z"},
      {"local-name(/*/*[1]/*[3]/*[2])", "ForwardStopTime"},
      {"string(/*/*[1]/*[3]/*[2]/*[local-name()='TimeStamp'])", "2021-04-20T18:00:00Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(X(b, c.xpath), c.expected) << c.xpath << "\n" << b.text;
}

TEST(FaxConfigPayload, ForwardingModes) {
  // Mode 0 leaves the element out, while an unknown mode such as 7 writes it empty and still
  // succeeds. The number element is there in every mode, even though no number is set.
  const struct {
    DWORD mode;
    const char* count;
    const char* token;
  } cases[] = {{0, "0", ""}, {1, "1", "forward"}, {2, "1", "none"}, {3, "1", "printAndForward"}, {7, "1", ""}};
  for (const auto& c : cases) {
    FaxForwardingData data;
    data.ReceiveForward = c.mode;
    // Both stamps are written whatever the mode, so both times need a real date. An impossible one
    // makes the whole payload fail.
    data.ForwardStartTime = data.ForwardStopTime = At(2021, 1, 1, 0, 0, 0);
    const Built b = Forwarding(data);
    ASSERT_EQ(Hex(b.hr), Hex(S_OK)) << c.mode;
    EXPECT_EQ(X(b, "count(//*[local-name()='ReceiveForward'])"), c.count) << c.mode;
    EXPECT_EQ(X(b, "string(//*[local-name()='ReceiveForward'])"), c.token) << c.mode;
    EXPECT_EQ(X(b, "count(//*[local-name()='FaxForwardingNumber'])"), "1") << c.mode;
    EXPECT_EQ(X(b, "count(//*[local-name()='TimeStamp'])"), "2") << c.mode;
  }
}

TEST(FaxConfigPayload, FailuresLeaveNoDocument) {
  FaxFactory factory;
  const size_t live = ZuUtils::CDisposableSet::GetCount();
  // A made-up address that is only compared, never followed. It shows that a null factory is
  // refused before the output pointer is touched, which a null start value could not show.
  auto* const sentinel = reinterpret_cast<IXmlDocument*>(0x1234);
  IXmlDocument* document = sentinel;
  FaxForwardingData data;
  FaxSetupWizardSettings settings;
  EXPECT_EQ(Hex(CFaxForwardingDataAdaptorHelper().GetFaxForwardingPayload(nullptr, &data, &document)), Hex(E_INVALIDARG));
  EXPECT_EQ(Hex(CFaxSetupWizardSettingsDataAdaptorHelper().GetFaxSetupWizardSettingsPayload(nullptr, settings, &document)),
            Hex(E_INVALIDARG));
  EXPECT_EQ(document, sentinel);
  EXPECT_EQ(Hex(CFaxForwardingDataAdaptorHelper().GetFaxForwardingPayload(factory.get(), &data, nullptr)),
            Hex(E_ACCESSDENIED));
  // A month the calendar does not have: no document, the shared code.
  data.ForwardStartTime = At(2021, 13, 1, 0, 0, 0);
  data.ForwardStopTime = At(2021, 1, 1, 0, 0, 0);
  // The sentinel is replaced by null because this call gets further than the ones above. After it
  // fails, the pointer must hold no document, and the count below shows that nothing half built
  // was left behind.
  document = nullptr;
  EXPECT_EQ(Hex(CFaxForwardingDataAdaptorHelper().GetFaxForwardingPayload(factory.get(), &data, &document)),
            Hex(kNotSupplied));
  EXPECT_EQ(document, nullptr);
  EXPECT_EQ(ZuUtils::CDisposableSet::GetCount(), live);
}

// ---- caller ID

std::string Callers(const std::string& entries) {
  return "<cid:CallerIdList" + Xmlns({{"cid", ZuFaxXml::ns::k_cid}}) + ">" + entries + "</cid:CallerIdList>";
}

// Covers each entry field as missing, known and unknown. Absence tokens are case-sensitive:
// private is 1, unavailable is 2, and \"Private\" or nothing is 0. The blocked status differs in
// that a missing or unknown value reads as 2, not 0.
TEST_F(FaxConfig, CallerIdEntries) {
  cache->texts[kCallers] = Callers(
      "<cid:Entry><cid:EntryNumber>5551234</cid:EntryNumber></cid:Entry>"
      "<cid:Entry><cid:EntryName>Bob</cid:EntryName><cid:EntryTimeStamp>04-20 08:15</cid:EntryTimeStamp>"
      "<cid:EntryNameAbsence>private</cid:EntryNameAbsence><cid:EntryNumberAbsence>Private</cid:EntryNumberAbsence>"
      "<cid:EntryBlockedStatus>blocked</cid:EntryBlockedStatus></cid:Entry>"
      "<cid:Entry><cid:EntryNumberAbsence>unavailable</cid:EntryNumberAbsence>"
      "<cid:EntryBlockedStatus>maybe</cid:EntryBlockedStatus></cid:Entry>");
  // The four blank entries must be gone afterwards, because the log replaces the vector's content
  // and does not add to it.
  std::vector<FaxCallerIdEntry> entries(4);
  CFaxDataAdaptorCallerIdListHelper helper(cache.cache);
  ASSERT_EQ(Hex(helper.GetCallerIDLog(&entries)), Hex(S_OK));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(U8(entries[0].EntryNumber), "5551234");
  EXPECT_EQ(U8(entries[0].EntryName), "");
  EXPECT_EQ(U8(entries[0].EntryTimeStamp), "");
  EXPECT_EQ(entries[0].EntryNameAbsence, 0u);
  EXPECT_EQ(entries[0].EntryNumberAbsence, 0u);
  EXPECT_EQ(entries[0].EntryBlockedStatus, 2u);
  EXPECT_EQ(U8(entries[1].EntryName), "Bob");
  EXPECT_EQ(U8(entries[1].EntryTimeStamp), "04-20 08:15");
  EXPECT_EQ(entries[1].EntryNameAbsence, 1u);
  EXPECT_EQ(entries[1].EntryNumberAbsence, 0u);
  EXPECT_EQ(entries[1].EntryBlockedStatus, 1u);
  EXPECT_EQ(entries[2].EntryNumberAbsence, 2u);
  EXPECT_EQ(entries[2].EntryBlockedStatus, 2u);
  // The order is part of the contract: purging first keeps the get from being answered with an old
  // cached copy, and the session is closed once the document has been read.
  EXPECT_EQ(cache->calls, (std::vector<std::string>{"PurgeDocument vedra:corvoVedraCallerIdList false",
                                                    "GetDocument vedra:corvoVedraCallerIdList flag 1", "CloseSession"}));
}

// However the call fails, the session is closed last and the caller's entries are emptied. A
// failed purge skips the get, which is why that case records two calls and the others three.
TEST_F(FaxConfig, CallerIdFailures) {
  const struct {
    const char* name;
    HRESULT hrPurge, hrGet;
    bool noDocument, noRoot;
    HRESULT expected;
    size_t calls;
  } cases[] = {
      {"no root", S_OK, S_OK, false, true, E_ACCESSDENIED, 3},
      {"no document", S_OK, S_OK, true, false, E_ACCESSDENIED, 3},
      {"get fails", S_OK, static_cast<HRESULT>(0x83E8E8FA), false, false, static_cast<HRESULT>(0x83E8E8FA), 3},
      {"purge fails", static_cast<HRESULT>(0x83E8E8E8), S_OK, false, false, static_cast<HRESULT>(0x83E8E8E8), 2},
  };
  for (const auto& c : cases) {
    // A cache of its own for each case starts the call list empty, so the counts are not mixed
    // with those of earlier cases.
    CacheHolder local(factory.get());
    local->texts[kCallers] = c.noRoot ? DynText("") : Callers("<cid:Entry/>");
    if (c.noRoot) local->parseAs[kCallers] = kDyn;
    local->hrPurge = c.hrPurge;
    local->hrGet = c.hrGet;
    local->bNoDocument = c.noDocument;
    local->hrClose = E_FAIL;  // a failed close changes nothing
    std::vector<FaxCallerIdEntry> entries(2);
    {
      // The helper is destroyed before the calls are counted, so any call it made on the way out
      // would show up in the count.
      CFaxDataAdaptorCallerIdListHelper helper(local.cache);
      EXPECT_EQ(Hex(helper.GetCallerIDLog(&entries)), Hex(c.expected)) << c.name;
    }
    EXPECT_TRUE(entries.empty()) << c.name;
    EXPECT_EQ(local->calls.size(), c.calls) << c.name;
    EXPECT_EQ(local->calls.back(), "CloseSession") << c.name;
  }
}

}  // namespace
}  // namespace ZuDeviceModel
