// The device's faults, end to end on the virtual clock: the job controller in process with the real fax service
// and its XML job against the device emulator, the test as the owner of the status channel. Each row of the table
// scripts the device's answers (or acts on the device as the job goes) and gives every recipient's final status,
// what the channel showed, the requests the device saw and the virtual times of the failed attempts; the device
// answers in real time. The host killed mid-job is a test of its own: it forks.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "faxservice/testing/EmulatedDevice.h"
#include "foundation/utils/OSVersion.h"
#include "foundation/utils/SxSConfig.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Kernel.h"
#include "platform/testing/SpoolTestUtil.h"
#include "platform/testing/TestRoot.h"
#include "printpath/faxmanager/CorvoFax.h"
#include "printpath/faxmanager/FaxErrors.h"
#include "printpath/faxmanager/tests/FakeConversion.h"
#include "printpath/statuslib/DovecastStatusNotification.h"

namespace {

using namespace ZuDovecastBusinessLogicLib;
using ZuDeviceModel::testing::Hex;

const char* const kNumbers[] = {"5551234", "5557654"};

struct Outcome {
  HRESULT result = S_OK;
  std::vector<INT> status, reason;
  // Per recipient: the virtual end of each failed attempt, from the start of the document, in seconds.
  std::vector<std::vector<double>> failedAt;
  // Per recipient: every status and reason the channel showed.
  std::vector<std::set<std::pair<INT, INT>>> shown;
  std::vector<std::string> log;  // "METHOD URI STATUS" of each request

  size_t Count(const std::string& prefix) const {
    size_t n = 0;
    for (const std::string& line : log) n += line.rfind(prefix, 0) == 0;
    return n;
  }
};

std::string Field(const std::string& line, const std::string& key) {
  const std::string tag = "\"" + key + "\": ";
  const size_t at = line.find(tag);
  if (at == std::string::npos) return "";
  size_t from = at + tag.size();
  if (line[from] == '"') {
    const size_t end = line.find('"', from + 1);
    return line.substr(from + 1, end - from - 1);
  }
  const size_t end = line.find_first_of(",}", from);
  return line.substr(from, end - from);
}

// While the device is gone, its port is held by the test: every connection is taken and closed at once, and
// counted, so that a sender that spins shows in the count.
class CClosingPort {
 public:
  CClosingPort(const std::string& address, int port) {
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(m_fd, 64) != 0)
      ADD_FAILURE() << "the device's port cannot be held: " << errno;
    m_thread = std::thread([this] {
      while (!m_stop.load()) {
        pollfd p = {m_fd, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        const int c = accept(m_fd, nullptr, nullptr);
        if (c < 0) continue;
        ++m_count;
        close(c);
      }
    });
  }
  ~CClosingPort() {
    m_stop = true;
    m_thread.join();
    close(m_fd);
  }
  int Count() const { return m_count.load(); }

 private:
  int m_fd = -1;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_count{0};
  std::thread m_thread;
};

class FaxFaultsTest : public ZuDeviceModel::testing::EmulatedDeviceTest {
 public:
  void SetUp() override {
    EmulatedDeviceTest::SetUp();
    // A system of today: the status channel's objects are named in the root's own namespace.
    setenv("ZU_OS_VERSION", "6.1", 1);
    ZuUtils::ResetOSVersionForTesting();
    // A queue of the test's own: its status channel never meets another test's.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', ' ');
    queue = u"Fax " + zu::ToUtf16(name);
    std::string message;
    zu::spool::RemovePrinterCommand(queue, message);
    zu::spool::testing::AddPrinterNamed(queue);
    monitor = std::make_unique<ZuDovecastStatus::CFaxStatusNotification>(queue.c_str());
    ASSERT_TRUE(monitor->CreateSharedMemory());
  }

