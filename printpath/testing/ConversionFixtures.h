#pragma once
// Fixtures of the page conversion's tests: captured-style page bitmaps (24 bits, top row first under a positive
// height), a job folder with its page store, the queue's settings in a fake spooler and a product configuration,
// and file steps that record their calls and fail on request.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "devicemanager/devicemanagerlib/DeviceManagerLib.h"
#include "devicemanager/devicemanagerlib/DeviceManagerTesting.h"
#include "platform/setupapi/DevTreeFixture.h"
#include "devicemanager/testing/FakeSpooler.h"
#include "foundation/utils/SxSConfig.h"
#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"
#include "platform/file/Profile.h"
#include "platform/testing/TestRoot.h"
#include "printpath/faxmanager/FaxImagePipe.h"
#include "printpath/faxmanager/FaxPageConverter.h"
#include "printpath/faxmanager/PageFileSteps.h"
#include "printpath/faxmanager/PageStages.h"

namespace ZuFaxTest {

using Bytes = std::vector<uint8_t>;

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void Put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t Get32(const Bytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}

// The 54-byte header of a 24-bit bitmap whose header fields may lie about the file.
inline Bytes BmpHeader(int32_t width, int32_t height, uint16_t bits, uint32_t cbPixels) {
  Bytes b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, 54 + cbPixels);
  Put32(b, 10, 54);
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<uint32_t>(width));
  Put32(b, 22, static_cast<uint32_t>(height));
  Put16(b, 26, 1);
  Put16(b, 28, bits);
  Put32(b, 34, cbPixels);
  Put32(b, 38, 7874);  // 200 dpi
  Put32(b, 42, 7874);
  return b;
}

// A white page with a black bar across its top eighth and a black block in its middle: both survive every
// scale, dither and threshold, so that a page file's content can be told from an empty page.
inline Bytes PageBmp(int32_t width, int32_t height) {
  const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  Bytes b = BmpHeader(width, height, 24, stride * static_cast<uint32_t>(height));
  b.resize(54 + size_t{stride} * height, 0xFF);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = b.data() + 54 + size_t{stride} * y;  // file order: the top row first
    const bool bar = y < height / 8;
    const bool block = y >= height / 2 && y < height / 2 + height / 10;
    for (int32_t x = 0; x < width; ++x) {
      if (bar || (block && x >= width / 3 && x < 2 * width / 3)) std::memset(row + 3 * x, 0, 3);
    }
  }
  return b;
}

struct BmpSize {
  int32_t width = 0, height = 0;
  uint16_t bits = 0;
};
inline BmpSize SizeOfBmp(const std::string& path) {
  const Bytes b = ReadBytes(path);
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return {};
  return {static_cast<int32_t>(Get32(b, 18)), static_cast<int32_t>(Get32(b, 22)),
          static_cast<uint16_t>(b[28] | (b[29] << 8))};
}

// Nearest-neighbour scaling of a 24-bit, 54-byte-header bitmap (the tests' stand-in for the GDI+ scaler, so that
// they depend on the conversion's order of steps only). False for anything else.
inline bool ScaleBmp(const Bytes& in, Bytes& out, uint32_t width, uint32_t height) {
  if (in.size() < 54 || in[0] != 'B' || in[1] != 'M' || in[28] != 24 || Get32(in, 10) != 54) return false;
  const int32_t w = static_cast<int32_t>(Get32(in, 18)), h = static_cast<int32_t>(Get32(in, 22));
  if (w <= 0 || h <= 0 || w > 20000 || h > 20000) return false;
  if (width == 0xFFFFFFFF) width = static_cast<uint32_t>(w);
  if (height == 0xFFFFFFFF) height = static_cast<uint32_t>(h);
  const uint32_t sIn = (static_cast<uint32_t>(w) * 3 + 3) & ~3u, sOut = (width * 3 + 3) & ~3u;
  if (in.size() < 54 + size_t{sIn} * h) return false;
  out = BmpHeader(static_cast<int32_t>(width), static_cast<int32_t>(height), 24, sOut * height);
  out.resize(54 + size_t{sOut} * height, 0);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* src = in.data() + 54 + size_t{sIn} * (uint64_t{y} * h / height);
    uint8_t* dst = out.data() + 54 + size_t{sOut} * y;
    for (uint32_t x = 0; x < width; ++x) std::memcpy(dst + 3 * x, src + 3 * (uint64_t{x} * w / width), 3);
  }
  return true;
}

