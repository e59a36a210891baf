// A static 200 KB discovery tree read through the document cache from its cache file (mutex, file read, parse
// into a new document) against libxml2 parsing the same file alone. The ratio printed is libxml2's time over
// ours (goal: at least 1/1.5).
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/BenchRatios.h"
#include "datamodel/cache/XmlDocumentCache.h"
#include "datamodel/testing/FakeClient.h"
#include "datamodel/documents/VedraFactories.h"
#include "platform/file/PathMap.h"

namespace {

using namespace ZuDeviceModel;

// The size is a lower bound: whole entries are appended until the text reaches it, and the closing
// tag comes on top, so a request for 204800 bytes gives slightly more. The text depends on nothing
// but the size, so the cached file and the factory-only parse start from the same content.
std::string DiscoveryTree(size_t bytes) {
  std::string doc =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<vedra:DiscoveryTree xmlns:vedra=\"http://www.corvo.example/schemas/imaging/con/vedra/2007/09/21\" "
      "xmlns:dd=\"http://www.corvo.example/schemas/imaging/con/dictionaries/1.0/\">\n"
      "  <dd:Version>\n    <dd:Revision>SVN-IPG-LEDM.216</dd:Revision>\n    <dd:Date>2011-02-08</dd:Date>\n"
      "  </dd:Version>\n";
  for (int i = 0; doc.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    doc += "  <vedra:SupportedTree>\n    <dd:ResourceURI>/DevMgmt/Resource" + n +
           ".xml</dd:ResourceURI>\n    <dd:ResourceType>vedra:corvoVedraResource" + n +
           "</dd:ResourceType>\n    <dd:Revision>1.0</dd:Revision>\n  </vedra:SupportedTree>\n";
  }
  return doc + "</vedra:DiscoveryTree>\n";
}

// A device service's caches with the tree already on disk.
struct Service {
  // The service takes a reference on each of these objects in its constructor and gives none back,
  // so they last as long as the process.
  testing::CFakeClient* client = new testing::CFakeClient();
  testing::CFakeConnection* connection = new testing::CFakeConnection();
  CXmlFileCache* fileCache = new CXmlFileCache();
  CTestXmlDocumentFactoryAggregator* factory = new CTestXmlDocumentFactoryAggregator();
  CXmlDocumentCache* documents = nullptr;
  std::string file;

  Service() {
    client->AddRef();
    connection->AddRef();
    fileCache->AddRef();
    factory->AddRef();
    factory->Initialize();
    fileCache->Initialize(u"Bench Model", u"SN1", connection, client);
    documents = new CXmlDocumentCache(factory, fileCache);
    documents->AddRef();
    // The one reply is queued ahead of the read below; the timed loops queue none.
    client->replies.push_back({S_OK, 200, DiscoveryTree(200 * 1024), u""});
    IXmlDocument* document = nullptr;
    if (FAILED(documents->GetDocument(u"vedra:corvoVedraDiscoveryTree", &document, nullptr, true)) || !document) {
      std::fprintf(stderr, "bench: the first read failed\n");
      std::exit(1);
    }
    document->Dispose();
    // The cache's path is turned into a native one because both the existence check and open()
    // need it. Without the file libxml2 would have nothing to parse, so the run ends here.
    file = zu::ToLinuxPath(fileCache->CacheFilePath(u"/DevMgmt/DiscoveryTree.xml"));
    if (!std::filesystem::exists(file)) {
      std::fprintf(stderr, "bench: no cache file %s\n", file.c_str());
      std::exit(1);
    }
  }
};

// By descriptor: xmlReadFile would take the "%20" of the cache path for an escaped blank.
xmlDoc* ReadFile(const std::string& file) {
  // Null means either that the open or that the parse failed. xmlReadFd leaves the descriptor
  // open, hence the close here; the caller frees the document.
  const int fd = open(file.c_str(), O_RDONLY);
  if (fd < 0) return nullptr;
  xmlDoc* d = xmlReadFd(fd, nullptr, nullptr, XML_PARSE_NONET);
  close(fd);
  return d;
}

// Built on the first call, by whichever benchmark runs first, and kept for the rest. That call
// must come after main has set ZU_ROOT. The trial parse lets the libxml2 loop go without a check
// of its own.
Service& TheService() {
  static Service* service = [] {
    auto* s = new Service();
    xmlDoc* d = ReadFile(s->file);
    if (!d) {
      std::fprintf(stderr, "bench: libxml2 cannot read %s\n", s->file.c_str());
      std::exit(1);
    }
    xmlFreeDoc(d);
    return s;
  }();
  return *service;
}

void BM_Tree_libxml2(benchmark::State& state) {
  // Fetched ahead of the loop so that building the service is not timed.
  const std::string& file = TheService().file;
  for (auto _ : state) {
    xmlDoc* d = ReadFile(file);
    benchmark::DoNotOptimize(d);
    xmlFreeDoc(d);
  }
}

void BM_Tree_zu(benchmark::State& state) {
  CXmlDocumentCache* documents = TheService().documents;
  for (auto _ : state) {
    IXmlDocument* document = nullptr;
    if (FAILED(documents->GetDocument(u"vedra:corvoVedraDiscoveryTree", &document, nullptr, true)) || !document) {
      state.SkipWithError("read failed");
      break;
    }
    // Releasing the document is part of the timed pass, as xmlFreeDoc is on the libxml2 side.
    document->Dispose();
  }
}

// The factory's parse of the text alone: what the read costs beyond it is the mutex and the file.
void BM_Tree_factory(benchmark::State& state) {
  const std::string text = DiscoveryTree(200 * 1024);
  IXmlDocumentFactory* factory = TheService().factory;
  for (auto _ : state) {
    IXmlDocument* document = nullptr;
    if (FAILED(factory->DeserializeFromText(u"vedra:corvoVedraDiscoveryTree", text, &document)) || !document) {
      state.SkipWithError("parse failed");
      break;
    }
    document->Dispose();
  }
}

}  // namespace

// The reporter pairs names by their endings: with "/libxml2" at 900 µs and "/zu" at 600 µs it
// prints 1.50x. This case matches neither ending, so it shows only in the usual table.
BENCHMARK(BM_Tree_factory)->Name("DiscoveryTree200KB/factory-parse-only")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Tree_libxml2)->Name("DiscoveryTree200KB/libxml2")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Tree_zu)->Name("DiscoveryTree200KB/zu")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  // The caches live below a root of this run.
  char pattern[] = "/tmp/zu-bench-cache-XXXXXX";
  // mkdtemp replaces the X's in place, so the array must be writable, and from here on it holds
  // the real directory name used for ZU_ROOT and for the removal.
  if (!mkdtemp(pattern)) return 1;
  setenv("ZU_ROOT", pattern, 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  zubench::RatioReporter reporter("libxml2");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::error_code ec;
  // With the error code overload a failed removal neither throws nor changes the exit status.
  std::filesystem::remove_all(pattern, ec);
  return 0;
}
