/*
 * A caller hands over a client once through Initialize and then calls the PUT and POST forms,
 * which fail with E_UNEXPECTED while no client is set. The ETag string carries data both ways: its
 * value goes out as If-None-Match, and a successful answer replaces it. Location and headers only
 * carry data back. The private pair splits the work into a step that takes a document and a step
 * that takes finished text.
 */
#pragma once
// Writes documents to the device with PUT and POST and hands back the answer's ETag, Location and headers. A
// device that answers 503 is asked again every 500 ms until the retry budget is spent.
#include <string>

#include "datamodel/documents/XmlDocument.h"
#include "deviceio/httpclient/HTTPClient.h"
#include "foundation/utils/Disposable.h"
#include "foundation/utils/Progress.h"

namespace ZuDeviceModel {

class IXmlDocumentSender : public virtual IDisposable {
 public:
  // Null is refused with E_INVALIDARG. The sender takes its own reference on the client and gives
  // it back when it is disposed of, so the caller may release its own at any time.
  virtual HRESULT Initialize(ZuIOStack::IHTTPClient* pClient) = 0;
  // With bDrain false the request carries kNavigateNoDrain. A failed send leaves wsETag as it was
  // but clears wsLocation, while a successful answer without an ETag empties wsETag.
  virtual HRESULT PutDocument(IXmlDocument* pDocument, const std::u16string& wsUri, bool bDrain,
                              std::u16string& wsETag, std::u16string& wsLocation, ZuIOStack::HeaderMap& headers,
                              ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT PutDocument(IXmlDocument* pDocument, const std::u16string& wsUri, std::u16string& wsETag,
                              std::u16string& wsLocation, ZuIOStack::HeaderMap& headers,
                              ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT PostDocument(const std::u16string& wsUri, std::u16string& wsETag, std::u16string& wsLocation,
                               ZuIOStack::HeaderMap& headers, ZuUtils::IProgress* pProgress) = 0;
  // A null document is E_INVALIDARG here and not a POST without a body; the form above is for
  // that.
  virtual HRESULT PostDocument(IXmlDocument* pDocument, const std::u16string& wsUri, std::u16string& wsETag,
                               std::u16string& wsLocation, ZuIOStack::HeaderMap& headers,
                               ZuUtils::IProgress* pProgress) = 0;
  // Milliseconds of 503 answers after which a send gives up; 0xFFFFFFFF never.
  virtual void SetRetryBudget(DWORD ulMilliseconds) = 0;
};

class CXmlDocumentSender : public IDisposableImpl, public IXmlDocumentSender {
 public:
  // Allows 20 waits of 500 ms, so a device that keeps answering 503 gets 21 sends.
  static constexpr DWORD kDefaultRetryBudget = 10000;
  static constexpr DWORD kNoRetryLimit = 0xFFFFFFFF;
  // Waits are whole intervals: a budget of 1 still waits 500 ms once, and 501 waits twice.
  static constexpr DWORD kRetryInterval = 500;

  CXmlDocumentSender() = default;
  ~CXmlDocumentSender() override;

  ZU_IMPLEMENT_IDISPOSABLE()
  const char* GetTypeName() const override { return "CXmlDocumentSender"; }

  HRESULT Initialize(ZuIOStack::IHTTPClient* pClient) override;
  HRESULT PutDocument(IXmlDocument* pDocument, const std::u16string& wsUri, bool bDrain, std::u16string& wsETag,
                      std::u16string& wsLocation, ZuIOStack::HeaderMap& headers,
                      ZuUtils::IProgress* pProgress) override;
  HRESULT PutDocument(IXmlDocument* pDocument, const std::u16string& wsUri, std::u16string& wsETag,
                      std::u16string& wsLocation, ZuIOStack::HeaderMap& headers,
                      ZuUtils::IProgress* pProgress) override;
  HRESULT PostDocument(const std::u16string& wsUri, std::u16string& wsETag, std::u16string& wsLocation,
                       ZuIOStack::HeaderMap& headers, ZuUtils::IProgress* pProgress) override;
  HRESULT PostDocument(IXmlDocument* pDocument, const std::u16string& wsUri, std::u16string& wsETag,
                       std::u16string& wsLocation, ZuIOStack::HeaderMap& headers,
                       ZuUtils::IProgress* pProgress) override;
  // With 0 the first 503 ends the send without a wait.
  void SetRetryBudget(DWORD ulMilliseconds) override { m_ulRetryBudget = ulMilliseconds; }

 private:
  enum Method : DWORD { kPut = 1, kPost = 2 };

  HRESULT SendDocument(Method method, IXmlDocument* pDocument, const std::u16string& wsUri, bool bDrain,
                       std::u16string& wsETag, std::u16string& wsLocation, ZuIOStack::HeaderMap& headers,
                       ZuUtils::IProgress* pProgress);
  // Takes the body as text, so a resend repeats the same bytes without serialising the document
  // again.
  HRESULT SendPayload(Method method, const std::u16string& wsUri, const std::string& payload, bool bDrain,
                      std::u16string& wsETag, std::u16string& wsLocation, ZuIOStack::HeaderMap& headers,
                      ZuUtils::IProgress* pProgress);

  DWORD m_ulRetryBudget = kDefaultRetryBudget;
  ZuIOStack::IHTTPClient* m_pHTTPClient = nullptr;
};

}  // namespace ZuDeviceModel
