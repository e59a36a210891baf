// The DDI hooks against the host's recording driver-core functions and driver helper, on the virtual clock.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "faxservice/testing/ScriptedFaxService.h"
#include "foundation/utils/PathUtils.h"
#include "platform/file/PathMap.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Time.h"
#include "platform/spooler/Spooler.h"
#include "platform/testing/SpoolTestUtil.h"
#include "printpath/plugin/DdiHooks.h"
#include "printpath/plugin/OemDevMode.h"
#include "printpath/plugin/PluginObjects.h"
#include "printpath/statuslib/DovecastStatusNotification.h"
#include "printpath/testing/TestJob.h"
#include "sim/unidrv-host/DriverHelper.h"
#include "sim/unidrv-host/RecordingCore.h"

namespace {

using ZuDovecastBusinessLogicLib::CDovecastSettingsInfo;
using zu::unidrv::CoreCalls;

// The name differs from the ones the tests pass to StartDoc, so a check on m_wsDocumentName shows
// which of the two the controller kept.
CDovecastSettingsInfo Job(DWORD jobId, int recipients) {
  CDovecastSettingsInfo job = zu::unidrv::testing::MakeJob(jobId, recipients);
  job.m_wsDocumentName = u"from the escape";
  return job;
}

// With terminator false the text ends without its closing zero, so the reader has only the size
// passed to the escape to stop at.
std::vector<BYTE> EscapeBytes(const CDovecastSettingsInfo& job, bool terminator = true) {
  return zu::unidrv::testing::SettingsBytes(job, terminator);
}

class HookTest : public ::testing::Test {
 protected:
  // The record of driver-core calls outlives a single test, so it is emptied here. Otherwise
  // Calls() would also count what earlier tests did.
  void SetUp() override {
    zu::spool::testing::AddPrinterNamed(u"Fax");
    CoreCalls().clear();
  }
  // Undoes Start in reverse: the controller goes while the device that holds it still exists, then
  // the device, the driver and the last reference. A test that never called Start has no plugin
  // and nothing to undo. StartPageFollowsTheOrientationOption also calls this by hand, so it must
  // cope with running several times in a test.
  void TearDown() override {
    if (plugin != nullptr) {
      // Most EndDoc tests have already lost their controller here, but the device data itself is
      // still there. The check covers a Start that stopped before EnablePDEV filled pdevOEM.
      if (auto* pdev = Pdev()) ZuPlugin::DestroyController(*pdev);
      plugin->DisablePDEV(&devobj);
      plugin->DisableDriver();
      plugin->Release();
    }
  }

  // Brings a plug-in up to the point where a document can start: interface, driver helper, hook
  // table, device, surface. An orientation of nullopt leaves the helper without an answer for that
  // option, and each name in without is left out of the driver-core table. The ASSERTs leave only
  // this function, so a test goes on after a failed Start.
  void Start(std::optional<std::string> orientation = "PORTRAIT", std::set<std::string> without = {}) {
    helper = std::make_unique<zu::unidrv::CDriverHelper>(std::move(orientation));
    IUnknown* pUnknown = CreateOemUniObject();
    void* pv = nullptr;
    ASSERT_EQ(pUnknown->QueryInterface(IID_IPrintOemUni, &pv), S_OK);
    // QueryInterface took a reference of its own, so the first one is given back at once. The
    // reference in plugin is the one TearDown releases.
    pUnknown->Release();
    plugin = static_cast<IPrintOemUni*>(pv);
    ASSERT_EQ(plugin->PublishDriverInterface(helper.get()), S_OK);
    ASSERT_EQ(plugin->EnableDriver(0, sizeof hooks, &hooks), S_OK);
    for (const auto& f : zu::unidrv::CoreFunctions()) {
      // This appends, so a second Start in the same test needs core emptied first or functions
      // would be listed twice. The vector is a fixture member, so the entries stay in place after
      // ded goes out of scope.
      if (without.count(f.name) == 0) core.push_back(DRVFN{f.index, f.pfn});
    }
    DRVENABLEDATA ded{0, static_cast<ULONG>(core.size()), core.data()};
    devobj.dwSize = sizeof devobj;
    // The device points at the fixture's own devmode and oemdev, so a test can change them between
    // two StartDocs without a new Start.
    devobj.pPublicDM = &devmode;
    devobj.pOEMDM = &oemdev;
    std::u16string name = u"Fax";
    PDEVOEM pdev = nullptr;
    ASSERT_EQ(plugin->EnablePDEV(&devobj, name.data(), 0, nullptr, 0, nullptr, 0, nullptr, &ded, &pdev), S_OK);
    devobj.pdevOEM = pdev;
    // The hooks get only a surface or its dhpdev, and this link leads them to the device object
    // and so to pdevOEM. Without it a hook answers its failure value, as the bare surface in the
    // pass-through test shows.
    so.dhpdev = reinterpret_cast<DHPDEV>(&devobj);
    // Eight pixels of three bytes make 24 bytes, already a multiple of four, so lDelta is 24 with
    // no padding.
    so.sizlBitmap = SIZEL{8, 4};
    so.lDelta = 24;
  }

