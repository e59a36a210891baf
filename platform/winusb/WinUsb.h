/*
 * Fixes the data layouts, constants and signatures on which a caller and a WinUSB library have to
 * agree. The descriptor structs match the bytes a device returns, so a received buffer can be read
 * through them, while the pipe information struct is a host-side type with ordinary alignment.
 * Size assertions stop the build when a layout drifts. A caller casts each address it resolves to
 * the matching function type, and the interface handle filled in by the initialize call is what
 * the other calls on the interface take.
 */
#pragma once
// WinUSB ("winusb.dll") as its callers see it: the USB descriptor and pipe types and the function types of its
// exports. The library itself is not part of this machine, so nothing here is built: callers load "winusb.dll"
// and resolve its exports at run time, and find it missing unless a stand-in provides it.
#include "platform/base/WinTypes.h"

// A forward declaration is enough, since the signatures below only pass pointers to it.
struct OVERLAPPED;

using WINUSB_INTERFACE_HANDLE = PVOID;
using PWINUSB_INTERFACE_HANDLE = WINUSB_INTERFACE_HANDLE*;
using PUCHAR = UCHAR*;

// USB descriptors: packed, as on the wire.
#pragma pack(push, 1)
struct USB_COMMON_DESCRIPTOR {
  // Length of the whole descriptor, not of this two-byte prefix. A walker adds it to reach the
  // next descriptor: a 9-byte configuration followed directly by a 9-byte interface puts the next
  // one at offset 18. A length of 0 would never advance, so a walker has to stop on it.
  UCHAR bLength;
  UCHAR bDescriptorType;
};
struct USB_DEVICE_DESCRIPTOR {
  UCHAR bLength;
  UCHAR bDescriptorType;
  // Binary-coded decimal: 0x0200 means USB 2.0.
  USHORT bcdUSB;
  UCHAR bDeviceClass;
  UCHAR bDeviceSubClass;
  UCHAR bDeviceProtocol;
  UCHAR bMaxPacketSize0;
  USHORT idVendor;
  USHORT idProduct;
  USHORT bcdDevice;
  // This and the next two are string descriptor indexes, not text; 0 means the device has no such
  // string.
  UCHAR iManufacturer;
  UCHAR iProduct;
  UCHAR iSerialNumber;
  UCHAR bNumConfigurations;
};
struct USB_CONFIGURATION_DESCRIPTOR {
  UCHAR bLength;
  UCHAR bDescriptorType;
  // Counts this descriptor and all that follow it in the configuration. One interface with two
  // endpoints gives 9 + 9 + 7 + 7 = 32, so a reader can fetch these 9 bytes first to learn how
  // large a buffer the whole needs.
  USHORT wTotalLength;
  UCHAR bNumInterfaces;
  UCHAR bConfigurationValue;
  UCHAR iConfiguration;
  UCHAR bmAttributes;
  // In units of 2 mA up to high speed: 50 stands for 100 mA.
  UCHAR MaxPower;
};
struct USB_INTERFACE_DESCRIPTOR {
  UCHAR bLength;
  UCHAR bDescriptorType;
  UCHAR bInterfaceNumber;
  // Descriptors of one interface's alternate settings share bInterfaceNumber and differ here, so
  // the pair identifies a setting.
  UCHAR bAlternateSetting;
  // Leaves out endpoint 0, so 0 is a valid count.
  UCHAR bNumEndpoints;
  UCHAR bInterfaceClass;
  UCHAR bInterfaceSubClass;
  UCHAR bInterfaceProtocol;
  UCHAR iInterface;
};
struct USB_ENDPOINT_DESCRIPTOR {
  UCHAR bLength;
  UCHAR bDescriptorType;
  // Bit 7 is the direction and the low four bits the endpoint number: 0x81 is endpoint 1 IN, 0x02
  // is endpoint 2 OUT.
  UCHAR bEndpointAddress;
  // The low two bits hold the transfer type, numbered as in USBD_PIPE_TYPE.
  UCHAR bmAttributes;
  USHORT wMaxPacketSize;
  UCHAR bInterval;
};
// The setup stage of a control transfer.
struct WINUSB_SETUP_PACKET {
  // Bit 7 gives the direction of the data stage: set means device to host.
  UCHAR RequestType;
  UCHAR Request;
  USHORT Value;
  USHORT Index;
  // Size of the data stage; 0 means there is none.
  USHORT Length;
};
#pragma pack(pop)
// These hold the packing in place: with ordinary alignment the USHORT members would round the
// configuration descriptor up from 9 to 10 bytes and the endpoint descriptor from 7 to 8.
static_assert(sizeof(USB_COMMON_DESCRIPTOR) == 2);
static_assert(sizeof(USB_DEVICE_DESCRIPTOR) == 18);
static_assert(sizeof(USB_CONFIGURATION_DESCRIPTOR) == 9);
static_assert(sizeof(USB_INTERFACE_DESCRIPTOR) == 9);
static_assert(sizeof(USB_ENDPOINT_DESCRIPTOR) == 7);
static_assert(sizeof(WINUSB_SETUP_PACKET) == 8);
using PUSB_COMMON_DESCRIPTOR = USB_COMMON_DESCRIPTOR*;
using PUSB_DEVICE_DESCRIPTOR = USB_DEVICE_DESCRIPTOR*;
using PUSB_CONFIGURATION_DESCRIPTOR = USB_CONFIGURATION_DESCRIPTOR*;
using PUSB_INTERFACE_DESCRIPTOR = USB_INTERFACE_DESCRIPTOR*;
using PUSB_ENDPOINT_DESCRIPTOR = USB_ENDPOINT_DESCRIPTOR*;
using PWINUSB_SETUP_PACKET = WINUSB_SETUP_PACKET*;

