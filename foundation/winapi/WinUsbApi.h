/*
 * Gives callers WinUSB through an abstract interface and one global pointer to it. A call goes
 * through g_pWinUsbApi to the override in CWinUsbApi, which reaches the library through the
 * function pointer kept for that export. The module handle, the once flag and those pointers are
 * the state the operations share. The first operation pays for the load. Because a missing export
 * answers 0 like a failed call, callers cannot tell the two apart by the result alone.
 */
#pragma once
// The WinUSB wrapper: the 22 entry points of "winusb.dll", resolved at run time. Without the library (or without
// one of its exports) the affected operations answer 0 (FALSE, or null for the two parse operations), call
// nothing and leave the last error as it was.
#include <mutex>

#include "platform/file/FileIo.h"
#include "platform/winusb/WinUsb.h"

namespace ZuWinApi {

// The declarations follow the WinUSB functions in name, order of parameters and types. Every
// method is pure virtual, so a class that leaves one out stays abstract and cannot stand behind
// the global pointer. Adding or moving a method changes the virtual table, so code that calls
// through the interface and code that implements it have to be built from the same header.
class IWinUsbApi {
 public:
  // The interface handle stored here is the one the later calls take. WinUsb_Free gives it back;
  // the device handle stays the caller's and is closed separately.
  virtual BOOL WinUsb_Initialize(HANDLE DeviceHandle, PWINUSB_INTERFACE_HANDLE InterfaceHandle) = 0;
  virtual BOOL WinUsb_Free(WINUSB_INTERFACE_HANDLE InterfaceHandle) = 0;
  // The index counts the further interfaces from 0, so 0 is the first one after the interface that
  // WinUsb_Initialize answered. The handle obtained needs a WinUsb_Free of its own.
  virtual BOOL WinUsb_GetAssociatedInterface(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR AssociatedInterfaceIndex,
                                             PWINUSB_INTERFACE_HANDLE AssociatedInterfaceHandle) = 0;
  virtual BOOL WinUsb_GetDescriptor(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR DescriptorType, UCHAR Index,
                                    USHORT LanguageID, PUCHAR Buffer, ULONG BufferLength,
                                    PULONG LengthTransferred) = 0;
  virtual BOOL WinUsb_QueryInterfaceSettings(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR AlternateInterfaceNumber,
                                             PUSB_INTERFACE_DESCRIPTOR UsbAltInterfaceDescriptor) = 0;
  // BufferLength works both ways: the room in Buffer on entry, the bytes written on return. It has
  // to be set again before each call that reuses it.
  virtual BOOL WinUsb_QueryDeviceInformation(WINUSB_INTERFACE_HANDLE InterfaceHandle, ULONG InformationType,
                                             PULONG BufferLength, PVOID Buffer) = 0;
  virtual BOOL WinUsb_SetCurrentAlternateSetting(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR SettingNumber) = 0;
  virtual BOOL WinUsb_GetCurrentAlternateSetting(WINUSB_INTERFACE_HANDLE InterfaceHandle, PUCHAR SettingNumber) = 0;
  virtual BOOL WinUsb_QueryPipe(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR AlternateInterfaceNumber,
                                UCHAR PipeIndex, PWINUSB_PIPE_INFORMATION PipeInformation) = 0;
  virtual BOOL WinUsb_SetPipePolicy(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR PipeID, ULONG PolicyType,
                                    ULONG ValueLength, PVOID Value) = 0;
  virtual BOOL WinUsb_GetPipePolicy(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR PipeID, ULONG PolicyType,
                                    PULONG ValueLength, PVOID Value) = 0;
  // With an OVERLAPPED, FALSE together with ERROR_IO_PENDING means the transfer has started, and
  // both Buffer and the OVERLAPPED must live until it completes. A missing export also answers
  // FALSE but keeps the old last error, so a pending code left by an earlier call would look like
  // a started transfer unless the caller resets the error first.
  virtual BOOL WinUsb_ReadPipe(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR PipeID, PUCHAR Buffer,
                               ULONG BufferLength, PULONG LengthTransferred, LPOVERLAPPED Overlapped) = 0;
  virtual BOOL WinUsb_WritePipe(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR PipeID, PUCHAR Buffer,
                                ULONG BufferLength, PULONG LengthTransferred, LPOVERLAPPED Overlapped) = 0;
  virtual BOOL WinUsb_ControlTransfer(WINUSB_INTERFACE_HANDLE InterfaceHandle, WINUSB_SETUP_PACKET SetupPacket,
                                      PUCHAR Buffer, ULONG BufferLength, PULONG LengthTransferred,
                                      LPOVERLAPPED Overlapped) = 0;
  virtual BOOL WinUsb_ResetPipe(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR PipeID) = 0;
  virtual BOOL WinUsb_AbortPipe(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR PipeID) = 0;
  virtual BOOL WinUsb_FlushPipe(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR PipeID) = 0;
  virtual BOOL WinUsb_SetPowerPolicy(WINUSB_INTERFACE_HANDLE InterfaceHandle, ULONG PolicyType, ULONG ValueLength,
                                     PVOID Value) = 0;
  virtual BOOL WinUsb_GetPowerPolicy(WINUSB_INTERFACE_HANDLE InterfaceHandle, ULONG PolicyType, PULONG ValueLength,
                                     PVOID Value) = 0;
  // With bWait FALSE an unfinished transfer answers FALSE instead of blocking, so that result
  // alone does not mean that the transfer failed.
  virtual BOOL WinUsb_GetOverlappedResult(WINUSB_INTERFACE_HANDLE InterfaceHandle, LPOVERLAPPED lpOverlapped,
                                          LPDWORD lpNumberOfBytesTransferred, BOOL bWait) = 0;
  // The five criteria are LONG so that -1 can mean "match anything" and stay distinct from a real
  // byte value such as class 0xFF, which is 255. The answer points into the caller's configuration
  // descriptor: it is not freed, and it is valid only as long as that buffer. Null means no match
  // as well as no export.
  virtual PUSB_INTERFACE_DESCRIPTOR WinUsb_ParseConfigurationDescriptor(
      PUSB_CONFIGURATION_DESCRIPTOR ConfigurationDescriptor, PVOID StartPosition, LONG InterfaceNumber,
      LONG AlternateSetting, LONG InterfaceClass, LONG InterfaceSubClass, LONG InterfaceProtocol) = 0;
  // Also answers a pointer into the caller's buffer. To find the next match, start again behind
  // the last one: a 9-byte descriptor found at offset 9 makes offset 18 the next start.
  virtual PUSB_COMMON_DESCRIPTOR WinUsb_ParseDescriptors(PVOID DescriptorBuffer, ULONG TotalLength,
                                                         PVOID StartPosition, LONG DescriptorType) = 0;

