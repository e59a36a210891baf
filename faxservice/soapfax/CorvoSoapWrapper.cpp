/*
 * Sends a fax to a device as a SOAP job, with the gSOAP runtime's transport replaced so that its
 * bytes travel over the client's own network or USB connection. The address, connection type and
 * fax number are set first; then BeginJob starts the job, DownloadPage sends each page, and EndJob
 * or CancelJob finishes it. BeginJob creates the runtime context if needed and stores the job id
 * in a header the later requests carry. The transport and page callbacks are free functions that
 * find their object through soap->user. Page files are read by these callbacks while the request
 * is being sent.
 */
#include "faxservice/soapfax/CorvoSoapWrapper.h"

#include <cstring>
#include <new>
#include <vector>

#include "deviceio/httpclient/HTTPClient.h"
#include "deviceio/iofactory/IOFactory.h"
#include "deviceio/ionetworkproxy/IONetworkProxyCom.h"
#include "deviceio/iousb/IOUSB.h"
#include "devicemanager/discoverylibproxy/DiscoveryLib.h"
#include "foundation/logging/Logging.h"
#include "foundation/utils/NetUtil.h"
#include "platform/base/Utf.h"
#include "platform/file/FileIo.h"
#include "platform/kernel/Handle.h"
#include "platform/rpc/Rpc.h"
#include "soapH.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::FaxSoapLib);

namespace ZuFaxSoap {
namespace {

constexpr char kScheme[] = "http://";
constexpr char kPageMediaType[] = "image/g4fax";
// A new ticket starts with this id, so its jobId is a valid string even before a UUID has been
// made.
constexpr char kNoJobId[] = "00000000-0000-0000-0000-000000000000";
// Compared with the whole fault string in BeginJob to tell a busy device from every other failure.
constexpr char kDeviceBusy[] = "Device busy";

// The cast is unchecked: user must point to a CCorvoSoapWrapper or be null.
CCorvoSoapWrapper* Client(struct soap* soap) { return soap ? static_cast<CCorvoSoapWrapper*>(soap->user) : nullptr; }

// Allocated with new[] outside the runtime's memory, so soap_end does not free it; the owner has
// to use delete[].
char* CopyText(const std::string& text) {
  char* p = new char[text.size() + 1];
  std::memcpy(p, text.c_str(), text.size() + 1);
  return p;
}

void SetText(char*& field, const std::string& text) {
  delete[] field;
  field = CopyText(text);
}

}  // namespace

// The runtime's transport, over the client's device connection; the connection stands for the socket (0).
SOAP_SOCKET IO_fopen(struct soap* soap, const char* /*endpoint*/, const char* host, int port) {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"IO_fopen");
  CCorvoSoapWrapper* pClient = Client(soap);
  ZuIOStack::IDeviceConnection* pConn = pClient ? pClient->GetDeviceConnection() : nullptr;
  if (!pConn) return SOAP_INVALID_SOCKET;
  // Off the network the runtime's host and port do not matter: the connection is initialised with
  // the client's address, and one that is already open is used as it is.
  if (pConn->GetConnectionType() != ZuIOStack::kConnectionTypeNetwork) {
    if (!pConn->IsOpen()) {
      if (FAILED(pConn->Initialize(reinterpret_cast<LPCWSTR>(pClient->GetAddress().c_str())))) return SOAP_INVALID_SOCKET;
      if (FAILED(pConn->Open(nullptr))) return SOAP_INVALID_SOCKET;
    }
    return 0;
  }
  const std::u16string wsHost = zu::ToUtf16(host ? host : "");
  const std::u16string wsPort = zu::ToUtf16(std::to_string(port));
  LPCWSTR pszAddress = pConn->GetAddress();
  LPCWSTR pszPort = pConn->GetPort();
  const std::u16string wsPresent = pszAddress ? reinterpret_cast<const char16_t*>(pszAddress) : u"";
  const std::u16string wsPresentPort = pszPort ? reinterpret_cast<const char16_t*>(pszPort) : u"";
  // The connection is closed and pointed at the new target when the runtime's host or port differs
  // from its own, as after SetIp with another address. A connection whose present address is IPv6
  // keeps its target.
  if ((wsPresent != wsHost || wsPresentPort != wsPort) && !ZuUtils::CNetworkUtils::IsIPv6Address(wsPresent)) {
    if (pConn->IsOpen()) pConn->Close();
    const std::u16string wsTarget = wsHost + u":" + wsPort;
    if (FAILED(pConn->Initialize(reinterpret_cast<LPCWSTR>(wsTarget.c_str())))) return SOAP_INVALID_SOCKET;
    return SUCCEEDED(pConn->Open(nullptr)) ? 0 : SOAP_INVALID_SOCKET;
  }
  if (pConn->IsOpen()) return 0;
  return SUCCEEDED(pConn->Open(nullptr)) ? 0 : SOAP_INVALID_SOCKET;
}

