// The communication server stand-in, an in-process class registered under HKEY_CLASSES_ROOT. It decodes the
// records it is handed by their offsets, reaches the device over sockets of its own, and logs every field it
// decodes to "C:\ZuStandIns\CommServer\trace.log" (passwords and "Authorization" values masked), each object
// first with the class identifier it was created as and the program of its process ("Create class={…}
// process=zu-unidrv"). Its script,
// "C:\ZuStandIns\CommServer\script.json" (every key optional):
//   {"device": "127.0.0.5:8080",   the address it chooses when the connection gives none
//    "httpCapable": false,         Navigate performs whole requests when true
//    "fail": ["Open"],             methods that answer E_FAIL
//    "navigateFalse": false,       Navigate answers S_FALSE without touching the records
//    "readWithoutArray": false,    Read answers without a data array
//    "readCountExtra": 0,          added to the bytes-read field
//    "writeCountExtra": 0,         added to the bytes-written field
//    "clientCountExtra": 0}        added to the content count of the client record
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "deviceio/ionetworkproxy/LinkwrightCom.h"
#include "platform/base/Export.h"
#include "platform/base/Utf.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/Guid.h"
#include "platform/com/DispatchStub.h"
#include "platform/file/PathMap.h"
#include "platform/base/Json.h"

namespace {

using namespace LinkwrightComLib;

// An unmappable path gives an empty string, not an error. Opening it then fails quietly:
// ReadScript falls back to its defaults and Trace writes nothing.
std::string LinuxPath(const char16_t* windowsPath) {
  std::string path;
  return zu::MapToLinuxPath(windowsPath, path) == 0 ? path : std::string();
}

// The initial values are what an absent, unreadable or unparsable script leaves in force, so a run
// without a script behaves normally.
struct Script {
  std::string device;
  bool httpCapable = false;
  std::vector<std::string> fail;
  bool navigateFalse = false;
  bool readWithoutArray = false;
  int readCountExtra = 0;
  int writeCountExtra = 0;
  int clientCountExtra = 0;
  bool Fails(const char* method) const { return std::find(fail.begin(), fail.end(), method) != fail.end(); }
};

Script ReadScript() {
  Script s;
  std::ifstream in(LinuxPath(u"C:\\ZuStandIns\\CommServer\\script.json"), std::ios::binary);
  if (!in) return s;
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  auto root = zu::ParseJson(text.str(), &error);
  if (!root) return s;
  using Kind = zu::JsonValue::Kind;
  // A missing key or a value of another kind counts as 0, and a fraction is cut toward zero.
  // Negative numbers pass, so a count can be understated as well as overstated.
  const auto number = [&](const char* key) {
    const auto* v = root->Find(key);
    return v && v->kind == Kind::Number ? static_cast<int>(v->number) : 0;
  };
  const auto flag = [&](const char* key) {
    const auto* v = root->Find(key);
    return v && v->kind == Kind::Bool && v->boolean;
  };
  if (const auto* v = root->Find("device"); v && v->kind == Kind::String) s.device = v->text;
  if (const auto* v = root->Find("fail"); v && v->kind == Kind::Array)
    for (const auto& item : v->items) s.fail.push_back(item.text);
  s.httpCapable = flag("httpCapable");
  s.navigateFalse = flag("navigateFalse");
  s.readWithoutArray = flag("readWithoutArray");
  s.readCountExtra = number("readCountExtra");
  s.writeCountExtra = number("writeCountExtra");
  s.clientCountExtra = number("clientCountExtra");
  return s;
}

// The lock keeps lines from several threads of the process whole. The file is opened and closed
// within the call, so the line has been handed to the system by the time Trace returns. Errors are
// swallowed, because logging must not change a method's answer.
void Trace(const std::string& line) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  const std::string path = LinuxPath(u"C:\\ZuStandIns\\CommServer\\trace.log");
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::ofstream(path, std::ios::binary | std::ios::app) << line << '\n';
}

