// The rendering plug-in object: its answers to the driver core, the private DEVMODE and the band capture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/logging/SpoolerProcess.h"
#include "platform/gdi/EngPalette.h"
#include "platform/spooler/Spooler.h"
#include "platform/testing/SpoolTestUtil.h"
#include "printpath/plugin/OemDevMode.h"
#include "printpath/plugin/OemPDev.h"
#include "printpath/plugin/PluginObjects.h"

namespace {

// Shared by the whole test program, so a test must reset it before the step it measures.
int g_destroyed = 0;

// Deletion through a CCorvoFax pointer still reaches this destructor because the base's is
// virtual, so the count also sees controllers that the plug-in deletes.
class CountedFax : public ZuFax::CCorvoFax {
 public:
  ~CountedFax() override { ++g_destroyed; }
};

// Returns a plug-in with one reference owned by the caller: creation gives 1, QueryInterface makes
// it 2 and the Release of the first pointer brings it back to 1.
IPrintOemUni* NewPlugin() {
  IUnknown* pUnknown = CreateOemUniObject();
  void* pv = nullptr;
  EXPECT_EQ(pUnknown->QueryInterface(IID_IPrintOemUni, &pv), S_OK);
  pUnknown->Release();
  return static_cast<IPrintOemUni*>(pv);
}

// Gives each test a fresh plug-in and releases its last reference afterwards.
class OemUniTest : public ::testing::Test {
 protected:
  void SetUp() override { plugin = NewPlugin(); }
  void TearDown() override { plugin->Release(); }

  // A device whose PDEV carries a controller.
  POEMPDEV Enable(DEVOBJ& devobj, DEVINFO* pDevInfo = nullptr) {
    // The string ends with this function, so a name read from the PDEV later has to be the
    // plug-in's own copy.
    std::u16string name = u"Fax";
    PDEVOEM pdev = nullptr;
    devobj.dwSize = sizeof devobj;
    EXPECT_EQ(plugin->EnablePDEV(&devobj, name.data(), 0, nullptr, 0, nullptr, 0, pDevInfo, nullptr, &pdev), S_OK);
    // The plug-in only returns the block; storing it in the DEVOBJ is the caller's part, and later
    // calls get the block through it.
    devobj.pdevOEM = pdev;
    return static_cast<POEMPDEV>(pdev);
  }

