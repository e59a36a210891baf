// The file cache and the document cache against a scripted client: paths, keys, hostile URIs, the mapping of
// client results and statuses, and the document cache's rules.
#include "datamodel/cache/XmlFileCache.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "datamodel/cache/XmlDocumentCache.h"
#include "datamodel/testing/CacheTestUtil.h"
#include "datamodel/testing/FakeClient.h"
#include "datamodel/documents/VedraFactories.h"
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "deviceio/httpclient/HTTPClient.h"
#include "deviceio/iostub/IOStub.h"
#include "foundation/utils/StringUtils.h"
#include "foundation/utils/SxSConfig.h"
#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"
#include "platform/testing/RunTool.h"
#include "platform/testing/TestRoot.h"

namespace ZuDeviceModel {
namespace {

namespace fs = std::filesystem;
using testing::Fixture;
using testing::Hex;
using testing::SetDataFolder;
using testing::CFakeClient;
using testing::CFakeConnection;
using testing::Reply;

// The files and folders below the root, without the platform's own kernel-object state.
std::set<std::string> ListRoot() {
  const std::string kernel = zu::testing::Root() + "/kernel";
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(zu::testing::Root())) {
    const std::string name = entry.path().string();
    // A prefix comparison drops the kernel folder together with all below it. The sorted set makes
    // two listings comparable whatever order the folders are walked in.
    if (name.compare(0, kernel.size(), kernel) != 0) names.insert(name);
  }
  return names;
}

// A file cache initialised over a fresh scripted client; both are released at the end.
struct CacheSetup {
  CFakeClient* client = new CFakeClient();
  CFakeConnection* connection = new CFakeConnection();
  CXmlFileCache* cache = new CXmlFileCache();
  // The result of Initialize is kept rather than checked here; tests that depend on it assert it
  // first.
  HRESULT hr;
  explicit CacheSetup(const std::u16string& key1 = u"Model 1", const std::u16string& key2 = u"SN123") {
    // Each object starts with one reference taken here, which the Dispose in the destructor gives
    // back.
    client->AddRef();
    connection->AddRef();
    cache->AddRef();
    hr = cache->Initialize(key1, key2, connection, client);
  }
  ~CacheSetup() {
    // The cache goes first, since it was initialised with the client and the connection.
    cache->Dispose();
    client->Dispose();
    connection->Dispose();
  }
  std::string Linux(const std::u16string& uri) const { return zu::ToLinuxPath(cache->CacheFilePath(uri)); }
};

TEST(XmlFileCache, CacheRootBelowTheDataFolder) {
  // A data folder that already ends in the model's name, with or without a closing backslash, gets
  // no second model folder and keeps its space unescaped. Otherwise the key is added escaped.
  // Separators inside a key are escaped too, so "../x" becomes the single folder "..%2Fx" and
  // cannot climb.
  const struct {
    const char* dataFolder;
    const char16_t* key2;
    const char16_t* root;
  } cases[] = {
      {"C:\\Data", u"SN123", u"C:\\Data\\Model%201\\XmlFileCache\\SN123"},
      {"C:\\Data\\Model 1", u"SN123", u"C:\\Data\\Model 1\\XmlFileCache\\SN123"},
      {"C:\\Data\\Model 1\\", u"SN123", u"C:\\Data\\Model 1\\XmlFileCache\\SN123"},
      {"C:\\Data", u"../x", u"C:\\Data\\Model%201\\XmlFileCache\\..%2Fx"},
      {"C:\\Data", u"a\\b", u"C:\\Data\\Model%201\\XmlFileCache\\a%5Cb"},
  };
  for (const auto& c : cases) {
    // Set anew for each row before its cache is made, because the expected root starts with this
    // folder.
    SetDataFolder(c.dataFolder);
    CacheSetup s(u"Model 1", c.key2);
    ASSERT_EQ(s.hr, S_OK) << c.dataFolder;
    EXPECT_EQ(zu::ToUtf8(s.cache->GetCacheRootPath()), zu::ToUtf8(c.root)) << c.dataFolder;
    // Initialize must also have created the folder, not just worked out its name.
    EXPECT_TRUE(fs::is_directory(zu::ToLinuxPath(c.root))) << c.dataFolder;
  }
}

TEST(XmlFileCache, RefusedKeysAndArgumentsCreateNothing) {
  SetDataFolder("C:\\Data");
  // Taken before any Initialize, so the comparison at the end shows even a folder created and left
  // by a refused call.
  const auto before = ListRoot();
  CFakeClient client;
  CFakeConnection connection;
  // These objects live on the stack, so they must not delete themselves when references are
  // dropped. The caches in the loop are marked likewise.
  client.SetNoAutoDelete(true);
  connection.SetNoAutoDelete(true);
  // Each row has one fault: an empty key, a key of one or two dots, which as a folder name would
  // mean the current or parent folder, or a null connection or client.
  const struct {
    const char16_t* key1;
    const char16_t* key2;
    bool connection;
    bool client;
  } cases[] = {
      {u"", u"SN", true, true},   {u"M", u"", true, true},  {u".", u"SN", true, true}, {u"M", u"..", true, true},
      {u"..", u"SN", true, true}, {u"M", u"SN", false, true}, {u"M", u"SN", true, false},
  };
  for (const auto& c : cases) {
    CXmlFileCache cache;
    cache.SetNoAutoDelete(true);
    EXPECT_EQ(cache.Initialize(c.key1, c.key2, c.connection ? &connection : nullptr, c.client ? &client : nullptr),
              E_INVALIDARG)
        << zu::ToUtf8(c.key1) << "/" << zu::ToUtf8(c.key2);
    // After a refusal the cache has no root, just as if it had never been initialised.
    EXPECT_TRUE(cache.GetCacheRootPath().empty());
  }
  EXPECT_EQ(ListRoot(), before);
}

TEST(XmlFileCache, BeforeInitialize) {
  CXmlFileCache cache;
  cache.SetNoAutoDelete(true);
  // Purging before Initialize has its own error code, while the session calls, which need a
  // client, return E_UNEXPECTED.
  EXPECT_EQ(cache.PurgeFile(u"/DevMgmt/x.xml"), ZU_E_CACHE_NOT_INITIALIZED);
  EXPECT_EQ(cache.PurgeCache(), ZU_E_CACHE_NOT_INITIALIZED);
  EXPECT_EQ(cache.OpenSession(nullptr, 0), E_UNEXPECTED);
  EXPECT_EQ(cache.CloseSession(), E_UNEXPECTED);
  // This is the folder of canned responses, not the cache root: it has a default before Initialize
  // and can be set, as the stub test further down does.
  EXPECT_TRUE(ZuUtils::CStringUtils::EndsWith(cache.RootPath(), u"\\TestData\\DeviceModel\\CannedXmlFiles"))
      << zu::ToUtf8(cache.RootPath());
}

TEST(XmlFileCache, StaticReadWritesTheFileAndServesItFromDisk) {
  SetDataFolder("C:\\Data");
  CacheSetup s;
  ASSERT_EQ(s.hr, S_OK);
  // The CR LF pairs tell the two sources apart: the device's text keeps them, the text from disk
  // has LF alone.
  const std::string body = "<a>\r\nline\r\n</a>\r\n";
  // Just one reply is scripted, since the second read must not reach the client.
  s.client->replies.push_back({S_OK, 200, body, u"\"tag-1\""});
  std::u16string etag;
  std::string text;
  SXmlCacheTimes times;
  ASSERT_EQ(s.cache->GetStringForUri(u"/DevMgmt/InternalPrintCap.xml", false, etag, text, times, nullptr, true), S_OK);
  EXPECT_EQ(text, body);
  EXPECT_EQ(etag, u"\"tag-1\"");
  // The file holds the body byte for byte, nothing else, and no temporary file is left beside it.
  EXPECT_EQ(zu::testing::ReadWholeFile(s.Linux(u"/DevMgmt/InternalPrintCap.xml")), body);
  // The distance counts the entries of the file's folder; one means the cache file alone.
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(s.Linux(u"/DevMgmt/InternalPrintCap.xml")).parent_path()),
                          fs::directory_iterator()),
            1);

  // A tag passed in is not kept on a read from disk: it must come back empty, so that the caller
  // does not take it for the tag of this text.
  etag = u"stale";
  ASSERT_EQ(s.cache->GetStringForUri(u"/DevMgmt/InternalPrintCap.xml", false, etag, text, times, nullptr, true), S_OK);
  EXPECT_EQ(s.client->requests.size(), 1u);
  EXPECT_EQ(text, "<a>\nline\n</a>\n");
  EXPECT_TRUE(etag.empty());
  // A time left zeroed would have the year 0 and fail here.
  EXPECT_GE(times.Updated.wYear, 2000);
  EXPECT_EQ(std::memcmp(&times.Updated, &times.Expires, sizeof(SYSTEMTIME)), 0);
}

