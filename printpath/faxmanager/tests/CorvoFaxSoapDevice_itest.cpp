// The end of the document on a "Tonerra" queue with the real fax service and its SOAP job, against the device
// emulator (its SOAP side on :8295, its activity log over HTTP), on the virtual clock. The service and the objects
// it hands out are seen through thin wrappers that record each log read's tick, let a test look at the status
// channel at a given read, and hold the clock while a call talks to the device: a pacer thread moves time on
// only between such calls, so the print path's waits pass at once while no time-out of a request in flight does.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devicemanager/testing/NetworkDeviceFixture.h"
#include "faxservice/service/FaxService.h"
#include "faxservice/servicemodellib/ServiceRegistry.h"
#include "faxservice/testing/SoapPeer.h"
#include "platform/file/Profile.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Kernel.h"
#include "platform/testing/SpoolTestUtil.h"
#include "platform/testing/Emulator.h"
#include "platform/testing/Peers.h"
#include "printpath/faxmanager/CorvoFax.h"
#include "printpath/statuslib/DovecastStatusNotification.h"

namespace {

using namespace ZuDovecastBusinessLogicLib;
using ZuDeviceModel::FaxLogEntry;

// What the wrappers saw, and the hook a test runs at the n-th log read (1 for the first).
struct Seen {
  std::vector<DWORD> logReads;  // GetTickCount of each GetFaxLogEntries
  std::vector<DWORD> jobTypes;
  int cancels = 0;  // CancelFax
  std::function<void(int)> onLogRead;
  HRESULT xmlJobAnswer = E_FAIL;  // the XML job is another road's: this test only sees that it was asked for
};
Seen g_seen;

// The test's own loopback address, and its build's: the SOAP side's ports are fixed, and checkouts that run their
// suites at the same time must not meet on them.
std::string DeviceAddress() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const size_t h = std::hash<std::string>{}(std::string(info->test_suite_name()) + "." + info->name() + "|" +
                                            zu::testing::BinaryDir());
  return "127.39." + std::to_string(1 + h % 250) + "." + std::to_string(1 + (h >> 8) % 250);
}
zu::VirtualClock* g_pClock = nullptr;

// Calls that may talk to the device, in progress.
std::atomic<int> g_busy{0};
struct Busy {
  Busy() { ++g_busy; }
  ~Busy() { --g_busy; }
};

