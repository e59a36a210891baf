// Internal print in process against the device emulator: the connection's time-outs over the object's life, one
// cache session for two starts, a cancelled print, and the pages of the device's capabilities.
#include <gtest/gtest.h>

#include "datamodel/adaptor/InternalPrintBase.h"
#include "datamodel/cache/XmlDocumentCache.h"
#include "datamodel/cache/XmlFileCache.h"
#include "datamodel/testing/CacheTestUtil.h"
#include "datamodel/documents/VedraFactories.h"
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "deviceio/iocommon/DeviceConnection.h"
#include "platform/base/Utf.h"
#include "platform/testing/Emulator.h"
#include "platform/testing/TestRoot.h"

namespace ZuDeviceModel {
namespace {

using zu::testing::CDeviceEmulator;
namespace R = Resources;
using testing::Hex;

// Counts the sessions the print opens on the service's cache.
class CCountingCache : public IDisposableImpl, public IXmlDocumentCache {
 public:
  // The wrapper holds a reference on the inner cache for its whole life, so whoever created that
  // one may release it straight away.
  explicit CCountingCache(IXmlDocumentCache* inner) : m_inner(inner) { m_inner->AddRef(); }
  ~CCountingCache() override { m_inner->Dispose(); }
  ZU_IMPLEMENT_IDISPOSABLE()
  int opens = 0, closes = 0;
  HRESULT RegisterResource(const std::u16string& t, const std::u16string& u, DWORD c,
                           const std::u16string& r) override {
    return m_inner->RegisterResource(t, u, c, r);
  }
  HRESULT OpenSession(ZuUtils::IProgress* p, DWORD t) override {
    // Counted before the call is passed on, so an attempt that fails is counted too.
    ++opens;
    return m_inner->OpenSession(p, t);
  }
  HRESULT CloseSession() override {
    ++closes;
    return m_inner->CloseSession();
  }
  // This and the other calls below are passed on unchanged: the print works on the real cache, and
  // only the two session calls are observed.
  HRESULT GetLastRawXMLData(const std::u16string& t, std::string& s, ZuUtils::IProgress* p, bool b) override {
    return m_inner->GetLastRawXMLData(t, s, p, b);
  }
  HRESULT GetDocument(const std::u16string& t, const std::u16string& u, std::u16string& e, IXmlDocument** d,
                      ZuUtils::IProgress* p, bool b) override {
    return m_inner->GetDocument(t, u, e, d, p, b);
  }
  HRESULT GetDocument(const std::u16string& t, const std::u16string& u, IXmlDocument** d,
                      ZuUtils::IProgress* p) override {
    return m_inner->GetDocument(t, u, d, p);
  }
  HRESULT GetDocument(const std::u16string& t, std::u16string& e, IXmlDocument** d, ZuUtils::IProgress* p,
                      bool b) override {
    return m_inner->GetDocument(t, e, d, p, b);
  }
  HRESULT GetDocument(const std::u16string& t, IXmlDocument** d, ZuUtils::IProgress* p, bool b) override {
    return m_inner->GetDocument(t, d, p, b);
  }
  HRESULT CreateEmptyDocument(const std::u16string& t, IXmlDocument** d) override {
    return m_inner->CreateEmptyDocument(t, d);
  }
  HRESULT PurgeDocument(const std::u16string& t, bool b) override { return m_inner->PurgeDocument(t, b); }

