// The end of the document against the scripted fax service, on the virtual clock, with a status-channel owner.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "deviceio/ionetworkproxy/IONetworkProxyCom.h"
#include "devicemanager/discoverylibproxy/DiscoveryLib.h"
#include "faxservice/testing/ScriptedFaxService.h"
#include "foundation/utils/SxSConfig.h"
#include "platform/base/Utf.h"
#include "platform/file/Profile.h"
#include "platform/file/PathMap.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Kernel.h"
#include "platform/testing/SpoolTestUtil.h"
#include "printpath/faxmanager/CorvoFax.h"
#include "printpath/faxmanager/FaxErrors.h"
#include "printpath/faxmanager/tests/FakeConversion.h"
#include "printpath/statuslib/DovecastStatusNotification.h"

namespace {

namespace fs = std::filesystem;
using namespace ZuDovecastBusinessLogicLib;
using ZuDeviceModel::FaxLogEntry;
using ZuDeviceModel::testing::CFaxServiceScript;
using ZuDeviceModel::testing::CScriptedFaxServiceInstall;
using ZuDeviceModel::testing::FaxCall;
using ZuFax::CCorvoFax;
using ZuFax::testing::FakeConversion;

// The plain fault of these tests. The rows that need another reaction from the document use
// kRefused500, E_ACCESSDENIED or one of the job's own error codes instead.
constexpr HRESULT kFail = E_FAIL;

// A file that cannot be opened gives an empty vector, so callers check the size before they
// compare the content.
std::vector<BYTE> ReadBytes(const std::u16string& wsPath) {
  std::ifstream in(zu::ToLinuxPath(wsPath), std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

// The stream is closed on return, so the text is on disk before the document runs. An empty text
// still creates the file, which the test of an empty cover page relies on.
void WriteText(const std::u16string& wsPath, const std::string& text) {
  std::ofstream out(zu::ToLinuxPath(wsPath), std::ios::binary);
  out << text;
}

// Holds one job under test with everything around it: the monitor that owns the status channel,
// the script that plays the fax service and the fake page conversion. A test adds recipients,
// renders pages, scripts the answers, calls Run and then compares three views of the outcome: the
// recipients in the job, the calls the script recorded and the job list the monitor reads back.
class CorvoFaxSendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The printer has to exist and the shared memory has to be created before the job is made,
    // since the job publishes its statuses under the same printer name, "Fax".
    zu::spool::testing::AddPrinterNamed(u"Fax");
    ASSERT_TRUE(monitor.CreateSharedMemory());
    MakeFax();
  }

  // A new job and a new script for the next case of a table; the monitor forgets the previous job.
  void Fresh() {
    // The old job goes first, while the script it ran against still exists. The script is then
    // rebuilt, which drops its recorded calls and its answers, and the shared job list is emptied
    // under its lock. Only then is a new job made, so Published() can expect exactly one entry for
    // each case.
    fax.reset();
    holder.emplace();
    ASSERT_TRUE(monitor.LockSharedMemory());
    monitor.GetJobList().clear();
    ASSERT_TRUE(monitor.WriteToSharedMemory());
    monitor.UnlockSharedMemory();
    MakeFax();
  }

  // Fresh() rebuilds the object behind this reference. Answers therefore have to be scripted after
  // Fresh(), and handlers call script() again instead of keeping a reference.
  CFaxServiceScript& script() { return *holder; }

  // The fields are filled by hand, as no print job stands behind the test. The job id stays 7 and
  // the creation tick 99 for every job made here; the replay test changes only the tick to get a
  // different job.
  void MakeFax() {
    fax = std::make_unique<CCorvoFax>();
    fax->m_wsPrinterName = u"Fax";
    fax->m_dwJobId = 7;
    fax->m_dwCreationTick = 99;
    fax->m_wsDeviceId = u"127.0.0.7:NW";
    fax->m_wsDocumentName = u"letter.doc";
    fax->m_wsFaxUserName = u"user";
    fax->m_wsFaxUserDomain = u"domain";
    fax->m_wsFaxMachineName = u"machine";
    fax->m_wsFaxApplicationName = u"app";
    fax->m_wsFaxFileName = u"letter.doc";
    ASSERT_EQ(fax->InitializeOutputCacheLocation(), S_OK);
    auto conv = std::make_unique<FakeConversion>(conversionResult);
    // The image pipe takes over the object in the next statement, so this pointer only observes
    // it. It is renewed with every new job and must not be used after fax is reset.
    conversion = conv.get();
    fax->GetImagePipe().SetPageConversion(std::move(conv));
  }

  // The last digit is the index, giving 5550100, 5550101 and so on, which lets a test tell from a
  // number whose turn it was. One character is added, so the numbers are digits only up to ten
  // recipients.
  void AddRecipients(int n) {
    for (int i = 0; i < n; ++i) {
      RecipientState r;
      r.m_nIndex = i;
      r.m_wsFaxNumber = u"555010" + std::u16string(1, static_cast<char16_t>(u'0' + i));
      fax->m_vRecipients.push_back(r);
    }
  }

  // Rendered pages, each with a band of its own fill.
  void RenderPages(int n) {
    // A row of 10 pixels at 24 bits takes 30 bytes, padded to 32, so four rows make the 128 bytes
    // of the band. With 54 bytes of headers a page file has 182 bytes. The fill is 1 for the first
    // page and 2 for the second, so exchanged pages would show in a comparison of bytes.
    ASSERT_EQ(fax->StartDocument(), S_OK);
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(fax->StartPage(0, ZuFax::kDocumentPage), S_OK);
      BITMAPINFOHEADER bmih = {};
      bmih.biSize = 40;
      bmih.biWidth = 10;
      bmih.biHeight = 4;
      bmih.biPlanes = 1;
      bmih.biBitCount = 24;
      std::vector<BYTE> bits(128, static_cast<BYTE>(i + 1));
      bmih.biSizeImage = 128;
      ASSERT_TRUE(fax->AppendBand(bmih, bits.data(), 128));
    }
  }

  // The scripted service is installed just for the end of the document and removed on return. The
  // test that sends a recipient directly has to install it itself.
  HRESULT Run() {
    CScriptedFaxServiceInstall install(script());
    return fax->EndDocument();
  }

  // The read leaves the memory locked, so each one is paired with an unlock; handlers call this
  // while the document is running, and it has to be able to publish afterwards. EXPECT is used
  // because ASSERT cannot stand in a function that returns a value.
  std::vector<CDovecastSettingsInfo> Published() {
    EXPECT_TRUE(monitor.ReadFromSharedMemory());
    monitor.UnlockSharedMemory();
    return monitor.GetJobList();
  }

  // Cancels recipient i in the monitor, as its user would.
  void CancelInMonitor(INT i) {
    // The read, the change and the write happen before the unlock, so a status that the job
    // publishes in between cannot be overwritten with an older list.
    ASSERT_TRUE(monitor.ReadFromSharedMemory());
    ASSERT_FALSE(monitor.GetJobList().empty());
    monitor.GetJobList()[0].SetRecipientCancel(i);
    ASSERT_TRUE(monitor.WriteToSharedMemory());
    monitor.UnlockSharedMemory();
  }

  // The order of these members matters. The clock comes first, so it is there before the monitor
  // and the job and outlives them; the job comes last and is destroyed first, while the script and
  // the monitor still exist.
  zu::VirtualClock clock;
  ZuDovecastStatus::CFaxStatusNotification monitor{u"Fax"};
  // Optional so that Fresh() can build a new script in the same place.
  std::optional<CFaxServiceScript> holder{std::in_place};
  HRESULT conversionResult = S_OK;
  FakeConversion* conversion = nullptr;
  std::unique_ptr<CCorvoFax> fax;
};

// Leaves out the calls that open the service or whose number depends on the polling, so that the
// rest can be compared as one exact sequence. get_DovecastJobStatus stays in, because its place
// around each page is part of what is compared.
std::vector<std::string> WithoutPolls(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& n : names)
    if (n != "CheckJobStatus" && n != "get_FaxJobState" && n != "OpenDevice" && n != "CreateInstance" &&
        n != "Initialize" && n != "GetJobFactory" && n != "GetFaxLogInfo" && n != "CreateFaxJob" &&
        n != "OpenSession" && n != "CloseSession" && n != "get_StationInfo")
      out.push_back(n);
  return out;
}

