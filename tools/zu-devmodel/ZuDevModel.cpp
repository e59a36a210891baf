// zu-devmodel: a device service from the shell. It walks the device's discovery tree first, as a service does,
// then reads one document through the file cache and the document cache, lists the walk's registrations, reads
// an interface's manifest, or sends a document with PUT or POST; or it holds a device's cache mutex as another
// process of the system would.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "datamodel/adaptor/DataAdaptor.h"
#include "datamodel/adaptor/FWJobsHelper.h"
#include "datamodel/adaptor/InternalPrintBase.h"
#include "datamodel/adaptor/ManifestDataAdaptorHelper.h"
#include "datamodel/cache/XmlDocumentCache.h"
#include "datamodel/cache/XmlFileCache.h"
#include "datamodel/documents/VedraFactories.h"
#include "datamodel/productinfo/ProductInfo.h"
#include "datamodel/productinfo/ProductSettings.h"
#include "datamodel/productinfo/ProductStatusDynDataAdaptorHelper.h"
#include "datamodel/resources/VedraResourceDescriptor.h"
#include "datamodel/sender/XmlDocumentSender.h"
#include "foundation/utils/FileUtils.h"
#include "platform/base/Utf.h"
#include "platform/kernel/Handle.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Wait.h"
#include "tools/common/ErrorText.h"
#include "tools/common/InputFile.h"

namespace {

using namespace ZuDeviceModel;

// Success is a plain 0. The usage code is also returned outside main, by Get for an unknown type
// without --uri and by Send for a put without a document.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// The text goes to standard output even after a usage error, so the exit code is what tells the
// two apart. It is printf's format string, so a percent sign added to it must be doubled.
void PrintHelp() {
  std::printf(
      "usage: zu-devmodel --device ADDRESS --model M --serial S get TYPE [--uri U] [--etag E]\n"
      "       zu-devmodel --device ADDRESS --model M --serial S discover [--services N]\n"
      "       zu-devmodel --device ADDRESS --model M --serial S manifest TYPE KEY [--reads N]\n"
      "       zu-devmodel --device ADDRESS --model M --serial S put|post FILE URI [--etag E] [--retry-budget MS]\n"
      "       zu-devmodel --device ADDRESS --model M --serial S product-info|product-settings|gettime|status\n"
      "       zu-devmodel --device ADDRESS --model M --serial S settime TEXT\n"
      "       zu-devmodel --device ADDRESS --model M --serial S jobs [--reads N] | cancel CATEGORY\n"
      "       zu-devmodel --device ADDRESS --model M --serial S internal-print PAGE [--wait MS]\n"
      "       zu-devmodel --model M --serial S hold --marker FILE [--ms N] [--abandon]\n"
      "  Every device command first reads the discovery tree from the device and registers what it lists\n"
      "  (printed as discovery=HRESULT).\n"
      "  get      registers TYPE (its table URI and cache class unless --uri names another URI; a type the\n"
      "           tree listed keeps the tree's URI), reads it through the device's file cache and prints\n"
      "           hr=, etag=, file= (the cache file, empty when none was written) and size= (the body's bytes)\n"
      "  discover prints the document cache's registrations (entry TYPE URI CLASS REVISION) and the\n"
      "           descriptors of the registered types (descriptor TYPE URI anonymous=0|1); --services N\n"
      "           opens N services one after the other in the same process\n"
      "  manifest reads the manifest of interface TYPE (N times into one result) and prints hr=, its\n"
      "           namespace= lines, lookup= for KEY and uri=, element=, namespace-uri=, verbs=, iana= of\n"
      "           each description of KEY\n"
      "  put|post sends FILE (any XML document, written back as UTF-8; \"-\": a POST without a body) to URI\n"
      "           and prints hr=, etag= and location=; --etag sends If-None-Match, --retry-budget sets the\n"
      "           milliseconds of 503 answers after which the sender gives up (default 10000)\n"
      "  product-info, product-settings  print hr= and one NAME=VALUE line per field of the record\n"
      "  gettime  prints hr= and time= (the device clock as text); settime sets it from TEXT and prints hr=\n"
      "  status   prints hr=, one status line per status and the alert table (alert and detail lines)\n"
      "  jobs     reads the job list N times with the list token and prints hr= of each read, its job lines\n"
      "           and idle= for the print category; cancel cancels the active jobs of CATEGORY (1 to 18)\n"
      "  internal-print  prints page PAGE (1 to 57) of the device and prints hr=, job= and state=; with\n"
      "           --wait it waits MS ms for the job to complete and prints wait=\n"
      "  Exit 0 when the command succeeded, 1 when it failed, 2 for a usage error.\n"
      "  hold   takes the device's cache mutex, appends \"acquired\" to FILE, waits N ms (default 500),\n"
      "         appends \"released\" and releases it; with --abandon it exits holding the mutex\n");
}

// The file is opened and closed for each line, so a process watching it sees the line as soon as
// the call returns. The flush comes before good() because a failed write of buffered text shows up
// only then. A file that cannot be opened also gives false.
bool AppendLine(const std::string& path, const char* line) {
  std::ofstream out(path, std::ios::app);
  out << line << "\n";
  out.flush();
  return out.good();
}

// Takes the mutex, reports it in the marker file, and either sleeps and releases or exits as the
// owner. The name is made by CXmlFileCache from model and serial, so both must be spelt as for the
// service that is to be blocked.
int Hold(const std::u16string& model, const std::u16string& serial, const std::string& marker, int ms, bool abandon) {
  std::u16string name;
  if (FAILED(CXmlFileCache::MakeMutexName(model, serial, name))) return kExitFailure;
  // FALSE creates the mutex without owning it. If another process has already made it, this opens
  // the same one, and ownership comes from the wait below in both cases.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
  if (!mutex) return kExitFailure;
  // WAIT_ABANDONED also makes this process the owner: the earlier holder ended without releasing.
  // Treating it as an error would make a hold fail right after one run with --abandon.
  const DWORD wait = WaitForSingleObject(mutex, INFINITE);
  if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) return kExitFailure;
  // A marker that cannot be written leaves the waiting side without its signal: a failure, never a silent hold.
  if (!AppendLine(marker, "acquired")) {
    std::fprintf(stderr, "zu-devmodel: cannot write %s\n", marker.c_str());
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return kExitFailure;
  }
  // _exit ends the process at once, with no release and no destructors, so the next waiter gets
  // WAIT_ABANDONED. The marker line is already in the file, since AppendLine closed it.
  if (abandon) _exit(0);
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  // The line is written while the mutex is still held, so whoever gets the mutex next finds
  // "released" in the file. The result is kept until after the release, so a failed write does not
  // leave the mutex held.
  const bool written = AppendLine(marker, "released");
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  return written ? 0 : kExitFailure;
}

