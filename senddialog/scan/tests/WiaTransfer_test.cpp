// The banded transfer end to end over the WIA stand-in, and the data callback fed by hand.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/GdiTypes.h"
#include "platform/testing/RunTool.h"
#include "senddialog/scan/WiaDataCallback.h"
#include "senddialog/scan/WiaScanControl.h"
#include "senddialog/testing/ScanTestSupport.h"

using namespace CorvoXS;
using namespace scantest;
using ::testing::HasSubstr;

namespace {

// Each test starts with an empty device store and its own COM apartment. Controls are locals of
// the test body, so they are destroyed before TearDown calls CoUninitialize, as COM objects must
// be.
class WiaTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearWia();
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  }
  void TearDown() override { CoUninitialize(); }

  // Opens the only fixture and writes the parameters.
  void Open(CWiaScanControl& control, const ScanParameters& p) {
    // These steps depend on each other: the device list exists only after Initialize, and
    // parameters need a current device. An ASSERT_ here leaves this helper only, so the calling
    // test records the failure and carries on.
    ASSERT_EQ(S_OK, control.Initialize());
    ASSERT_EQ(1, control.GetDeviceCount());
    ASSERT_EQ(S_OK, control.SetCurrentDevice(0));
    ASSERT_EQ(S_OK, control.SetScanParameters(p));
  }
};

// A letter page at 300 dpi: 8.5 x 300 = 2550 pixels across and 11 x 300 = 3300 rows. The sizes
// expected throughout the tests come from these two numbers.
ScanParameters Letter(DWORD colour = kColourColour, DWORD source = kSourceFlatbed) {
  ScanParameters p;
  p.source = source;
  p.Width = 8.5f;
  p.Height = 11.0f;
  p.ColourMode = colour;
  p.XResolution = p.YResolution = 300;
  p.MultiPageFlow = true;
  return p;
}

const char* kFlatbed = R"({"name": "Flat", "type": 1, "root": {"3074": 8500, "3075": 11000, "3086": 2}, "item": {"4116": 4194304}})";

// The file header's fields, unpacked (the packed struct's fields can't be bound to references).
struct FileHead {
  WORD bfType;
  DWORD bfSize;
  DWORD bfOffBits;
};
// Needs at least 14 bytes. The fields are copied from offsets 0, 2 and 10 because the file header
// has no padding; bytes 6 to 9 are reserved and skipped.
FileHead FileHeader(const std::string& b) {
  FileHead h{};
  std::memcpy(&h.bfType, b.data(), 2);
  std::memcpy(&h.bfSize, b.data() + 2, 4);
  std::memcpy(&h.bfOffBits, b.data() + 10, 4);
  return h;
}
// The info header follows the 14-byte file header and takes 40 bytes, so the input must hold at
// least 54. That is why callers check for 54 before they come here.
BITMAPINFOHEADER InfoHeader(const std::string& b) {
  BITMAPINFOHEADER h{};
  std::memcpy(&h, b.data() + 14, sizeof h);
  return h;
}

struct PageCase {
  const char* mode;
  DWORD colour;
  bool bottomUp;
  // Where the pixels start: 14 + 40 = 54 with no palette, 54 + 256 x 4 = 1078 for grey and 54 + 2
  // x 4 = 62 for black and white.
  DWORD offBits;
  // Bytes per row, rounded up to a multiple of four. For 2550 pixels, colour needs 7650 and takes
  // 7652, grey takes 2552, and black and white needs 319 and takes 320.
  LONG stride;
};