TEST_F(CorvoFaxSendTest, XmlJobCallsFollowTheSendOrderAndSendEachFileWhole) {
  AddRecipients(1);
  RenderPages(2);
  ASSERT_EQ(Run(), S_OK);
  EXPECT_EQ(fax->m_vRecipients[0].m_nStatus, kStatusSent);
  ASSERT_EQ(script().jobTypes, std::vector<DWORD>{ZuDeviceModel::kFaxJobXml});
  // Each page: the poll before the configuration, the status for its resource, the configuration, the status
  // again, the poll before the image, the image, the poll after it.
  const std::vector<std::string> page = {"get_DovecastJobStatus", "get_DovecastJobStatus", "SendFaxPageConfig",
                                         "get_DovecastJobStatus", "get_DovecastJobStatus", "SendFaxPageImage",
                                         "get_DovecastJobStatus"};
  // Ten calls start the job, each of the two pages adds seven, and the end adds EndFax with one
  // last status read: 10 + 14 + 2 = 26 names. A setter moved behind StartFax or an extra status
  // read would break the comparison.
  std::vector<std::string> expected = {"set_FaxTxPhoneNumber", "set_NumPages",     "set_FaxUserName",
                                       "set_FaxUserDomain",    "set_FaxMachineName", "set_FaxApplicationName",
                                       "set_FaxFileName",      "set_FaxDriverType", "StartFax", "get_JobUri"};
  for (int i = 0; i < 2; ++i) expected.insert(expected.end(), page.begin(), page.end());
  expected.push_back("EndFax");
  expected.push_back("get_DovecastJobStatus");
  EXPECT_EQ(WithoutPolls(script().Names()), expected);

  EXPECT_EQ(script().Calls("set_FaxTxPhoneNumber")[0].text, u"5550100");
  EXPECT_EQ(script().Calls("set_NumPages")[0].number, 2u);
  EXPECT_EQ(script().Calls("set_FaxDriverType")[0].text, u"discrete");
  EXPECT_EQ(script().Calls("set_FaxUserName")[0].text, u"user");
  // The fake conversion joins the two header texts with a bar. On the SOAP road the same check
  // expects "|", both texts empty.
  EXPECT_EQ(conversion->header, u"Station|5550100");
  const auto configs = script().Calls("SendFaxPageConfig");
  const auto images = script().Calls("SendFaxPageImage");
  ASSERT_EQ(configs.size(), 2u);
  ASSERT_EQ(images.size(), 2u);
  std::vector<std::u16string> files;
  fax->GetImagePipe().GetRecipientsListOfOutputFiles(1, files);
  ASSERT_EQ(files.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(configs[i].text, script().resourceUri);
    EXPECT_EQ(configs[i].config.m_nPageNumber, i + 1);
    EXPECT_EQ(configs[i].config.m_nWidth, 1728u);
    // The converted pages differ in height, 1101 and 1102, so a configuration sent with the wrong
    // page would be noticed.
    EXPECT_EQ(configs[i].config.m_nHeight, 1101u + i);
    EXPECT_EQ(configs[i].config.m_wsColorMode, u"BW");
    EXPECT_EQ(configs[i].config.m_wsCompression, u"mh");
    const std::vector<BYTE> bytes = ReadBytes(files[i]);
    ASSERT_EQ(bytes.size(), 54u + 128u);
    EXPECT_EQ(images[i].bytes, bytes);
    EXPECT_EQ(images[i].number, bytes.size());
  }
  EXPECT_TRUE(script().Calls("CancelFax").empty());
  // Counts the service objects not yet disposed. Zero after the run means that the job, the
  // factory and the service were all given back.
  EXPECT_EQ(script().liveObjects, 0);
  const auto published = Published();
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0].m_vRecipients[0].m_nStatus, kStatusSent);
}

// Sends the same single page once for each combination, straight through SendFaxRecipient, so
// neither the recipient loop nor its waits take part. Colour turns the compression to "jpeg" and
// makes resolution value 1 a square 200 by 200, where black and white has 200 by 100.
TEST_F(CorvoFaxSendTest, PageConfigurationFollowsColourAndResolution) {
  struct Case {
    INT resolution, pixels;
    const char16_t* colour;
    const char16_t* compression;
    DWORD h, v;
  };
  const Case cases[] = {{1, 0, u"BW", u"mh", 200, 100}, {2, 0, u"BW", u"mh", 200, 200},
                        {3, 0, u"BW", u"mh", 300, 300}, {4, 0, u"BW", u"mh", 300, 300},
                        {1, 24, u"Color", u"jpeg", 200, 200}, {2, 24, u"Color", u"jpeg", 200, 200},
                        {3, 24, u"Color", u"jpeg", 300, 300}, {4, 24, u"Color", u"jpeg", 300, 300}};
  AddRecipients(1);
  RenderPages(1);
  // SendFaxRecipient works on the current recipient. The recipient loop is not used here, so its
  // choice and the pending status are set by hand.
  fax->m_vRecipients[0].m_nStatus = kStatusPending;
  fax->m_nCurrentRecipient = 0;
  std::vector<std::u16string> files;
  CScriptedFaxServiceInstall install(script());
  for (const Case& c : cases) {
    fax->m_nResolution = c.resolution;
    fax->m_nPixelDataType = c.pixels;
    // Without this the configurations of earlier cases would still be counted and the check for
    // exactly one would fail from the second case on.
    script().ClearCalls();
    ZuDeviceModel::IFaxJob* pJob = nullptr;
    {
      // The factory and the service are disposed before the job is used, so the job has to work
      // without them. The cast goes through IDisposable to reach the fax interface of the same
      // object by dynamic_cast.
      ZuDeviceModel::IServiceModelBase* pBase = nullptr;
      ZuDeviceModel::CServiceModelFactory factory;
      ASSERT_EQ(factory.CreateServiceAccess(3, u"127.0.0.7", 2, nullptr, &pBase, false, true), S_OK);
      auto* pService = dynamic_cast<ZuDeviceModel::IFaxService*>(static_cast<IDisposable*>(pBase));
      ZuDeviceModel::IFaxJobFactory* pFactory = nullptr;
      ASSERT_EQ(pService->GetJobFactory(&pFactory, 0), S_OK);
      ASSERT_EQ(pFactory->CreateFaxJob(&pJob, 1), S_OK);
      pFactory->Dispose();
      pBase->Dispose();
    }
    ASSERT_EQ(fax->SendFaxRecipient(pJob), S_OK);
    pJob->Dispose();
    const auto configs = script().Calls("SendFaxPageConfig");
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_EQ(configs[0].config.m_wsColorMode, c.colour) << c.resolution << "/" << c.pixels;
    EXPECT_EQ(configs[0].config.m_wsCompression, c.compression);
    EXPECT_EQ(configs[0].config.m_nHorizontalDPI, c.h);
    EXPECT_EQ(configs[0].config.m_nVerticalDPI, c.v);
  }
  EXPECT_EQ(script().liveObjects, 0);
}

// Ticks at which the attempts started.
std::vector<DWORD> AttemptTicks(const CFaxServiceScript& s) {
  // An attempt that ends before StartFax, for example because no session could be opened, has no
  // tick here.
  std::vector<DWORD> ticks;
  for (const FaxCall& c : s.Calls("StartFax")) ticks.push_back(c.tick);
  return ticks;
}