  POEMPDEV Pdev() { return static_cast<POEMPDEV>(devobj.pdevOEM); }
  // Valid only between the hook that creates the controller and the EndDoc or failed StartDoc that
  // leaves pCorvoFax null.
  ZuFax::CCorvoFax* Fax() { return static_cast<ZuFax::CCorvoFax*>(Pdev()->pCorvoFax); }
  int Calls(const std::string& name) {
    int n = 0;
    for (const auto& c : CoreCalls()) n += c.name == name;
    return n;
  }

  // The hook takes a writable string, so the name is copied first. A jobId of 0 gives a document
  // without a job folder.
  BOOL StartDoc(const char16_t* name, DWORD jobId) {
    std::u16string n = name;
    return ZuPlugin::OEMStartDoc(&so, n.data(), jobId);
  }
  // cjIn is separate from the vector's size so that a test can claim fewer bytes than the block
  // holds.
  ULONG Escape(std::vector<BYTE>& bytes, ULONG cjIn) {
    return ZuPlugin::OEMEscape(&so, ZuPlugin::kSettingsEscape, cjIn, bytes.data(), 0, nullptr);
  }
  // StartDoc of the job with its settings escape.
  void StartJob(const CDovecastSettingsInfo& job);
  // A page of one band of white.
  BOOL Page() {
    if (!ZuPlugin::OEMStartPage(&so)) return FALSE;
    // The header matches the surface from Start: 8 x 4 pixels at 24 bits, so 4 rows of 24 bytes
    // make the 96 in the size field.
    BITMAPINFOHEADER h{40, 8, 4, 1, 24, 0, 96, 11811, 11811, 0, 0};
    IPPARAMS ipp{sizeof(IPPARAMS), {0, 0}, nullptr, TRUE, TRUE};
    BYTE* result = nullptr;
    return SUCCEEDED(plugin->ImageProcessing(&devobj, nullptr, &h, nullptr, 0, &ipp, &result));
  }