// Runs the whole path for each colour mode and row order: a device serves the reference page, the
// control transfers it, and the resulting stream must be a complete BMP file.
TEST_F(WiaTransfer, PagesOfTheReferenceBecomeWholeBmpFiles) {
  const PageCase cases[] = {{"Color", kColourColour, false, 54, 7652},  {"Color", kColourColour, true, 54, 7652},
                            {"Gray", kColourGrey, false, 1078, 2552},   {"Gray", kColourGrey, true, 1078, 2552},
                            {"Lineart", kColourBlackWhite, false, 62, 320}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.bottomUp ? " bottom-up" : " top-down"));
    ClearWia();
    std::string ref = ReferencePage(c.mode);
    ASSERT_FALSE(ref.empty());
    std::string json = std::string(R"({"type": 1, "bottomUp": )") + (c.bottomUp ? "true" : "false") +
                       R"(, "root": {"3074": 8500, "3075": 11000}})";
    WriteDevice("flat", json, {{"page.pnm", ref}});
    // Declared outside the inner block so that it outlives the control; the streams are examined
    // once the control is gone.
    RecordingCaller caller;
    {
      CWiaScanControl control;
      Open(control, Letter(c.colour));
      ASSERT_EQ(S_OK, control.GetImages(&caller, false));
    }
    ASSERT_EQ(1u, caller.streams.size());
    EXPECT_EQ(1, caller.pagesDone);
    EXPECT_EQ(0u, caller.streams[0]->refs.load()) << "the stream is released";
    std::string bytes = caller.streams[0]->Bytes();
    ASSERT_GE(bytes.size(), 54u);
    FileHead bf = FileHeader(bytes);
    BITMAPINFOHEADER bi = InfoHeader(bytes);
    EXPECT_EQ(0x4D42, bf.bfType);
    EXPECT_EQ(c.offBits, bf.bfOffBits);
    // For colour this is 54 + 7652 x 3300 = 25251654, and the next check holds the stream to
    // exactly that length, with nothing missing or left over.
    EXPECT_EQ(c.offBits + static_cast<DWORD>(c.stride) * 3300, bf.bfSize);
    EXPECT_EQ(bytes.size(), bf.bfSize);
    // A negative height marks rows stored from the top down. The sign has to follow the device's
    // own order, or the picture would appear upside down.
    EXPECT_EQ(c.bottomUp ? 3300 : -3300, bi.biHeight);
    EXPECT_EQ(2550, bi.biWidth);
    EXPECT_EQ(static_cast<DWORD>(c.stride) * 3300, bi.biSizeImage);
    std::string page = WriteTemp(std::string("page-") + c.mode + (c.bottomUp ? "-bu" : "-td") + ".bmp", bytes);
    // Correct headers do not prove correct pixels, so the page itself is compared with the
    // reference.
    EXPECT_EQ("0", CompareAe(ref, page, 2550, 3300));
  }
}

// Checks the requested buffer size for different item properties, and that cutting the data
// elsewhere does not change the file. Neither 65536 nor 50000 is a multiple of the 7652-byte row,
// so bands end in the middle of rows.
TEST_F(WiaTransfer, BufferSizeFollowsTheItemAndBandsNeedNotBeWholeRows) {
  std::string ref = ReferencePage("Color");
  ASSERT_FALSE(ref.empty());
  struct Case {
    const char* item;
    bool preview;
    const char* band;
    const char* buffer;
  } cases[] = {
      {R"({})", false, "", "\"buffer\":65536"},
      {R"({"4118": 1048576, "4116": 4194304})", true, "", "\"buffer\":209715"},
      {R"({"4118": 1048576, "4116": 200000})", true, "", "\"buffer\":16384"},
      {R"({})", false, R"(, "band": 50000)", "\"band\":50000"},
  };
  std::string whole;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.item) + c.band);
    ClearWia();
    WriteDevice("flat", std::string(R"({"type": 1, "root": {"3074": 8500, "3075": 11000}, "item": )") + c.item + c.band + "}",
                {{"page.pnm", ref}});
    RecordingCaller caller;
    {
      CWiaScanControl control;
      Open(control, Letter());
      ASSERT_EQ(S_OK, control.GetImages(&caller, c.preview));
    }
    auto transfers = LogLines("\"op\":\"transfer\"");
    ASSERT_EQ(1u, transfers.size());
    EXPECT_THAT(transfers[0], HasSubstr(c.buffer));
    ASSERT_EQ(1u, caller.streams.size());
    EXPECT_EQ(1, caller.streams[0]->setSizeCalls) << "sized once, up front";
    // 54 + 25251600 = 25251654 bytes, known from the transfer's header before the first band
    // arrives. One resize up front avoids growing the stream band by band.
    EXPECT_EQ(14u + 40u + 7652u * 3300u, caller.streams[0]->firstSize) << "14 + lBufferSize";
    if (!c.preview) {
      std::string bytes = caller.streams[0]->Bytes();
      // The first full scan, with the 65536 buffer, becomes the yardstick for the later one with
      // 50000-byte bands. Previews are left out of the comparison.
      if (whole.empty()) whole = bytes;
      EXPECT_TRUE(bytes == whole) << "the same file whatever the bands";
    }
  }
}

