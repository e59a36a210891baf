// The file cache and the document cache over the real client: nginx serving static files with its own entity
// tags, a python3 server for the other statuses, and a second process holding the device's cache mutex.
#include "datamodel/cache/XmlFileCache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "datamodel/cache/XmlDocumentCache.h"
#include "datamodel/testing/CacheTestUtil.h"
#include "datamodel/documents/VedraFactories.h"
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "foundation/utils/StringUtils.h"
#include "foundation/utils/SxSConfig.h"
#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"
#include "platform/testing/Peers.h"
#include "platform/testing/RunTool.h"
#include "platform/testing/TestRoot.h"

namespace ZuDeviceModel {
namespace {

namespace fs = std::filesystem;
using testing::Fixture;
using testing::Hex;
using testing::SetDataFolder;
namespace peers = ZuIOStack::peers;

// The search resumes one character after each hit, so overlapping matches count: "aa" in "aaa"
// gives 2. An empty needle would match at each position, the end included.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// nginx serving a folder of static files; its cache.log lines read "request|status|If-None-Match".
struct StaticDevice {
  std::string docs;
  // Chosen before the constructor body runs, because the port is written into the nginx
  // configuration there.
  int port = peers::FreePort();
  std::unique_ptr<peers::Nginx> nginx;

  StaticDevice() {
    // Outside the test's root: nginx's workers must be able to read the files.
    char pattern[] = "/tmp/zu-cache-docs-XXXXXX";
    // mkdtemp fills in the X characters of the array in place and creates the folder for the owner
    // alone, hence the wider permissions set below.
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp");
    docs = pattern;
    fs::permissions(docs, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(docs + "/DevMgmt");
    std::ofstream(docs + "/DevMgmt/InternalPrintCap.xml", std::ios::binary) << Fixture("InternalPrintCap");
    std::ofstream(docs + "/DevMgmt/ProductStatusDyn.xml", std::ios::binary) << Fixture("ProductStatusDyn");
    // Binary mode keeps the CR LF pairs as written, so the test can tell a body straight from the
    // server from one read back from disk.
    std::ofstream(docs + "/DevMgmt/CrLf.xml", std::ios::binary) << "<a>\r\n<b/>\r\n</a>\r\n";
    // With escape=none the quotes around an entity tag reach the log as they are; nginx's default
    // escaping would write them as \x22 and the byte-for-byte match on the tag would fail.
    nginx = std::make_unique<peers::Nginx>(
        "  log_format cache escape=none '$request|$status|$http_if_none_match';\n"
        "  server {\n    listen 127.0.0.1:" + std::to_string(port) + ";\n    root \"" + docs + "\";\n" +
        "    access_log cache.log cache;\n  }\n");
  }
  ~StaticDevice() {
    // The server is stopped before its folder goes. The error_code overload below keeps a failed
    // removal from throwing out of the destructor.
    nginx.reset();
    std::error_code ec;
    fs::remove_all(docs, ec);
  }
  std::string Log() const { return zu::testing::ReadWholeFile((nginx->Dir() / "cache.log").string()); }
  // nginx writes a line after it has answered, so the client may be faster than the log.
  std::string LogWith(const std::string& needle, size_t count) const {
    // Polls for about five seconds at most (1000 times 5 ms). On a timeout the log is returned as
    // it stands, so the caller's own count check fails and prints it.
    std::string log = Log();
    for (int i = 0; i < 1000 && Count(log, needle) < count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      log = Log();
    }
    return log;
  }
  std::u16string Address() const { return zu::ToUtf16("127.0.0.1:" + std::to_string(port)); }
};

// A device service's file cache over a real connection and client.
struct Service {
  ZuIOStack::IDeviceConnection* connection;
  ZuIOStack::IHTTPClient* client;
  CXmlFileCache* cache = new CXmlFileCache();
  HRESULT hr;
  // The default keys equal the model and serial that Holder passes to its process, so both sides
  // compete for the same device's mutex. The result of Initialize is kept in hr for the test to
  // assert.
  explicit Service(const std::u16string& address, const std::u16string& key1 = u"Model 1",
                   const std::u16string& key2 = u"SN123") {
    connection = ZuIOStack::CreateNewConnection(false, address);
    client = ZuIOStack::CHTTPClientFactory::CreateHTTPClient(connection);
    cache->AddRef();
    hr = cache->Initialize(key1, key2, connection, client);
  }
  ~Service() {
    // Released in reverse order of use: the cache was initialised with the client and connection,
    // and the client was created over the connection.
    cache->Dispose();
    client->Dispose();
    connection->Dispose();
  }
  // etag works both ways: with bypass it carries the tag to send, and on success it returns the
  // tag of the reply, or empty if there is none. Times are dropped unless the caller passes
  // pTimes.
  HRESULT Read(const std::u16string& uri, bool bypass, std::u16string& etag, std::string& text,
               SXmlCacheTimes* pTimes = nullptr) {
    SXmlCacheTimes times;
    return cache->GetStringForUri(uri, bypass, etag, text, pTimes ? *pTimes : times, nullptr, true);
  }
  std::string Linux(const std::u16string& uri) const { return zu::ToLinuxPath(cache->CacheFilePath(uri)); }
};

TEST(XmlFileCachePeers, StaticResourceFetchedOnceAndStoredAsTheBody) {
  SetDataFolder("C:\\Data");
  StaticDevice device;
  ASSERT_TRUE(device.nginx->Running()) << device.nginx->ErrorLog();
  Service s(device.Address());
  ASSERT_EQ(s.hr, S_OK);
  // The model key becomes one escaped folder name, its space written as %20, and the serial key is
  // the last folder.
  EXPECT_EQ(zu::ToUtf8(s.cache->GetCacheRootPath()), "C:\\Data\\Model%201\\XmlFileCache\\SN123");

  std::u16string etag;
  std::string first, second;
  ASSERT_EQ(s.Read(u"/DevMgmt/InternalPrintCap.xml", false, etag, first), S_OK);
  // A tag shows that the text came from the server. The second read comes from disk, where no tag
  // is stored, so it must hand back an empty one.
  EXPECT_FALSE(etag.empty());
  SXmlCacheTimes times;
  ASSERT_EQ(s.Read(u"/DevMgmt/InternalPrintCap.xml", false, etag, second, &times), S_OK);
  EXPECT_TRUE(etag.empty());
  EXPECT_EQ(first, second);
  const std::string log = device.LogWith("GET /DevMgmt/InternalPrintCap.xml", 1);
  // One line for two reads: the second made no request.
  EXPECT_EQ(Count(log, "GET /DevMgmt/InternalPrintCap.xml"), 1u) << log;

  // The file is what curl gets for the URL: the body, without a header or a tag.
  const std::string file = s.Linux(u"/DevMgmt/InternalPrintCap.xml");
  EXPECT_TRUE(ZuUtils::CStringUtils::EndsWith(zu::ToUtf16(file), u"/DevMgmt/InternalPrintCap.xml"));
  const peers::Output curl =
      peers::Run({"curl", "-s", "http://127.0.0.1:" + std::to_string(device.port) + "/DevMgmt/InternalPrintCap.xml"});
  ASSERT_EQ(curl.exitCode, 0);
  EXPECT_EQ(zu::testing::ReadWholeFile(file), curl.text);

  // From disk the times are the file's last write, in UTC.
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  struct tm utc {};
  gmtime_r(&st.st_mtime, &utc);
  // tm_year counts from 1900 and tm_mon from 0, while SYSTEMTIME holds the full year and months
  // from 1: 124 and 0 become 2024 and 1.
  EXPECT_EQ(times.Updated.wYear, utc.tm_year + 1900);
  EXPECT_EQ(times.Updated.wMonth, utc.tm_mon + 1);
  EXPECT_EQ(times.Updated.wDay, utc.tm_mday);
  EXPECT_EQ(times.Updated.wHour, utc.tm_hour);
  EXPECT_EQ(times.Updated.wMinute, utc.tm_min);
  EXPECT_EQ(times.Updated.wSecond, utc.tm_sec);
  EXPECT_EQ(std::memcmp(&times.Updated, &times.Expires, sizeof(SYSTEMTIME)), 0);

  // CR LF: stored byte for byte, read back from disk with LF.
  ASSERT_EQ(s.Read(u"/DevMgmt/CrLf.xml", false, etag, first), S_OK);
  // The first read returns the body as received. Only the later read from the file turns CR LF
  // into LF.
  EXPECT_EQ(first, "<a>\r\n<b/>\r\n</a>\r\n");
  EXPECT_EQ(zu::testing::ReadWholeFile(s.Linux(u"/DevMgmt/CrLf.xml")), "<a>\r\n<b/>\r\n</a>\r\n");
  ASSERT_EQ(s.Read(u"/DevMgmt/CrLf.xml", false, etag, second), S_OK);
  EXPECT_EQ(second, "<a>\n<b/>\n</a>\n");
}

TEST(XmlFileCachePeers, DynamicReadWithNginxsTag) {
  SetDataFolder("C:\\Data");
  StaticDevice device;
  ASSERT_TRUE(device.nginx->Running()) << device.nginx->ErrorLog();
  Service s(device.Address());
  ASSERT_EQ(s.hr, S_OK);
  auto* factory = new CTestXmlDocumentFactoryAggregator();
  factory->AddRef();
  factory->Initialize();
  // The document cache works on the service's own file cache, so the direct reads further down go
  // through the same object. It is disposed before the service goes out of scope.
  auto* documents = new CXmlDocumentCache(factory, s.cache);
  documents->AddRef();
  const std::u16string type = u"vedra:corvoVedraProductStatusDyn";
  ASSERT_EQ(documents->RegisterResource(type, u"/DevMgmt/ProductStatusDyn.xml", kDynamicResource, u""), S_OK);

  std::u16string etag;
  IXmlDocument* document = nullptr;
  // The empty tag makes this an unconditional request, which brings the full body and nginx's tag
  // for the next one.
  ASSERT_EQ(documents->GetDocument(type, etag, &document, nullptr, true), S_OK);
  ASSERT_NE(document, nullptr);
  document->Dispose();
  ASSERT_FALSE(etag.empty());
  const std::u16string tag = etag;
  // The tag goes out again and the file has not changed, so the server answers 304. The document
  // pointer, still holding the disposed object, must come back null, and the caller's tag must
  // survive.
  EXPECT_EQ(Hex(documents->GetDocument(type, etag, &document, nullptr, true)), Hex(ZU_E_HTTP_NOT_MODIFIED));
  EXPECT_EQ(document, nullptr);
  EXPECT_EQ(etag, tag);
  // nginx saw the tag byte for byte.
  const std::string line = "GET /DevMgmt/ProductStatusDyn.xml HTTP/1.1|304|" + zu::ToUtf8(tag) + "\n";
  const std::string log = device.LogWith(line, 1);
  EXPECT_EQ(Count(log, line), 1u) << log;
  std::string raw;
  // The 304 had no body, yet the raw text of the earlier full reply is still there.
  EXPECT_EQ(documents->GetLastRawXMLData(type, raw, nullptr, false), S_OK);
  EXPECT_EQ(raw, Fixture("ProductStatusDyn"));
  // A dynamic resource is never written to the cache folder.
  EXPECT_FALSE(fs::exists(s.Linux(u"/DevMgmt/ProductStatusDyn.xml")));

  // The file cache alone: the 304 leaves the text empty.
  std::string text = "old";
  // etag still holds the tag from above, so this direct read is conditional too.
  EXPECT_EQ(s.Read(u"/DevMgmt/ProductStatusDyn.xml", true, etag, text), ZU_E_HTTP_NOT_MODIFIED);
  EXPECT_TRUE(text.empty());
  documents->Dispose();
  factory->Dispose();
}

TEST(XmlFileCachePeers, StatusesOfTheFixture) {
  SetDataFolder("C:\\Data");
  peers::PythonPeer peer(zu::testing::SourceDir() + "/servers/status_peer.py", "statuses");
  Service s(zu::ToUtf16("127.0.0.1:" + std::to_string(peer.Port())));
  ASSERT_EQ(s.hr, S_OK);
  const struct {
    const char16_t* uri;
    HRESULT expected;
  } cases[] = {
      {u"/ok-noetag.xml", S_OK},
      {u"/nocontent.xml", ZU_E_HTTP_NO_CONTENT},
      {u"/bad.xml", ZU_E_HTTP_BAD_REQUEST},
      {u"/denied.xml", static_cast<HRESULT>(0x80190191)},
      {u"/error.xml", E_FAIL},
      {u"/empty.xml", E_FAIL},
  };
  // The static pass comes first and purges what it stored, because the bypass pass expects no file
  // for the same address.
  for (bool bypass : {false, true}) {
    for (const auto& c : cases) {
      // In the bypass pass a tag is sent along; a successful reply without a tag must clear it.
      std::u16string etag = bypass ? u"\"given\"" : u"";
      std::string text;
      EXPECT_EQ(Hex(s.Read(c.uri, bypass, etag, text)), Hex(c.expected)) << zu::ToUtf8(c.uri) << " " << bypass;
      if (SUCCEEDED(c.expected)) {
        EXPECT_EQ(text, "<x/>");
        EXPECT_TRUE(etag.empty());
        EXPECT_EQ(fs::exists(s.Linux(c.uri)), !bypass);
        if (!bypass) {
          EXPECT_EQ(s.cache->PurgeFile(c.uri), S_OK);
        }
      } else {
        // Failures are neither returned as text nor stored, so an error page can't be served from
        // disk later.
        EXPECT_TRUE(text.empty());
        EXPECT_FALSE(fs::exists(s.Linux(c.uri))) << zu::ToUtf8(c.uri);
      }
    }
  }
}

TEST(XmlFileCachePeers, SecondInitializeEmptiesTheFolder) {
  SetDataFolder("C:\\Data");
  StaticDevice device;
  ASSERT_TRUE(device.nginx->Running()) << device.nginx->ErrorLog();
  std::string text;
  std::u16string etag;
  {
    // This service ends with the block, leaving its files behind for the next one with the same
    // keys to find.
    Service s(device.Address());
    ASSERT_EQ(s.hr, S_OK);
    ASSERT_EQ(s.Read(u"/DevMgmt/InternalPrintCap.xml", false, etag, text), S_OK);
    // A file the cache did not write itself: the second Initialize must remove this as well.
    std::ofstream(zu::ToLinuxPath(s.cache->GetCacheRootPath()) + "/stray.txt") << "x";
  }
  Service s(device.Address());
  ASSERT_EQ(s.hr, S_OK);
  EXPECT_FALSE(fs::exists(zu::ToLinuxPath(s.cache->GetCacheRootPath()) + "/stray.txt"));
  EXPECT_FALSE(fs::exists(s.Linux(u"/DevMgmt/InternalPrintCap.xml")));
  etag.clear();
  ASSERT_EQ(s.Read(u"/DevMgmt/InternalPrintCap.xml", false, etag, text), S_OK);
  // One request from each service: the first one's copy was gone, so the second had to fetch
  // again.
  const std::string log = device.LogWith("GET /DevMgmt/InternalPrintCap.xml", 2);
  EXPECT_EQ(Count(log, "GET /DevMgmt/InternalPrintCap.xml"), 2u) << log;
}

// The second process: zu-devmodel holding the device's cache mutex.
struct Holder {
  // Both processes append to this file, so the order of its lines records who got the mutex first.
  std::string marker = zu::testing::MakeTempDir("marker") + "/marker.txt";
  pid_t pid = -1;
  int fd = -1;
  explicit Holder(bool abandon) {
    std::vector<std::string> args = {ZU_DEVMODEL_TOOL, "--model", "Model 1", "--serial", "SN123", "hold",
                                     "--marker", marker, "--ms", "400"};
    if (abandon) args.push_back("--abandon");
    pid = peers::Spawn(args, &fd);
    // Waits up to about 15 seconds for the child to report the mutex, then returns either way; the
    // tests therefore assert the lines before they go on.
    for (int i = 0; i < 3000 && Lines().find("acquired") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::string Lines() const { return zu::testing::ReadWholeFile(marker); }
  // Append mode puts the line after the child's, and the temporary stream is flushed and closed at
  // the end of the statement.
  void Append(const char* line) const { std::ofstream(marker, std::ios::app) << line << "\n"; }
  int Wait() {
    int status = 0;
    waitpid(pid, &status, 0);
    // Once the child is reaped its pid may be reused, so it is forgotten here and the destructor
    // won't signal it. A child ended by a signal gives -1.
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~Holder() {
    // A child that no one waited for is killed and reaped here, so none outlives a failed test.
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    close(fd);
  }
};

TEST(XmlFileCacheProcesses, AHolderMakesInitializeAndStaticReadsWait) {
  SetDataFolder("C:\\Data");
  StaticDevice device;
  ASSERT_TRUE(device.nginx->Running()) << device.nginx->ErrorLog();
  {
    Holder holder(false);
    // The line "acquired" alone shows that the mutex is still held when the service starts to
    // initialise.
    ASSERT_EQ(holder.Lines(), "acquired\n");
    Service s(device.Address());
    EXPECT_EQ(s.hr, S_OK);
    holder.Append("parent");
    // "released" ahead of "parent" proves that Initialize returned only after the other process
    // had let go.
    EXPECT_EQ(holder.Lines(), "acquired\nreleased\nparent\n");
    EXPECT_EQ(holder.Wait(), 0);

    // The same check for a static read, on a cache that is already initialised.
    Holder second(false);
    ASSERT_EQ(second.Lines(), "acquired\n");
    std::u16string etag;
    std::string text;
    EXPECT_EQ(s.Read(u"/DevMgmt/InternalPrintCap.xml", false, etag, text), S_OK);
    second.Append("parent");
    EXPECT_EQ(second.Lines(), "acquired\nreleased\nparent\n");
  }
  // A holder that dies leaves the mutex acquirable.
  Holder dead(true);
  ASSERT_EQ(dead.Lines(), "acquired\n");
  // The exit is awaited first, so the mutex has no living owner when the next service asks for it.
  EXPECT_EQ(dead.Wait(), 0);
  Service s(device.Address());
  EXPECT_EQ(s.hr, S_OK);
  std::u16string etag;
  std::string text;
  EXPECT_EQ(s.Read(u"/DevMgmt/InternalPrintCap.xml", false, etag, text), S_OK);
  // Read and purge must work after the abandoned mutex was taken over, not just Initialize.
  EXPECT_EQ(s.cache->PurgeFile(u"/DevMgmt/InternalPrintCap.xml"), S_OK);
}

}  // namespace
}  // namespace ZuDeviceModel
