/*
 * Lists the local WIA scanners, opens one of them and reads or writes its properties ahead of a
 * scan. Initialize takes the shared device manager and fills m_Devices; SetCurrentDevice picks an
 * entry by index and registers the device's interfaces in the process's table, from which the
 * later property operations fetch them. m_CurrentSource remembers the source last selected and
 * decides which size limits SetScanParameters applies. Uninitialize, which the destructor also
 * runs, lets go of the device before the manager.
 */
#include "senddialog/scan/WiaScanControl.h"

#include <cmath>

#include "foundation/logging/Logging.h"
#include "senddialog/scan/WiaInterfaceTable.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace CorvoXS {
namespace {

constexpr PROPID kDriverString = 38923;
constexpr PROPID kDriverValue = 38922;
constexpr PROPID kContentType = 38920;
constexpr PROPID kCompressionType = 38921;
constexpr PROPID kFrontPanelText = 38915;
constexpr PROPID kFrontPanelDuplex = 38916;
constexpr PROPID kFrontPanelScanCaps = 38917;
constexpr PROPID kFrontPanelUserTimeout = 38918;
constexpr PROPID kFrontPanelFlowState = 38919;

// Nulls the pointer after the release, so a second call on the same pointer does nothing.
template <class T>
void SafeRelease(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

CWiaProcessState& State() { return CWiaProcessState::Instance(); }

}  // namespace

CWiaScanControl::~CWiaScanControl() { Uninitialize(); }

HRESULT CWiaScanControl::Initialize() {
  ZU_LOG_FUNCTION(u"CWiaScanControl::Initialize");
  if (m_bInitialized) return zuLog.SetResult(S_OK);
  // EnumerateWiaDevices only appends, and Uninitialize leaves the old entries in place. Without
  // this a second Initialize cycle would list each scanner twice.
  m_Devices.clear();
  HRESULT hr = CreateWiaDeviceManager();
  if (hr == S_OK) hr = EnumerateWiaDevices();
  m_bInitialized = true;
  return zuLog.SetResult(hr);
}

HRESULT CWiaScanControl::Uninitialize() {
  ZU_LOG_FUNCTION(u"CWiaScanControl::Uninitialize");
  // Each step tests its own state, so a second call, such as the destructor's after an explicit
  // one, releases nothing twice.
  ReleaseDevice();
  if (m_pDevMgr) State().ReleaseManager(m_pDevMgr);
  m_pDevMgr = nullptr;
  m_bInitialized = false;
  return zuLog.SetResult(S_OK);
}

HRESULT CWiaScanControl::CreateWiaDeviceManager() {
  ZU_LOG_FUNCTION(u"CWiaScanControl::CreateWiaDeviceManager");
  // Keeps the control to one counted manager reference, matching the single ReleaseManager call in
  // Uninitialize.
  if (m_pDevMgr) return zuLog.SetResult(S_OK);
  return zuLog.SetResult(State().AcquireManager(&m_pDevMgr));
}

// Walks the enumerator one device at a time and keeps the scanners. Next reports the end of the
// list as S_FALSE, which becomes S_OK here; a real failure is returned, but the entries found
// before it stay in m_Devices.
HRESULT CWiaScanControl::EnumerateWiaDevices() {
  ZU_LOG_FUNCTION(u"CWiaScanControl::EnumerateWiaDevices");
  if (!m_pDevMgr) return zuLog.SetResult(E_NOINTERFACE);
  IEnumWIA_DEV_INFO* devices = nullptr;
  HRESULT hr = m_pDevMgr->EnumDeviceInfo(WIA_DEVINFO_ENUM_LOCAL, &devices);
  if (FAILED(hr) || !devices) return zuLog.SetResult(FAILED(hr) ? hr : E_FAIL);
  hr = devices->Reset();
  if (FAILED(hr)) {
    ZU_LOG(ZuLogging::kLogError, u"Reset failed hr=0x%x", hr);
    devices->Release();
    return zuLog.SetResult(hr);
  }
  for (;;) {
    IWiaPropertyStorage* info = nullptr;
    ULONG fetched = 0;
    hr = devices->Next(1, &info, &fetched);
    if (hr != S_OK || !info || fetched != 1) {
      if (info && fetched != 1) info->Release();
      break;
    }
    LONG type = 0;
    // The major device type sits in the high 16 bits: 0x00010002 shifted right by 16 gives 1, the
    // value of StiDeviceTypeScanner. The cast keeps the shift unsigned.
    if (ReadLongProperty(info, WIA_DIP_DEV_TYPE, type) == S_OK &&
        (static_cast<ULONG>(type) >> 16) == StiDeviceTypeScanner) {
      const PROPID ids[] = {WIA_DIP_DEV_ID, WIA_DIP_DEV_NAME, WIA_DIP_DEV_DESC, WIA_DIP_VEND_DESC};
      PROPSPEC specs[4];
      PROPVARIANT values[4] = {};
      for (int i = 0; i < 4; ++i) specs[i] = {PRSPEC_PROPID, {ids[i]}};
      // One call reads all four strings. A scanner is left out of the list when the call doesn't
      // return S_OK, but a single value of another type only leaves its own field at the default.
      if (info->ReadMultiple(4, specs, values) == S_OK) {
        ScanDeviceInfo device;
        std::u16string* fields[] = {&device.DeviceId, &device.Name, &device.Description, &device.Vendor};
        for (int i = 0; i < 4; ++i) {
          if (values[i].vt == VT_BSTR && values[i].bstrVal) *fields[i] = values[i].bstrVal;
        }
        m_Devices.push_back(std::move(device));
      }
      FreePropVariantArray(4, values);
    }
    info->Release();
  }
  devices->Release();
  return zuLog.SetResult(hr == S_FALSE ? S_OK : hr);
}

LONG CWiaScanControl::GetDeviceCount() { return static_cast<LONG>(m_Devices.size()); }

HRESULT CWiaScanControl::GetDeviceInfo(LONG index, ScanDeviceInfo& out) {
  if (index < 0 || index >= GetDeviceCount()) return E_INVALIDARG;
  out = m_Devices[static_cast<size_t>(index)];
  return S_OK;
}

HRESULT CWiaScanControl::SetCurrentDevice(LONG index) {
  ZU_LOG_FUNCTION_ARGS(u"CWiaScanControl::SetCurrentDevice", u"index = %d", index);
  if (index < 0 || index >= GetDeviceCount()) return zuLog.SetResult(E_INVALIDARG);
  // One device is open per process: another control's open device is not ours to close.
  if (State().HeldByOther(this)) return zuLog.SetResult(WIA_ERROR_BUSY);
  // Closing this control's own device empties the table first. Otherwise CreateTable would return
  // S_FALSE and Register would skip the keys already there, so later calls would still reach the
  // previous device.
  ReleaseDevice();
  HRESULT hr = State().CreateTable(this);
  if (FAILED(hr)) return zuLog.SetResult(hr);
  // Set before OpenDevice, so that if opening fails halfway, the next ReleaseDevice still gives
  // the table back.
  m_bHoldsTable = true;
  ScanDeviceInfo& device = m_Devices[static_cast<size_t>(index)];
  hr = OpenDevice(device);
  CTableRef<IWiaPropertyStorage> root;
  // Runs whatever OpenDevice returned: the root storage is registered before the child lookup, so
  // a device without a child item can still supply these two values. They go into the entry in
  // m_Devices, where GetDeviceInfo finds them; a property the driver lacks leaves its field
  // unchanged.
  if (root.Fetch(kKeyRootStorage, IID_IWiaPropertyStorage) == S_OK && root) {
    ReadStringProperty(root.get(), kDriverString, device.DriverString);
    ReadLongProperty(root.get(), kDriverValue, device.DriverValue);
  }
  return zuLog.SetResult(hr);
}

// Registers the root's storage, then the first child item, then that child's storage. The local
// pointers are released straight after registration because the table holds its own references. If
// a later step fails, the earlier registrations and m_pWiaCurDevice stay until ReleaseDevice
// clears them.
HRESULT CWiaScanControl::OpenDevice(ScanDeviceInfo& device) {
  if (!m_pDevMgr) return S_OK;
  BSTR id = SysAllocStringLen(device.DeviceId.data(), static_cast<UINT>(device.DeviceId.size()));
  HRESULT hr = m_pDevMgr->CreateDevice(id, &m_pWiaCurDevice);
  SysFreeString(id);
  if (FAILED(hr)) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"CreateDevice failed hr=0x%x", hr);
    m_pWiaCurDevice = nullptr;
    return hr;
  }
  if (!m_pWiaCurDevice) return E_FAIL;
  IWiaPropertyStorage* rootStorage = nullptr;
  hr = m_pWiaCurDevice->QueryInterface(IID_IWiaPropertyStorage, reinterpret_cast<void**>(&rootStorage));
  if (FAILED(hr)) {
    ZU_LOG_MODULE(ZuLogging::kLogError, u"QueryInterface(IWiaPropertyStorage) failed hr=0x%x", hr);
    return hr;
  }
  hr = State().Register(kKeyRootStorage, rootStorage, IID_IWiaPropertyStorage);
  SafeRelease(rootStorage);
  if (FAILED(hr)) return hr;
  IEnumWiaItem* children = nullptr;
  hr = m_pWiaCurDevice->EnumChildItems(&children);
  if (FAILED(hr) || !children) return FAILED(hr) ? hr : E_FAIL;
  IWiaItem* item = nullptr;
  ULONG fetched = 0;
  hr = children->Next(1, &item, &fetched);
  children->Release();
  // A root without children makes Next return S_FALSE. That result goes back through
  // SetCurrentDevice, so its callers must compare with S_OK to know that there is an item to scan
  // from.
  if (hr != S_OK || !item) {
    if (item) item->Release();
    return hr == S_OK ? S_FALSE : hr;
  }
  hr = State().Register(kKeyScanItem, item, IID_IWiaItem);
  if (SUCCEEDED(hr)) {
    IWiaPropertyStorage* itemStorage = nullptr;
    hr = item->QueryInterface(IID_IWiaPropertyStorage, reinterpret_cast<void**>(&itemStorage));
    if (SUCCEEDED(hr)) hr = State().Register(kKeyScanItemStorage, itemStorage, IID_IWiaPropertyStorage);
    SafeRelease(itemStorage);
  }
  item->Release();
  return hr;
}