// Returns 0 only when the whole buffer has been written; the runtime does not resend a remainder.
int IO_fsend(struct soap* soap, const char* pData, size_t cb) {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"IO_fsend");
  CCorvoSoapWrapper* pClient = Client(soap);
  ZuIOStack::IDeviceConnection* pConn = pClient ? pClient->GetDeviceConnection(false) : nullptr;
  if (!pConn) return -1;
  // The client is told before the first byte goes out, so it is ready before an answer can arrive.
  pClient->ExpectAnswer();
  while (cb > 0) {
    // Keeps the length within a DWORD where size_t is wider: a buffer of 3 GiB takes at least
    // three writes of up to 1 GiB.
    const DWORD chunk = cb > 0x40000000u ? 0x40000000u : static_cast<DWORD>(cb);
    DWORD written = 0;
    // A write that succeeds with no bytes counts as a failure, since the loop would otherwise
    // never end.
    if (FAILED(pConn->Write(reinterpret_cast<const unsigned char*>(pData), chunk, &written, nullptr)) || written == 0)
      return -1;
    pData += written;
    cb -= written;
  }
  return 0;
}

size_t IO_frecv(struct soap* soap, char* pBuffer, size_t cb) {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"IO_frecv");
  CCorvoSoapWrapper* pClient = Client(soap);
  ZuIOStack::IDeviceConnection* pConn = pClient ? pClient->GetDeviceConnection(false) : nullptr;
  // To the runtime 0 means that no more data comes, so every failure in this function is reported
  // that way.
  if (!pConn || cb == 0) return 0;
  // Limits the temporary buffer to 1 MiB a call; a short count is allowed, and the runtime calls
  // again for more.
  const DWORD want = cb > 0x100000u ? 0x100000u : static_cast<DWORD>(cb);
  // Bytes are read aside first, so that none the client refuses reach the runtime's buffer.
  std::vector<unsigned char> temp(want);
  DWORD got = 0;
  if (FAILED(pConn->Read(temp.data(), want, &got, nullptr))) return 0;
  // The reported count is held to the size of temp, because the check and the copy below both rely
  // on it.
  if (got > want) got = want;
  if (!pClient->TakeAnswerBytes(reinterpret_cast<const char*>(temp.data()), got)) return 0;
  std::memcpy(pBuffer, temp.data(), got);
  return got;
}

// The runtime also closes before it connects and keeps the answer as the call's error: nothing open is no
// failure.
int IO_fclose(struct soap* soap) {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"IO_fclose");
  CCorvoSoapWrapper* pClient = Client(soap);
  ZuIOStack::IDeviceConnection* pConn = pClient ? pClient->GetDeviceConnection(false) : nullptr;
  if (!pConn) return 0;
  if (!pConn->IsOpen()) {
    // A connection the device has closed still holds its socket until it is closed here.
    pConn->Close();
    return 0;
  }
  return SUCCEEDED(pConn->Close()) ? 0 : -1;
}

// Looks only at the connection's open state: nothing is sent to the device and a closed connection
// is not reopened.
int IO_fpoll(struct soap* soap) {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"IO_fpoll");
  CCorvoSoapWrapper* pClient = Client(soap);
  ZuIOStack::IDeviceConnection* pConn = pClient ? pClient->GetDeviceConnection(false) : nullptr;
  return pConn && pConn->IsOpen() ? 0 : -1;
}

