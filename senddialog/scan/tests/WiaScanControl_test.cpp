// Devices, sources and scan parameters over the WIA stand-in; the stand-in's log is the device side.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "senddialog/scan/WiaScanControl.h"
#include "senddialog/testing/ScanTestSupport.h"

using namespace CorvoXS;
using namespace scantest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Each test starts with no devices and an empty log, so counts of log lines cover that test alone.
// Loops that write a new fixture for each case call ClearWia again for the same reason.
class WiaScanControl : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearWia();
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  }
  void TearDown() override { CoUninitialize(); }
  // Write the fixture first: this expects exactly one scanner in the list and selects it. A failed
  // assertion ends this helper, not the calling test.
  void Open(CWiaScanControl& control) {
    ASSERT_EQ(S_OK, control.Initialize());
    ASSERT_EQ(1, control.GetDeviceCount());
    ASSERT_EQ(S_OK, control.SetCurrentDevice(0));
  }
};

TEST_F(WiaScanControl, ListsOnlyScanners) {
  {
    // Having no scanner is not an error for Initialize. It shows as a count of 0, and index 0 is
    // then refused both for selecting and for reading.
    CWiaScanControl control;
    EXPECT_EQ(S_OK, control.Initialize());
    EXPECT_EQ(0, control.GetDeviceCount());
    EXPECT_EQ(E_INVALIDARG, control.SetCurrentDevice(0));
    ScanDeviceInfo info;
    EXPECT_EQ(E_INVALIDARG, control.GetDeviceInfo(0, info));
  }
  WriteDevice("a-scanner", R"({"name": "Scanora", "description": "Flatbed", "vendor": "Maker", "type": 1,
                              "root": {"38923": "drv 1.2", "38922": 7}})");
  WriteDevice("b-camera", R"({"name": "Camera", "type": 2})");
  // A new control is made once the fixtures exist. The camera has type 2 and isn't counted, so
  // index 0 is the scanner.
  CWiaScanControl control;
  ASSERT_EQ(S_OK, control.Initialize());
  ASSERT_EQ(1, control.GetDeviceCount());
  ASSERT_EQ(S_OK, control.SetCurrentDevice(0));
  ScanDeviceInfo info;
  ASSERT_EQ(S_OK, control.GetDeviceInfo(0, info));
  EXPECT_EQ(u"Scanora", info.Name);
  EXPECT_EQ(u"Flatbed", info.Description);
  EXPECT_EQ(u"Maker", info.Vendor);
  // The id is the folder name given to WriteDevice, not a field of the JSON.
  EXPECT_EQ(u"a-scanner", info.DeviceId);
  EXPECT_EQ(u"drv 1.2", info.DriverString);
  EXPECT_EQ(7, info.DriverValue);
}

// At this level the WIA codes reach the caller unchanged. CFaxScan is the one that turns them into
// its own errors.
TEST_F(WiaScanControl, OpeningFailuresPassThrough) {
  struct Case {
    const char* create;
    HRESULT expected;
  } cases[] = {{"busy", WIA_ERROR_BUSY}, {"offline", WIA_ERROR_OFFLINE}, {"unreachable", WIA_ERROR_DEVICE_COMMUNICATION}};
  for (const auto& c : cases) {
    ClearWia();
    WriteDevice("s", std::string(R"({"type": 1, "create": ")") + c.create + "\"}");
    CWiaScanControl control;
    // A scanner that can't be opened is still listed, so Initialize succeeds and the error appears
    // on selection.
    ASSERT_EQ(S_OK, control.Initialize());
    EXPECT_EQ(c.expected, control.SetCurrentDevice(0)) << c.create;
    FlatbedInfo flatbed;
    // After a failed selection there is no device to ask, so the source query has to fail and not
    // return defaults as if they had been read.
    EXPECT_TRUE(FAILED(control.GetSourceInfo(flatbed))) << c.create;
  }
}

// Root and item properties every source fixture shares.
std::string Device(const std::string& root, const std::string& item) {
  // The separating comma is added here when there is something to add, so callers pass their
  // properties without a leading one. An empty string leaves just the shared properties.
  return R"({"type": 1, "root": {"3090": 600, "3091": 600)" + std::string(root.empty() ? "" : ", ") + root +
         R"(}, "item": {"6147": {"value": 300, "list": [75, 150, 300]}, "6148": {"value": 300, "list": [75, 150, 300]},
            "4103": {"value": 3, "list": [0, 2, 3, 1]})" + std::string(item.empty() ? "" : ", ") + item + "}}";
}

