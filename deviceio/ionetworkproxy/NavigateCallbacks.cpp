/*
 * Carries the server's COM calls back to the caller's plain callbacks and progress object. Both
 * callback clients answer S_FALSE when they have no callback or the data is unusable. OnContent
 * and SetProgress pass the callee's wish to stop back to the server, while OnStatus has no such
 * answer to give. ContentRecordBytes checks a content record for OnContent and also for the
 * copy-back in CIONetworkProxyCom::Navigate.
 */
#include "deviceio/ionetworkproxy/NavigateCallbacks.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/kernel/Interlocked.h"

namespace ZuIOStack {

// Both sizes are written before the checks, so they are filled in even when null comes back. An
// array of 10 bytes with size 10 and used 11 gives null. The pointer aliases the array's storage
// and is valid only while the record keeps that array.
const BYTE* ContentRecordBytes(const BYTE* pContent, DWORD& ulSize, DWORD& ulUsed) {
  VARIANT data;
  std::memcpy(&data, pContent, sizeof data);
  std::memcpy(&ulSize, pContent + 24, 4);
  std::memcpy(&ulUsed, pContent + 28, 4);
  if (data.vt != (VT_ARRAY | VT_I1) || data.parray == nullptr) return nullptr;
  if (zu::com::ByteArrayLength(data.parray) != ulSize || ulUsed > ulSize) return nullptr;
  return static_cast<const BYTE*>(data.parray->pvData);
}

HRESULT CIOProgressWrapper::QueryInterface(REFIID riid, void** ppv) {
  return zu::com::QueryAnswers<
      zu::com::Answer<LinkwrightComLib::IProgressWrapper, LinkwrightComLib::IID_IProgressWrapper>>(this, riid, ppv);
}

HRESULT CIOProgressWrapper::SetProgress(double dPercent) {
  if (m_pProgress == nullptr) return S_OK;
  return m_pProgress->SetProgress(dPercent, 0) ? S_OK : S_FALSE;
}

HRESULT CNavigateStatusCallbackClient::OnStatus(BSTR* pbstrText, ULONG ulLength, ULONGLONG ullParam) {
  if (m_pfnCallback == nullptr || pbstrText == nullptr || *pbstrText == nullptr) return S_FALSE;
  const ULONG ulCount = std::min<ULONG>(ulLength, SysStringLen(*pbstrText));
  std::string narrowed(ulCount, '\0');
  // Keeps the low byte of each UTF-16 unit.
  for (ULONG i = 0; i < ulCount; ++i) narrowed[i] = static_cast<char>((*pbstrText)[i]);
  m_pfnCallback(reinterpret_cast<const unsigned char*>(narrowed.data()), ulCount,
                reinterpret_cast<void*>(static_cast<uintptr_t>(ullParam)));
  return S_OK;
}

HRESULT CNavigateContentCallbackClient::OnContent(BYTE* pContent, ULONGLONG ullParam) {
  if (m_pfnCallback == nullptr || pContent == nullptr) return S_FALSE;
  DWORD ulSize = 0, ulUsed = 0;
  const BYTE* pBytes = ContentRecordBytes(pContent, ulSize, ulUsed);
  if (pBytes == nullptr) return S_FALSE;
  // The callback sees a copy that is freed on return, so it must not keep the pointer.
  std::unique_ptr<unsigned char[]> copy(new (std::nothrow) unsigned char[ulSize ? ulSize : 1]);
  if (!copy) return S_FALSE;
  std::memcpy(copy.get(), pBytes, ulSize);
  SContentBuffer piece{copy.get(), ulSize, ulUsed};
  return m_pfnCallback(&piece, reinterpret_cast<void*>(static_cast<uintptr_t>(ullParam))) ? S_OK : S_FALSE;
}

}  // namespace ZuIOStack