// The job as the print path drives it; the calls that reach the device hold the clock.
class CSeenJob : public ZuDeviceModel::IFaxJob, public IDisposableImpl {
 public:
  explicit CSeenJob(ZuDeviceModel::IFaxJob* pJob) : m_p(pJob) {}
  ~CSeenJob() override { m_p->Dispose(); }
  using S = std::u16string;
  HRESULT get_FaxTxPhoneNumber(S& ws) override { return m_p->get_FaxTxPhoneNumber(ws); }
  HRESULT set_FaxTxPhoneNumber(const S& ws) override { return m_p->set_FaxTxPhoneNumber(ws); }
  HRESULT get_FaxPrefix(S& ws) override { return m_p->get_FaxPrefix(ws); }
  HRESULT set_FaxPrefix(const S& ws) override { return m_p->set_FaxPrefix(ws); }
  HRESULT get_NumPages(DWORD& n) override { return m_p->get_NumPages(n); }
  HRESULT set_NumPages(DWORD n) override { return m_p->set_NumPages(n); }
  HRESULT get_JobUri(S& ws) override { return m_p->get_JobUri(ws); }
  HRESULT set_FaxResolution(DWORD n) override { return m_p->set_FaxResolution(n); }
  HRESULT get_DovecastJobStatus(ZuDeviceModel::DovecastJobStatus& st) override {
    return m_p->get_DovecastJobStatus(st);
  }
  HRESULT get_FaxJobState(DWORD& n) override { return m_p->get_FaxJobState(n); }
  HRESULT get_FaxTxPageState(S& ws) override { return m_p->get_FaxTxPageState(ws); }
  HRESULT get_FaxTxErrorStatus(S& ws) override { return m_p->get_FaxTxErrorStatus(ws); }
  HRESULT set_DeviceAddress(const S& ws) override { return m_p->set_DeviceAddress(ws); }
  HRESULT StartFax() override {
    Busy b;
    return m_p->StartFax();
  }
  HRESULT EndFax() override {
    Busy b;
    return m_p->EndFax();
  }
  HRESULT CancelFax() override {
    Busy b;
    ++g_seen.cancels;
    return m_p->CancelFax();
  }
  HRESULT SendFaxPageConfig(const S& ws, const ZuDeviceModel::FaxPageConfig* p) override {
    Busy b;
    return m_p->SendFaxPageConfig(ws, p);
  }
  HRESULT SendFaxPageImage(const S& ws, const BYTE* p, DWORD cb) override {
    Busy b;
    return m_p->SendFaxPageImage(ws, p, cb);
  }
  HRESULT CheckJobStatus(const S& ws) override {
    Busy b;
    return m_p->CheckJobStatus(ws);
  }
  HRESULT get_StationInfo(S& a, S& b) override {
    Busy busy;
    return m_p->get_StationInfo(a, b);
  }
  HRESULT get_FaxUserName(S& ws) override { return m_p->get_FaxUserName(ws); }
  HRESULT get_FaxUserDomain(S& ws) override { return m_p->get_FaxUserDomain(ws); }
  HRESULT set_FaxUserName(const S& ws) override { return m_p->set_FaxUserName(ws); }
  HRESULT get_FaxMachineName(S& ws) override { return m_p->get_FaxMachineName(ws); }
  HRESULT set_FaxUserDomain(const S& ws) override { return m_p->set_FaxUserDomain(ws); }
  HRESULT get_FaxApplicationName(S& ws) override { return m_p->get_FaxApplicationName(ws); }
  HRESULT set_FaxMachineName(const S& ws) override { return m_p->set_FaxMachineName(ws); }
  HRESULT get_FaxFileName(S& ws) override { return m_p->get_FaxFileName(ws); }
  HRESULT set_FaxApplicationName(const S& ws) override { return m_p->set_FaxApplicationName(ws); }
  HRESULT get_FaxDriverType(S& ws) override { return m_p->get_FaxDriverType(ws); }
  HRESULT set_FaxFileName(const S& ws) override { return m_p->set_FaxFileName(ws); }
  HRESULT set_FaxDriverType(const S& ws) override { return m_p->set_FaxDriverType(ws); }

 private:
  ZuDeviceModel::IFaxJob* m_p;
};

// The wrapper takes over the caller's reference and hands out its own.
template <class TWrapper, class TInterface>
void Wrap(TInterface** pp) {
  auto* pWrapper = new TWrapper(*pp);
  pWrapper->AddRef();
  *pp = pWrapper;
}

class CSeenLog : public ZuDeviceModel::IFaxLogInfo, public IDisposableImpl {
 public:
  explicit CSeenLog(ZuDeviceModel::IFaxLogInfo* pLog) : m_pLog(pLog) {}
  ~CSeenLog() override { m_pLog->Dispose(); }
  HRESULT GetFaxLogEntries(std::vector<FaxLogEntry>& received, std::vector<FaxLogEntry>& sent, DWORD r) override {
    g_seen.logReads.push_back(GetTickCount());
    if (g_seen.onLogRead) g_seen.onLogRead(static_cast<int>(g_seen.logReads.size()));
    Busy b;
    return m_pLog->GetFaxLogEntries(received, sent, r);
  }
  HRESULT GetFaxLogEntry(DWORD type, LONGLONG id, FaxLogEntry* pEntry) override {
    return m_pLog->GetFaxLogEntry(type, id, pEntry);
  }
  HRESULT GetResultCodeDisplayPatterns(std::vector<std::pair<DWORD, std::u16string>>& table) override {
    return m_pLog->GetResultCodeDisplayPatterns(table);
  }

 private:
  ZuDeviceModel::IFaxLogInfo* m_pLog;
};

