// One whole HTTP request through the communication server: the request and client records out, the server's
// answer back into the parameters and the client, but only when the server answered exactly S_OK.
#include <cstdint>
#include <cstring>

#include "deviceio/httpclient/HTTPClient.h"
#include "deviceio/ionetworkproxy/IONetworkProxyCom.h"
#include "deviceio/ionetworkproxy/NavigateCallbacks.h"
#include "deviceio/ionetworkproxy/ProxyRecords.h"
#include "foundation/logging/Logging.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::IONetworkProxyCom);

namespace ZuIOStack {
namespace {

// The request record (216 bytes) by offset.
constexpr size_t kUri = 0, kUser = 8, kPassword = 16, kMethod = 24, kExtraHeaders = 32, kDataType = 40,
                 kDataLength = 48, kOmitLength = 52, kBody = 56, kFlags = 80, kContent = 88, kAuthScheme = 96,
                 kAuthTried = 100, kRealm = 104, kOpaque = 112, kNonce = 120, kCNonce = 128, kNonceCount = 136,
                 kNonceCountText = 144, kSendStatusParam = 160, kReadStatusParam = 168, kReadContentParam = 176,
                 kSendStatusObject = 184, kReadStatusObject = 192, kReadContentObject = 200, kResult = 208;
// The client record (88 bytes) by offset.
constexpr size_t kRoot = 0, kRequest = 8, kClientUser = 16, kClientPassword = 24, kStatusCode = 32,
                 kStatusText = 40, kRawHeader = 48, kClientContent = 56, kCapacity = 80, kContentCount = 84;

// Callback parameters cross the COM boundary as 64-bit integers; ParamPointer turns the value back
// into the same pointer.
ULONGLONG ParamValue(void* p) { return static_cast<ULONGLONG>(reinterpret_cast<uintptr_t>(p)); }
void* ParamPointer(ULONGLONG v) { return reinterpret_cast<void*>(static_cast<uintptr_t>(v)); }

// The cast to unsigned char stops sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9. Narrowed
// can therefore restore the header bytes exactly.
std::u16string Widened(const std::string& bytes) {
  std::u16string out(bytes.size(), u'\0');
  for (size_t i = 0; i < bytes.size(); ++i) out[i] = static_cast<unsigned char>(bytes[i]);
  return out;
}

// Keeps the low byte of each unit, which loses nothing for text made by Widened but cuts units
// above 0xFF.
std::string Narrowed(const std::u16string& text) {
  std::string out(text.size(), '\0');
  for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char>(text[i]);
  return out;
}

// The callback objects handed to the server, one reference each, released with the records.
struct CallbackObjects {
  CNavigateStatusCallbackClient* pSendStatus = nullptr;
  CNavigateStatusCallbackClient* pReadStatus = nullptr;
  CNavigateContentCallbackClient* pReadContent = nullptr;
  // Drops this side's reference only, so an object the server has added its own reference to
  // outlives the request.
  ~CallbackObjects() {
    if (pSendStatus) pSendStatus->Release();
    if (pReadStatus) pReadStatus->Release();
    if (pReadContent) pReadContent->Release();
  }
};

// Fills the zeroed request record. The first text that cannot be allocated stops the text chain,
// but the numbers are still written; the caller must discard the record when this returns false.
// The request holds bare pointers to the content record and the callback objects, so both must
// stay alive until the server's call has returned.
bool BuildRequest(IHTTPNavigateParams* p, CRecord& request, CRecord& content, CallbackObjects& callbacks) {
  bool ok = request.PutText(kUri, p->GetURI()) && request.PutText(kUser, p->GetUserNameW()) &&
            request.PutText(kPassword, p->GetPassword()) && request.PutText(kExtraHeaders, p->GetExtraHeaders()) &&
            request.PutText(kDataType, p->GetDataType()) && request.PutText(kRealm, p->GetRealm()) &&
            request.PutText(kOpaque, p->GetOpaque()) && request.PutText(kNonce, p->GetNonce()) &&
            request.PutText(kCNonce, p->GetCNonce()) && request.PutText(kNonceCountText, p->GetNonceCountText());
  request.PutU32(kMethod, p->GetHTTPRequestMethod());
  const DWORD ulLength = p->GetDataLength(nullptr);
  request.PutU32(kDataLength, ulLength);
  request.PutBool(kOmitLength, p->IsContentLengthOmitted());
  // Without data or with length 0 the VARIANT stays empty. It takes 24 bytes, from 56 up to the
  // flags at 80.
  if (p->GetData() && ulLength != 0) ok = ok && request.PutByteArray(kBody, p->GetData(), ulLength);
  request.PutU32(kFlags, p->GetFlags());
  if (SContentBuffer* pBuffer = p->GetContentBuffer()) {
    // The whole capacity travels, not just the used part: a buffer of 4096 with 100 used sends a
    // 4096-byte array, 4096 at offset 24 and 100 at 28. A null buffer pointer sends an empty array
    // and size 0, so nothing is read through it.
    ok = ok && content.PutByteArray(0, pBuffer->pBuffer, pBuffer->pBuffer ? pBuffer->ulSize : 0);
    content.PutU32(24, pBuffer->pBuffer ? pBuffer->ulSize : 0);
    content.PutU32(28, pBuffer->ulUsed);
    request.PutPointer(kContent, content.Bytes());
  }
  request.PutU32(kAuthScheme, p->GetAuthScheme());
  request.PutBool(kAuthTried, p->TriedAuthenticating());
  request.PutU32(kNonceCount, p->GetNonceCount());
  request.PutU64(kSendStatusParam, ParamValue(p->GetSendStatusParam()));
  request.PutU64(kReadStatusParam, ParamValue(p->GetReadStatusParam()));
  request.PutU64(kReadContentParam, ParamValue(p->GetReadContentParam()));
  if (p->GetSendStatusCallback()) callbacks.pSendStatus = new CNavigateStatusCallbackClient(p->GetSendStatusCallback());
  if (p->GetReadStatusCallback()) callbacks.pReadStatus = new CNavigateStatusCallbackClient(p->GetReadStatusCallback());
  if (p->GetReadContentCallback())
    callbacks.pReadContent = new CNavigateContentCallbackClient(p->GetReadContentCallback());
  // The cast to the interface comes before the conversion to a plain address, so the server gets a
  // pointer it can call the interface through. A missing callback is sent as null.
  request.PutPointer(kSendStatusObject, static_cast<LinkwrightComLib::INavigateStatusCallback*>(callbacks.pSendStatus));
  request.PutPointer(kReadStatusObject, static_cast<LinkwrightComLib::INavigateStatusCallback*>(callbacks.pReadStatus));
  request.PutPointer(kReadContentObject,
                     static_cast<LinkwrightComLib::INavigateContentCallback*>(callbacks.pReadContent));
  return ok;
}

}  // namespace

// The client's fields as the server sees them.
class CHTTPClientRecord {
 public:
  // Copies the client's present state into the record; nothing in the record points into the
  // client. Without a content buffer an empty array and a count of 0 go out, and PutByteArray does
  // not touch the source pointer for a count of 0.
  static bool Build(CHTTPClient& c, CRecord& record) {
    // The bytes the content buffers hold, not what a header announced.
    const BYTE* pHeld = c.m_ContentBufferManager.GetContentBuffer();
    std::vector<BYTE> content;
    if (pHeld) content.assign(pHeld, pHeld + c.GetContentBufferUsed());
    bool ok = record.PutText(kRoot, c.m_wsRoot) && record.PutText(kRequest, c.m_wsRequest) &&
              record.PutText(kClientUser, c.m_wsUserName) && record.PutText(kClientPassword, c.m_wsPassword) &&
              record.PutText(kStatusText, c.m_wsStatusText) && record.PutText(kRawHeader, Widened(c.m_sRawHeader)) &&
              record.PutByteArray(kClientContent, content.data(), static_cast<DWORD>(content.size()));
    record.PutU32(kStatusCode, c.m_ulStatusCode);
    record.PutU32(kCapacity, c.m_ContentBufferManager.GetBufferSize());
    record.PutU32(kContentCount, static_cast<DWORD>(content.size()));
    return ok;
  }