// The root item is held only in m_pWiaCurDevice and not in the table, so it needs its own release
// after the registrations are revoked.
void CWiaScanControl::ReleaseDevice() {
  if (m_bHoldsTable) {
    State().ReleaseTable(this);
    m_bHoldsTable = false;
  }
  SafeRelease(m_pWiaCurDevice);
}

// Answers for the flatbed without asking the device. The feeder counts as ready only when its
// status can be read and has FEED_READY set, so a closed device or a missing property means not
// ready.
bool CWiaScanControl::IsSourceReady(DWORD source) {
  ZU_LOG_BOOL_FUNCTION(u"CWiaScanControl::IsSourceReady");
  if (source == kSourceFlatbed) return zuLog.Return(true);
  if (source != kSourceFeeder) return zuLog.Return(false);
  CTableRef<IWiaPropertyStorage> root;
  LONG status = 0;
  if (root.Fetch(kKeyRootStorage, IID_IWiaPropertyStorage) != S_OK || !root ||
      ReadLongProperty(root.get(), WIA_DPS_DOCUMENT_HANDLING_STATUS, status) != S_OK)
    return zuLog.Return(false);
  return zuLog.Return((status & FEED_READY) != 0);
}

// Looks only for a paper jam: a feeder with no paper and no jam still gives S_OK, and
// IsSourceReady is the call that tests for paper. A driver without the status property gives
// S_FALSE.
HRESULT CWiaScanControl::IsADFSourceReady() {
  ZU_LOG_FUNCTION(u"CWiaScanControl::IsADFSourceReady");
  CTableRef<IWiaPropertyStorage> root;
  HRESULT hr = root.Fetch(kKeyRootStorage, IID_IWiaPropertyStorage);
  if (hr != S_OK || !root) return zuLog.SetResult(hr == S_OK ? E_NOINTERFACE : FalseAsFail(hr));
  LONG status = 0;
  hr = ReadLongProperty(root.get(), WIA_DPS_DOCUMENT_HANDLING_STATUS, status);
  if (hr != S_OK) return zuLog.SetResult(hr);
  return zuLog.SetResult((status & PAPER_JAM) ? WIA_ERROR_PAPER_JAM : S_OK);
}