class CSeenJobFactory : public ZuDeviceModel::IFaxJobFactory, public IDisposableImpl {
 public:
  explicit CSeenJobFactory(ZuDeviceModel::IFaxJobFactory* pFactory) : m_pFactory(pFactory) {}
  ~CSeenJobFactory() override { m_pFactory->Dispose(); }
  HRESULT Initialize(ZuDeviceModel::IXmlDocumentFactory* f, ZuDeviceModel::IXmlDocumentCache* c,
                     ZuIOStack::IHTTPClient* h) override {
    return m_pFactory->Initialize(f, c, h);
  }
  HRESULT CreateFaxJob(ZuDeviceModel::IFaxJob** ppJob, DWORD dwType) override {
    g_seen.jobTypes.push_back(dwType);
    if (dwType != ZuDeviceModel::kFaxJobSoap) {
      *ppJob = nullptr;
      return g_seen.xmlJobAnswer;
    }
    Busy b;
    const HRESULT hr = m_pFactory->CreateFaxJob(ppJob, dwType);
    if (SUCCEEDED(hr) && *ppJob) Wrap<CSeenJob>(ppJob);
    return hr;
  }
  HRESULT CreateFaxTestJob(ZuDeviceModel::IFaxTestJob** pp) override { return m_pFactory->CreateFaxTestJob(pp); }
  HRESULT CreateFaxUploadJob(ZuDeviceModel::IFaxUploadJob** pp) override {
    return m_pFactory->CreateFaxUploadJob(pp);
  }
  HRESULT CreateFaxInternalPrintInterface(ZuDeviceModel::IFaxInternalPrint** pp, const std::set<DWORD>& s) override {
    return m_pFactory->CreateFaxInternalPrintInterface(pp, s);
  }

 private:
  ZuDeviceModel::IFaxJobFactory* m_pFactory;
};

class CSeenFaxService : public ZuDeviceModel::CFaxService {
 public:
  HRESULT Initialize(ZuDeviceManager::IDevice* pDevice, ZuUtils::IProgress* pProgress,
                     std::vector<DWORD> options) override {
    Busy b;
    return CFaxService::Initialize(pDevice, pProgress, std::move(options));
  }
  HRESULT OpenSession(ZuUtils::IProgress* pProgress, DWORD dwTimeoutMs) override {
    Busy b;
    return CFaxService::OpenSession(pProgress, dwTimeoutMs);
  }
  HRESULT CloseSession() override {
    Busy b;
    return CFaxService::CloseSession();
  }
  HRESULT GetJobFactory(ZuDeviceModel::IFaxJobFactory** pp, DWORD r) override {
    Busy b;
    HRESULT hr = CFaxService::GetJobFactory(pp, r);
    if (SUCCEEDED(hr) && *pp) Wrap<CSeenJobFactory>(pp);
    return hr;
  }
  HRESULT GetFaxLogInfo(ZuDeviceModel::IFaxLogInfo** pp, DWORD r) override {
    Busy b;
    HRESULT hr = CFaxService::GetFaxLogInfo(pp, r);
    if (SUCCEEDED(hr) && *pp) Wrap<CSeenLog>(pp);
    return hr;
  }
};

// Moves the virtual clock on: a hundred times faster than real time while no call talks to the device, at real
// time while one does (its requests wait on the device as they would). Being a registered thread that never waits
// in the layer, it keeps the clock from jumping by itself.
DWORD WINAPI Pace(void* pArg) {
  auto* pStop = static_cast<std::atomic<bool>*>(pArg);
  while (!*pStop) {
    usleep(1000);
    g_pClock->Advance(g_busy == 0 ? 100 : 1);
  }
  return 0;
}

// The page conversion is not this road's: each page keeps its captured file as its page file, of a known size.
class CKeptPages : public ZuFax::IPageConversion {
 public:
  HRESULT ConvertSourceFaxPages(ZuFax::CFaxImagePipe& store, const std::u16string&, const std::u16string&,
                                const std::u16string&) override {
    for (DWORD id : store.GetListOfPageIDs()) {
      ZuFax::CCorvoAiOPageInfo page;
      store.GetFaxPage(id, page);
      page.m_nWidth = 2528;
      page.m_nHeight = 3300;
      store.SaveFaxPage(id, page);
    }
    return S_OK;
  }
  void Cleanup() override {}
};

class CorvoFaxSoapDeviceTest : public ZuDeviceManagerTest::NetworkDeviceTest {
 protected:
  void SetUp() override {
    NetworkDeviceTest::SetUp();
    g_seen = Seen{};
    auto* pFactory = new ZuDeviceModel::CServiceFactory<CSeenFaxService>();
    pFactory->AddRef();
    ZuDeviceModel::CServiceRegistry::Instance().RegisterServiceFactory(ZuDeviceModel::kServiceTypeFax, pFactory);
    pFactory->Dispose();
    zu::spool::testing::AddPrinterNamed(u"Fax");
    SetDeviceType(u"Tonerra");
    ASSERT_TRUE(monitor.CreateSharedMemory());
    clock = std::make_unique<zu::VirtualClock>();
    g_pClock = clock.get();
    m_hPacer = CreateThread(nullptr, 0, Pace, &m_stopPacer, 0, nullptr);
    ASSERT_NE(m_hPacer, nullptr);
  }
  void TearDown() override {
    m_stopPacer = true;
    if (m_hPacer) {
      WaitForSingleObject(m_hPacer, INFINITE);
      CloseHandle(m_hPacer);
    }
    clock.reset();
    g_pClock = nullptr;
    fax.reset();
    UnplugUsbDevice();
    device.reset();
    std::string message;
    zu::spool::RemovePrinterCommand(u"Fax", message);
    NetworkDeviceTest::TearDown();
  }