TEST_F(WiaScanControl, SourcesFromTheFixtures) {
  // Each row gives the extra properties and what both source queries should return. Sizes are in
  // inches, so 8500 in the fixture is expected as 8.5.
  struct Case {
    const char* name;
    std::string root, item;
    HRESULT flatbedResult;
    // Whether the source exists is told by this flag, not by the result code: a missing feeder
    // still returns S_OK, and a bed of zero width returns S_FALSE.
    bool flatbed;
    float maxWidth, maxHeight;
    HRESULT feederResult;
    bool feeder;
    // The largest resolution of the feeder: 300 from the shared list, or 600 where property 71686
    // supplies the feeder's own list of 150, 300 and 600.
    LONG adfMax;
    std::vector<LONG> xres;
  } cases[] = {
      {"no capabilities: flatbed only", R"("3074": 8500, "3075": 11000)", "", S_OK, true, 8.5f, 11.0f, S_OK, false, 0,
       {75, 150, 300}},
      {"legal bed", R"("3086": 3, "3074": 8500, "3075": 14000, "3076": 8500, "3077": 14000)", "", S_OK, true, 8.5f,
       14.0f, S_OK, true, 300, {75, 150, 300}},
      {"zero bed", R"("3086": 2, "3074": 0, "3075": 11000)", "", S_FALSE, false, 0, 11.0f, S_OK, false, 0, {}},
      {"RES_ADF", R"("3086": 1, "3076": 8500, "3077": 14000)", R"("71686": {"value": 300, "list": [150, 300, 600]})",
       S_OK, false, 0, 0, S_OK, true, 600, {150, 300, 600}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearWia();
    WriteDevice("s", Device(c.root, c.item));
    CWiaScanControl control;
    Open(control);
    FeederInfo feeder;
    EXPECT_EQ(c.feederResult, control.GetSourceInfo(feeder));
    EXPECT_EQ(c.feeder, feeder.FeederAvailable);
    // Without a feeder the remaining fields have no expected values, so they aren't checked.
    if (c.feeder) {
      EXPECT_EQ(c.adfMax, feeder.AdfMaxResolution);
      EXPECT_EQ(c.xres, feeder.Source.SupportedXResolutions);
      EXPECT_EQ(c.xres, feeder.Source.SupportedYResolutions);
      // No private properties: the defaults stay.
      EXPECT_EQ(-1, feeder.OverscanYDelta);
      EXPECT_EQ(1, feeder.FeederAlignment);
      EXPECT_FALSE(feeder.OverscanAvailable);
    }
    FlatbedInfo flatbed;
    EXPECT_EQ(c.flatbedResult, control.GetSourceInfo(flatbed));
    EXPECT_EQ(c.flatbed, flatbed.FlatbedAvailable);
    if (c.flatbed) {
      EXPECT_FLOAT_EQ(c.maxWidth, flatbed.Source.MaxWidth);
      EXPECT_FLOAT_EQ(c.maxHeight, flatbed.Source.MaxHeight);
      EXPECT_EQ(600, flatbed.Source.OpticalXResolution);
      EXPECT_EQ(300, flatbed.Source.DefaultXResolution);
      // The fixture lists 0, 2, 3 and 1 for property 4103. The first three become black and white,
      // grey and colour, and the 1 adds no mode.
      EXPECT_THAT(flatbed.Source.ColourModes, ElementsAre(kColourBlackWhite, kColourGrey, kColourColour));
      EXPECT_THAT(flatbed.Source.FileFormats, ElementsAre(kFileFormatBmp));
    }
  }
}

// The device starts with value 2 in property 3088. Asking about the feeder writes 1, and asking
// about the flatbed afterwards must not write the property again.
TEST_F(WiaScanControl, FeederThenFlatbedWritesTheSelectionOnce) {
  WriteDevice("s", Device(R"("3086": 3, "3074": 8500, "3075": 11000, "3076": 8500, "3077": 14000,
                             "3088": {"value": 2, "flag": [1, 2, 4]}, "3096": {"value": 1, "range": [0, 1, 50, 1]})",
                          R"("71688": 12, "71700": 400, "71697": 4200)"));
  CWiaScanControl control;
  Open(control);
  FeederInfo feeder;
  ASSERT_EQ(S_OK, control.GetSourceInfo(feeder));
  EXPECT_TRUE(feeder.DuplexAvailable);
  // The range is lowest, nominal, highest and step, so the limit is its third number.
  EXPECT_EQ(50, feeder.maxPages);
  EXPECT_EQ(12, feeder.OverscanYDelta);
  EXPECT_EQ(400, feeder.ElpMaxResolution);
  // The fixture gives 4200, which at 300 dpi is 14 in.
  EXPECT_FLOAT_EQ(14.0f, feeder.LpMaxHeight);
  FlatbedInfo flatbed;
  ASSERT_EQ(S_OK, control.GetSourceInfo(flatbed));
  auto selects = LogLines("\"op\":\"write\",\"item\":\"root\",\"prop\":3088");
  // The log covers both queries, so a second write made for the flatbed would raise this to 2.
  ASSERT_EQ(1u, selects.size());
  EXPECT_THAT(selects[0], HasSubstr("\"value\":1,"));
}

