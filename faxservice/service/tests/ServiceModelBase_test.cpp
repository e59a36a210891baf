// The service base with recording members: the order of the steps of Initialize and of the clean-up, its
// failures, the cache keys and the function types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datamodel/testing/CacheTestUtil.h"
#include "deviceio/IONetwork/IONetwork.h"
#include "faxservice/service/FaxService.h"
#include "faxservice/service/tests/ServiceFakes.h"
#include "faxservice/testing/RecordingProgress.h"

namespace ZuDeviceModel {
namespace {

using testing::CFakeDevice;
using testing::Hex;

// Records the order in which the service base builds its members, uses them and releases them.
// Recording subclasses push a text into g_steps and then run the real code, except for the
// adaptor's Initialize, OpenSession and CloseSession, which only record. CRecService hands them to
// the base: the aggregator and adaptor classes as template arguments, the connection, client and
// caches through the New methods. The fixture clears the log and makes a service with one
// reference for each test, which then compares the whole log or looks for single steps in it.
std::vector<std::string> g_steps;
int g_depth = 0;
bool g_failAggregator = false;

// A Dispose made inside another recorded one is a consequence, not a step.
template <class Base>
LONG RecordDispose(const char* name, Base* self) {
  if (g_depth == 0) g_steps.push_back(std::string(name) + " Dispose");
  ++g_depth;
  // DisposeImpl may delete the object, so nothing after this line touches self. The step was
  // logged before it, which puts it ahead of anything the release sets off.
  const LONG n = self->DisposeImpl();
  --g_depth;
  return n;
}

class CRecConnection : public ZuIOStack::CIONetwork {
 public:
  LONG Dispose() override { return RecordDispose("connection", this); }
};

class CRecClient : public ZuIOStack::CHTTPClient {
 public:
  explicit CRecClient(ZuIOStack::IDeviceConnection* p) : CHTTPClient(p) {}
  LONG Dispose() override { return RecordDispose("client", this); }
  HRESULT CloseSession() override {
    g_steps.push_back("client CloseSession");
    return CHTTPClient::CloseSession();
  }
};

class CRecFileCache : public CXmlFileCache {
 public:
  LONG Dispose() override { return RecordDispose("file cache", this); }
  HRESULT Initialize(const std::u16string& k1, const std::u16string& k2, ZuIOStack::IDeviceConnection* pc,
                     ZuIOStack::IHTTPClient* pClient) override {
    g_steps.push_back("file cache Initialize");
    return CXmlFileCache::Initialize(k1, k2, pc, pClient);
  }
  HRESULT Terminate() override {
    g_steps.push_back("file cache Terminate");
    return CXmlFileCache::Terminate();
  }
};

class CRecDocumentCache : public CXmlDocumentCache {
 public:
  using CXmlDocumentCache::CXmlDocumentCache;
  LONG Dispose() override { return RecordDispose("document cache", this); }
};

class CRecAggregator : public CFaxXmlDocumentFactoryAggregator {
 public:
  // The base creates the aggregator and the adaptor from its template arguments, without a New
  // method to override, so their constructors log the creation.
  CRecAggregator() { g_steps.push_back("aggregator created"); }
  LONG Dispose() override { return RecordDispose("aggregator", this); }
  HRESULT Initialize() override {
    g_steps.push_back("aggregator Initialize");
    return g_failAggregator ? E_FAIL : CFaxXmlDocumentFactoryAggregator::Initialize();
  }
};

class CRecAdaptor : public CFaxDataAdaptor {
 public:
  CRecAdaptor(IXmlDocumentCache* c, ZuIOStack::IHTTPClient* h) : CFaxDataAdaptor(c, h) {
    g_steps.push_back("adaptor created");
  }
  LONG Dispose() override { return RecordDispose("adaptor", this); }
  HRESULT Initialize(ZuUtils::IProgress*) override {
    g_steps.push_back("adaptor Initialize");
    return S_OK;
  }
  HRESULT OpenSession(ZuUtils::IProgress*, DWORD) override {
    g_steps.push_back("adaptor OpenSession");
    return S_OK;
  }
  HRESULT CloseSession() override {
    g_steps.push_back("adaptor CloseSession");
    return S_OK;
  }
};

// 6018 packs the default function types, one per hexadecimal digit from the lowest up: 0x1782
// gives 2, 8, 7, 1.
class CRecService : public TServiceModelBase<IServiceModelBase, CRecAggregator, CRecAdaptor, 6018>,
                    public IDisposableImpl {
 public:
  // Has to hold again after a failed Initialize, as the clean-up resets these pointers and the
  // service may then be initialized once more.
  bool AllNull() const {
    return !m_pDevice && !m_pDeviceConnection && !m_pHTTPClient && !m_pDataAdaptor && !m_pXmlFileCache &&
           !m_pXmlDocumentCache && !m_pXmlDocumentFactory && !m_pFaxDataAdaptor;
  }
  CXmlFileCache* FileCache() const { return static_cast<CXmlFileCache*>(m_pXmlFileCache); }

 protected:
  // The connection and the client leave their New methods with a reference already taken, the two
  // caches without one.
  ZuIOStack::IDeviceConnection* NewDeviceConnection(ZuDeviceManager::IDevice*, const std::vector<DWORD>&) override {
    g_steps.push_back("connection created");
    auto* p = new CRecConnection();
    p->AddRef();
    p->Initialize(u"127.0.0.1:9");
    return p;
  }
  ZuIOStack::IHTTPClient* NewHTTPClient(ZuIOStack::IDeviceConnection* pConnection) override {
    g_steps.push_back("client created");
    auto* p = new CRecClient(pConnection);
    p->AddRef();
    return p;
  }
  IXmlFileCache* NewXmlFileCache() override {
    g_steps.push_back("file cache created");
    return new CRecFileCache();
  }
  IXmlDocumentCache* NewXmlDocumentCache(IXmlDocumentFactory* f, IXmlFileCache* c) override {
    g_steps.push_back("document cache created");
    return new CRecDocumentCache(f, c);
  }
};

class ServiceModelBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::SetDataFolder("C:\\Data");
    g_steps.clear();
    g_failAggregator = false;
    device.AddFunction(ZuDeviceManager::kFunctionRest, u"Rest");
    service = new CRecService();
    service->AddRef();
  }
  void TearDown() override {
    if (service) service->Dispose();
  }
  HRESULT Init(std::vector<DWORD> options = {}) { return service->Initialize(&device, nullptr, options); }
  // The steps without the releases of creation references.
  static std::vector<std::string> Built() {
    // Initialize also logs Dispose steps when it gives up creation references; they are left out
    // so that the list shows the building alone.
    std::vector<std::string> out;
    for (const auto& s : g_steps)
      if (s.find("Dispose") == std::string::npos) out.push_back(s);
    return out;
  }