  void SetDeviceType(const std::u16string& value) {
    zu::spool::testing::Printer p(u"Fax", PRINTER_ACCESS_ADMINISTER);
    ASSERT_EQ(SetPrinterDataExW(p.get(), u"PrinterDriverData", u"DeviceType", REG_SZ,
                                reinterpret_cast<LPBYTE>(const_cast<char16_t*>(value.c_str())),
                                static_cast<DWORD>((value.size() + 1) * 2)),
              ERROR_SUCCESS);
  }

  // The emulator with the SOAP road's model and its SOAP side, found as CN12345 through its device file. The
  // device's address is a plain IP address, as the SOAP endpoint is built from it: its HTTP side is on port 80.
  void StartDevice(const std::string& script = "") {
    const std::string address = DeviceAddress();
    std::string scriptFile;
    if (!script.empty()) {
      scriptFile = zu::testing::MakeTempDir("script") + "/script.json";
      std::ofstream(scriptFile) << script;
    }
    device = std::make_unique<zu::testing::CDeviceEmulator>(address, "soap", "", scriptFile, ZU_DEVICE_SOAP, 80);
    const std::string& hostPort = device->HostPort();
    ASSERT_EQ(hostPort, address + ":80");
    WriteDemoFile(zu::ToUtf16(address));
    Write(u"CN12345", u"ConfigInfo", u"PortNumber", u"80");
    ZuDeviceManagerTest::ReportDemoDevice(zu::ToUtf16(address));
  }

  // The same device plugged in by USB: zu-usb puts the composite device SN in the device tree, its REST function
  // carrying HTTP to the emulator and its SOAP fax function the SOAP side.
  void PlugUsbDevice() {
    const std::string address = DeviceAddress();
    device = std::make_unique<zu::testing::CDeviceEmulator>(address, "soap", "", "", ZU_DEVICE_SOAP);
    m_usbPid = ZuIOStack::peers::Spawn({zu::testing::BinaryDir() + "/sim/usb/zu-usb", "--device",
                                        std::string(ZU_USB_FIXTURES) + "/corvo-soap-usb.ini", "--http",
                                        device->HostPort(), "--log", zu::testing::MakeTempDir("usb") + "/usb.log"},
                                       &m_usbOut);
    std::string line;
    char c;
    while (read(m_usbOut, &c, 1) == 1 && c != '\n') line += c;
    ASSERT_EQ(line, "ready 4");
    m_deviceId = u"SN:USB";
  }
  void UnplugUsbDevice() {
    if (m_usbPid <= 0) return;
    kill(m_usbPid, SIGTERM);
    waitpid(m_usbPid, nullptr, 0);
    close(m_usbOut);
    m_usbPid = -1;
  }

  // A document of one rendered page for the numbers given.
  void MakeFax(const std::vector<std::u16string>& numbers) {
    fax = std::make_unique<ZuFax::CCorvoFax>();
    fax->m_wsPrinterName = u"Fax";
    fax->m_dwJobId = 7;
    fax->m_dwCreationTick = 99;
    fax->m_wsDeviceId = m_deviceId;
    fax->m_wsDocumentName = u"letter.doc";
    ASSERT_EQ(fax->InitializeOutputCacheLocation(), S_OK);
    fax->GetImagePipe().SetPageConversion(std::make_unique<CKeptPages>());
    for (size_t i = 0; i < numbers.size(); ++i) {
      RecipientState r;
      r.m_nIndex = static_cast<INT>(i);
      r.m_wsFaxNumber = numbers[i];
      fax->m_vRecipients.push_back(r);
    }
    ASSERT_EQ(fax->StartDocument(), S_OK);
    ASSERT_EQ(fax->StartPage(0, ZuFax::kDocumentPage), S_OK);
    BITMAPINFOHEADER bmih = {};
    bmih.biSize = 40;
    bmih.biWidth = 64;
    bmih.biHeight = 32;
    bmih.biPlanes = 1;
    bmih.biBitCount = 24;
    bmih.biSizeImage = 64 * 3 * 32;
    std::vector<BYTE> bits(bmih.biSizeImage, 0xFF);
    for (size_t i = 0; i < bits.size(); i += 7) bits[i] = 0;
    ASSERT_TRUE(fax->AppendBand(bmih, bits.data(), bmih.biSizeImage));
  }

