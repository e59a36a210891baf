/*
 * Serves one device's XML documents by URI, from a folder on disk when a copy is there and over
 * HTTP otherwise. Initialize comes first: it opens the named mutex, works out the folder, tries to
 * empty it and takes a reference on the HTTP client. For a request that may use the disk,
 * GetStringForUri holds the mutex across lookup, fetch and write-back, and its helpers rely on
 * that lock instead of taking their own. Client-layer codes and HTTP statuses are turned into
 * HRESULTs on the way out. The destructor drops the client, then releases the mutex before closing
 * it.
 */
#include "datamodel/cache/XmlFileCache.h"

#include <unistd.h>

#include <atomic>
#include <new>

#include "deviceio/iostub/StubOptions.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/FileUtils.h"
#include "foundation/utils/KernelObjectUtils.h"
#include "foundation/utils/PathUtils.h"
#include "foundation/utils/StringUtils.h"
#include "platform/base/WideFormat.h"
#include "platform/file/FileIo.h"
#include "platform/file/FileSystem.h"
#include "platform/kernel/Handle.h"
#include "platform/kernel/Memory.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Time.h"
#include "platform/kernel/Wait.h"
#include "platform/xml/XmlNode.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VedraCommon);

namespace ZuDeviceModel {

namespace {

// Frees the descriptor of global security attributes when the scope ends.
struct SecurityAttributes {
  // Zeroed, so that the destructor finds a null descriptor unless the helper has stored one. The
  // object must outlive every call that is given a pointer to sa.
  SECURITY_ATTRIBUTES sa{};
  HRESULT hr = E_FAIL;
  SecurityAttributes() { hr = ZuUtils::CKernelObjectUtils::CreateGlobalSecurityAttributes(&sa); }
  ~SecurityAttributes() {
    if (sa.lpSecurityDescriptor) LocalFree(sa.lpSecurityDescriptor);
  }
};

// Keys become folder names: "." and ".." would name the parent or the folder itself.
bool IsUsableKey(const std::u16string& wsKey) { return !wsKey.empty() && wsKey != u"." && wsKey != u".."; }

// Compacts the string in place: out never runs ahead of i, so no unread character is overwritten.
// Only a CR directly before an LF is dropped: "a\r\nb" shrinks from four characters to three,
// while a lone CR stays.
void CrLfToLf(std::string& text) {
  size_t out = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    text[out++] = text[i];
  }
  text.resize(out);
}

}  // namespace

CXmlFileCache::CXmlFileCache() {
  // An exception while the path is built must not leave the root empty: the fallback is the bare
  // relative folder, which resolves against the current directory.
  try {
    m_wsCannedRoot = ZuUtils::CPathUtils::CombinePath(ZuUtils::CPathUtils::GetPathOfExecutable(nullptr),
                                                      kCannedFilesFolder);
  } catch (...) {
    m_wsCannedRoot = kCannedFilesFolder;
  }
}

CXmlFileCache::~CXmlFileCache() {
  if (m_pHTTPClient) {
    // Balances the AddRef made in Initialize.
    m_pHTTPClient->Dispose();
    m_pHTTPClient = nullptr;
  }
  // Releasing needs the open handle, so this has to come before CloseCacheMutex.
  Terminate();
  CloseCacheMutex();
}

// Takes effect at the next Initialize, which is where the stub connection is given its folder.
void CXmlFileCache::RootPath(const std::u16string& wsRoot) {
  // The getter returns this member by reference, so a caller may hand the same string back; there
  // is nothing to copy then.
  if (&wsRoot != &m_wsCannedRoot) m_wsCannedRoot = wsRoot;
}

std::u16string CXmlFileCache::StubResponsePath() const {
  return ZuUtils::CPathUtils::CombinePath(m_wsCannedRoot, kStubModelFolder, true);
}

bool CXmlFileCache::IsCacheableUri(const std::u16string& wsUri) {
  // The size test comes first because front and back need a non-empty string; it also turns away a
  // bare "/".
  if (wsUri.size() < 2 || wsUri.front() != u'/' || wsUri.back() == u'/') return false;
  // Looks for two dots anywhere, not just as a whole path segment, so "/a..b" is refused as well
  // as "/../b".
  if (wsUri.find(u"..") != std::u16string::npos) return false;
  for (char16_t c : wsUri)
    if (c == u'\\' || c == u':' || c == 0) return false;
  return true;
}