// The values found in bDescriptorType, and the ones to pass as DescriptorType when asking for a
// descriptor.
constexpr UCHAR USB_DEVICE_DESCRIPTOR_TYPE = 0x01;
constexpr UCHAR USB_CONFIGURATION_DESCRIPTOR_TYPE = 0x02;
constexpr UCHAR USB_STRING_DESCRIPTOR_TYPE = 0x03;
constexpr UCHAR USB_INTERFACE_DESCRIPTOR_TYPE = 0x04;
constexpr UCHAR USB_ENDPOINT_DESCRIPTOR_TYPE = 0x05;

// The fixed int base keeps the enum at four bytes, on which the size of WINUSB_PIPE_INFORMATION
// depends.
enum USBD_PIPE_TYPE : int {
  UsbdPipeTypeControl = 0,
  UsbdPipeTypeIsochronous,
  UsbdPipeTypeBulk,
  UsbdPipeTypeInterrupt,
};

struct WINUSB_PIPE_INFORMATION {
  USBD_PIPE_TYPE PipeType;
  // The full endpoint address with its direction bit, as the pipe calls expect it, not a pipe
  // index.
  UCHAR PipeId;
  USHORT MaximumPacketSize;
  UCHAR Interval;
};
// Four bytes of type, one of id, one of padding, two of packet size, one of interval and three of
// tail padding make 12. Under the packing used above it would be 8.
static_assert(sizeof(WINUSB_PIPE_INFORMATION) == 12);
using PWINUSB_PIPE_INFORMATION = WINUSB_PIPE_INFORMATION*;

// Tests the direction bit alone: 0x81 & 0x80 is 0x80, so IN; 0x02 & 0x80 is 0, so OUT.
constexpr bool USB_ENDPOINT_DIRECTION_IN(UCHAR address) {
  return (address & 0x80) != 0;
}
constexpr bool USB_ENDPOINT_DIRECTION_OUT(UCHAR address) {
  return (address & 0x80) == 0;
}

// Pipe policies (WinUsb_SetPipePolicy) and power policies.
constexpr ULONG SHORT_PACKET_TERMINATE = 0x01;
constexpr ULONG AUTO_CLEAR_STALL = 0x02;
// The value is in milliseconds, and 0 means the transfer never times out.
constexpr ULONG PIPE_TRANSFER_TIMEOUT = 0x03;
constexpr ULONG IGNORE_SHORT_PACKETS = 0x04;
constexpr ULONG ALLOW_PARTIAL_READS = 0x05;
constexpr ULONG AUTO_FLUSH = 0x06;
constexpr ULONG RAW_IO = 0x07;
constexpr ULONG MAXIMUM_TRANSFER_SIZE = 0x08;
constexpr ULONG RESET_PIPE_ON_RESUME = 0x09;
// This and the next are power policies, for the power policy calls and not the pipe ones.
constexpr ULONG AUTO_SUSPEND = 0x81;
constexpr ULONG SUSPEND_DELAY = 0x83;

// WinUsb_QueryDeviceInformation.
constexpr ULONG DEVICE_SPEED = 0x01;
// The speeds are answers, while DEVICE_SPEED is the question: it goes in as InformationType. Both
// it and LowSpeed are 0x01, so the compiler will not notice a mix-up.
constexpr ULONG LowSpeed = 0x01;
constexpr ULONG FullSpeed = 0x02;
constexpr ULONG HighSpeed = 0x03;