 protected:
  // Not deleted through the interface: it has no virtual destructor.
  ~IWinUsbApi() = default;
};

// Loads "winusb.dll" and resolves the 22 exports on first use (the constructor runs at compile time and loads
// nothing); a missing library leaves every entry point null.
class CWinUsbApi : public IWinUsbApi {
 public:
  // All members have constant initializers, so an object with static storage is ready before any
  // dynamic initializer runs and can be used from one. A member that needs run-time construction
  // would break this.
  constexpr CWinUsbApi() = default;
  // Frees "winusb.dll" when it was loaded.
  ~CWinUsbApi();
  // A copy would hold the same module handle, and both destructors would free it.
  CWinUsbApi(const CWinUsbApi&) = delete;
  CWinUsbApi& operator=(const CWinUsbApi&) = delete;

  BOOL WinUsb_Initialize(HANDLE DeviceHandle, PWINUSB_INTERFACE_HANDLE InterfaceHandle) override;
  BOOL WinUsb_Free(WINUSB_INTERFACE_HANDLE InterfaceHandle) override;
  BOOL WinUsb_GetAssociatedInterface(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR AssociatedInterfaceIndex,
                                     PWINUSB_INTERFACE_HANDLE AssociatedInterfaceHandle) override;
  BOOL WinUsb_GetDescriptor(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR DescriptorType, UCHAR Index,
                            USHORT LanguageID, PUCHAR Buffer, ULONG BufferLength, PULONG LengthTransferred) override;
  BOOL WinUsb_QueryInterfaceSettings(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR AlternateInterfaceNumber,
                                     PUSB_INTERFACE_DESCRIPTOR UsbAltInterfaceDescriptor) override;
  BOOL WinUsb_QueryDeviceInformation(WINUSB_INTERFACE_HANDLE InterfaceHandle, ULONG InformationType,
                                     PULONG BufferLength, PVOID Buffer) override;
  BOOL WinUsb_SetCurrentAlternateSetting(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR SettingNumber) override;
  BOOL WinUsb_GetCurrentAlternateSetting(WINUSB_INTERFACE_HANDLE InterfaceHandle, PUCHAR SettingNumber) override;
  BOOL WinUsb_QueryPipe(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR AlternateInterfaceNumber, UCHAR PipeIndex,
                        PWINUSB_PIPE_INFORMATION PipeInformation) override;
  BOOL WinUsb_SetPipePolicy(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR PipeID, ULONG PolicyType,
                            ULONG ValueLength, PVOID Value) override;
  BOOL WinUsb_GetPipePolicy(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR PipeID, ULONG PolicyType,
                            PULONG ValueLength, PVOID Value) override;
  BOOL WinUsb_ReadPipe(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR PipeID, PUCHAR Buffer, ULONG BufferLength,
                       PULONG LengthTransferred, LPOVERLAPPED Overlapped) override;
  BOOL WinUsb_WritePipe(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR PipeID, PUCHAR Buffer, ULONG BufferLength,
                        PULONG LengthTransferred, LPOVERLAPPED Overlapped) override;
  BOOL WinUsb_ControlTransfer(WINUSB_INTERFACE_HANDLE InterfaceHandle, WINUSB_SETUP_PACKET SetupPacket, PUCHAR Buffer,
                              ULONG BufferLength, PULONG LengthTransferred, LPOVERLAPPED Overlapped) override;
  BOOL WinUsb_ResetPipe(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR PipeID) override;
  BOOL WinUsb_AbortPipe(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR PipeID) override;
  BOOL WinUsb_FlushPipe(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR PipeID) override;
  BOOL WinUsb_SetPowerPolicy(WINUSB_INTERFACE_HANDLE InterfaceHandle, ULONG PolicyType, ULONG ValueLength,
                             PVOID Value) override;
  BOOL WinUsb_GetPowerPolicy(WINUSB_INTERFACE_HANDLE InterfaceHandle, ULONG PolicyType, PULONG ValueLength,
                             PVOID Value) override;
  BOOL WinUsb_GetOverlappedResult(WINUSB_INTERFACE_HANDLE InterfaceHandle, LPOVERLAPPED lpOverlapped,
                                  LPDWORD lpNumberOfBytesTransferred, BOOL bWait) override;
  PUSB_INTERFACE_DESCRIPTOR WinUsb_ParseConfigurationDescriptor(PUSB_CONFIGURATION_DESCRIPTOR ConfigurationDescriptor,
                                                                PVOID StartPosition, LONG InterfaceNumber,
                                                                LONG AlternateSetting, LONG InterfaceClass,
                                                                LONG InterfaceSubClass,
                                                                LONG InterfaceProtocol) override;
  PUSB_COMMON_DESCRIPTOR WinUsb_ParseDescriptors(PVOID DescriptorBuffer, ULONG TotalLength, PVOID StartPosition,
                                                 LONG DescriptorType) override;