  std::vector<CDovecastSettingsInfo> Published() {
    EXPECT_TRUE(monitor.ReadFromSharedMemory());
    monitor.UnlockSharedMemory();
    return monitor.GetJobList();
  }

  // Replaces the emulator's fault rules.
  void Script(const std::string& script) {
    const std::string file = zu::testing::MakeTempDir("script") + "/rules.json";
    std::ofstream(file) << script;
    const auto out = ZuIOStack::peers::Run({"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "--data-binary",
                                            "@" + file, "http://" + device->HostPort() + "/zu-device/script"});
    ASSERT_EQ(out.text, "200") << script;
  }

  // The recipient's status and reason at each log read, before the read; then the extra hook.
  void FollowRecipient(size_t i, std::function<void(int)> extra = nullptr) {
    m_followed.clear();
    g_seen.onLogRead = [this, i, extra](int n) {
      m_followed.push_back({fax->m_vRecipients[i].m_nStatus, fax->m_vRecipients[i].m_nReason});
      if (extra) extra(n);
    };
  }

  std::vector<std::string> SoapCalls(const std::string& op) const {
    std::vector<std::string> lines;
    for (const std::string& line : device->LogLines())
      if (line.find("\"method\": \"SOAP\"") != std::string::npos &&
          line.find("\"uri\": \"" + op + "\"") != std::string::npos)
        lines.push_back(line);
    return lines;
  }

  std::unique_ptr<zu::VirtualClock> clock;
  std::atomic<bool> m_stopPacer{false};
  HANDLE m_hPacer = nullptr;
  ZuDovecastStatus::CFaxStatusNotification monitor{u"Fax"};
  std::unique_ptr<zu::testing::CDeviceEmulator> device;
  std::unique_ptr<ZuFax::CCorvoFax> fax;
  std::vector<std::pair<INT, INT>> m_followed;
  std::u16string m_deviceId = u"CN12345:NW";
  pid_t m_usbPid = -1;
  int m_usbOut = -1;
};

TEST_F(CorvoFaxSoapDeviceTest, TwoRecipientsArePendingThenSent) {
  StartDevice();
  MakeFax({u"5551234", u"5555678"});
  ASSERT_EQ(fax->EndDocument(), S_OK);
  EXPECT_EQ(g_seen.jobTypes, std::vector<DWORD>{ZuDeviceModel::kFaxJobSoap});
  for (const auto& r : fax->m_vRecipients) EXPECT_EQ(r.m_nStatus, kStatusSent) << zu::ToUtf8(r.m_wsFaxNumber);
  EXPECT_EQ(SoapCalls("BeginJob").size(), 2u);
  EXPECT_EQ(SoapCalls("EndJob").size(), 2u);
  for (const char* dir : {"/fax-0001", "/fax-0002"}) {
    std::ifstream meta(device->OutDir() + dir + "/fax.json");
    const std::string text((std::istreambuf_iterator<char>(meta)), {});
    EXPECT_NE(text.find("\"road\": \"soap\""), std::string::npos) << text;
  }
}