// Under this document name the two rendered pages are dropped and each recipient gets a cover of
// its own followed by the shared scans. The empty entry among the scans is skipped without using
// up a page number: 1 cover + 2 scans = 3 pages, and 6 images for the two recipients.
TEST_F(CorvoFaxSendTest, SendAFaxDocumentSendsOnlyCoverAndScannedPages) {
  AddRecipients(2);
  RenderPages(2);
  fax->m_wsDocumentName = u"sendafax.doc";
  const std::u16string dir = fax->GetRenderDir();
  for (const char16_t* name : {u"\\cover1.tif", u"\\cover2.tif", u"\\scan1.tif", u"\\scan2.tif"})
    WriteText(dir + name, "page");
  fax->m_vCoverPageFiles = {dir + u"\\cover1.tif", dir + u"\\cover2.tif"};
  fax->m_vScannedFiles = {dir + u"\\scan1.tif", u"", dir + u"\\scan2.tif"};
  ASSERT_EQ(Run(), S_OK);
  EXPECT_EQ(fax->m_nPagesPerRecipient, 3);
  const auto pages = script().Calls("SendFaxPageImage");
  ASSERT_EQ(pages.size(), 6u);
  const auto configs = script().Calls("SendFaxPageConfig");
  for (size_t i = 0; i < 6; ++i) {
    // Page numbers start again for every recipient: 1, 2, 3, 1, 2, 3.
    EXPECT_EQ(configs[i].config.m_nPageNumber, i % 3 + 1);
  }
  for (const FaxCall& c : script().Calls("set_NumPages")) {
    EXPECT_EQ(c.number, 3u);
  }
  ZuFax::CCorvoAiOPageInfo page;
  // The second recipient's cover is also page 1, and the last scan is page 3 because the skipped
  // entry does not count.
  ASSERT_EQ(fax->GetImagePipe().GetFaxPage(dir + u"\\cover2.tif", page), S_OK);
  EXPECT_EQ(page.m_nPageNumber, 1u);
  ASSERT_EQ(fax->GetImagePipe().GetFaxPage(dir + u"\\scan2.tif", page), S_OK);
  EXPECT_EQ(page.m_nPageNumber, 3u);
  EXPECT_EQ(fax->GetImagePipe().GetNumberOfFaxPages(ZuFax::kDocumentPage), 0u);
}

TEST_F(CorvoFaxSendTest, MissingOrEmptyPageFileFailsEveryRecipientBeforeTheDevice) {
  for (const char* kind : {"missing", "empty"}) {
    SCOPED_TRACE(kind);
    Fresh();
    AddRecipients(2);
    // A recipient who already has the fax must keep that status when the whole document fails;
    // only the one still waiting becomes failed.
    fax->m_vRecipients[1].m_nStatus = kStatusSent;
    RenderPages(1);
    const std::u16string cover = fax->GetRenderDir() + u"\\cover.tif";
    // In the other case the file is simply not written. Either way no call at all may reach the
    // service, not even the one that opens the device.
    if (std::string(kind) == "empty") WriteText(cover, "");
    fax->m_vCoverPageFiles = {cover};
    EXPECT_EQ(Run(), ZuFax::ZU_E_FAX_FAILURE);
    EXPECT_TRUE(script().Calls().empty());
    EXPECT_EQ(fax->m_vRecipients[0].m_nStatus, kStatusFailed);
    EXPECT_EQ(fax->m_vRecipients[1].m_nStatus, kStatusSent);
    const auto published = Published();
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].m_vRecipients[0].m_nStatus, kStatusFailed);
  }
}

TEST_F(CorvoFaxSendTest, FailedConversionFailsEveryRecipientAndIsPublished) {
  // Set before Fresh(), because the value is handed to the fake conversion when the new job is
  // made.
  conversionResult = ZU_HRESULT(0xC6F0);
  Fresh();
  AddRecipients(2);
  RenderPages(1);
  EXPECT_EQ(Run(), ZU_HRESULT(0xC6F0));
  EXPECT_TRUE(script().Calls("StartFax").empty());
  const auto published = Published();
  ASSERT_EQ(published.size(), 1u);
  for (const auto& r : published[0].m_vRecipients) {
    EXPECT_EQ(r.m_nStatus, kStatusFailed);
  }
  EXPECT_EQ(script().liveObjects, 0);
  // The conversion fails after the session was opened, so the session still has to be closed, and
  // just once.
  EXPECT_EQ(script().Calls("CloseSession").size(), 1u);
}

// Breaks one step of obtaining the service at a time, from opening the device to creating the job.
// Default makes every call of that name fail, not just the first. Whatever step fails, the objects
// obtained before it must be disposed, which the count of live objects shows.
TEST_F(CorvoFaxSendTest, ServiceThatCannotBeObtainedFailsEveryRecipient) {
  for (const char* call : {"OpenDevice", "CreateInstance", "GetJobFactory", "GetFaxLogInfo", "CreateFaxJob"}) {
    SCOPED_TRACE(call);
    Fresh();
    AddRecipients(1);
    RenderPages(1);
    script().Default(call, kFail);
    EXPECT_EQ(Run(), ZuFax::ZU_E_FAX_FAILURE);
    EXPECT_EQ(fax->m_vRecipients[0].m_nStatus, kStatusFailed);
    EXPECT_EQ(Published()[0].m_vRecipients[0].m_nStatus, kStatusFailed);
    EXPECT_EQ(script().liveObjects, 0);
  }
}

TEST_F(CorvoFaxSendTest, TheDeviceIsOpenedAsThePortMonitorOpensIt) {
  AddRecipients(1);
  RenderPages(1);
  ASSERT_FALSE(ZuDiscovery::GetPortMonitorMode() || ZuIOStack::CIONetworkProxyCom::GetPortMonitorMode());
  bool bSwitched = false;
  // The switches are sampled inside the call. A look after the run could tell that they were set,
  // but not that they were set before the device was opened.
  script().On("OpenDevice", [&](const FaxCall&) -> HRESULT {
    bSwitched = ZuDiscovery::GetPortMonitorMode() && ZuIOStack::CIONetworkProxyCom::GetPortMonitorMode();
    return S_OK;
  });
  ASSERT_EQ(Run(), S_OK);
  EXPECT_TRUE(bSwitched) << "both switches are set before the fax service is opened";
  EXPECT_TRUE(ZuDiscovery::GetPortMonitorMode() && ZuIOStack::CIONetworkProxyCom::GetPortMonitorMode())
      << "for good";
}

TEST_F(CorvoFaxSendTest, PageFilesOutsideTheJobFolderAreNeverRemoved) {
  AddRecipients(1);
  RenderPages(1);
  const std::u16string outside = u"C:\\Users\\Shared\\Scans";
  fs::create_directories(zu::ToLinuxPath(outside));
  WriteText(outside + u"\\scan.tif", "page");
  fax->m_vScannedFiles = {outside + u"\\scan.tif"};
  // Taken now, because the job is gone when the folder is checked. The folder is removed as the
  // job is destroyed, and the scan that lies elsewhere has to survive that.
  const std::string jobDir = zu::ToLinuxPath(fax->GetRenderDir());
  ASSERT_EQ(Run(), S_OK);
  EXPECT_EQ(fax->m_wsExtraDir.find(u"Shared"), std::u16string::npos);
  fax.reset();
  EXPECT_TRUE(fs::exists(zu::ToLinuxPath(outside + u"\\scan.tif")));
  EXPECT_FALSE(fs::exists(jobDir));
}

}  // namespace

namespace {

// The entry id numbers the line in the log, while the download id belongs to the fax. One fax can
// have several entries with the same download id, for example after a redial.
FaxLogEntry SendEntry(LONGLONG id, LONGLONG download, DWORD result, bool redial = false) {
  FaxLogEntry e;
  e.FaxEntryID = id;
  e.DownloadID = download;
  e.SessionType = ZuDeviceModel::kSessionSend;
  e.ResultCode = result;
  e.RedialPending = redial;
  return e;
}

// The same job on a printer whose DeviceType value is "Tonerra", which makes the document choose
// the SOAP job. The value is stored after the base class has added the printer, since it is
// written to that printer.
class CorvoFaxSoapTest : public CorvoFaxSendTest {
 protected:
  void SetUp() override {
    CorvoFaxSendTest::SetUp();
    SetDeviceType(u"Tonerra");
  }

  void SetDeviceType(const std::u16string& value) {
    zu::spool::testing::Printer p(u"Fax", PRINTER_ACCESS_ADMINISTER);
    // The size is given in bytes and includes the terminator: "Tonerra" has 7 characters, so (7 +
    // 1) * 2 = 16.
    ASSERT_EQ(SetPrinterDataExW(p.get(), u"PrinterDriverData", u"DeviceType", REG_SZ,
                                reinterpret_cast<LPBYTE>(const_cast<char16_t*>(value.c_str())),
                                static_cast<DWORD>((value.size() + 1) * 2)),
              ERROR_SUCCESS);
  }