 private:
  // A library may lack single exports, so pointers can stay null one by one; a loaded module does
  // not prove that a given pointer is set.
  void Load();

  // Lets one thread load while other first callers wait, so that none sees half of the pointers
  // filled. After a load that returned normally there is no second one, even if the library was
  // not found.
  std::once_flag m_loaded;
  // Null while nothing is loaded, which tells the destructor whether there is a library to free.
  // The pointers below lead into this module and are dead once it is freed.
  HMODULE m_hWinUsb = nullptr;
  // One pointer for each export, in the order of the methods. A new operation needs its
  // declaration in the interface, its override and a pointer here that starts as null.
  PFN_WinUsb_Initialize m_pfnInitialize = nullptr;
  PFN_WinUsb_Free m_pfnFree = nullptr;
  PFN_WinUsb_GetAssociatedInterface m_pfnGetAssociatedInterface = nullptr;
  PFN_WinUsb_GetDescriptor m_pfnGetDescriptor = nullptr;
  PFN_WinUsb_QueryInterfaceSettings m_pfnQueryInterfaceSettings = nullptr;
  PFN_WinUsb_QueryDeviceInformation m_pfnQueryDeviceInformation = nullptr;
  PFN_WinUsb_SetCurrentAlternateSetting m_pfnSetCurrentAlternateSetting = nullptr;
  PFN_WinUsb_GetCurrentAlternateSetting m_pfnGetCurrentAlternateSetting = nullptr;
  PFN_WinUsb_QueryPipe m_pfnQueryPipe = nullptr;
  PFN_WinUsb_SetPipePolicy m_pfnSetPipePolicy = nullptr;
  PFN_WinUsb_GetPipePolicy m_pfnGetPipePolicy = nullptr;
  PFN_WinUsb_ReadPipe m_pfnReadPipe = nullptr;
  PFN_WinUsb_WritePipe m_pfnWritePipe = nullptr;
  PFN_WinUsb_ControlTransfer m_pfnControlTransfer = nullptr;
  PFN_WinUsb_ResetPipe m_pfnResetPipe = nullptr;
  PFN_WinUsb_AbortPipe m_pfnAbortPipe = nullptr;
  PFN_WinUsb_FlushPipe m_pfnFlushPipe = nullptr;
  PFN_WinUsb_SetPowerPolicy m_pfnSetPowerPolicy = nullptr;
  PFN_WinUsb_GetPowerPolicy m_pfnGetPowerPolicy = nullptr;
  PFN_WinUsb_GetOverlappedResult m_pfnGetOverlappedResult = nullptr;
  PFN_WinUsb_ParseConfigurationDescriptor m_pfnParseConfigurationDescriptor = nullptr;
  PFN_WinUsb_ParseDescriptors m_pfnParseDescriptors = nullptr;
};

// Typed as the interface and not const, so another implementation can be put in its place.
// Deleting through it does not compile, because the interface's destructor is protected.
extern IWinUsbApi* g_pWinUsbApi;

}  // namespace ZuWinApi