// The device busy at the first BeginJob: the attempt did not get going and waits for its retry (8, reason 13);
// it is sent 60 s after its end.
TEST_F(CorvoFaxSoapDeviceTest, ABusyDeviceAtTheFirstBeginJobIsSentOnTheRetry) {
  StartDevice(R"({"rules": [{"name": "busy", "method": "SOAP", "uri": "BeginJob", "times": 1,
                             "soap_fault": "Device busy"}]})");
  MakeFax({u"5551234"});
  INT shown = -1;
  FollowRecipient(0, [&](int n) {
    if (n != 2) return;
    const auto jobs = Published();
    if (!jobs.empty()) shown = jobs[0].m_vRecipients[0].m_nStatus;
  });
  ASSERT_EQ(fax->EndDocument(), S_OK);
  EXPECT_EQ(shown, kStatusRetryWait);
  ASSERT_GE(m_followed.size(), 2u);
  EXPECT_EQ(m_followed[1], std::make_pair(INT{kStatusRetryWait}, INT{kReasonLineUnavailable}));
  ASSERT_GE(g_seen.logReads.size(), 2u);
  EXPECT_GE(g_seen.logReads[1] - g_seen.logReads[0], 60000u + 5000u);
  EXPECT_EQ(fax->m_vRecipients[0].m_nStatus, kStatusSent);
  const auto begins = SoapCalls("BeginJob");
  ASSERT_EQ(begins.size(), 2u);
  EXPECT_NE(begins[0].find("\"fault\": \"Device busy\""), std::string::npos) << begins[0];
  EXPECT_NE(begins[1].find("\"fault\": null"), std::string::npos) << begins[1];
}

// What the activity log says of the fax decides the recipient; a redial is followed to its end. A stop result
// sets the cancel command, so the attempt ends with CancelFax: the device job was ended by EndFax, so no
// CancelJob goes out.
TEST_F(CorvoFaxSoapDeviceTest, ActivityLogResultsGiveTheOutcome) {
  struct Case {
    const char* name;
    const char* rule;  // the EndJob rule's own keys
    INT status, reason;
    std::pair<INT, INT> seenOnTheWay;  // {-1, -1}: nothing to look for
    bool cancel;
  };
  const Case cases[] = {
      {"busy, redial, ok",
       R"("log_results": [{"result": "busy", "redial": true}, {"result": "ok"}])",
       kStatusSent,
       kReasonNone,
       {kStatusLineBusy, kReasonLineBusy},
       false},
      {"noAnswer", R"("result_code": "noAnswer")", kStatusNoAnswer, kReasonNoAnswer, {-1, -1}, false},
      {"stop", R"("result_code": "stop")", kStatusCancelled, kReasonNone, {-1, -1}, true},
      {"commError", R"("result_code": "commError")", kStatusFailed, kReasonCommunication, {-1, -1}, false},
      {"noDialTone", R"("result_code": "noDialTone")", kStatusFailed, kReasonOtherResult, {-1, -1}, false},
      {"two entries of one download id",
       R"("log_results": [{"result": "commError", "redial": true}, {"new_entry": true, "result": "ok"}])",
       kStatusSent,
       kReasonNone,
       {kStatusPending, kReasonCommunication},
       false},
  };
  StartDevice();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script(std::string(R"({"rules": [{"name": "end", "method": "SOAP", "uri": "EndJob", "times": 1, )") + c.rule +
           "}]}");
    const size_t begins = SoapCalls("BeginJob").size();
    g_seen = Seen{};
    ASSERT_TRUE(monitor.LockSharedMemory());
    monitor.GetJobList().clear();
    ASSERT_TRUE(monitor.WriteToSharedMemory());
    monitor.UnlockSharedMemory();
    MakeFax({u"5551234"});
    FollowRecipient(0);
    ASSERT_EQ(fax->EndDocument(), S_OK);
    EXPECT_EQ(fax->m_vRecipients[0].m_nStatus, c.status);
    EXPECT_EQ(fax->m_vRecipients[0].m_nReason, c.reason);
    EXPECT_EQ(g_seen.cancels, c.cancel ? 1 : 0);
    EXPECT_EQ(SoapCalls("BeginJob").size(), begins + 1) << "no retry from the computer";
    EXPECT_TRUE(SoapCalls("CancelJob").empty());
    if (c.seenOnTheWay.first >= 0) {
      EXPECT_NE(std::find(m_followed.begin(), m_followed.end(), c.seenOnTheWay), m_followed.end());
    }
  }
}