// One device service as the fax service builds it: connection, client, file cache, factories, document cache and
// the data adaptor, whose discovery walk runs first.
class Service {
 public:
  // Builds the objects in the order in which they need each other. Without a connection it stops
  // at once, leaving the other pointers null and m_hr at E_FAIL. A file cache that fails to
  // initialize does not stop it: the code stays in m_hr and the remaining objects are still made.
  Service(const std::u16string& address, const std::u16string& model, const std::u16string& serial) {
    m_connection = ZuIOStack::CreateNewConnection(false, address);
    if (!m_connection) return;
    m_client = ZuIOStack::CHTTPClientFactory::CreateHTTPClient(m_connection);
    m_files = new CXmlFileCache();
    // The service takes one reference on each object it makes with new, matched by one Dispose in
    // the destructor.
    m_files->AddRef();
    m_hr = m_client ? m_files->Initialize(model, serial, m_connection, m_client) : E_OUTOFMEMORY;
    m_factory = new CTestXmlDocumentFactoryAggregator();
    m_factory->AddRef();
    m_factory->Initialize();
    m_documents = new CXmlDocumentCache(m_factory, m_files);
    m_documents->AddRef();
    m_adaptor = new CDataAdaptorImpl(m_documents, m_client);
    m_adaptor->AddRef();
  }
  // Runs against the order of construction, because the later objects were handed the earlier
  // ones: the adaptor uses the document cache and the client, the document cache uses the factory
  // and the file cache. The null tests cover a constructor that stopped early.
  ~Service() {
    if (m_adaptor) m_adaptor->Dispose();
    if (m_documents) m_documents->Dispose();
    if (m_factory) m_factory->Dispose();
    if (m_files) m_files->Dispose();
    if (m_client) m_client->Dispose();
    if (m_connection) m_connection->Dispose();
  }
  // A copy would hold the same raw pointers and dispose of each object a second time.
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  bool Connected() const { return m_connection != nullptr; }
  // The result of setting up the file cache, not of the walk; Discover returns that one.
  HRESULT SetupResult() const { return m_hr; }

  // As the fax adaptor does: the tree is read from the device, never from the disk cache.
  HRESULT Discover() {
    // A failed set-up is passed on as the result of the walk, so OpenService has one code to
    // print.
    if (FAILED(m_hr)) return m_hr;
    HRESULT hr = m_adaptor->OpenSession(nullptr, kSessionTimeout);
    if (FAILED(hr)) return hr;
    // The purge must come before Initialize, which would otherwise be free to take the tree from
    // the cache. It needs the session opened above, and that session is closed whether or not the
    // walk succeeds.
    m_documents->PurgeDocument(Resources::VedraDiscoveryTree.TypeName(), true);
    hr = m_adaptor->Initialize(nullptr);
    m_adaptor->CloseSession();
    return hr;
  }

  // Prints two lists over the same types. A type the cache knows but FindResource does not gets an
  // entry line and no descriptor line.
  void PrintRegistrations() const {
    for (const std::u16string& type : m_documents->RegisteredTypes()) {
      // The entry is used without a null test because the type has just come from this cache's own
      // list.
      const CXmlDocumentCacheEntry* e = m_documents->FindEntry(type);
      std::printf("entry %s %s %u %s\n", zu::ToUtf8(type).c_str(), zu::ToUtf8(e->ResourceURI()).c_str(),
                  static_cast<unsigned>(e->Volatile()), zu::ToUtf8(e->Revision()).c_str());
    }
    for (const std::u16string& type : m_documents->RegisteredTypes()) {
      if (const VedraResourceDescriptor* d = FindResource(type))
        std::printf("descriptor %s %s anonymous=%u\n", zu::ToUtf8(type).c_str(), zu::ToUtf8(d->Uri()).c_str(),
                    static_cast<unsigned>(d->Anonymous()));
    }
  }