TEST(XmlFileCache, AnUnreadableCacheFileIsReadFromTheDeviceAgain) {
  SetDataFolder("C:\\Data");
  CacheSetup s;
  ASSERT_EQ(s.hr, S_OK);
  const std::u16string uri = u"/DevMgmt/InternalPrintCap.xml";
  // Two different bodies, so the text shows whether the second read used the file or the device.
  s.client->replies.push_back({S_OK, 200, "<a>1</a>", u""});
  s.client->replies.push_back({S_OK, 200, "<a>2</a>", u""});
  std::u16string etag;
  std::string text;
  SXmlCacheTimes times;
  ASSERT_EQ(s.cache->GetStringForUri(uri, false, etag, text, times, nullptr, true), S_OK);
  // Another process holds the file without sharing it: the cache cannot read its copy.
  HANDLE hHeld = CreateFileW(s.cache->CacheFilePath(uri).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // The handle was opened with share mode 0, so another open of the same file fails while it is
  // held.
  ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
  // The failed file read is not reported: the cache falls back to the client and the call still
  // succeeds with the new body.
  EXPECT_EQ(s.cache->GetStringForUri(uri, false, etag, text, times, nullptr, true), S_OK);
  EXPECT_EQ(text, "<a>2</a>");
  EXPECT_EQ(s.client->requests.size(), 2u);
  CloseHandle(hHeld);
}

TEST(XmlFileCache, DynamicReadsCarryTheTagAndNeverTouchTheDisk) {
  SetDataFolder("C:\\Data");
  CacheSetup s;
  ASSERT_EQ(s.hr, S_OK);
  s.client->replies.push_back({S_OK, 304, "", u""});
  s.client->replies.push_back({S_OK, 200, "<x/>", u""});
  // A weak tag: its W/ prefix and quotes must reach the request unchanged.
  std::u16string etag = u"W/\"abc\"";
  std::string text = "old";
  SXmlCacheTimes times;
  // The last argument decides the flags of the request: false gives kNavigateNoDrain, checked
  // below, and true gives 0.
  EXPECT_EQ(s.cache->GetStringForUri(u"/D.xml", true, etag, text, times, nullptr, false), ZU_E_HTTP_NOT_MODIFIED);
  EXPECT_TRUE(text.empty());
  ASSERT_EQ(s.client->requests.size(), 1u);
  EXPECT_EQ(s.client->requests[0].ifNoneMatch, u"W/\"abc\"");
  EXPECT_EQ(s.client->requests[0].flags, ZuIOStack::kNavigateNoDrain);
  // 16 shifted left by 20 bits is 16,777,216 bytes, or 16 MiB.
  EXPECT_EQ(s.client->requests[0].maxContent, 16u << 20) << "the body stops at the XML runtime's limit";
  EXPECT_EQ(s.cache->GetStringForUri(u"/D.xml", true, etag, text, times, nullptr, true), S_OK);
  // The 200 reply brought no tag, so the one sent is cleared; it does not describe the new text.
  EXPECT_TRUE(etag.empty());
  EXPECT_EQ(s.client->requests[1].flags, 0u);
  EXPECT_FALSE(fs::exists(s.Linux(u"/D.xml")));

  // A tag that would break the request line, or one too long for its line, is left out.
  for (const std::u16string& bad : {std::u16string(u"a\r\nX-Injected: 1"), std::u16string(250, u'e')}) {
    s.client->replies.push_back({S_OK, 200, "<x/>", u""});
    // The first value contains a CR LF, which would begin a header line of its own in the request;
    // the second is 250 characters long.
    etag = bad;
    // Leaving the tag out is not an error: the read goes on as an unconditional one.
    EXPECT_EQ(s.cache->GetStringForUri(u"/D.xml", true, etag, text, times, nullptr, true), S_OK);
    EXPECT_TRUE(s.client->requests.back().ifNoneMatch.empty());
  }
}

TEST(XmlFileCache, ClientResultsAndStatusesMapped) {
  SetDataFolder("C:\\Data");
  // In the first four rows the client itself fails and there is no status. In the others it
  // succeeds and the HTTP status decides. 0x191, the low part of the value expected for 401, is
  // 401 in hexadecimal. The last row shows that a 200 with an empty body counts as a failure.
  const struct {
    Reply reply;
    HRESULT expected;
  } cases[] = {
      {{ZuIOStack::Error_IO_Read_Fail, 0, "", u""}, ZU_E_HTTP_READ_FAILED},
      {{ZuIOStack::Error_OpenFailed, 0, "", u""}, ZU_E_HTTP_OPEN_FAILED},
      {{ZuIOStack::Error_Cancelled, 0, "", u""}, E_ABORT},
      {{ZuIOStack::Error_Timeout, 0, "", u""}, E_FAIL},
      {{S_OK, 204, "", u""}, ZU_E_HTTP_NO_CONTENT},
      {{S_OK, 304, "", u""}, ZU_E_HTTP_NOT_MODIFIED},
      {{S_OK, 400, "bad", u""}, ZU_E_HTTP_BAD_REQUEST},
      {{S_OK, 401, "no", u""}, static_cast<HRESULT>(0x80190191)},
      {{S_OK, 500, "err", u""}, E_FAIL},
      {{S_OK, 200, "", u""}, E_FAIL},
  };
  // Static and dynamic reads alike: a failure leaves no file and an empty text.
  for (bool bypass : {false, true}) {
    CacheSetup s;
    ASSERT_EQ(s.hr, S_OK);
    // All rows can share one address because no failure is stored; a file left by one row would
    // answer the next static read without using its reply.
    for (const auto& c : cases) {
      s.client->replies.push_back(c.reply);
      // Both outputs start with a value, to show what a failure does to them: the text is emptied,
      // the tag stays as the caller passed it.
      std::u16string etag = u"keep";
      std::string text = "old";
      SXmlCacheTimes times;
      // Hex makes a mismatch readable as an HRESULT in place of a negative decimal.
      EXPECT_EQ(Hex(s.cache->GetStringForUri(u"/S.xml", bypass, etag, text, times, nullptr, true)), Hex(c.expected))
          << c.reply.status << " bypass " << bypass;
      EXPECT_TRUE(text.empty());
      EXPECT_EQ(etag, u"keep");
      EXPECT_FALSE(fs::exists(s.Linux(u"/S.xml")));
    }
  }
}

TEST(XmlFileCache, OpenSessionResultsMapped) {
  SetDataFolder("C:\\Data");
  CacheSetup s;
  ASSERT_EQ(s.hr, S_OK);
  // S_FALSE is a success code and must pass through unchanged. Two client errors share the
  // open-failed code, and a cancelled open gives ZU_E_CANCELLED, where a cancelled read gives
  // E_ABORT. A timeout has no code of its own and becomes E_FAIL.
  const struct {
    HRESULT client;
    HRESULT expected;
  } cases[] = {
      {S_OK, S_OK},
      {S_FALSE, S_FALSE},
      {ZuIOStack::Error_Busy, ZU_E_BUSY},
      {ZuIOStack::Error_OpenFailed, ZU_E_HTTP_OPEN_FAILED},
      {ZuIOStack::Error_NotAvailable, ZU_E_HTTP_OPEN_FAILED},
      {ZuIOStack::Error_DeviceNotInstalled, ZU_E_DEVICE_NOT_INSTALLED},
      {ZuIOStack::Error_Cancelled, ZU_E_CANCELLED},
      {ZuIOStack::Error_Timeout, E_FAIL},
  };
  for (const auto& c : cases) {
    // The fake returns this from its open call, so one cache serves all rows without a new
    // Initialize.
    s.client->openResult = c.client;
    EXPECT_EQ(Hex(s.cache->OpenSession(nullptr, 1000)), Hex(c.expected)) << Hex(c.client);
  }
}

TEST(XmlFileCache, HostileUrisStayInsideTheCacheRoot) {
  SetDataFolder("C:\\Data");
  CacheSetup s;
  ASSERT_EQ(s.hr, S_OK);
  // Files a purge must not reach.
  fs::create_directories(zu::testing::Root() + "/c/Data/Model%201");
  // The root is C:\Data\Model%201\XmlFileCache\SN123, so "/../../x.xml" taken literally would
  // climb two folders and land on exactly this file.
  std::ofstream(zu::testing::Root() + "/c/Data/Model%201/x.xml") << "keep";
  std::ofstream(zu::testing::Root() + "/c/x.xml") << "keep";
  // Listed after the bait files are written, so that the final comparison covers both their
  // survival and the absence of new files.
  const auto before = ListRoot();
  // Parent steps, backslashes, a missing first slash, a drive-like colon and addresses with no
  // file name at the end. None of them may be turned into a path on disk.
  for (const char16_t* uri : {u"/../../x.xml", u"/a\\..\\..\\b.xml", u"DevMgmt/x.xml", u"/c:x.xml", u"/a/../../x.xml",
                              u"/DevMgmt/", u"/"}) {
    s.client->replies.push_back({S_OK, 200, "<x/>", u""});
    std::u16string etag;
    std::string text;
    SXmlCacheTimes times;
    // Such an address is still readable: it is fetched from the device and simply not stored.
    EXPECT_EQ(s.cache->GetStringForUri(uri, false, etag, text, times, nullptr, true), S_OK) << zu::ToUtf8(uri);
    EXPECT_EQ(text, "<x/>");
    // A purge has no such way round, so it refuses the address outright.
    EXPECT_EQ(s.cache->PurgeFile(uri), E_INVALIDARG) << zu::ToUtf8(uri);
  }
  // One request for each of the seven addresses; none was answered from disk.
  EXPECT_EQ(s.client->requests.size(), 7u);
  std::u16string withNul = u"/x";
  // The NUL is appended separately because a string built from a literal pointer would end at it,
  // and the rest of the name would be lost.
  withNul.push_back(0);
  withNul += u"y.xml";
  EXPECT_FALSE(CXmlFileCache::IsCacheableUri(withNul));
  EXPECT_EQ(ListRoot(), before);
}

TEST(XmlFileCache, PurgeFileAndSecondInitialize) {
  SetDataFolder("C:\\Data");
  CacheSetup s;
  ASSERT_EQ(s.hr, S_OK);
  s.client->replies.push_back({S_OK, 200, "<x/>", u""});
  std::u16string etag;
  std::string text;
  SXmlCacheTimes times;
  ASSERT_EQ(s.cache->GetStringForUri(u"/A/b.xml", false, etag, text, times, nullptr, true), S_OK);
  ASSERT_TRUE(fs::exists(s.Linux(u"/A/b.xml")));
  EXPECT_EQ(s.cache->PurgeFile(u"/A/b.xml"), S_OK);
  EXPECT_FALSE(fs::exists(s.Linux(u"/A/b.xml")));
  // Purging a file that is already gone counts as success, so callers need not check first.
  EXPECT_EQ(s.cache->PurgeFile(u"/A/b.xml"), S_OK);

  // Written by the test directly, so the cache has no record of it; emptying the folder must not
  // depend on what was fetched.
  std::ofstream(s.Linux(u"/stray.txt")) << "x";
  // The same default keys give the same folder, so this Initialize empties it while the first
  // cache still exists. Paths from the first cache therefore remain valid for checking.
  CacheSetup second;
  ASSERT_EQ(second.hr, S_OK);
  EXPECT_FALSE(fs::exists(s.Linux(u"/stray.txt")));
  // No file is left anywhere below the root (emptied folders may stay).
  for (const auto& entry : fs::recursive_directory_iterator(zu::ToLinuxPath(second.cache->GetCacheRootPath())))
    EXPECT_TRUE(entry.is_directory()) << entry.path();
  EXPECT_TRUE(fs::is_directory(zu::ToLinuxPath(second.cache->GetCacheRootPath())));
}

// The document cache over a file cache with a scripted client and the common factories.
struct DocumentSetup : CacheSetup {
  CTestXmlDocumentFactoryAggregator* factory = new CTestXmlDocumentFactoryAggregator();
  CXmlDocumentCache* documents = nullptr;
  DocumentSetup() {
    factory->AddRef();
    // The base class is built first, so the file cache has been through Initialize before the
    // document cache receives it.
    factory->Initialize();
    documents = new CXmlDocumentCache(factory, cache);
    documents->AddRef();
  }
  ~DocumentSetup() {
    // This body runs before the base destructor, so the document cache is released while the file
    // cache, client and connection still exist.
    documents->Dispose();
    factory->Dispose();
  }
};

// The canned files hold bare bodies: the stub must add the header itself, for the file cache and the
// document cache alike.
TEST(XmlDocumentCache, StubConnectionReadsTheCannedFiles) {
  SetDataFolder("C:\\Data");
  const std::string body = Fixture("DiscoveryTree");
  // rfind with position 0 can match only at the very start, so this asserts that the file begins
  // with the XML declaration and has no HTTP header before it.
  ASSERT_NE(body.rfind("<?xml", 0), std::string::npos);
  fs::create_directories(zu::testing::Root() + "/c/Canned/VedraModel/DevMgmt");
  // The path is the canned root, then VedraModel, then the resource's address, which is how the
  // stub will look it up.
  std::ofstream(zu::testing::Root() + "/c/Canned/VedraModel/DevMgmt/DiscoveryTree.xml", std::ios::binary) << body;

  auto* stub = new ZuTest::CIOStub();
  stub->AddRef();
  auto* client = new ZuIOStack::CHTTPClient(stub);
  client->AddRef();
  auto* cache = new CXmlFileCache();
  cache->AddRef();
  // Set before Initialize, which passes the folder on to the stub, with VedraModel and a closing
  // backslash added.
  cache->RootPath(u"C:\\Canned");
  // The stub starts out expecting a header in its files. Initialize must turn that off, as checked
  // below, or the bare body would be read as a header.
  ASSERT_TRUE(stub->GetOptions()->bFileIncludesHeader);
  ASSERT_EQ(cache->Initialize(u"Model 1", u"SN123", stub, client), S_OK);
  EXPECT_EQ(std::u16string(stub->GetResponseFilePath()), u"C:\\Canned\\VedraModel\\");
  EXPECT_FALSE(stub->GetOptions()->bFileIncludesHeader);

  const std::u16string uri = u"/DevMgmt/DiscoveryTree.xml";
  const std::string file = zu::ToLinuxPath(cache->CacheFilePath(uri));
  std::u16string etag;
  std::string text;
  SXmlCacheTimes times;
  ASSERT_EQ(cache->GetStringForUri(uri, false, etag, text, times, nullptr, true), S_OK);
  EXPECT_EQ(text, body);
  // The canned file was reached through a real request: the text sent to the stub begins with this
  // request line.
  EXPECT_EQ(std::string(stub->GetRequest()).rfind("GET /DevMgmt/DiscoveryTree.xml HTTP/1.1\r\n", 0), 0u);
  EXPECT_EQ(zu::testing::ReadWholeFile(file), body);

  auto* factory = new CTestXmlDocumentFactoryAggregator();
  factory->AddRef();
  factory->Initialize();
  auto* documents = new CXmlDocumentCache(factory, cache);
  documents->AddRef();
  // Without the purge the document would be read from the file stored above and the stub would not
  // be asked again.
  ASSERT_EQ(cache->PurgeCache(), S_OK);
  ASSERT_FALSE(fs::exists(file));
  IXmlDocument* tree = nullptr;
  ASSERT_EQ(documents->GetDocument(u"vedra:corvoVedraDiscoveryTree", etag, &tree, nullptr, true), S_OK);
  ASSERT_NE(tree, nullptr);
  // The purged file is back, so a static read through the document cache stores the body just as a
  // direct one does.
  EXPECT_EQ(zu::testing::ReadWholeFile(file), body);
  std::string raw;
  EXPECT_EQ(documents->GetLastRawXMLData(u"vedra:corvoVedraDiscoveryTree", raw, nullptr, false), S_OK);
  EXPECT_EQ(raw, body);
  tree->Dispose();
  // Released from the top down, each user before what it was built on: documents, factory, file
  // cache, client, stub.
  documents->Dispose();
  factory->Dispose();
  cache->Dispose();
  client->Dispose();
  stub->Dispose();
}

TEST(XmlDocumentCache, Registration) {
  SetDataFolder("C:\\Data");
  DocumentSetup s;
  // This test has not registered the type, so the entry is one the document cache already has
  // after construction.
  const CXmlDocumentCacheEntry* tree = s.documents->FindEntry(u"vedra:corvoVedraDiscoveryTree");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->ResourceURI(), u"/DevMgmt/DiscoveryTree.xml");
  EXPECT_EQ(tree->Volatile(), kStaticResource);
  // Registering a known type again returns S_OK but changes nothing: the first address and
  // revision stay. The entry fetched above is read again to show this.
  EXPECT_EQ(s.documents->RegisterResource(u"vedra:corvoVedraDiscoveryTree", u"/Other.xml", 0, u"r2"), S_OK);
  EXPECT_EQ(tree->ResourceURI(), u"/DevMgmt/DiscoveryTree.xml");
  EXPECT_EQ(s.documents->RegisterResource(u"t:A", u"/A1.xml", 0, u"1"), S_OK);
  // The same rule for a type added at run time, here with another address, volatility and
  // revision.
  EXPECT_EQ(s.documents->RegisterResource(u"t:A", u"/A2.xml", 2, u"2"), S_OK);
  EXPECT_EQ(s.documents->FindEntry(u"t:A")->ResourceURI(), u"/A1.xml");
  EXPECT_EQ(s.documents->FindEntry(u"t:A")->Revision(), u"1");

  // A pointer that is not null and is never followed. It shows that a failing GetDocument writes
  // null, so a caller cannot go on with an old value.
  IXmlDocument* document = reinterpret_cast<IXmlDocument*>(1);
  EXPECT_EQ(s.documents->GetDocument(u"t:none", &document, nullptr, true), ZU_E_RESOURCE_NOT_REGISTERED);
  EXPECT_EQ(document, nullptr);
  EXPECT_EQ(s.documents->GetDocument(u"t:none", u"/x.xml", &document, nullptr), ZU_E_RESOURCE_NOT_REGISTERED);
  // Unknown types are turned down before any traffic to the device.
  EXPECT_TRUE(s.client->requests.empty());
  // An empty type is a bad argument, while a well-formed but unknown one is reported as not
  // registered.
  EXPECT_EQ(s.documents->PurgeDocument(u"", true), E_INVALIDARG);
  EXPECT_EQ(s.documents->PurgeDocument(u"t:none", true), ZU_E_RESOURCE_NOT_REGISTERED);

  // Without a file cache or a factory nothing is read.
  CXmlDocumentCache bare(nullptr, nullptr);
  bare.SetNoAutoDelete(true);
  // The type is one that a document cache knows from the start, so the error comes from the
  // missing parts and not from the registration.
  EXPECT_EQ(bare.GetDocument(u"vedra:corvoVedraDiscoveryTree", &document, nullptr, true), E_UNEXPECTED);
  EXPECT_EQ(bare.OpenSession(nullptr, 0), E_UNEXPECTED);
  EXPECT_EQ(bare.CloseSession(), E_UNEXPECTED);
  EXPECT_EQ(bare.CreateEmptyDocument(u"job:Job", &document), E_UNEXPECTED);
}

