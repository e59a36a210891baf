// The fax service against the device emulator, over a device the test opens: the resources it registers and what
// the device's tree gives it. Opened through the service-model factory, as the print path does, it is tested in
// faxservice/registrar/tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datamodel/resources/VedraResourceDescriptor.h"
#include "devicemanager/devicemanagerlib/DeviceManager.h"
#include "faxservice/service/FaxService.h"
#include "faxservice/testing/EmulatedDevice.h"
#include "platform/testing/Hex.h"

namespace ZuDeviceModel {
namespace {

using zu::testing::Hex;
std::string U8(const std::u16string& s) { return zu::ToUtf8(s); }

// Counts matching lines, not matches: a line that holds the needle twice still adds one.
size_t Count(const std::vector<std::string>& lines, const std::string& needle) {
  size_t n = 0;
  for (const auto& line : lines)
    if (line.find(needle) != std::string::npos) ++n;
  return n;
}

// Builds the fragment that a GET leaves in the device's log line. The closing quote after the URI
// is part of it, so a longer URI that merely starts the same does not match.
std::string Get(const std::string& uri) { return "\"method\": \"GET\", \"uri\": \"" + uri + "\""; }

// Records the resource registrations of the service's document cache.
std::vector<std::u16string> g_registered;
// The type whose registration is made to fail. SetUp clears it, so a test that wants a failure
// sets it after SetUp and before OpenRecording.
std::u16string g_failType;

class CRecordingCache : public CXmlDocumentCache {
 public:
  using CXmlDocumentCache::CXmlDocumentCache;
  // The type is recorded before the failure is decided, so a refused registration is in the list
  // too. A refused one returns E_FAIL without reaching the real cache; the others go through to it
  // and keep its own result.
  HRESULT RegisterResource(const std::u16string& wsType, const std::u16string& wsUri, DWORD ul,
                           const std::u16string& wsRevision) override {
    g_registered.push_back(wsType);
    if (wsType == g_failType) return E_FAIL;
    return CXmlDocumentCache::RegisterResource(wsType, wsUri, ul, wsRevision);
  }
};

class CRecordingFaxService : public CFaxService {
 protected:
  // The service asks this virtual for its document cache, which lets the recording cache stand in
  // its place. Factory and file cache pass through unchanged, so apart from the recording and the
  // chosen failure it behaves as the real one.
  IXmlDocumentCache* NewXmlDocumentCache(IXmlDocumentFactory* f, IXmlFileCache* c) override {
    return new CRecordingCache(f, c);
  }
};

class FaxServiceDeviceTest : public testing::EmulatedDeviceTest {
 protected:
  // The descriptors and the two globals outlive a single test. Without the reset, a URI found by
  // one test's device walk would still be set in the next test, and the tests that compare the job
  // event URI would depend on their order.
  void SetUp() override {
    EmulatedDeviceTest::SetUp();
    // The discovery walk writes the device's URIs into the process's descriptors.
    SetResourceUri(Resources::VedraFaxTestCap.TypeName(), u"");
    SetResourceUri(Resources::VedraJobEvent.TypeName(), u"");
    g_registered.clear();
    g_failType.clear();
  }
  // The model "xml" gets an empty models directory; other names are looked up in the models
  // directory beside the test sources.
  void Start(const std::string& address, const std::string& model, const std::string& script = "") {
    const std::string models = model == "xml" ? "" : std::string(ZU_TEST_SOURCE_DIR) + "/models";
    StartDevice(address, model, models, script);
  }
  // A recording service over a device this test opens.
  HRESULT OpenRecording(ZuDeviceManager::IDeviceManager*& pManager, CRecordingFaxService*& pService) {
    // These are EXPECTs because the function returns an HRESULT, and a fatal ASSERT can only be
    // used in a function that returns void.
    EXPECT_EQ(ZuDeviceManager::OpenDeviceManager(&pManager), S_OK);
    ZuDeviceManager::IDevice* pDevice = nullptr;
    EXPECT_EQ(pManager->OpenDevice(u"CN12345", 2, &pDevice, nullptr, true), S_OK);
    pService = new CRecordingFaxService();
    // This reference belongs to the caller, who has to Dispose the service even when Initialize
    // fails. The tests do so before they close the device manager, as the service works on a
    // device that the manager opened.
    pService->AddRef();
    return pService->Initialize(pDevice, nullptr, {});
  }
};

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
  // The size check has to be fatal: with fewer than 22 entries, end() - 22 in the next statement
  // would point before the start of the vector.
  ASSERT_GE(g_registered.size(), expected.size());
  // Only the last 22 entries are compared, one for each expected name, so registrations made ahead
  // of the fax resources do not matter. The order within the 22 does.
  EXPECT_EQ(std::vector<std::u16string>(g_registered.end() - 22, g_registered.end()), expected);