// Three sheets arrive in a single transfer, yet each needs a stream of its own. With a jam the
// transfer itself still logs success, so the paper jam code must come from the control and not
// from the transfer's result. The sheets already delivered stay complete.
TEST_F(WiaTransfer, FeederSheetsEachGetAStreamAndAJamTurnsSuccessIntoPaperJam) {
  std::string ref = ReferencePage("Gray");
  ASSERT_FALSE(ref.empty());
  for (bool jam : {false, true}) {
    SCOPED_TRACE(jam ? "jam" : "no jam");
    ClearWia();
    WriteDevice("adf",
                std::string(R"({"type": 1, "jam": )") + (jam ? "true" : "false") +
                    R"(, "root": {"3076": 8500, "3077": 11000, "3086": 1, "3087": 1, "3088": {"value": 1, "flag": [1, 2, 4]}}})",
                {{"1.pgm", ref}, {"2.pgm", ref}, {"3.pgm", ref}});
    RecordingCaller caller;
    CWiaScanControl control;
    Open(control, Letter(kColourGrey, kSourceFeeder));
    EXPECT_EQ(jam ? WIA_ERROR_PAPER_JAM : S_OK, control.GetImages(&caller, false));
    ASSERT_EQ(3u, caller.streams.size());
    EXPECT_EQ(3, caller.pagesDone);
    for (auto* s : caller.streams) {
      std::string bytes = s->Bytes();
      ASSERT_GE(bytes.size(), 54u);
      // 1078 + 2552 x 3300 = 8422678 bytes for each sheet.
      EXPECT_EQ(1078u + 2552u * 3300u, FileHeader(bytes).bfSize);
    }
    auto transfers = LogLines("\"op\":\"transfer\"");
    ASSERT_EQ(1u, transfers.size());
    EXPECT_THAT(transfers[0], HasSubstr("\"pages\":3"));
    EXPECT_THAT(transfers[0], HasSubstr("\"result\":\"0x00000000\""));
  }
}

// A cancelled scan returns S_FALSE, which SUCCEEDED would accept, so callers must compare with
// S_OK to notice it.
TEST_F(WiaTransfer, CancelHalfWayReleasesTheStreamWithoutTheFinalHeader) {
  std::string ref = ReferencePage("Color");
  ASSERT_FALSE(ref.empty());
  WriteDevice("flat", R"({"type": 1, "root": {"3074": 8500, "3075": 11000}})", {{"page.pnm", ref}});
  RecordingCaller caller;
  caller.cancelAt = 50;
  CWiaScanControl control;
  Open(control, Letter());
  EXPECT_EQ(S_FALSE, control.GetImages(&caller, false));
  ASSERT_EQ(1u, caller.streams.size());
  // The control is still alive here, so the reference must have been dropped by the transfer and
  // not by the control's destructor.
  EXPECT_EQ(0u, caller.streams[0]->refs.load()) << "released by the transfer";
  EXPECT_FALSE(caller.streams[0]->committed);
  EXPECT_EQ(0, caller.pagesDone);
  std::string bytes = caller.streams[0]->Bytes();
  // 0x4D42 is the "BM" mark that opens a BMP file. Its absence keeps half a page from passing for
  // a whole one.
  EXPECT_NE(0x4D42, FileHeader(bytes).bfType) << "no final header";
  auto transfers = LogLines("\"op\":\"transfer\"");
  ASSERT_EQ(1u, transfers.size());
  EXPECT_THAT(transfers[0], HasSubstr("\"result\":\"0x00000001\""));
}

// The requested PNG is tried first and refused with 0x80070057, which is E_INVALIDARG. The control
// then writes MEMORYBMP and the scan succeeds. The stored format is GUID_NULL afterwards, so the
// refused choice does not linger.
TEST_F(WiaTransfer, RefusedFormatFallsBackToThePreferredOneAndIsForgotten) {
  std::string ref = ReferencePage("Color");
  ASSERT_FALSE(ref.empty());
  WriteDevice("flat", R"({"type": 1, "formats": ["MEMORYBMP", "BMP", "PNG"], "refuse": ["PNG"], "root": {"3074": 8500, "3075": 11000}})",
              {{"page.pnm", ref}});
  RecordingCaller caller;
  CWiaScanControl control;
  Open(control, Letter());
  control.SetImageFormat(WiaImgFmt_PNG);
  EXPECT_EQ(S_OK, control.GetImages(&caller, false));
  EXPECT_EQ(GUID_NULL, control.GetImageFormat());
  auto writes = LogLines("\"prop\":4106");
  ASSERT_EQ(2u, writes.size());
  EXPECT_THAT(writes[0], HasSubstr("\"PNG\""));
  EXPECT_THAT(writes[0], HasSubstr("0x80070057"));
  EXPECT_THAT(writes[1], HasSubstr("\"MEMORYBMP\""));
  EXPECT_EQ(1, caller.pagesDone);
}