// Reading a record by offset.
DWORD U32(const BYTE* r, size_t offset) {
  // Copied rather than read through a cast pointer, since a byte record promises no alignment.
  DWORD v;
  std::memcpy(&v, r + offset, 4);
  return v;
}
void PutU32(BYTE* r, size_t offset, DWORD v) { std::memcpy(r + offset, &v, 4); }
ULONGLONG U64(const BYTE* r, size_t offset) {
  ULONGLONG v;
  std::memcpy(&v, r + offset, 8);
  return v;
}
// The pointer is borrowed: nothing is copied and no reference is added, so the record keeps
// ownership and callers here must not free or release it.
template <class T>
T* Pointer(const BYTE* r, size_t offset) {
  T* p;
  std::memcpy(&p, r + offset, sizeof p);
  return p;
}
// The length comes from the BSTR's own prefix, so embedded null characters survive; a null BSTR
// reads as empty text.
std::string Text(const BYTE* r, size_t offset) {
  BSTR b = Pointer<OLECHAR>(r, offset);
  return b ? zu::ToUtf8(std::u16string_view(b, SysStringLen(b))) : std::string();
}
// Replaces the BSTR at the offset (the record's owner frees what is there when it is done).
void PutText(BYTE* r, size_t offset, const std::u16string& wide) {
  // The slot must hold null or a valid BSTR beforehand. SysFreeString accepts null, so a zeroed
  // record works.
  SysFreeString(Pointer<OLECHAR>(r, offset));
  BSTR b = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  std::memcpy(r + offset, &b, sizeof b);
}
// A VARIANT_BOOL is two bytes with true stored as -1, so the test is for nonzero rather than for
// 1.
bool Bool(const BYTE* r, size_t offset) {
  VARIANT_BOOL v;
  std::memcpy(&v, r + offset, 2);
  return v != 0;
}
// The VARIANT is a bitwise view of the record's own, so it must not be cleared here: that would
// free an array the record still owns. Anything but an array of VT_I1 reads as empty, and the
// length is taken from the first dimension alone.
std::string Bytes(const BYTE* r, size_t offset) {
  VARIANT v;
  std::memcpy(&v, r + offset, sizeof v);
  if (v.vt != (VT_ARRAY | VT_I1) || !v.parray) return {};
  return std::string(static_cast<const char*>(v.parray->pvData), v.parray->rgsabound[0].cElements);
}
// The slot must already hold an initialised VARIANT (all zero bytes is VT_EMPTY), because the old
// value is cleared first. The new array then belongs to the record. Empty input still stores an
// array, one with no elements, which a caller can tell from no array at all.
void PutBytes(BYTE* r, size_t offset, const std::string& bytes) {
  VARIANT old;
  std::memcpy(&old, r + offset, sizeof old);
  VariantClear(&old);
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_I1;
  v.parray = SafeArrayCreateVector(VT_I1, 0, static_cast<ULONG>(bytes.size()));
  if (v.parray && !bytes.empty()) std::memcpy(v.parray->pvData, bytes.data(), bytes.size());
  std::memcpy(r + offset, &v, sizeof v);
}

// A request header text with the credentials of its "Authorization" line masked.
std::string Masked(const std::string& request) {
  std::string out;
  std::istringstream in(request);
  std::string line;
  // Lines are joined with "|" so that the request stays on one trace line: "GET /
  // HTTP/1.1\r\nHost: x\r\n\r\n" becomes "GET / HTTP/1.1|Host: x||".
  while (std::getline(in, line)) {
    // 14 is the length of "Authorization:" with its colon. The comparison ignores case, as header
    // names do.
    if (line.size() >= 14 && strncasecmp(line.c_str(), "Authorization:", 14) == 0) line = "Authorization: ***";
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out += line + "|";
  }
  return out;
}

