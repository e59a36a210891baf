/*
 * Holds what a request sends, how its answer is delivered and the state of its authentication, as
 * an abstract interface and one class that keeps it all in fields. The caller fills the object in,
 * and the client works on it through IHTTPNavigateParams, also storing there what a challenge
 * brought. Strings are copied in, whereas the request body, the content buffer and the callback
 * parameters are kept as bare pointers that must stay valid while the object is in use. Nothing
 * here locks.
 */
#pragma once
// The parameters of one HTTP request: URI, method, body, the caller's extra headers, credentials, streaming
// callbacks and the state of Digest authentication. A plain object of its caller, neither counted nor shared.
#include <map>
#include <string>

#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

namespace ZuIOStack {

// Body bytes as they travel: the bytes, the buffer's size and the bytes in use.
struct SContentBuffer {
  // Copying the struct copies only this pointer, so just one holder may free the bytes.
  // CContentBufferManager allocates them with new[] and releases them with delete[].
  unsigned char* pBuffer = nullptr;
  DWORD ulSize = 0;
  // At most ulSize. AddContent takes this many bytes, not ulSize, and treats 0 as nothing to do.
  DWORD ulUsed = 0;
};

using HeaderMap = std::map<std::u16string, std::u16string>;

using SendStatusCallback = void (*)(const unsigned char* pBytes, DWORD ulCount, void* pParam);
using ReadStatusCallback = void (*)(const unsigned char* pBytes, DWORD ulCount, void* pParam);
// False stops the transfer (0x83E8FFFE).
using ReadContentCallback = bool (*)(const SContentBuffer* pChunk, void* pParam);

// Method codes.
constexpr DWORD kHttpGet = 0;
constexpr DWORD kHttpPut = 1;
constexpr DWORD kHttpPost = 2;
constexpr DWORD kHttpDelete = 3;
// The highest code. GetHTTPMethodText refuses anything above it and uses the code as an index into
// its table, so a new method needs an entry there and this bound moved.
constexpr DWORD kHttpHead = 4;

// Flag bit 0: no draining of stale bytes before the request.
constexpr DWORD kNavigateNoDrain = 0x1;

// The cap on a response body whose request names no limit of its own: far above any page or document a device
// serves (a 300-dpi colour legal page, uncompressed, is 32 MB), so only a hostile or broken device reaches it.
constexpr DWORD kDefaultMaxContentLength = 64u << 20;

// The object cannot be deleted through this interface, as the destructor is protected and not
// virtual; its lifetime stays with the owner. The order of the declarations fixes the vtable
// layout, so moving or inserting one breaks callers that are not rebuilt.
class IHTTPNavigateParams {
 public:
  virtual LPCWSTR GetURI() = 0;
  virtual void SetURI(LPCWSTR pszURI) = 0;
  virtual LPCWSTR GetUserNameW() = 0;
  virtual void SetUserName(LPCWSTR pszUserName) = 0;
  virtual LPCWSTR GetPassword() = 0;
  virtual void SetPassword(LPCWSTR pszPassword) = 0;
  virtual DWORD GetHTTPRequestMethod() = 0;
  virtual void SetHTTPRequestMethod(DWORD ulMethod) = 0;
  virtual LPCWSTR GetExtraHeaders() = 0;
  virtual void SetExtraHeaders(const HeaderMap& headers) = 0;
  // Unlike the map overload, which replaces the whole set, this one merges a non-empty text into
  // the headers already there. Null or an empty text clears them.
  virtual void SetExtraHeaders(LPCWSTR pszHeaders) = 0;
  // Null when the name is absent, which tells a missing header from one with an empty value.
  virtual LPCWSTR GetExtraHeader(const std::u16string& wsName) = 0;
  virtual void AddExtraHeader(const std::u16string& wsName, const std::u16string& wsValue) = 0;
  virtual LPCWSTR GetDataType() = 0;
  virtual void SetDataType(LPCWSTR pszType) = 0;
  virtual DWORD GetDataLength(bool* pbOmit) = 0;
  virtual void SetDataLength(DWORD ulLength, bool bOmit) = 0;
  virtual bool IsContentLengthOmitted() = 0;
  virtual void SetContentLengthOmitted(bool bOmit) = 0;
  virtual const unsigned char* GetData() = 0;
  // Only the pointer is kept: the bytes must stay valid for as long as the request may be sent, a
  // repeat after a 401 included. The length is set separately with SetDataLength.
  virtual void SetData(const unsigned char* pData) = 0;
  virtual DWORD GetFlags() = 0;
  virtual void SetFlags(DWORD ulFlags) = 0;
  virtual SContentBuffer* GetContentBuffer() = 0;
  virtual void SetContentBuffer(SContentBuffer* pBuffer) = 0;
  virtual void* GetSendStatusParam() = 0;
  virtual void SetSendStatusParam(void* pParam) = 0;
  virtual void* GetReadStatusParam() = 0;
  virtual void SetReadStatusParam(void* pParam) = 0;
  virtual void* GetReadContentParam() = 0;
  virtual void SetReadContentParam(void* pParam) = 0;
  virtual SendStatusCallback GetSendStatusCallback() = 0;
  virtual void SetSendStatusCallback(SendStatusCallback pfn) = 0;
  virtual ReadStatusCallback GetReadStatusCallback() = 0;
  virtual void SetReadStatusCallback(ReadStatusCallback pfn) = 0;
  virtual ReadContentCallback GetReadContentCallback() = 0;
  virtual void SetReadContentCallback(ReadContentCallback pfn) = 0;
  virtual DWORD GetAuthScheme() = 0;
  virtual void SetAuthScheme(DWORD ulScheme) = 0;
  virtual bool TriedAuthenticating() = 0;
  virtual void SetTriedAuthenticating(bool bTried) = 0;
  virtual LPCWSTR GetRealm() = 0;
  virtual void SetRealm(LPCWSTR pszRealm) = 0;
  virtual LPCWSTR GetOpaque() = 0;
  virtual void SetOpaque(LPCWSTR pszOpaque) = 0;
  virtual LPCWSTR GetNonce() = 0;
  virtual void SetNonce(LPCWSTR pszNonce) = 0;
  // Not a plain getter: an empty value is filled in on the first call.
  virtual LPCWSTR GetCNonce() = 0;
  virtual void SetCNonce(LPCWSTR pszCNonce) = 0;
  // Advances the count and formats it in one step, so each call uses up a number.
  virtual LPCWSTR IncrNonceCount() = 0;
  virtual void ResetNonceCount() = 0;
  virtual DWORD GetNonceCount() = 0;
  // Changes the number only; the text stays as it was until IncrNonceCount formats the next one.
  // After SetNonceCount(9) that text is "0000000a".
  virtual void SetNonceCount(DWORD ulCount) = 0;
  virtual LPCWSTR GetNonceCountText() = 0;
  virtual void SetNonceCountText(LPCWSTR pszText) = 0;
  // False for an unknown method code, with wsOut left untouched. Otherwise the text ends in a
  // blank, as in "GET ", so the request target can follow directly.
  virtual bool GetHTTPMethodText(std::u16string& wsOut) = 0;
  virtual DWORD GetContentCallbackMode() = 0;
  virtual void SetContentCallbackMode(DWORD ulMode) = 0;
  virtual DWORD GetContentChunkSize() = 0;
  virtual void SetContentChunkSize(DWORD ulSize) = 0;
  // Added last, after the operations above: removes an extra header (the client drops "Authorization" before
  // a redirection to another origin).
  virtual void RemoveExtraHeader(const std::u16string& wsName) = 0;
  // Whether the last challenge carried an opaque value (even an empty one): only then is it sent back.
  virtual bool HasOpaque() = 0;
  // Independent of SetOpaque, so code that records or clears a challenge has to set both.
  virtual void SetHasOpaque(bool bHas) = 0;
  // The most body bytes the response may bring; a longer body ends the response as it arrives (0x83E8F5F5).
  // 0 means the client's cap for any body, kDefaultMaxContentLength.
  virtual DWORD GetMaxContentLength() = 0;
  virtual void SetMaxContentLength(DWORD ulMax) = 0;