namespace {

// The runtime's socket value 0 is the device connection, never a descriptor of this process.
int NoSocketClose(struct soap*, SOAP_SOCKET) { return SOAP_OK; }
int NoSocketShutdown(struct soap*, SOAP_SOCKET, int) { return SOAP_OK; }

// The returned pointer only gives the runtime a handle. The read and close callbacks ignore theirs
// and ask the client for the current page again.
void* OpenPageCallback(struct soap* soap, void*, const char*, const char*, const char*) {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"openPageCallback");
  CCorvoSoapWrapper* pClient = Client(soap);
  return pClient ? pClient->GetFileStream() : nullptr;
}

// Fills the buffer as far as the file allows, since one ReadFile may return less than was asked. A
// request for 150000 bytes is read as 65536, 65536 and 18928; a count below cb means the end of
// the file or a failed read.
size_t ReadPageCallback(struct soap* soap, void*, char* pBuffer, size_t cb) {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"readPageCallback");
  CCorvoSoapWrapper* pClient = Client(soap);
  FaxPageStream* pPage = pClient ? pClient->GetFileStream() : nullptr;
  if (!pPage || pPage->hFile == INVALID_HANDLE_VALUE) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"faxPage is NULL");
    return 0;
  }
  if (pPage->bFailed) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"faxPage is bad (1)");
    return 0;
  }
  size_t total = 0;
  while (total < cb) {
    const DWORD want = cb - total > 0x10000u ? 0x10000u : static_cast<DWORD>(cb - total);
    DWORD got = 0;
    if (!ReadFile(pPage->hFile, pBuffer + total, want, &got, nullptr)) {
      // The failure sticks to the page: bytes read earlier in this call are still returned, and
      // every later call gives 0.
      pPage->bFailed = true;
      ZU_LOG_MODULE(ZuLogging::kLogError, u"faxPage is bad (2)");
      break;
    }
    if (got == 0) break;
    total += got;
  }
  return total;
}

void ClosePageCallback(struct soap* soap, void*) {
  ZU_LOG_MODULE(ZuLogging::kLogInfo, u"closePageCallback");
  CCorvoSoapWrapper* pClient = Client(soap);
  if (!pClient) return;
  if (FaxPageStream* pPage = pClient->GetFileStream()) {
    if (pPage->hFile != INVALID_HANDLE_VALUE) {
      SetFilePointer(pPage->hFile, 0, nullptr, FILE_BEGIN);
      if (!CloseHandle(pPage->hFile)) pPage->bFailed = true;
      // Marks the handle as closed, so that ClosePage and the destructor do not close it a second
      // time.
      pPage->hFile = INVALID_HANDLE_VALUE;
    }
  }
  pClient->PageAttachmentClosed();
}

}  // namespace

bool CCorvoSoapWrapper::TakeAnswerBytes(const char* pBytes, size_t cb) {
  // Remembers whether a refusal was already there, so that its reason is logged once and not again
  // for each further read.
  const bool bRefusedBefore = !m_Intake.Refusal().empty();
  if (m_Intake.Take(pBytes, cb)) return true;
  if (!bRefusedBefore) ZU_LOG_MODULE(ZuLogging::kLogError, u"%S", m_Intake.Refusal().c_str());
  return false;
}

// The header belongs to this object and outlives any one runtime context; its job id starts as
// null.
CCorvoSoapWrapper::CCorvoSoapWrapper() { m_pHeader = new SOAP_ENV__Header{}; }

CCorvoSoapWrapper::~CCorvoSoapWrapper() {
  // The runtime goes first, because its transport callbacks reach the connections released below
  // and DeInitSoap still needs m_pHeader.
  DeInitSoap();
  if (m_pHttpClient) m_pHttpClient->Dispose();
  if (m_pNetworkConnection) m_pNetworkConnection->Dispose();
  if (m_pUsbConnection) m_pUsbConnection->Dispose();
  for (auto& entry : m_PageStreams)
    if (entry.second.hFile != INVALID_HANDLE_VALUE) CloseHandle(entry.second.hFile);
  delete[] m_pHeader->jobId;
  delete m_pHeader;
}