  IPrintOemUni* plugin = nullptr;
};

TEST_F(OemUniTest, GetInfoAnswersEachMode) {
  // The first four fields describe the call, the last four what it must leave behind. 0xDEADBEEF
  // as lastError means the call must not touch it: the mode 4 row fails, yet reports 8 bytes
  // needed and leaves the last error alone.
  struct Case {
    DWORD mode;
    DWORD cbBuffer;
    bool buffer;
    bool needed;
    HRESULT hr;
    DWORD cbNeeded;
    DWORD value;
    DWORD lastError;
  } cases[] = {
      {1, 4, true, true, S_OK, 4, 0x5A514B52, 0xDEADBEEF},
      {3, 8, true, true, S_OK, 4, 1, 0xDEADBEEF},
      {4, 8, true, true, E_FAIL, 8, 0, 0xDEADBEEF},
      {1, 3, true, true, E_FAIL, 4, 0, ERROR_INSUFFICIENT_BUFFER},
      {3, 4, false, true, E_FAIL, 4, 0, ERROR_INSUFFICIENT_BUFFER},
      {2, 4, true, true, E_FAIL, 0, 0, ERROR_INVALID_PARAMETER},
      {9, 4, true, true, E_FAIL, 0, 0, ERROR_INVALID_PARAMETER},
      {1, 4, true, false, E_FAIL, 0, 0, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    // Both start at 0, so a failing row that expects 0 catches a stray write.
    DWORD buffer = 0;
    DWORD cbNeeded = 0;
    SetLastError(0xDEADBEEF);
    EXPECT_EQ(plugin->GetInfo(c.mode, c.buffer ? &buffer : nullptr, c.cbBuffer, c.needed ? &cbNeeded : nullptr), c.hr)
        << "mode " << c.mode;
    EXPECT_EQ(cbNeeded, c.cbNeeded) << "mode " << c.mode;
    EXPECT_EQ(buffer, c.value) << "mode " << c.mode;
    EXPECT_EQ(GetLastError(), c.lastError) << "mode " << c.mode;
  }
}

TEST_F(OemUniTest, GetImplementedMethodAnswersTheListOnly) {
  for (const char* name : {"DisableDriver", "ImageProcessing", "TTYGetInfo", "DevMode", "CommandCallback"}) {
    // The parameter is a non-const PSTR, so the literal is copied into a writable string.
    std::string n = name;
    EXPECT_EQ(plugin->GetImplementedMethod(n.data()), S_OK) << name;
  }
  // Near misses: other case, one character too many, a prefix and the empty name.
  // PublishDriverInterface exists as a method but is not on the list.
  for (const char* name : {"imageprocessing", "PublishDriverInterface", "ImageProcessing2", "Image", ""}) {
    std::string n = name;
    EXPECT_EQ(plugin->GetImplementedMethod(n.data()), S_FALSE) << name;
  }
  EXPECT_EQ(plugin->GetImplementedMethod(nullptr), S_FALSE);
}

// Exposes the block's memory as it lies, so size, field order and byte order are compared in one
// go.
std::vector<BYTE> Bytes(const OEMDEV& block) {
  const auto* p = reinterpret_cast<const BYTE*>(&block);
  return {p, p + sizeof block};
}

TEST_F(OemUniTest, DevModeMergesOurBlockAndReplacesAForeignOne) {
  // Four little-endian DWORDs: size 16, signature 0x5A514B52, version 1 and quality index 1.
  const std::vector<BYTE> kDefault = {0x10, 0, 0, 0, 0x52, 0x4B, 0x51, 0x5A, 1, 0, 0, 0, 1, 0, 0, 0};
  OEMDEV fresh{};
  OEMDMPARAM param{};
  param.pOEMDMOut = &fresh;
  ASSERT_EQ(plugin->DevMode(OEMDM_DEFAULT, &param), S_OK);
  EXPECT_EQ(Bytes(fresh), kDefault);

  struct Case {
    OEMDEV in;
    DWORD quality;  // after the merge
  } cases[] = {
      {{{16, OEM_SIGNATURE, 1}, 1}, 1},                     // a new block
      {{{16, 0x11223344, 7}, 3}, 1},                        // a foreign block
      {{{16, OEM_SIGNATURE, 1}, 7}, 1},                     // above 3
      {{{16, OEM_SIGNATURE, 1}, 2}, 2},
      {{{16, OEM_SIGNATURE, 1}, 0xFFFFFFFF}, 0xFFFFFFFF},  // negative: kept
      {{{12, OEM_SIGNATURE, 1}, 3}, 1},                     // shorter block: its quality does not come along
      {{{0x7FFFFFFF, OEM_SIGNATURE, 1}, 2}, 2},             // a size claiming more copies one block only
  };
  for (const Case& c : cases) {
    OEMDEV in = c.in;
    OEMDEV out{};
    param.pOEMDMIn = &in;
    param.pOEMDMOut = &out;
    // The default goes into out first because merge builds on it: for a rejected quality such as 7
    // the default 1 stays, while 2 replaces it. 0xFFFFFFFF read as signed is -1, which is not
    // above 3, and passes.
    ASSERT_EQ(plugin->DevMode(OEMDM_DEFAULT, &param), S_OK);
    ASSERT_EQ(plugin->DevMode(OEMDM_MERGE, &param), S_OK);
    // The header comes out as ours whatever the input claimed, even a version of 7 or a size of
    // 0x7FFFFFFF.
    EXPECT_EQ(out.dmOEMExtra.dwSize, 16u);
    EXPECT_EQ(out.dmOEMExtra.dwSignature, OEM_SIGNATURE);
    EXPECT_EQ(out.dmOEMExtra.dwVersion, 1u);
    EXPECT_EQ(out.dwQualityIndex, c.quality) << "in quality " << c.in.dwQualityIndex;
  }
  // Convert carries the index across without the validity check.
  OEMDEV in{{16, OEM_SIGNATURE, 1}, 7};
  // Starts at 1, so a 7 afterwards can only come from the input block.
  OEMDEV out{{16, OEM_SIGNATURE, 1}, 1};
  param.pOEMDMIn = &in;
  param.pOEMDMOut = &out;
  ASSERT_EQ(plugin->DevMode(OEMDM_CONVERT, &param), S_OK);
  EXPECT_EQ(out.dwQualityIndex, 7u);

  // Cleared first, so the 16 must have been written by the size call.
  param.cbBufSize = 0;
  ASSERT_EQ(plugin->DevMode(OEMDM_SIZE, &param), S_OK);
  EXPECT_EQ(param.cbBufSize, 16u);
  // Neither 0 nor 5 is accepted as a mode. The last error is cleared before each call so that an
  // older value cannot satisfy the check.
  for (DWORD mode : {0u, 5u}) {
    SetLastError(0);
    EXPECT_EQ(plugin->DevMode(mode, &param), E_FAIL);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  SetLastError(0);
  EXPECT_EQ(plugin->DevMode(OEMDM_MERGE, nullptr), E_FAIL);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Missing blocks: S_OK, nothing touched.
  param.pOEMDMIn = nullptr;
  param.pOEMDMOut = nullptr;
  EXPECT_EQ(plugin->DevMode(OEMDM_MERGE, &param), S_OK);
}

TEST_F(OemUniTest, TheSlotsWithoutBehaviourAnswerAsListed) {
  // Starts at 5 so the check sees CommandCallback write its 0.
  INT result = 5;
  EXPECT_EQ(plugin->CommandCallback(nullptr, 1, 0, nullptr, &result), S_OK);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(plugin->FilterGraphics(nullptr, nullptr, 0), S_OK);
  EXPECT_EQ(plugin->DriverDMS(nullptr, nullptr, 0, nullptr), E_NOTIMPL);
  EXPECT_EQ(plugin->Compression(nullptr, nullptr, nullptr, 0, 0, nullptr), E_NOTIMPL);
  EXPECT_EQ(plugin->HalftonePattern(nullptr, nullptr, 0, 0, 0, 0, nullptr, 0), E_NOTIMPL);
  EXPECT_EQ(plugin->MemoryUsage(nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(plugin->TTYGetInfo(nullptr, 0, nullptr, 0, nullptr), E_NOTIMPL);
  EXPECT_EQ(plugin->DownloadFontHeader(nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(plugin->DownloadCharGlyph(nullptr, nullptr, 0, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(plugin->TTDownloadMethod(nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(plugin->OutputCharStr(nullptr, nullptr, 0, 0, nullptr), E_NOTIMPL);
  EXPECT_EQ(plugin->SendFontCmd(nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(plugin->TextOutAsBitmap(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0),
            E_NOTIMPL);
  DRVENABLEDATA ded{};
  EXPECT_EQ(plugin->EnableDriver(0, 0, &ded), S_OK);
  EXPECT_EQ(ded.iDriverVersion, 0x00010000u);
  EXPECT_EQ(ded.c, 29u);
  // The function indices of the hooks in table order. The comparison goes by position, so it also
  // fails when rows are merely reordered.
  const ULONG kIndices[29] = {12, 13, 19, 18, 20, 23, 14, 15, 16, 17, 31, 33, 32, 24, 35,
                              34, 58, 57, 26, 27, 28, 53, 47, 37, 69, 70, 74, 71, 68};
  for (size_t i = 0; i < 29; ++i) {
    EXPECT_EQ(ded.pdrvfn[i].iFunc, kIndices[i]) << "row " << i;
    EXPECT_NE(ded.pdrvfn[i].pfn, nullptr) << "row " << i;
  }
}

TEST_F(OemUniTest, EnablePDEVTakesTheSpoolerNameBoundedAndABgrPalette) {
  // The printer has to exist in the spooler before OpenPrinterW can give a handle to it.
  zu::spool::testing::AddPrinterNamed(u"Fax");
  DEVOBJ devobj{};
  std::u16string name = u"Fax";
  ASSERT_TRUE(OpenPrinterW(name.data(), &devobj.hPrinter, nullptr));
  DEVINFO devinfo{};
  POEMPDEV pdev = Enable(devobj, &devinfo);
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(std::u16string(pdev->szPrinterName), u"Fax");
  EXPECT_EQ(zu::gdi::EngPaletteMode(devinfo.hpalDefault), PAL_BGR);
  // A fresh PDEV has no controller; tests that need one attach it themselves.
  EXPECT_EQ(pdev->pCorvoFax, nullptr);
  for (PFN pfn : pdev->pfnUnidrv) EXPECT_EQ(pfn, nullptr);  // no driver-core table given
  // The palette handle was returned in DEVINFO, and the test deletes it separately from the PDEV.
  EngDeletePalette(devinfo.hpalDefault);
  plugin->DisablePDEV(&devobj);
  ClosePrinter(devobj.hPrinter);

  // A name longer than the field is cut to 259 characters; no printer handle keeps it.
  std::u16string longName(400, u'x');
  DEVOBJ other{};
  PDEVOEM p = nullptr;
  ASSERT_EQ(plugin->EnablePDEV(&other, longName.data(), 0, nullptr, 0, nullptr, 0, nullptr, nullptr, &p), S_OK);
  other.pdevOEM = p;
  // 259 characters and the terminating zero make 260, so the 400-character name loses its last
  // 141.
  EXPECT_EQ(std::u16string(static_cast<POEMPDEV>(p)->szPrinterName), std::u16string(259, u'x'));
  plugin->DisablePDEV(&other);
  // Without pDevOem the new block could not be handed back, so the call must fail.
  EXPECT_EQ(plugin->EnablePDEV(&other, longName.data(), 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr), E_FAIL);
}

TEST_F(OemUniTest, ResetPDEVHandsTheControllerOverAndEndsTheOneInTheWay) {
  DEVOBJ oldDev{}, newDev{};
  POEMPDEV pOld = Enable(oldDev);
  POEMPDEV pNew = Enable(newDev);
  // Kept in a local to compare pointers later: the same object must arrive, not a copy.
  auto* pMoving = new CountedFax;
  pOld->pCorvoFax = pMoving;
  pNew->pCorvoFax = new CountedFax;
  // Reset right before the call, so the expected 1 counts only the controller that was on the new
  // device.
  g_destroyed = 0;
  EXPECT_EQ(plugin->ResetPDEV(&oldDev, &newDev), S_OK);
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_EQ(pNew->pCorvoFax, pMoving);
  EXPECT_EQ(pOld->pCorvoFax, nullptr);
  // Ends the moved controller while its PDEV still exists; the old PDEV holds none by now.
  ZuPlugin::DestroyController(*pNew);
  plugin->DisablePDEV(&oldDev);
  plugin->DisablePDEV(&newDev);
}

// Adds a device with an empty controller, so the tests can feed bands and look at the page it
// collects.
class BandTest : public OemUniTest {
 protected:
  void SetUp() override {
    OemUniTest::SetUp();
    pdev = Enable(devobj);
    // The PDEV's pointer is the owning one; fax only observes and is stale once DestroyController
    // has run.
    pdev->pCorvoFax = fax = new ZuFax::CCorvoFax;
  }
  void TearDown() override {
    // Undoes SetUp backwards: controller, PDEV, plug-in. A test may already have destroyed the
    // controller, so DestroyController has to accept a PDEV without one.
    ZuPlugin::DestroyController(*pdev);
    plugin->DisablePDEV(&devobj);
    OemUniTest::TearDown();
  }
  // A 24-bit band 8 pixels wide: 8 times 3 is 24 bytes a row, already a multiple of 4, so rows
  // need no padding. 100 rows give 2400 bytes.
  static BITMAPINFOHEADER Band(LONG rows) {
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 8;
    h.biHeight = rows;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biSizeImage = 24 * static_cast<DWORD>(rows);
    return h;
  }
  HRESULT Process(BYTE* bits, BITMAPINFOHEADER* header, BOOL blank, BYTE*& result) {
    IPPARAMS ipp{sizeof(IPPARAMS), {0, 0}, nullptr, TRUE, blank};
    // 7 is neither TRUE nor FALSE, so the checks notice a call that leaves the result unset.
    result = reinterpret_cast<BYTE*>(7);
    return plugin->ImageProcessing(&devobj, bits, header, nullptr, 0, &ipp, &result);
  }

  DEVOBJ devobj{};
  POEMPDEV pdev = nullptr;
  ZuFax::CCorvoFax* fax = nullptr;
};

TEST_F(BandTest, BlankBandsSumIntoAWhitePage) {
  BYTE* result = nullptr;
  // The heights add up to 250 rows, or 6000 bytes, though no band brings bits: the plug-in fills
  // blank ones with 0xFF, which is white in 24-bit colour.
  for (LONG rows : {100, 100, 50}) {
    BITMAPINFOHEADER h = Band(rows);
    ASSERT_EQ(Process(nullptr, &h, TRUE, result), S_OK);
    EXPECT_EQ(result, reinterpret_cast<BYTE*>(TRUE));
  }
  EXPECT_EQ(fax->m_bmihPage.biHeight, 250);
  EXPECT_EQ(fax->m_bmihPage.biSizeImage, 24u * 250);
  ASSERT_EQ(fax->m_dwPageBufferSize, 24u * 250);
  for (DWORD i = 0; i < fax->m_dwPageBufferSize; ++i) ASSERT_EQ(fax->m_pPageBuffer[i], 0xFF) << i;
}

TEST_F(BandTest, BandsAreCopiedInOrderAndTheFirstHeaderStays) {
  BYTE* result = nullptr;
  // 48 and 72 bytes with different fill values, so the 120-byte page shows both the order and the
  // boundary.
  std::vector<BYTE> first(24 * 2, 0x11), second(24 * 3, 0x22);
  BITMAPINFOHEADER h1 = Band(2);
  h1.biXPelsPerMeter = 11811;
  BITMAPINFOHEADER h2 = Band(3);
  // Differs from the first band's value, to show that this field of the page header is not
  // overwritten while the height grows.
  h2.biXPelsPerMeter = 1;
  ASSERT_EQ(Process(first.data(), &h1, FALSE, result), S_OK);
  ASSERT_EQ(Process(second.data(), &h2, FALSE, result), S_OK);
  EXPECT_EQ(fax->m_bmihPage.biHeight, 5);
  EXPECT_EQ(fax->m_bmihPage.biXPelsPerMeter, 11811);
  std::vector<BYTE> expected = first;
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(std::vector<BYTE>(fax->m_pPageBuffer, fax->m_pPageBuffer + fax->m_dwPageBufferSize), expected);
}

TEST_F(BandTest, ABandWithoutBitsFailsAfterTheBufferGrew) {
  BYTE* result = nullptr;
  BITMAPINFOHEADER h = Band(4);
  // Bits are missing although the band is not marked blank. The page has already grown by 4 rows,
  // 96 bytes, and stays so after the failure.
  EXPECT_EQ(Process(nullptr, &h, FALSE, result), E_FAIL);
  EXPECT_EQ(result, reinterpret_cast<BYTE*>(FALSE));
  EXPECT_EQ(fax->m_dwPageBufferSize, 96u);
  EXPECT_EQ(fax->m_bmihPage.biHeight, 4);
  // A missing header fails even for a blank band, whose height could come from nowhere else.
  EXPECT_EQ(Process(nullptr, nullptr, TRUE, result), E_FAIL);
  EXPECT_EQ(result, reinterpret_cast<BYTE*>(FALSE));
  // With no controller there is nowhere to collect the band, so even a blank one with a header
  // fails.
  ZuPlugin::DestroyController(*pdev);
  EXPECT_EQ(Process(nullptr, &h, TRUE, result), E_FAIL);
  EXPECT_EQ(result, reinterpret_cast<BYTE*>(FALSE));
}

// Only the spooler's driver core makes the rendering plug-in: from then on the process is the spooler's, whose
// log files the user-writable log configuration cannot steer out of the log folder.
TEST(OemUniProcess, MakingTheRenderingPlugInMarksTheSpoolerProcess) {
  // The flag is process-wide and making a plug-in sets it, so it is cleared first to tie the
  // result to this creation, and again at the end so later tests do not inherit it.
  ZuLogging::SetSpoolerProcess(false);
  IUnknown* pUnknown = CreateOemUniObject();
  ASSERT_NE(pUnknown, nullptr);
  EXPECT_TRUE(ZuLogging::IsSpoolerProcess());
  pUnknown->Release();
  ZuLogging::SetSpoolerProcess(false);
}

}  // namespace