  // The accessors lend their pointers: a caller does not dispose of them and must not use them
  // after the service is gone.
  CXmlFileCache* Files() const { return m_files; }
  CXmlDocumentCache* Documents() const { return m_documents; }
  ZuIOStack::IHTTPClient* Client() const { return m_client; }
  CDataAdaptorImpl* Adaptor() const { return m_adaptor; }
  IXmlDocumentFactory* Factory() const { return m_factory; }

  // The types the commands read, under the URIs the walk gave their descriptors.
  void RegisterCommandTypes() {
    for (const VedraResourceDescriptor* d :
         {&Resources::VedraProductConfigDyn, &Resources::VedraProductStatusDyn, &Resources::JobJobs,
          &Resources::JobJob, &Resources::IpdynInternalPrintDyn, &Resources::IpcapInternalPrintCap}) {
      // A type the walk has registered keeps its entry, with the URI and revision found there.
      // Just the missing ones are added, with an empty revision. This has to run after Discover,
      // or the descriptors would not yet carry the device's URIs.
      if (!m_documents->FindEntry(d->TypeName()))
        m_documents->RegisterResource(d->TypeName(), d->Uri(), d->CacheClass(), u"");
    }
  }

  // Shared by the sessions opened here on the adaptor, the document cache and the HTTP client.
  static constexpr DWORD kSessionTimeout = 30000;

 private:
  // Starts as a failure, so a service whose constructor stopped early does not look ready.
  HRESULT m_hr = E_FAIL;
  ZuIOStack::IDeviceConnection* m_connection = nullptr;
  ZuIOStack::IHTTPClient* m_client = nullptr;
  CXmlFileCache* m_files = nullptr;
  CTestXmlDocumentFactoryAggregator* m_factory = nullptr;
  CXmlDocumentCache* m_documents = nullptr;
  CDataAdaptorImpl* m_adaptor = nullptr;
};

// Model and serial name the device's cache and its mutex; the address is needed just for talking
// to it. So hold does without the address, and main asks for all three for the other commands.
struct Target {
  std::u16string address, model, serial;
};

// Returns null only when there is no connection. After a failed walk the service is still
// returned, so the command goes on and prints a result of its own. A caller therefore tests for
// null and leaves the walk's code to the discovery= line.
std::unique_ptr<Service> OpenService(const Target& target) {
  auto service = std::make_unique<Service>(target.address, target.model, target.serial);
  if (!service->Connected()) {
    std::fprintf(stderr, "zu-devmodel: no connection to %s\n", zu::ToUtf8(target.address).c_str());
    return nullptr;
  }
  const HRESULT hr = service->Discover();
  std::printf("discovery=0x%08X\n", static_cast<unsigned>(hr));
  // The explanation goes to standard error, so standard output keeps to lines that a script can
  // split at the equals sign.
  if (FAILED(hr))
    std::fprintf(stderr, "zu-devmodel: the discovery walk at %s failed: %s (is the device listening there?)\n",
                 zu::ToUtf8(target.address).c_str(), zu::tools::HresultText(hr).c_str());
  return service;
}

// Registers the type, reads it through the document cache and reports on what was read. The etag
// is passed by value: the copy enters with the text of --etag and is printed after the read.
int Get(const Target& target, const std::u16string& type, std::u16string uri, bool uriGiven, std::u16string etag) {
  const VedraResourceDescriptor* descriptor = FindResource(type);
  // Checked before the service is opened, so a mistyped name costs no walk and counts as a usage
  // error.
  if (!descriptor && !uriGiven) {
    std::fprintf(stderr, "zu-devmodel: unknown resource type %s (give --uri)\n", zu::ToUtf8(type).c_str());
    return kExitUsage;
  }
  if (!uriGiven) uri = descriptor->Uri();
  // A type without a descriptor is handled as dynamic, so no cache file is looked for below and
  // file= stays empty.
  const DWORD cacheClass = descriptor ? descriptor->CacheClass() : kDynamicResource;
  std::unique_ptr<Service> service = OpenService(target);
  if (!service) return kExitFailure;
  CXmlDocumentCache* documents = service->Documents();
  HRESULT hr = service->SetupResult();
  std::string raw;
  if (SUCCEEDED(hr)) hr = documents->RegisterResource(type, uri, cacheClass, u"");
  if (SUCCEEDED(hr)) {
    // The result of opening is kept apart from hr, because the read may fail in an open session,
    // which must still be closed.
    const HRESULT hrOpen = documents->OpenSession(nullptr, Service::kSessionTimeout);
    IXmlDocument* document = nullptr;
    hr = FAILED(hrOpen) ? hrOpen : documents->GetDocument(type, etag, &document, nullptr, true);
    // The parsed document is not needed, as size= counts the raw text. Its reference is given back
    // at once.
    if (document) document->Dispose();
    if (SUCCEEDED(hrOpen)) documents->CloseSession();
    // The raw text stays even when it did not parse.
    const HRESULT hrRaw = documents->GetLastRawXMLData(type, raw, nullptr, false);
    // Without raw text the command prints size=0.
    if (FAILED(hrRaw)) raw.clear();
  }
  // The walk may have registered the type under the device's own URI.
  if (const CXmlDocumentCacheEntry* entry = documents->FindEntry(type)) uri = entry->ResourceURI();
  std::u16string file;
  CXmlFileCache* files = service->Files();
  // The path is worked out from the URI now in the entry, not from --uri. If the tree listed the
  // type at /b, a get with --uri /a looks for the file of /b. A path does not prove a file, so its
  // existence is tested as well.
  if (cacheClass == kStaticResource && CXmlFileCache::IsCacheableUri(uri) && !files->GetCacheRootPath().empty()) {
    file = files->CacheFilePath(uri);
    if (!ZuUtils::CFileUtils::FileExists(file)) file.clear();
  }
  std::printf("hr=0x%08X\netag=%s\nfile=%s\nsize=%zu\n", static_cast<unsigned>(hr), zu::ToUtf8(etag).c_str(),
              zu::ToUtf8(file).c_str(), raw.size());
  return SUCCEEDED(hr) ? 0 : kExitFailure;
}