  // Runs only after the server answered S_OK. The fields are read from the record as the server
  // left them, including any strings it replaced.
  static void CopyBack(CHTTPClient& c, const CRecord& record) {
    c.SetRoot(record.Text(kRoot).c_str());
    c.m_wsRequest = record.Text(kRequest);
    c.SetUserName(record.Text(kClientUser).c_str());
    c.SetPassword(record.Text(kClientPassword).c_str());
    c.m_wsStatusText = record.Text(kStatusText);
    c.SetHeaders(Narrowed(record.Text(kRawHeader)).c_str());
    c.SetStatusCode(record.U32(kStatusCode));
    // The content comes back only as an array of exactly the count the server gives.
    const DWORD ulCount = record.U32(kContentCount);
    const SAFEARRAY* psa = record.ByteArrayAt(kClientContent);
    // On a mismatch, such as a count of 500 with an array of 400 bytes, SetContent is not called,
    // although the other fields have already been taken over.
    if (psa && zu::com::ByteArrayLength(psa) == ulCount) c.SetContent(static_cast<const BYTE*>(psa->pvData), ulCount);
  }
};

// Packs parameters and client into records, makes one server call and unpacks the answer. Every
// failure before or in that call returns IOError_Fail with the parameters and the client
// untouched, because copying back starts only after the S_OK check.
HRESULT CIONetworkProxyCom::Navigate(IHTTPNavigateParams* pParams, IHTTPClient* pClient,
                                     ZuUtils::IProgress* pProgress) {
  if (UseFallback()) return m_pFallback->Navigate(pParams, pClient, pProgress);
  // The client record is built from the fields of CHTTPClient, so any other IHTTPClient is refused
  // just like a null one.
  auto* pHttp = dynamic_cast<CHTTPClient*>(pClient);
  if (pParams == nullptr || pHttp == nullptr) return IOError_Fail;
  // The lists name the offsets whose BSTRs and VARIANTs the record frees. The content pointer and
  // the callback objects are left out because they have other owners; a new text field must be
  // added here as well as in BuildRequest, or its string leaks.
  CRecord request(LinkwrightComLib::kRequestRecordSize,
                  {kUri, kUser, kPassword, kExtraHeaders, kDataType, kRealm, kOpaque, kNonce, kCNonce, kNonceCountText},
                  {kBody});
  CRecord content(LinkwrightComLib::kContentRecordSize, {}, {0});
  CRecord client(LinkwrightComLib::kClientRecordSize,
                 {kRoot, kRequest, kClientUser, kClientPassword, kStatusText, kRawHeader}, {kClientContent});
  CallbackObjects callbacks;
  // The order matters: the Put methods write without a null check, so all three allocations are
  // tested before anything is built.
  if (!request.Bytes() || !content.Bytes() || !client.Bytes() || !BuildRequest(pParams, request, content, callbacks) ||
      !CHTTPClientRecord::Build(*pHttp, client))
    return IOError_Fail;
  HRESULT hr = S_OK;
  // GetInterface hands over one reference, which is released straight after the call. The answer
  // is read from the records, which do not need the interface.
  LinkwrightComLib::ICommunication* pServer = GetInterface(u"Navigate", hr);
  if (pServer == nullptr) return IOError_Fail;
  // The wrapper lives on this stack frame and its reference counts do nothing, so it is valid only
  // during the call.
  CIOProgressWrapper wrapper(pProgress);
  hr = pServer->Navigate(request.Bytes(), client.Bytes(), &wrapper);
  pServer->Release();
  if (FAILED(hr)) ZU_LOG_MODULE(ZuLogging::kLogError, u"IONetworkProxyCom - Navigate exception, Error = 0x%08X", hr);
  // S_FALSE is a success code, so FAILED does not log it, but it still ends here without any
  // copying back.
  if (hr != S_OK) return IOError_Fail;

  pParams->SetURI(request.Text(kUri).c_str());
  pParams->SetUserName(request.Text(kUser).c_str());
  pParams->SetPassword(request.Text(kPassword).c_str());
  pParams->SetHTTPRequestMethod(request.U32(kMethod));
  pParams->SetExtraHeaders(request.Text(kExtraHeaders).c_str());
  pParams->SetDataType(request.Text(kDataType).c_str());
  pParams->SetDataLength(request.U32(kDataLength), request.Bool(kOmitLength));
  pParams->SetFlags(request.U32(kFlags));
  pParams->SetAuthScheme(request.U32(kAuthScheme));
  pParams->SetTriedAuthenticating(request.Bool(kAuthTried));
  pParams->SetRealm(request.Text(kRealm).c_str());
  pParams->SetOpaque(request.Text(kOpaque).c_str());
  pParams->SetNonce(request.Text(kNonce).c_str());
  pParams->SetCNonce(request.Text(kCNonce).c_str());
  pParams->SetNonceCount(request.U32(kNonceCount));
  pParams->SetNonceCountText(request.Text(kNonceCountText).c_str());
  pParams->SetSendStatusParam(ParamPointer(request.U64(kSendStatusParam)));
  pParams->SetReadStatusParam(ParamPointer(request.U64(kReadStatusParam)));
  pParams->SetReadContentParam(ParamPointer(request.U64(kReadContentParam)));
  // The content goes back only when the caller supplied a content buffer and the returned record
  // passes its checks; otherwise the buffer stays as it was.
  if (SContentBuffer* pBuffer = pParams->GetContentBuffer()) {
    DWORD ulSize = 0, ulUsed = 0;
    if (const BYTE* pBytes = ContentRecordBytes(content.Bytes(), ulSize, ulUsed)) {
      // With a caller's buffer of 4096, an answer of 10000 bytes needs a new buffer, while one of
      // 300 is copied in place and sets ulSize to 300. A later answer of 1000 bytes for the same
      // buffer then counts as too large and gets a new one.
      if (pBuffer->pBuffer == nullptr || pBuffer->ulSize < ulSize) {
        // Grown buffers belong to the connection: the caller's own buffer is never freed here.
        auto grownBytes = std::make_unique<unsigned char[]>(ulSize ? ulSize : 1);
        auto grown = std::make_unique<SContentBuffer>();
        grown->pBuffer = grownBytes.get();
        // Moving a unique_ptr into the vector, or growing the vector later, does not move the heap
        // block, so the raw pointers stored in the parameters stay valid. They end with this
        // connection, so the parameters' content must not be used after it.
        m_GrownContent.push_back(std::move(grownBytes));
        pParams->SetContentBuffer(grown.get());
        m_GrownRecords.push_back(std::move(grown));
        pBuffer = pParams->GetContentBuffer();
      }
      if (ulSize) std::memcpy(pBuffer->pBuffer, pBytes, ulSize);
      pBuffer->ulSize = ulSize;
      pBuffer->ulUsed = ulUsed;
    }
  }
  CHTTPClientRecord::CopyBack(*pHttp, client);
  // The request's own result travels in the record, apart from the COM result. A nonzero value can
  // therefore be returned after everything has been copied back.
  return static_cast<HRESULT>(request.U32(kResult));
}

}  // namespace ZuIOStack