TEST(XmlDocumentCache, StaticDocumentFetchedOnceAndPurged) {
  SetDataFolder("C:\\Data");
  DocumentSetup s;
  const std::u16string type = u"ipcap:InternalPrintCap";
  ASSERT_EQ(s.documents->RegisterResource(type, u"/DevMgmt/InternalPrintCap.xml", kStaticResource, u""), S_OK);
  const std::string body = Fixture("InternalPrintCap");
  // Two replies with different tags: the first serves the initial read, the second is left over
  // until the purge forces another request.
  s.client->replies.push_back({S_OK, 200, body, u"\"e1\""});
  s.client->replies.push_back({S_OK, 200, body, u"\"e2\""});
  std::u16string etag;
  IXmlDocument* first = nullptr;
  ASSERT_EQ(s.documents->GetDocument(type, etag, &first, nullptr, true), S_OK);
  EXPECT_EQ(etag, u"\"e1\"");
  // The entry remembers the tag as well as handing it to the caller.
  EXPECT_EQ(s.documents->FindEntry(type)->ETag(), u"\"e1\"");
  IXmlDocument* second = nullptr;
  ASSERT_EQ(s.documents->GetDocument(type, etag, &second, nullptr, true), S_OK);
  // Each call builds a document of its own even when the text comes from the cache, so each must
  // be disposed by the caller.
  EXPECT_NE(first, second);
  // The second text came from disk, where there is no tag to return, although the caller passed in
  // the first one.
  EXPECT_TRUE(etag.empty());
  EXPECT_EQ(s.client->requests.size(), 1u);
  first->Dispose();
  second->Dispose();

  std::string raw;
  EXPECT_EQ(s.documents->GetLastRawXMLData(type, raw, nullptr, false), S_OK);
  // The raw text is available without asking the device again.
  EXPECT_EQ(s.client->requests.size(), 1u);
  EXPECT_FALSE(raw.empty());

  EXPECT_EQ(s.documents->PurgeDocument(type, true), S_OK);
  EXPECT_FALSE(fs::exists(s.Linux(u"/DevMgmt/InternalPrintCap.xml")));
  EXPECT_EQ(s.documents->GetLastRawXMLData(type, raw, nullptr, true), S_OK);
  // After the purge neither the file nor the remembered text will do, so the second reply is used.
  EXPECT_EQ(s.client->requests.size(), 2u);
}