HRESULT CWiaScanControl::SetScanParameters(const ScanParameters& p) {
  ZU_LOG_FUNCTION_ARGS(u"CWiaScanControl::SetScanParameters", u"UseFeeder = %u", p.source);
  // Builds the WIA select bits: feeder with duplex is 1 | 4 = 5, feeder alone is 1, and any other
  // source becomes the flatbed, 2. EnableDuplex has no effect on the flatbed.
  DWORD src = p.source == kSourceFeeder ? (p.EnableDuplex ? FEEDER | DUPLEX : FEEDER) : FLATBED;
  CTableRef<IWiaPropertyStorage> root;
  if (root.Fetch(kKeyRootStorage, IID_IWiaPropertyStorage) == S_OK && root) {
    HRESULT hr = S_OK;
    if (m_CurrentSource != src) {
      m_CurrentSource = src;
      hr = WriteLongProperty(root.get(), WIA_DPS_DOCUMENT_HANDLING_SELECT, static_cast<LONG>(src));
    }
    if (hr == S_OK && p.source == kSourceFeeder)
      hr = WriteLongProperty(root.get(), WIA_DPS_PAGES, p.MultiPageFlow ? 0 : 1);
    if (hr == S_OK) {
      // A refused content type is logged and nothing more; the remaining parameters are still
      // written.
      HRESULT content = WriteLongProperty(root.get(), kContentType, static_cast<LONG>(p.ContentType));
      if (content != S_OK) ZU_LOG(ZuLogging::kLogWarning, u"content type write hr=0x%x", content);
    }
  }
  CTableRef<IWiaPropertyStorage> item;
  HRESULT hr = item.Fetch(kKeyScanItemStorage, IID_IWiaPropertyStorage);
  if (hr != S_OK || !item) return zuLog.SetResult(hr == S_OK ? E_NOINTERFACE : FalseAsFail(hr));

  bool flatbed = (m_CurrentSource & FLATBED) != 0;
  LONG maxX = 0, maxY = 0;
  if (root) {
    HRESULT read = ReadLongProperty(root.get(), flatbed ? WIA_DPS_HORIZONTAL_BED_SIZE
                                                        : WIA_DPS_HORIZONTAL_SHEET_FEED_SIZE, maxX);
    if (read != S_OK) ZU_LOG(ZuLogging::kLogWarning, u"horizontal size read hr=0x%x", read);
    read = ReadLongProperty(root.get(), flatbed ? WIA_DPS_VERTICAL_BED_SIZE : WIA_DPS_VERTICAL_SHEET_FEED_SIZE, maxY);
    if (read != S_OK) ZU_LOG(ZuLogging::kLogWarning, u"vertical size read hr=0x%x", read);
  }
  struct Axis {
    LONG pos, extent;
  };
  // Turns one axis from inches into pixels; max is in thousandths of an inch. At 300 dpi a max of
  // 8500 gives 2550 pixels. Size 8 with start 1 gives extent 2400 and position 300, which would
  // end at 2700, so the position moves back to 150. Size 9 is cut to extent 2550 and position 0.
  // Adding 0.5 rounds the wanted size to the nearest pixel; the other two conversions truncate.
  auto axis = [](DWORD res, LONG max, FLOAT size, FLOAT start) {
    FLOAT r = static_cast<FLOAT>(res);
    LONG maxPixels = static_cast<LONG>(r * static_cast<FLOAT>(max) / 1000.0f);
    LONG wanted = static_cast<LONG>(r * size + 0.5f);
    LONG extent = std::min(maxPixels, wanted);
    LONG pos = static_cast<LONG>(r * start);
    return Axis{pos + extent > maxPixels ? maxPixels - extent : pos, extent};
  };
  Axis x = axis(p.XResolution, maxX, p.Width, p.Left);
  Axis y = axis(p.YResolution, maxY, p.Height, p.Top);
  LONG dataType = p.ColourMode == kColourBlackWhite ? WIA_DATA_THRESHOLD
                  : p.ColourMode == kColourGrey     ? WIA_DATA_GRAYSCALE
                                                    : WIA_DATA_COLOR;
  // Resolution stands ahead of position and extent on each axis, because those two count pixels at
  // that resolution. The order here must match the order in values.
  const PROPID ids[7] = {WIA_IPS_XRES, WIA_IPS_XPOS, WIA_IPS_XEXTENT, WIA_IPS_YRES,
                         WIA_IPS_YPOS, WIA_IPS_YEXTENT, WIA_IPA_DATATYPE};
  const LONG values[7] = {static_cast<LONG>(p.XResolution), x.pos, x.extent, static_cast<LONG>(p.YResolution),
                          y.pos, y.extent, dataType};
  PROPSPEC specs[7];
  PROPVARIANT vars[7];
  for (int i = 0; i < 7; ++i) {
    specs[i] = {PRSPEC_PROPID, {ids[i]}};
    PropVariantInit(&vars[i]);
    vars[i].vt = VT_I4;
    vars[i].lVal = values[i];
  }
  hr = item->WriteMultiple(7, specs, vars, WIA_DPS_FIRST);
  if (hr != S_OK) return zuLog.SetResult(FalseAsFail(hr));
  PropInfo compression;
  // Written last, and only when the driver exposes the property. Without it p.CompressionType has
  // no effect and the call still succeeds; with it, a failed write fails the call.
  if (root && GetPropInfo(root.get(), kCompressionType, compression) == S_OK)
    return zuLog.SetResult(
        FalseAsFail(WriteLongProperty(root.get(), kCompressionType, static_cast<LONG>(p.CompressionType))));
  return zuLog.SetResult(S_OK);
}