// The fax never shows in the log: from the 21st empty read, 10 s apart, every recipient is shown unreachable and
// the one being sent is cancellable again; an entry that comes after all is followed as usual.
TEST_F(CorvoFaxSoapDeviceTest, NoNewEntryShowsTheDeviceUnreachableFromThe21stRead) {
  StartDevice(R"({"rules": [{"name": "late", "method": "SOAP", "uri": "EndJob", "times": 1,
                             "log_after_reads": 21}]})");
  MakeFax({u"5551234", u"5555678"});
  std::vector<std::vector<INT>> shown;
  INT cancellable = -1;
  g_seen.onLogRead = [&](int n) {
    if (n != 22 && n != 23) return;
    const auto jobs = Published();
    if (jobs.empty()) return;
    const auto& job = jobs[0];
    shown.push_back({job.m_vRecipients[0].m_nStatus, job.m_vRecipients[1].m_nStatus});
    if (n == 23) cancellable = job.m_vRecipients[0].m_bCancellable;
  };
  ASSERT_EQ(fax->EndDocument(), S_OK);
  const std::vector<std::vector<INT>> expected = {{kStatusPending, kStatusPending},
                                                  {kStatusUnreachable, kStatusUnreachable}};
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(cancellable, 1);
  ASSERT_GE(g_seen.logReads.size(), 23u);
  EXPECT_GE(g_seen.logReads[22] - g_seen.logReads[1], 21u * 10000u);
  for (const auto& r : fax->m_vRecipients) EXPECT_EQ(r.m_nStatus, kStatusSent);
}

// "Tonerra" with the device group "Beamstead" asks the factory for the XML job.
TEST_F(CorvoFaxSoapDeviceTest, TheBeamsteadGroupTakesTheXmlRoad) {
  const std::u16string ini = ZuUtils::CSxSConfig::GetConfigFilePath();
  ZuUtils::CPathUtils::CreatePathHierarchy(ZuUtils::CPathUtils::StripFilename(ini));
  ASSERT_TRUE(WritePrivateProfileStringW(u"DeviceInfo", u"DeviceGroup", u"Beamstead", ini.c_str()));
  ZuUtils::CSxSConfig::ResetForTesting();
  ZuUtils::CSxSConfig::SetProductFolder(ZuDeviceManagerTest::kProductFolder);
  ASSERT_EQ(ZuUtils::CSxSConfig::GetDeviceGroup(), u"Beamstead");
  StartDevice();
  MakeFax({u"5551234"});
  EXPECT_EQ(fax->EndDocument(), ZuFax::ZU_E_FAX_FAILURE);
  EXPECT_EQ(g_seen.jobTypes, std::vector<DWORD>{ZuDeviceModel::kFaxJobXml});
  EXPECT_TRUE(SoapCalls("BeginJob").empty());
}

// Over USB: the fax service reads the activity log through the REST function and the SOAP job goes through the
// SOAP fax function, both through zu-usb.
TEST_F(CorvoFaxSoapDeviceTest, TwoRecipientsOverUsb) {
  PlugUsbDevice();
  MakeFax({u"5551234", u"5555678"});
  ASSERT_EQ(fax->EndDocument(), S_OK);
  EXPECT_EQ(g_seen.jobTypes, std::vector<DWORD>{ZuDeviceModel::kFaxJobSoap});
  for (const auto& r : fax->m_vRecipients) EXPECT_EQ(r.m_nStatus, kStatusSent) << zu::ToUtf8(r.m_wsFaxNumber);
  EXPECT_EQ(SoapCalls("BeginJob").size(), 2u);
  EXPECT_EQ(SoapCalls("EndJob").size(), 2u);
}

}  // namespace

namespace {

// A fault other than busy to BeginJob: the device refused the job. Each attempt counts, on the retry schedule,
// the other recipient takes its turns, and both end failed with the reason that held.
TEST_F(CorvoFaxSoapDeviceTest, EveryBeginJobRefused) {
  StartDevice(R"({"rules": [{"name": "refused", "method": "SOAP", "uri": "BeginJob", "times": 0,
                             "soap_fault": "Job refused"}]})");
  MakeFax({u"5551234", u"5555678"});
  ASSERT_EQ(fax->EndDocument(), S_OK);
  for (const auto& r : fax->m_vRecipients) {
    EXPECT_EQ(r.m_nStatus, kStatusFailed) << zu::ToUtf8(r.m_wsFaxNumber);
    EXPECT_EQ(r.m_nReason, kReasonDeviceError) << zu::ToUtf8(r.m_wsFaxNumber);
    EXPECT_EQ(r.m_nAttempts, 4);
  }
  EXPECT_EQ(SoapCalls("BeginJob").size(), 8u);
  EXPECT_TRUE(SoapCalls("CancelJob").empty());
  // One log read before each BeginJob; the last attempt comes 60 + 300 + 300 s after the first.
  ASSERT_EQ(g_seen.logReads.size(), 8u);
  EXPECT_GE(g_seen.logReads.back() - g_seen.logReads.front(), 660000u);
}

}  // namespace