// The exports, as function types for GetProcAddress.
using PFN_WinUsb_Initialize = BOOL (*)(HANDLE DeviceHandle, PWINUSB_INTERFACE_HANDLE InterfaceHandle);
using PFN_WinUsb_Free = BOOL (*)(WINUSB_INTERFACE_HANDLE InterfaceHandle);
using PFN_WinUsb_GetAssociatedInterface = BOOL (*)(WINUSB_INTERFACE_HANDLE InterfaceHandle,
                                                   UCHAR AssociatedInterfaceIndex,
                                                   PWINUSB_INTERFACE_HANDLE AssociatedInterfaceHandle);
using PFN_WinUsb_GetDescriptor = BOOL (*)(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR DescriptorType, UCHAR Index,
                                          USHORT LanguageID, PUCHAR Buffer, ULONG BufferLength,
                                          PULONG LengthTransferred);
using PFN_WinUsb_QueryInterfaceSettings = BOOL (*)(WINUSB_INTERFACE_HANDLE InterfaceHandle,
                                                   UCHAR AlternateInterfaceNumber,
                                                   PUSB_INTERFACE_DESCRIPTOR UsbAltInterfaceDescriptor);
using PFN_WinUsb_QueryDeviceInformation = BOOL (*)(WINUSB_INTERFACE_HANDLE InterfaceHandle, ULONG InformationType,
                                                   PULONG BufferLength, PVOID Buffer);
using PFN_WinUsb_SetCurrentAlternateSetting = BOOL (*)(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR SettingNumber);
using PFN_WinUsb_GetCurrentAlternateSetting = BOOL (*)(WINUSB_INTERFACE_HANDLE InterfaceHandle, PUCHAR SettingNumber);
using PFN_WinUsb_QueryPipe = BOOL (*)(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR AlternateInterfaceNumber,
                                      UCHAR PipeIndex, PWINUSB_PIPE_INFORMATION PipeInformation);
using PFN_WinUsb_SetPipePolicy = BOOL (*)(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR PipeID, ULONG PolicyType,
                                          ULONG ValueLength, PVOID Value);
using PFN_WinUsb_GetPipePolicy = BOOL (*)(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR PipeID, ULONG PolicyType,
                                          PULONG ValueLength, PVOID Value);
using PFN_WinUsb_ReadPipe = BOOL (*)(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR PipeID, PUCHAR Buffer,
                                     ULONG BufferLength, PULONG LengthTransferred, OVERLAPPED* Overlapped);
using PFN_WinUsb_WritePipe = BOOL (*)(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR PipeID, PUCHAR Buffer,
                                      ULONG BufferLength, PULONG LengthTransferred, OVERLAPPED* Overlapped);
using PFN_WinUsb_ControlTransfer = BOOL (*)(WINUSB_INTERFACE_HANDLE InterfaceHandle, WINUSB_SETUP_PACKET SetupPacket,
                                            PUCHAR Buffer, ULONG BufferLength, PULONG LengthTransferred,
                                            OVERLAPPED* Overlapped);
using PFN_WinUsb_ResetPipe = BOOL (*)(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR PipeID);
using PFN_WinUsb_AbortPipe = BOOL (*)(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR PipeID);
using PFN_WinUsb_FlushPipe = BOOL (*)(WINUSB_INTERFACE_HANDLE InterfaceHandle, UCHAR PipeID);
using PFN_WinUsb_SetPowerPolicy = BOOL (*)(WINUSB_INTERFACE_HANDLE InterfaceHandle, ULONG PolicyType,
                                           ULONG ValueLength, PVOID Value);
using PFN_WinUsb_GetPowerPolicy = BOOL (*)(WINUSB_INTERFACE_HANDLE InterfaceHandle, ULONG PolicyType,
                                           PULONG ValueLength, PVOID Value);
using PFN_WinUsb_GetOverlappedResult = BOOL (*)(WINUSB_INTERFACE_HANDLE InterfaceHandle, OVERLAPPED* lpOverlapped,
                                                LPDWORD lpNumberOfBytesTransferred, BOOL bWait);
using PFN_WinUsb_ParseConfigurationDescriptor = PUSB_INTERFACE_DESCRIPTOR (*)(
    PUSB_CONFIGURATION_DESCRIPTOR ConfigurationDescriptor, PVOID StartPosition, LONG InterfaceNumber,
    LONG AlternateSetting, LONG InterfaceClass, LONG InterfaceSubClass, LONG InterfaceProtocol);
using PFN_WinUsb_ParseDescriptors = PUSB_COMMON_DESCRIPTOR (*)(PVOID DescriptorBuffer, ULONG TotalLength,
                                                               PVOID StartPosition, LONG DescriptorType);