HRESULT CXmlFileCache::MakeMutexName(const std::u16string& wsKey1, const std::u16string& wsKey2,
                                     std::u16string& wsName) {
  WCHAR szName[260] = {};
  // The limit of 259 leaves the last element of the zeroed array alone, so a name cut short by
  // long keys still ends in a NUL. Keys "A" and "B" give "XmlFileCache#A#B".
  _snwprintf(szName, 259, u"XmlFileCache#%s#%s", wsKey1.c_str(), wsKey2.c_str());
  return ZuUtils::CKernelObjectUtils::GenerateObjectName(ZuUtils::ObjectNameScopeGlobal, szName, wsName);
}

// Makes no check of its own: callers that touch the disk first pass the URI through
// IsCacheableUri.
std::u16string CXmlFileCache::CacheFilePath(const std::u16string& wsUri) const {
  return ZuUtils::CPathUtils::CombinePath(m_wsCacheRootPath, ZuUtils::CPathUtils::NormalizeSlashes(wsUri));
}

// Closes the handle without releasing ownership, so callers release first. Clearing the member
// makes a second call harmless and lets ReleaseCacheMutex see that there is nothing to release.
void CXmlFileCache::CloseCacheMutex() {
  if (m_hCacheMutex) {
    CloseHandle(m_hCacheMutex);
    m_hCacheMutex = nullptr;
  }
}

// Works in a fixed order: mutex, folder, purge, client. The purge needs both the mutex and the
// folder path, and the client is referenced last, so no failing step has a reference to give back.
HRESULT CXmlFileCache::Initialize(const std::u16string& wsKey1, const std::u16string& wsKey2,
                                  ZuIOStack::IDeviceConnection* pConnection, ZuIOStack::IHTTPClient* pClient) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceModel::CXmlFileCache::Initialize", u"key1 = %s, key2 = %s", wsKey1.c_str(),
                       wsKey2.c_str());
  if (!IsUsableKey(wsKey1) || !IsUsableKey(wsKey2) || !pConnection || !pClient) return zuLog.SetResult(E_INVALIDARG);
  m_wsKey1 = wsKey1;
  m_wsKey2 = wsKey2;

  SecurityAttributes security;
  if (FAILED(security.hr)) {
    ZU_LOG(ZuLogging::kLogError, u"CXmlFileCache::Initialize: failed to create security attributes for mutex.");
    return zuLog.SetResult(security.hr);
  }
  std::u16string wsMutexName;
  HRESULT hr = MakeMutexName(wsKey1, wsKey2, wsMutexName);
  if (FAILED(hr)) {
    ZU_LOG(ZuLogging::kLogError, u"CXmlFileCache::Initialize: failed to generate mutex name.");
    return zuLog.SetResult(hr);
  }
  // A second Initialize of the same object moves to the new device's mutex.
  ReleaseCacheMutex();
  CloseCacheMutex();
  m_hCacheMutex = CreateMutexW(&security.sa, FALSE, wsMutexName.c_str());
  // CreateMutexW asks for full access, which an existing mutex created under another account may
  // deny. Waiting needs only SYNCHRONIZE, so the fallback opens it with that right alone.
  if (!m_hCacheMutex && GetLastError() == ERROR_ACCESS_DENIED)
    m_hCacheMutex = OpenMutexW(SYNCHRONIZE, FALSE, wsMutexName.c_str());
  if (!m_hCacheMutex) {
    // Saved before logging, since a call in between could replace the thread's last error.
    const DWORD dwError = GetLastError();
    ZU_LOG(ZuLogging::kLogError, u"CXmlFileCache::Initialize: failed to create mutex, ERR=%ld", dwError);
    return zuLog.SetResult(HRESULT_FROM_WIN32(dwError));
  }

  hr = EvaluateCachePath(wsKey1, wsKey2);
  if (FAILED(hr)) return zuLog.SetResult(hr);
  // Each Initialize starts from an emptied folder, so documents cached earlier for the same keys
  // are fetched again. The result is ignored on purpose: failing to empty the folder does not fail
  // Initialize.
  PurgeCache();

  // A connection that answers from canned files (the test stub) reads them below the cache, as bare bodies.
  if (auto* pCanned = dynamic_cast<ZuTest::IStubOptions*>(pConnection)) {
    const std::u16string wsResponsePath = StubResponsePath();
    pCanned->SetResponseFilePath(wsResponsePath.c_str());
    pCanned->SetFileIncludesHeader(false);
  }

  // The new reference is taken before the old one is dropped, so passing the client already held
  // cannot destroy it in between.
  pClient->AddRef();
  if (m_pHTTPClient) m_pHTTPClient->Dispose();
  m_pHTTPClient = pClient;
  return S_OK;
}

