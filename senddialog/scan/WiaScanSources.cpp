// What the flatbed and the feeder can do.
#include <algorithm>

#include "foundation/logging/Logging.h"
#include "senddialog/scan/WiaInterfaceTable.h"
#include "senddialog/scan/WiaScanControl.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DovecastBusinessLogicLib);

namespace CorvoXS {
namespace {

constexpr PROPID kResAdf = 71686;
constexpr PROPID kCompressionType = 38921;
constexpr PROPID kSourceFlags[4] = {71712, 71719, 71716, 71721};
constexpr PROPID kSourceFlag = 71724;
constexpr PROPID kSourceValues[4] = {71708, 71709, 71710, 71711};

// Tests whether the driver knows the property by asking for its attributes; the property's value
// plays no part.
bool Readable(IWiaPropertyStorage* storage, PROPID id) {
  PropInfo info;
  return storage && GetPropInfo(storage, id, info) == S_OK;
}

// The divisor must not be zero: callers pass a constant or a resolution they have tested.
FLOAT Div(LONG v, FLOAT by) { return static_cast<FLOAT>(v) / by; }

// The list values of a property's attributes (empty when it has none).
std::vector<LONG> ListValues(IWiaPropertyStorage* storage, PROPID id) {
  PropInfo info;
  // A list holds its count, the nominal value and then the values, so {3, 200, 100, 200, 300}
  // yields 100, 200 and 300. GetPropInfo has already limited the count to the elements present,
  // and the size test covers the two leading ones.
  if (GetPropInfo(storage, id, info) != S_OK || !(info.flags & WIA_PROP_LIST) || info.values.size() < 2) return {};
  LONG count = std::max<LONG>(info.values[WIA_LIST_COUNT], 0);
  return {info.values.begin() + WIA_LIST_VALUES, info.values.begin() + WIA_LIST_VALUES + count};
}

}  // namespace

HRESULT CWiaScanControl::GetValidSources(DWORD& mask) {
  ZU_LOG_FUNCTION(u"CWiaScanControl::GetValidSources");
  mask = 0;
  CTableRef<IWiaPropertyStorage> root;
  HRESULT hr = root.Fetch(kKeyRootStorage, IID_IWiaPropertyStorage);
  if (hr != S_OK || !root) return zuLog.SetResult(hr == S_OK ? E_NOINTERFACE : E_NOINTERFACE);
  LONG caps = 0;
  hr = ReadLongProperty(root.get(), WIA_DPS_DOCUMENT_HANDLING_CAPABILITIES, caps);
  // A driver that doesn't report its capabilities is treated as a plain flatbed.
  if (hr == S_FALSE) {
    mask = FLATBED;
    return zuLog.SetResult(S_OK);
  }
  if (FAILED(hr)) return zuLog.SetResult(hr);
  // Translates capability bits into the select bits that m_CurrentSource and the callers use. When
  // neither is set, mask stays 0 with S_OK, and both GetSourceInfo overloads report their source
  // as unavailable.
  if (caps & FLAT) mask |= FLATBED;
  if (caps & FEED) mask |= FEEDER;
  return zuLog.SetResult(S_OK);
}

// Fills in what the flatbed and the feeder have in common, from what the driver reports at that
// moment. It appends to the lists in info, so they must arrive empty or their entries will repeat.
// An error can leave info partly filled.
HRESULT CWiaScanControl::FillSourceInfo(ScanSourceInfo& info) {
  CTableRef<IWiaPropertyStorage> root, item;
  HRESULT hr = root.Fetch(kKeyRootStorage, IID_IWiaPropertyStorage);
  if (hr == S_OK && !root) hr = E_NOINTERFACE;
  if (hr == S_OK) hr = item.Fetch(kKeyScanItemStorage, IID_IWiaPropertyStorage);
  if (hr == S_OK && !item) hr = E_NOINTERFACE;
  if (hr != S_OK) return hr == S_FALSE ? E_NOINTERFACE : hr;

  std::vector<LONG> v;
  hr = ReadLongProperties(root.get(), {WIA_DPS_OPTICAL_XRES, WIA_DPS_OPTICAL_YRES}, v, 0);
  if (hr != S_OK) return FalseAsFail(hr);
  info.OpticalXResolution = v[0];
  info.OpticalYResolution = v[1];

  for (LONG r : ListValues(item.get(), WIA_IPS_XRES)) info.SupportedXResolutions.push_back(r);
  for (LONG r : ListValues(item.get(), WIA_IPS_YRES)) info.SupportedYResolutions.push_back(r);
  for (LONG t : ListValues(item.get(), WIA_IPA_DATATYPE)) {
    // Data types other than these three are passed over, so ColourModes can be shorter than the
    // driver's list.
    if (t == WIA_DATA_THRESHOLD) info.ColourModes.push_back(kColourBlackWhite);
    else if (t == WIA_DATA_GRAYSCALE) info.ColourModes.push_back(kColourGrey);
    else if (t == WIA_DATA_COLOR) info.ColourModes.push_back(kColourColour);
  }

  // The defaults are the current values of the two properties, so a resolution written earlier can
  // show up here as the default.
  hr = ReadLongProperties(item.get(), {WIA_IPS_XRES, WIA_IPS_YRES}, v, 0);
  if (hr != S_OK) return FalseAsFail(hr);
  info.DefaultXResolution = v[0];
  info.DefaultYResolution = v[1];

  CTableRef<IWiaItem> scanItem;
  if (scanItem.Fetch(kKeyScanItem, IID_IWiaItem) == S_OK && scanItem) {
    IWiaDataTransfer* transfer = nullptr;
    // An item without the transfer interface just leaves FileFormats alone. Once the interface is
    // there, a failed enumeration ends the whole call, though only after both interfaces have been
    // released.
    if (SUCCEEDED(scanItem->QueryInterface(IID_IWiaDataTransfer, reinterpret_cast<void**>(&transfer)))) {
      IEnumWIA_FORMAT_INFO* formats = nullptr;
      hr = transfer->idtEnumWIA_FORMAT_INFO(&formats);
      ULONG count = 0;
      if (hr == S_OK && formats) hr = formats->GetCount(&count);
      if (hr == S_OK && formats && count) {
        std::vector<WIA_FORMAT_INFO> entries(count);
        ULONG fetched = 0;
        // Next returns S_FALSE when it delivers fewer entries than asked for; those are still
        // stored, but the call then ends with E_FAIL. Taking the smaller of fetched and count
        // keeps the loop inside the vector.
        hr = formats->Next(count, entries.data(), &fetched);
        for (ULONG i = 0; i < std::min(fetched, count); ++i) {
          const GUID& f = entries[i].guidFormatID;
          if (f == WiaImgFmt_BMP) info.FileFormats.push_back(kFileFormatBmp);
          else if (f == WiaImgFmt_JPEG) info.FileFormats.push_back(kFileFormatJpeg);
          else if (f == WiaImgFmt_PNG) info.FileFormats.push_back(kFileFormatPng);
          else if (f == WiaImgFmt_TIFF) info.FileFormats.push_back(kFileFormatTiff);
        }
      }
      if (formats) formats->Release();
      transfer->Release();
      if (hr != S_OK) return FalseAsFail(hr);
    }
  }

  PropInfo threshold;
  if (GetPropInfo(item.get(), WIA_IPS_THRESHOLD, threshold) == S_OK && (threshold.flags & WIA_PROP_RANGE) &&
      threshold.values.size() >= 3) {
    LONG min = threshold.values[WIA_RANGE_MIN], nom = threshold.values[WIA_RANGE_NOM],
         max = threshold.values[WIA_RANGE_MAX];
    // Scales the nominal threshold to 0..255. With a range of -100 to 100, nominal 50 gives 150 /
    // 200 * 255 = 191 after truncation, while -50 gives 63. Results below 127 are mirrored, so 63
    // becomes 255 - 63 = 192 and the stored threshold is at least 127. A range that is already 0
    // to 255 needs no scaling.
    LONG t = info.Threshold;
    if (min == 0 && max == 255) t = nom;
    else if (max != min)  // an empty range gives no scale: the threshold keeps its value
      t = static_cast<LONG>(static_cast<double>(nom - min) / static_cast<double>(max - min) * 255.0);
    if (t < 127) t = 255 - t;
    info.Threshold = t;
  }

  info.IsCompressionTypeSupported = Readable(root.get(), kCompressionType);
  for (int i = 0; i < 4; ++i) info.PrivateFlags[i] = Readable(item.get(), kSourceFlags[i]);
  info.PrivateFlag = Readable(item.get(), kSourceFlag);
  return S_OK;
}

// More than a query: it can switch the device's selected source. m_CurrentSource is updated along
// with the write, so SetScanParameters can tell whether it has to select again.
HRESULT CWiaScanControl::GetSourceInfo(FlatbedInfo& out) {
  ZU_LOG_FUNCTION(u"CWiaScanControl::GetSourceInfo(FlatbedInfo)");
  out.FlatbedAvailable = false;
  DWORD mask = 0;
  HRESULT hr = GetValidSources(mask);
  if (FAILED(hr)) return zuLog.SetResult(hr);
  if (!(mask & FLATBED)) return zuLog.SetResult(S_OK);
  CTableRef<IWiaPropertyStorage> root;
  hr = root.Fetch(kKeyRootStorage, IID_IWiaPropertyStorage);
  if (hr == S_OK && !root) hr = E_NOINTERFACE;
  if (hr == S_OK && m_CurrentSource != FEEDER) {
    m_CurrentSource = FLATBED;
    hr = WriteLongProperty(root.get(), WIA_DPS_DOCUMENT_HANDLING_SELECT, FLATBED);
  }
  if (hr == S_OK) {
    out.FlatbedAvailable = true;
    hr = FillSourceInfo(out.Source);
  }
  CTableRef<IWiaPropertyStorage> item;
  if (hr == S_OK) hr = item.Fetch(kKeyScanItemStorage, IID_IWiaPropertyStorage);
  PropInfo range;
  LONG size = 0;
  ScanSourceInfo& s = out.Source;
  // From here on each step runs only if the ones before it gave S_OK. The minimum extent is in
  // pixels and needs the default resolution from FillSourceInfo: 75 pixels at 300 dpi is 0.25
  // inch. Bed sizes are in thousandths of an inch, so 8500 becomes 8.5. A minimum that is not
  // given as a range becomes 0.
  if (hr == S_OK && (hr = GetPropInfo(item.get(), WIA_IPS_XEXTENT, range)) == S_OK)
    s.MinWidth = (range.flags & WIA_PROP_RANGE) && s.DefaultXResolution ? Div(range.values[WIA_RANGE_MIN],
                                                                              static_cast<FLOAT>(s.DefaultXResolution))
                                                                        : 0;
  if (hr == S_OK && (hr = ReadLongProperty(root.get(), WIA_DPS_HORIZONTAL_BED_SIZE, size)) == S_OK)
    s.MaxWidth = Div(size, 1000);
  if (hr == S_OK && (hr = GetPropInfo(item.get(), WIA_IPS_YEXTENT, range)) == S_OK)
    s.MinHeight = (range.flags & WIA_PROP_RANGE) && s.DefaultYResolution ? Div(range.values[WIA_RANGE_MIN],
                                                                               static_cast<FLOAT>(s.DefaultYResolution))
                                                                         : 0;
  if (hr == S_OK && (hr = ReadLongProperty(root.get(), WIA_DPS_VERTICAL_BED_SIZE, size)) == S_OK)
    s.MaxHeight = Div(size, 1000);
  // Both maximum sizes are needed for a usable flatbed. If a step above failed while one of them
  // was still zero, S_FALSE replaces that step's error code.
  if (s.MaxWidth == 0 || s.MaxHeight == 0) {
    ZU_LOG(ZuLogging::kLogError, u"Width or height was zero - Invalid dimension");
    out.FlatbedAvailable = false;
    return zuLog.SetResult(S_FALSE);
  }
  return zuLog.SetResult(hr);
}

HRESULT CWiaScanControl::GetSourceInfo(FeederInfo& out) {
  ZU_LOG_FUNCTION(u"CWiaScanControl::GetSourceInfo(FeederInfo)");
  out.FeederAvailable = false;
  DWORD mask = 0;
  HRESULT hr = GetValidSources(mask);
  if (FAILED(hr)) return zuLog.SetResult(hr);
  if (!(mask & FEEDER)) return zuLog.SetResult(S_OK);
  CTableRef<IWiaPropertyStorage> root, item;
  hr = root.Fetch(kKeyRootStorage, IID_IWiaPropertyStorage);
  if (hr == S_OK && !root) hr = E_NOINTERFACE;
  // FEEDER | DUPLEX already contains the feeder bit, so a duplex selection made earlier is kept.
  if (hr == S_OK && !(m_CurrentSource & FEEDER)) {
    m_CurrentSource = FEEDER;
    hr = WriteLongProperty(root.get(), WIA_DPS_DOCUMENT_HANDLING_SELECT, FEEDER);
  }
  ScanSourceInfo& s = out.Source;
  if (hr == S_OK) {
    out.FeederAvailable = true;
    out.DuplexAvailable = false;
    PropInfo select, pages;
    // Duplex support is taken from the valid bits of the select property, not from its current
    // value. A flag property holds the nominal value first and the valid bits second, hence the
    // size test.
    if (GetPropInfo(root.get(), WIA_DPS_DOCUMENT_HANDLING_SELECT, select) == S_OK && (select.flags & WIA_PROP_FLAG) &&
        select.values.size() > WIA_FLAG_VALUES && (select.values[WIA_FLAG_VALUES] & DUPLEX))
      out.DuplexAvailable = true;
    if (GetPropInfo(root.get(), WIA_DPS_PAGES, pages) == S_OK && (pages.flags & WIA_PROP_RANGE) &&
        pages.values.size() > WIA_RANGE_MAX)
      out.maxPages = pages.values[WIA_RANGE_MAX];
    std::vector<LONG> v;
    // The smallest LONG marks a size the driver didn't supply, which inches turns into 0. A
    // missing maximum therefore ends in the zero test at the bottom.
    const LONG none = static_cast<LONG>(0x80000000);
    hr = ReadLongProperties(root.get(),
                            {WIA_DPS_SHEET_FEED_REGISTRATION, WIA_DPS_MIN_HORIZONTAL_SHEET_FEED_SIZE,
                             WIA_DPS_HORIZONTAL_SHEET_FEED_SIZE, WIA_DPS_MIN_VERTICAL_SHEET_FEED_SIZE,
                             WIA_DPS_VERTICAL_SHEET_FEED_SIZE},
                            v, none);
    if (hr == S_OK) {
      // Keeps 0 and 2 and maps everything else to 1, including the marker for a missing value.
      out.FeederAlignment = v[0] == 0 || v[0] == 2 ? v[0] : 1;
      auto inches = [&](LONG x) { return x == none ? 0.0f : Div(x, 1000); };
      s.MinWidth = inches(v[1]);
      s.MaxWidth = inches(v[2]);
      s.MinHeight = inches(v[3]);
      s.MaxHeight = inches(v[4]);
      hr = FillSourceInfo(s);
    } else {
      hr = FalseAsFail(hr);
    }
  }
  if (hr == S_OK) hr = item.Fetch(kKeyScanItemStorage, IID_IWiaPropertyStorage);
  if (hr == S_OK && item) {
    std::vector<LONG> adf = ListValues(item.get(), kResAdf);
    // A feeder list replaces the general resolutions on both axes. The last entry is taken as the
    // maximum, so {100, 200, 300} gives 300; this relies on the driver listing them in ascending
    // order.
    if (!adf.empty()) {
      s.SupportedXResolutions = adf;
      s.SupportedYResolutions = adf;
      out.AdfMaxResolution = adf.back();
    } else if (!s.SupportedXResolutions.empty()) {
      out.AdfMaxResolution = s.SupportedXResolutions.back();
    }
    ReadFeederPrivate(out);
  }
  // The same rule as for the flatbed, but the duplex flag has to be withdrawn along with the
  // feeder.
  if (s.MaxWidth == 0 || s.MaxHeight == 0) {
    ZU_LOG(ZuLogging::kLogError, u"Width or height was zero - Invalid dimension");
    out.FeederAvailable = false;
    out.DuplexAvailable = false;
    return zuLog.SetResult(S_FALSE);
  }
  return zuLog.SetResult(hr);
}

// The maker's item properties of the feeder; a driver without one leaves its field as it was.
HRESULT CWiaScanControl::ReadFeederPrivate(FeederInfo& out) {
  CTableRef<IWiaPropertyStorage> item;
  if (item.Fetch(kKeyScanItemStorage, IID_IWiaPropertyStorage) != S_OK || !item) return S_OK;
  IWiaPropertyStorage* st = item.get();
  ScanSourceInfo& s = out.Source;
  LONG v = 0;
  // Each call overwrites the shared v, so v belongs to the read in the same statement. A property
  // of a type other than VT_I4 counts as absent.
  auto read = [&](PROPID id) { return ReadLongProperty(st, id, v) == S_OK; };
  // For some of these properties presence alone sets a flag, even when the value is 0; for others
  // the value itself is stored.
  if (read(71696)) out.PrivateFlags[0] = true;
  if (read(71699)) out.PrivateFlags[1] = true;
  // Here a value of 0 counts as absent. The comma puts both assignments under the one condition.
  // Dividing by 300 turns 3300 into 11.0.
  if (read(71702) && v != 0) out.LengthFlags[0] = true, s.PrivateLengths[1] = Div(v, 300);
  if (read(71698) && v != 0) out.LengthFlags[1] = true, s.PrivateLengths[0] = Div(v, 300);
  if (read(71687)) out.OverscanAvailable = true;
  if (read(71688)) out.OverscanYDelta = v;
  if (read(71700)) out.ElpMaxResolution = v;
  if (read(71697)) out.LpMaxHeight = Div(v, 300);
  if (read(71701)) out.ElpMaxHeight = Div(v, 300);
  if (read(71707)) out.NormalMaxHeight = Div(v, 300);
  if (read(71689)) out.BlackBackgroundAvailable = true;
  if (read(71693)) out.DeScreenAvailable = true;
  if (read(71694)) out.MultiPickDetectionAvailable = true;
  if (read(71703)) out.MinPageWidth = Div(v, 300);
  if (read(71704)) out.MinPageHeight = Div(v, 300);
  if (read(71705)) out.MinTrayWidth = Div(v, 300);
  if (read(71706)) out.MinTrayHeight = Div(v, 300);
  // These values are divided by 1000 rather than 300, so 8500 is stored as 8.5; an entry whose
  // property is absent keeps its old value.
  for (int i = 0; i < 4; ++i) {
    if (read(kSourceValues[i])) s.PrivateValues[i] = Div(v, 1000);
  }
  return S_OK;
}

}  // namespace CorvoXS