 private:
  IXmlDocumentCache* m_inner;
};

// Builds the whole service from the connection up, each layer on the one before, with the counting
// cache on top. Members are raw pointers with one reference each, which the destructor releases.
struct Stack {
  explicit Stack(const CDeviceEmulator& device) {
    connection = ZuIOStack::CreateNewConnection(false, zu::ToUtf16(device.HostPort()));
    client = ZuIOStack::CHTTPClientFactory::CreateHTTPClient(connection);
    files = new CXmlFileCache();
    files->AddRef();
    files->Initialize(u"M", u"S", connection, client);
    factory = new CTestXmlDocumentFactoryAggregator();
    factory->AddRef();
    factory->Initialize();
    auto* real = new CXmlDocumentCache(factory, files);
    real->AddRef();
    // Only the types that internal print uses are registered, with the default URIs and cache
    // classes of their descriptors and no revision.
    for (const VedraResourceDescriptor* d :
         {&R::JobJobs, &R::JobJob, &R::IpdynInternalPrintDyn, &R::IpcapInternalPrintCap})
      real->RegisterResource(d->TypeName(), d->Uri(), d->CacheClass(), u"");
    cache = new CCountingCache(real);
    cache->AddRef();
    // The wrapper has its own reference by now, so giving up this one leaves it as the one that
    // keeps the real cache alive.
    real->Dispose();
  }
  ~Stack() {
    // Released from the top down, so that each layer goes before those it was built on.
    cache->Dispose();
    factory->Dispose();
    files->Dispose();
    client->Dispose();
    connection->Dispose();
  }
  ZuIOStack::IDeviceConnection* connection = nullptr;
  ZuIOStack::IHTTPClient* client = nullptr;
  CXmlFileCache* files = nullptr;
  CTestXmlDocumentFactoryAggregator* factory = nullptr;
  CCountingCache* cache = nullptr;
};

TEST(InternalPrintDevice, TimeoutsAreRaisedForTheObjectsLife) {
  CDeviceEmulator device("127.0.31.11", "xml");
  Stack s(device);
  // The three values cover the three cases: 0 and 8000 are below the 20000 that the print needs
  // and are raised, 30000 is above and must not be lowered.
  s.connection->SetOpenTimeout(0);
  s.connection->SetReadTimeout(8000);
  s.connection->SetWriteTimeout(30000);
  {
    // The inner scope ends the object's life before the last three checks, which look at what its
    // destructor has put back.
    CInternalPrintBase print({17});
    ASSERT_EQ(S_OK, print.Initialize(nullptr, s.factory, s.cache, s.client));
    EXPECT_EQ(20000u, s.connection->GetOpenTimeout());
    EXPECT_EQ(20000u, s.connection->GetReadTimeout());
    EXPECT_EQ(30000u, s.connection->GetWriteTimeout()) << "a longer one stays";
    EXPECT_EQ(S_OK, print.StartInternalPrint(17, nullptr));
    EXPECT_EQ(20000u, s.connection->GetReadTimeout());
    print.Finish();
  }
  EXPECT_EQ(20000u, s.connection->GetOpenTimeout()) << "an open time-out of 0 keeps 20000";
  // The read time-out was raised from 8000 to 20000 and returns to its old value, unlike the open
  // time-out, whose old value was 0.
  EXPECT_EQ(8000u, s.connection->GetReadTimeout());
  EXPECT_EQ(30000u, s.connection->GetWriteTimeout());
}

TEST(InternalPrintDevice, OneSessionForTwoStartsAndACancel) {
  CDeviceEmulator device("127.0.31.12", "xml");
  Stack s(device);
  CInternalPrintBase print({17, 26});
  ASSERT_EQ(S_OK, print.Initialize(nullptr, s.factory, s.cache, s.client));
  ASSERT_EQ(S_OK, print.StartInternalPrint(17, nullptr));
  // Kept for the comparison further down: the second start has to lead to a job of its own.
  const std::u16string first = print.JobPath();
  // The first job is waited out and Finish is not called, so the second start finds the session
  // still open.
  ASSERT_EQ(S_OK, print.WaitOnInternalPrint(true, 20000, nullptr));
  ASSERT_EQ(S_OK, print.StartInternalPrint(26, nullptr));
  EXPECT_EQ(1, s.cache->opens) << "the session of the first start is still open";
  EXPECT_TRUE(print.SessionOpen());
  EXPECT_NE(first, print.JobPath());
  print.Finish();
  EXPECT_FALSE(print.SessionOpen());
  // One close matches the one open, although there were two starts.
  EXPECT_EQ(1, s.cache->closes);

  // A job that stays Processing is cancelled on the device.
  CDeviceEmulator staying("127.0.31.13", "xml", "", [] {
    const std::string path = zu::testing::MakeTempDir("script") + "/s.json";
    // The stream is a temporary that is destroyed at the end of this statement, so the script is
    // written out and closed before its path is returned to the emulator.
    std::ofstream(path) << "{\"rules\": [], \"print_job\": \"stay\"}";
    return path;
  }());
  Stack t(staying);
  CInternalPrintBase held({17});
  ASSERT_EQ(S_OK, held.Initialize(nullptr, t.factory, t.cache, t.client));
  ASSERT_EQ(S_OK, held.StartInternalPrint(17, nullptr));
  // Cancelling also closes the session, as the next check shows, but the job's path is kept: the
  // state can still be asked for afterwards.
  EXPECT_EQ(S_OK, held.CancelInternalPrint());
  EXPECT_FALSE(held.SessionOpen());
  uint32_t state = 0;
  EXPECT_EQ(S_OK, held.GetJobState(state));
  EXPECT_EQ(static_cast<uint32_t>(kJobCanceled), state);
  // Waiting for a job that was cancelled ends with an error of its own, not with the time-out.
  EXPECT_EQ(Hex(0x83E8FFFD), Hex(held.WaitOnInternalPrint(true, 20000, nullptr)));

  // Initialize is never called on this object. Starting and asking for the state share one error,
  // waiting gives E_FAIL, and cancelling succeeds because there is nothing to cancel.
  CInternalPrintBase unready({});
  EXPECT_EQ(Hex(0x83E8E8F9), Hex(unready.StartInternalPrint(17, nullptr)));
  EXPECT_EQ(Hex(0x83E8E8F9), Hex(unready.GetJobState(state)));
  EXPECT_EQ(E_FAIL, unready.WaitOnInternalPrint(true, 10, nullptr));
  EXPECT_EQ(S_OK, unready.CancelInternalPrint());
}

TEST(InternalPrintDevice, PagesOfTheCapabilities) {
  CDeviceEmulator device("127.0.31.14", "product");
  Stack s(device);
  // There is no print object here to open a session, so the test opens and closes one around its
  // own read of the cache.
  ASSERT_EQ(S_OK, s.cache->OpenSession(nullptr, 30000));
  IXmlDocument* document = nullptr;
  ASSERT_EQ(S_OK, s.cache->GetDocument(R::IpcapInternalPrintCap.TypeName(), &document, nullptr, true));
  ZuVedraXml::CZuVedraXml doc;
  IXmlDocument::GetDocument(document, doc);
  const ZuVedraXml::ipcap::CInternalPrintCap cap = doc.InternalPrintCap.first();
  CInternalPrintDynDataAdaptorHelper helper(s.factory);
  std::vector<uint32_t> pages;
  for (auto it = cap.JobTypesSupport.first().JobType.all(); it; ++it) {
    uint32_t page = 0;
    EXPECT_EQ(S_OK, helper.MapCapabilitiesPage(*it, page));
    pages.push_back(page);
  }
  // The numbers stay in the order in which the device lists its pages, unsorted: 10 comes last.
  EXPECT_EQ((std::vector<uint32_t>{17, 26, 10}), pages);
  document->Dispose();
  s.cache->CloseSession();
}

}  // namespace
}  // namespace ZuDeviceModel