// Builds data directory, key 1, "XmlFileCache", key 2, and creates the folders. Key 1 is added
// only when the data directory does not already end in it: with key 1 "K", a directory ending in
// "\K" or "\K\" is used as it is.
HRESULT CXmlFileCache::EvaluateCachePath(const std::u16string& wsKey1, const std::u16string& wsKey2) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CXmlFileCache::EvaluateCachePath");
  using ZuUtils::CPathUtils;
  using ZuUtils::CStringUtils;
  std::u16string wsPath = CPathUtils::GetZuwerkDataDirectory(true, true);
  if (!CStringUtils::EndsWith(wsPath, wsKey1 + u"\\") && !CStringUtils::EndsWith(wsPath, wsKey1))
    wsPath = CPathUtils::CombinePath(wsPath, CStringUtils::UrlEscape(wsKey1));
  wsPath = CPathUtils::CombinePath(wsPath, u"XmlFileCache");
  // Escaped like key 1, so that a serial number with "\" or ".." cannot leave the cache folder.
  wsPath = CPathUtils::CombinePath(wsPath, CStringUtils::UrlEscape(wsKey2));
  m_wsCacheRootPath = wsPath;
  ZU_LOG(ZuLogging::kLogInfo4, u"EvaluateCachePath: m_wstrCacheRootPath = %s", m_wsCacheRootPath.c_str());

  // If the shared security attributes cannot be made, the folder is still created, with default
  // security.
  SecurityAttributes security;
  const HRESULT hr = CPathUtils::CreatePathHierarchy(m_wsCacheRootPath, SUCCEEDED(security.hr) ? &security.sa : nullptr);
  if (FAILED(hr)) {
    ZU_LOG(ZuLogging::kLogError, u"Failed to create path hierarchy for the XML file cache: %s",
           m_wsCacheRootPath.c_str());
    // An empty root switches the disk off: GetStringForUri then goes straight to HTTP, and both
    // purge methods report an uninitialised cache.
    m_wsCacheRootPath.clear();
    return zuLog.SetResult(hr);
  }
  return S_OK;
}

// Gives back every acquisition still counted, and leaves the client, the folder and the mutex
// handle as they are. The loop ends because ReleaseCacheMutex lowers the count, which it does only
// while the handle is open.
HRESULT CXmlFileCache::Terminate() {
  while (m_lHeld.load() > 0) ReleaseCacheMutex();
  return S_OK;
}

HRESULT CXmlFileCache::OpenSession(ZuUtils::IProgress* pProgress, DWORD ulTimeout) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CXmlFileCache::OpenSession");
  if (!m_pHTTPClient) return zuLog.SetResult(E_UNEXPECTED);
  const HRESULT hr = m_pHTTPClient->OpenSession(pProgress, ulTimeout);
  // Any success code passes through unchanged, not just S_OK. Below this line, client-layer errors
  // are mapped to codes that callers of this class know.
  if (hr >= 0) return hr;
  switch (hr) {
    case ZuIOStack::Error_Busy:
      return zuLog.SetResult(ZU_E_BUSY);
    case ZuIOStack::Error_OpenFailed:
      ZU_LOG(ZuLogging::kLogError, u"HTTP OpenSession failed.");
      return zuLog.SetResult(ZU_E_HTTP_OPEN_FAILED);
    case ZuIOStack::Error_NotAvailable:
      // A device that its connection cannot find again (switched off, gone from the network) cannot be opened
      // either: the status monitor and the send dialog show it as not reachable, not as an unknown failure.
      ZU_LOG(ZuLogging::kLogError, u"HTTP OpenSession failed: the device is not available.");
      return zuLog.SetResult(ZU_E_HTTP_OPEN_FAILED);
    case ZuIOStack::Error_DeviceNotInstalled:
      ZU_LOG(ZuLogging::kLogError, u"HTTP OpenSession failed. with Error_DeviceNotInstalled");
      return zuLog.SetResult(ZU_E_DEVICE_NOT_INSTALLED);
    case ZuIOStack::Error_Cancelled:
      return zuLog.SetResult(ZU_E_CANCELLED);
    // The original code survives only in the log; the caller sees a plain E_FAIL.
    default:
      ZU_LOG(ZuLogging::kLogError, u"HTTP client layer reported OpenSession failure %ld", hr);
      return zuLog.SetResult(E_FAIL);
  }
}