 protected:
  ~IHTTPNavigateParams() = default;
};

// Setters turn a null string into an empty one, so the getters that return a field's c_str() never
// give null. Those pointers hold only until the field is set again or the object is destroyed;
// copy the text if it is needed longer.
class CHTTPNavigateParams : public IHTTPNavigateParams {
 public:
  CHTTPNavigateParams() = default;
  // Public and virtual here, unlike in the interface, so a derived object can be deleted through a
  // pointer to this class.
  virtual ~CHTTPNavigateParams() = default;

  LPCWSTR GetURI() override { return m_wsURI.c_str(); }
  void SetURI(LPCWSTR p) override { m_wsURI = p ? p : u""; }
  LPCWSTR GetUserNameW() override { return m_wsUserName.c_str(); }
  void SetUserName(LPCWSTR p) override { m_wsUserName = p ? p : u""; }
  LPCWSTR GetPassword() override { return m_wsPassword.c_str(); }
  void SetPassword(LPCWSTR p) override { m_wsPassword = p ? p : u""; }
  DWORD GetHTTPRequestMethod() override { return m_ulMethod; }
  void SetHTTPRequestMethod(DWORD ul) override { m_ulMethod = ul; }
  // Rebuilds m_wsExtraHeaders on each call, so the pointer from an earlier call must not be used
  // afterwards.
  LPCWSTR GetExtraHeaders() override;
  void SetExtraHeaders(const HeaderMap& headers) override { m_ExtraHeaders = headers; }
  void SetExtraHeaders(LPCWSTR pszHeaders) override;
  LPCWSTR GetExtraHeader(const std::u16string& wsName) override;
  // A second call with the same name overwrites the first value, so a header cannot be repeated
  // this way.
  void AddExtraHeader(const std::u16string& wsName, const std::u16string& wsValue) override {
    m_ExtraHeaders[wsName] = wsValue;
  }
  LPCWSTR GetDataType() override { return m_wsDataType.c_str(); }
  void SetDataType(LPCWSTR p) override { m_wsDataType = p ? p : u""; }
  // pbOmit may be null when only the length is wanted.
  DWORD GetDataLength(bool* pbOmit) override {
    if (pbOmit) *pbOmit = m_bOmitContentLength;
    return m_ulDataLength;
  }
  // Sets the omit flag as well, so it overrides an earlier SetContentLengthOmitted.
  void SetDataLength(DWORD ul, bool bOmit) override {
    m_ulDataLength = ul;
    m_bOmitContentLength = bOmit;
  }
  bool IsContentLengthOmitted() override { return m_bOmitContentLength; }
  void SetContentLengthOmitted(bool b) override { m_bOmitContentLength = b; }
  const unsigned char* GetData() override { return m_pData; }
  void SetData(const unsigned char* p) override { m_pData = p; }
  DWORD GetFlags() override { return m_ulFlags; }
  void SetFlags(DWORD ul) override { m_ulFlags = ul; }
  SContentBuffer* GetContentBuffer() override { return m_pContentBuffer; }
  void SetContentBuffer(SContentBuffer* p) override { m_pContentBuffer = p; }
  void* GetSendStatusParam() override { return m_pSendStatusParam; }
  void SetSendStatusParam(void* p) override { m_pSendStatusParam = p; }
  void* GetReadStatusParam() override { return m_pReadStatusParam; }
  void SetReadStatusParam(void* p) override { m_pReadStatusParam = p; }
  void* GetReadContentParam() override { return m_pReadContentParam; }
  void SetReadContentParam(void* p) override { m_pReadContentParam = p; }
  SendStatusCallback GetSendStatusCallback() override { return m_pfnSendStatus; }
  void SetSendStatusCallback(SendStatusCallback pfn) override { m_pfnSendStatus = pfn; }
  ReadStatusCallback GetReadStatusCallback() override { return m_pfnReadStatus; }
  void SetReadStatusCallback(ReadStatusCallback pfn) override { m_pfnReadStatus = pfn; }
  ReadContentCallback GetReadContentCallback() override { return m_pfnReadContent; }
  void SetReadContentCallback(ReadContentCallback pfn) override { m_pfnReadContent = pfn; }
  DWORD GetAuthScheme() override { return m_ulAuthScheme; }
  void SetAuthScheme(DWORD ul) override { m_ulAuthScheme = ul; }
  bool TriedAuthenticating() override { return m_bTriedAuthenticating; }
  void SetTriedAuthenticating(bool b) override { m_bTriedAuthenticating = b; }
  LPCWSTR GetRealm() override { return m_wsRealm.c_str(); }
  void SetRealm(LPCWSTR p) override { m_wsRealm = p ? p : u""; }
  LPCWSTR GetOpaque() override { return m_wsOpaque.c_str(); }
  void SetOpaque(LPCWSTR p) override { m_wsOpaque = p ? p : u""; }
  LPCWSTR GetNonce() override { return m_wsNonce.c_str(); }
  void SetNonce(LPCWSTR p) override { m_wsNonce = p ? p : u""; }
  LPCWSTR GetCNonce() override;
  void SetCNonce(LPCWSTR p) override { m_wsCNonce = p ? p : u""; }
  LPCWSTR IncrNonceCount() override;
  // The next IncrNonceCount then yields "00000001", the count Digest expects with the first use of
  // a nonce.
  void ResetNonceCount() override { m_ulNonceCount = 0; }
  DWORD GetNonceCount() override { return m_ulNonceCount; }
  void SetNonceCount(DWORD ul) override { m_ulNonceCount = ul; }
  LPCWSTR GetNonceCountText() override { return m_wsNonceCountText.c_str(); }
  void SetNonceCountText(LPCWSTR p) override { m_wsNonceCountText = p ? p : u""; }
  bool GetHTTPMethodText(std::u16string& wsOut) override;
  DWORD GetContentCallbackMode() override { return m_ulContentCallbackMode; }
  void SetContentCallbackMode(DWORD ul) override { m_ulContentCallbackMode = ul; }
  DWORD GetContentChunkSize() override { return m_ulContentChunkSize; }
  void SetContentChunkSize(DWORD ul) override { m_ulContentChunkSize = ul; }
  // Erasing an absent name does nothing. The name has to match exactly, case included.
  void RemoveExtraHeader(const std::u16string& wsName) override { m_ExtraHeaders.erase(wsName); }
  bool HasOpaque() override { return m_bHasOpaque; }
  void SetHasOpaque(bool b) override { m_bHasOpaque = b; }
  DWORD GetMaxContentLength() override { return m_ulMaxContentLength; }
  void SetMaxContentLength(DWORD ul) override { m_ulMaxContentLength = ul; }

