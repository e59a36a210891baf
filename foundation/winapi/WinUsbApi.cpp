/*
 * Wraps WinUSB without linking to it, so that a program still starts where winusb.dll is absent.
 * Each forwarding method first calls Load, which on its first run loads the library and looks up
 * the entry points, then calls through its own stored pointer. If that pointer is null the method
 * returns FALSE or a null pointer. The pointers are written inside one call_once and only read
 * afterwards, so threads can share the object without further locking.
 */
#include "foundation/winapi/WinUsbApi.h"

#include "foundation/winapi/StaticInstance.h"
#include "platform/module/Library.h"

namespace ZuWinApi {
namespace {

// The constructor must stay constexpr, so loading the library cannot move there; it waits for the
// first call instead.
constinit detail::StaticInstance<CWinUsbApi> s_instance;

// F is deduced from the member that receives the address, so the cast follows the member's
// declared signature. The compiler cannot check that signature against the library's.
template <class F>
void Resolve(HMODULE module, const char* name, F& entry) {
  // A missing export stores null, which the forwarding methods test for.
  entry = zu::ProcAs<F>(::GetProcAddress(module, name));
}

}  // namespace

// Usable from static constructors: a first call made there simply triggers the load.
constinit IWinUsbApi* g_pWinUsbApi = &s_instance.object;

// Does not run for s_instance, whose StaticInstance wrapper leaves its object undestroyed. For
// that instance the library stays loaded and the stored pointers stay good until the process ends.
CWinUsbApi::~CWinUsbApi() {
  if (m_hWinUsb) ::FreeLibrary(m_hWinUsb);
}

// Runs at the head of each forwarding method. After the first time it costs little more than a
// check of the flag.
void CWinUsbApi::Load() {
  // Threads that arrive during the first load wait here until it is finished, so none sees a
  // half-filled set of pointers. A load that fails also counts as done and is not tried again.
  std::call_once(m_loaded, [this] {
    // A missing library or export is an answer of 0, not an error of the caller's call.
    DWORD lastError = ::GetLastError();
    m_hWinUsb = ::LoadLibraryW(u"winusb.dll");
    // Without the library the lookups are skipped, the pointers keep their initial values and the
    // handle stays null, so the destructor has nothing to free.
    if (m_hWinUsb) {
      // Each entry stands alone: if one export is missing, its method alone reports failure and
      // the others still work. A new method needs its line here as well as its pointer.
      Resolve(m_hWinUsb, "WinUsb_Initialize", m_pfnInitialize);
      Resolve(m_hWinUsb, "WinUsb_Free", m_pfnFree);
      Resolve(m_hWinUsb, "WinUsb_GetAssociatedInterface", m_pfnGetAssociatedInterface);
      Resolve(m_hWinUsb, "WinUsb_GetDescriptor", m_pfnGetDescriptor);
      Resolve(m_hWinUsb, "WinUsb_QueryInterfaceSettings", m_pfnQueryInterfaceSettings);
      Resolve(m_hWinUsb, "WinUsb_QueryDeviceInformation", m_pfnQueryDeviceInformation);
      Resolve(m_hWinUsb, "WinUsb_SetCurrentAlternateSetting", m_pfnSetCurrentAlternateSetting);
      Resolve(m_hWinUsb, "WinUsb_GetCurrentAlternateSetting", m_pfnGetCurrentAlternateSetting);
      Resolve(m_hWinUsb, "WinUsb_QueryPipe", m_pfnQueryPipe);
      Resolve(m_hWinUsb, "WinUsb_SetPipePolicy", m_pfnSetPipePolicy);
      Resolve(m_hWinUsb, "WinUsb_GetPipePolicy", m_pfnGetPipePolicy);
      Resolve(m_hWinUsb, "WinUsb_ReadPipe", m_pfnReadPipe);
      Resolve(m_hWinUsb, "WinUsb_WritePipe", m_pfnWritePipe);
      Resolve(m_hWinUsb, "WinUsb_ControlTransfer", m_pfnControlTransfer);
      Resolve(m_hWinUsb, "WinUsb_ResetPipe", m_pfnResetPipe);
      Resolve(m_hWinUsb, "WinUsb_AbortPipe", m_pfnAbortPipe);
      Resolve(m_hWinUsb, "WinUsb_FlushPipe", m_pfnFlushPipe);
      Resolve(m_hWinUsb, "WinUsb_SetPowerPolicy", m_pfnSetPowerPolicy);
      Resolve(m_hWinUsb, "WinUsb_GetPowerPolicy", m_pfnGetPowerPolicy);
      Resolve(m_hWinUsb, "WinUsb_GetOverlappedResult", m_pfnGetOverlappedResult);
      Resolve(m_hWinUsb, "WinUsb_ParseConfigurationDescriptor", m_pfnParseConfigurationDescriptor);
      Resolve(m_hWinUsb, "WinUsb_ParseDescriptors", m_pfnParseDescriptors);
    }
    ::SetLastError(lastError);
  });
}

// Sets the pattern for the methods below: load, test the pointer, forward. The handle stored
// through InterfaceHandle is what the other calls need, and it is given back with WinUsb_Free.
// DeviceHandle remains the caller's to close, after that.
BOOL CWinUsbApi::WinUsb_Initialize(HANDLE DeviceHandle, PWINUSB_INTERFACE_HANDLE InterfaceHandle) {
  Load();
  // Load has put the last error back, so after this FALSE GetLastError does not tell that the
  // library or export was missing. InterfaceHandle is left unwritten.
  if (!m_pfnInitialize) return FALSE;
  return m_pfnInitialize(DeviceHandle, InterfaceHandle);
}

// Frees one interface handle. Those obtained from WinUsb_GetAssociatedInterface have to be freed
// separately.
BOOL CWinUsbApi::WinUsb_Free(WINUSB_INTERFACE_HANDLE InterfaceHandle) {
  Load();
  if (!m_pfnFree) return FALSE;
  return m_pfnFree(InterfaceHandle);
}

// The index counts the associated interfaces, not the device's interface numbers: 0 is the first
// one after the interface that WinUsb_Initialize opened.
BOOL CWinUsbApi::WinUsb_GetAssociatedInterface(WINUSB_INTERFACE_HANDLE InterfaceHandle,
                                               UCHAR AssociatedInterfaceIndex,
                                               PWINUSB_INTERFACE_HANDLE AssociatedInterfaceHandle) {
  Load();
  if (!m_pfnGetAssociatedInterface) return FALSE;
  return m_pfnGetAssociatedInterface(InterfaceHandle, AssociatedInterfaceIndex, AssociatedInterfaceHandle);
}

// LengthTransferred tells how many bytes of Buffer are valid, which can be fewer than
// BufferLength.
BOOL CWinUsbApi::WinUsb_GetDescriptor(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR DescriptorType, UCHAR Index,
                                      USHORT LanguageID, PUCHAR Buffer, ULONG BufferLength,
                                      PULONG LengthTransferred) {
  Load();
  if (!m_pfnGetDescriptor) return FALSE;
  return m_pfnGetDescriptor(InterfaceHandle, DescriptorType, Index, LanguageID, Buffer, BufferLength,
                            LengthTransferred);
}

BOOL CWinUsbApi::WinUsb_QueryInterfaceSettings(WINUSB_INTERFACE_HANDLE InterfaceHandle,
                                               UCHAR AlternateInterfaceNumber,
                                               PUSB_INTERFACE_DESCRIPTOR UsbAltInterfaceDescriptor) {
  Load();
  if (!m_pfnQueryInterfaceSettings) return FALSE;
  return m_pfnQueryInterfaceSettings(InterfaceHandle, AlternateInterfaceNumber, UsbAltInterfaceDescriptor);
}

// BufferLength works both ways: the buffer's size going in, the number of bytes stored coming out.
BOOL CWinUsbApi::WinUsb_QueryDeviceInformation(WINUSB_INTERFACE_HANDLE InterfaceHandle, ULONG InformationType,
                                               PULONG BufferLength, PVOID Buffer) {
  Load();
  if (!m_pfnQueryDeviceInformation) return FALSE;
  return m_pfnQueryDeviceInformation(InterfaceHandle, InformationType, BufferLength, Buffer);
}

BOOL CWinUsbApi::WinUsb_SetCurrentAlternateSetting(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR SettingNumber) {
  Load();
  if (!m_pfnSetCurrentAlternateSetting) return FALSE;
  return m_pfnSetCurrentAlternateSetting(InterfaceHandle, SettingNumber);
}

BOOL CWinUsbApi::WinUsb_GetCurrentAlternateSetting(WINUSB_INTERFACE_HANDLE InterfaceHandle, PUCHAR SettingNumber) {
  Load();
  if (!m_pfnGetCurrentAlternateSetting) return FALSE;
  return m_pfnGetCurrentAlternateSetting(InterfaceHandle, SettingNumber);
}

// PipeIndex is a position, starting at 0, within the chosen alternate setting. The PipeID that the
// transfer methods take comes from the returned PipeInformation.
BOOL CWinUsbApi::WinUsb_QueryPipe(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR AlternateInterfaceNumber,
                                  UCHAR PipeIndex, PWINUSB_PIPE_INFORMATION PipeInformation) {
  Load();
  if (!m_pfnQueryPipe) return FALSE;
  return m_pfnQueryPipe(InterfaceHandle, AlternateInterfaceNumber, PipeIndex, PipeInformation);
}

// The type of Value depends on PolicyType, and ValueLength must match it: 4 for a timeout, which
// is a ULONG.
BOOL CWinUsbApi::WinUsb_SetPipePolicy(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR PipeID, ULONG PolicyType,
                                      ULONG ValueLength, PVOID Value) {
  Load();
  if (!m_pfnSetPipePolicy) return FALSE;
  return m_pfnSetPipePolicy(InterfaceHandle, PipeID, PolicyType, ValueLength, Value);
}

// Here ValueLength is a pointer, unlike in WinUsb_SetPipePolicy, because it also returns the size
// stored.
BOOL CWinUsbApi::WinUsb_GetPipePolicy(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR PipeID, ULONG PolicyType,
                                      PULONG ValueLength, PVOID Value) {
  Load();
  if (!m_pfnGetPipePolicy) return FALSE;
  return m_pfnGetPipePolicy(InterfaceHandle, PipeID, PolicyType, ValueLength, Value);
}

// PipeID is an endpoint address whose top bit marks the direction towards the host: 0x81 is
// endpoint 1, in. With Overlapped set, FALSE together with ERROR_IO_PENDING means that the read
// has started, and Buffer and Overlapped must stay alive until it completes.
BOOL CWinUsbApi::WinUsb_ReadPipe(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR PipeID, PUCHAR Buffer,
                                 ULONG BufferLength, PULONG LengthTransferred, LPOVERLAPPED Overlapped) {
  Load();
  if (!m_pfnReadPipe) return FALSE;
  return m_pfnReadPipe(InterfaceHandle, PipeID, Buffer, BufferLength, LengthTransferred, Overlapped);
}

// The same rules hold for an overlapped write, with an out endpoint such as 0x01.
BOOL CWinUsbApi::WinUsb_WritePipe(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR PipeID, PUCHAR Buffer,
                                  ULONG BufferLength, PULONG LengthTransferred, LPOVERLAPPED Overlapped) {
  Load();
  if (!m_pfnWritePipe) return FALSE;
  return m_pfnWritePipe(InterfaceHandle, PipeID, Buffer, BufferLength, LengthTransferred, Overlapped);
}

// Goes through the default control endpoint, so it takes no PipeID; the direction is part of
// SetupPacket, which is passed by value.
BOOL CWinUsbApi::WinUsb_ControlTransfer(WINUSB_INTERFACE_HANDLE InterfaceHandle, WINUSB_SETUP_PACKET SetupPacket,
                                        PUCHAR Buffer, ULONG BufferLength, PULONG LengthTransferred,
                                        LPOVERLAPPED Overlapped) {
  Load();
  if (!m_pfnControlTransfer) return FALSE;
  return m_pfnControlTransfer(InterfaceHandle, SetupPacket, Buffer, BufferLength, LengthTransferred, Overlapped);
}

// Clears a stall on the pipe, after which transfers on it can go on.
BOOL CWinUsbApi::WinUsb_ResetPipe(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR PipeID) {
  Load();
  if (!m_pfnResetPipe) return FALSE;
  return m_pfnResetPipe(InterfaceHandle, PipeID);
}

// Cancels the pipe's pending transfers. Their buffers should still be kept until the cancelled
// operations have completed.
BOOL CWinUsbApi::WinUsb_AbortPipe(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR PipeID) {
  Load();
  if (!m_pfnAbortPipe) return FALSE;
  return m_pfnAbortPipe(InterfaceHandle, PipeID);
}

// Drops data that was read from the device but not yet handed to a caller, which happens when a
// read asked for less than a packet held.
BOOL CWinUsbApi::WinUsb_FlushPipe(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR PipeID) {
  Load();
  if (!m_pfnFlushPipe) return FALSE;
  return m_pfnFlushPipe(InterfaceHandle, PipeID);
}

BOOL CWinUsbApi::WinUsb_SetPowerPolicy(WINUSB_INTERFACE_HANDLE InterfaceHandle, ULONG PolicyType, ULONG ValueLength,
                                       PVOID Value) {
  Load();
  if (!m_pfnSetPowerPolicy) return FALSE;
  return m_pfnSetPowerPolicy(InterfaceHandle, PolicyType, ValueLength, Value);
}

BOOL CWinUsbApi::WinUsb_GetPowerPolicy(WINUSB_INTERFACE_HANDLE InterfaceHandle, ULONG PolicyType, PULONG ValueLength,
                                       PVOID Value) {
  Load();
  if (!m_pfnGetPowerPolicy) return FALSE;
  return m_pfnGetPowerPolicy(InterfaceHandle, PolicyType, ValueLength, Value);
}

// Collects the outcome of a transfer started with lpOverlapped. With bWait FALSE, a transfer still
// under way gives FALSE and ERROR_IO_INCOMPLETE.
BOOL CWinUsbApi::WinUsb_GetOverlappedResult(WINUSB_INTERFACE_HANDLE InterfaceHandle, LPOVERLAPPED lpOverlapped,
                                            LPDWORD lpNumberOfBytesTransferred, BOOL bWait) {
  Load();
  if (!m_pfnGetOverlappedResult) return FALSE;
  return m_pfnGetOverlappedResult(InterfaceHandle, lpOverlapped, lpNumberOfBytesTransferred, bWait);
}

// Searches a configuration descriptor already in memory, from StartPosition on. A criterion of -1
// matches everything, so passing -1 for all but InterfaceClass finds the first interface of that
// class.
PUSB_INTERFACE_DESCRIPTOR CWinUsbApi::WinUsb_ParseConfigurationDescriptor(
    PUSB_CONFIGURATION_DESCRIPTOR ConfigurationDescriptor, PVOID StartPosition, LONG InterfaceNumber,
    LONG AlternateSetting, LONG InterfaceClass, LONG InterfaceSubClass, LONG InterfaceProtocol) {
  Load();
  // Null is also the answer when no interface matches, so a caller cannot tell the two cases
  // apart.
  if (!m_pfnParseConfigurationDescriptor) return nullptr;
  return m_pfnParseConfigurationDescriptor(ConfigurationDescriptor, StartPosition, InterfaceNumber, AlternateSetting,
                                           InterfaceClass, InterfaceSubClass, InterfaceProtocol);
}

// Finds the first descriptor of DescriptorType at or after StartPosition, within TotalLength bytes
// of the buffer. The result points into DescriptorBuffer and is not freed. To find the next one,
// start past the last result: a 9-byte descriptor found at offset 9 means going on from offset 18.
PUSB_COMMON_DESCRIPTOR CWinUsbApi::WinUsb_ParseDescriptors(PVOID DescriptorBuffer, ULONG TotalLength,
                                                           PVOID StartPosition, LONG DescriptorType) {
  Load();
  if (!m_pfnParseDescriptors) return nullptr;
  return m_pfnParseDescriptors(DescriptorBuffer, TotalLength, StartPosition, DescriptorType);
}

}  // namespace ZuWinApi