HRESULT CXmlFileCache::CloseSession() {
  if (!m_pHTTPClient) return E_UNEXPECTED;
  return m_pHTTPClient->CloseSession();
}

// Each successful call needs its own ReleaseCacheMutex on the same thread: a Win32 mutex belongs
// to a thread, and that thread may take it again without blocking.
HRESULT CXmlFileCache::AcquireCacheMutex() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CXmlFileCache::AcquireCacheMutex");
  // Waits without limit, so a caller stands still while another process holds the mutex, including
  // during that process's HTTP fetch.
  const DWORD dwWait = WaitForSingleObject(m_hCacheMutex, INFINITE);
  switch (dwWait) {
    case WAIT_OBJECT_0:
    // An abandoned mutex, whose owner ended without releasing it, still passes to this thread and
    // must be counted and released. The folder stays usable because UpdateCache renames only
    // complete files into place.
    case WAIT_ABANDONED:
      ++m_lHeld;
      return S_OK;
    // Not expected with an infinite wait, but it must not count as ownership.
    case WAIT_TIMEOUT:
      ZU_LOG(ZuLogging::kLogError, u"CXmlFileCache::AcquireMutex: unexpected timout waiting for mutex.");
      return zuLog.SetResult(E_FAIL);
    case WAIT_FAILED:
      ZU_LOG(ZuLogging::kLogError, u"CXmlFileCache::AcquireMutex: wait for mutex failed with ERR=%ld",
             GetLastError());
      return zuLog.SetResult(E_FAIL);
    default:
      ZU_LOG(ZuLogging::kLogError, u"CXmlFileCache::AcquireMutex: unexpected return code from mutex wait: %ld",
             dwWait);
      return zuLog.SetResult(E_FAIL);
  }
}

void CXmlFileCache::ReleaseCacheMutex() {
  // Does nothing when nothing is held, which lets Initialize call it unconditionally.
  if (!m_hCacheMutex || m_lHeld.load() <= 0) return;
  // Lowered before the release is tried, so a failing ReleaseMutex cannot keep the loop in
  // Terminate running.
  --m_lHeld;
  if (!ReleaseMutex(m_hCacheMutex))
    ZU_LOG_MODULE(ZuLogging::kLogError, u"CXmlFileCache::ReleaseMutex: failed to release cache mutex, ERR=%ld.",
                  GetLastError());
}

// Tries the disk, then the device, then stores what the device sent. The mutex stays held
// throughout, so of two processes wanting the same uncached document, the second waits and then
// finds the file. With bypass set, neither the mutex nor the folder is used. The caller's entity
// tag matters only when the request reaches HTTP.
HRESULT CXmlFileCache::GetStringForUri(const std::u16string& wsUri, bool bBypassCache, std::u16string& wsETag,
                                       std::string& sText, SXmlCacheTimes& times, ZuUtils::IProgress* pProgress,
                                       bool bDrain) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceModel::CXmlFileCache::GetStringForUri", u"uri = %s, bypass = %d", wsUri.c_str(),
                       bBypassCache ? 1 : 0);
  // Cleared up front so that a failure before any text is read cannot leave the caller with text
  // from an earlier request.
  sText.clear();
  if (wsUri.empty()) return zuLog.SetResult(E_INVALIDARG);
  // A URI that would name a path outside the cache folder never touches the disk.
  const bool bUseDisk = !bBypassCache && IsCacheableUri(wsUri) && !m_wsCacheRootPath.empty();
  if (bUseDisk) {
    const HRESULT hr = AcquireCacheMutex();
    if (FAILED(hr)) return zuLog.SetResult(hr);
    const HRESULT hrCache = GetStringFromCache(CacheFilePath(wsUri), wsETag, sText, times);
    if (hrCache == E_ACCESSDENIED) {
      // A cache file that cannot be read is no reason to fail: the device still has the document, and the
      // fresh copy replaces the damaged one where it can.
      ZU_LOG(ZuLogging::kLogWarning, u"Cached copy of %s unreadable, reading it from the device", wsUri.c_str());
      sText.clear();
    } else if (hrCache != ZU_E_CACHE_NOT_FOUND) {
      // Reached on a hit and on errors such as lack of memory; only a missing or unreadable file
      // goes on to the device.
      ReleaseCacheMutex();
      return zuLog.SetResult(hrCache);
    }
  }
  HRESULT hr = GetStringFromHttp(wsUri, wsETag, sText, times, pProgress, bDrain);
  if (SUCCEEDED(hr)) {
    if (bUseDisk) {
      // A failed write is only logged, because the caller already has the document; the next
      // request fetches it again or finds an older copy.
      const HRESULT hrWrite = UpdateCache(wsUri, sText);
      if (FAILED(hrWrite))
        ZU_LOG(ZuLogging::kLogError, u"Failed to update cache for %s, HR = 0x%08X", wsUri.c_str(), hrWrite);
    }
    hr = S_OK;
  } else {
    ZU_LOG(ZuLogging::kLogError, u"CXmlFileCache:: GetStringForUri: GetStringFromHttp failed hr = 0x%08X", hr);
  }
  // Covers success and failure alike. The earlier returns have either released the mutex already
  // or never got it.
  if (bUseDisk) ReleaseCacheMutex();
  return zuLog.SetResult(hr);
}