  // The job of the spooler's job 7 with two rendered pages, as the driver-core host hands it over.
  std::unique_ptr<ZuFax::CCorvoFax> MakeJob(int recipients) {
    auto fax = std::make_unique<ZuFax::CCorvoFax>();
    fax->m_wsPrinterName = queue;
    fax->m_dwJobId = 7;
    fax->m_dwCreationTick = 99;
    fax->m_wsDeviceId = u"CN12345:NW";
    fax->m_wsDocumentName = u"letter.doc";
    fax->m_wsFaxMachineName = u"pc-7";
    fax->m_nResolution = 2;
    EXPECT_EQ(fax->InitializeOutputCacheLocation(), S_OK);
    // The cache location's lookup forgets the product; the device files stay where the fixture put them.
    ZuUtils::CSxSConfig::SetProductFolder(ZuDeviceManagerTest::kProductFolder);
    fax->GetImagePipe().SetPageConversion(std::make_unique<ZuFax::testing::FakeConversion>(S_OK));
    for (int i = 0; i < recipients; ++i) {
      RecipientState r;
      r.m_nIndex = i;
      r.m_wsFaxNumber = zu::ToUtf16(kNumbers[i]);
      r.m_nStatus = kStatusQueued;
      fax->m_vRecipients.push_back(r);
    }
    EXPECT_EQ(fax->StartDocument(), S_OK);
    for (int page = 0; page < 2; ++page) {
      EXPECT_EQ(fax->StartPage(0, ZuFax::kDocumentPage), S_OK);
      BITMAPINFOHEADER bmih = {};
      bmih.biSize = 40;
      bmih.biWidth = 10;
      bmih.biHeight = 4;
      bmih.biPlanes = 1;
      bmih.biBitCount = 24;
      bmih.biSizeImage = 128;
      std::vector<BYTE> bits(128, static_cast<BYTE>(page + 1));
      EXPECT_TRUE(fax->AppendBand(bmih, bits.data(), 128));
    }
    return fax;
  }