// Takes a numeric IPv4 address only; a host name or an empty string gives -1 without a lookup. The
// caller owns the returned descriptor and has to close it.
int Connect(const std::string& host, const std::string& port, DWORD timeoutMs) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(std::atoi(port.c_str())));
  if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) return -1;
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  // Split into seconds and microseconds: 30500 ms becomes 30 s and 500000 µs. A zero value means
  // no time-out for these socket options.
  timeval tv{static_cast<time_t>(timeoutMs / 1000), static_cast<suseconds_t>((timeoutMs % 1000) * 1000)};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  // On Linux the send time-out bounds connect as well, so it has to be set before connecting.
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // send may take just part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // an error return; otherwise SIGPIPE could end the process hosting this object.
    const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// One response: the header block and a counted, chunked or close-delimited body.
bool ReadResponse(int fd, std::string& header, std::string& body) {
  std::string data;
  char buf[8192];
  size_t end = std::string::npos;
  // Reads until the blank line that ends the headers. A receive can run past it, so the surplus
  // becomes the start of the body; a close, error or time-out before it fails the response.
  while ((end = data.find("\r\n\r\n")) == std::string::npos) {
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    data.append(buf, static_cast<size_t>(n));
  }
  header = data.substr(0, end + 4);
  body = data.substr(end + 4);
  std::string lower = header;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  // The leading line break keeps a name that merely ends in "content-length" from matching. The
  // searched text is 17 characters long, which is the offset added below to reach the number.
  const size_t cl = lower.find("\r\ncontent-length:");
  const bool chunked = lower.find("transfer-encoding: chunked") != std::string::npos;
  // False means close, error or time-out alike. The loops below then stop with what has arrived,
  // and the response still counts as read.
  const auto more = [&] {
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n > 0) body.append(buf, static_cast<size_t>(n));
    return n > 0;
  };
  if (cl != std::string::npos) {
    const size_t length = std::strtoul(lower.c_str() + cl + 17, nullptr, 10);
    while (body.size() < length && more()) {
    }
    // Drops bytes received beyond the declared length, and leaves a shorter body as it is.
    body.resize(std::min(body.size(), length));
  } else if (chunked) {
    // The last chunk has size 0. It is found either after a line break or, for an empty body, at
    // the very start, which is what the rfind from position 0 tests.
    while (body.find("\r\n0\r\n") == std::string::npos && body.rfind("0\r\n", 0) != 0 && more()) {
    }
    std::string decoded;
    size_t pos = 0;
    // For "5\r\nhello\r\n0\r\n\r\n" the size is 5 and its line ends at 1, so the data starts at 3
    // and pos moves to 1 + 2 + 5 + 2 = 10, the "0" that ends the loop. Parsing stops at the first
    // non-hex character, so a chunk extension is ignored.
    while (pos < body.size()) {
      const size_t size = std::strtoul(body.c_str() + pos, nullptr, 16);
      const size_t line = body.find("\r\n", pos);
      if (size == 0 || line == std::string::npos) break;
      decoded += body.substr(line + 2, size);
      pos = line + 2 + size + 2;
    }
    body = decoded;
  } else {
    // With neither a length nor chunks, the end of the connection marks the end of the body.
    while (more()) {
    }
  }
  return true;
}

// The class the registry routed the last request of this thread here as: CoCreateInstance asks for the class
// object and creates the instance on one thread, one right after the other.
thread_local CLSID t_requestedClass = GUID_NULL;

std::string ClassText(REFCLSID clsid) {
  // A GUID in braces takes 38 characters, plus the terminator.
  OLECHAR text[39] = {};
  StringFromGUID2(clsid, text, 39);
  return zu::ToUtf8(std::u16string_view(text));
}