  static bool Has(const std::string& step) {
    for (const auto& s : g_steps)
      if (s == step) return true;
    return false;
  }

  CFakeDevice device;
  CRecService* service = nullptr;
};

TEST_F(ServiceModelBaseTest, FunctionTypesOfTheConstant) {
  struct Case {
    DWORD packed;
    std::vector<DWORD> types;
    DWORD primary;
  };
  // 6018 is 0x1782 and is read from the lowest digit: 2, 8, 7, 1. The primary type follows the
  // first digit, but 8 gives 4. In 0x5963 the digits 6, 9 and 5 add no type, and 0 gives an empty
  // list with primary type 0.
  const Case cases[] = {{6018, {2, 8, 7, 1}, 2}, {0x8, {8}, 4}, {0x5963, {3}, 3}, {0, {}, 0}, {0x41, {1, 4}, 1}};
  for (const Case& c : cases) {
    std::vector<DWORD> types;
    DWORD primary = 99;
    DecodeFunctionTypes(c.packed, types, primary);
    EXPECT_EQ(types, c.types) << c.packed;
    EXPECT_EQ(primary, c.primary) << c.packed;
  }
  std::vector<DWORD> types;
  // Asked before Initialize: the types come from the constant until options replace them.
  EXPECT_EQ(service->GetFunctionTypes(types), S_OK);
  EXPECT_EQ(types, (std::vector<DWORD>{2, 8, 7, 1}));
  EXPECT_EQ(service->GetPrimaryFunctionType(), 2u);
}

TEST_F(ServiceModelBaseTest, StepsAndCleanUpInTheirOrder) {
  ASSERT_EQ(Hex(Init()), Hex(S_OK));
  EXPECT_EQ(Built(), (std::vector<std::string>{"connection created", "client created", "file cache created",
                                               "file cache Initialize", "aggregator created",
                                               "aggregator Initialize", "document cache created", "adaptor created",
                                               "adaptor OpenSession", "adaptor Initialize", "adaptor CloseSession"}));
  EXPECT_EQ(device.anyAsked.back(), (std::vector<DWORD>{2, 8, 7, 1}));
  g_steps.clear();
  service->Dispose();
  service = nullptr;
  // The adaptor is released twice because the service holds it in m_pDataAdaptor and
  // m_pFaxDataAdaptor. Releases that one of these steps sets off inside another object do not
  // appear, as g_depth mutes them.
  EXPECT_EQ(g_steps, (std::vector<std::string>{"file cache Terminate", "file cache Dispose", "aggregator Dispose",
                                               "document cache Dispose", "adaptor Dispose", "connection Dispose",
                                               "client CloseSession", "client Dispose", "adaptor Dispose"}));
}