// The expected values fit (highest - nominal) * 255 / (highest - lowest), rounded down. For [0,
// 40, 100] that is 60 * 255 / 100 = 153, and for [0, 50, 100] it is 127.5, cut to 127. The scale
// is turned round, so a higher nominal value gives a lower threshold. A range of zero width would
// divide by zero and gives 128 instead.
TEST_F(WiaScanControl, ThresholdIsScaledTo255) {
  struct Case {
    const char* range;
    LONG expected;
  } cases[] = {{"[0, 100, 255, 1]", 155}, {"[0, 50, 100, 1]", 127}, {"[0, 40, 100, 1]", 153}, {"[5, 5, 5, 1]", 128}};
  for (const auto& c : cases) {
    ClearWia();
    WriteDevice("s", Device(R"("3074": 8500, "3075": 11000)",
                            std::string(R"("6159": {"value": 0, "range": )") + c.range + "}"));
    CWiaScanControl control;
    Open(control);
    FlatbedInfo flatbed;
    ASSERT_EQ(S_OK, control.GetSourceInfo(flatbed)) << c.range;
    EXPECT_EQ(c.expected, flatbed.Source.Threshold) << c.range;
  }
}

// The area is fitted to the 8.5 in wide source before it is written. A width of 9 in is cut to
// 8.5, or 2550 pixels. A left edge of 1 in with a width of 8 in would end at 9, so the edge moves
// back to 0.5 in, which is 150 pixels, and the width stays 2400.
TEST_F(WiaScanControl, ScanParametersBecomeSevenItemWrites) {
  struct Case {
    const char* name;
    DWORD source;
    bool duplex, multiPage;
    float left, width;
    DWORD colour;
    bool compression;
    // The select value is 2 for the bed, 1 for the feeder and 5 = 1 + 4 for the feeder with
    // duplex. Pages is 1 for a single scan and 0 for all pages, and -1 means that no write is
    // expected because the bed has no page count.
    LONG xpos, xextent, select, pages, dataType;
  } cases[] = {
      {"whole bed", kSourceFlatbed, false, false, 0, 8.5f, kColourColour, false, 0, 2550, 2, -1, 3},
      {"wider than the bed", kSourceFlatbed, false, false, 0, 9.0f, kColourColour, false, 0, 2550, 2, -1, 3},
      {"moved back to the edge", kSourceFlatbed, false, false, 1.0f, 8.0f, kColourGrey, false, 150, 2400, 2, -1, 2},
      {"feeder duplex", kSourceFeeder, true, false, 0, 8.5f, kColourBlackWhite, true, 0, 2550, 5, 1, 0},
      {"feeder all pages", kSourceFeeder, false, true, 0, 8.5f, kColourColour, false, 0, 2550, 1, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearWia();
    std::string root = R"("3074": 8500, "3075": 11000, "3076": 8500, "3077": 11000, "38920": 0,
                          "3088": {"value": 2, "flag": [1, 2, 4]})";
    // CompressionType is set in every case, but it should be written just when the device has
    // property 38921. One case adds the property, and the others show that its absence isn't an
    // error.
    if (c.compression) root += R"(, "38921": 0)";
    WriteDevice("s", Device(root, ""));
    CWiaScanControl control;
    Open(control);
    ScanParameters p;
    p.source = c.source;
    p.EnableDuplex = c.duplex;
    p.MultiPageFlow = c.multiPage;
    p.Left = c.left;
    p.Width = c.width;
    p.Height = 11.0f;
    p.ColourMode = c.colour;
    p.XResolution = p.YResolution = 300;
    p.CompressionType = 1;
    ASSERT_EQ(S_OK, control.SetScanParameters(p));
    auto items = LogLines("\"op\":\"write\",\"item\":\"item\"");
    // The log must hold exactly these seven writes, numbered 0 to 6 in this order: the three
    // horizontal values, the three vertical ones, then the data type. A change of order in the
    // control breaks the test even if the values are right.
    ASSERT_EQ(7u, items.size());
    const int props[7] = {6147, 6149, 6151, 6148, 6150, 6152, 4103};
    // The top edge is 0 and the height 11 in * 300 = 3300 in every case, so just the horizontal
    // values and the data type vary.
    const LONG values[7] = {300, c.xpos, c.xextent, 300, 0, 3300, c.dataType};
    for (int i = 0; i < 7; ++i) {
      EXPECT_THAT(items[i], HasSubstr("\"prop\":" + std::to_string(props[i]) + ",\"index\":" + std::to_string(i) +
                                      ",\"value\":" + std::to_string(values[i]) + ","));
    }
    auto select = LogLines("\"op\":\"write\",\"item\":\"root\",\"prop\":3088");
    ASSERT_EQ(1u, select.size());
    EXPECT_THAT(select[0], HasSubstr("\"value\":" + std::to_string(c.select) + ","));
    auto pages = LogLines("\"op\":\"write\",\"item\":\"root\",\"prop\":3096");
    ASSERT_EQ(c.pages < 0 ? 0u : 1u, pages.size());
    if (c.pages >= 0) {
      EXPECT_THAT(pages[0], HasSubstr("\"value\":" + std::to_string(c.pages) + ","));
    }
    EXPECT_EQ(c.compression ? 1u : 0u, LogLines("\"op\":\"write\",\"item\":\"root\",\"prop\":38921").size());
  }
}