// Changes only the stored address and endpoint. A network connection that already exists is moved
// by IO_fopen at the next request, unless its present address is IPv6.
void CCorvoSoapWrapper::SetIp(const std::u16string& wsAddress) {
  ZU_LOG_FUNCTION(u"ZuFaxSoap::CCorvoSoapWrapper::SetIp");
  ZU_LOG(ZuLogging::kLogInfo, u"Ip=%s", wsAddress.c_str());
  m_wsAddress = wsAddress;
  // An address read with the port of the device's REST endpoint ("host:port", "[v6]:port") names the host; the
  // SOAP service has a port of its own, never glued after another.
  std::u16string wsHost, wsPort;
  if (!ZuUtils::CNetworkUtils::SplitHostAndPort(wsAddress, wsHost, wsPort)) wsHost = wsAddress;
  const bool bIPv6 = ZuUtils::CNetworkUtils::IsIPv6Address(wsHost);
  m_sEndpoint = kScheme;
  // An IPv6 address needs brackets in a URL, or its own colons could not be told from the one
  // before the port.
  if (bIPv6) m_sEndpoint += '[';
  for (char16_t c : wsHost) m_sEndpoint += static_cast<char>(c);
  if (bIPv6) m_sEndpoint += ']';
  m_sEndpoint += ":" + std::to_string(kSoapFaxPort);
}

void CCorvoSoapWrapper::SetHttpClient(ZuIOStack::IHTTPClient* pClient, int nConnectionType) {
  ZU_LOG_FUNCTION(u"ZuFaxSoap::CCorvoSoapWrapper::SetHttpClient");
  // The new reference is taken before the old one is released, so passing the client already held
  // does not destroy it.
  if (pClient) pClient->AddRef();
  if (m_pHttpClient) m_pHttpClient->Dispose();
  m_pHttpClient = pClient;
  m_nConnectionType = nConnectionType;
  // Replaces time-outs set earlier, so other values for USB have to be set after this call.
  if (nConnectionType == kSoapConnectionUsb) {
    SetReadTimeOut(kUsbTimeoutSeconds);
    SetWaitTimeOut(kUsbTimeoutSeconds);
    SetWriteTimeOut(kUsbTimeoutSeconds);
  }
}

// Only stored, like the other two time-outs: InitSoap copies them into the runtime and a USB
// connection gets them when it is created. A later change does not reach a context or connection
// that already exists.
void CCorvoSoapWrapper::SetReadTimeOut(int nSeconds) {
  ZU_LOG_FUNCTION(u"ZuFaxSoap::CCorvoSoapWrapper::SetReadTimeOut");
  m_nRecvTimeout = nSeconds;
}

void CCorvoSoapWrapper::SetWaitTimeOut(int nSeconds) {
  ZU_LOG_FUNCTION(u"ZuFaxSoap::CCorvoSoapWrapper::SetWaitTimeOut");
  m_nConnectTimeout = nSeconds;
}

void CCorvoSoapWrapper::SetWriteTimeOut(int nSeconds) {
  ZU_LOG_FUNCTION(u"ZuFaxSoap::CCorvoSoapWrapper::SetWriteTimeOut");
  m_nSendTimeout = nSeconds;
}

void CCorvoSoapWrapper::SetFaxNumber(const std::u16string& wsNumber) {
  ZU_LOG_FUNCTION(u"ZuFaxSoap::CCorvoSoapWrapper::SetFaxNumber");
  m_wsFaxNumber = wsNumber;
}

void CCorvoSoapWrapper::SetFaxResolution(DWORD dwResolution) {
  ZU_LOG_FUNCTION(u"ZuFaxSoap::CCorvoSoapWrapper::SetFaxResolution");
  m_dwResolution = dwResolution;
}