  // The folder is set before the path of the ini file is asked for, and set again after the reset,
  // so that the next read of the group goes to the file just written and not to a cached value.
  // Each case can so have its own group within one process.
  void SetDeviceGroup(const std::u16string& group) {
    ZuUtils::CSxSConfig::ClearCache();
    ZuUtils::CSxSConfig::SetProductFolder(u"C:\\Product");
    fs::create_directories(zu::ToLinuxPath(u"C:\\Product"));
    const std::u16string ini = ZuUtils::CSxSConfig::GetConfigFilePath();
    fs::create_directories(fs::path(zu::ToLinuxPath(ini)).parent_path());
    ASSERT_TRUE(WritePrivateProfileStringW(u"DeviceInfo", u"DeviceGroup", group.c_str(), ini.c_str()));
    ZuUtils::CSxSConfig::ResetForTesting();
    ZuUtils::CSxSConfig::SetProductFolder(u"C:\\Product");
  }
};

// The type is compared with its exact case, so "tonerra" gets the XML job. The group "Beamstead"
// turns the right type back to XML, while another group or none leaves it at SOAP.
TEST_F(CorvoFaxSoapTest, JobTypeFollowsTheDeviceTypeAndGroup) {
  struct Case {
    const char16_t* type;  // null: no value
    const char16_t* group;
    DWORD job;
  };
  const Case cases[] = {{u"Tonerra", u"", ZuDeviceModel::kFaxJobSoap},
                        {u"Tonerra", u"Ink", ZuDeviceModel::kFaxJobSoap},
                        {u"Tonerra", u"Beamstead", ZuDeviceModel::kFaxJobXml},
                        {u"tonerra", u"", ZuDeviceModel::kFaxJobXml},
                        {u"InkJet", u"", ZuDeviceModel::kFaxJobXml}};
  for (const Case& c : cases) {
    SCOPED_TRACE(zu::ToUtf8(std::u16string(c.type) + u"/" + c.group));
    Fresh();
    SetDeviceType(c.type);
    SetDeviceGroup(c.group);
    AddRecipients(1);
    RenderPages(1);
    // The SOAP job learns its outcome from the activity log: an empty read before the fax, then
    // one with its entry. All cases get the script, and the XML ones reach the sent status through
    // the job's own state.
    script().logReads = {{}, {SendEntry(1, 5, ZuDeviceModel::kResultOk)}};
    ASSERT_EQ(Run(), S_OK);
    ASSERT_EQ(script().jobTypes, std::vector<DWORD>{c.job});
    EXPECT_EQ(fax->m_vRecipients[0].m_nStatus, kStatusSent);
    // The SOAP job gets no sender fields and no station in the header.
    EXPECT_EQ(script().Calls("set_FaxDriverType").empty(), c.job == ZuDeviceModel::kFaxJobSoap);
    EXPECT_EQ(script().Calls("get_StationInfo").empty(), c.job == ZuDeviceModel::kFaxJobSoap);
  }
}

TEST_F(CorvoFaxSoapTest, PagesAreStreamedFromTheirFilesWithMmr) {
  AddRecipients(1);
  RenderPages(2);
  // The entry with download id 3 was there before the fax and must not be taken for its result,
  // although it says sent. The fax's own entry, id 5, is first pending and decides only when it
  // turns to sent.
  script().logReads = {{SendEntry(1, 3, ZuDeviceModel::kResultOk)},
                       {SendEntry(1, 3, ZuDeviceModel::kResultOk), SendEntry(2, 5, ZuDeviceModel::kResultPending)},
                       {SendEntry(2, 5, ZuDeviceModel::kResultOk)}};
  ASSERT_EQ(Run(), S_OK);
  EXPECT_EQ(fax->m_vRecipients[0].m_nStatus, kStatusSent);
  EXPECT_EQ(conversion->header, u"|");
  std::vector<std::u16string> files;
  fax->GetImagePipe().GetRecipientsListOfOutputFiles(1, files);
  const auto images = script().Calls("SendFaxPageImage");
  ASSERT_EQ(images.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    // The call gets the name of the page file and no bytes, unlike the XML job, which passes the
    // whole content.
    EXPECT_EQ(images[i].text, files[i]);
    EXPECT_TRUE(images[i].bytes.empty());
    EXPECT_EQ(script().Calls("SendFaxPageConfig")[i].config.m_wsCompression, u"mmr");
  }
  EXPECT_EQ(script().Calls("set_FaxResolution").size(), 1u);
  EXPECT_EQ(script().Calls("get_FaxTxPhoneNumber").size(), 1u);
  EXPECT_TRUE(script().Calls("CancelFax").empty());
}

}  // namespace

namespace {

// The device's answers on both roads: each row scripts the scripted service's answers and says what the document
// makes of them: the recipients' ends and the statuses published, the attempts, and the times on the virtual clock.
class CorvoFaxRoadTest : public CorvoFaxSoapTest, public ::testing::WithParamInterface<bool> {
 protected:
  // The base class has set up the SOAP device, so only the XML road changes the type. The
  // parameter is true for SOAP.
  void SetUp() override {
    CorvoFaxSoapTest::SetUp();
    if (!Soap()) SetDeviceType(u"InkJet");
  }
  bool Soap() const { return GetParam(); }
  // Each SOAP fax shows up in the log as sent once it has ended.
  void LogEveryFaxSent() {
    // The log starts empty, and each EndFax adds an entry numbered by the call: entry 1 with
    // download id 5, then entry 2 with download id 6. The entries collect in the member logged, so
    // the second fax finds the first one's entry still there, and the loop over the rows has to
    // clear it each time.
    script().logReads = {{}};
    script().On("EndFax", [this](const FaxCall& call) -> HRESULT {
      logged.push_back(SendEntry(call.nth, call.nth + 4, ZuDeviceModel::kResultOk));
      script().logReads = {logged};
      return S_OK;
    });
  }
  // One attempt for the first of the recipients on the XML job, outside the recipient loop.
  void AttemptOnce() {
    // Sets what the recipient loop would have set, then makes the job as the document does and
    // sends once. The result of the call is not looked at; the tests read the recipient and the
    // recorded calls. There is no retry here, so a status meant for the loop, such as waiting for
    // a retry, can be seen as the attempt left it.
    fax->m_nCurrentRecipient = 0;
    fax->m_vRecipients[0].m_nStatus = kStatusPending;
    CScriptedFaxServiceInstall install(script());
    ZuDeviceModel::IServiceModelBase* pBase = nullptr;
    ZuDeviceModel::CServiceModelFactory factory;
    ASSERT_EQ(factory.CreateServiceAccess(3, u"127.0.0.7", 2, nullptr, &pBase, false, true), S_OK);
    auto* pService = dynamic_cast<ZuDeviceModel::IFaxService*>(static_cast<IDisposable*>(pBase));
    ZuDeviceModel::IFaxJobFactory* pFactory = nullptr;
    ZuDeviceModel::IFaxJob* pJob = nullptr;
    ASSERT_EQ(pService->GetJobFactory(&pFactory, 0), S_OK);
    ASSERT_EQ(pFactory->CreateFaxJob(&pJob, ZuDeviceModel::kFaxJobXml), S_OK);
    fax->SendFaxRecipient(pJob);
    pJob->Dispose();
    pFactory->Dispose();
    pBase->Dispose();
  }