// Each service is destroyed at the end of its round, before the next is built. A later one can
// share no objects with it, just what outlives a service, such as process-wide descriptors and
// files on disk.
int Discover(const Target& target, int services) {
  for (int n = 1; n <= services; ++n) {
    std::printf("service=%d\n", n);
    std::unique_ptr<Service> service = OpenService(target);
    if (!service) return kExitFailure;
    service->PrintRegistrations();
  }
  return 0;
}

// A value outside the four gives "?", so the verbs= line still has one word for each verb in the
// description.
const char* VerbName(DWORD verb) {
  switch (verb) {
    case kVerbGet:
      return "Get";
    case kVerbPost:
      return "Post";
    case kVerbPut:
      return "Put";
    case kVerbDelete:
      return "Delete";
  }
  return "?";
}

int Manifest(const Target& target, const std::u16string& type, const std::u16string& key, int reads) {
  std::unique_ptr<Service> service = OpenService(target);
  if (!service) return kExitFailure;
  CManifestInformation info;
  HRESULT hr = service->Documents()->OpenSession(nullptr, Service::kSessionTimeout);
  if (SUCCEEDED(hr)) {
    // Each round has a new helper but fills the same info, so entries doubled by repeated reads
    // would show in the output. hr is that of the last round.
    for (int i = 0; i < reads; ++i) {
      CManifestDataAdaptorHelper helper(service->Documents());
      hr = helper.ParseManifest(type, &info, nullptr);
    }
    service->Documents()->CloseSession();
  }
  std::printf("hr=0x%08X\n", static_cast<unsigned>(hr));
  for (const std::u16string& ns : info.SchemaNamespaces()) std::printf("namespace=%s\n", zu::ToUtf8(ns).c_str());
  std::vector<ResourceDescription> list;
  // The lookup also runs after a failed read, on whatever info holds, and prints its own code.
  // Exit 0 needs both to succeed.
  const HRESULT hrLookup = info.GetResourceDescription(key, list);
  std::printf("lookup=0x%08X\n", static_cast<unsigned>(hrLookup));
  for (const ResourceDescription& d : list) {
    std::string verbs, iana;
    // The comma goes in front of each word but the first, so Get and Put give "Get,Put" and no
    // verbs give an empty text.
    for (DWORD v : d.verbs) verbs += std::string(verbs.empty() ? "" : ",") + VerbName(v);
    for (const std::u16string& t : d.ianaTypes) iana += (iana.empty() ? "" : ",") + zu::ToUtf8(t);
    std::printf("uri=%s\nelement=%s\nnamespace-uri=%s\nverbs=%s\niana=%s\n", zu::ToUtf8(d.wsUri).c_str(),
                zu::ToUtf8(d.wsElementName).c_str(), zu::ToUtf8(d.wsNamespaceUri).c_str(), verbs.c_str(),
                iana.c_str());
  }
  return SUCCEEDED(hr) && SUCCEEDED(hrLookup) ? 0 : kExitFailure;
}

// Any well-formed file becomes a document of the common binding; the sender writes it back as UTF-8.
HRESULT LoadFileDocument(const std::string& path, IXmlDocument** document) {
  *document = nullptr;
  // The catch turns whatever loading throws into one HRESULT. *document is set after the last step
  // that can throw, so it is still null when the call fails.
  try {
    ZuVedraXml::CZuVedraXml doc;
    doc.LoadDocument(zu::ToUtf16(path));
    // The wrapper is built from doc first, and doc's own tree is destroyed afterwards; the other
    // way round there would be nothing to wrap.
    auto* wrapped = new CXmlDocument<ZuVedraXml::CZuVedraXml>(u"file", doc);
    doc.DestroyDocument();
    // This reference belongs to the caller, here Send, which gives it back with Dispose.
    wrapped->AddRef();
    *document = wrapped;
    return S_OK;
  } catch (...) {
    return ZU_E_XML_NOT_WELL_FORMED;
  }
}