 private:
  std::u16string m_wsURI;
  std::u16string m_wsUserName;
  std::u16string m_wsPassword;
  DWORD m_ulMethod = kHttpGet;
  // Only the storage behind the text GetExtraHeaders returns; the headers themselves are in
  // m_ExtraHeaders.
  std::u16string m_wsExtraHeaders;
  std::u16string m_wsDataType;
  // Kept apart from m_pData; nothing in this class checks that the two agree.
  DWORD m_ulDataLength = 0;
  bool m_bOmitContentLength = false;
  const unsigned char* m_pData = nullptr;
  DWORD m_ulFlags = 0;
  // Not owned: neither SetContentBuffer nor the destructor frees the record or the bytes it points
  // to.
  SContentBuffer* m_pContentBuffer = nullptr;
  // The three callback parameters are stored and returned as they are, never dereferenced or freed
  // here.
  void* m_pSendStatusParam = nullptr;
  void* m_pReadStatusParam = nullptr;
  void* m_pReadContentParam = nullptr;
  SendStatusCallback m_pfnSendStatus = nullptr;
  ReadStatusCallback m_pfnReadStatus = nullptr;
  ReadContentCallback m_pfnReadContent = nullptr;
  DWORD m_ulContentCallbackMode = 0;
  DWORD m_ulContentChunkSize = 0;
  // Sorted by name with an exact comparison: headers come out in name order, not in the order
  // added, and "Host" and "HOST" would be two entries.
  HeaderMap m_ExtraHeaders;
  DWORD m_ulAuthScheme = 0;
  // No other method of this class resets it, so params used for another request keep it until the
  // setter is called.
  bool m_bTriedAuthenticating = false;
  std::u16string m_wsRealm;
  std::u16string m_wsOpaque;
  std::u16string m_wsNonce;
  // Empty means that none has been made yet, so SetCNonce(nullptr) makes the next GetCNonce
  // produce a new one.
  std::u16string m_wsCNonce;
  DWORD m_ulNonceCount = 0;
  std::u16string m_wsNonceCountText;
  bool m_bHasOpaque = false;
  // A 0 is returned as it stands; putting the default in its place is left to whoever reads it.
  DWORD m_ulMaxContentLength = 0;
};

}  // namespace ZuIOStack