// Runs under the cache mutex. Its result steers GetStringForUri: ZU_E_CACHE_NOT_FOUND and
// E_ACCESSDENIED lead to a fetch from the device, anything else ends the request.
HRESULT CXmlFileCache::GetStringFromCache(const std::u16string& wsPath, std::u16string& wsETag, std::string& sText,
                                          SXmlCacheTimes& times) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CXmlFileCache::GetStringFromCache");
  if (!ZuUtils::CFileUtils::FileExists(wsPath)) {
    ZU_LOG(ZuLogging::kLogInfo, u"Requested entry not found in cache.");
    return ZU_E_CACHE_NOT_FOUND;
  }
  HANDLE hFile = CreateFileW(wsPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE &&
      (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND)) {
    // Purged by another process since the check above.
    ZU_LOG(ZuLogging::kLogInfo, u"Requested entry not found in cache.");
    return ZU_E_CACHE_NOT_FOUND;
  }
  // Sizes above 0x7FFFFFFF bytes are refused as unreadable, which keeps the byte count passed to
  // ReadFile within a DWORD.
  LARGE_INTEGER size{};
  if (hFile == INVALID_HANDLE_VALUE || !GetFileSizeEx(hFile, &size) || size.QuadPart < 0 ||
      size.QuadPart > 0x7FFFFFFF) {
    if (hFile != INVALID_HANDLE_VALUE) CloseHandle(hFile);
    ZU_LOG(ZuLogging::kLogError, u"Unable to create stream from cache file %s.", wsPath.c_str());
    return zuLog.SetResult(E_ACCESSDENIED);
  }
  HRESULT hr = S_OK;
  try {
    std::string sRead(static_cast<size_t>(size.QuadPart), '\0');
    DWORD dwDone = 0;
    size_t offset = 0;
    // ReadFile may return fewer bytes than asked for, so reading continues from offset. An empty
    // file skips the loop and yields empty text with success.
    while (offset < sRead.size()) {
      if (!ReadFile(hFile, sRead.data() + offset, static_cast<DWORD>(sRead.size() - offset), &dwDone, nullptr)) {
        hr = E_ACCESSDENIED;
        break;
      }
      // Zero bytes means the end came before the size reported earlier; without this test the loop
      // would not end. The resize below then cuts the unread tail.
      if (dwDone == 0) break;
      offset += dwDone;
    }
    sRead.resize(offset);
    if (hr == E_ACCESSDENIED) {
      ZU_LOG(ZuLogging::kLogError, u"Unable to read cached object from stream.");
    } else {
      // Read in text mode: CR LF comes back as LF.
      CrLfToLf(sRead);
      sText = std::move(sRead);
      // The entity tag is not stored on disk, so a hit returns none instead of leaving the
      // caller's old one in place.
      wsETag.clear();
    }
  } catch (const std::bad_alloc&) {
    ZU_LOG(ZuLogging::kLogError, u"Unable to allocate memory for stream.");
    hr = E_OUTOFMEMORY;
  } catch (...) {
    // Reported like a read error, so the caller falls back to the device; running out of memory is
    // kept apart and ends the request.
    ZU_LOG(ZuLogging::kLogError, u"Unable to read cached object from stream.");
    hr = E_ACCESSDENIED;
  }
  // The single close for every path out of the block above, exceptions included. It comes before
  // the time lookup, which opens a handle of its own.
  CloseHandle(hFile);
  if (FAILED(hr)) return zuLog.SetResult(hr);
  hr = ObtainFileModificationTime(wsPath, times.Updated);
  times.Expires = times.Updated;
  return zuLog.SetResult(hr);
}