HRESULT CCorvoSoapWrapper::InitSoap() {
  ZU_LOG_FUNCTION(u"ZuFaxSoap::CCorvoSoapWrapper::InitSoap");
  // A second call drops the old context and with it the ticket, so a job in progress cannot be
  // continued afterwards.
  if (m_pSoap) DeInitSoap();
  m_pSoap = soap_new();
  if (!m_pSoap) return zuLog.SetResult(ZU_E_SOAP_CONTEXT);
  m_pSoap->mode = m_pSoap->imode = m_pSoap->omode = 0;
  soap_set_omode(m_pSoap, SOAP_XML_CANONICAL);
  // Responses are taken by their local name, whatever prefix or namespace the device gives them.
  soap_set_imode(m_pSoap, SOAP_XML_IGNORENS);
  m_pSoap->recv_timeout = m_nRecvTimeout;
  m_pSoap->send_timeout = m_nSendTimeout;
  m_pSoap->connect_timeout = m_nConnectTimeout;
  if (soap_set_namespaces(m_pSoap, namespaces) != SOAP_OK) {
    soap_free(m_pSoap);
    m_pSoap = nullptr;
    return zuLog.SetResult(ZU_E_SOAP_CONTEXT);
  }
  m_pSoap->fopen = IO_fopen;
  m_pSoap->fsend = IO_fsend;
  m_pSoap->frecv = IO_frecv;
  m_pSoap->fclose = IO_fclose;
  m_pSoap->fpoll = IO_fpoll;
  m_pSoap->fclosesocket = NoSocketClose;
  m_pSoap->fshutdownsocket = NoSocketShutdown;
  // The callbacks have no other way to reach this object; without it IO_fopen returns an invalid
  // socket.
  m_pSoap->user = this;
  return S_OK;
}

void CCorvoSoapWrapper::DeInitSoap() {
  ZU_LOG_FUNCTION(u"ZuFaxSoap::CCorvoSoapWrapper::DeInitSoap");
  if (m_pSoap) {
    // The header was made with new by this object, so it is detached before the runtime cleans up
    // its own data.
    m_pSoap->header = nullptr;
    // The order matters: soap_destroy deletes the managed C++ objects, soap_end the remaining
    // data, and soap_done resets the context before soap_free releases it.
    soap_destroy(m_pSoap);
    soap_end(m_pSoap);
    soap_done(m_pSoap);
    soap_free(m_pSoap);
    m_pSoap = nullptr;
  }
  FreeTicket();
  // Runs even without a context. The header object itself stays for the next job; only its id is
  // dropped.
  delete[] m_pHeader->jobId;
  m_pHeader->jobId = nullptr;
}

void CCorvoSoapWrapper::FreeTicket() {
  if (!m_pTicket) return;
  delete[] m_pTicket->jobId;
  delete[] m_pTicket->dialPrefix;
  delete[] m_pTicket->phoneNumber;
  delete m_pTicket;
  m_pTicket = nullptr;
}

HRESULT CCorvoSoapWrapper::CreateJobUID() {
  ZU_LOG_FUNCTION(u"ZuFaxSoap::CCorvoSoapWrapper::CreateJobUID");
  if (!m_pTicket) return zuLog.SetResult(ZU_E_SOAP_NO_TICKET);
  UUID uuid{};
  // A UUID that is unique only on this machine is accepted too.
  if (UuidCreate(&uuid) != RPC_S_UUID_NO_ADDRESS) {
    RPC_CSTR pText = nullptr;
    if (UuidToStringA(&uuid, &pText) == RPC_S_OK && pText) {
      // Copied because the RPC string has to go back through RpcStringFreeA, while the ticket's
      // strings are freed with delete[].
      SetText(m_pTicket->jobId, reinterpret_cast<const char*>(pText));
      RpcStringFreeA(&pText);
    }
  }
  return S_OK;
}

// Needs an existing ticket. The number is checked before anything is changed, so a refusal leaves
// the ticket as it was.
HRESULT CCorvoSoapWrapper::PopulateTicket() {
  ZU_LOG_FUNCTION(u"ZuFaxSoap::CCorvoSoapWrapper::PopulateTicket");
  if (m_wsFaxNumber.empty()) return zuLog.SetResult(ZU_E_SOAP_NO_NUMBER);
  SetText(m_pTicket->phoneNumber, zu::ToUtf8(m_wsFaxNumber));
  m_pTicket->resolution = static_cast<Fax__Resolution>(m_dwResolution);
  m_pTicket->delay = m_dwDelay;
  SetText(m_pTicket->dialPrefix, zu::ToUtf8(m_wsDialPrefix));
  // Asks for a new id each time, because the ticket is reused from one job to the next.
  CreateJobUID();
  m_pTicket->speedDial = m_dwSpeedDial;
  return S_OK;
}