TEST_F(WiaTransfer, BmpFormatIsStoredAsDelivered) {
  // A BMP page of our own is sent byte for byte.
  std::string ref = ReferencePage("Color");
  ASSERT_FALSE(ref.empty());
  std::string made = ref + ".bmp";
  // The crop is far smaller than the 2550 x 3300 page asked for, so a rebuilt header would show up
  // as a difference. +repage drops the offset left by the crop, and BMP3 selects the version 3 BMP
  // layout.
  ASSERT_EQ(0, zu::testing::RunTool("/usr/bin/convert", {ref, "-crop", "300x200+0+0", "+repage", "BMP3:" + made}).exit);
  WriteDevice("flat", R"({"type": 1, "preferred": "BMP", "root": {"3074": 8500, "3075": 11000}})", {{"page.bmp", made}});
  RecordingCaller caller;
  CWiaScanControl control;
  Open(control, Letter());
  EXPECT_EQ(S_OK, control.GetImages(&caller, false));
  ASSERT_EQ(1u, caller.streams.size());
  EXPECT_TRUE(caller.streams[0]->Bytes() == zu::testing::ReadWholeFile(made));
}

// Only one control can hold the device. The refused one has no current item, so its GetImages
// fails instead of scanning through the other's device; Uninitialize on the first frees it for the
// second.
TEST_F(WiaTransfer, SecondControlIsBusyWhileADeviceIsOpen) {
  WriteDevice("flat", kFlatbed);
  CWiaScanControl first, second;
  ASSERT_EQ(S_OK, first.Initialize());
  ASSERT_EQ(S_OK, second.Initialize());
  ASSERT_EQ(S_OK, first.SetCurrentDevice(0));
  EXPECT_EQ(WIA_ERROR_BUSY, second.SetCurrentDevice(0));
  RecordingCaller caller;
  EXPECT_EQ(E_NOINTERFACE, second.GetImages(&caller, false)) << "nothing of the first control's device";
  first.Uninitialize();
  EXPECT_EQ(S_OK, second.SetCurrentDevice(0));
}

// The callback fed by hand.
class DataCallback : public ::testing::Test {
 protected:
  void SetUp() override {
    // The callback keeps working with the caller member, which lives until after TearDown. The
    // fixture holds one reference for the whole test.
    callback = new CWiaDataCallback(&caller, false);
    callback->AddRef();
  }
  void TearDown() override { callback->Release(); }
  // Announces a transfer of size bytes. It must come before the first Band, because the stream is
  // obtained in answer to it.
  HRESULT Header(LONG size = 1000, const GUID& format = WiaImgFmt_MEMORYBMP) {
    WIA_DATA_CALLBACK_HEADER h{sizeof h, format, size, 1};
    return callback->BandedDataCallback(IT_MSG_DATA_HEADER, 0, 0, 0, sizeof h, 0, sizeof h,
                                        reinterpret_cast<BYTE*>(&h));
  }
  HRESULT Band(LONG percent, LONG offset, LONG length, BYTE* buffer) {
    return callback->BandedDataCallback(IT_MSG_DATA, 0, percent, offset, length, 0, length, buffer);
  }
  RecordingCaller caller;
  CWiaDataCallback* callback = nullptr;
};

std::vector<BYTE> InfoBand(LONG width, LONG height, WORD bits, DWORD colours, DWORD biSize = 40) {
  // A palette claim is capped at 256 entries, so a count of 2^30 costs only 1024 bytes here while
  // the header still states it. The extra 64 bytes hold the pixels of the usual 10 x 2 page at 24
  // bits: 2 rows of 32 bytes.
  std::vector<BYTE> band(40 + 4 * std::min<DWORD>(colours, 256) + 64);
  BITMAPINFOHEADER bi{};
  bi.biSize = biSize;
  bi.biWidth = width;
  bi.biHeight = height;
  bi.biPlanes = 1;
  bi.biBitCount = bits;
  bi.biClrUsed = colours;
  std::memcpy(band.data(), &bi, sizeof bi);
  return band;
}