// One object holds at most one socket, shared by Read, Write and Navigate. InitializeSocketServer
// stores the address, Open connects and remembers the address it used, and Navigate reconnects to
// that one. Before a successful Open, Navigate has no address and answers E_FAIL.
class CommServer final : public zu::com::CEarlyBoundDispatch<ICommunication> {
 public:
  CommServer() { Trace("Create class=" + ClassText(t_requestedClass) + " process=" + program_invocation_short_name); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IDispatch && riid != IID_ICommunication) return E_NOINTERFACE;
    *ppv = static_cast<ICommunication*>(this);
    // The returned pointer counts as a reference of its own, which the caller must release.
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because refs_ is gone once the object is deleted.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // Makes no connection: the host and port are kept for Open, even when the script then makes this
  // call fail.
  HRESULT STDMETHODCALLTYPE InitializeSocketServer(BYTE* r) override {
    if (!r) return E_POINTER;
    std::ostringstream line;
    line << "InitializeSocketServer pid=" << U32(r, 0) << " events=" << (U32(r, 8) != 0) << (U32(r, 12) != 0)
         << " types=";
    // The 15 four-byte slots run from offset 24 up to 84; a slot of all one bits is left out of
    // the trace.
    for (size_t i = 0; i < 15; ++i) {
      const DWORD type = U32(r, 24 + 4 * i);
      if (type != 0xFFFFFFFFu) line << (i ? "," : "") << type;
    }
    host_ = Text(r, 88);
    port_ = Text(r, 96);
    line << " host=" << host_ << " port=" << port_ << " serial=" << Text(r, 128) << " http=" << Bool(r, 136)
         << " secure=" << Bool(r, 138);
    Trace(line.str());
    return script_.Fails("InitializeSocketServer") ? E_FAIL : S_OK;
  }