TEST_F(WiaScanControl, ImageInfoAndItemProperties) {
  WriteDevice("s", Device(R"("3074": 8500, "3075": 11000, "3087": 1, "38915": "panel", "38916": 1)",
                          R"("4112": 2550, "4113": 7650, "4114": 3300, "4118": 65536, "71730": 5)"));
  CWiaScanControl control;
  // The start value shows that the call leaves its output alone: without a device it returns S_OK,
  // so the result code alone doesn't tell whether anything was read.
  DWORD value = 99;
  EXPECT_EQ(S_OK, control.GetItemLongProperty(71730, value)) << "no device: nothing read";
  EXPECT_EQ(99u, value);
  Open(control);
  ScanImageInfo info;
  ASSERT_EQ(S_OK, control.GetScanImageInfo(info));
  EXPECT_EQ(2550u, info.PixelsPerLine);
  // 7650 is 2550 pixels at three bytes each, with no padding.
  EXPECT_EQ(7650u, info.BytesPerLine);
  EXPECT_EQ(3300u, info.NumLines);
  EXPECT_EQ(65536u, info.MinBufferSize);
  EXPECT_EQ(S_OK, control.GetItemLongProperty(71730, value));
  EXPECT_EQ(5u, value);
  EXPECT_EQ(S_OK, control.SetItemLongProperty(71730, 6));
  EXPECT_EQ(E_INVALIDARG, control.SetItemLongProperty(71731, 6)) << "the driver has no such property";
  // The fixture sets property 3087 to 1, so the feeder counts as loaded. The flatbed is ready too,
  // and a source number that doesn't exist is not ready.
  EXPECT_TRUE(control.IsSourceReady(kSourceFeeder));
  EXPECT_TRUE(control.IsSourceReady(kSourceFlatbed));
  EXPECT_FALSE(control.IsSourceReady(7));
  FrontPanelSettings panel;
  EXPECT_EQ(S_OK, control.GetFrontPanelSettings(panel));
  EXPECT_EQ(u"panel", panel.Text);
  // There are two flags because a panel may not report duplex at all. Here property 38916 is
  // present with the value 1, so the setting is both known and on.
  EXPECT_TRUE(panel.DuplexKnown);
  EXPECT_TRUE(panel.IsDuplex);
}

}  // namespace
