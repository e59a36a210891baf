#pragma once
// The COM objects the communication-server connection hands the server: the progress of one call, and the
// status and content callbacks of one request.
#include "deviceio/httpclient/HTTPNavigateParams.h"
#include "deviceio/ionetworkproxy/LinkwrightCom.h"
#include "foundation/utils/Progress.h"
#include "platform/com/ComObject.h"

namespace ZuIOStack {

// Lives on the stack for one call: its counts do nothing.
class CIOProgressWrapper : public LinkwrightComLib::IProgressWrapper {
 public:
  explicit CIOProgressWrapper(ZuUtils::IProgress* pProgress) : m_pProgress(pProgress) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE SetProgress(double dPercent) override;

 private:
  ZuUtils::IProgress* m_pProgress;
  bool m_bReserved = false;
  double m_dReserved = 0;
  DWORD m_ulReserved = 0;
};

// Heap objects created with one reference.
class CNavigateStatusCallbackClient
    : public zu::com::ComObject<zu::com::Answer<LinkwrightComLib::INavigateStatusCallback,
                                                LinkwrightComLib::IID_INavigateStatusCallback>> {
 public:
  explicit CNavigateStatusCallbackClient(SendStatusCallback pfnCallback) : m_pfnCallback(pfnCallback) {}
  // S_FALSE without a callback or text; passes at most the BSTR's own length.
  HRESULT STDMETHODCALLTYPE OnStatus(BSTR* pbstrText, ULONG ulLength, ULONGLONG ullParam) override;

 private:
  ~CNavigateStatusCallbackClient() override = default;
  SendStatusCallback m_pfnCallback;
};

class CNavigateContentCallbackClient
    : public zu::com::ComObject<zu::com::Answer<LinkwrightComLib::INavigateContentCallback,
                                                LinkwrightComLib::IID_INavigateContentCallback>> {
 public:
  explicit CNavigateContentCallbackClient(ReadContentCallback pfnCallback) : m_pfnCallback(pfnCallback) {}
  // S_FALSE unless the record holds a byte array of exactly its size with no more used than that; otherwise the
  // callback's answer (S_OK go on, S_FALSE stop).
  HRESULT STDMETHODCALLTYPE OnContent(BYTE* pContent, ULONGLONG ullParam) override;

 private:
  ~CNavigateContentCallbackClient() override = default;
  ReadContentCallback m_pfnCallback;
};

// The bytes of a content record's array when it holds exactly its size and no more is used; null otherwise.
const BYTE* ContentRecordBytes(const BYTE* pContent, DWORD& ulSize, DWORD& ulUsed);

}  // namespace ZuIOStack
