// zu-devmodel: reads one device document through the file cache and the document cache, as a device service
// does, or holds a device's cache mutex as another process of the system would.
//   zu-devmodel --device ADDRESS --model M --serial S get TYPE [--uri U] [--etag E]
//   zu-devmodel --model M --serial S hold --marker FILE [--ms N] [--abandon]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "datamodel/cache/XmlDocumentCache.h"
#include "datamodel/cache/XmlFileCache.h"
#include "datamodel/documents/VedraFactories.h"
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "foundation/utils/FileUtils.h"
#include "platform/base/Utf.h"
#include "platform/kernel/Handle.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Wait.h"

namespace {

using namespace ZuDeviceModel;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

void PrintHelp() {
  std::printf(
      "usage: zu-devmodel --device ADDRESS --model M --serial S get TYPE [--uri U] [--etag E]\n"
      "       zu-devmodel --model M --serial S hold --marker FILE [--ms N] [--abandon]\n"
      "  get    registers TYPE (its table URI and cache class unless --uri names another URI), reads it\n"
      "         through the device's file cache and prints hr=, etag=, file= (the cache file, empty when\n"
      "         none was written) and size= (the body's bytes); exit 0 when the read succeeded\n"
      "  hold   takes the device's cache mutex, appends \"acquired\" to FILE, waits N ms (default 500),\n"
      "         appends \"released\" and releases it; with --abandon it exits holding the mutex\n");
}

bool AppendLine(const std::string& path, const char* line) {
  std::ofstream out(path, std::ios::app);
  out << line << "\n";
  out.flush();
  return out.good();
}

int Hold(const std::u16string& model, const std::u16string& serial, const std::string& marker, int ms,
         bool abandon) {
  std::u16string name;
  if (FAILED(CXmlFileCache::MakeMutexName(model, serial, name))) return kExitFailure;
  HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
  if (!mutex) return kExitFailure;
  const DWORD wait = WaitForSingleObject(mutex, INFINITE);
  if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) return kExitFailure;
  // A marker that cannot be written leaves the waiting side without its signal: a failure, never a silent hold.
  if (!AppendLine(marker, "acquired")) {
    std::fprintf(stderr, "zu-devmodel: cannot write %s\n", marker.c_str());
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return kExitFailure;
  }
  if (abandon) _exit(0);
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  const bool written = AppendLine(marker, "released");
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  return written ? 0 : kExitFailure;
}

int Get(const std::u16string& address, const std::u16string& model, const std::u16string& serial,
        const std::u16string& type, std::u16string uri, bool uriGiven, std::u16string etag) {
  const VedraResourceDescriptor* descriptor = FindResource(type);
  if (!descriptor && !uriGiven) {
    std::fprintf(stderr, "zu-devmodel: unknown resource type %s (give --uri)\n", zu::ToUtf8(type).c_str());
    return kExitUsage;
  }
  if (!uriGiven) uri = descriptor->Uri();
  const DWORD cacheClass = descriptor ? descriptor->CacheClass() : kDynamicResource;

  ZuIOStack::IDeviceConnection* connection = ZuIOStack::CreateNewConnection(false, address);
  if (!connection) {
    std::fprintf(stderr, "zu-devmodel: no connection to %s\n", zu::ToUtf8(address).c_str());
    return kExitFailure;
  }
  ZuIOStack::IHTTPClient* client = ZuIOStack::CHTTPClientFactory::CreateHTTPClient(connection);
  auto* fileCache = new CXmlFileCache();
  fileCache->AddRef();
  HRESULT hr = client ? fileCache->Initialize(model, serial, connection, client) : E_OUTOFMEMORY;
  auto* factory = new CTestXmlDocumentFactoryAggregator();
  factory->AddRef();
  factory->Initialize();
  auto* documents = new CXmlDocumentCache(factory, fileCache);
  documents->AddRef();
  std::string raw;
  if (SUCCEEDED(hr)) hr = documents->RegisterResource(type, uri, cacheClass, u"");
  if (SUCCEEDED(hr)) {
    const HRESULT hrOpen = documents->OpenSession(nullptr, 30000);
    IXmlDocument* document = nullptr;
    hr = FAILED(hrOpen) ? hrOpen : documents->GetDocument(type, etag, &document, nullptr, true);
    if (document) document->Dispose();
    if (SUCCEEDED(hrOpen)) documents->CloseSession();
    // The raw text stays even when it did not parse.
    const HRESULT hrRaw = documents->GetLastRawXMLData(type, raw, nullptr, false);
    if (FAILED(hrRaw)) raw.clear();
  }
  std::u16string file;
  if (cacheClass == kStaticResource && CXmlFileCache::IsCacheableUri(uri) && !fileCache->GetCacheRootPath().empty()) {
    file = fileCache->CacheFilePath(uri);
    if (!ZuUtils::CFileUtils::FileExists(file)) file.clear();
  }
  std::printf("hr=0x%08X\netag=%s\nfile=%s\nsize=%zu\n", static_cast<unsigned>(hr), zu::ToUtf8(etag).c_str(),
              zu::ToUtf8(file).c_str(), raw.size());
  documents->Dispose();
  factory->Dispose();
  fileCache->Dispose();
  if (client) client->Dispose();
  connection->Dispose();
  return SUCCEEDED(hr) ? 0 : kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  std::u16string address, model, serial, type, uri, etag;
  std::string command, marker;
  bool uriGiven = false, abandon = false;
  int ms = 500;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "zu-devmodel: %s needs a value\n", name);
        std::exit(kExitUsage);
      }
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      PrintHelp();
      return 0;
    } else if (arg == "--device") {
      address = zu::ToUtf16(value("--device"));
    } else if (arg == "--model") {
      model = zu::ToUtf16(value("--model"));
    } else if (arg == "--serial") {
      serial = zu::ToUtf16(value("--serial"));
    } else if (arg == "--uri") {
      uri = zu::ToUtf16(value("--uri"));
      uriGiven = true;
    } else if (arg == "--etag") {
      etag = zu::ToUtf16(value("--etag"));
    } else if (arg == "--marker") {
      marker = value("--marker");
    } else if (arg == "--ms") {
      ms = std::atoi(value("--ms"));
    } else if (arg == "--abandon") {
      abandon = true;
    } else if (command.empty() && (arg == "get" || arg == "hold")) {
      command = arg;
      if (arg == "get") type = zu::ToUtf16(value("get"));
    } else {
      std::fprintf(stderr, "zu-devmodel: unexpected argument %s\n", arg.c_str());
      PrintHelp();
      return kExitUsage;
    }
  }
  if (command == "get" && !address.empty() && !model.empty() && !serial.empty() && !type.empty())
    return Get(address, model, serial, type, uri, uriGiven, etag);
  if (command == "hold" && !model.empty() && !serial.empty() && !marker.empty())
    return Hold(model, serial, marker, ms, abandon);
  PrintHelp();
  return kExitUsage;
}