  // seen: called by the channel's watcher with the job it read, while it holds the channel (the controller waits
  // for it meanwhile), so that it may act on the device between two steps of the job.
  using Seen = std::function<void(CDovecastSettingsInfo&)>;
  Outcome Run(const std::string& address, const std::string& script, int recipients, Seen seen_ = nullptr) {
    std::string path;
    if (!script.empty()) {
      path = zu::testing::MakeTempDir("script") + "/script.json";
      std::ofstream(path) << script;
    }
    StartDevice(address, "xml", "", path);
    auto fax = MakeJob(recipients);

    // The channel's owner sees each failed attempt's count and tick as the controller publishes them.
    Outcome out;
    out.failedAt.resize(recipients);
    out.shown.resize(recipients);
    std::vector<std::set<std::pair<INT, DWORD>>> seen(recipients);
    std::atomic<bool> done{false};
    const DWORD start = GetTickCount();
    std::thread watcher([&] {
      ZuDovecastStatus::CFaxStatusNotification view{queue.c_str()};
      while (!done.load()) {
        // While this thread, outside the clock, holds the channel's lock, the controller's wait for it passes in
        // real time: a jump would time the channel out.
        std::shared_ptr<void> hold = zu::HoldClockForSocketIo();
        if (view.ReadFromSharedMemory()) {
          if (seen_)
            for (auto& job : view.GetJobList()) seen_(job);
          view.WriteToSharedMemory();
          const auto jobs = view.GetJobList();
          hold.reset();
          for (const auto& job : jobs)
            for (size_t i = 0; i < job.m_vRecipients.size() && i < seen.size(); ++i) {
              const RecipientState& r = job.m_vRecipients[i];
              if (r.m_nAttempts > 0) seen[i].insert({r.m_nAttempts, r.m_dwLastAttemptTick});
              out.shown[i].insert({r.m_nStatus, r.m_nReason});
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    out.result = fax->EndDocument();
    done = true;
    watcher.join();
    for (int i = 0; i < recipients; ++i) {
      // The last exchange may end the job before the watcher reads it.
      const RecipientState& last = fax->m_vRecipients[i];
      if (last.m_nAttempts > 0) seen[i].insert({last.m_nAttempts, last.m_dwLastAttemptTick});
      out.status.push_back(fax->m_vRecipients[i].m_nStatus);
      out.reason.push_back(fax->m_vRecipients[i].m_nReason);
      for (const auto& [attempts, tick] : seen[i]) out.failedAt[i].push_back((tick - start) / 1000.0);
    }
    std::vector<std::string> lines = pastLog;
    if (device)
      for (const std::string& line : device->LogLines()) lines.push_back(line);
    for (const std::string& line : lines)
      out.log.push_back(Field(line, "method") + " " + Field(line, "uri") + " " + Field(line, "status"));
    std::string row;
    for (int i = 0; i < recipients; ++i) {
      row += std::string(" ") + kNumbers[i] + ": status " + std::to_string(out.status[i]) + " reason " +
             std::to_string(out.reason[i]) + ", failed attempts ended at";
      for (double t : out.failedAt[i]) row += " " + std::to_string(static_cast<int>(t)) + " s";
      row += ";";
    }
    std::printf("result %s,%s\n", Hex(out.result).c_str(), row.c_str());
    return out;
  }

  const zu::testing::CDeviceEmulator& Device() const { return *device; }

  // Only the POSTs of the fax jobs and their pages.
  static size_t JobPosts(const Outcome& o) { return o.Count("POST /Dovecast/Jobs"); }
  static size_t PagePosts(const Outcome& o) { return o.Count("POST /Jobs/JobList/"); }

  // The device gone, as killed; its log is kept.
  void KillDevice() {
    for (const std::string& line : device->LogLines()) pastLog.push_back(line);
    port = std::stoi(device->HostPort().substr(device->HostPort().find(':') + 1));
    device.reset();
  }
  // The device started again where it was, with no fault.
  void RestartDevice(const std::string& address) {
    device = std::make_unique<zu::testing::CDeviceEmulator>(address, "xml", "", "", "", port);
  }

  // What a row's watch did and saw.
  struct Notes {
    bool killed = false, restarted = false;
    std::unique_ptr<CClosingPort> gone;
    int connects = 0;
    DWORD shownAt = 0, virtualAway = 0;
    std::chrono::steady_clock::time_point realStart;
  } notes;

  std::vector<std::string> pastLog;
  int port = 0;
  zu::VirtualClock clock;
  std::u16string queue;
  std::unique_ptr<ZuDovecastStatus::CFaxStatusNotification> monitor;
};

// Consecutive failed attempts lie the retry schedule's delay apart, plus one attempt's own time.
void ExpectSchedule(const std::vector<double>& ends, double attempt) {
  const double delays[] = {60, 300, 300};
  ASSERT_EQ(ends.size(), 4u);
  for (size_t k = 1; k < ends.size(); ++k) {
    EXPECT_GE(ends[k] - ends[k - 1], delays[k - 1]) << "attempt " << k + 1;
    EXPECT_LE(ends[k] - ends[k - 1], delays[k - 1] + attempt + 6) << "attempt " << k + 1;
  }
}

// The spooler-side host dies while the second recipient's job stands on the device; the spooler plays the job
// again into a new host, which finds the job's folder as the first one left it. The host is a child of this
// process: the first test of the file, so that no worker thread of an earlier test (which a child does not
// inherit) holds state the child needs.
TEST_F(FaxFaultsTest, TheHostKilledInTheSecondRecipient) {
  const std::string script = zu::testing::MakeTempDir("script") + "/script.json";
  // The second recipient's job stays blocked, so that the host dies with it under way.
  std::ofstream(script) << R"({"rules": [{"name": "stall", "method": "GET", "uri": "/Jobs/JobList/*",
                                "number": "5557654", "job_state": "Blocked", "times": 0}]})";
  StartDevice("127.0.39.12", "xml", "", script);
  const auto jobPosts = [&] {
    size_t n = 0;
    for (const std::string& line : device->LogLines()) n += line.find("\"uri\": \"/Dovecast/Jobs\"") != std::string::npos;
    return n;
  };
  std::fflush(nullptr);
  const pid_t host = fork();
  ASSERT_GE(host, 0);
  if (host == 0) {
    auto fax = MakeJob(2);
    fax->EndDocument();
    _exit(0);
  }
  // Killed once the second job has been posted and polled a few times.
  for (int i = 0; i < 3000 && (jobPosts() < 2 || device->LogLines().size() < 40); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  kill(host, SIGKILL);
  waitpid(host, nullptr, 0);
  ASSERT_EQ(jobPosts(), 2u);
  ASSERT_TRUE(std::filesystem::exists(device->OutDir() + "/fax-0001")) << "the first recipient's fax is on the device";

  // The replay, with the device now taking every job.
  const std::string none = zu::testing::MakeTempDir("script") + "/none.json";
  std::ofstream(none) << R"({"rules": []})";
  const auto posted = ZuIOStack::peers::Run({"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "--data-binary",
                                             "@" + none, "http://" + device->HostPort() + "/zu-device/script"});
  ASSERT_EQ(posted.text, "200");
  auto fax = MakeJob(2);
  EXPECT_EQ(Hex(fax->EndDocument()), Hex(S_OK));
  EXPECT_EQ(fax->m_vRecipients[0].m_nStatus, kStatusSent) << "reported sent";
  EXPECT_EQ(fax->m_vRecipients[1].m_nStatus, kStatusSent);
  EXPECT_EQ(jobPosts(), 3u) << "the first recipient is not sent again";
  EXPECT_TRUE(std::filesystem::exists(device->OutDir() + "/fax-0002"));
  EXPECT_FALSE(std::filesystem::exists(device->OutDir() + "/fax-0003"));
  std::ifstream second(device->OutDir() + "/fax-0002/fax.json");
  const std::string text((std::istreambuf_iterator<char>(second)), {});
  EXPECT_NE(text.find("5557654"), std::string::npos) << text;
}

// A row: the device's scripted answers (the emulator's rules) and what the document makes of them. Every row runs
// the XML road: this fixture drives the real fax service's XML job; the SOAP road's faults against the emulator are
// CorvoFaxSoapDevice_itest's.
struct FaultRow {
  const char* name = nullptr;
  const char* address = nullptr;
  const char* script = nullptr;
  int recipients = 1;
  std::optional<HRESULT> result = {};
  std::vector<INT> status = {};                 // every recipient's end
  std::vector<INT> reason = {};                 // empty or -1: not checked
  std::vector<std::pair<INT, INT>> shown = {};  // statuses with reasons the channel showed for the first recipient
  std::optional<size_t> jobPosts = {};
  std::vector<int> failed = {};         // per recipient: its failed attempts (-1: not checked)
  std::vector<double> schedule = {};    // per recipient: > 0, its four failed attempts lie on the retry schedule, each
                                   // taking up to this many seconds of its own
  std::vector<std::pair<const char*, size_t>> counts = {};  // requests of the log starting so, and their number
  std::function<void(const FaxFaultsTest&, const Outcome&)> more = {};  // the row's own checks
  // Acts on the device between two steps of the job, as the channel's watcher sees the job (FaxFaultsTest::Run).
  std::function<void(FaxFaultsTest&, CDovecastSettingsInfo&)> watch = {};
};

const FaultRow kFaultRows[] = {
    {.name = "ThreeBusyAnswersToTheJobPost",
     .address = "127.0.39.1",
     .script = R"({"rules": [{"name": "busy", "method": "POST", "uri": "/Dovecast/Jobs", "status": 503, "times": 3}]})",
     .recipients = 1,
     .result = S_OK,
     .status = {kStatusSent},
     // Three refused, the fourth taken, at the first attempt.
     .jobPosts = 4,
     .failed = {0}},
    {.name = "EveryPageConfigurationRefusedAsBusy",
     .address = "127.0.39.2",
     .script = R"({"rules": [{"name": "busy", "method": "POST", "uri": "/Jobs/JobList/*", "status": 503, "times": 0}]})",
     .recipients = 1,
     .status = {kStatusFailed},
     .jobPosts = 4,
     // An attempt: the job, then 10 s of 503 answers every 500 ms, then the cancel of the job it leaves.
     .schedule = {13},
     .more =
         [](const FaxFaultsTest&, const Outcome& o) {
           // Within the sender's 10 s of 503 answers, one POST every 500 ms: 21 if the exchanges took no time; each
           // takes its real time here (the client's drain of stale bytes before a request is a 150 ms socket wait).
           EXPECT_GE(FaxFaultsTest::PagePosts(o), 4u * 15);
           EXPECT_LE(FaxFaultsTest::PagePosts(o), 4u * 21);
         }},
    {.name = "DigestChallengesTheSpoolerSideCannotAnswer",
     .address = "127.0.39.3",
     .script = R"({"rules": [{"name": "auth", "uri": "*", "auth": "Digest", "user": "admin", "password": "pw"}]})",
     .recipients = 2,
     // The service does not open.
     .result = static_cast<HRESULT>(0x83E8C6FF),
     .status = {kStatusFailed, kStatusFailed},
     .jobPosts = 0,
     // The request tried twice.
     .counts = {{"GET /DevMgmt/DiscoveryTree.xml 401", 2}, {"GET /DevMgmt/DiscoveryTree.xml 200", 0}},
     .more = [](const FaxFaultsTest&, const Outcome& o) { EXPECT_FALSE(o.log.empty()); }},
    {.name = "TheConnectionClosedMidImageOnPageTwo",
     .address = "127.0.39.4",
     // The fourth POST under the job is page 2's image.
     .script =
         R"({"rules": [{"name": "cut", "method": "POST", "uri": "/Jobs/JobList/*", "after": 3, "close_mid_upload": true}]})",
     .recipients = 1,
     .status = {kStatusSent},
     .shown = {{kStatusRetryWait, kReasonNone}},
     .jobPosts = 2,
     // One failed attempt (8), the retry sent.
     .failed = {1},
     .counts = {{"POST /Jobs/JobList/", 4 + 4}},
     .more =
         [](const FaxFaultsTest& t, const Outcome&) {
           // The device holds one whole fax; the first attempt's page is kept apart.
           EXPECT_TRUE(std::filesystem::exists(t.Device().OutDir() + "/fax-0001/fax.json"));
           EXPECT_FALSE(std::filesystem::exists(t.Device().OutDir() + "/fax-0002"));
           EXPECT_FALSE(std::filesystem::is_empty(t.Device().OutDir() + "/unfinished"));
         }},
    {.name = "BusyInEveryAttemptOfTheFirstRecipient",
     .address = "127.0.39.5",
     .script =
         R"({"rules": [{"name": "busy", "method": "GET", "uri": "/Jobs/JobList/*", "number": "5551234", "job_error": "Busy", "times": 0}]})",
     .recipients = 2,
     .status = {kStatusFailed, kStatusSent},
     .reason = {kReasonLineBusy, -1},
     .shown = {{kStatusRetryWait, kReasonLineBusy}},
     // Four attempts for the first, one for the second.
     .jobPosts = 5,
     .failed = {-1, 0},
     .schedule = {3, 0}},
    {.name = "NoAnswerOnce",
     .address = "127.0.39.6",
     .script = R"({"rules": [{"name": "noanswer", "method": "GET", "uri": "/Jobs/JobList/*", "job_error": "NoAnswer"}]})",
     .recipients = 1,
     .status = {kStatusSent},
     .reason = {kReasonNone},
     // 8 with reason 2 first.
     .shown = {{kStatusRetryWait, kReasonNoAnswer}},
     .jobPosts = 2,
     .failed = {1}},
    {.name = "StopCancelsTheDevicesJob",
     .address = "127.0.39.7",
     .script = R"({"rules": [{"name": "stop", "method": "GET", "uri": "/Jobs/JobList/*", "job_error": "Stop"}]})",
     .recipients = 1,
     .status = {kStatusCancelled},
     .jobPosts = 1,
     // The job list read for the cancel, and the cancel PUT.
     .counts = {{"GET /Jobs/JobList 200", 1}, {"PUT /Jobs/JobList/", 1}}},
    {.name = "TheDeviceKilledMidJobAndStartedAgain",
     .address = "127.0.39.8",
     .script = "",
     .recipients = 1,
     .status = {kStatusSent},
     .shown = {{kStatusUnreachable, kReasonNone}},  // the device's state shown while it is gone
     .jobPosts = 2,
     .failed = {1},  // the attempt cut by the kill counts; the device's absence does not
     .more =
         [](const FaxFaultsTest& t, const Outcome&) {
           ASSERT_TRUE(t.notes.restarted);
           // Asked every 20 s: a few connections for each ask, never a stream of them.
           EXPECT_GE(t.notes.virtualAway, 120000u);
           EXPECT_LE(t.notes.connects, 40)
               << "connections while the device was gone, over " << t.notes.virtualAway / 1000 << " s";
           EXPECT_TRUE(std::filesystem::exists(t.Device().OutDir() + "/fax-0001/fax.json"));
           EXPECT_FALSE(std::filesystem::exists(t.Device().OutDir() + "/fax-0002"));
         },
     .watch =
         [](FaxFaultsTest& t, CDovecastSettingsInfo& job) {
           FaxFaultsTest::Notes& n = t.notes;
           const INT status = job.m_vRecipients[0].m_nStatus;
           if (!n.killed && status == kStatusSending) {
             t.KillDevice();
             n.gone = std::make_unique<CClosingPort>("127.0.39.8", t.port);
             n.killed = true;
           } else if (n.killed && !n.restarted && status == kStatusUnreachable) {
             if (n.shownAt == 0) {
               n.shownAt = GetTickCount();
               n.realStart = std::chrono::steady_clock::now();
             }
             // Back after two minutes of the virtual clock; a sender that spins gets five seconds of real time.
             if (GetTickCount() - n.shownAt >= 120000 ||
                 std::chrono::steady_clock::now() - n.realStart > std::chrono::seconds(5)) {
               n.virtualAway = GetTickCount() - n.shownAt;
               n.connects = n.gone->Count();
               n.gone.reset();
               t.RestartDevice("127.0.39.8");
               n.restarted = true;
             }
           }
         }},
    {.name = "TheDeviceGoneAndTheUserCancelling",
     .address = "127.0.39.9",
     .script = "",
     .recipients = 2,
     .result = ZuFaxErrors::ZU_E_FAX_ALL_CANCELLED,
     .status = {kStatusCancelled, kStatusCancelled},
     .jobPosts = 1,
     .watch =
         [](FaxFaultsTest& t, CDovecastSettingsInfo& job) {
           const INT status = job.m_vRecipients[0].m_nStatus;
           if (!t.notes.killed && status == kStatusSending) {
             t.KillDevice();
             t.notes.killed = true;
           } else if (t.notes.killed && status == kStatusUnreachable) {
             for (INT i = 0; i < 2; ++i) job.SetRecipientCancel(i);
           }
         }},
    {.name = "EveryJobPostRefused",
     .address = "127.0.39.10",
     .script = R"({"rules": [{"name": "refused", "method": "POST", "uri": "/Dovecast/Jobs", "status": 500, "times": 0}]})",
     .recipients = 2,
     .result = S_OK,
     .status = {kStatusFailed, kStatusFailed},
     // The reason that held.
     .reason = {kReasonDeviceError, kReasonDeviceError},
     // Four attempts each.
     .jobPosts = 8,
     .schedule = {1, 1}},
    {.name = "TheJobCancelledAtThePanel",
     .address = "127.0.39.11",
     .script =
         R"({"rules": [{"name": "panel", "method": "GET", "uri": "/Jobs/JobList/*", "number": "5551234", "job_state": "Canceled", "times": 0}]})",
     .recipients = 2,
     .result = S_OK,
     .status = {kStatusCancelled, kStatusSent},
     .jobPosts = 2,
     // No retry.
     .failed = {0},
     // Nothing left to cancel.
     .counts = {{"PUT /Jobs/JobList/", 0}}},
};

void PrintTo(const FaultRow& row, std::ostream* os) { *os << row.name; }

class FaxFaultsRowTest : public FaxFaultsTest, public ::testing::WithParamInterface<FaultRow> {};

TEST_P(FaxFaultsRowTest, TheDocumentEndsAsTheRowSays) {
  const FaultRow& row = GetParam();
  Seen seen;
  if (row.watch) seen = [this, &row](CDovecastSettingsInfo& job) { row.watch(*this, job); };
  const Outcome o = Run(row.address, row.script, row.recipients, seen);
  if (row.result) {
    EXPECT_EQ(Hex(o.result), Hex(*row.result));
  }
  EXPECT_EQ(o.status, row.status);
  if (!row.reason.empty()) {
    ASSERT_EQ(o.reason.size(), row.reason.size());
    for (size_t i = 0; i < row.reason.size(); ++i)
      if (row.reason[i] >= 0) {
        EXPECT_EQ(o.reason[i], row.reason[i]) << "recipient " << i;
      }
  }
  for (const auto& pair : row.shown)
    EXPECT_TRUE(o.shown[0].count(pair)) << "shown: status " << pair.first << " reason " << pair.second;
  if (row.jobPosts) {
    EXPECT_EQ(JobPosts(o), *row.jobPosts);
  }
  for (size_t i = 0; i < row.failed.size(); ++i)
    if (row.failed[i] >= 0) {
      EXPECT_EQ(o.failedAt[i].size(), static_cast<size_t>(row.failed[i])) << "recipient " << i;
    }
  for (size_t i = 0; i < row.schedule.size(); ++i)
    if (row.schedule[i] > 0) {
      SCOPED_TRACE("the schedule of recipient " + std::to_string(i));
      ExpectSchedule(o.failedAt[i], row.schedule[i]);
    }
  for (const auto& [prefix, n] : row.counts) {
    EXPECT_EQ(o.Count(prefix), n) << prefix;
  }
  if (row.more) row.more(*this, o);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaxFaultsRowTest, ::testing::ValuesIn(kFaultRows),
                         [](const ::testing::TestParamInfo<FaultRow>& info) { return std::string(info.param.name); });

}  // namespace