  std::vector<FaxLogEntry> logged;
  // What a row's script saw while the document ran.
  struct Notes {
    // Handlers write here during the run and the row's own checks read it afterwards, since a
    // status shown only for a while is gone by the end. The map goes from the recipient's index to
    // all statuses published for it.
    std::vector<INT> shown;
    INT status = -1, reason = -1;
    int count = 0;
    DWORD tick = 0;
    std::map<size_t, std::set<INT>> seen;
  } notes;
};

// A failure HRESULT with the HTTP facility and the code 0x1F4, which is 500: the device answered
// and refused, as opposed to not being reached.
constexpr HRESULT kRefused500 = static_cast<HRESULT>(0x801901F4);
// Bits, so a row for both roads passes the mask test of either one.
constexpr int kXml = 1, kSoap = 2, kBoth = 3;
// Marks an expectation that the row leaves open; the loop then skips that comparison.
constexpr INT kAny = -100;

ZuDeviceModel::testing::DeviceJobState JobIn(DWORD state) {
  ZuDeviceModel::testing::DeviceJobState s;
  s.job = state;
  return s;
}

// The road's outcome table, read from the device's answer that ends an attempt: on the XML road the job's error
// status seen in the wait before the first page (one attempt), on the SOAP road the result of the fax's entry in
// the activity log (the whole document, whose one attempt it ends).
TEST_P(CorvoFaxRoadTest, TheDevicesAnswerGivesTheRecipientsOutcome) {
  struct Row {
    int road;
    DWORD answer;  // XML: FaxTxErrorStatus; SOAP: ResultCode
    bool redial;
    INT status, reason;
    bool cancel;
  };
  // The roads name the same event differently: a busy line leaves the XML recipient waiting for a
  // retry, while on the SOAP road it ends as line busy. A missing dial tone has its own reason on
  // XML and the general one on SOAP. Result 99 shows that an unknown code also ends as failed. A
  // stop at the device counts as cancelled on both.
  const Row rows[] = {
      {kXml, ZuDeviceModel::kErrorNoAnswer, false, kStatusRetryWait, kReasonNoAnswer, false},
      {kXml, ZuDeviceModel::kErrorBusy, false, kStatusRetryWait, kReasonLineBusy, false},
      {kXml, ZuDeviceModel::kErrorNoDialTone, false, kStatusFailed, kReasonNoDialTone, false},
      {kXml, ZuDeviceModel::kErrorStop, false, kStatusCancelled, kReasonNone, true},
      {kXml, ZuDeviceModel::kErrorCommunication, false, kStatusFailed, kReasonCommunication, true},
      {kXml, ZuDeviceModel::kErrorOutOfMemory, false, kStatusFailed, kReasonDeviceError, true},
      {kSoap, ZuDeviceModel::kResultBusy, false, kStatusLineBusy, kReasonLineBusy, false},
      {kSoap, ZuDeviceModel::kResultNoAnswer, false, kStatusNoAnswer, kReasonNoAnswer, false},
      {kSoap, ZuDeviceModel::kResultCommError, false, kStatusFailed, kReasonCommunication, false},
      {kSoap, ZuDeviceModel::kResultNoDialTone, false, kStatusFailed, kReasonOtherResult, false},
      {kSoap, 99, false, kStatusFailed, kReasonOtherResult, false},
      {kSoap, ZuDeviceModel::kResultStop, false, kStatusCancelled, kReasonNone, true},
  };
  for (const Row& row : rows) {
    if ((row.road & (Soap() ? kSoap : kXml)) == 0) continue;
    SCOPED_TRACE(row.answer);
    Fresh();
    if (Soap()) {
      AddRecipients(1);
      RenderPages(1);
      // The first read is the one before the fax and the second holds the fax's entry, with the
      // download id 5.
      script().logReads = {{}, {SendEntry(1, 5, row.answer, row.redial)}};
      ASSERT_EQ(Run(), S_OK);
      EXPECT_EQ(fax->m_vRecipients[0].m_nReason, row.reason);
    } else {
      // A second recipient keeps the job going when the first one is cancelled.
      AddRecipients(2);
      RenderPages(1);
      ZuDeviceModel::testing::DeviceJobState bad;
      bad.error = row.answer;
      // The very first poll already sees the error, which is why no page configuration may be
      // sent.
      script().states = {bad};
      AttemptOnce();
      // On the XML road the reason of a cancelled recipient is left open; the SOAP branch compares
      // it in every row.
      if (row.status != kStatusCancelled) {
        EXPECT_EQ(fax->m_vRecipients[0].m_nReason, row.reason);
      }
      EXPECT_TRUE(script().Calls("SendFaxPageConfig").empty()) << "the error comes before the first page";
    }
    EXPECT_EQ(fax->m_vRecipients[0].m_nStatus, row.status);
    EXPECT_EQ(script().Calls("CancelFax").size(), row.cancel ? 1u : 0u);
    EXPECT_EQ(script().Calls("StartFax").size(), 1u);
  }
}

// The document against scripted answers of the device: how each fault ends the attempt, how the recipient loop
// retries it, and when.
TEST_P(CorvoFaxRoadTest, TheDevicesAnswersGiveStatusesAttemptsAndTimes) {
  // One row is a whole scenario. Fields that a row does not name keep these defaults: both roads,
  // one recipient, one page, success, and no check on reason, attempts, starts or cancels. The
  // rows are written with designated initializers, which have to follow the order of the members,
  // so a new field must be placed with that in mind.
  struct Row {
    const char* name = nullptr;
    int roads = kBoth;
    std::function<void()> answers = nullptr;  // the device's answers, scripted
    int recipients = 1;
    int pages = 1;
    bool ownLog = false;  // SOAP: the row scripts the activity log itself
    HRESULT result = S_OK;
    std::vector<INT> status = {};  // every recipient's end, the first one's also as published
    INT reason = kAny;        // the first recipient's
    INT attempts = kAny;      // the first recipient's failed attempts
    int starts = kAny;        // StartFax calls
    int cancels = kAny;       // CancelFax calls
    std::vector<DWORD> gaps = {};  // from one StartFax to the next: at least this, less than this + 6 s
    std::function<void()> more = nullptr;  // the row's own checks
  };
  // Queues answers for the first calls; later calls succeed again, so two failures lead to a third
  // call that goes through. The inner lambda copies its values because it runs long after this one
  // has returned, once Fresh() has built the script for its row.
  const auto answer = [this](const char* call, std::vector<HRESULT> answers) {
    return [this, call, answers] { script().Answer(call, answers); };
  };
  // Sets the default as well as the first answer, so no number of retries gets past the fault.
  const auto always = [this](const char* call, HRESULT hr) {
    return [this, call, hr] {
      script().Answer(call, {hr});
      script().Default(call, hr);
    };
  };
  // The waits before the second, third and fourth attempt: one minute, then twice five. A fault
  // that lasts is thus tried four times in all, which is the attempt count such rows expect.
  const DWORD schedule[] = {60000, 300000, 300000};
  const std::vector<Row> rows = {
      // --- A job that does not get going: tried again after 5 s, no attempt counted.
      {.name = "the job not reached twice",
       .roads = kBoth,
       .answers = answer("StartFax", {kFail, kFail}),
       .status = {kStatusSent},
       .reason = kReasonNone,
       .attempts = 0,
       .starts = 3,
       .cancels = 0,
       .gaps = {5000, 5000},
       .more =
           [this] {
             // XML: nothing else waits between the starts.
             if (Soap()) return;
             // On XML the distance is exact, because the virtual clock moves only by the 5 s wait.
             // The SOAP road also waits for its log, so there only the range given by gaps is
             // checked.
             const auto calls = script().Calls("StartFax");
             ASSERT_EQ(calls.size(), 3u);
             EXPECT_EQ(calls[1].tick - calls[0].tick, 5000u);
             EXPECT_EQ(calls[2].tick - calls[1].tick, 5000u);
           }},
      {.name = "the job's address missing twice",
       .roads = kXml,
       .answers = answer("get_JobUri", {kFail, kFail}),
       .status = {kStatusSent},
       .reason = kReasonNone,
       .attempts = 0,
       .starts = 3,
       .cancels = 2,
       .gaps = {5000, 5000},
       .more =
           [this] {
             // Timed at the failing call itself. Both failed rounds had already started a job,
             // hence two cancels where the row before expects none.
             const auto calls = script().Calls("get_JobUri");
             ASSERT_EQ(calls.size(), 3u);
             EXPECT_EQ(calls[1].tick - calls[0].tick, 5000u);
             EXPECT_EQ(calls[2].tick - calls[1].tick, 5000u);
           }},
      {.name = "the log unread twice",
       .roads = kSoap,
       .answers = answer("GetFaxLogEntries", {kFail, kFail}),
       .status = {kStatusSent},
       .reason = kReasonNone,
       .attempts = 0,
       .cancels = 0},
      {.name = "the station asked until it answers",
       .roads = kXml,
       .answers =
           [this] {
             // The third ask answers. The published status is noted inside that call, after two
             // failures and before the success can change it.
             script().On("get_StationInfo", [this](const FaxCall& call) -> HRESULT {
               if (call.nth == 3) {
                 notes.status = Published()[0].m_vRecipients[0].m_nStatus;
                 return S_OK;
               }
               return kFail;
             });
           },
       .status = {kStatusSent},
       .more =
           [this] {
             // Every 20 s, the device shown unreachable meanwhile.
             const auto calls = script().Calls("get_StationInfo");
             ASSERT_EQ(calls.size(), 3u);
             EXPECT_EQ(calls[1].tick - calls[0].tick, 20000u);
             EXPECT_EQ(calls[2].tick - calls[1].tick, 20000u);
             EXPECT_EQ(notes.status, kStatusUnreachable);
           }},
      // --- The device refuses or is busy.
      {.name = "the job refused every time",
       .roads = kBoth,
       .answers = always("StartFax", kRefused500),
       .status = {kStatusFailed},
       .reason = kReasonDeviceError,
       .attempts = 4,
       .cancels = 0,
       .gaps = {60000, 300000, 300000}},
      {.name = "the first recipient's job refused every time, the other's taken",
       .roads = kBoth,
       .answers =
           [this] {
             // StartFax does not carry the number, so the handler looks at the number set last to
             // know whose job is being started.
             script().On("StartFax", [this](const FaxCall&) -> HRESULT {
               return script().Calls("set_FaxTxPhoneNumber").back().text == u"5550100" ? kRefused500 : S_OK;
             });
           },
       .recipients = 2,
       .status = {kStatusFailed, kStatusSent},
       .reason = kReasonDeviceError,  // the reason that held
       .attempts = 4,
       .starts = 5,
       .cancels = 0,  // a refused job leaves nothing on the device
       .more =
           [this, &schedule] {
             // Calls are numbered from 1 and each StartFax has one number set before it, so the
             // n-th start belongs to the number at index n - 1. The accepted start of the other
             // recipient is left out and the four refused ones remain, with three gaps to compare
             // with the schedule.
             std::vector<DWORD> refused;
             for (const FaxCall& c : script().Calls("StartFax"))
               if (script().Calls("set_FaxTxPhoneNumber")[static_cast<size_t>(c.nth - 1)].text == u"5550100")
                 refused.push_back(c.tick);
             ASSERT_EQ(refused.size(), 4u);
             for (size_t i = 0; i < 3; ++i) {
               EXPECT_GE(refused[i + 1] - refused[i], schedule[i]) << "retry " << i + 1;
               EXPECT_LT(refused[i + 1] - refused[i], schedule[i] + 6000) << "retry " << i + 1;
             }
           }},
      {.name = "the device busy once",
       .roads = kSoap,
       .answers = answer("StartFax", {E_ACCESSDENIED}),
       .status = {kStatusSent},
       .reason = kReasonNone,
       .attempts = 1,
       .cancels = 0,
       .gaps = {65000}},
      {.name = "the device busy at the start, shown and retried on the schedule",
       .roads = kSoap,
       .answers =
           [this] {
             // The queued answer turns the first start away. The handler only takes a note at the
             // second start, when the recipient still carries the reason of the attempt before.
             script().Answer("StartFax", {E_ACCESSDENIED});
             script().On("StartFax", [this](const FaxCall& call) -> HRESULT {
               if (call.nth == 2) notes.reason = fax->m_vRecipients[0].m_nReason;
               return S_OK;
             });
             script().On("GetFaxLogEntries", [this](const FaxCall& call) -> HRESULT {
               if (call.nth == 2) notes.status = Published()[0].m_vRecipients[0].m_nStatus;
               return S_OK;
             });
             // One read before each of the two attempts, then the one that shows the fax as sent.
             // The second read falls into the start of the retry, which is where the handler above
             // looks at the published status.
             script().logReads = {{}, {}, {SendEntry(1, 5, ZuDeviceModel::kResultOk)}};
           },
       .ownLog = true,
       .status = {kStatusSent},
       .starts = 2,
       .more =
           [this] {
             EXPECT_EQ(notes.status, kStatusRetryWait) << "shown while busy";
             EXPECT_EQ(notes.reason, kReasonLineUnavailable) << "on the retry";
             const auto starts = script().Calls("StartFax");
             // The first wait of the schedule, 60 s, and 5 s more, in agreement with the 65000 of
             // the previous row.
             EXPECT_GE(starts[1].tick - starts[0].tick, 60000u + 5000u);
           }},
      // --- A page that does not go: retried on the schedule.
      {.name = "a page image lost every time",
       .roads = kXml,
       .answers = always("SendFaxPageImage", kFail),
       .status = {kStatusFailed},
       .reason = kReasonNone,
       .attempts = 4,
       .starts = 4,
       .cancels = 4,
       .gaps = {60000, 300000, 300000},
       .more =
           [this, &schedule] {
             // From the end of a failed attempt to the start of the next.
             const auto ends = script().Calls("SendFaxPageImage");
             const auto starts = AttemptTicks(script());
             ASSERT_EQ(ends.size(), 4u);
             for (size_t i = 0; i < 3; ++i) {
               const DWORD gap = starts[i + 1] - ends[i].tick;
               EXPECT_GE(gap, schedule[i]) << "retry " << i + 1;
               EXPECT_LT(gap, schedule[i] + 5000) << "retry " << i + 1;
             }
           }},
      // SOAP: the job cancels its device job itself when a page image does not go.
      {.name = "a page image lost every time",
       .roads = kSoap,
       .answers = always("SendFaxPageImage", kFail),
       .status = {kStatusFailed},
       .reason = kReasonNone,
       .attempts = 4,
       .cancels = 0,
       .gaps = {60000, 300000, 300000}},
      {.name = "the first recipient's page image lost once, the other sent meanwhile",
       .roads = kXml,
       .answers = answer("SendFaxPageImage", {kFail}),
       .recipients = 2,
       .status = {kStatusSent, kStatusSent},
       .starts = 3,
       .more =
           [this] {
             // The order of the numbers shows that the loop does not stand still during a retry
             // wait: the second recipient is sent between the two attempts of the first.
             const auto numbers = script().Calls("set_FaxTxPhoneNumber");
             ASSERT_EQ(numbers.size(), 3u);
             EXPECT_EQ(numbers[0].text, u"5550100");
             EXPECT_EQ(numbers[1].text, u"5550101");
             EXPECT_EQ(numbers[2].text, u"5550100");
             const auto starts = AttemptTicks(script());
             EXPECT_GE(starts[2] - starts[0], 60000u);
           }},
      {.name = "a page configuration lost once",
       .roads = kBoth,
       .answers = answer("SendFaxPageConfig", {kFail}),
       .status = {kStatusSent},
       .reason = kReasonNone,
       .attempts = 1,
       .cancels = 1,
       .gaps = {60000}},
      // XML: the polls read the status too, and their reads' results do not count.
      {.name = "the job's status unread once",
       .roads = kSoap,
       .answers = answer("get_DovecastJobStatus", {kFail}),
       .status = {kStatusSent},
       .reason = kReasonNone,
       .attempts = 1,
       .cancels = 1,
       .gaps = {60000}},
      // --- An attempt abandoned after the job was made cancels it before the retry.
      {.name = "abandoned at the job's address", .roads = kXml, .answers = answer("get_JobUri", {kFail})},
      {.name = "abandoned at a page configuration", .roads = kBoth, .answers = answer("SendFaxPageConfig", {kFail})},
      {.name = "abandoned at a page image", .roads = kXml, .answers = answer("SendFaxPageImage", {kFail})},
      // --- The device's job ends on its own (XML).
      {.name = "the job cancelled at the panel",
       .roads = kXml,
       .answers = [this] { script().states = {JobIn(ZuDeviceModel::kJobCanceled)}; },
       .recipients = 2,
       .status = {kStatusCancelled, kStatusSent},  // the others go
       .starts = 2,
       .cancels = 0},  // the device ended its job
      {.name = "the job completed before its pages",
       .roads = kXml,
       .answers = [this] { script().states = {JobIn(ZuDeviceModel::kJobCompleted)}; },
       .recipients = 2,
       .status = {kStatusSent, kStatusSent},
       .starts = 3,
       .cancels = 0},
      {.name = "the job failed",
       .roads = kXml,
       .answers = [this] { script().states = {JobIn(ZuDeviceModel::kJobFailed)}; },
       .recipients = 2,
       .status = {kStatusSent, kStatusSent},
       .starts = 3,
       .cancels = 0},
      {.name = "a page call that sees the job cancelled",
       .roads = kXml,
       .answers = answer("SendFaxPageConfig", {ZuDeviceModel::ZU_E_FAXJOB_CANCELED}),
       .status = {kStatusCancelled},
       .starts = 1,
       .cancels = 0},
      {.name = "the job's document gone after the end",
       .roads = kXml,
       .answers =
           [this] {
             // The status is fine until EndFax has been called and has no job behind it
             // afterwards. A job that disappears after its end counts as sent, so there is no
             // second start.
             script().On("CheckJobStatus", [this](const FaxCall&) -> HRESULT {
               return script().Calls("EndFax").empty() ? S_OK : ZuDeviceModel::ZU_E_FAXJOB_NO_STATE;
             });
           },
       .status = {kStatusSent},
       .starts = 1},
      {.name = "a device that stays dialing",
       .roads = kXml,
       .answers =
           [this] {
             // The first poll sees an idle job and all later ones see dialing. Forty states are
             // more than the 31 s of waiting use up, so the page goes out because the limit has
             // passed and not because the dialing ended.
             ZuDeviceModel::testing::DeviceJobState dialing;
             dialing.machine = ZuDeviceModel::kMachineDialing;
             script().states = {ZuDeviceModel::testing::DeviceJobState{}};
             script().states.insert(script().states.end(), 40, dialing);
           },
       .status = {kStatusSent},
       .more =
           [this] {
             const auto checks = script().Calls("CheckJobStatus");
             const auto images = script().Calls("SendFaxPageImage");
             ASSERT_GE(checks.size(), 2u);
             ASSERT_EQ(images.size(), 1u);
             // Dialing is first seen at the second poll; the first poll more than 30 s later lets the image go.
             EXPECT_EQ(images[0].tick - checks[1].tick, 31000u);
           }},
      // --- The activity log (SOAP).
      {.name = "a busy line with a redial, followed until it is sent",
       .roads = kSoap,
       .answers =
           [this] {
             // Read 1 is the one before the fax, reads 2 and 3 show it busy with a redial pending,
             // read 4 shows it sent. The handler notes the state at read 4, before that result is
             // used, so it sees what the busy entries made of the recipient. The device redials by
             // itself, so there is only one start.
             script().logReads = {{},
                                  {SendEntry(1, 5, ZuDeviceModel::kResultBusy, true)},
                                  {SendEntry(1, 5, ZuDeviceModel::kResultBusy, true)},
                                  {SendEntry(1, 5, ZuDeviceModel::kResultOk)}};
             script().On("GetFaxLogEntries", [this](const FaxCall& call) -> HRESULT {
               if (call.nth == 4) {
                 notes.status = Published()[0].m_vRecipients[0].m_nStatus;
                 notes.reason = fax->m_vRecipients[0].m_nReason;
               }
               return S_OK;
             });
           },
       .ownLog = true,
       .status = {kStatusSent},
       .starts = 1,
       .more =
           [this] {
             EXPECT_EQ(notes.status, kStatusLineBusy);
             EXPECT_EQ(notes.reason, kReasonLineBusy);
             const auto reads = script().Calls("GetFaxLogEntries");
             ASSERT_EQ(reads.size(), 4u);
             EXPECT_EQ(reads[3].tick - reads[2].tick, 5000u);
           }},
      {.name = "the later entry of the fax's download id decides",
       .roads = kSoap,
       .answers =
           [this] {
             // The download id 3 was there before the fax and 6 belongs to another one, so neither
             // its success nor its stop may count. For id 5 the last read has two entries, a
             // failed entry 2 and a sent entry 4, and the later one wins.
             const FaxLogEntry old = SendEntry(1, 3, ZuDeviceModel::kResultCommError);
             script().logReads = {{old},
                                  {old, SendEntry(2, 5, ZuDeviceModel::kResultPending),
                                   SendEntry(3, 6, ZuDeviceModel::kResultOk)},
                                  {old, SendEntry(2, 5, ZuDeviceModel::kResultCommError, true),
                                   SendEntry(4, 5, ZuDeviceModel::kResultOk),
                                   SendEntry(3, 6, ZuDeviceModel::kResultStop)}};
           },
       .ownLog = true,
       .status = {kStatusSent},
       .cancels = 0},
      {.name = "the fax missing from the log, the device shown unreachable from the 21st read",
       .roads = kSoap,
       .answers =
           [this] {
             // The read before the fax and 21 empty ones, the one that finds it and the one that follows it; then
             // the second recipient's fax.
             std::vector<std::vector<FaxLogEntry>> reads(22);
             // Index 22, the 23rd read, is the first to find the fax, and the next one confirms
             // it. The third copy is the read before the second recipient's fax, and the last adds
             // that fax's entry with download id 6.
             const FaxLogEntry first = SendEntry(1, 5, ZuDeviceModel::kResultOk);
             reads.push_back({first});
             reads.push_back({first});
             reads.push_back({first});
             reads.push_back({first, SendEntry(2, 6, ZuDeviceModel::kResultOk)});
             script().logReads = reads;
             // Call 22 is made after 20 empty reads since the fax and call 23 after 21, so the
             // pair shows the status on both sides of the change. Both recipients are noted, since
             // the whole device is shown as unreachable.
             script().On("GetFaxLogEntries", [this](const FaxCall& call) -> HRESULT {
               if (call.nth == 22 || call.nth == 23) {
                 const auto published = Published();
                 notes.shown.push_back(published[0].m_vRecipients[0].m_nStatus);
                 notes.shown.push_back(published[0].m_vRecipients[1].m_nStatus);
               }
               return S_OK;
             });
           },
       .recipients = 2,
       .ownLog = true,
       .status = {kStatusSent, kStatusSent},
       .more =
           [this] {
             const std::vector<INT> expected = {kStatusPending, kStatusPending, kStatusUnreachable,
                                                kStatusUnreachable};
             EXPECT_EQ(notes.shown, expected);
             const auto calls = script().Calls("GetFaxLogEntries");
             // From the second read to the 23rd there are 21 steps of 10 s, so the fax is looked
             // for over 210 s.
             EXPECT_EQ(calls[22].tick - calls[1].tick, 21u * 10000u);
           }},
      // --- The device gone, and the user.
      {.name = "the device unreachable for 100 s, waited for every 20 s while the others take their turn",
       .roads = kBoth,
       .answers =
           [this] {
             // Sessions succeed until the job has been created, so the service can be obtained at
             // all. The first session after that starts the 100 s of absence, and each further
             // call compares its own tick with that start. The statuses are collected on every
             // call, because both recipients are shown as unreachable only during the wait.
             script().On("OpenSession", [this](const FaxCall& call) -> HRESULT {
               if (script().Calls("CreateFaxJob").empty()) return S_OK;
               if (notes.tick == 0) notes.tick = call.tick;
               const auto published = Published();
               for (size_t i = 0; i < published[0].m_vRecipients.size(); ++i)
                 notes.seen[i].insert(published[0].m_vRecipients[i].m_nStatus);
               return call.tick - notes.tick < 100000 ? kFail : S_OK;
             });
           },
       .recipients = 2,
       .status = {kStatusSent, kStatusSent},
       .attempts = 0,  // a device not reached counts no attempt
       .more =
           [this] {
             // One session for the attempt and one for each ask of the device, 20 s apart: 100 s of absence take
             // six.
             size_t failed = 0;
             for (const FaxCall& c : script().Calls("OpenSession"))
               failed += c.tick - notes.tick < 100000 && c.tick >= notes.tick;
             // One session of tolerance to either side of the six expected.
             EXPECT_GE(failed, 5u);
             EXPECT_LE(failed, 7u);
             EXPECT_TRUE(notes.seen[0].count(kStatusUnreachable));
             EXPECT_TRUE(notes.seen[1].count(kStatusUnreachable));
             // The second recipient goes first once the device answers again.
             const auto numbers = script().Calls("set_FaxTxPhoneNumber");
             // Two numbers in all: the failed attempt never came as far as setting one, and the
             // first recipient moved behind the second.
             ASSERT_EQ(numbers.size(), 2u);
             EXPECT_EQ(numbers[0].text, u"5550101");
             EXPECT_EQ(numbers[1].text, u"5550100");
           }},
      {.name = "the user cancels while the device is waited for",
       .roads = kBoth,
       .answers =
           [this] {
             // Both recipients are cancelled during the third failed session, while the document
             // is waiting for the device. The count has to stay at 3, so the cancel must be
             // noticed before the device is asked again, and no fax is ever started.
             script().On("OpenSession", [this](const FaxCall&) -> HRESULT {
               if (script().Calls("CreateFaxJob").empty()) return S_OK;
               if (++notes.count == 3) {
                 CancelInMonitor(0);
                 CancelInMonitor(1);
               }
               return kFail;
             });
           },
       .recipients = 2,
       .result = ZuFaxErrors::ZU_E_FAX_ALL_CANCELLED,
       .status = {kStatusCancelled, kStatusCancelled},
       .starts = 0,
       .more =
           [this] {
             EXPECT_EQ(notes.count, 3) << "no ask of the device after the cancel";
             EXPECT_EQ(script().liveObjects, 0);
           }},
      {.name = "the user cancels during the second page",
       .roads = kXml,
       .answers =
           [this] {
             // The cancel arrives while the second of three images is being sent, and that call
             // still succeeds. The document has to see the cancel before the third image, cancel
             // the device's job once and never call EndFax.
             script().On("SendFaxPageImage", [this](const FaxCall& call) -> HRESULT {
               if (call.nth == 2) CancelInMonitor(0);
               return S_OK;
             });
           },
       .pages = 3,
       .result = ZuFaxErrors::ZU_E_FAX_ALL_CANCELLED,
       .status = {kStatusCancelled},
       .cancels = 1,
       .more =
           [this] {
             EXPECT_EQ(script().Calls("SendFaxPageImage").size(), 2u);
             EXPECT_TRUE(script().Calls("EndFax").empty());
             EXPECT_EQ(script().liveObjects, 0);
           }},
  };
  for (const Row& row : rows) {
    if ((row.roads & (Soap() ? kSoap : kXml)) == 0) continue;
    SCOPED_TRACE(row.name);
    Fresh();
    logged.clear();
    notes = {};
    AddRecipients(row.recipients);
    RenderPages(row.pages);
    // Set before the row's own answers, so a row can still script over it. Rows with ownLog supply
    // all reads themselves.
    if (!row.ownLog) LogEveryFaxSent();
    row.answers();
    // The start of the name selects the checks: rows named "abandoned" are judged by the block
    // below and skip all the common ones, so renaming such a row changes what is tested.
    const bool bAbandoned = std::string(row.name).rfind("abandoned", 0) == 0;
    ASSERT_EQ(Run(), row.result);
    if (bAbandoned) {
      // The retry sends it; the cancel of the job left behind comes before the retry's job.
      EXPECT_EQ(fax->m_vRecipients[0].m_nStatus, kStatusSent);
      const auto cancels = script().Calls("CancelFax");
      const auto starts = script().Calls("StartFax");
      ASSERT_EQ(cancels.size(), 1u);
      ASSERT_EQ(starts.size(), 2u);
      // The virtual clock may not move between the cancel and the retry, so equal ticks are
      // allowed here, and the recorded order of the calls decides below. The search from the back
      // finds the last StartFax, which is the retry's.
      EXPECT_LE(cancels[0].tick, starts[1].tick);
      const auto names = script().Names();
      EXPECT_LT(std::find(names.begin(), names.end(), "CancelFax") - names.begin(),
                std::find(names.rbegin(), names.rend(), "StartFax").base() - names.begin());
      continue;
    }
    ASSERT_EQ(fax->m_vRecipients.size(), row.status.size());
    for (size_t i = 0; i < row.status.size(); ++i)
      EXPECT_EQ(fax->m_vRecipients[i].m_nStatus, row.status[i]) << "recipient " << i;
    // What the user sees must agree with the job's own state; the common checks compare this for
    // the first recipient.
    EXPECT_EQ(Published()[0].m_vRecipients[0].m_nStatus, row.status[0]) << "published";
    const RecipientState& r = fax->m_vRecipients[0];
    if (row.reason != kAny) {
      EXPECT_EQ(r.m_nReason, row.reason);
    }
    if (row.attempts != kAny) {
      EXPECT_EQ(r.m_nAttempts, row.attempts);
    }
    if (row.starts != kAny) {
      EXPECT_EQ(script().Calls("StartFax").size(), static_cast<size_t>(row.starts));
    }
    if (row.cancels != kAny) {
      EXPECT_EQ(script().Calls("CancelFax").size(), static_cast<size_t>(row.cancels));
    }
    // The list also fixes the number of attempts: three gaps demand exactly four starts.
    if (!row.gaps.empty()) {
      const auto starts = AttemptTicks(script());
      ASSERT_EQ(starts.size(), row.gaps.size() + 1);
      for (size_t i = 0; i < row.gaps.size(); ++i) {
        const DWORD gap = starts[i + 1] - starts[i];
        EXPECT_GE(gap, row.gaps[i]) << "start " << i + 2;
        // The 6 s allow for the polls and log reads that lie between two starts; a wait taken from
        // the wrong step of the schedule is far outside them.
        EXPECT_LT(gap, row.gaps[i] + 6000) << "start " << i + 2;
      }
    }
    if (row.more) row.more();
  }
}

INSTANTIATE_TEST_SUITE_P(Roads, CorvoFaxRoadTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Soap" : "Xml"; });
// Runs the job once, keeps its Recipients.txt, and then runs a second job with that file in its
// folder. Recipients count as sent only if the creation tick and the number both agree: the same
// job starts nothing, another tick sends both again, and a changed second number sends just that
// one.
TEST_F(CorvoFaxSendTest, AReplayOfTheJobSendsNoRecipientTwice) {
  struct Case {
    const char* name;
    DWORD tick;                // the replay's creation tick
    const char16_t* second;    // the replay's second number
    size_t starts;             // attempts of the replay
  };
  const Case cases[] = {{"the same job", 99, u"5550101", 0},
                        {"another job of that number", 100, u"5550101", 2},
                        {"a recipient changed", 99, u"5550199", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    AddRecipients(2);
    RenderPages(1);
    ASSERT_EQ(Run(), S_OK);
    std::string kept;
    {
      // Read before Fresh(), because destroying the job also removes its folder. A host that died
      // would have left the file there.
      std::ifstream in(zu::ToLinuxPath(fax->GetRenderDir() + u"\\Recipients.txt"), std::ios::binary);
      kept.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_FALSE(kept.empty());
    // The host died; the spooler plays the job again into a new controller over the same folder.
    Fresh();
    fax->m_dwCreationTick = c.tick;
    AddRecipients(2);
    fax->m_vRecipients[1].m_wsFaxNumber = c.second;
    RenderPages(1);
    // Goes into the folder of the new job and has to be there before Run, as that is where the
    // recipients already sent are left out.
    WriteText(fax->GetRenderDir() + u"\\Recipients.txt", kept);
    ASSERT_EQ(Run(), S_OK);
    // Fresh() started a new script, so only the starts of the replay are counted.
    EXPECT_EQ(script().Calls("StartFax").size(), c.starts);
    EXPECT_EQ(fax->m_vRecipients[0].m_nStatus, kStatusSent);
    EXPECT_EQ(fax->m_vRecipients[1].m_nStatus, kStatusSent);
    const auto published = Published();
    ASSERT_EQ(published.size(), 1u);
    // Also holds where the replay started nothing: the monitor's list was emptied in between, so
    // the status has to be published anew.
    EXPECT_EQ(published[0].m_vRecipients[0].m_nStatus, kStatusSent) << "reported sent";
  }
}

}  // namespace