inline bool ScaleBmp(ZuFax::CPageImage& source, ZuFax::CPageImage& destination, uint32_t width, uint32_t height) {
  Bytes out;
  if (!ScaleBmp(Bytes(source.Data(), source.Data() + source.Size()), out, width, height) ||
      !destination.Allocate(out.size()))
    return false;
  std::memcpy(destination.Data(), out.data(), out.size());
  return true;
}

// The real steps (or the stand-in scaler), with a record of the calls and failures on request.
class CTestSteps : public ZuFax::IPageFileSteps {
 public:
  explicit CTestSteps(bool bRealScaler = false) : m_pReal(ZuFax::MakePageFileSteps()), m_bRealScaler(bRealScaler) {}

  HRESULT PerformRotation(DWORD nPageKind, const std::u16string& wsPath) override {
    m_calls.push_back("rotate");
    return m_pReal->PerformRotation(nPageKind, wsPath);
  }
  HRESULT AdjustTheBmpRasterPage(DWORD nPageKind, const std::u16string& wsSource, ZuFax::CPageImage& target,
                                 DWORD& nHeight, DWORD& nWidth) override {
    m_calls.push_back("adjust");
    return m_pReal->AdjustTheBmpRasterPage(nPageKind, wsSource, target, nHeight, nWidth);
  }
  bool ResizeImageToBmp(ZuFax::CPageImage& source, ZuFax::CPageImage& destination, DWORD nWidth,
                        DWORD nHeight) override {
    const bool bWidthPass = nHeight == 0xFFFFFFFF;
    m_calls.push_back(bWidthPass ? "width pass" : "height pass");
    if (bWidthPass ? bFailWidthPass : bFailHeightPass) return false;
    if (m_bRealScaler) return m_pReal->ResizeImageToBmp(source, destination, nWidth, nHeight);
    return ScaleBmp(source, destination, nWidth, nHeight);
  }
  // Streamed only when asked for, so that the other tests see every step; the source cut short on request.
  bool OpenStageOnePage(const std::u16string& wsSource, DWORD nWidth, DWORD nHeight,
                        ZuFax::CPageImage& target) override {
    if (!bStreamStageOne) return false;
    m_calls.push_back("stream");
    if (!m_pReal->OpenStageOnePage(wsSource, nWidth, nHeight, target)) return false;
    if (bCutSourceWhenStreamed) std::filesystem::resize_file(zu::ToLinuxPath(wsSource), 1000);
    return true;
  }
  HRESULT DitherToBilevelBmp(const std::u16string& wsInput, std::u16string& wsOutput) override {
    m_calls.push_back("dither");
    return m_pReal->DitherToBilevelBmp(wsInput, wsOutput);
  }
  HRESULT RemovePBMHeader(const std::u16string& wsSource, std::u16string& wsTarget, DWORD nHeight,
                          DWORD nWidth) override {
    m_calls.push_back("remove header");
    if (bFailRemoveHeader) return ZuFax::ZU_E_FAX_FAILURE;
    return m_pReal->RemovePBMHeader(wsSource, wsTarget, nHeight, nWidth);
  }
  bool EncodeRawFileToT6(const std::u16string& wsInput, const std::u16string& wsOutput, DWORD nWidth,
                         DWORD nHeight) override {
    m_calls.push_back("t6");
    if (bFailT6) return false;
    return m_pReal->EncodeRawFileToT6(wsInput, wsOutput, nWidth, nHeight);
  }

  std::vector<std::string> m_calls;
  bool bFailWidthPass = false, bFailHeightPass = false, bFailRemoveHeader = false, bFailT6 = false;
  bool bStreamStageOne = false, bCutSourceWhenStreamed = false;

 private:
  std::unique_ptr<ZuFax::IPageFileSteps> m_pReal;
  bool m_bRealScaler;
};