// Settles what to send before it contacts the device, so a bad file or a put without a document is
// reported without a walk. From the load on, each way out has to dispose of the document.
int Send(const Target& target, bool put, const std::string& file, const std::u16string& uri, std::u16string etag,
         bool budgetGiven, DWORD budget) {
  IXmlDocument* document = nullptr;
  if (file != "-") {
    // An empty text means that no problem was found; otherwise it is the message to print.
    const std::string problem = zu::tools::CheckInputFileText(file);
    if (!problem.empty()) {
      std::fprintf(stderr, "zu-devmodel: %s\n", problem.c_str());
      return kExitFailure;
    }
    const HRESULT hrLoad = LoadFileDocument(file, &document);
    if (FAILED(hrLoad)) {
      std::fprintf(stderr, "zu-devmodel: %s is not a readable XML document\n", file.c_str());
      std::printf("hr=0x%08X\n", static_cast<unsigned>(hrLoad));
      return kExitFailure;
    }
  } else if (put) {
    std::fprintf(stderr, "zu-devmodel: put needs a document\n");
    return kExitUsage;
  }
  std::unique_ptr<Service> service = OpenService(target);
  if (!service) {
    if (document) document->Dispose();
    return kExitFailure;
  }
  auto* sender = new CXmlDocumentSender();
  sender->AddRef();
  HRESULT hr = sender->Initialize(service->Client());
  // The flag is needed because 0 is a valid budget: --retry-budget 0 is passed on, while leaving
  // the option out keeps the sender's default.
  if (budgetGiven) sender->SetRetryBudget(budget);
  std::u16string location;
  ZuIOStack::HeaderMap headers;
  // The session is opened on the client and not on the document cache, because the sender was
  // given the client and works without the cache.
  if (SUCCEEDED(hr)) hr = service->Client()->OpenSession(nullptr, Service::kSessionTimeout);
  if (SUCCEEDED(hr)) {
    // put has a document here, since "-" was refused above. For a post, a null document stands for
    // "-" and selects the overload that sends no body.
    if (put) {
      hr = sender->PutDocument(document, uri, etag, location, headers, nullptr);
    } else if (document) {
      hr = sender->PostDocument(document, uri, etag, location, headers, nullptr);
    } else {
      hr = sender->PostDocument(uri, etag, location, headers, nullptr);
    }
    service->Client()->CloseSession();
  }
  std::printf("hr=0x%08X\netag=%s\nlocation=%s\n", static_cast<unsigned>(hr), zu::ToUtf8(etag).c_str(),
              zu::ToUtf8(location).c_str());
  // The sender goes while the service is still there, because it was initialized with the
  // service's client.
  sender->Dispose();
  if (document) document->Dispose();
  return SUCCEEDED(hr) ? 0 : kExitFailure;
}

// Used as U8(x).c_str() inside printf calls. The temporary string lives until the end of the whole
// statement, so the pointer is valid for the call but must not be stored.
std::string U8(const std::u16string& s) {
  return zu::ToUtf8(s);
}

// Pads with zeros, so 5 March 2024 gives 2024-03-05 and an empty date gives 0000-00-00.
std::string Date(const SYSTEMTIME& t) {
  char b[64];
  std::snprintf(b, sizeof b, "%04u-%02u-%02u", t.wYear, t.wMonth, t.wDay);
  return b;
}

