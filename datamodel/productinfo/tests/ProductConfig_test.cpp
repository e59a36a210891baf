// Product configuration from small documents: the reset values, each element's reading, device values that do
// not parse, and the clock documents built from calendar times and texts.
#include <gtest/gtest.h>

#include "datamodel/productinfo/ProductInfo.h"
#include "datamodel/productinfo/ProductSettings.h"
#include "datamodel/productinfo/tests/ProductTestUtil.h"
#include "datamodel/resources/VedraResourceDescriptor.h"

namespace ZuDeviceModel {
namespace {

using testing::CacheStack;
using testing::Hex;
using testing::Ns;
namespace R = Resources;

// The root declares the prefixes prdcfgdyn2, prdcfgdyn and dd, so a fragment passed in as body may
// use these three and no others without declaring them itself.
std::string Config(const std::string& body) {
  return Ns(
      "<?xml version=\"1.0\"?><prdcfgdyn2:ProductConfigDyn "
      "xmlns:prdcfgdyn2=\"@NS@vedra/productconfigdyn/2009/03/16\" "
      "xmlns:prdcfgdyn=\"@NS@vedra/productconfigdyn/2007/11/05\" xmlns:dd=\"@NS@dictionaries/1.0/\">" +
      body + "</prdcfgdyn2:ProductConfigDyn>");
}
// ProductInformation sits under prdcfgdyn, the 2007 namespace, while the root and ProductSettings
// use the 2009 one. To a namespace-aware reader the same local name under the other prefix is a
// different element, so the two wrappers must keep their own prefixes.
std::string Info(const std::string& body) {
  return Config("<prdcfgdyn:ProductInformation>" + body + "</prdcfgdyn:ProductInformation>");
}
std::string Settings(const std::string& body) {
  return Config("<prdcfgdyn2:ProductSettings>" + body + "</prdcfgdyn2:ProductSettings>");
}

// Ties a text to the VedraProductConfigDyn resource. The text is given once, at construction, so a
// case that needs another document builds another Device.
struct Device : testing::CResourceDevice {
  explicit Device(const std::string& text) : CResourceDevice(R::VedraProductConfigDyn, text) {}
};

TEST(ProductConfig, ProductInformationFields) {
  {
    // The document is well formed and has the right root, just no ProductInformation. The error
    // code below therefore comes from the missing element, not from a document that could not be
    // read.
    Device d(Settings(""));
    CProductConfigDynDataAdaptorHelper helper(d.stack.documents);
    ProductInfoRecord r;
    // A leftover value shows that the record is reset even when the call fails; without it an
    // untouched record would pass the empty-string check.
    r.wsMakeAndModel = u"stale";
    EXPECT_EQ(Hex(0x83E8E8EA), Hex(helper.GetProductInfo(r, nullptr))) << "no ProductInformation";
    EXPECT_EQ(u"", r.wsMakeAndModel);
    EXPECT_EQ(-1, r.lRegionSetupCode);
    // The reset date is 1601-01-01, the first day of the Windows FILETIME range, and not a zeroed
    // SYSTEMTIME, whose month 0 is no valid date. That day was a Monday, hence wDayOfWeek 1, as
    // Sunday counts as 0.
    EXPECT_EQ(1601, r.stFirmwareDate.wYear);
    EXPECT_EQ(1, r.stFirmwareDate.wMonth);
    EXPECT_EQ(1, r.stFirmwareDate.wDay);
    EXPECT_EQ(1, r.stFirmwareDate.wDayOfWeek);
  }
  {
    // ProductInformation is the one required element here: an empty Manufacturer and absent
    // Version, RegionInformation and PasswordStatus still give S_OK and leave their fields at the
    // reset values.
    Device d(Info("<dd:MakeAndModel>Corvo 1</dd:MakeAndModel><prdcfgdyn:Manufacturer/>"));
    CProductConfigDynDataAdaptorHelper helper(d.stack.documents);
    ProductInfoRecord r;
    EXPECT_EQ(S_OK, helper.GetProductInfo(r, nullptr));
    EXPECT_EQ(u"Corvo 1", r.wsMakeAndModel);
    EXPECT_EQ(u"", r.wsManufacturer) << "a Manufacturer without Name";
    EXPECT_EQ(-1, r.lRegionSetupCode);
    EXPECT_FALSE(r.bPasswordSet);
  }
  {
    Device d(
        Info("<prdcfgdyn:Manufacturer><dd:Name>Corvo</dd:Name></prdcfgdyn:Manufacturer>"
             "<dd:Version><dd:Revision>R1</dd:Revision><dd:Date>2025-06-30</dd:Date></dd:Version>"
             "<dd:RegionInformation><dd:SuccessfulAttemptsRemaining>3</dd:SuccessfulAttemptsRemaining>"
             "<dd:FailedAttemptsRemaining>4</dd:FailedAttemptsRemaining><dd:RegionSetupCode>7</dd:RegionSetupCode>"
             "</dd:RegionInformation><dd:PasswordStatus>set</dd:PasswordStatus>"));
    CProductConfigDynDataAdaptorHelper helper(d.stack.documents);
    ProductInfoRecord r;
    EXPECT_EQ(S_OK, helper.GetProductInfo(r, nullptr));
    EXPECT_EQ(u"Corvo", r.wsManufacturer);
    EXPECT_EQ(u"R1", r.wsFirmwareRevision);
    EXPECT_EQ(2025, r.stFirmwareDate.wYear);
    EXPECT_EQ(6, r.stFirmwareDate.wMonth);
    EXPECT_EQ(30, r.stFirmwareDate.wDay);
    // The Date element holds a day without a time, so the time part has to be zero.
    EXPECT_EQ(0, r.stFirmwareDate.wHour);
    EXPECT_EQ(3u, r.ulSuccessfulAttemptsRemaining);
    EXPECT_EQ(4u, r.ulFailedAttemptsRemaining);
    EXPECT_EQ(7, r.lRegionSetupCode);
    EXPECT_TRUE(r.bPasswordSet);
  }
  // Only the exact token "set" turned the flag on above. "notSet" ends in the same word, so a
  // looser match would fail here. The token itself is kept as text, even one such as "unknown".
  for (const char* status : {"notSet", "unknown"}) {
    Device d(Info(std::string("<dd:PasswordStatus>") + status + "</dd:PasswordStatus>"));
    CProductConfigDynDataAdaptorHelper helper(d.stack.documents);
    ProductInfoRecord r;
    EXPECT_EQ(S_OK, helper.GetProductInfo(r, nullptr)) << status;
    EXPECT_FALSE(r.bPasswordSet) << status;
    EXPECT_EQ(zu::ToUtf16(status), r.wsPasswordStatus);
  }
}

TEST(ProductConfig, FirmwareDownloadId) {
  // The id is hexadecimal text with two digits to a byte: "0A1B" gives 0x0A and 0x1B. A missing
  // element and an odd digit count, as in "0A1", end with the same error code.
  struct Case {
    std::string body;
    HRESULT hr;
    std::vector<uint8_t> bytes;
  } const cases[] = {
      {"<dd:FirmwareDownloadID>0A1B</dd:FirmwareDownloadID>", S_OK, {0x0A, 0x1B}},
      {"", static_cast<HRESULT>(0x83E8E8EA), {}},
      {"<dd:FirmwareDownloadID>0A1</dd:FirmwareDownloadID>", static_cast<HRESULT>(0x83E8E8EA), {}},
  };
  for (const Case& c : cases) {
    Device d(Info(c.body));
    CProductConfigDynDataAdaptorHelper helper(d.stack.documents);
    // The vector starts with a byte in it so that both failing rows prove it is emptied, and the
    // good row proves that the bytes replace the content instead of being appended.
    std::vector<uint8_t> bytes = {9};
    EXPECT_EQ(Hex(c.hr), Hex(helper.GetFirmwareDownloadId(bytes, nullptr))) << c.body;
    EXPECT_EQ(c.bytes, bytes) << c.body;
  }
}

TEST(ProductConfig, DeviceValuesThatDoNotParseEndTheReadWithWhatWasRead) {
  // Each body has a good MakeAndModel ahead of one bad value: a region code that is no number,
  // then a date with month 13. The name has to survive the failure in both.
  const std::string bodies[] = {
      "<dd:MakeAndModel>M</dd:MakeAndModel><dd:RegionInformation><dd:RegionSetupCode>abc</dd:RegionSetupCode>"
      "</dd:RegionInformation>",
      "<dd:MakeAndModel>M</dd:MakeAndModel><dd:Version><dd:Date>2025-13-01</dd:Date></dd:Version>",
  };
  for (const std::string& body : bodies) {
    Device d(Info(body));
    CProductConfigDynDataAdaptorHelper helper(d.stack.documents);
    ProductInfoRecord r;
    EXPECT_EQ(Hex(0x83E8E8EA), Hex(helper.GetProductInfo(r, nullptr))) << body;
    EXPECT_EQ(u"M", r.wsMakeAndModel) << "read before the bad value";
  }
  Device d(Settings("<dd:TimeStamp>yesterday</dd:TimeStamp>"));
  CProductConfigDynDataAdaptorHelper helper(d.stack.documents);
  // Unlike the record above, which keeps its earlier fields, the single output text is cleared on
  // failure, so the caller's "x" must not remain.
  std::u16string text = u"x";
  EXPECT_EQ(Hex(0x83E8E8EA), Hex(helper.GetProductTime(text, nullptr)));
  EXPECT_EQ(u"", text);
}

TEST(ProductConfig, Settings) {
  {
    Device d(
        Settings("<dd:Fax>No</dd:Fax><dd:ControlPanelAccess>mostlyRestricted</dd:ControlPanelAccess>"
                 "<prdcfgdyn:EWS><dd:EnableDisable>disabled</dd:EnableDisable><dd:ResourceURI>/a</dd:ResourceURI>"
                 "<dd:ResourceURI>/b</dd:ResourceURI><dd:ResourceURI>/c</dd:ResourceURI></prdcfgdyn:EWS>"
                 "<dd:TimeStamp>2024-03-09T07:05:41.75-05:30</dd:TimeStamp>"));
    CProductConfigDynDataAdaptorHelper helper(d.stack.documents);
    ProductSettingsRecord r;
    // Set to true beforehand, so that the false checked below can come only from the call and not
    // from the record's initial state.
    r.bFaxEnabled = true;
    EXPECT_EQ(S_OK, helper.GetProductSettings(r, nullptr));
    EXPECT_FALSE(r.bFaxEnabled);
    EXPECT_TRUE(r.bControlPanelMostlyRestricted);
    // Presence follows the EnableDisable element rather than EWS itself: the second block has an
    // EWS with just a ResourceURI and expects false here, though its URI is still listed.
    EXPECT_TRUE(r.bEWSPresent);
    EXPECT_FALSE(r.bEWSEnabled);
    // All the ResourceURI elements are collected, in document order.
    EXPECT_EQ((std::vector<std::u16string>{u"/a", u"/b", u"/c"}), r.EWSURIs);
    EXPECT_EQ(2024, r.stDeviceTime.wYear);
    EXPECT_EQ(3, r.stDeviceTime.wMonth);
    EXPECT_EQ(9, r.stDeviceTime.wDay);
    EXPECT_EQ(7, r.stDeviceTime.wHour);
    EXPECT_EQ(5, r.stDeviceTime.wMinute);
    // The stamp reads 41.75 seconds; the fraction is cut off, not rounded up to 42.
    EXPECT_EQ(41, r.stDeviceTime.wSecond);
    EXPECT_TRUE(r.bHasTimeZone);
    // The offset is in signed minutes: -05:30 is -(5 * 60 + 30) = -330.
    EXPECT_EQ(-330, r.sTimeZone);
    std::u16string text;
    EXPECT_EQ(S_OK, helper.GetProductTime(text, nullptr));
    // The zone is written as a plus sign followed by hours and minutes that each carry their own
    // sign. Here -330 splits into -330 / 60 = -5 and -330 % 60 = -30, which gives "+-5:-30".
    // GetProductTimePayload accepts this form, so both sides must change together.
    EXPECT_EQ(u"2024-03-09T07:05:41+-5:-30", text);
  }
  {
    Device d(
        Settings("<dd:Fax>Yes</dd:Fax><dd:ControlPanelAccess>restricted</dd:ControlPanelAccess>"
                 "<prdcfgdyn:EWS><dd:ResourceURI>/a</dd:ResourceURI></prdcfgdyn:EWS>"
                 "<dd:TimeStamp>2024-03-09T07:05:41</dd:TimeStamp>"));
    CProductConfigDynDataAdaptorHelper helper(d.stack.documents);
    ProductSettingsRecord r;
    EXPECT_EQ(S_OK, helper.GetProductSettings(r, nullptr));
    EXPECT_TRUE(r.bFaxEnabled);
    // "restricted" is a different token from "mostlyRestricted", so the flag stays false and the
    // difference is visible only in wsControlPanelAccess.
    EXPECT_FALSE(r.bControlPanelMostlyRestricted);
    EXPECT_EQ(u"restricted", r.wsControlPanelAccess);
    EXPECT_FALSE(r.bEWSPresent);
    EXPECT_FALSE(r.bEWSEnabled);
    EXPECT_EQ(1u, r.EWSURIs.size());
    EXPECT_FALSE(r.bHasTimeZone);
    std::u16string text;
    EXPECT_EQ(S_OK, helper.GetProductTime(text, nullptr));
    EXPECT_EQ(u"2024-03-09T07:05:41", text);
  }
}

TEST(ProductConfig, ZoneTexts) {
  // Hours and minutes are padded to two characters with the minus counted in: 5 becomes "05",
  // while -5 already fills both. An offset of -30 minutes has hour 0, so only its minutes show the
  // sign. "Z" counts as a zone with offset 0 and yields "+00:00", unlike a stamp without a zone,
  // which gets no suffix.
  struct Case {
    const char* stamp;
    const char16_t* text;
  } const cases[] = {{"2024-03-09T07:05:41-05:00", u"2024-03-09T07:05:41+-5:00"},
                     {"2024-03-09T07:05:41-00:30", u"2024-03-09T07:05:41+00:-30"},
                     {"2024-03-09T07:05:41+05:30", u"2024-03-09T07:05:41+05:30"},
                     {"2024-03-09T07:05:41Z", u"2024-03-09T07:05:41+00:00"}};
  for (const Case& c : cases) {
    Device d(Settings(std::string("<dd:TimeStamp>") + c.stamp + "</dd:TimeStamp>"));
    CProductConfigDynDataAdaptorHelper helper(d.stack.documents);
    std::u16string text;
    EXPECT_EQ(S_OK, helper.GetProductTime(text, nullptr));
    EXPECT_EQ(std::u16string(c.text), text) << c.stamp;
  }
}

// Takes the text between the end of the first tag that mentions TimeStamp and the next '<',
// whatever prefix or attributes the tag has. If the name is absent, both searches give npos, the +
// 1 wraps from to 0, and a text that starts with '<' yields an empty string, so the comparison
// fails instead of reading out of range.
std::string Stamp(IXmlDocument* document) {
  std::string text;
  document->Serialize(text);
  const size_t at = text.find("TimeStamp");
  const size_t from = text.find('>', at) + 1;
  return text.substr(from, text.find('<', from) - from);
}

TEST(ProductConfig, ClockDocumentsFromText) {
  // Accepted zones include the form GetProductTime writes, so "+-5:-30" comes back as -05:30. A
  // text without a zone is stamped Z, and a fraction is dropped. Refused are a blank in place of
  // T, a cut-off date, month 13, 30 February, and +15:00, which is beyond the 14:00 limit of XML
  // Schema.
  struct Case {
    const char16_t* text;
    HRESULT hr;
    const char* stamp;
  } const cases[] = {
      {u"2024-03-09T07:05:41+-5:-30", S_OK, "2024-03-09T07:05:41-05:30"},
      {u"2024-03-09T07:05:41-05:30", S_OK, "2024-03-09T07:05:41-05:30"},
      {u"2024-03-09T07:05:41+05:30", S_OK, "2024-03-09T07:05:41+05:30"},
      {u"2024-03-09T07:05:41", S_OK, "2024-03-09T07:05:41Z"},
      {u"2024-03-09T07:05:41Z", S_OK, "2024-03-09T07:05:41Z"},
      {u"2024-03-09T07:05:41.75", S_OK, "2024-03-09T07:05:41Z"},
      {u"2024-03-09 07:05:41", E_INVALIDARG, ""},
      {u"2024-03", E_INVALIDARG, ""},
      {u"2024-13-09T07:05:41", E_INVALIDARG, ""},
      {u"2024-02-30T07:05:41", E_INVALIDARG, ""},
      {u"2024-03-09T07:05:41+15:00", E_INVALIDARG, ""},
  };
  Device d(Settings(""));
  for (const Case& c : cases) {
    CProductConfigDynDataAdaptorHelper helper(d.stack.documents);
    // A non-null dummy that must never be dereferenced: the failing rows check that the call
    // overwrites it with nullptr, which a pointer starting at null could not show.
    IXmlDocument* document = reinterpret_cast<IXmlDocument*>(1);
    EXPECT_EQ(Hex(c.hr), Hex(helper.GetProductTimePayload(c.text, &document))) << zu::ToUtf8(c.text);
    if (SUCCEEDED(c.hr)) {
      ASSERT_NE(nullptr, document);
      EXPECT_EQ(c.stamp, Stamp(document)) << zu::ToUtf8(c.text);
      // On success the caller owns the document and has to dispose of it, so this runs only in the
      // branch where one was returned.
      document->Dispose();
    } else {
      EXPECT_EQ(nullptr, document);
    }
  }
}

TEST(ProductConfig, ClockDocumentsFromCalendarTime) {
  Device d(Settings(""));
  CProductConfigDynDataAdaptorHelper helper(d.stack.documents);
  SYSTEMTIME t{};
  t.wYear = 2024;
  t.wMonth = 3;
  t.wDay = 9;
  t.wHour = 7;
  t.wMinute = 5;
  t.wSecond = 41;
  // The largest millisecond value: rounding would turn 41 seconds into 42, while the expected
  // stamps keep 41.
  t.wMilliseconds = 999;
  IXmlDocument* document = nullptr;
  ASSERT_EQ(S_OK, helper.GetTimeStampCmd(t, false, -330, &document));
  EXPECT_EQ("2024-03-09T07:05:41Z", Stamp(document)) << "no zone whatever the offset";
  document->Dispose();
  // With the flag set, the offset in minutes is used: 60 becomes +01:00.
  ASSERT_EQ(S_OK, helper.GetTimeStampCmd(t, true, 60, &document));
  EXPECT_EQ("2024-03-09T07:05:41+01:00", Stamp(document));
  document->Dispose();
  t.wMonth = 13;
  // At this point document still holds the pointer disposed of above, so the null check below
  // proves that a refused time clears the output.
  EXPECT_EQ(E_INVALIDARG, helper.GetTimeStampCmd(t, false, 0, &document));
  EXPECT_EQ(nullptr, document);
}

TEST(ProductConfig, RegionPayloadAndServiceObjects) {
  Device d(Settings(""));
  CProductConfigDynDataAdaptorHelper helper(d.stack.documents);
  IXmlDocument* document = nullptr;
  ASSERT_EQ(S_OK, helper.ConstructRegionPayload(u"EU", &document));
  std::string text;
  document->Serialize(text);
  // The search text has no prefix in the end tag, so it also requires RegionSetup to be serialised
  // without one.
  EXPECT_NE(std::string::npos, text.find(">EU</RegionSetup>")) << text;
  document->Dispose();

  // A null cache is accepted by the constructor and reported by the first read, with a code of its
  // own.
  CProductConfigDynDataAdaptorHelper none(nullptr);
  ProductInfoRecord r;
  EXPECT_EQ(Hex(0x83E8E8F9), Hex(none.GetProductInfo(r, nullptr)));

  auto* settings = new CProductSettings();
  settings->AddRef();
  // The refused Initialize leaves the object uninitialised, which is the state the next calls are
  // tested in.
  EXPECT_EQ(E_INVALIDARG, settings->Initialize(nullptr, nullptr, d.stack.documents));
  bool supports = false;
  EXPECT_EQ(Hex(0x83E8E8F9), Hex(settings->ProductSupportsTimezone(supports)));
  // The output is true although the call failed, so a caller has to look at the HRESULT before
  // relying on it.
  EXPECT_TRUE(supports);
  EXPECT_EQ(E_INVALIDARG, settings->SetProductTime(u"2024-03-09T07:05:41", nullptr)) << "not initialised";
  settings->Dispose();
  auto* info = new CProductInfo();
  info->AddRef();
  SYSTEMTIME t{};
  // The zeroed time has month 0, yet the result is the code for a missing set-up and not
  // E_INVALIDARG.
  EXPECT_EQ(Hex(0x83E8E8F9), Hex(info->SetTimeStamp(t, false, 0, nullptr)));
  info->Dispose();
}

}  // namespace
}  // namespace ZuDeviceModel