HRESULT CXmlFileCache::ObtainFileModificationTime(const std::u16string& wsPath, SYSTEMTIME& time) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CXmlFileCache::ObtainFileModificationTime");
  HANDLE hFile = CreateFileW(wsPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) {
    ZU_LOG(ZuLogging::kLogError, u"CXmlFileCache::ObtainFileModificationTime: failed to open %s.", wsPath.c_str());
    return zuLog.SetResult(E_FAIL);
  }
  HRESULT hr = S_OK;
  FILETIME ftWrite{};
  // FileTimeToSystemTime gives UTC, matching the GetSystemTime used for fetched documents.
  if (!GetFileTime(hFile, nullptr, nullptr, &ftWrite) || !FileTimeToSystemTime(&ftWrite, &time)) {
    ZU_LOG(ZuLogging::kLogError, u"CXmlFileCache::ObtainFileModificationTime: failed to get file time on %s.",
           wsPath.c_str());
    hr = E_FAIL;
  }
  if (!CloseHandle(hFile))
    ZU_LOG(ZuLogging::kLogError, u"CXmlFileCache::ObtainFileModificationTime: failed to close file handle on %s.",
           wsPath.c_str());
  return zuLog.SetResult(hr);
}

// Sends one GET and fills the text, times and tag only for a 200 with a body. Needs the client
// from Initialize.
HRESULT CXmlFileCache::GetStringFromHttp(const std::u16string& wsUri, std::u16string& wsETag, std::string& sText,
                                         SXmlCacheTimes& times, ZuUtils::IProgress* pProgress, bool bDrain) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CXmlFileCache::GetStringFromHttp");
  if (!m_pHTTPClient) return zuLog.SetResult(E_UNEXPECTED);
  ZuIOStack::CHTTPNavigateParams params;
  params.SetHTTPRequestMethod(ZuIOStack::kHttpGet);
  params.SetURI(wsUri.c_str());
  params.SetFlags(bDrain ? 0 : ZuIOStack::kNavigateNoDrain);
  // The XML runtime takes no larger document: a longer body stops as it arrives.
  params.SetMaxContentLength(static_cast<DWORD>(altova::kMaxDocumentBytes));
  // One header line of at most 260 characters; a tag with a line break would add lines of its own.
  if (!wsETag.empty() && wsETag.find_first_of(u"\r\n") == std::u16string::npos) {
    static const std::u16string kName = u"If-None-Match";
    // Allows tags of up to 242 characters: 13 for the name, 2, 242 and 2 make 259. A longer tag is
    // left out, so the request becomes unconditional and the device sends the whole document.
    if (kName.size() + 2 + wsETag.size() + 2 < 260) params.AddExtraHeader(kName, wsETag);
  }
  const HRESULT hrNavigate = m_pHTTPClient->Navigate(&params, pProgress);
  // Stricter than OpenSession: any result other than S_OK, even a success code, counts as a
  // failure.
  if (hrNavigate != S_OK) {
    switch (hrNavigate) {
      case ZuIOStack::Error_IO_Read_Fail:
        ZU_LOG(ZuLogging::kLogError, u"HTTP Read failed.");
        return zuLog.SetResult(ZU_E_HTTP_READ_FAILED);
      case ZuIOStack::Error_OpenFailed:
        ZU_LOG(ZuLogging::kLogError, u"HTTP Open failed.");
        return zuLog.SetResult(ZU_E_HTTP_OPEN_FAILED);
      // Cancelling here yields E_ABORT, whereas OpenSession reports ZU_E_CANCELLED; callers have
      // to handle both.
      case ZuIOStack::Error_Cancelled:
        ZU_LOG(ZuLogging::kLogError, u"HTTP operation was aborted.");
        return zuLog.SetResult(E_ABORT);
      default:
        ZU_LOG(ZuLogging::kLogError, u"HTTP client layer reported failure 0x%08X on %s.", hrNavigate, wsUri.c_str());
        return zuLog.SetResult(E_FAIL);
    }
  }
  const DWORD dwStatus = m_pHTTPClient->GetStatusCode();
  switch (dwStatus) {
    case 200:
      break;
    case 204:
      ZU_LOG(ZuLogging::kLogError, u"HTTP response header indicates no content.");
      return zuLog.SetResult(ZU_E_HTTP_NO_CONTENT);
    // The answer to a matching If-None-Match. It is returned as a failure code, with no text, so
    // nothing is written to the cache and the caller goes on with the copy it has.
    case 304:
      ZU_LOG(ZuLogging::kLogError, u"HTTP response header indicates resource not modified since last request");
      return zuLog.SetResult(ZU_E_HTTP_NOT_MODIFIED);
    case 400:
      ZU_LOG(ZuLogging::kLogError, u"HTTP response header indicates a bad request, %s", wsUri.c_str());
      return zuLog.SetResult(ZU_E_HTTP_BAD_REQUEST);
    case 401:
      ZU_LOG(ZuLogging::kLogError, u"HTTP response header indicates access denied, %s", wsUri.c_str());
      // Puts the status into the HTTP facility of an HRESULT: 401 is 0x191, giving 0x80190191.
      return zuLog.SetResult(static_cast<HRESULT>(0x80190000u + dwStatus));
    default:
      ZU_LOG(ZuLogging::kLogError, u"Non-OK HTTP status: %ld", dwStatus);
      return zuLog.SetResult(E_FAIL);
  }
  // A 200 without a body is an error, so an empty document is never handed to UpdateCache.
  const DWORD dwLength = m_pHTTPClient->GetContentLength();
  if (dwLength < 1) {
    ZU_LOG(ZuLogging::kLogError, u"No content returned in HTTP response when content expected.");
    return zuLog.SetResult(E_FAIL);
  }
  const unsigned char* pContent = m_pHTTPClient->GetContent();
  if (!pContent) {
    ZU_LOG(ZuLogging::kLogError, u"NULL content pointer from HTTP response.");
    return zuLog.SetResult(E_FAIL);
  }
  try {
    // Copies by length, not up to a NUL, so the text no longer depends on the client's buffer.
    sText.assign(reinterpret_cast<const char*>(pContent), dwLength);
    GetSystemTime(&times.Updated);
    times.Expires = times.Updated;
    LPCWSTR pszETag = m_pHTTPClient->GetHeaderEntry(u"ETag");
    // A response without the header clears the tag, so an outdated one is not sent with the next
    // request.
    wsETag = pszETag ? pszETag : u"";
  } catch (const std::bad_alloc&) {
    // The tag copy can run out of memory after the text was stored; clearing keeps a failed call
    // from returning a body.
    sText.clear();
    ZU_LOG(ZuLogging::kLogError, u"Unable to allocate memory for string.");
    return zuLog.SetResult(E_OUTOFMEMORY);
  }
  return S_OK;
}