std::string Clock(const SYSTEMTIME& t) {
  char b[64];
  std::snprintf(b, sizeof b, "%04u-%02u-%02uT%02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  return b;
}

// The cast makes the signed code print as eight hexadecimal digits, so success is 0x00000000.
void PrintHr(const char* name, HRESULT hr) {
  std::printf("%s=0x%08X\n", name, static_cast<unsigned>(hr));
}

// The product commands run in one cache session after the walk.
int Product(const Target& target, const std::string& command, const std::u16string& text) {
  std::unique_ptr<Service> service = OpenService(target);
  if (!service) return kExitFailure;
  service->RegisterCommandTypes();
  CXmlDocumentCache* documents = service->Documents();
  HRESULT hr = documents->OpenSession(nullptr, Service::kSessionTimeout);
  // No session was opened, so this way out does not close one. The paths below share the single
  // CloseSession at the end.
  if (FAILED(hr)) {
    PrintHr("hr", hr);
    return kExitFailure;
  }
  if (command == "product-info") {
    auto* info = new CProductInfo();
    info->AddRef();
    hr = info->Initialize(service->Client(), service->Adaptor(), documents);
    ProductInfoRecord r;
    // The fields are printed after a failure too, so the output has the same lines either way and
    // hr= tells whether the values count.
    if (SUCCEEDED(hr)) hr = info->GetProductInfo(r, nullptr);
    PrintHr("hr", hr);
    std::printf(
        "manufacturer=%s\nmake-and-model-base=%s\nmake-and-model-family=%s\nmake-and-model=%s\n"
        "product-number=%s\nserial-number=%s\nservice-id=%s\nfirmware-revision=%s\nsku=%s\n"
        "firmware-date=%s\nuuid=%s\npassword-set=%d\nsuccessful-attempts=%u\nfailed-attempts=%u\n"
        "password-status=%s\nregion-setup-code=%d\nmake-and-model-append=%s\n",
        U8(r.wsManufacturer).c_str(), U8(r.wsMakeAndModelBase).c_str(), U8(r.wsMakeAndModelFamily).c_str(),
        U8(r.wsMakeAndModel).c_str(), U8(r.wsProductNumber).c_str(), U8(r.wsSerialNumber).c_str(),
        U8(r.wsServiceID).c_str(), U8(r.wsFirmwareRevision).c_str(), U8(r.wsSKUIdentifier).c_str(),
        Date(r.stFirmwareDate).c_str(), U8(r.wsUUID).c_str(), r.bPasswordSet ? 1 : 0, r.ulSuccessfulAttemptsRemaining,
        r.ulFailedAttemptsRemaining, U8(r.wsPasswordStatus).c_str(), r.lRegionSetupCode,
        U8(r.wsMakeAndModelAppend).c_str());
    std::vector<uint8_t> id;
    // A separate read with its own result line. It leaves hr alone, so the exit code follows the
    // product record.
    const HRESULT hrId = info->GetFirmwareDownloadId(id, nullptr);
    std::string hex;
    for (uint8_t b : id) {
      // Two digits and the closing null. A byte of 10 gives "0a", so the text has two characters
      // for each byte.
      char two[3];
      std::snprintf(two, sizeof two, "%02x", b);
      hex += two;
    }
    PrintHr("firmware-download-id-hr", hrId);
    std::printf("firmware-download-id=%s\n", hex.c_str());
    info->Dispose();
  } else {
    // One object serves the other three commands. The last branch needs no name test, because main
    // lets just the four product commands in here.
    auto* settings = new CProductSettings();
    settings->AddRef();
    hr = settings->Initialize(service->Client(), service->Adaptor(), documents);
    if (command == "product-settings") {
      ProductSettingsRecord r;
      if (SUCCEEDED(hr)) hr = settings->GetProductSettings(r, nullptr);
      PrintHr("hr", hr);
      std::printf(
          "fax-enabled=%d\ndevice-time=%s\nhas-time-zone=%d\ntime-zone=%d\news-present=%d\n"
          "ews-enabled=%d\ncontrol-panel-mostly-restricted=%d\ncontrol-panel-access=%s\n",
          r.bFaxEnabled ? 1 : 0, Clock(r.stDeviceTime).c_str(), r.bHasTimeZone ? 1 : 0, r.sTimeZone,
          r.bEWSPresent ? 1 : 0, r.bEWSEnabled ? 1 : 0, r.bControlPanelMostlyRestricted ? 1 : 0,
          U8(r.wsControlPanelAccess).c_str());
      for (const std::u16string& uri : r.EWSURIs) std::printf("ews-uri=%s\n", U8(uri).c_str());
    } else if (command == "gettime") {
      std::u16string time;
      if (SUCCEEDED(hr)) hr = settings->GetProductTime(time, nullptr);
      PrintHr("hr", hr);
      std::printf("time=%s\n", U8(time).c_str());
    } else {
      if (SUCCEEDED(hr)) hr = settings->SetProductTime(text, nullptr);
      PrintHr("hr", hr);
      // Shows the URI that the descriptor holds after the walk.
      std::printf("uri=%s\n", U8(Resources::VedraProductConfigDyn.Uri()).c_str());
    }
    settings->Dispose();
  }
  // Comes after the info or settings object has been disposed of, as that object worked with this
  // cache.
  documents->CloseSession();
  return SUCCEEDED(hr) ? 0 : kExitFailure;
}

int Status(const Target& target) {
  std::unique_ptr<Service> service = OpenService(target);
  if (!service) return kExitFailure;
  service->RegisterCommandTypes();
  CXmlDocumentCache* documents = service->Documents();
  HRESULT hr = documents->OpenSession(nullptr, Service::kSessionTimeout);
  std::vector<ProductStatusRecord> lines;
  ProductAlertTable table;
  // The helper needs the open session. Printing happens after the close and reads just the two
  // local results, which stay as declared if the session could not be opened.
  if (SUCCEEDED(hr)) {
    CProductStatusDynDataAdaptorHelper helper(documents);
    hr = helper.GetStatusAndAlerts(lines, table, nullptr);
    documents->CloseSession();
  }
  PrintHr("hr", hr);
  for (const ProductStatusRecord& s : lines)
    std::printf("status category=%u lang=%s string-id=%u text=%s english=%s\n", s.ulCategory,
                U8(s.wsLanguage).c_str(), s.ulStringId, U8(s.wsLocalizedText).c_str(), U8(s.wsEnglishText).c_str());
  std::printf("modification-number=%u\n", table.ulModificationNumber);
  // Detail lines carry no alert id: they belong to the nearest alert line above them.
  for (const ProductAlertRecord& a : table.alerts) {
    std::printf("alert id=%u string-id=%u sequence=%u priority=%u severity=%u resource-uri=%s resource-type=%s\n",
                a.ulAlertId, a.ulStringId, a.ulSequenceNumber, a.ulPriority, a.ulSeverity,
                U8(a.wsResourceURI).c_str(), U8(a.wsResourceType).c_str());
    for (const AlertDetailRecord& d : a.details)
      std::printf(
          "detail kind=%u color=0x%X location=%u number=%d output=%u input=%u media-type=%u media-size=%u "
          "door=%u jam=%u jam-access=%u action=%u consumable=%u text=%s\n",
          d.ulKind, d.ulMarkerColor, d.ulMarkerLocation, d.lMarkerLocationNumber, d.ulOutputBin, d.ulInputBin,
          d.ulMediaType, d.ulMediaSize, d.ulDoorCover, d.ulJamLocation, d.ulJamClearAccess, d.ulUserAction,
          d.ulConsumableType, U8(d.wsText).c_str());
  }
  return SUCCEEDED(hr) ? 0 : kExitFailure;
}

int Jobs(const Target& target, bool cancel, uint32_t category, int reads) {
  std::unique_ptr<Service> service = OpenService(target);
  if (!service) return kExitFailure;
  service->RegisterCommandTypes();
  CXmlDocumentCache* documents = service->Documents();
  // Kept apart from hr, which the commands below overwrite, so that the close at the end depends
  // on the opening alone.
  const HRESULT hrOpen = documents->OpenSession(nullptr, Service::kSessionTimeout);
  HRESULT hr = hrOpen;
  if (SUCCEEDED(hr) && cancel) {
    auto* canceler = new CFWJobCanceler();
    canceler->AddRef();
    hr = canceler->Initialize(documents, service->Client(), category);
    if (SUCCEEDED(hr)) hr = canceler->CancelActiveJob(nullptr);
    canceler->Dispose();
    PrintHr("hr", hr);
  } else if (SUCCEEDED(hr)) {
    // One helper serves all the reads, unlike in Manifest, so a later read can build on the list
    // token of the one before.
    CFWJobsHelper helper(documents, service->Client(), kJobCategoryPrint, true);
    // Stops at the first failure: with --reads 5 and a third read that fails, three hr= lines
    // appear and the third is the final result.
    for (int i = 0; i < reads && SUCCEEDED(hr); ++i) {
      hr = helper.RefreshData(nullptr);
      PrintHr("hr", hr);
    }
    for (const CFWJobInfo& j : helper.Jobs())
      std::printf("job url=%s state=%u category=%u update=%s\n", U8(j.JobUrl).c_str(), j.JobState, j.JobCategory,
                  U8(j.JobStateUpdate).c_str());
    std::printf("idle=%d\n", helper.IsJobCategoryIdle() ? 1 : 0);
  } else {
    PrintHr("hr", hr);
  }
  if (SUCCEEDED(hrOpen)) documents->CloseSession();
  return SUCCEEDED(hr) ? 0 : kExitFailure;
}

// Starts the page and, with --wait, waits for its job. No cache session is opened here, unlike in
// the other commands; the cache and the client are handed to the helper.
int InternalPrint(const Target& target, uint32_t page, bool wait, DWORD ms) {
  std::unique_ptr<Service> service = OpenService(target);
  if (!service) return kExitFailure;
  service->RegisterCommandTypes();
  CInternalPrintBase print({page});
  HRESULT hr = print.Initialize(nullptr, service->Factory(), service->Documents(), service->Client());
  if (SUCCEEDED(hr)) hr = print.StartInternalPrint(page, nullptr);
  PrintHr("hr", hr);
  std::printf("job=%s\n", U8(print.JobPath()).c_str());
  // Stays 0 when the job did not start, so the state= line is printed in either case.
  uint32_t state = 0;
  if (SUCCEEDED(hr)) print.GetJobState(state);
  std::printf("state=%u\n", state);
  if (SUCCEEDED(hr) && wait) {
    // Replaces hr, so with --wait the exit code tells whether the wait succeeded and not just the
    // start.
    hr = print.WaitOnInternalPrint(true, ms, nullptr);
    PrintHr("wait", hr);
  }
  // Reached after a failure as well, so it ends whatever Initialize and the start have set up.
  print.Finish();
  return SUCCEEDED(hr) ? 0 : kExitFailure;
}

}  // namespace