  HRESULT STDMETHODCALLTYPE Open(ULONG timeout, BSTR* sa, BSTR* host, BSTR* port, ULONG* result,
                                 IProgressWrapper* progress) override {
    Trace("Open timeout=" + std::to_string(timeout));
    if (script_.Fails("Open") || !sa || !host || !port || !result) return E_FAIL;
    // Asked before connecting, so a caller that cancels gets E_ABORT with no socket opened by this
    // call.
    if (progress && progress->SetProgress(50) != S_OK) return E_ABORT;
    // The address it chooses: the connection's, or the device it knows.
    std::string chosenHost = host_, chosenPort = port_;
    if (chosenHost.empty()) {
      const size_t colon = script_.device.rfind(':');
      chosenHost = script_.device.substr(0, colon);
      chosenPort = colon == std::string::npos ? "80" : script_.device.substr(colon + 1);
    }
    // A socket that is already open is kept, so a repeated Open does not reconnect.
    if (fd_ < 0) fd_ = Connect(chosenHost, chosenPort, timeout);
    if (fd_ < 0) return E_FAIL;
    chosenHost_ = chosenHost;
    chosenPort_ = chosenPort;
    // The three strings below are new BSTRs that pass to the caller, who frees them.
    const std::u16string wideHost = zu::ToUtf16(chosenHost), widePort = zu::ToUtf16(chosenPort);
    *sa = SysAllocString((wideHost + u":" + widePort).c_str());
    *host = SysAllocString(wideHost.c_str());
    *port = SysAllocString(widePort.c_str());
    *result = 0;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Close(ULONG* result) override {
    Trace("Close");
    // A scripted failure leaves the socket open and usable.
    if (script_.Fails("Close")) return E_FAIL;
    if (fd_ >= 0) close(fd_);
    // Resetting the descriptor keeps the destructor or a second Close from closing a number the
    // process may have reused. Closing when nothing is open succeeds.
    fd_ = -1;
    if (result) *result = 0;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Reserved() override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE Read(BYTE* r, ULONG* result, IProgressWrapper*) override {
    if (!r) return E_POINTER;
    const DWORD wanted = U32(r, 68);
    Trace("Read size=" + std::to_string(U32(r, 0)) + " timeout=" + std::to_string(U32(r, 40)) +
          " wait=" + std::to_string(U32(r, 48)) + " count=" + std::to_string(wanted));
    if (script_.Fails("Read") || fd_ < 0) return E_FAIL;
    // The read's own time-out, not the connection's: a drain before a request waits 50 ms, not 30 s.
    pollfd ready{fd_, POLLIN, 0};
    // The time-out is capped because a larger value would turn negative as an int, and poll treats
    // negative as waiting forever. A count of 0 skips both poll and recv and succeeds with no
    // bytes.
    if (wanted && poll(&ready, 1, static_cast<int>(std::min<DWORD>(U32(r, 40), 0x7FFFFFFF))) == 0) return E_FAIL;
    std::string bytes(wanted, '\0');
    // A single recv, so fewer bytes than wanted is a normal answer. A peer that has closed gives
    // 0, which is success with an empty array.
    const ssize_t n = wanted ? recv(fd_, bytes.data(), wanted, 0) : 0;
    if (n < 0) return E_FAIL;
    bytes.resize(static_cast<size_t>(n));
    if (!script_.readWithoutArray) PutBytes(r, 72, bytes);
    // The count is written apart from the array so that the script can make them disagree: 10
    // bytes with readCountExtra 5 report 15.
    PutU32(r, 56, static_cast<DWORD>(n + script_.readCountExtra));
    if (result) *result = 0;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Write(BYTE* r, ULONG* result, IProgressWrapper*) override {
    if (!r) return E_POINTER;
    // The array's own length decides what is sent; the count at offset 68 is merely traced.
    const std::string bytes = Bytes(r, 72);
    Trace("Write size=" + std::to_string(U32(r, 0)) + " timeout=" + std::to_string(U32(r, 44)) +
          " wait=" + std::to_string(U32(r, 52)) + " count=" + std::to_string(U32(r, 68)) +
          " array=" + std::to_string(bytes.size()));
    if (script_.Fails("Write") || fd_ < 0 || !SendAll(fd_, bytes)) return E_FAIL;
    PutU32(r, 60, static_cast<DWORD>(bytes.size() + script_.writeCountExtra));
    if (result) *result = 0;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE IsOpen() override {
    if (script_.Fails("IsOpen")) return E_FAIL;
    // Tells whether a descriptor is held, not whether the device is still connected. S_FALSE is a
    // success code, so callers must compare with S_OK.
    return fd_ >= 0 ? S_OK : S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE IsHTTPCapable() override {
    if (script_.Fails("IsHTTPCapable")) return E_FAIL;
    return script_.httpCapable ? S_OK : S_FALSE;
  }

  // The headers come from the client record and the body from the request record. After the
  // exchange the callbacks run in the order sent, status, content, and then the results go into
  // the client record. An HTTP error status still returns S_OK.
  HRESULT STDMETHODCALLTYPE Navigate(BYTE* req, BYTE* client, IProgressWrapper*) override {
    if (!req || !client) return E_POINTER;
    const std::string body = Bytes(req, 56);
    BYTE* content = Pointer<BYTE>(req, 88);
    std::ostringstream line;
    line << "Navigate uri=" << Text(req, 0) << " user=" << Text(req, 8)
         << " password=" << (Text(req, 16).empty() ? "" : "***") << " method=" << U32(req, 24)
         << " type=" << Text(req, 40) << " length=" << U32(req, 48) << " omit=" << Bool(req, 52)
         << " body=" << body.size() << " flags=" << U32(req, 80) << " content=" << (content != nullptr)
         << " scheme=" << U32(req, 96) << " realm=" << Text(req, 104)
         << " callbacks=" << (Pointer<void>(req, 184) != nullptr) << (Pointer<void>(req, 192) != nullptr)
         << (Pointer<void>(req, 200) != nullptr) << " | root=" << Text(client, 0)
         << " clientUser=" << Text(client, 16) << " clientPassword=" << (Text(client, 24).empty() ? "" : "***")
         << " request=" << Masked(Text(client, 8));
    Trace(line.str());
    if (script_.Fails("Navigate")) return E_FAIL;
    if (script_.navigateFalse) return S_FALSE;
    // On the connection Open made (a device may serve one connection at a time); once more on a new one when
    // the device had closed it.
    std::string header, received;
    const std::string request = Text(client, 8);
    bool ok = false;
    for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
      // The 10 s limit applies to sockets opened here; the one from Open keeps the time-outs it
      // was given.
      if (fd_ < 0) fd_ = Connect(chosenHost_, chosenPort_, 10000);
      if (fd_ < 0) return E_FAIL;
      // A retry sends the whole request again, body included.
      ok = SendAll(fd_, request + body) && ReadResponse(fd_, header, received);
      // A socket the device is about to close is dropped now, so the next call connects afresh.
      // After a success this does not cause a second attempt.
      if (!ok || header.find("Connection: close") != std::string::npos) {
        close(fd_);
        fd_ = -1;
      }
    }
    if (!ok) return E_FAIL;
    if (auto* sent = Pointer<INavigateStatusCallback>(req, 184)) {
      BSTR text = SysAllocString(zu::ToUtf16(request.substr(0, request.find("\r\n"))).c_str());
      sent->OnStatus(&text, 1000, U64(req, 160));  // a length beyond the text: the connection bounds it
      // The text was passed by address, so this frees whatever the callback left there.
      SysFreeString(text);
    }
    const std::string statusLine = header.substr(0, header.find("\r\n"));
    if (auto* status = Pointer<INavigateStatusCallback>(req, 192)) {
      BSTR text = SysAllocString(zu::ToUtf16(statusLine).c_str());
      status->OnStatus(&text, SysStringLen(text), U64(req, 168));
      SysFreeString(text);
    }
    if (auto* reader = Pointer<INavigateContentCallback>(req, 200)) {
      // Zeroed so that PutBytes finds an empty VARIANT to clear.
      BYTE piece[kContentRecordSize] = {};
      PutBytes(piece, 0, received);
      PutU32(piece, 24, static_cast<DWORD>(received.size()));
      PutU32(piece, 28, static_cast<DWORD>(received.size()));
      reader->OnContent(piece, U64(req, 176));
      // Read back from the record so that whatever array it holds after the callback is freed. The
      // callback must therefore copy what it wants to keep.
      VARIANT v;
      std::memcpy(&v, piece, sizeof v);
      VariantClear(&v);
    }
    // For "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, giving 404 and "Not Found". Without
    // a space the code is 0, and space + 1 wraps to 0, so the second search fails too and the
    // reason is empty.
    const size_t space = statusLine.find(' ');
    const DWORD code = space == std::string::npos ? 0 : std::strtoul(statusLine.c_str() + space + 1, nullptr, 10);
    const size_t reason = statusLine.find(' ', space + 1);
    PutU32(client, 32, code);
    PutText(client, 40, zu::ToUtf16(reason == std::string::npos ? "" : statusLine.substr(reason + 1)));
    std::u16string wideHeader;  // byte by byte, as the connection narrows it back
    for (unsigned char c : header) wideHeader += static_cast<char16_t>(c);
    PutText(client, 48, wideHeader);
    PutBytes(client, 56, received);
    PutU32(client, 80, static_cast<DWORD>(received.size()));
    // Just this count takes the script's extra; the one at offset 80 stays the true size.
    PutU32(client, 84, static_cast<DWORD>(received.size() + script_.clientCountExtra));
    PutU32(req, 208, 0);
    return S_OK;
  }

 private:
  // Private, so that objects die through Release. It closes a socket that Close was not called
  // for.
  ~CommServer() {
    if (fd_ >= 0) close(fd_);
  }

  // Starts at one: whoever creates the object holds a reference and has to release it.
  std::atomic<ULONG> refs_{1};
  // Read once per object, so an edited script takes effect with the next object created.
  Script script_ = ReadScript();
  std::string host_, port_, chosenHost_, chosenPort_;
  int fd_ = -1;
};

// One factory serves all class identifiers, which is why the requested one travels through
// t_requestedClass.
zu::com::CClassFactory<CommServer> g_factory;

}  // namespace

// Answers for whichever class identifier the registry routes here.
ZU_ENTRY HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  // Set before the factory is handed out, so that the constructor finds it on this thread.
  t_requestedClass = rclsid;
  return g_factory.QueryInterface(riid, ppv);
}

// Never agrees to unloading, so the code stays in place for live objects and the static factory.
ZU_ENTRY HRESULT DllCanUnloadNow() { return S_FALSE; }