// Must run under the cache mutex, which GetStringForUri holds. On failure the previous cache file,
// if there is one, stays as it was.
HRESULT CXmlFileCache::UpdateCache(const std::u16string& wsUri, const std::string& sText) {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CXmlFileCache::UpdateCache");
  const std::u16string wsPath = CacheFilePath(wsUri);
  SecurityAttributes security;
  LPSECURITY_ATTRIBUTES pSecurity = SUCCEEDED(security.hr) ? &security.sa : nullptr;
  // A URI may contain folders, and a purge may have removed them, so the path is rebuilt before
  // each write.
  HRESULT hr = ZuUtils::CPathUtils::CreatePathHierarchy(ZuUtils::CPathUtils::StripFilename(wsPath), pSecurity);
  if (FAILED(hr)) {
    ZU_LOG(ZuLogging::kLogError, u"Unable to create path hierarchy for %s.", wsPath.c_str());
    return zuLog.SetResult(hr);
  }
  // The body goes to a new temporary file beside the cache file (never through a link planted at its name) and is
  // renamed into place, so a reader or a crash never meets a truncated cache file.
  static std::atomic<unsigned> s_counter{0};
  // The process id separates processes and the counter, shared by all objects in this one,
  // separates writes: "a.xml" might become "a.xml.1234-0.tmp".
  WCHAR szSuffix[64] = {};
  _snwprintf(szSuffix, 63, u".%u-%u.tmp", static_cast<unsigned>(getpid()), s_counter.fetch_add(1));
  const std::u16string wsTemp = wsPath + szSuffix;
  HANDLE hFile = CreateFileW(wsTemp.c_str(), GENERIC_READ | GENERIC_WRITE, 0, pSecurity, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) {
    ZU_LOG(ZuLogging::kLogError, u"Failed to create/open file for %s, last error = %ld.", wsPath.c_str(),
           GetLastError());
    return zuLog.SetResult(E_ACCESSDENIED);
  }
  size_t offset = 0;
  while (offset < sText.size()) {
    DWORD dwWritten = 0;
    // At most 1 GiB per call, so the count fits a DWORD: 1.5 GiB goes out as 1 GiB and then 0.5
    // GiB.
    const DWORD dwChunk = static_cast<DWORD>(std::min<size_t>(sText.size() - offset, 1u << 30));
    // A write that succeeds with zero bytes is treated as a failure, as the loop would otherwise
    // never advance.
    if (!WriteFile(hFile, sText.data() + offset, dwChunk, &dwWritten, nullptr) || dwWritten == 0) {
      hr = E_FAIL;
      break;
    }
    offset += dwWritten;
  }
  // The handle is closed in every case, before the rename or delete below. A failed close can mean
  // lost data, so it counts as an error unless an earlier one is already recorded.
  if (!CloseHandle(hFile) && SUCCEEDED(hr)) hr = E_FAIL;
  if (FAILED(hr)) {
    ZU_LOG(ZuLogging::kLogException, u"Caught exception %S while copying streams", "write failed");
    ZuUtils::CFileUtils::DeleteFileW(wsTemp);
    return zuLog.SetResult(hr);
  }
  if (!MoveFileExW(wsTemp.c_str(), wsPath.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    ZU_LOG(ZuLogging::kLogError, u"Unable to create valid stream from %s.", wsPath.c_str());
    ZuUtils::CFileUtils::DeleteFileW(wsTemp);
    return zuLog.SetResult(E_ACCESSDENIED);
  }
  return S_OK;
}

HRESULT CXmlFileCache::PurgeCache() {
  ZU_LOG_FUNCTION(u"ZuDeviceModel::CXmlFileCache::PurgeCache");
  // All four are set only by Initialize, so this also catches a call made before it or after it
  // failed to create the folder.
  if (m_wsKey1.empty() || m_wsKey2.empty() || m_wsCacheRootPath.empty() || !m_hCacheMutex)
    return zuLog.SetResult(ZU_E_CACHE_NOT_INITIALIZED);
  HRESULT hr = AcquireCacheMutex();
  if (FAILED(hr)) return zuLog.SetResult(hr);
  if (!ZuUtils::CFileUtils::DeleteDirectory(m_wsCacheRootPath, false)) {
    ZU_LOG(ZuLogging::kLogError, u"CXmlFileCache::PurgeCache: failed to purge the cache.");
    // Kept in hr instead of returning, so that the mutex is released below.
    hr = E_FAIL;
  }
  ReleaseCacheMutex();
  return zuLog.SetResult(hr);
}

// Removes one document, so that the next request for it that may use the disk goes to the device.
HRESULT CXmlFileCache::PurgeFile(std::u16string wsUri) {
  ZU_LOG_FUNCTION_ARGS(u"ZuDeviceModel::CXmlFileCache::PurgeFile", u"uri = %s", wsUri.c_str());
  if (m_wsKey1.empty() || m_wsKey2.empty() || m_wsCacheRootPath.empty() || !m_hCacheMutex || wsUri.empty())
    return zuLog.SetResult(ZU_E_CACHE_NOT_INITIALIZED);
  // Such a URI is never cached, and its path could name a file outside the cache folder.
  if (!IsCacheableUri(wsUri)) return zuLog.SetResult(E_INVALIDARG);
  HRESULT hr = AcquireCacheMutex();
  if (FAILED(hr)) return zuLog.SetResult(hr);
  const std::u16string wsPath = CacheFilePath(wsUri);
  // A file that is not there counts as success, since the goal is already met.
  if (ZuUtils::CFileUtils::FileExists(wsPath) && !ZuUtils::CFileUtils::DeleteFileW(wsPath)) {
    ZU_LOG(ZuLogging::kLogError, u"CXmlFileCache::PurgeFile: failed to purge the file.");
    hr = E_FAIL;
  }
  ReleaseCacheMutex();
  return zuLog.SetResult(hr);
}

}  // namespace ZuDeviceModel
