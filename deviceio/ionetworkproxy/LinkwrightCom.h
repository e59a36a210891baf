#pragma once
// The communication server's COM contract as this system reaches it. ICommunication is a dual interface: after
// the seven IUnknown and IDispatch slots come InitializeSocketServer, Open, Close, one method the system does not
// call, Read, Write, IsOpen, IsHTTPCapable and Navigate. Records travel as pointers to their bytes (little-endian,
// x64 layout, offsets in IONetworkProxyCom.cpp); a failing HRESULT is the server's failure.
#include "platform/com/Com.h"

namespace LinkwrightComLib {

// The server's built-in class identifier, used when the configuration names none.
DEFINE_GUID(CLSID_Communication, 0x7B4E0C10, 0x52A1, 0x4C3D, 0x8E, 0x61, 0x1F, 0x0A, 0x33, 0xC0, 0x00, 0x01);
DEFINE_GUID(IID_ICommunication, 0x7B4E0C11, 0x52A1, 0x4C3D, 0x8E, 0x61, 0x1F, 0x0A, 0x33, 0xC0, 0x00, 0x01);
DEFINE_GUID(IID_IProgressWrapper, 0x7B4E0C12, 0x52A1, 0x4C3D, 0x8E, 0x61, 0x1F, 0x0A, 0x33, 0xC0, 0x00, 0x01);
DEFINE_GUID(IID_INavigateStatusCallback, 0x7B4E0C13, 0x52A1, 0x4C3D, 0x8E, 0x61, 0x1F, 0x0A, 0x33, 0xC0, 0x00,
            0x01);
DEFINE_GUID(IID_INavigateContentCallback, 0x7B4E0C14, 0x52A1, 0x4C3D, 0x8E, 0x61, 0x1F, 0x0A, 0x33, 0xC0, 0x00,
            0x01);

struct IProgressWrapper : IUnknown {
  // S_OK to go on, S_FALSE to stop.
  virtual HRESULT STDMETHODCALLTYPE SetProgress(double dPercent) = 0;
};

struct INavigateStatusCallback : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE OnStatus(BSTR* pbstrText, ULONG ulLength, ULONGLONG ullParam) = 0;
};

struct INavigateContentCallback : IUnknown {
  // pContent: a content record (byte-array VARIANT, u32 size, u32 used; 32 bytes).
  virtual HRESULT STDMETHODCALLTYPE OnContent(BYTE* pContent, ULONGLONG ullParam) = 0;
};

struct ICommunication : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE InitializeSocketServer(BYTE* pServerRecord) = 0;
  virtual HRESULT STDMETHODCALLTYPE Open(ULONG ulTimeout, BSTR* pbstrServiceAddress, BSTR* pbstrHost, BSTR* pbstrPort,
                                         ULONG* pulResult, IProgressWrapper* pProgress) = 0;
  virtual HRESULT STDMETHODCALLTYPE Close(ULONG* pulResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved() = 0;
  virtual HRESULT STDMETHODCALLTYPE Read(BYTE* pIORecord, ULONG* pulResult, IProgressWrapper* pProgress) = 0;
  virtual HRESULT STDMETHODCALLTYPE Write(BYTE* pIORecord, ULONG* pulResult, IProgressWrapper* pProgress) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsOpen() = 0;
  virtual HRESULT STDMETHODCALLTYPE IsHTTPCapable() = 0;
  virtual HRESULT STDMETHODCALLTYPE Navigate(BYTE* pRequestRecord, BYTE* pClientRecord, IProgressWrapper* pProgress) = 0;
};

// Record sizes.
constexpr size_t kServerRecordSize = 144;
constexpr size_t kIORecordSize = 96;
constexpr size_t kRequestRecordSize = 216;
constexpr size_t kClientRecordSize = 88;
constexpr size_t kContentRecordSize = 32;

}  // namespace LinkwrightComLib
