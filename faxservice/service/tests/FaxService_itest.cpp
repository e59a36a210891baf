// The fax service against the device emulator: a network device file naming the emulator's address and port,
// opened through the service-model factory as the print path opens it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datamodel/productinfo/ProductInfo.h"
#include "datamodel/productinfo/ProductSettings.h"
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "devicemanager/devicemanagerlib/DeviceManager.h"
#include "faxservice/service/FaxService.h"
#include "faxservice/testing/EmulatedDevice.h"
#include "faxservice/servicemodellib/ServiceModelFactory.h"
#include "faxservice/testing/RecordingProgress.h"
#include "foundation/logging/LogKinds.h"
#include "foundation/testing/LogTestSupport.h"
#include "platform/testing/Hex.h"

namespace ZuDeviceModel {
namespace {

using zu::testing::Hex;
std::string U8(const std::u16string& s) { return zu::ToUtf8(s); }

size_t Count(const std::vector<std::string>& lines, const std::string& needle) {
  size_t n = 0;
  for (const auto& line : lines)
    if (line.find(needle) != std::string::npos) ++n;
  return n;
}

std::string Get(const std::string& uri) { return "\"method\": \"GET\", \"uri\": \"" + uri + "\""; }

using CPercents = testing::CRecordingProgress;

// Records the resource registrations of the service's document cache.
std::vector<std::u16string> g_registered;
std::u16string g_failType;

class CRecordingCache : public CXmlDocumentCache {
 public:
  using CXmlDocumentCache::CXmlDocumentCache;
  HRESULT RegisterResource(const std::u16string& wsType, const std::u16string& wsUri, DWORD ul,
                           const std::u16string& wsRevision) override {
    g_registered.push_back(wsType);
    if (wsType == g_failType) return E_FAIL;
    return CXmlDocumentCache::RegisterResource(wsType, wsUri, ul, wsRevision);
  }
};

class CRecordingFaxService : public CFaxService {
 protected:
  IXmlDocumentCache* NewXmlDocumentCache(IXmlDocumentFactory* f, IXmlFileCache* c) override {
    return new CRecordingCache(f, c);
  }
};

class FaxServiceDeviceTest : public testing::EmulatedDeviceTest {
 protected:
  void SetUp() override {
    EmulatedDeviceTest::SetUp();
    // The discovery walk writes the device's URIs into the process's descriptors.
    SetResourceUri(Resources::VedraFaxTestCap.TypeName(), u"");
    SetResourceUri(Resources::VedraJobEvent.TypeName(), u"");
    g_registered.clear();
    g_failType.clear();
  }
  void Start(const std::string& address, const std::string& model, const std::string& script = "") {
    const std::string models = model == "xml" ? "" : std::string(ZU_TEST_SOURCE_DIR) + "/models";
    StartDevice(address, model, models, script);
  }
  IFaxService* Open(CServiceModelFactory& factory, HRESULT expected = S_OK, ZuUtils::IProgress* pProgress = nullptr) {
    return OpenService(factory, expected, pProgress);
  }
  // A recording service over a device this test opens.
  HRESULT OpenRecording(ZuDeviceManager::IDeviceManager*& pManager, CRecordingFaxService*& pService) {
    EXPECT_EQ(ZuDeviceManager::OpenDeviceManager(&pManager), S_OK);
    ZuDeviceManager::IDevice* pDevice = nullptr;
    EXPECT_EQ(pManager->OpenDevice(u"CN12345", 2, &pDevice, nullptr, true), S_OK);
    pService = new CRecordingFaxService();
    pService->AddRef();
    return pService->Initialize(pDevice, nullptr, {});
  }
};

TEST_F(FaxServiceDeviceTest, OpensTheFaxServiceAsThePrintPathDoes) {
  Start("127.0.37.1", "xml");
  CPercents progress;
  {
    CServiceModelFactory factory;
    factory.SetNoAutoDelete(true);
    IFaxService* pService = Open(factory, S_OK, &progress);
    ASSERT_NE(pService, nullptr);
    EXPECT_EQ(progress.percents.back(), 100);
    EXPECT_NE(std::find(progress.percents.begin(), progress.percents.end(), 50.0), progress.percents.end());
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
    ASSERT_EQ(Hex(pService->OpenSession(nullptr, 0)), Hex(S_OK));
    EXPECT_EQ(Hex(pLog->GetFaxLogEntries(received, sent, 0)), Hex(S_OK));
    EXPECT_FALSE(sent.empty() && received.empty());
    EXPECT_EQ(Hex(pService->CloseSession()), Hex(S_OK));
    FaxLogEntry entry;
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
  Start("127.0.37.2", "xml");
  CServiceModelFactory factory;
  factory.SetNoAutoDelete(true);
  IServiceModelBase* pBase = reinterpret_cast<IServiceModelBase*>(1);
  EXPECT_EQ(Hex(factory.CreateServiceAccess(5, u"CN12345", 2, nullptr, &pBase, false, true)),
            Hex(ZU_HRESULT(0xE8FD)));
  EXPECT_EQ(pBase, nullptr);
  auto* pManager = static_cast<ZuDeviceManager::CDeviceManager*>(factory.GetDeviceManager());
  ASSERT_NE(pManager, nullptr);
  EXPECT_EQ(pManager->GetOpenDeviceCount(), 0u) << "the device is closed again";
  pBase = reinterpret_cast<IServiceModelBase*>(1);
  EXPECT_EQ(Hex(factory.CreateServiceAccess(3, u"NOSUCH", 2, nullptr, &pBase, false, true)),
            Hex(ZU_HRESULT(0xE8FA)));
  EXPECT_EQ(pBase, reinterpret_cast<IServiceModelBase*>(1)) << "untouched before a service was created";
  EXPECT_EQ(factory.GetDeviceManager(), pManager) << "one manager per factory";
}

TEST_F(FaxServiceDeviceTest, RegistersTheFaxResourcesInOrder) {
  Start("127.0.37.3", "unlisted");
  ZuDeviceManager::IDeviceManager* pManager = nullptr;
  CRecordingFaxService* pService = nullptr;
  ASSERT_EQ(Hex(OpenRecording(pManager, pService)), Hex(S_OK));
  const std::vector<std::u16string> expected = {
      u"vedra:corvoVedraJobEvent", u"vedra:corvoVedraFaxConfigCap", u"vedra:corvoVedraFaxConfigDyn",
      u"vedra:corvoVedraFaxBlockListCap", u"vedra:corvoVedraFaxBlockListDyn", u"vedra:corvoVedraFaxActivityLogCap",
      u"vedra:corvoVedraFaxActivityLogDyn", u"vedra:corvoVedraFaxPhoneBookCap", u"vedra:corvoVedraFaxPhoneBookDyn",
      u"vedra:corvoVedraCallerIdList", u"faxcfgdyn:SystemSettings", u"job:Job", u"ipcap:InternalPrintCap",
      u"vedra:corvoVedraProductConfigDyn", u"job:Jobs", u"addr:AddressBooks", u"addr:AddressBookEntries",
      u"addr:AddressBookGroup", u"addr:AddressBooksCap", u"addr:AddressBookEntriesCap", u"addr:AddressBookGroupCap",
      u"addr:AddressBookContactCap"};
  ASSERT_GE(g_registered.size(), expected.size());
  EXPECT_EQ(std::vector<std::u16string>(g_registered.end() - 22, g_registered.end()), expected);

  // Unlisted resources: FaxConfigCap at its default URI, every fax test supported without a request, no job
  // event of the device's own.
  IXmlDocument* pDocument = nullptr;
  ASSERT_EQ(Hex(pService->OpenSession(nullptr, 0)), Hex(S_OK));
  EXPECT_EQ(Hex(pService->GetDocumentCache()->GetDocument(u"vedra:corvoVedraFaxConfigCap", &pDocument, nullptr, true)),
            Hex(S_OK));
  pService->CloseSession();
  ASSERT_NE(pDocument, nullptr);
  pDocument->Dispose();
  EXPECT_EQ(Count(device->LogLines(), Get("/DevMgmt/FaxConfigCap.xml")), 1u);
  FaxTestSupportData tests;
  EXPECT_EQ(pService->GetFaxDataAdaptor()->GetFaxTestSupportInfo(&tests), S_OK);
  EXPECT_TRUE(tests.SelfTest && tests.PortTest && tests.JackTest && tests.WireTest && tests.LineTest &&
              tests.DialToneTest && tests.LineNoiseTest);
  EXPECT_EQ(Count(device->LogLines(), "FaxTestCap"), 0u);
  bool bHas = true;
  pService->GetFaxDataAdaptor()->HasLaserFaxArchiveFeature(&bHas);
  EXPECT_FALSE(bHas);
  EXPECT_EQ(U8(Resources::VedraJobEvent.Uri()), "/Jobs/JobList");
  pService->Dispose();
  ZuDeviceManager::CloseDeviceManager(pManager);
}

TEST_F(FaxServiceDeviceTest, AFailedRegistrationAfterAllTheOthers) {
  Start("127.0.37.4", "unlisted");
  g_failType = u"vedra:corvoVedraFaxConfigDyn";
  ZuDeviceManager::IDeviceManager* pManager = nullptr;
  CRecordingFaxService* pService = nullptr;
  EXPECT_EQ(Hex(OpenRecording(pManager, pService)), Hex(E_FAIL));
  ASSERT_GE(g_registered.size(), 22u);
  EXPECT_EQ(U8(g_registered.back()), "addr:AddressBookContactCap") << "every registration was tried";
  EXPECT_EQ(pService->GetDocumentCache(), nullptr) << "the stack is released";
  pService->Dispose();
  ZuDeviceManager::CloseDeviceManager(pManager);
}

TEST_F(FaxServiceDeviceTest, OwnJobEventUriIsTheLaserFaxArchive) {
  Start("127.0.37.5", "ownevents");
  ZuDeviceManager::IDeviceManager* pManager = nullptr;
  CRecordingFaxService* pService = nullptr;
  // The model serves only its tree: every other registration still succeeds.
  ASSERT_EQ(Hex(OpenRecording(pManager, pService)), Hex(S_OK));
  bool bHas = false;
  EXPECT_EQ(pService->GetFaxDataAdaptor()->HasLaserFaxArchiveFeature(&bHas), S_OK);
  EXPECT_TRUE(bHas);
  EXPECT_EQ(U8(Resources::VedraJobEvent.Uri()), "/Jobs/FaxEvents");
  pService->Dispose();
  ZuDeviceManager::CloseDeviceManager(pManager);
}

// The first file below the folder (but the one given) that holds the text, in UTF-8 or in UTF-16LE.
std::string FileHolding(const std::filesystem::path& folder, const std::string& text, const std::string& but) {
  std::string wide;
  for (char c : text) wide += std::string{c, '\0'};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path() == but) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.find(text) != std::string::npos || bytes.find(wide) != std::string::npos) return entry.path();
  }
  return "";
}

TEST_F(FaxServiceDeviceTest, CredentialsAnswerTheDigestChallenge) {
  const std::string password = "s3cret-pw-xyzzy";
  const std::string script = zu::testing::MakeTempDir("script") + "/auth.json";
  std::ofstream(script) << R"({"rules": [{"name": "ews", "method": "GET", "uri": "/DevMgmt/FaxConfigDyn.xml",
    "times": 0, "auth": "Digest", "user": "admin", "password": ")" + password + R"("}]})";
  Start("127.0.37.6", "xml", script);
  using namespace ZuLogging::testing;
  std::filesystem::create_directories(std::filesystem::path(std::getenv("ZU_ROOT")) / "c" / "zu-trace");
  ClearLogKey();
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
  ClearLogKey();
  EXPECT_GT(Count(device->LogLines(), "Digest ***"), 0u) << "the device saw the answer";
  EXPECT_FALSE(std::filesystem::is_empty(std::filesystem::path(std::getenv("ZU_ROOT")) / "c" / "zu-trace"))
      << "the trace was written";
  // The device's script is the one file that may hold it.
  EXPECT_EQ(FileHolding(std::getenv("ZU_ROOT"), password, script), "");
}

}  // namespace
}  // namespace ZuDeviceModel