// The queue the tests convert for: its printer data in a fake spooler, its device node in the stand-in's tree,
// the product configuration's device group in a config.ini of its own.
constexpr const char16_t* kQueue = u"Corvo Fax";
constexpr const char16_t* kNode = u"USBPRINT\\CorvoFax\\7&1&0&USB001";


class ConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZuDeviceManager::testing::ResetLibrary();
    ZuUtils::CSxSConfig::ResetForTesting();
    m_folder = zu::testing::MakeTempDir("job");
  }
  void TearDown() override {
    ZuDeviceManager::testing::ResetLibrary();
    ZuUtils::CSxSConfig::ResetForTesting();
  }

  // An empty group writes no DeviceGroup line; a null keep setting writes no value.
  void SetUpQueue(bool bTonerra = false, const std::u16string& wsGroup = u"",
                  const char16_t* pszKeepParameter = nullptr, const char16_t* pszKeepPrinterData = nullptr) {
    m_spooler.Add(kQueue);
    m_spooler.SetText(kQueue, u"PnPData", u"DeviceInstanceId", kNode);
    m_spooler.SetText(kQueue, u"PrinterDriverData", u"DeviceType", bTonerra ? u"Tonerra" : u"Inkora");
    if (pszKeepPrinterData)
      m_spooler.SetText(kQueue, u"PrinterDriverData", u"KeepJobFiles", pszKeepPrinterData);
    zu::devtree::RemoveNode(kNode);
    if (pszKeepParameter) {
      ASSERT_EQ(0u, zu::devtree::SetDeviceParameter(kNode, u"KeepJobFiles", pszKeepParameter));
    }
    const std::u16string product = zu::ToWindowsPath(zu::testing::MakeTempDir("product"));
    const std::u16string config = product + u"\\config.ini";
    ASSERT_TRUE(WritePrivateProfileStringW(u"DeviceInfo", u"ModelName", u"Corvo Test", config.c_str()));
    if (!wsGroup.empty()) {
      ASSERT_TRUE(WritePrivateProfileStringW(u"DeviceInfo", u"DeviceGroup", wsGroup.c_str(), config.c_str()));
    }
    ZuUtils::CSxSConfig::ResetForTesting();
    ZuUtils::CSxSConfig::SetProductFolder(product);
  }

  // A page record as the job controller leaves it, its bitmap written into the job folder.
  ZuFax::CCorvoAiOPageInfo Page(const std::u16string& wsPipe, DWORD nResolution, DWORD nMedia, int32_t width,
                                int32_t height, DWORD nPageNumber = 1, DWORD nKind = ZuFax::kDocumentPage) {
    ZuFax::CCorvoAiOPageInfo page;
    const bool bColour = wsPipe == ZuFax::kPipeQdColor;
    page.m_strPipeType = wsPipe;
    page.m_strStage2Ext = bColour ? u".jpg" : u".pcx";
    page.m_strStage3Ext = bColour ? u".jpg" : ZuFax::IsLaserPipe(wsPipe) ? u".pbm" : u".mh";
    page.m_nResolution = nResolution;
    page.m_nMediaSize = nMedia;
    page.m_nContrast = 50;
    page.m_nJpegQuality = 5170;
    page.m_nPageNumber = nPageNumber;
    page.m_nPageKind = nKind;
    const std::string number = std::to_string(++m_nPages);
    const std::string name = "CL2PG" + std::string(3 - number.size(), '0') + number + ".bmp";
    WriteBytes(m_folder + "/" + name, PageBmp(width, height));
    page.m_strFileName = zu::ToWindowsPath(m_folder + "/" + name);
    return page;
  }

  std::set<std::string> FolderFiles() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(m_folder)) names.insert(e.path().filename().string());
    return names;
  }

  static std::string Linux(const std::u16string& ws) { return zu::ToLinuxPath(ws); }
  static std::string NameOf(const std::u16string& ws) {
    return std::filesystem::path(zu::ToLinuxPath(ws)).filename().string();
  }

  ZuDeviceManagerTest::FakeSpooler m_spooler;
  std::string m_folder;
  int m_nPages = 0;
};

}  // namespace ZuFaxTest