TEST_F(ServiceModelBaseTest, FailuresLeaveTheServiceClean) {
  g_failAggregator = true;
  // The aggregator failed with E_FAIL, yet the caller sees the service's own code 0xE8E7.
  EXPECT_EQ(Hex(Init()), Hex(ZU_HRESULT(0xE8E7)));
  EXPECT_TRUE(service->AllNull());
  EXPECT_TRUE(Has("aggregator Initialize"));
  EXPECT_FALSE(Has("document cache created"));
  EXPECT_TRUE(Has("file cache Terminate")) << "the clean-up ran";

  g_steps.clear();
  g_failAggregator = false;
  CFakeDevice scanner;
  scanner.AddFunction(ZuDeviceManager::kFunctionScan, u"Scan");
  // The same service is used again after its failure. Scan is not among the types 2, 8, 7 and 1,
  // so the check fails with 0xE8FC.
  EXPECT_EQ(Hex(service->Initialize(&scanner, nullptr, {})), Hex(ZU_HRESULT(0xE8FC)));
  EXPECT_TRUE(g_steps.empty()) << "no connection before the function check";
  EXPECT_TRUE(service->AllNull());

  EXPECT_EQ(Hex(service->Initialize(nullptr, nullptr, {})), Hex(E_INVALIDARG));
}

TEST_F(ServiceModelBaseTest, OptionsReplaceTheFunctionTypes) {
  CFakeDevice scanner;
  scanner.AddFunction(ZuDeviceManager::kFunctionScan, u"Scan");
  ASSERT_EQ(Hex(service->Initialize(&scanner, nullptr, {3})), Hex(S_OK));
  EXPECT_EQ(scanner.anyAsked.back(), (std::vector<DWORD>{3}));
  std::vector<DWORD> types;
  service->GetFunctionTypes(types);
  EXPECT_EQ(types, (std::vector<DWORD>{3}));
}

TEST_F(ServiceModelBaseTest, SecondCacheKey) {
  // Without a serial number the MAC address becomes the second key, its colons removed:
  // 00:11:22:33:44:55 gives 001122334455. The model is the first key, with each space written as
  // %20 in the path.
  device.serial.clear();
  device.mac = u"00:11:22:33:44:55";
  ASSERT_EQ(Hex(Init()), Hex(S_OK));
  const std::string root = testing::U8(service->FileCache()->GetCacheRootPath());
  EXPECT_NE(root.find("Model%20Z%20100\\XmlFileCache\\001122334455"), std::string::npos) << root;
  std::u16string wsMutex;
  ASSERT_EQ(CXmlFileCache::MakeMutexName(u"Model Z 100", u"001122334455", wsMutex), S_OK);
  EXPECT_NE(testing::U8(wsMutex).find("001122334455"), std::string::npos);

  // Neither a serial number nor a network device: the file cache refuses the empty key.
  for (bool bNetwork : {false, true}) {
    CFakeDevice bare;
    bare.AddFunction(ZuDeviceManager::kFunctionRest, u"Rest");
    bare.serial.clear();
    bare.network = bNetwork;
    g_steps.clear();
    EXPECT_EQ(Hex(service->Initialize(&bare, nullptr, {})), Hex(E_INVALIDARG)) << bNetwork;
    // The step is logged before the real Initialize refuses the key, so it shows where the build
    // stopped.
    EXPECT_TRUE(Has("file cache Initialize"));
    EXPECT_FALSE(Has("aggregator created"));
    EXPECT_TRUE(service->AllNull());
  }
}

using CStopper = testing::CRecordingProgress;

TEST_F(ServiceModelBaseTest, CallerStops) {
  struct Case {
    double at;
    bool built;
  };
  // A stop at 0 ends Initialize before anything is built. At 50 and even at 100 steps have run,
  // and the result is still 0xFFFE with all members released.
  for (const Case c : {Case{0, false}, Case{50, true}, Case{100, true}}) {
    CStopper progress(c.at);
    g_steps.clear();
    EXPECT_EQ(Hex(service->Initialize(&device, &progress, {})), Hex(ZU_HRESULT(0xFFFE))) << c.at;
    EXPECT_EQ(!Built().empty(), c.built) << c.at;
    EXPECT_TRUE(service->AllNull()) << c.at;
  }
}

TEST_F(ServiceModelBaseTest, FriendlyNameOfThePrimaryFunction) {
  // Before Initialize there is no device to ask, which gives 0xE8F9; a device without the primary
  // function gives 0xE8FC.
  std::u16string name = u"kept";
  EXPECT_EQ(Hex(service->GetFriendlyName(name)), Hex(ZU_HRESULT(0xE8F9)));
  ASSERT_EQ(Hex(Init()), Hex(S_OK));
  EXPECT_EQ(Hex(service->GetFriendlyName(name)), Hex(ZU_HRESULT(0xE8FC)));
  EXPECT_EQ(testing::U8(name), "kept");
  // The function is added after Initialize, so the name is looked up in the device at each call.
  // Until now the device had only Rest, which is not the primary type 2, and the failed call left
  // the text alone.
  device.AddFunction(ZuDeviceManager::kFunctionFax, u"Office Fax");
  EXPECT_EQ(Hex(service->GetFriendlyName(name)), Hex(S_OK));
  EXPECT_EQ(testing::U8(name), "Office Fax");
  EXPECT_EQ(Hex(service->GetDevice(nullptr)), Hex(E_INVALIDARG));
  EXPECT_EQ(Hex(service->GetHTTPClient(nullptr)), Hex(E_INVALIDARG));
}

}  // namespace
}  // namespace ZuDeviceModel
