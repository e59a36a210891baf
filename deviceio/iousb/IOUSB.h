#pragma once
// The connection to a device attached by USB: the device interface of one of its USB functions opened as a file,
// carrying the HTTP client's bytes through plain overlapped file I/O or, for WinUSB functions, through the bulk
// pipes of WinUSB. A connection bound to a device first takes the interface's cross-process channel lock, a named
// event "Global\<path with every \ as #>" held for as long as the channel is open.
//
// On a USB printing-class interface reads go through a 2048-byte read-ahead buffer: a smaller read after an empty
// buffer reads up to 2048 bytes from the device and returns from the buffer until it is empty; a read never takes
// part of its bytes from the buffer and part from the device.
#include <memory>
#include <string>
#include <vector>

#include "deviceio/iocommon/IOCommon.h"
#include "foundation/utils/Disposable.h"
#include "platform/winusb/WinUsb.h"

namespace ZuIOStack {

class CIOUSB : public CIOCommon, public IDisposableImpl {
 public:
  static constexpr DWORD kDefaultReadTimeout = 8000;
  static constexpr DWORD kDefaultWriteTimeout = 8000;
  static constexpr DWORD kShadowBufferSize = 2048;

  // The security attributes of the lock object; null when the descriptor could not be built (the lock is then
  // made with default security, never left out).
  class LockSecurity {
   public:
    virtual ~LockSecurity() = default;
    virtual LPSECURITY_ATTRIBUTES Attributes() = 0;
  };

  struct ShadowBuffer {
    std::unique_ptr<unsigned char[]> data;  // null when inactive
    DWORD capacity = 0;
    DWORD position = 0;
    DWORD fill = 0;
  };

  CIOUSB();
  ~CIOUSB() override;

  IDeviceConnection* Clone(bool bSecure) override;
  HRESULT Initialize(LPCWSTR, bool) override { return 0; }
  HRESULT Initialize(ZuDeviceManager::IDevice* pDevice, const std::vector<DWORD>& serviceTypes) override;
  HRESULT Initialize(LPCWSTR pszAddress) override;
  bool IsHTTPCapable() override { return false; }
  HRESULT Navigate(IHTTPNavigateParams*, IHTTPClient*, ZuUtils::IProgress*) override { return IOError_Fail; }
  HRESULT Open(ZuUtils::IProgress* pProgress) override;
  bool IsOpen() override;
  HRESULT Close() override;
  HRESULT ShutDown() override { return 0; }
  HRESULT JustClose() override { return 0; }
  HRESULT Read(unsigned char* pBuffer, DWORD ulSize, DWORD* pulBytesRead, ZuUtils::IProgress* pProgress) override;
  DWORD GetConnectionType() override { return kConnectionTypeUSB; }
  LPCWSTR GetAddress() override { return u"localhost"; }
  LPCWSTR GetPort() override { return nullptr; }
  void SetPort(LPCWSTR) override {}
  LPCWSTR GetServiceAddress() override;
  BOOL DoWriteFile(const void* pBuffer, DWORD ulSize, DWORD* pulDone, OVERLAPPED* pOverlapped) override;
  BOOL DoReadFile(void* pBuffer, DWORD ulSize, DWORD* pulDone, OVERLAPPED* pOverlapped) override;

  // Sets the device path and the WinUSB and read-ahead modes.
  virtual HRESULT Init(const std::u16string& wsPath);
  // Closes everything: the session count to 0, then Close.
  virtual void Cleanup();
  // Chooses the device function whose path opens and takes its channel lock.
  virtual HRESULT LockChannel(ZuDeviceManager::IDeviceFunction** ppFunction);
  virtual HRESULT LockChannelObject(const std::u16string& wsName);
  virtual void UnlockChannelObject();

  // The lock name of a device path: "Global\" and the path with every "\" replaced by "#".
  static std::u16string ChannelLockName(const std::u16string& wsPath);

  // For tests.
  LONG GetSessionCount() const { return m_lSessionCount; }
  bool HoldsChannelLock() const { return m_hChannelLock != nullptr; }
  bool IsWinUsb() const { return m_bWinUsb; }
  bool HasShadowBuffer() const { return m_ShadowBuffer.data != nullptr; }
  UCHAR GetBulkInPipe() const { return m_ucBulkInPipe; }
  UCHAR GetBulkOutPipe() const { return m_ucBulkOutPipe; }

 protected:
  // Everyone with every event right; a step that fails is logged.
  virtual std::unique_ptr<LockSecurity> MakeLockSecurity();

  void FreeWinUsb();
  void CloseFile();

  ZuDeviceManager::IUSBDevice* m_pDevice = nullptr;
  std::vector<DWORD> m_ServiceTypes;
  std::u16string m_wsDevicePath;
  HANDLE m_hChannelLock = nullptr;
  bool m_bWinUsb = false;
  WINUSB_INTERFACE_HANDLE m_hWinUsb = nullptr;
  UCHAR m_ucBulkInPipe = 0;
  UCHAR m_ucBulkOutPipe = 0;
  ShadowBuffer m_ShadowBuffer;
  // The I/O error event was seen: the handle stays broken for IsOpen although the poll consumed the event.
  bool m_bBroken = false;

 private:
  HRESULT OpenFile(ZuUtils::IProgress* pProgress);
  void QueryPipes();
};

}  // namespace ZuIOStack