HRESULT CWiaScanControl::GetScanImageInfo(ScanImageInfo& out) {
  ZU_LOG_FUNCTION(u"CWiaScanControl::GetScanImageInfo");
  CTableRef<IWiaPropertyStorage> item;
  HRESULT hr = item.Fetch(kKeyScanItemStorage, IID_IWiaPropertyStorage);
  if (hr != S_OK || !item) return zuLog.SetResult(hr == S_OK ? E_NOINTERFACE : hr);
  std::vector<LONG> v;
  // The fallback of -1 marks a value that didn't arrive as a VT_I4, and its field in out then
  // keeps what the caller put there. A genuine -1 from the driver is skipped in the same way.
  hr = ReadLongProperties(item.get(),
                          {WIA_IPA_PIXELS_PER_LINE, WIA_IPA_BYTES_PER_LINE, WIA_IPA_NUMBER_OF_LINES,
                           WIA_IPA_MIN_BUFFER_SIZE},
                          v, -1);
  DWORD* fields[] = {&out.PixelsPerLine, &out.BytesPerLine, &out.NumLines, &out.MinBufferSize};
  for (size_t i = 0; i < 4 && hr == S_OK; ++i) {
    if (v[i] != -1) *fields[i] = static_cast<DWORD>(v[i]);
  }
  return zuLog.SetResult(FalseAsFail(hr));
}

