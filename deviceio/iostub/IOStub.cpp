/*
 * Answers HTTP requests from files, driven by one state variable, m_ulState. Open makes the stub
 * ready, Write gathers a request until its header and the announced body are in, and the first
 * Read after that picks the answer file, builds the response and hands out the first chunk.
 * Further Reads continue until the response is used up; then they report a timeout, and the next
 * Write starts a new request without another Open. Options set by a test can make these calls
 * fail.
 */
#include "deviceio/iostub/IOStub.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "deviceio/httpclient/HTTPNavigateParams.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/NetUtil.h"
#include "foundation/utils/PathUtils.h"
#include "platform/base/CodePage.h"
#include "platform/file/FileIo.h"
#include "platform/kernel/Handle.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::IOStub);

namespace ZuTest {
namespace {

using ZuIOStack::IOError_Fail;
using ZuIOStack::IOError_Timeout;

constexpr DWORD kRandomThreshold = 500;

// Starting answers, loaded by the constructor. Paths are relative to the test-data folder, and the
// method is part of the key, so GET and PUT of one URI can have different files.
const struct {
  DWORD method;
  const char16_t* uri;
  const char16_t* file;
} kBuiltInAnswers[] = {
    {kStubGet, u"/DevMgmt/DiscoveryTree.xml", u"\\DevMgmt\\DiscoveryTree.xml"},
    {kStubGet, u"/DevMgmt/ConsumableConfigDyn.xml", u"\\DevMgmt\\ConsumableConfigDyn.xml"},
    {kStubGet, u"/DevMgmt/MediaDyn.xml", u"\\DevMgmt\\MediaDyn.xml"},
    {kStubGet, u"/DevMgmt/MediaHandlingDyn.xml", u"\\DevMgmt\\MediaHandlingDyn.xml"},
    {kStubGet, u"/DevMgmt/ProductConfigDyn.xml", u"\\DevMgmt\\ProductConfigDyn.xml"},
    {kStubGet, u"/DevMgmt/ProductStatusDyn.xml", u"\\DevMgmt\\ProductStatusDyn.xml"},
    {kStubGet, u"/DevMgmt/NetAppsCap.xml", u"\\DevMgmt\\NetAppsCap.xml"},
    {kStubGet, u"/DevMgmt/NetAppsDyn.xml", u"\\DevMgmt\\NetAppsDyn.xml"},
    {kStubPut, u"/DevMgmt/NetAppsDyn.xml", u"\\DevMgmt\\Put_Successful_NoContent.txt"},
    {kStubGet, u"/Postline/PostlineConfigDyn.xml", u"\\Postline\\PostlineConfigDyn.xml"},
    {kStubPut, u"/Postline/PostlineConfigDyn.xml", u"\\Postline\\PostlineConfigDyn.xml"},
};

const char kServerLine[] = "Server: Corvo-Embedded/2.1 Dovecast-Stub-MFP/1.0 SN:CN00STUB01 FW:2304.1 (2023-04-18)\r\n";

// The decimal value after "Content-Length: " in a header, 0 without one, unreadable without its line end.
DWORD ContentLength(const std::string& sHeader) {
  const size_t at = sHeader.find("Content-Length: ");
  if (at == std::string::npos) return 0;
  const size_t begin = at + 16;
  const size_t end = sHeader.find("\r\n", begin);
  if (end == std::string::npos) return CIOStub::kUnreadableLength;
  unsigned long long ull = 0;
  for (size_t i = begin; i < end; ++i) {
    if (sHeader[i] < '0' || sHeader[i] > '9') return CIOStub::kUnreadableLength;
    ull = ull * 10 + static_cast<unsigned>(sHeader[i] - '0');
    // Checked after each digit, so ull stays below 2^32 before the next multiplication and cannot
    // overflow. 4294967294 is the largest value accepted; 4294967295 is the marker itself.
    if (ull >= CIOStub::kUnreadableLength) return CIOStub::kUnreadableLength;
  }
  return static_cast<DWORD>(ull);
}

bool ReadWholeFile(const std::u16string& wsPath, std::vector<unsigned char>& out) {
  HANDLE h = CreateFileW(wsPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  // An empty file counts as a failure, and the upper limit keeps the size within the DWORD that
  // ReadFile takes.
  bool ok = GetFileSizeEx(h, &size) && size.QuadPart > 0 && size.QuadPart < 0x7FFFFFFF;
  if (ok) {
    out.resize(static_cast<size_t>(size.QuadPart));
    DWORD ulRead = 0;
    ok = ReadFile(h, out.data(), static_cast<DWORD>(out.size()), &ulRead, nullptr) && ulRead == out.size();
  }
  CloseHandle(h);
  return ok;
}

}  // namespace

CIOStub::CIOStub() : CIOCommon(0, 0, 0) { Initialize(); }

CIOStub::~CIOStub() = default;

void CIOStub::Initialize() {
  // An entry replaces what its URI had, so a repeated call undoes changes to these URIs and leaves
  // others alone.
  for (const auto& a : kBuiltInAnswers) SetUriToFileMapEntry(a.method, a.uri, a.file);
}

ZuIOStack::IDeviceConnection* CIOStub::Clone(bool) {
  AddRef();  // clones share one state
  return this;
}

HRESULT CIOStub::Initialize(LPCWSTR, bool) { return 0; }
HRESULT CIOStub::Initialize(ZuDeviceManager::IDevice*, const std::vector<DWORD>&) { return 0; }

// A forced failure changes nothing, while an address that cannot be split is kept but leaves host
// and port empty, so GetAddress and GetPort return null. Without a port, 80 is used, a default
// that SetAddress does not fill in.
HRESULT CIOStub::Initialize(LPCWSTR pszAddress) {
  if (m_Options.bForceInitializeFail) return IOError_Fail;
  m_wsAddress = pszAddress ? pszAddress : u"";
  if (!ZuUtils::CNetworkUtils::SplitHostAndPort(m_wsAddress, m_wsHost, m_wsPort)) {
    m_wsHost.clear();
    m_wsPort.clear();
    return IOError_Fail;
  }
  if (m_wsPort.empty()) m_wsPort = u"80";
  return 0;
}

void CIOStub::SetAddress(LPCWSTR pszAddress) {
  m_wsAddress = pszAddress ? pszAddress : u"";
  if (!pszAddress || !ZuUtils::CNetworkUtils::SplitHostAndPort(m_wsAddress, m_wsHost, m_wsPort)) {
    m_wsHost.clear();
    m_wsPort.clear();
  }
}

// Queued answers are used up first, in order; after that the fixed result applies again.
bool CIOStub::IsHTTPCapable() {
  if (m_IsHTTPCapableQueue.empty()) return m_Options.bIsHTTPCapableResult;
  const bool b = m_IsHTTPCapableQueue.front();
  m_IsHTTPCapableQueue.pop_front();
  return b;
}

// Scripted in the same way and independent of m_ulState, so a closed stub can still report that it
// is open.
bool CIOStub::IsOpen() {
  if (m_IsOpenQueue.empty()) return m_Options.bIsOpenResult;
  const bool b = m_IsOpenQueue.front();
  m_IsOpenQueue.pop_front();
  return b;
}

// Sends no request: with callbacks enabled it only calls those that are set, and gives them empty
// data.
HRESULT CIOStub::Navigate(ZuIOStack::IHTTPNavigateParams* pParams, ZuIOStack::IHTTPClient*, ZuUtils::IProgress*) {
  if (m_Options.bForceNavigateFail) return IOError_Fail;
  if (m_bNavigateCallbacks && pParams) {
    static const unsigned char kEmpty[1] = {0};
    if (auto pfn = pParams->GetSendStatusCallback()) pfn(kEmpty, 0, nullptr);
    if (auto pfn = pParams->GetReadStatusCallback()) pfn(kEmpty, 0, nullptr);
    if (auto pfn = pParams->GetReadContentCallback()) pfn(nullptr, nullptr);
  }
  return 0;
}

HRESULT CIOStub::Open(ZuUtils::IProgress*) {
  if (m_Options.bForceOpenFail) return IOError_Fail;
  m_ulState = kOpen;
  return 0;
}

HRESULT CIOStub::Close() {
  // The state changes before the result is chosen, so a forced failure still closes the stub.
  m_ulState = kClosed;
  return m_Options.bForceCloseFail ? IOError_Fail : 0;
}

void CIOStub::ForceWriteError(DWORD ulCode) {
  m_Options.bForceWriteFail = true;
  m_Options.ulWriteErrorCode = ulCode;
}

void CIOStub::ForceWriteFail(bool b) {
  m_Options.bForceWriteFail = b;
  // Also drops a code left by ForceWriteError, so a later forced failure reports the general one.
  m_Options.ulWriteErrorCode = static_cast<DWORD>(IOError_Fail);
}

void CIOStub::SetIsOpenResult(bool b) {
  m_Options.bIsOpenResult = b;
  m_IsOpenQueue.clear();
}

void CIOStub::SetIsHTTPCapableResult(bool b) {
  m_Options.bIsHTTPCapableResult = b;
  m_IsHTTPCapableQueue.clear();
}

// Restores the default options except bFileIncludesHeader. Answer maps, folder, address, timeouts
// and the queued IsOpen and IsHTTPCapable results stay, and Open is needed before Write accepts
// data again.
void CIOStub::ResetTestVars() {
  const bool bHeader = m_Options.bFileIncludesHeader;
  m_Options = SStubOptions();
  m_Options.bFileIncludesHeader = bHeader;
  m_SegmentSizes.clear();
  m_ulState = kClosed;
  m_bNavigateCallbacks = false;
}

void CIOStub::SetUriToFileMapEntry(DWORD ulMethod, LPCWSTR pszURI, LPCWSTR pszFile) {
  if (ulMethod > kStubDelete || !pszURI || !pszFile) return;
  m_Answers[ulMethod][pszURI] = {pszFile};
}

// Appends to what the URI already has, a built-in answer included. With A set and B queued,
// requests get A, then B, and B from then on, because LoadResponse keeps the last file.
void CIOStub::QueueUriToFileMapEntry(DWORD ulMethod, LPCWSTR pszURI, LPCWSTR pszFile) {
  if (ulMethod > kStubDelete || !pszURI || !pszFile) return;
  m_Answers[ulMethod][pszURI].push_back(pszFile);
}

void CIOStub::ClearUriToFileMapEntries(DWORD ulMethod) {
  if (ulMethod <= kStubDelete) m_Answers[ulMethod].clear();
}

bool CIOStub::SetResponseFilePath(LPCWSTR pszPath) {
  if (!pszPath) return false;
  m_wsFolder = pszPath;
  return true;
}

const char* CIOStub::GetRequest() { return m_sRequestHeader.c_str(); }

// The buffer has its full size from the start of a request, so a request with a short header and
// no body yields a pointer to zero bytes, not null.
const unsigned char* CIOStub::GetContent() {
  return m_Request.size() > m_ulHeaderLength ? m_Request.data() + m_ulHeaderLength : nullptr;
}

HRESULT CIOStub::StartRequest(const unsigned char* pBuffer, DWORD ulSize, DWORD* pulWritten) {
  m_Request.assign(kRequestBufferSize, 0);
  m_ulReceived = m_ulHeaderLength = m_ulContentLength = 0;
  m_sRequestHeader.clear();
  // Stays here if the piece is too large or has no blank line: Write then takes nothing more and
  // Read fails until Open is called again.
  m_ulState = kHeaderReceived;
  if (ulSize > kRequestBufferSize) return 0;  // not stored: nothing written
  std::memcpy(m_Request.data(), pBuffer, ulSize);
  m_ulReceived = ulSize;
  *pulWritten = ulSize;
  const std::string sReceived(reinterpret_cast<const char*>(pBuffer), ulSize);
  const size_t end = sReceived.find("\r\n\r\n");
  if (end == std::string::npos) return 0;  // the whole header must come in the first piece
  m_ulHeaderLength = static_cast<DWORD>(end + 4);
  m_sRequestHeader = sReceived.substr(0, m_ulHeaderLength);
  m_ulContentLength = ContentLength(m_sRequestHeader);
  // With a 100-byte header, Content-Length 10 and a first piece of 104 bytes, 4 body bytes are in
  // and kReceivingBody follows; 6 more complete the request. With an unreadable length no number
  // of bytes completes it.
  const DWORD ulBody = m_ulReceived - m_ulHeaderLength;
  if (m_ulContentLength == 0 || (m_ulContentLength != kUnreadableLength && ulBody >= m_ulContentLength))
    m_ulState = kRequestComplete;
  else
    m_ulState = kReceivingBody;
  return 0;
}

HRESULT CIOStub::Write(const unsigned char* pBuffer, DWORD ulSize, DWORD* pulBytesWritten, ZuUtils::IProgress*) {
  if (!pulBytesWritten) return IOError_Fail;
  *pulBytesWritten = 0;
  if (m_Options.bForceWriteFail) {
    m_ulState = kDone;
    return static_cast<HRESULT>(m_Options.ulWriteErrorCode);
  }
  if (!pBuffer) return IOError_Fail;
  if (m_ulState == kOpen || m_ulState == kDone) return StartRequest(pBuffer, ulSize, pulBytesWritten);
  if (m_ulState != kReceivingBody) return 0;
  // m_ulReceived is at most kRequestBufferSize, so the subtraction cannot wrap, as adding ulSize
  // could. A piece that does not fit is left out whole: the result is success with zero written.
  if (ulSize > kRequestBufferSize - m_ulReceived) return 0;
  std::memcpy(m_Request.data() + m_ulReceived, pBuffer, ulSize);
  m_ulReceived += ulSize;
  *pulBytesWritten = ulSize;
  if (m_ulContentLength != kUnreadableLength && m_ulReceived - m_ulHeaderLength >= m_ulContentLength)
    m_ulState = kRequestComplete;
  return 0;
}

HRESULT CIOStub::ParseRequestLine() {
  const size_t space = m_sRequestHeader.find(' ');
  if (space == std::string::npos) return IOError_Fail;
  const std::string sMethod = m_sRequestHeader.substr(0, space);
  // The order must match the kStub method values, because the index found becomes m_ulMethod and
  // selects the answer map.
  const char* kMethods[] = {"GET", "PUT", "POST", "DELETE"};
  const auto it = std::find_if(std::begin(kMethods), std::end(kMethods), [&](const char* m) { return sMethod == m; });
  if (it == std::end(kMethods)) return IOError_Fail;
  m_ulMethod = static_cast<DWORD>(it - std::begin(kMethods));
  const size_t next = m_sRequestHeader.find(' ', space + 1);
  if (next == std::string::npos) return IOError_Fail;
  std::string sURI = m_sRequestHeader.substr(space + 1, next - space - 1);
  // The query is dropped before the lookup: "/DevMgmt/MediaDyn.xml?a=1" finds the entry for
  // "/DevMgmt/MediaDyn.xml". Without a '?', npos keeps the whole string.
  sURI = sURI.substr(0, sURI.find('?'));
  m_wsURI = zu::Cp1252ToUtf16(sURI);
  return 0;
}

HRESULT CIOStub::LoadResponse() {
  ZU_LOG_FUNCTION(u"ZuTest::CIOStub::LoadResponse");
  std::u16string wsFile;
  AnswerMap& answers = m_Answers[m_ulMethod];
  auto it = answers.find(m_wsURI);
  if (it != answers.end() && !it->second.empty()) {
    wsFile = it->second.front();
    // The last file stays for repeated requests. A queued answer is used up here even if loading
    // it fails below.
    if (it->second.size() > 1) it->second.pop_front();
  } else {
    // A URI without an entry is itself taken as the path below the folder.
    wsFile = ZuUtils::CPathUtils::NormalizeSlashes(m_wsURI);
  }
  // The answers come from the test-data folder only.
  if ((u"\\" + wsFile + u"\\").find(u"\\..\\") != std::u16string::npos) {
    // The backslashes added for the search let one pattern match ".." as the first, a middle or
    // the last part, while a name such as "a..b" passes.
    ZU_LOG(ZuLogging::kLogError, u"a request outside the test-data folder: %s", wsFile.c_str());
    return zuLog.SetResult(IOError_Fail);
  }
  const std::u16string wsPath = ZuUtils::CPathUtils::CombinePath(m_wsFolder, wsFile, false);
  ZU_LOG(ZuLogging::kLogInfo, u"Attempting to open file : %s", wsPath.c_str());
  std::vector<unsigned char> file;
  if (!ReadWholeFile(wsPath, file)) {
    ZU_LOG(ZuLogging::kLogError, u"Error loading file, GetLastError() = 0x%x", GetLastError());
    return zuLog.SetResult(IOError_Fail);
  }
  // A file that brings its own header is sent unchanged. The size test keeps memcmp within a short
  // file.
  if (m_Options.bFileIncludesHeader || (file.size() >= 5 && std::memcmp(file.data(), "HTTP/", 5) == 0)) {
    m_Response = std::move(file);
    return 0;
  }
  const std::string sHeader = std::string("HTTP/1.1 200 OK\r\nCache-Control: must-revalidate, max-age=0\r\n"
                                          "Pragma: no-cache\r\n") +
                              kServerLine + "Content-Type: text/xml\r\nContent-Length: " + std::to_string(file.size()) +
                              "\r\n\r\n";
  m_Response.assign(sHeader.begin(), sHeader.end());
  m_Response.insert(m_Response.end(), file.begin(), file.end());
  return 0;
}

DWORD CIOStub::NextChunkSize(DWORD ulSize) {
  const DWORD ulLeft = static_cast<DWORD>(m_Response.size()) - m_ulSent;
  if (!m_Options.bSegmentedResponse) return std::min(ulSize, ulLeft);
  if (!m_SegmentSizes.empty()) {
    const DWORD ul = m_SegmentSizes.front();
    m_SegmentSizes.pop_front();
    return std::min(ul, ulLeft);
  }
  if (ulLeft == 0) return 0;
  if (ulLeft < kRandomThreshold) return ulLeft;
  if (ulSize < kRandomThreshold) return ulSize;
  // Both sizes are at least 500 here, so m is at least 499 and the modulo is valid. With 600 bytes
  // left and 4096 asked for, m is 599 and the chunk 1 to 599 bytes, so at least one more Read is
  // needed.
  const DWORD m = ulSize >= ulLeft ? ulLeft - 1 : ulSize - 1;
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  return 1 + static_cast<DWORD>(std::rand()) % m;
}

HRESULT CIOStub::Read(unsigned char* pBuffer, DWORD ulSize, DWORD* pulBytesRead, ZuUtils::IProgress*) {
  ZU_LOG_FUNCTION(u"ZuTest::CIOStub::Read");
  if (!pulBytesRead) return zuLog.SetResult(IOError_Fail);
  *pulBytesRead = 0;
  if (m_Options.bForceReadFail) {
    m_ulState = kDone;
    return zuLog.SetResult(IOError_Fail);
  }
  // The answer is chosen at the first Read, not by Write, so answers changed in between still
  // count.
  if (m_ulState == kRequestComplete) {
    m_Response.clear();
    m_ulSent = 0;
    if (FAILED(ParseRequestLine()) || FAILED(LoadResponse())) {
      m_ulState = kDone;
      return zuLog.SetResult(IOError_Fail);
    }
    m_ulState = kSending;
  }
  // An unsegmented response of 300 bytes read in pieces of 128 comes as 128, 128 and 44; the Read
  // after that lands here.
  if (m_ulState == kDone) {
    ZU_LOG(ZuLogging::kLogInfo, u"Read entered with state_waiting_close");
    return zuLog.SetResult(IOError_Timeout);
  }
  if (m_ulState != kSending || !pBuffer) return zuLog.SetResult(IOError_Fail);
  DWORD ulChunk = NextChunkSize(ulSize);
  if (ulChunk > ulSize) {
    ZU_LOG(ZuLogging::kLogError, u"a chunk of %u bytes cut to the reader's %u", ulChunk, ulSize);
    // The bytes cut off are not lost: m_ulSent advances by the reduced size, so the next Read
    // continues with them.
    ulChunk = ulSize;
  }
  std::memcpy(pBuffer, m_Response.data() + m_ulSent, ulChunk);
  m_ulSent += ulChunk;
  *pulBytesRead = ulChunk;
  if (m_ulSent >= m_Response.size()) m_ulState = kDone;
  return 0;
}

}  // namespace ZuTest