// Reads the whole command line before it runs anything, so options may stand before or after the
// command. A command word counts while command is still empty; a second one ends up as an
// unexpected argument.
int main(int argc, char** argv) {
  Target target;
  std::u16string type, uri, etag, key;
  std::string command, marker, file;
  bool uriGiven = false, abandon = false, budgetGiven = false;
  int ms = 500, again = 1, reads = 1;
  DWORD budget = 0, waitMs = 0;
  bool waitGiven = false;
  std::u16string text;
  long long page = 0, category = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument and moves i past it, so the loop does not see it again. It is taken
    // as it stands: after --etag, even "--uri" is a value. Exiting here leaves nothing behind, as
    // no service has been opened yet.
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "zu-devmodel: %s needs a value\n", name);
        std::exit(kExitUsage);
      }
      return argv[++i];
    };
    // Refuses an empty text, trailing characters and values out of range: "12x" stops at the x,
    // and so does "0x10", as the base is 10. A number too large for long long comes back as its
    // limit, which lies outside the ranges used here.
    auto number = [&](const char* name, long long low, long long high) -> long long {
      const char* text = value(name);
      char* end = nullptr;
      const long long n = std::strtoll(text, &end, 10);
      if (!*text || *end || n < low || n > high) {
        std::fprintf(stderr, "zu-devmodel: %s takes a number from %lld to %lld\n", name, low, high);
        std::exit(kExitUsage);
      }
      return n;
    };
    if (arg == "--help" || arg == "-h") {
      PrintHelp();
      return 0;
    } else if (arg == "--device") {
      target.address = zu::ToUtf16(value("--device"));
    } else if (arg == "--model") {
      target.model = zu::ToUtf16(value("--model"));
    } else if (arg == "--serial") {
      target.serial = zu::ToUtf16(value("--serial"));
    } else if (arg == "--uri") {
      uri = zu::ToUtf16(value("--uri"));
      uriGiven = true;
    } else if (arg == "--etag") {
      etag = zu::ToUtf16(value("--etag"));
    } else if (arg == "--marker") {
      marker = value("--marker");
    } else if (arg == "--ms") {
      // The upper limit is one day in milliseconds and fits an int.
      ms = static_cast<int>(number("--ms", 0, 86400000));
    } else if (arg == "--abandon") {
      abandon = true;
    } else if (arg == "--services") {
      again = static_cast<int>(number("--services", 1, 10));
    } else if (arg == "--reads") {
      reads = static_cast<int>(number("--reads", 1, 100));
    } else if (arg == "--retry-budget") {
      // The upper limit is the largest DWORD, so the cast loses nothing.
      budget = static_cast<DWORD>(number("--retry-budget", 0, 0xFFFFFFFFll));
      budgetGiven = true;
    } else if (arg == "--wait") {
      waitMs = static_cast<DWORD>(number("--wait", 0, 0xFFFFFFFFll));
      waitGiven = true;
    } else if (command.empty() && (arg == "product-info" || arg == "product-settings" || arg == "gettime" ||
                                   arg == "status" || arg == "jobs")) {
      command = arg;
    } else if (command.empty() && arg == "settime") {
      command = arg;
      text = zu::ToUtf16(value("settime"));
    } else if (command.empty() && arg == "cancel") {
      command = arg;
      category = number("cancel", 1, 18);
    } else if (command.empty() && arg == "internal-print") {
      command = arg;
      // Codes outside 1 to 57 reach the helper, which refuses them.
      page = number("internal-print", 0, 0xFFFFFFFFll);
    } else if (command.empty() && (arg == "get" || arg == "hold" || arg == "discover")) {
      command = arg;
      if (arg == "get") type = zu::ToUtf16(value("get"));
    } else if (command.empty() && arg == "manifest") {
      command = arg;
      // Two calls take two arguments, TYPE first and KEY second, so the order of these lines is
      // the order on the command line.
      type = zu::ToUtf16(value("manifest"));
      key = zu::ToUtf16(value("manifest"));
    } else if (command.empty() && (arg == "put" || arg == "post")) {
      command = arg;
      file = value(arg.c_str());
      // Shares its variable with --uri, so the one that comes later wins: put f /a --uri /b sends
      // to /b.
      uri = zu::ToUtf16(value(arg.c_str()));
    } else {
      std::fprintf(stderr, "zu-devmodel: unexpected argument %s\n", arg.c_str());
      PrintHelp();
      return kExitUsage;
    }
  }
  // An option given with an empty text counts as missing, so the command falls through to the
  // usage text at the end.
  const bool device = !target.address.empty() && !target.model.empty() && !target.serial.empty();
  if (command == "get" && device && !type.empty()) return Get(target, type, uri, uriGiven, etag);
  if (command == "discover" && device) return Discover(target, again);
  if (command == "manifest" && device && !type.empty()) return Manifest(target, type, key, reads);
  if ((command == "put" || command == "post") && device && !uri.empty())
    return Send(target, command == "put", file, uri, etag, budgetGiven, budget);
  if (device &&
      (command == "product-info" || command == "product-settings" || command == "gettime" || command == "settime"))
    return Product(target, command, text);
  if (device && command == "status") return Status(target);
  if (device && (command == "jobs" || command == "cancel"))
    return Jobs(target, command == "cancel", static_cast<uint32_t>(category), reads);
  if (device && command == "internal-print")
    return InternalPrint(target, static_cast<uint32_t>(page), waitGiven, waitMs);
  // Needs no address, because the mutex belongs to this system and the device is not contacted.
  if (command == "hold" && !target.model.empty() && !target.serial.empty() && !marker.empty())
    return Hold(target.model, target.serial, marker, ms, abandon);
  // Reached without a command, or when a command lacks one of its options; the help then stands in
  // for a message naming the gap.
  PrintHelp();
  return kExitUsage;
}