// Each case is sent to a memory bitmap transfer and to a BMP file transfer. Bad offsets, lengths
// and pointers fail in both, while bad bitmap headers fail only where the header is parsed. One
// callback takes all cases in turn, so a refusal must not spoil the next call.
TEST_F(DataCallback, HostileBandsFailWithoutTouchingMemory) {
  std::vector<BYTE> good = InfoBand(10, -2, 24, 0);
  struct Case {
    const char* name;
    LONG offset, length;
    std::vector<BYTE> buffer;
    bool null;
    HRESULT memoryBitmap;
    HRESULT file;  // other formats are stored as delivered: the header is not theirs to check
  } cases[] = {
      {"negative length", 0, -1, good, false, E_INVALIDARG, E_INVALIDARG},
      {"negative offset", -5, 40, good, false, E_INVALIDARG, E_INVALIDARG},
      {"null buffer", 0, 40, good, true, E_INVALIDARG, E_INVALIDARG},
      {"offset near 2^31", 0x7FFFFFF0, 40, good, false, E_OUTOFMEMORY, E_OUTOFMEMORY},
      {"biSize 12", 0, 40, InfoBand(10, -2, 24, 0, 12), false, E_FAIL, S_OK},
      {"short header", 0, 20, good, false, E_FAIL, S_OK},
      {"width 0", 0, 40, InfoBand(0, -2, 24, 0), false, E_INVALIDARG, S_OK},
      {"negative width", 0, 40, InfoBand(-10, -2, 24, 0), false, E_INVALIDARG, S_OK},
      {"biClrUsed 2^30", 0, 40, InfoBand(10, -2, 8, 1u << 30), false, E_INVALIDARG, S_OK},
      {"rows past 32 bits", 0, 40, InfoBand(0x40000000, -4, 32, 0), false, E_INVALIDARG, S_OK},
  };
  for (bool memoryBitmap : {true, false}) {
    RecordingCaller fresh;
    auto* cb = new CWiaDataCallback(&fresh, false);
    cb->AddRef();
    WIA_DATA_CALLBACK_HEADER h{sizeof h, memoryBitmap ? WiaImgFmt_MEMORYBMP : WiaImgFmt_BMP, 1000, 1};
    ASSERT_EQ(S_OK, cb->BandedDataCallback(IT_MSG_DATA_HEADER, 0, 0, 0, sizeof h, 0, sizeof h,
                                           reinterpret_cast<BYTE*>(&h)));
    for (auto& c : cases) {
      EXPECT_EQ(memoryBitmap ? c.memoryBitmap : c.file,
                cb->BandedDataCallback(IT_MSG_DATA, 0, 10, c.offset, c.length, 0, c.length,
                                       c.null ? nullptr : c.buffer.data()))
          << c.name << (memoryBitmap ? " (memory bitmap)" : " (file)");
    }
    cb->Release();
  }
}

TEST_F(DataCallback, BandWithoutStreamAndHeaderWithoutStreamAreRefused) {
  BYTE byte = 0;
  // No header has been sent yet, so there is no stream to write to.
  EXPECT_EQ(E_INVALIDARG, Band(0, 0, 1, &byte));
  caller.giveNoStream = true;
  EXPECT_EQ(E_INVALIDARG, Header());
  EXPECT_EQ(E_INVALIDARG, callback->BandedDataCallback(IT_MSG_DATA_HEADER, 0, 0, 0, 0, 0, 0, nullptr));
  WIA_DATA_CALLBACK_HEADER negative{sizeof negative, WiaImgFmt_MEMORYBMP, -1, 1};
  EXPECT_EQ(E_INVALIDARG, callback->BandedDataCallback(IT_MSG_DATA_HEADER, 0, 0, 0, 28, 0, 28,
                                                       reinterpret_cast<BYTE*>(&negative)));
}

// The last progress seen is 0 percent, so the page is not counted, yet its stream is still
// committed. This differs from a cancelled scan, where the stream stays uncommitted.
TEST_F(DataCallback, TerminationAtZeroPercentReportsNoPage) {
  ASSERT_EQ(S_OK, Header());
  std::vector<BYTE> band = InfoBand(10, -2, 24, 0);
  ASSERT_EQ(S_OK, Band(0, 0, static_cast<LONG>(band.size()), band.data()));
  EXPECT_EQ(S_OK, callback->BandedDataCallback(IT_MSG_TERMINATION, 0, 0, 0, 0, 0, 0, nullptr));
  EXPECT_EQ(0, caller.pagesDone);
  ASSERT_EQ(1u, caller.streams.size());
  EXPECT_TRUE(caller.streams[0]->committed);
}

TEST_F(DataCallback, QueryInterfaceAnswersOnlyItsInterfaces) {
  void* p = nullptr;
  EXPECT_EQ(E_POINTER, callback->QueryInterface(IID_IWiaDataCallback, nullptr));
  EXPECT_EQ(E_NOINTERFACE, callback->QueryInterface(IID_IStream, &p));
  EXPECT_EQ(nullptr, p);
  ASSERT_EQ(S_OK, callback->QueryInterface(IID_IWiaDataCallback, &p));
  // A successful query adds a reference, which must be given back for the fixture's Release to
  // balance.
  static_cast<IUnknown*>(p)->Release();
}

}  // namespace
