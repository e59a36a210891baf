// The fax service that the registrar registers, against the device emulator: a network device file naming the
// emulator's address and port, opened through the service-model factory as the print path opens it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datamodel/productinfo/ProductInfo.h"
#include "datamodel/productinfo/ProductSettings.h"
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "devicemanager/devicemanagerlib/DeviceManager.h"
#include "faxservice/service/FaxService.h"
#include "faxservice/servicemodellib/ServiceModelFactory.h"
#include "faxservice/testing/EmulatedDevice.h"
#include "faxservice/testing/RecordingProgress.h"
#include "foundation/logging/LogKinds.h"
#include "foundation/testing/LogTestSupport.h"
#include "platform/testing/Hex.h"

namespace ZuDeviceModel {
namespace {

using zu::testing::Hex;
// These tests open the registered fax service through the model factory against an emulated device
// and check what it hands out, what it requests and how it fails. Each one starts the emulator
// first, then opens the service and finally gives it back with DestroyServiceAccess before the
// factory goes. What went over the wire is checked by counting matching lines in the emulator's
// log, which grows over the whole test. The credentials test does its client work in a child
// process with tracing on and afterwards searches the written files for the password.
std::string U8(const std::u16string& s) {
  return zu::ToUtf8(s);
}

// Counts lines, not occurrences: a line that holds the text twice still counts once.
size_t Count(const std::vector<std::string>& lines, const std::string& needle) {
  size_t n = 0;
  for (const auto& line : lines)
    if (line.find(needle) != std::string::npos) ++n;
  return n;
}

// Builds the piece of a log line exactly as the emulator writes it, with method and URI side by
// side. The closing quote makes the URI match to its end, so /Jobs/JobList does not also count
// /Jobs/JobList/1.
std::string Get(const std::string& uri) {
  return "\"method\": \"GET\", \"uri\": \"" + uri + "\"";
}

using CPercents = testing::CRecordingProgress;

class FaxServiceDeviceTest : public testing::EmulatedDeviceTest {
 protected:
  // The descriptors belong to the process and outlast a test, so without this reset a URI found at
  // one test's device would still be there for the next.
  void SetUp() override {
    EmulatedDeviceTest::SetUp();
    // The discovery walk writes the device's URIs into the process's descriptors.
    SetResourceUri(Resources::VedraFaxTestCap.TypeName(), u"");
    SetResourceUri(Resources::VedraJobEvent.TypeName(), u"");
  }
  void Start(const std::string& address, const std::string& script = "") { StartDevice(address, "xml", "", script); }
  IFaxService* Open(CServiceModelFactory& factory, HRESULT expected = S_OK, ZuUtils::IProgress* pProgress = nullptr) {
    return OpenService(factory, expected, pProgress);
  }
};

TEST_F(FaxServiceDeviceTest, OpensTheFaxServiceAsThePrintPathDoes) {
  Start("127.0.37.1");
  // Declared outside the block, so that it outlives the factory and service that report to it.
  CPercents progress;
  {
    CServiceModelFactory factory;
    factory.SetNoAutoDelete(true);
    IFaxService* pService = Open(factory, S_OK, &progress);
    ASSERT_NE(pService, nullptr);
    EXPECT_EQ(progress.percents.back(), 100);
    EXPECT_NE(std::find(progress.percents.begin(), progress.percents.end(), 50.0), progress.percents.end());
    // One open reads the tree once. The log is not cleared in between, so the second open further
    // down must bring the count to 2.
    EXPECT_EQ(Count(device->LogLines(), Get("/DevMgmt/DiscoveryTree.xml")), 1u);

    // The device from a file has no fax function.
    std::u16string name = u"kept";
    EXPECT_EQ(Hex(pService->GetFriendlyName(name)), Hex(ZU_HRESULT(0xE8FC)));
    EXPECT_EQ(U8(name), "kept");

    IFaxJobFactory* pJobs = nullptr;
    ASSERT_EQ(Hex(pService->GetJobFactory(&pJobs, 0)), Hex(S_OK));
    ASSERT_NE(pJobs, nullptr);
    pJobs->Dispose();

    IFaxLogInfo* pLog = nullptr;
    ASSERT_EQ(Hex(pService->GetFaxLogInfo(&pLog, 0)), Hex(S_OK));
    std::vector<FaxLogEntry> received, sent;
    // The log object is obtained before the session, but the entries are read from the device
    // while the session is open.
    ASSERT_EQ(Hex(pService->OpenSession(nullptr, 0)), Hex(S_OK));
    EXPECT_EQ(Hex(pLog->GetFaxLogEntries(received, sent, 0)), Hex(S_OK));
    EXPECT_FALSE(sent.empty() && received.empty());
    EXPECT_EQ(Hex(pService->CloseSession()), Hex(S_OK));
    FaxLogEntry entry;
    // The check above only promises that one of the two lists has entries, so the lookup is tried
    // only when a sent one exists. Kind 1 asks for sent entries and kind 2 for received ones.
    // S_FALSE counts as a success code, so the results are compared exactly and not with
    // SUCCEEDED.
    if (!sent.empty()) {
      // A sent entry's number asked as a received one.
      EXPECT_EQ(Hex(pLog->GetFaxLogEntry(2, sent[0].FaxEntryID, &entry)), Hex(S_FALSE));
      EXPECT_EQ(Hex(pLog->GetFaxLogEntry(1, sent[0].FaxEntryID, &entry)), Hex(S_OK));
    }
    pLog->Dispose();

    auto* pFax = dynamic_cast<CFaxService*>(pService);
    ASSERT_NE(pFax, nullptr);
    std::u16string wsUri;
    EXPECT_EQ(Hex(pFax->GetFaxDataAdaptor()->GetDovecastJobURI(wsUri)), Hex(S_OK));
    EXPECT_EQ(U8(wsUri), "/Dovecast/Jobs");
    // Starts with the opposite of the expected answer, as bBook does below, so a getter that
    // writes nothing is noticed.
    bool bHas = true;
    EXPECT_EQ(pFax->GetFaxDataAdaptor()->HasLaserFaxArchiveFeature(&bHas), S_OK);
    EXPECT_FALSE(bHas) << "the job event lies at /Jobs/JobList";
    bool bBook = false;
    EXPECT_EQ(Hex(pFax->GetFaxDataAdaptor()->IsVedraAddressBookSupported(&bBook)), Hex(S_OK));
    EXPECT_TRUE(bBook);

    IProductInfo* pProduct = nullptr;
    ASSERT_EQ(Hex(pService->GetProductInfo(&pProduct)), Hex(S_OK));
    ASSERT_NE(pProduct, nullptr);
    ProductInfoRecord record;
    EXPECT_EQ(Hex(pProduct->GetProductInfo(record, nullptr)), Hex(S_OK));
    pProduct->Dispose();
    IProductSettings* pSettings = nullptr;
    ASSERT_EQ(Hex(pService->GetProductSettings(&pSettings)), Hex(S_OK));
    ASSERT_NE(pSettings, nullptr);
    pSettings->Dispose();

    auto* pManager = static_cast<ZuDeviceManager::CDeviceManager*>(factory.GetDeviceManager());
    // Counted while the service is still held: the open service accounts for exactly one open
    // device.
    EXPECT_EQ(pManager->GetOpenDeviceCount(), 1u);
    EXPECT_EQ(factory.DestroyServiceAccess(pService), S_OK);

    // The next open reads the tree from the device again.
    IFaxService* pAgain = Open(factory);
    ASSERT_NE(pAgain, nullptr);
    EXPECT_EQ(Count(device->LogLines(), Get("/DevMgmt/DiscoveryTree.xml")), 2u);
    EXPECT_EQ(factory.DestroyServiceAccess(pAgain), S_OK);
  }
}

TEST_F(FaxServiceDeviceTest, ServiceTypesOtherThanTheFaxService) {
  Start("127.0.37.2");
  CServiceModelFactory factory;
  factory.SetNoAutoDelete(true);
  // The value 1 is only a marker to compare with and is never dereferenced. It shows whether a
  // failing call cleared the output or left it alone.
  IServiceModelBase* pBase = reinterpret_cast<IServiceModelBase*>(1);
  EXPECT_EQ(Hex(factory.CreateServiceAccess(5, u"CN12345", 2, nullptr, &pBase, false, true)),
            Hex(ZU_HRESULT(0xE8FD)));
  EXPECT_EQ(pBase, nullptr);
  auto* pManager = static_cast<ZuDeviceManager::CDeviceManager*>(factory.GetDeviceManager());
  ASSERT_NE(pManager, nullptr);
  EXPECT_EQ(pManager->GetOpenDeviceCount(), 0u) << "the device is closed again";
  pBase = reinterpret_cast<IServiceModelBase*>(1);
  // The device is looked up before the service type matters, so an unknown device gives a
  // different code from an unknown type, and the output keeps its marker where the earlier call
  // set it to null.
  EXPECT_EQ(Hex(factory.CreateServiceAccess(3, u"NOSUCH", 2, nullptr, &pBase, false, true)), Hex(ZU_HRESULT(0xE8FA)));
  EXPECT_EQ(pBase, reinterpret_cast<IServiceModelBase*>(1)) << "untouched before a service was created";
  EXPECT_EQ(factory.GetDeviceManager(), pManager) << "one manager per factory";
}

// The first file below the folder (but the one given) that holds the text, in UTF-8 or in UTF-16LE.
std::string FileHolding(const std::filesystem::path& folder, const std::string& text, const std::string& but) {
  // Every character is followed by a zero byte, so "ab" becomes 61 00 62 00. That is UTF-16LE for
  // ASCII text only, so the text searched for must stay ASCII.
  std::string wide;
  for (char c : text) wide += std::string{c, '\0'};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    // Paths are compared as written, without resolving them, so the excluded file must be spelled
    // the way the walk from the folder spells it.
    if (!entry.is_regular_file() || entry.path() == but) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.find(text) != std::string::npos || bytes.find(wide) != std::string::npos) return entry.path();
  }
  // An empty result means no file holds the text, which is what the caller expects.
  return "";
}