TEST(XmlDocumentCache, DynamicDocumentsAndFailures) {
  SetDataFolder("C:\\Data");
  DocumentSetup s;
  const std::u16string type = u"vedra:corvoVedraProductStatusDyn";
  ASSERT_EQ(s.documents->RegisterResource(type, u"/DevMgmt/ProductStatusDyn.xml", kDynamicResource, u""), S_OK);
  const std::string body = Fixture("ProductStatusDyn");
  s.client->replies.push_back({S_OK, 200, body, u"\"v1\""});
  s.client->replies.push_back({S_OK, 304, "", u""});
  std::u16string etag;
  IXmlDocument* document = nullptr;
  ASSERT_EQ(s.documents->GetDocument(type, etag, &document, nullptr, true), S_OK);
  document->Dispose();
  EXPECT_EQ(etag, u"\"v1\"");
  // Copied by value, so a later change to the entry would show up in the comparison below.
  const SYSTEMTIME updated = s.documents->FindEntry(type)->Updated();
  EXPECT_EQ(s.documents->GetDocument(type, etag, &document, nullptr, true), ZU_E_HTTP_NOT_MODIFIED);
  EXPECT_EQ(document, nullptr);
  // The tag returned by the first call went out unchanged as the condition of the second.
  EXPECT_EQ(s.client->requests[1].ifNoneMatch, u"\"v1\"");
  EXPECT_FALSE(fs::exists(s.Linux(u"/DevMgmt/ProductStatusDyn.xml")));

  // Text that does not parse replaces the raw text but not the entry's tag or times.
  s.client->replies.push_back({S_OK, 200, "<not-closed>", u"\"v2\""});
  etag = u"\"v1\"";
  // The fetch itself succeeds here; the error comes from parsing, after the reply's text has been
  // taken over.
  EXPECT_EQ(Hex(s.documents->GetDocument(type, etag, &document, nullptr, true)), Hex(ZU_E_XML_NOT_WELL_FORMED));
  EXPECT_EQ(document, nullptr);
  // The entry still has "v1" and not "v2": had it taken the new tag, a later 304 would vouch for a
  // text that never became a document.
  EXPECT_EQ(s.documents->FindEntry(type)->ETag(), u"\"v1\"");
  EXPECT_EQ(std::memcmp(&s.documents->FindEntry(type)->Updated(), &updated, sizeof updated), 0);
  std::string raw;
  EXPECT_EQ(s.documents->GetLastRawXMLData(type, raw, nullptr, false), S_OK);
  // The raw text is the one that failed to parse, so it can be examined after the error.
  EXPECT_EQ(raw, "<not-closed>");

  // Another root, and a type without a factory.
  s.client->replies.push_back({S_OK, 200, Fixture("InternalPrintCap"), u""});
  // The body is well-formed but belongs to another type, so its root element does not fit the
  // factory chosen for this one.
  EXPECT_EQ(Hex(s.documents->GetDocument(type, &document, nullptr, true)), Hex(ZU_E_XML_UNEXPECTED_ROOT));
  ASSERT_EQ(s.documents->RegisterResource(u"t:nofactory", u"/N.xml", kDynamicResource, u""), S_OK);
  // The reply is needed although no document can result: the missing factory is noticed only after
  // the fetch.
  s.client->replies.push_back({S_OK, 200, "<n/>", u""});
  EXPECT_EQ(Hex(s.documents->GetDocument(u"t:nofactory", &document, nullptr, true)), Hex(ZU_E_XML_NO_FACTORY));

  // A failed fetch: no raw text for a type never read.
  ASSERT_EQ(s.documents->RegisterResource(u"t:fails", u"/F.xml", kDynamicResource, u""), S_OK);
  s.client->replies.push_back({S_OK, 500, "", u""});
  // With no earlier text to return, the call fetches by itself and passes the mapped error on. The
  // text left in raw from before must be cleared.
  EXPECT_EQ(s.documents->GetLastRawXMLData(u"t:fails", raw, nullptr, false), E_FAIL);
  EXPECT_TRUE(raw.empty());
  s.client->replies.push_back({S_OK, 204, "", u""});
  // The failure above was not remembered: this call asks the device again and reports the new
  // status.
  EXPECT_EQ(s.documents->GetLastRawXMLData(u"t:fails", raw, nullptr, false), ZU_E_HTTP_NO_CONTENT);
}

}  // namespace
}  // namespace ZuDeviceModel