  // Unlisted resources: FaxConfigCap at its default URI, every fax test supported without a request, no job
  // event of the device's own.
  IXmlDocument* pDocument = nullptr;
  // The document is read inside a session, which is closed before the pointer is checked. The
  // document stays usable after that and is released by its own Dispose.
  ASSERT_EQ(Hex(pService->OpenSession(nullptr, 0)), Hex(S_OK));
  EXPECT_EQ(Hex(pService->GetDocumentCache()->GetDocument(u"vedra:corvoVedraFaxConfigCap", &pDocument, nullptr, true)),
            Hex(S_OK));
  pService->CloseSession();
  ASSERT_NE(pDocument, nullptr);
  pDocument->Dispose();
  // Exactly one GET shows that the document came from the device and that nothing else had fetched
  // it at this URI before or after.
  EXPECT_EQ(Count(device->LogLines(), Get("/DevMgmt/FaxConfigCap.xml")), 1u);
  FaxTestSupportData tests;
  EXPECT_EQ(pService->GetFaxDataAdaptor()->GetFaxTestSupportInfo(&tests), S_OK);
  EXPECT_TRUE(tests.SelfTest && tests.PortTest && tests.JackTest && tests.WireTest && tests.LineTest &&
              tests.DialToneTest && tests.LineNoiseTest);
  // Together with the seven flags above, this shows that they were set without asking the device:
  // no log line mentions FaxTestCap.
  EXPECT_EQ(Count(device->LogLines(), "FaxTestCap"), 0u);
  // Starts as the opposite of the expected answer, so the check fails if the call leaves the flag
  // alone.
  bool bHas = true;
  pService->GetFaxDataAdaptor()->HasLaserFaxArchiveFeature(&bHas);
  EXPECT_FALSE(bHas);
  // SetUp had blanked this URI, so the value was written while the service was opened. Compare the
  // device with its own event URI further down, where the archive feature is reported.
  EXPECT_EQ(U8(Resources::VedraJobEvent.Uri()), "/Jobs/JobList");
  pService->Dispose();
  ZuDeviceManager::CloseDeviceManager(pManager);
}

TEST_F(FaxServiceDeviceTest, AFailedRegistrationAfterAllTheOthers) {
  Start("127.0.37.4", "unlisted");
  // The third of the 22 expected types. Nineteen more come after it, so a loop that stopped at the
  // first error would leave a different last entry.
  g_failType = u"vedra:corvoVedraFaxConfigDyn";
  ZuDeviceManager::IDeviceManager* pManager = nullptr;
  CRecordingFaxService* pService = nullptr;
  // The error of the one refused type is the result of Initialize, although the registrations
  // after it were still made.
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
  // Starts false, so a true can only come from the call.
  bool bHas = false;
  EXPECT_EQ(pService->GetFaxDataAdaptor()->HasLaserFaxArchiveFeature(&bHas), S_OK);
  EXPECT_TRUE(bHas);
  // The walk took this URI from the device's tree in place of /Jobs/JobList, which the unlisted
  // model ends with. That difference goes with the archive feature being reported.
  EXPECT_EQ(U8(Resources::VedraJobEvent.Uri()), "/Jobs/FaxEvents");
  pService->Dispose();
  ZuDeviceManager::CloseDeviceManager(pManager);
}

}  // namespace
}  // namespace ZuDeviceModel