// Within one session the company name is read twice, first without credentials, which must fail,
// and then with them, which must succeed. The child reports through its exit code: 2 for no
// service, 3 for a wrong outcome and 0 when both reads went as expected.
TEST_F(FaxServiceDeviceTest, CredentialsAnswerTheDigestChallenge) {
  // An unusual text, so that a match in some file cannot be a coincidence.
  const std::string password = "s3cret-pw-xyzzy";
  const std::string script = zu::testing::MakeTempDir("script") + "/auth.json";
  std::ofstream(script) << R"({"rules": [{"name": "ews", "method": "GET", "uri": "/DevMgmt/FaxConfigDyn.xml",
    "times": 0, "auth": "Digest", "user": "admin", "password": ")" +
                               password + R"("}]})";
  Start("127.0.37.6", script);
  using namespace ZuLogging::testing;
  // The log path on drive C lies below the c folder of ZU_ROOT. The folder is made before tracing
  // starts, and the variable must be set, because a path cannot be built from null.
  std::filesystem::create_directories(std::filesystem::path(std::getenv("ZU_ROOT")) / "c" / "zu-trace");
  ClearLogKey();
  // Set before the child is started, so that the child finds the settings when it begins to log.
  Configure(RootKey(), 0xFFFFFFFF, ZuLogging::kLogOptIndent | ZuLogging::kLogOptDuration, 0xFFFFFFFF,
            u"C:\\zu-trace\\service.log");
  // Traced at the fullest level in a child that ends at once, so that this process never ends with the trace on.
  EXPECT_EXIT(
      {
        CServiceModelFactory factory;
        factory.SetNoAutoDelete(true);
        IFaxService* pService = Open(factory);
        auto* pFax = dynamic_cast<CFaxService*>(pService);
        if (pFax == nullptr) std::_Exit(2);
        std::u16string wsName;
        pService->OpenSession(nullptr, 0);
        const bool bRefused = FAILED(pFax->GetFaxDataAdaptor()->GetCompanyName(&wsName));
        pService->SetEWSCredentials(u"admin", zu::ToUtf16(password));
        const bool bAnswered = pFax->GetFaxDataAdaptor()->GetCompanyName(&wsName) == S_OK;
        pService->CloseSession();
        factory.DestroyServiceAccess(pService);
        std::_Exit(bRefused && bAnswered && U8(wsName) == "Zu Test Office" ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
  // Removes the settings again, so that later tests in this process are not traced.
  ClearLogKey();
  // The emulator runs outside the child, so its log still holds the child's requests. It masks the
  // answer to the challenge, which keeps the log itself from failing the search below.
  EXPECT_GT(Count(device->LogLines(), "Digest ***"), 0u) << "the device saw the answer";
  // Without a written trace the search that follows would prove nothing.
  EXPECT_FALSE(std::filesystem::is_empty(std::filesystem::path(std::getenv("ZU_ROOT")) / "c" / "zu-trace"))
      << "the trace was written";
  // The device's script is the one file that may hold it.
  EXPECT_EQ(FileHolding(std::getenv("ZU_ROOT"), password, script), "");
}

}  // namespace
}  // namespace ZuDeviceModel