HRESULT CCorvoSoapWrapper::BeginJob() {
  ZU_LOG_FUNCTION(u"ZuFaxSoap::CCorvoSoapWrapper::BeginJob");
  if (!m_pSoap && FAILED(InitSoap())) return zuLog.SetResult(ZU_E_SOAP_CONTEXT);
  // Made once and kept until DeInitSoap. Its three strings are allocated at once so that none of
  // them is null.
  if (!m_pTicket) {
    m_pTicket = new Fax__Ticket{};
    m_pTicket->jobId = CopyText(kNoJobId);
    m_pTicket->dialPrefix = CopyText("");
    m_pTicket->phoneNumber = CopyText("");
  }
  HRESULT hr = PopulateTicket();
  if (FAILED(hr)) return zuLog.SetResult(hr);
  m_pSoap->user = this;
  // No job is open on the device yet, so this request goes out without the job header.
  m_pSoap->header = nullptr;
  BeginJobResponse response;
  if (soap_call_Fax__BeginJob(m_pSoap, m_sEndpoint.c_str(), "", m_pTicket, &response) != SOAP_OK) {
    // Only a SOAP fault has a text to compare. A transport error leaves this null and ends as
    // ZU_E_SOAP_BEGIN_FAILED.
    const char* pszFault = m_pSoap->error == SOAP_FAULT || m_pSoap->fault ? soap_fault_string(m_pSoap) : nullptr;
    ZU_LOG(ZuLogging::kLogError, u"BeginJob failed: %d", m_pSoap->error);
    m_pSoap->header = nullptr;
    return zuLog.SetResult(pszFault && std::strcmp(pszFault, kDeviceBusy) == 0 ? ZU_E_SOAP_DEVICE_BUSY
                                                                               : ZU_E_SOAP_BEGIN_FAILED);
  }
  // The header gets its own copy, as header and ticket each free their string.
  SetText(m_pHeader->jobId, m_pTicket->jobId ? m_pTicket->jobId : "");
  m_pSoap->header = m_pHeader;
  return S_OK;
}

// Pages are stored under the page counter but looked up by the number of completed attachments:
// with two completed, entry 2 is returned. The two counts therefore have to agree while a page is
// sent. The pointer is valid until ClosePage erases the entry.
FaxPageStream* CCorvoSoapWrapper::GetFileStream() {
  auto it = m_PageStreams.find(m_dwCompletedAttachments);
  return it == m_PageStreams.end() ? nullptr : &it->second;
}

// Prepares the next request to carry one page. cbSize has to be the exact file size, because a
// DIME record states its length ahead of the data.
HRESULT CCorvoSoapWrapper::SetDimeAttachment(size_t cbSize) {
  ZU_LOG_FUNCTION(u"ZuFaxSoap::CCorvoSoapWrapper::SetDimeAttachment");
  if (!m_pSoap || !m_pTicket) return zuLog.SetResult(ZU_E_SOAP_ATTACHMENT_STATE);
  // With these callbacks in place the runtime pulls the page piece by piece, and the file is not
  // loaded into memory as a whole.
  m_pSoap->fdimereadopen = OpenPageCallback;
  m_pSoap->fdimeread = ReadPageCallback;
  m_pSoap->fdimereadclose = ClosePageCallback;
  soap_set_omode(m_pSoap, SOAP_ENC_DIME);
  soap_set_dime(m_pSoap);
  // The handle is not used by the callbacks, but the runtime wants one.
  if (soap_set_dime_attachment(m_pSoap, reinterpret_cast<const char*>(this), cbSize, kPageMediaType, nullptr, 0,
                               nullptr) != SOAP_OK)
    return zuLog.SetResult(ZU_E_SOAP_ATTACHMENT);
  return S_OK;
}

// DIME mode goes with the attachment: the job's later requests are plain SOAP.
void CCorvoSoapWrapper::ClearAttachment() {
  ZU_LOG_FUNCTION(u"ZuFaxSoap::CCorvoSoapWrapper::ClearAttachment");
  if (!m_pSoap) return;
  m_pSoap->fdimereadopen = nullptr;
  m_pSoap->fdimeread = nullptr;
  m_pSoap->fdimereadclose = nullptr;
  soap_clr_dime(m_pSoap);
  soap_clr_omode(m_pSoap, SOAP_ENC_DIME);
}