  // Declared first, so it is in place before the other members are built and goes after them.
  // Waits in the hooks move this clock, which lets the ten-second look-ups finish without a real
  // delay.
  zu::VirtualClock clock;
  std::unique_ptr<zu::unidrv::CDriverHelper> helper;
  IPrintOemUni* plugin = nullptr;
  DRVENABLEDATA hooks{};
  std::vector<DRVFN> core;
  DEVMODEW devmode{};
  OEMDEV oemdev{{16, OEM_SIGNATURE, 1}, 1};
  DEVOBJ devobj{};
  SURFOBJ so{};
};

TEST_F(HookTest, AnEscapeBeforeStartDocCreatesTheControllerWhoseNamesStay) {
  Start();
  std::vector<BYTE> bytes = EscapeBytes(Job(0, 1));
  EXPECT_EQ(Escape(bytes, static_cast<ULONG>(bytes.size())), 1u);
  ASSERT_NE(Pdev()->pCorvoFax, nullptr);
  EXPECT_EQ(Fax()->m_vRecipients.size(), 1u);
  // The controller made by the escape is kept: its document name survives, while the job
  // identifier moves from the escape's 0 to StartDoc's 7. With an identifier other than 0 the
  // render folder is set as well.
  ASSERT_TRUE(StartDoc(u"from StartDoc", 7));
  EXPECT_EQ(Fax()->m_wsDocumentName, u"from the escape");
  EXPECT_EQ(Fax()->m_dwJobId, 7u);
  EXPECT_FALSE(Fax()->GetRenderDir().empty());
  EXPECT_EQ(Calls("DrvEscape"), 1);
  EXPECT_EQ(Calls("DrvStartDoc"), 1);
}

TEST_F(HookTest, TheEscapeIsReadWithinTheCallersSize) {
  Start();
  const CDovecastSettingsInfo job = Job(3, 2);
  // Without its zero, in a block exactly as large as the text: read to the size and no further.
  std::vector<BYTE> exact = EscapeBytes(job, false);
  // An array of exactly this size has no spare capacity behind it, as a vector might, so a read
  // past the end leaves the allocation and a memory checker can see it.
  auto block = std::make_unique<BYTE[]>(exact.size());
  std::memcpy(block.get(), exact.data(), exact.size());
  EXPECT_EQ(ZuPlugin::OEMEscape(&so, ZuPlugin::kSettingsEscape, static_cast<ULONG>(exact.size()), block.get(), 0,
                                nullptr),
            1u);
  EXPECT_EQ(Fax()->m_vRecipients.size(), 2u);
  // A size that claims less than the text: the cut text fails to read and the record keeps what it had.
  std::vector<BYTE> other = EscapeBytes(Job(4, 1));
  EXPECT_EQ(Escape(other, static_cast<ULONG>(other.size() / 2)), 1u);
  EXPECT_EQ(Fax()->m_vRecipients.size(), 2u);
  // Still the 3 of the first escape and not the 4 of the cut one: a failed read must not leave a
  // half-changed record.
  EXPECT_EQ(Fax()->m_dwJobId, 3u);
  // An odd size: the last byte is not half a character.
  std::vector<BYTE> odd = EscapeBytes(Job(5, 3), false);
  odd.push_back(0x41);
  EXPECT_EQ(Escape(odd, static_cast<ULONG>(odd.size())), 1u);
  EXPECT_EQ(Fax()->m_vRecipients.size(), 3u);
  // Other escapes only go through.
  std::vector<BYTE> some(4, 0);
  EXPECT_EQ(ZuPlugin::OEMEscape(&so, 4097, 4, some.data(), 0, nullptr), 1u);
  // Three settings escapes, the unreadable one among them, and the 4097 one make four. What the
  // plug-in makes of the text does not stop the call from reaching the driver core.
  EXPECT_EQ(Calls("DrvEscape"), 4);
}

TEST_F(HookTest, StartDocRecordsTheJobAttributes) {
  // Only a dmColor of 1 turns colour off; 0, 2 and 3 leave it on. Quality 0 to 3 select 257, 2580,
  // 6450 and 12900, and 4 gives 12900 too. In the last row block is false, so the 9 is out of
  // reach and the factor is again 12900.
  struct Case {
    SHORT color;
    DWORD quality;
    bool block;
    bool colourAfter;
    LONG qfactor;
  } cases[] = {
      {2, 0, true, true, 257},     {1, 1, true, false, 2580},  {2, 2, true, true, 6450},
      {2, 3, true, true, 12900},   {3, 4, true, true, 12900},   {0, 9, false, true, 12900},
  };
  Start();
  // The cases share one device with no EndDoc between them, so each StartDoc has to overwrite what
  // the last one recorded: colour goes from true to false and back to true in the first three.
  for (const Case& c : cases) {
    devmode.dmColor = c.color;
    devmode.dmCopies = 3;
    oemdev.dwQualityIndex = c.quality;
    devobj.pOEMDM = c.block ? &oemdev : nullptr;
    ASSERT_TRUE(StartDoc(u"doc", 0));
    EXPECT_EQ(Fax()->m_bColor, c.colourAfter) << "dmColor " << c.color;
    EXPECT_EQ(Fax()->m_lQfactor, c.qfactor) << "quality " << c.quality;
    EXPECT_EQ(Fax()->m_dwCopies, 3u);
  }
  // Job 0: no folder and no document start, the driver core's StartDoc still runs.
  EXPECT_TRUE(Fax()->GetRenderDir().empty());
  EXPECT_EQ(Calls("DrvStartDoc"), 6);
}

TEST_F(HookTest, AJobFolderThatCannotBeMadeCancelsTheJobAtStartDoc) {
  // A file where the data directory's fax folder belongs.
  const std::string data = zu::ToLinuxPath(ZuUtils::CPathUtils::GetZuwerkDataDirectory(false, true));
  // The parent must exist before the file is written. If it did not, the stream would fail
  // silently, nothing would block the folder and StartDoc would succeed.
  std::filesystem::create_directories(data);
  std::ofstream(data + "/Fax") << "in the way";
  Start();
  EXPECT_FALSE(StartDoc(u"doc", 5));
  EXPECT_EQ(Pdev()->pCorvoFax, nullptr);
  // The folder is tried before the driver core is called, so the core never sees a document it
  // would then have to end.
  EXPECT_EQ(Calls("DrvStartDoc"), 0);
}

TEST_F(HookTest, StartDocRecordsTheSurfaceGeometry) {
  Start();
  ASSERT_TRUE(StartDoc(u"doc", 0));
  // The first StartDoc has no earlier geometry, so the previous values equal the current ones. The
  // second shifts them: stride 48 with 24 before it, width 16 with 8 before it.
  EXPECT_EQ(Fax()->m_dwStride, 24u);
  EXPECT_EQ(Fax()->m_dwPrevStride, 24u);
  EXPECT_EQ(Fax()->m_dwPrevWidth, 8u);
  so.lDelta = 48;
  so.sizlBitmap.cx = 16;
  ASSERT_TRUE(StartDoc(u"doc", 0));
  EXPECT_EQ(Fax()->m_dwStride, 48u);
  EXPECT_EQ(Fax()->m_dwWidth, 16u);
  EXPECT_EQ(Fax()->m_dwPrevStride, 24u);
  EXPECT_EQ(Fax()->m_dwPrevWidth, 8u);
}

TEST_F(HookTest, StartPageFollowsTheOrientationOption) {
  // A single L is enough for landscape. Unknown or empty text counts as portrait, and only a
  // missing answer makes StartPage fail.
  struct Case {
    std::optional<std::string> orientation;
    BOOL started;
    BYTE landscape;
  } cases[] = {
      {"LANDSCAPE_CC90", TRUE, 1}, {"L", TRUE, 1}, {"PORTRAIT", TRUE, 0}, {"Xyz", TRUE, 0}, {"", TRUE, 0},
      {std::nullopt, FALSE, 0},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh device, because the helper gets its orientation in Start. The first
    // pass has no plugin yet, so TearDown does nothing. Clearing plugin keeps a failed Start from
    // releasing the old one twice.
    TearDown();
    plugin = nullptr;
    core.clear();
    CoreCalls().clear();
    Start(c.orientation);
    // The identifier is not 0, so the document has a folder for the page file checked below.
    ASSERT_TRUE(StartDoc(u"doc", 11));
    EXPECT_EQ(ZuPlugin::OEMStartPage(&so), c.started) << c.orientation.value_or("(none)");
    EXPECT_EQ(Calls("DrvStartPage"), c.started ? 1 : 0);
    ZuFax::CCorvoAiOPageInfo page;
    if (c.started) {
      ASSERT_EQ(Fax()->GetImagePipe().GetLastFaxPage(page), S_OK);
      EXPECT_EQ(page.m_bLandscape, c.landscape) << *c.orientation;
      EXPECT_NE(page.m_strFileName.find(u"CL2PG001.bmp"), std::u16string::npos);
    } else {
      EXPECT_NE(Fax()->GetImagePipe().GetLastFaxPage(page), S_OK);
    }
    // One question per StartPage, and the option is asked for even when no answer comes.
    EXPECT_EQ(helper->Asked(), std::vector<std::string>{"Orientation"});
  }
}

TEST_F(HookTest, APassThroughWithoutItsDriverCoreFunctionGivesTheFailureValue) {
  Start("PORTRAIT", {"DrvBitBlt", "DrvQueryFontData", "DrvFontManagement", "DrvQueryFont", "DrvStartPage",
                     "DrvEscape", "DrvEndDoc", "DrvStartDoc"});
  // Each hook has a failure value of its own type: FALSE, -1, DDI_ERROR or a null pointer. The
  // empty call record afterwards shows that none of them fell back on another driver-core
  // function.
  EXPECT_FALSE(ZuPlugin::OEMBitBlt(&so, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, 0));
  EXPECT_EQ(ZuPlugin::OEMQueryFontData(so.dhpdev, nullptr, 0, 0, nullptr, nullptr, 0), -1);
  EXPECT_EQ(ZuPlugin::OEMFontManagement(&so, nullptr, 0, 0, nullptr, 0, nullptr), DDI_ERROR);
  EXPECT_EQ(ZuPlugin::OEMQueryFont(so.dhpdev, 0, 0, nullptr), nullptr);
  EXPECT_FALSE(StartDoc(u"doc", 0));
  EXPECT_EQ(ZuPlugin::OEMEscape(&so, 4097, 0, nullptr, 0, nullptr), DDI_ERROR);
  EXPECT_FALSE(ZuPlugin::OEMStartPage(&so));
  EXPECT_TRUE(CoreCalls().empty());
  // The others still pass: the brush never does.
  EXPECT_TRUE(ZuPlugin::OEMCopyBits(&so, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_TRUE(ZuPlugin::OEMRealizeBrush(nullptr, &so, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(Calls("DrvCopyBits"), 1);
  // Only DrvCopyBits was added. OEMRealizeBrush answers TRUE without a driver-core call, so the
  // count stays at 1 here and through the calls without a device below.
  EXPECT_EQ(CoreCalls().size(), 1u);
  // No device at all: the failure value, nothing called.
  SURFOBJ bare{};
  EXPECT_FALSE(ZuPlugin::OEMCopyBits(&bare, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(ZuPlugin::OEMCopyBits(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(ZuPlugin::OEMDitherColor(nullptr, 0, 0, nullptr), 0u);
  EXPECT_FALSE(ZuPlugin::OEMStartPage(nullptr));
  EXPECT_FALSE(ZuPlugin::OEMEndDoc(nullptr, 0));
  EXPECT_EQ(CoreCalls().size(), 1u);
}

// Adds the two outside parties of a send: the queue's status channel, which the test creates and
// fills, and a fax service script, which takes effect only in tests that install it.
class EndDocTest : public HookTest {
 protected:
  void SetUp() override {
    HookTest::SetUp();
    ASSERT_TRUE(monitor.CreateSharedMemory());
  }
  // The read keeps the shared memory locked until UnlockSharedMemory, so reading, appending and
  // writing back are one step that the plug-in's own status updates cannot fall into.
  void List(const CDovecastSettingsInfo& job) {
    ASSERT_TRUE(monitor.ReadFromSharedMemory());
    monitor.GetJobList().push_back(job);
    ASSERT_TRUE(monitor.WriteToSharedMemory());
    monitor.UnlockSharedMemory();
  }
  // Reads the shared memory afresh on every call and returns a copy, so the caller can index it
  // after the lock is gone.
  std::vector<CDovecastSettingsInfo> Listed() {
    EXPECT_TRUE(monitor.ReadFromSharedMemory());
    monitor.UnlockSharedMemory();
    return monitor.GetJobList();
  }

  ZuDovecastStatus::CFaxStatusNotification monitor{u"Fax"};
  ZuDeviceModel::testing::CFaxServiceScript script;
};

// StartDoc comes first and creates the controller under the job's identifier, then the escape
// brings the recipients. This is the reverse of the order in the first test.
void HookTest::StartJob(const CDovecastSettingsInfo& job) {
  ASSERT_TRUE(StartDoc(u"doc", job.m_dwJobId));
  std::vector<BYTE> bytes = EscapeBytes(job);
  Escape(bytes, static_cast<ULONG>(bytes.size()));
}

TEST_F(EndDocTest, WithoutAControllerEndDocFails) {
  Start();
  EXPECT_FALSE(ZuPlugin::OEMEndDoc(&so, 0));
  EXPECT_EQ(Calls("DrvEndDoc"), 0);
}

TEST_F(EndDocTest, ADocumentWithRecipientsIsSentAndEndsWithTheDriverCoresResult) {
  ZuDeviceModel::testing::CScriptedFaxServiceInstall install(script);
  Start();
  const CDovecastSettingsInfo job = Job(7, 1);
  List(job);
  StartJob(job);
  ASSERT_TRUE(Page());
  ASSERT_TRUE(Page());
  EXPECT_TRUE(ZuPlugin::OEMEndDoc(&so, 0));
  EXPECT_EQ(Pdev()->pCorvoFax, nullptr);
  EXPECT_EQ(Calls("DrvEndDoc"), 1);
  // Two pages go out in one fax: StartFax once, SendFaxPageImage once per page.
  EXPECT_EQ(script.Calls("StartFax").size(), 1u);
  EXPECT_EQ(script.Calls("SendFaxPageImage").size(), 2u);
  ASSERT_EQ(Listed().size(), 1u);
  // Read back from shared memory and not from the controller, which is gone by now. Job 7 had to
  // be listed before the send for this entry to exist.
  EXPECT_EQ(Listed()[0].m_vRecipients[0].m_nStatus, ZuDovecastBusinessLogicLib::kStatusSent);
}

TEST_F(EndDocTest, AJobOnlyTheStatusChannelListsIsTakenFromIt) {
  ZuDeviceModel::testing::CScriptedFaxServiceInstall install(script);
  Start();
  List(Job(8, 1));
  // No escape follows, so the controller has no recipients. EndDoc finds them in the listed job
  // with the same identifier, 8.
  ASSERT_TRUE(StartDoc(u"doc", 8));
  ASSERT_TRUE(Page());
  EXPECT_TRUE(ZuPlugin::OEMEndDoc(&so, 0));
  EXPECT_EQ(script.Calls("StartFax").size(), 1u);
}

TEST_F(EndDocTest, WithoutRecipientsTheLookUpsLastTenSecondsThenTheJobIsCancelled) {
  Start();
  List(Job(99, 1));  // another job
  ASSERT_TRUE(StartDoc(u"doc", 9));
  ASSERT_TRUE(Page());
  const DWORD start = GetTickCount();
  EXPECT_FALSE(ZuPlugin::OEMEndDoc(&so, 0));
  const DWORD elapsed = GetTickCount() - start;
  EXPECT_GE(elapsed, 10000u);
  // The bound is 11000: the look-ups must last the full ten seconds but may overrun by less than
  // one.
  EXPECT_LT(elapsed, 10500u + 500u);
  EXPECT_EQ(Pdev()->pCorvoFax, nullptr);
  EXPECT_EQ(Calls("DrvEndDoc"), 0);
}

TEST_F(EndDocTest, ADocumentThatIsNotSentIsCancelledInTheSpooler) {
  std::u16string name = u"Fax";
  HANDLE hPrinter = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &hPrinter, nullptr));
  std::u16string doc = u"doc";
  DOC_INFO_1W info{doc.data(), nullptr, nullptr};
  const DWORD jobId = StartDocPrinterW(hPrinter, 1, reinterpret_cast<BYTE*>(&info));
  ASSERT_NE(jobId, 0u);
  ASSERT_TRUE(EndDocPrinter(hPrinter));
  Start();
  // The hook gets the identifier of a real queued job, so its cancelling can be seen in the
  // spooler. There is no escape and no listed job, so EndDoc finds no recipients and does not
  // send.
  ASSERT_TRUE(StartDoc(u"doc", jobId));
  ASSERT_TRUE(Page());
  EXPECT_FALSE(ZuPlugin::OEMEndDoc(&so, 0));
  DWORD needed = 0;
  std::vector<BYTE> job(4096);
  const BOOL listed = GetJobW(hPrinter, jobId, 1, job.data(), static_cast<DWORD>(job.size()), &needed);
  // A cancelled job may already have left the queue, in which case GetJobW fails, or it may still
  // be listed with the deleting flag. Both count.
  EXPECT_TRUE(!listed || (reinterpret_cast<JOB_INFO_1W*>(job.data())->Status & JOB_STATUS_DELETING) != 0);
  ClosePrinter(hPrinter);
}

TEST_F(EndDocTest, TheLookUpDeadlineOutlivesTheWrapOfTheTickCount) {
  Start();
  ASSERT_TRUE(StartDoc(u"doc", 9));
  // Three seconds before the 32-bit tick count wraps.
  clock.Advance(static_cast<DWORD>(0xFFFFFFFFu - 3000u - GetTickCount()));
  const ULONGLONG start = GetTickCount64();
  EXPECT_FALSE(ZuPlugin::OEMEndDoc(&so, 0));
  const ULONGLONG elapsed = GetTickCount64() - start;
  EXPECT_GE(elapsed, 10000u);
  EXPECT_LT(elapsed, 11000u);
}

TEST_F(EndDocTest, AnAbortedOrCancelledDocumentIsNotSent) {
  ZuDeviceModel::testing::CScriptedFaxServiceInstall install(script);
  Start();
  const CDovecastSettingsInfo job = Job(12, 1);
  List(job);
  StartJob(job);
  ASSERT_TRUE(Page());
  EXPECT_FALSE(ZuPlugin::OEMEndDoc(&so, ED_ABORTDOC));
  EXPECT_EQ(Pdev()->pCorvoFax, nullptr);

  // The first EndDoc destroyed the controller, so this builds a new one for the same job. The
  // second way out is the cancel flag, with an EndDoc that is not itself an abort.
  StartJob(job);
  Fax()->m_bJobCancel = 1;
  EXPECT_FALSE(ZuPlugin::OEMEndDoc(&so, 0));
  EXPECT_EQ(Pdev()->pCorvoFax, nullptr);
  EXPECT_EQ(Calls("DrvEndDoc"), 0);
  EXPECT_TRUE(script.Calls().empty());
}

}  // namespace
