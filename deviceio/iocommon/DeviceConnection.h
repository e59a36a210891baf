#pragma once
// An open byte channel to one device (socket, HTTPS, communication server, USB, stub), reference-counted.
#include <vector>

#include "devicemanager/devicemanagerlib/Device.h"
#include "foundation/utils/Disposable.h"
#include "foundation/utils/Progress.h"
#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

namespace ZuIOStack {

class IHTTPNavigateParams;
class IHTTPClient;

// Codes of the connections.
constexpr HRESULT IOError_Fail = static_cast<HRESULT>(0x83E8F4FF);
constexpr HRESULT IOError_Timeout = static_cast<HRESULT>(0x83E8F4FE);
constexpr HRESULT IOError_Cancelled = static_cast<HRESULT>(0x83E8F4FD);
constexpr HRESULT IOError_Busy = static_cast<HRESULT>(0x83E8F4FC);
constexpr HRESULT IOError_NotAvailable = static_cast<HRESULT>(0x83E8F4FB);

// Connection types of GetConnectionType.
constexpr DWORD kConnectionTypeUSB = 1;
constexpr DWORD kConnectionTypeNetwork = 2;

class IDeviceConnection : public virtual IDisposable {
 public:
  ~IDeviceConnection() override = default;
  // A new connection to the same device (secure kind when asked) with one reference, or null.
  virtual IDeviceConnection* Clone(bool bSecure) = 0;
  virtual HRESULT Initialize(LPCWSTR pszAddress, bool bFlag) = 0;
  virtual HRESULT Initialize(ZuDeviceManager::IDevice* pDevice, const std::vector<DWORD>& serviceTypes) = 0;
  virtual HRESULT Initialize(LPCWSTR pszAddress) = 0;
  virtual bool IsHTTPCapable() = 0;
  virtual HRESULT Navigate(IHTTPNavigateParams* pParams, IHTTPClient* pClient, ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT Open(ZuUtils::IProgress* pProgress) = 0;
  virtual bool IsOpen() = 0;
  virtual HRESULT Close() = 0;
  virtual HRESULT ShutDown() = 0;
  virtual HRESULT JustClose() = 0;
  virtual void LockRead() = 0;
  virtual void UnlockRead() = 0;
  virtual void LockWrite() = 0;
  virtual void UnlockWrite() = 0;
  virtual HRESULT Read(unsigned char* pBuffer, DWORD ulSize, DWORD* pulBytesRead, ZuUtils::IProgress* pProgress) = 0;
  virtual HRESULT Write(const unsigned char* pBuffer, DWORD ulSize, DWORD* pulBytesWritten,
                        ZuUtils::IProgress* pProgress) = 0;
  virtual DWORD GetConnectionType() = 0;
  virtual LPCWSTR GetAddress() = 0;
  virtual LPCWSTR GetPort() = 0;
  virtual void SetPort(LPCWSTR pszPort) = 0;
  virtual LPCWSTR GetServiceAddress() = 0;
  virtual DWORD GetOpenTimeout() = 0;
  virtual void SetOpenTimeout(DWORD ulTimeout) = 0;
  virtual DWORD GetReadTimeout() = 0;
  virtual void SetReadTimeout(DWORD ulTimeout) = 0;
  virtual DWORD GetWriteTimeout() = 0;
  virtual void SetWriteTimeout(DWORD ulTimeout) = 0;
  virtual DWORD GetReadWaitInterval() = 0;
  virtual void SetReadWaitInterval(DWORD ulInterval) = 0;
  virtual DWORD GetWriteWaitInterval() = 0;
  virtual void SetWriteWaitInterval(DWORD ulInterval) = 0;
  virtual bool GetReconnectionState() = 0;
  virtual void SetReconnectionState(bool bState) = 0;
  // True when the channel was made anew by its last Open and nothing has been written on it since: no answer of
  // an earlier exchange can be waiting on it. Only a transport that knows this (a fresh TCP connection) says so.
  virtual bool HasCarriedNoRequest() { return false; }
};

}  // namespace ZuIOStack