// Does nothing for an unknown page, and skips the handle when the close callback has already
// closed it.
void CCorvoSoapWrapper::ClosePage(DWORD dwPage) {
  auto it = m_PageStreams.find(dwPage);
  if (it == m_PageStreams.end()) return;
  if (it->second.hFile != INVALID_HANDLE_VALUE) CloseHandle(it->second.hFile);
  m_PageStreams.erase(it);
}

// Any failure from opening the file onwards cancels the whole job on the device, so the caller
// gets ZU_E_SOAP_PAGE_FAILED and need not cancel again. The result of that cancel is not reported.
HRESULT CCorvoSoapWrapper::DownloadPage(const std::u16string& wsPagePath, DWORD dwHeight) {
  ZU_LOG_FUNCTION(u"ZuFaxSoap::CCorvoSoapWrapper::DownloadPage");
  if (!m_pSoap || !m_pTicket) return zuLog.SetResult(ZU_E_SOAP_NO_JOB);
  // Sharing for reading only keeps others from opening the file to write, so the size taken below
  // holds while the page is sent.
  HANDLE hFile = CreateFileW(reinterpret_cast<LPCWSTR>(wsPagePath.c_str()), GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  LARGE_INTEGER size{};
  if (hFile == INVALID_HANDLE_VALUE || !GetFileSizeEx(hFile, &size) || size.QuadPart < 0) {
    ZU_LOG(ZuLogging::kLogError, u"page file %s cannot be read", wsPagePath.c_str());
    if (hFile != INVALID_HANDLE_VALUE) CloseHandle(hFile);
    CancelJob();
    return zuLog.SetResult(ZU_E_SOAP_PAGE_FAILED);
  }
  const DWORD dwPage = m_dwPageCounter;
  // The entry has to be in the map before the request starts, because the callbacks look the page
  // up there.
  m_PageStreams[dwPage] = FaxPageStream{hFile, false};
  ++m_dwPageCounter;
  if (FAILED(SetDimeAttachment(static_cast<size_t>(size.QuadPart)))) {
    // A page of another size never goes out.
    ClearAttachment();
    ClosePage(dwPage);
    CancelJob();
    return zuLog.SetResult(ZU_E_SOAP_PAGE_FAILED);
  }
  m_pSoap->user = this;
  m_pSoap->header = m_pHeader;
  DownloadPageResponse response;
  // The open, read and close callbacks for the page run inside this call.
  const int rc = soap_call_Fax__DownloadPage(m_pSoap, m_sEndpoint.c_str(), "", dwHeight, &response);
  // Done before the result is checked: a CancelJob after a failure must go out as plain SOAP, and
  // the file has to be released either way.
  ClearAttachment();
  ClosePage(dwPage);
  if (rc != SOAP_OK) {
    ZU_LOG(ZuLogging::kLogError, u"DownloadPage failed: %d", rc);
    CancelJob();
    return zuLog.SetResult(ZU_E_SOAP_PAGE_FAILED);
  }
  return S_OK;
}

// Leaves the context and the ticket in place, so BeginJob can start another job without a new
// InitSoap.
HRESULT CCorvoSoapWrapper::EndJob() {
  ZU_LOG_FUNCTION(u"ZuFaxSoap::CCorvoSoapWrapper::EndJob");
  if (!m_pSoap || !m_pTicket) return zuLog.SetResult(ZU_E_SOAP_NO_JOB);
  m_pSoap->user = this;
  // The header is sent only once BeginJob has given it a job id.
  m_pSoap->header = m_pHeader->jobId ? m_pHeader : nullptr;
  EndJobResponse response;
  if (soap_call_Fax__EndJob(m_pSoap, m_sEndpoint.c_str(), "", m_pTicket->jobId, &response) != SOAP_OK)
    return zuLog.SetResult(ZU_E_SOAP_END_FAILED);
  return S_OK;
}

// Sends the ticket's id like EndJob and also keeps context and ticket. DownloadPage calls it on
// its own failures.
HRESULT CCorvoSoapWrapper::CancelJob() {
  ZU_LOG_FUNCTION(u"ZuFaxSoap::CCorvoSoapWrapper::CancelJob");
  if (!m_pSoap || !m_pTicket) return zuLog.SetResult(ZU_E_SOAP_NO_JOB);
  m_pSoap->user = this;
  m_pSoap->header = m_pHeader->jobId ? m_pHeader : nullptr;
  CancelJobResponse response;
  if (soap_call_Fax__CancelJob(m_pSoap, m_sEndpoint.c_str(), "", m_pTicket->jobId, &response) != SOAP_OK)
    return zuLog.SetResult(ZU_E_SOAP_CANCEL_FAILED);
  return S_OK;
}

void CCorvoSoapWrapper::GetJobUid(std::u16string& wsJobId) {
  ZU_LOG_FUNCTION(u"ZuFaxSoap::CCorvoSoapWrapper::GetJobUid");
  // Without a ticket the caller's string is left as it was, not cleared.
  if (!m_pTicket || !m_pTicket->jobId) return;
  wsJobId.clear();
  // The step through unsigned char prevents sign extension: a byte 0xE9 becomes 0x00E9 and not
  // 0xFFE9.
  for (const char* p = m_pTicket->jobId; *p; ++p) wsJobId += static_cast<char16_t>(static_cast<unsigned char>(*p));
}

ZuIOStack::IDeviceConnection* CCorvoSoapWrapper::NewNetworkConnection() {
  return ZuIOStack::CreateNetworkConnection(false);
}

// Not initialised: the transport gives it the SOAP fax function's address when it connects.
ZuIOStack::IDeviceConnection* CCorvoSoapWrapper::NewUsbConnection() {
  return new (std::nothrow) ZuIOStack::CIOUSB();
}

// Creates the connection on first use and keeps it; the caller borrows it and must not release it.
// bOpen matters for the network only, as a USB connection is returned in whatever state it is in.
ZuIOStack::IDeviceConnection* CCorvoSoapWrapper::GetDeviceConnection(bool bOpen) {
  if (m_nConnectionType != kSoapConnectionNetwork) {
    if (!m_pUsbConnection) {
      m_pUsbConnection = NewUsbConnection();
      if (m_pUsbConnection) {
        m_pUsbConnection->AddRef();
        // The runtime never waits on a socket of its own: its time-outs are the connection's.
        m_pUsbConnection->SetOpenTimeout(static_cast<DWORD>(m_nConnectTimeout) * 1000);
        // Seconds become milliseconds, so 30 is passed as 30000.
        m_pUsbConnection->SetReadTimeout(static_cast<DWORD>(m_nRecvTimeout) * 1000);
        m_pUsbConnection->SetWriteTimeout(static_cast<DWORD>(m_nSendTimeout) * 1000);
      }
    }
    return m_pUsbConnection;
  }
  if (!m_pNetworkConnection) {
    ZuDiscovery::SetPortMonitorMode();
    ZuIOStack::CIONetworkProxyCom::SetPortMonitorMode();
    ZuIOStack::IDeviceConnection* pConn = NewNetworkConnection();
    if (!pConn) return nullptr;
    // The reference is taken before Initialize so that Dispose can release the connection on
    // failure. The member is set only after success, and a failed attempt is therefore repeated
    // from the start by the next call.
    pConn->AddRef();
    const size_t at = m_sEndpoint.find("://");
    const std::u16string wsTarget = zu::ToUtf16(at == std::string::npos ? m_sEndpoint : m_sEndpoint.substr(at + 3));
    if (FAILED(pConn->Initialize(reinterpret_cast<LPCWSTR>(wsTarget.c_str())))) {
      pConn->Dispose();
      return nullptr;
    }
    m_pNetworkConnection = pConn;
  }
  // A failed open is not reported here: the connection is returned all the same, and IO_fopen
  // checks IsOpen for itself.
  if (bOpen && !m_pNetworkConnection->IsOpen()) m_pNetworkConnection->Open(nullptr);
  return m_pNetworkConnection;
}

}  // namespace ZuFaxSoap
