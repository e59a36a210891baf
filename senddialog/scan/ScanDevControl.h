#pragma once
// The scanner control's interface and records: one scanner of the device, its flatbed and feeder, the scan
// parameters and the page transfer.
#include <string>
#include <vector>

#include "platform/com/Com.h"
#include "senddialog/scan/ScanDevControlCallback.h"

namespace CorvoXS {

// Colour modes carry the bits per pixel in the high byte.
constexpr DWORD kColourBlackWhite = 0x101;
constexpr DWORD kColourGrey = 0x802;
constexpr DWORD kColourColour = 0x1803;

// Sources of ScanParameters and IsSourceReady.
constexpr DWORD kSourceFlatbed = 1;
constexpr DWORD kSourceFeeder = 2;

// File formats of ScanSourceInfo.
constexpr DWORD kFileFormatBmp = 1;
constexpr DWORD kFileFormatJpeg = 2;
constexpr DWORD kFileFormatPng = 4;
constexpr DWORD kFileFormatTiff = 8;

struct ScanDeviceInfo {
  std::u16string Name;
  std::u16string Description;
  std::u16string DeviceId;  // the key that opens the device
  std::u16string Vendor;
  std::u16string DriverString;  // filled when the device is opened
  std::u16string Reserved1, Reserved2, Reserved3;
  LONG DriverValue = 0;  // filled when the device is opened
};

struct ScanSourceInfo {
  FLOAT PrivateValues[4] = {};   // item properties 71708 to 71711, in thousandths (feeder only)
  FLOAT PrivateLengths[2] = {};  // item properties 71698 and 71702, in 300ths (feeder only)
  FLOAT MinWidth = 0, MaxWidth = 0, MinHeight = 0, MaxHeight = 0;  // inches
  LONG OpticalXResolution = 0, OpticalYResolution = 0;
  std::vector<LONG> SupportedXResolutions, SupportedYResolutions;
  LONG DefaultXResolution = 0, DefaultYResolution = 0;
  bool PrivateFlags[4] = {};  // item properties 71712, 71719, 71716, 71721 can be read
  std::vector<DWORD> ColourModes;
  std::vector<DWORD> FileFormats;
  LONG Threshold = 128;
  bool IsCompressionTypeSupported = false;
  bool PrivateFlag = false;  // item property 71724 can be read
};

struct FlatbedInfo {
  bool FlatbedAvailable = false;
  ScanSourceInfo Source;
};

struct FeederInfo {
  bool FeederAvailable = false;
  bool DuplexAvailable = false;
  bool BlackBackgroundAvailable = false;
  bool OverscanAvailable = false;
  bool DeScreenAvailable = false;
  bool MultiPickDetectionAvailable = false;
  bool PrivateFlags[2] = {};   // item properties 71696 and 71699 can be read
  bool LengthFlags[2] = {};    // item properties 71702 and 71698 are nonzero
  LONG OverscanYDelta = -1;
  LONG maxPages = 0;
  LONG FeederAlignment = 1;  // 0 left, 1 centred, 2 right
  ScanSourceInfo Source;
  LONG AdfMaxResolution = 0;
  LONG ElpMaxResolution = 0;
  FLOAT LpMaxHeight = 0, ElpMaxHeight = 0, NormalMaxHeight = 0;
  FLOAT MinPageWidth = 0, MinPageHeight = 0, MinTrayWidth = 0, MinTrayHeight = 0;
};

struct ScanParameters {
  DWORD source = kSourceFlatbed;  // logged as UseFeeder
  bool EnableDuplex = false;
  FLOAT Left = 0, Top = 0, Width = 0, Height = 0;  // inches
  DWORD ColourMode = kColourColour;  // BitsPerPixel is its high byte
  DWORD XResolution = 0, YResolution = 0;
  bool MultiPageFlow = false;
  DWORD ContentType = 0;
  DWORD CompressionType = 0;
};

struct ScanImageInfo {
  DWORD PixelsPerLine = 0;
  DWORD BytesPerLine = 0;
  DWORD NumLines = 0;
  DWORD MinBufferSize = 0;
};

struct FrontPanelSettings {
  std::u16string Text;
  bool DuplexKnown = false;
  bool IsDuplex = false;
  DWORD ScanCapabilities = 0;
  DWORD UserTimeout = 0;
  DWORD FlowState = 0;
};

class IScanDevControl {
 public:
  virtual ~IScanDevControl() = default;
  virtual HRESULT Initialize() = 0;
  virtual HRESULT Uninitialize() = 0;
  virtual LONG GetDeviceCount() = 0;
  virtual HRESULT GetDeviceInfo(LONG index, ScanDeviceInfo& out) = 0;
  virtual HRESULT SetCurrentDevice(LONG index) = 0;
  virtual bool IsDeviceConnected() = 0;
  virtual HRESULT GetSourceInfo(FeederInfo& out) = 0;
  virtual HRESULT GetSourceInfo(FlatbedInfo& out) = 0;
  virtual bool IsSourceReady(DWORD source) = 0;
  virtual HRESULT SetScanParameters(const ScanParameters& parameters) = 0;
  virtual HRESULT GetScanImageInfo(ScanImageInfo& out) = 0;
  virtual HRESULT GetImages(IScanDevControlCallback* caller, bool doingPreview) = 0;
  virtual HRESULT GetFrontPanelSettings(FrontPanelSettings& out) = 0;
  virtual HRESULT SetItemStringProperty(DWORD propertyId, const std::u16string& value) = 0;
  virtual HRESULT SetItemLongProperty(DWORD propertyId, DWORD value) = 0;
  virtual HRESULT GetItemLongProperty(DWORD propertyId, DWORD& value) = 0;
  virtual HRESULT SetImageFormat(const GUID& format) = 0;
  virtual GUID GetImageFormat() = 0;
};

}  // namespace CorvoXS