// The result is that of the text read alone. The other four values are optional, so they may be
// filled in even when S_FALSE comes back. DuplexKnown separates a panel that reports simplex from
// a driver that reports nothing.
HRESULT CWiaScanControl::GetFrontPanelSettings(FrontPanelSettings& out) {
  ZU_LOG_FUNCTION(u"CWiaScanControl::GetFrontPanelSettings");
  out = {};
  CTableRef<IWiaPropertyStorage> root;
  HRESULT hr = root.Fetch(kKeyRootStorage, IID_IWiaPropertyStorage);
  if (hr != S_OK || !root) return zuLog.SetResult(hr == S_OK ? E_NOINTERFACE : hr);
  hr = ReadStringProperty(root.get(), kFrontPanelText, out.Text);
  LONG v = 0;
  if (ReadLongProperty(root.get(), kFrontPanelDuplex, v) == S_OK) {
    out.DuplexKnown = true;
    out.IsDuplex = v != 0;
  }
  if (ReadLongProperty(root.get(), kFrontPanelScanCaps, v) == S_OK) out.ScanCapabilities = static_cast<DWORD>(v);
  if (ReadLongProperty(root.get(), kFrontPanelUserTimeout, v) == S_OK) out.UserTimeout = static_cast<DWORD>(v);
  if (ReadLongProperty(root.get(), kFrontPanelFlowState, v) == S_OK) out.FlowState = static_cast<DWORD>(v);
  return zuLog.SetResult(hr);
}

// Any failed fetch, such as when no device is open, is reported as E_NOINTERFACE, as in
// SetItemLongProperty.
HRESULT CWiaScanControl::SetItemStringProperty(DWORD propertyId, const std::u16string& value) {
  CTableRef<IWiaPropertyStorage> item;
  if (item.Fetch(kKeyScanItemStorage, IID_IWiaPropertyStorage) != S_OK || !item) return E_NOINTERFACE;
  return WriteStringProperty(item.get(), propertyId, value);
}

HRESULT CWiaScanControl::SetItemLongProperty(DWORD propertyId, DWORD value) {
  CTableRef<IWiaPropertyStorage> item;
  if (item.Fetch(kKeyScanItemStorage, IID_IWiaPropertyStorage) != S_OK || !item) return E_NOINTERFACE;
  return WriteLongProperty(item.get(), propertyId, static_cast<LONG>(value));
}

HRESULT CWiaScanControl::GetItemLongProperty(DWORD propertyId, DWORD& value) {
  CTableRef<IWiaItem> scanItem;
  if (scanItem.Fetch(kKeyScanItem, IID_IWiaItem) != S_OK || !scanItem) return S_OK;
  CTableRef<IWiaPropertyStorage> item;
  if (item.Fetch(kKeyScanItemStorage, IID_IWiaPropertyStorage) != S_OK || !item) return E_NOINTERFACE;
  // Starts from the caller's number, so value comes back unchanged unless the property reads as a
  // VT_I4.
  LONG v = static_cast<LONG>(value);
  HRESULT hr = ReadLongProperty(item.get(), propertyId, v);
  value = static_cast<DWORD>(v);
  return hr;
}

// Only remembers the format and sends nothing to the device, so it needs no open device.
HRESULT CWiaScanControl::SetImageFormat(const GUID& format) {
  m_RequestedFormat = format;
  return S_OK;
}

}  // namespace CorvoXS
