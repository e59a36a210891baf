/*
 * Plays the WIA device manager and its items on top of the fixture scanners. RegisterStandIn
 * installs the class; DevMgr lists the devices or opens one as a root Item, whose only child is
 * the scan item. Both items share one DeviceState, so a property written through either is seen by
 * a later transfer. Transfer copies what it needs, renders each page and feeds it to the client's
 * callback in bands. The state's mutex guards the values but is not held during callbacks, so
 * these may use the items. Opens, writes, attribute queries and transfers are logged as JSON
 * lines.
 */
#include "platform/wia/StandIn.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/base/Root.h"
#include "platform/base/Utf.h"
#include "platform/com/ComObject.h"
#include "platform/wia/Fixture.h"
#include "platform/wia/Wia.h"

namespace zu::wia {
namespace {

namespace fs = std::filesystem;

std::string Hex(HRESULT hr) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
  return buf;
}

// Opens and closes the file for each line, so the line can be read as soon as the call returns.
// The mutex keeps lines from several threads whole. Callers may hold a device's mutex here, so Log
// must not take one. If the file can't be opened, the line is dropped quietly.
void Log(const std::string& line) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::error_code ec;
  fs::create_directories(fs::path(LogPath()).parent_path(), ec);
  std::ofstream out(LogPath(), std::ios::app);
  out << line << '\n';
}

// Makes a JSON string: quotes and backslashes get a backslash, control characters are left out
// instead of being escaped.
std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) continue;
    out += c;
  }
  return out + '"';
}

using zu::com::Answer;
using zu::com::ComObject;

// Guards only the hook variable, not the running of a hook.
std::mutex g_hookMutex;
BandHook g_bandHook;

// The hook is copied under the lock and called outside it, so a hook can call SetBandHook without
// a deadlock. A hook just replaced may therefore still run on another thread.
void CallBandHook(int page, long offset) {
  BandHook hook;
  {
    std::lock_guard lock(g_hookMutex);
    hook = g_bandHook;
  }
  if (hook) hook(page, offset);
}

// An opened device: the fixture and its property values, shared by its items.
struct DeviceState {
  DeviceFixture fixture;
  // Held for each access to the fixture once items share it. Helpers such as Find and Check expect
  // the caller to hold it and don't lock themselves, as the mutex is not recursive.
  std::mutex mutex;
};

// Passes the length along, so a null character inside the text does not cut it. The receiver owns
// the string.
BSTR NewBstr(const std::u16string& s) { return SysAllocStringLen(s.data(), static_cast<UINT>(s.size())); }

// Text and GUID values are fresh allocations that pass to the receiver, who clears the
// PROPVARIANT. When the GUID's allocation fails, puuid stays null while the type is still
// VT_CLSID.
void ToPropVariant(const Property& p, PROPVARIANT& out) {
  PropVariantInit(&out);
  switch (p.type) {
    case Property::Type::Long:
      out.vt = VT_I4;
      out.lVal = p.value;
      break;
    case Property::Type::Text:
      out.vt = VT_BSTR;
      out.bstrVal = NewBstr(p.text);
      break;
    case Property::Type::Guid:
      out.vt = VT_CLSID;
      out.puuid = static_cast<CLSID*>(CoTaskMemAlloc(sizeof(CLSID)));
      if (out.puuid) *out.puuid = p.guid;
      break;
  }
}

// A list needs an exact match, a range compares with its two ends, and a flag value may use only
// bits of the mask: with 7, 5 passes and 8 does not. The indexes rely on ReadProperty having
// filled `valid` to the right size.
bool Accepts(const Property& p, LONG v) {
  if (p.flags & WIA_PROP_LIST) return std::find(p.valid.begin(), p.valid.end(), v) != p.valid.end();
  if (p.flags & WIA_PROP_RANGE) return v >= p.valid[WIA_RANGE_MIN] && v <= p.valid[WIA_RANGE_MAX];
  if (p.flags & WIA_PROP_FLAG) return (v & ~p.valid[0]) == 0;
  return true;
}

// The property storage of the device information, of the root item or of the scan item.
class Storage : public IWiaPropertyStorage {
 public:
  // The member pointer selects which of the fixture's two maps this storage serves. `name` goes
  // into log lines and is kept as a pointer, so it must outlive the object; the callers pass
  // literals.
  Storage(std::shared_ptr<DeviceState> device, PropertyMap DeviceFixture::*map, const char* name)
      : device_(std::move(device)), map_(map), name_(name) {}
  virtual ~Storage() = default;

  // Properties that aren't found come back as VT_EMPTY. The result is S_FALSE only when none was
  // found, so a client must look at each value's type.
  HRESULT STDMETHODCALLTYPE ReadMultiple(ULONG cpspec, const PROPSPEC rgpspec[], PROPVARIANT rgpropvar[]) override {
    if (!rgpspec || !rgpropvar) return E_INVALIDARG;
    std::lock_guard lock(device_->mutex);
    bool any = false;
    for (ULONG i = 0; i < cpspec; ++i) {
      PropVariantInit(&rgpropvar[i]);
      const Property* p = Find(rgpspec[i]);
      if (!p) continue;
      ToPropVariant(*p, rgpropvar[i]);
      any = true;
    }
    return any ? S_OK : S_FALSE;
  }

  // Works in three passes: check all values, log all, then store all. A single bad value thus
  // leaves every property unchanged.
  HRESULT STDMETHODCALLTYPE WriteMultiple(ULONG cpspec, const PROPSPEC rgpspec[], const PROPVARIANT rgpropvar[],
                                          PROPID) override {
    if (!rgpspec || !rgpropvar) return E_INVALIDARG;
    std::lock_guard lock(device_->mutex);
    HRESULT hr = S_OK;
    // Stops at the first value refused. Its code becomes the result in each log line of this call,
    // including those of values that would have passed alone.
    for (ULONG i = 0; i < cpspec && hr == S_OK; ++i) hr = Check(rgpspec[i], rgpropvar[i]);
    for (ULONG i = 0; i < cpspec; ++i) {
      std::string value = rgpropvar[i].vt == VT_I4     ? std::to_string(rgpropvar[i].lVal)
                          : rgpropvar[i].vt == VT_CLSID && rgpropvar[i].puuid ? Quote(FormatName(*rgpropvar[i].puuid))
                          : rgpropvar[i].vt == VT_BSTR && rgpropvar[i].bstrVal
                              ? Quote(zu::ToUtf8(rgpropvar[i].bstrVal))
                              : "null";
      Log("{\"op\":\"write\",\"item\":\"" + std::string(name_) + "\",\"prop\":" +
          std::to_string(rgpspec[i].ulKind == PRSPEC_PROPID ? rgpspec[i].propid : 0) + ",\"index\":" +
          std::to_string(i) + ",\"value\":" + value + ",\"result\":\"" + Hex(hr) + "\"}");
    }
    if (hr != S_OK) return hr;
    for (ULONG i = 0; i < cpspec; ++i) {
      // Check has found each id, so the index never adds an entry. When an id appears twice, the
      // later value stays.
      Property& p = (device_->fixture.*map_)[rgpspec[i].propid];
      // The types were matched by Check, so the right member of the PROPVARIANT is read and puuid
      // is not null. A null BSTR counts as empty text.
      if (p.type == Property::Type::Long) p.value = rgpropvar[i].lVal;
      else if (p.type == Property::Type::Text) p.text = rgpropvar[i].bstrVal ? rgpropvar[i].bstrVal : u"";
      else p.guid = *rgpropvar[i].puuid;
    }
    return S_OK;
  }

  // Gives the access flags and, for a constrained property, the valid values as a vector of LONGs
  // that the caller frees. Each query is logged, whether the property exists or not.
  HRESULT STDMETHODCALLTYPE GetPropertyAttributes(ULONG cpspec, PROPSPEC rgpspec[], ULONG rgflags[],
                                                  PROPVARIANT rgpropvar[]) override {
    if (!rgpspec || !rgflags || !rgpropvar) return E_INVALIDARG;
    std::lock_guard lock(device_->mutex);
    bool any = false;
    for (ULONG i = 0; i < cpspec; ++i) {
      PropVariantInit(&rgpropvar[i]);
      rgflags[i] = 0;
      const Property* p = Find(rgpspec[i]);
      Log("{\"op\":\"attributes\",\"item\":\"" + std::string(name_) + "\",\"prop\":" +
          std::to_string(rgpspec[i].ulKind == PRSPEC_PROPID ? rgpspec[i].propid : 0) +
          ",\"found\":" + (p ? "true" : "false") + "}");
      if (!p) continue;
      any = true;
      rgflags[i] = p->flags;
      std::vector<LONG> valid;
      if (p->flags & WIA_PROP_LIST) {
        // A list is sent as its count, the current value, then the choices: {75, 150, 300} at 150
        // becomes {3, 150, 75, 150, 300}.
        valid = {static_cast<LONG>(p->valid.size()), p->value};
        valid.insert(valid.end(), p->valid.begin(), p->valid.end());
      } else if (p->flags & WIA_PROP_RANGE) {
        // Already in the order min, nom, max, step, as device.json gives it. The second number is
        // the fixture's, not the current value.
        valid = p->valid;
      } else if (p->flags & WIA_PROP_FLAG) {
        // The current value, then the mask of permitted bits.
        valid = {p->value, p->valid[0]};
      } else {
        // Without a constraint the value stays VT_EMPTY, but the flags are set and the property
        // counts as found.
        continue;
      }
      rgpropvar[i].vt = VT_VECTOR | VT_I4;
      rgpropvar[i].cal.cElems = static_cast<ULONG>(valid.size());
      rgpropvar[i].cal.pElems = static_cast<LONG*>(CoTaskMemAlloc(valid.size() * sizeof(LONG)));
      if (!rgpropvar[i].cal.pElems) return E_OUTOFMEMORY;
      std::memcpy(rgpropvar[i].cal.pElems, valid.data(), valid.size() * sizeof(LONG));
    }
    return any ? S_OK : S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE DeleteMultiple(ULONG, const PROPSPEC[]) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ReadPropertyNames(ULONG, const PROPID[], LPOLESTR[]) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE WritePropertyNames(ULONG, const PROPID[], const LPOLESTR[]) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DeletePropertyNames(ULONG, const PROPID[]) override { return E_NOTIMPL; }
  // WriteMultiple stores at once, so nothing is left to commit.
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Enum(IEnumSTATPROPSTG**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetTimes(const FILETIME*, const FILETIME*, const FILETIME*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetClass(REFCLSID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Stat(STATPROPSETSTG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetCount(ULONG* pulNumProps) override {
    if (!pulNumProps) return E_INVALIDARG;
    std::lock_guard lock(device_->mutex);
    *pulNumProps = static_cast<ULONG>((device_->fixture.*map_).size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPropertyStream(GUID*, IStream**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetPropertyStream(GUID*, IStream*) override { return E_NOTIMPL; }

 protected:
  // Looks up by number only; a property asked for by name is never found. The pointer leads into
  // the shared map, so it must be used while the device's mutex is held.
  const Property* Find(const PROPSPEC& spec) const {
    if (spec.ulKind != PRSPEC_PROPID) return nullptr;
    const PropertyMap& map = device_->fixture.*map_;
    auto it = map.find(spec.propid);
    return it == map.end() ? nullptr : &it->second;
  }

  // Decides whether a value may be stored, without storing it. The variant's type must match the
  // property's type exactly, so VT_UI4 is refused where VT_I4 is expected.
  HRESULT Check(const PROPSPEC& spec, const PROPVARIANT& v) const {
    const Property* p = Find(spec);
    if (!p) return E_INVALIDARG;
    switch (p->type) {
      case Property::Type::Long:
        return v.vt == VT_I4 && Accepts(*p, v.lVal) ? S_OK : E_INVALIDARG;
      case Property::Type::Text:
        return v.vt == VT_BSTR ? S_OK : E_INVALIDARG;
      case Property::Type::Guid: {
        if (v.vt != VT_CLSID || !v.puuid) return E_INVALIDARG;
        // Other GUID properties take any GUID. The format must be in "formats" and not in
        // "refuse", which is how a fixture offers a format whose write fails.
        if (spec.propid != WIA_IPA_FORMAT) return S_OK;
        const auto& f = device_->fixture;
        bool offered = std::find(f.formats.begin(), f.formats.end(), *v.puuid) != f.formats.end();
        bool refused = std::find(f.refused.begin(), f.refused.end(), *v.puuid) != f.refused.end();
        return offered && !refused ? S_OK : E_INVALIDARG;
      }
    }
    return E_INVALIDARG;
  }

  std::shared_ptr<DeviceState> device_;
  PropertyMap DeviceFixture::*map_;
  const char* name_;
};

// Serves the root map, because NewDevInfoEnum puts the device information there.
class InfoStorage final : public ComObject<Answer<Storage, IID_IWiaPropertyStorage>> {
 public:
  explicit InfoStorage(std::shared_ptr<DeviceState> device)
      : ComObject(std::in_place_type<Storage>, std::move(device), &DeviceFixture::root, "info") {}
};

// An enumerator over a list made when it is created; Next hands out make(entry) for each entry.
template <class Interface, class Entry, class Out>
class ListEnum final : public ComObject<Answer<Interface>> {
 public:
  using Make = std::function<Out(const Entry&)>;
  ListEnum(const IID& iid, std::vector<Entry> entries, Make make)
      : iid_(iid), entries_(std::move(entries)), make_(std::move(make)) {}
  // The enumerator's own IID is known only when it is made: it is answered as IUnknown is.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return ComObject<Answer<Interface>>::QueryInterface(riid == iid_ ? IID_IUnknown : riid, ppv);
  }
  // Returns S_FALSE when fewer than `celt` entries were left: with three entries, asking for two
  // gives two and S_OK, then one and S_FALSE. Interface pointers from `make_` come with a
  // reference that the caller must release.
  HRESULT STDMETHODCALLTYPE Next(ULONG celt, Out* out, ULONG* fetched) override {
    if (!out) return E_INVALIDARG;
    ULONG n = 0;
    for (; n < celt && next_ < entries_.size(); ++n, ++next_) out[n] = make_(entries_[next_]);
    if (fetched) *fetched = n;
    return n == celt ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG celt) override {
    next_ = std::min(entries_.size(), next_ + celt);
    return next_ < entries_.size() ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override { return next_ = 0, S_OK; }
  HRESULT STDMETHODCALLTYPE Clone(Interface**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetCount(ULONG* count) override {
    if (!count) return E_INVALIDARG;
    *count = static_cast<ULONG>(entries_.size());
    return S_OK;
  }

 private:
  // A reference, not a copy, so the constructor must be given an IID that lives on, such as the
  // global constants used here.
  const IID& iid_;
  std::vector<Entry> entries_;
  Make make_;
  size_t next_ = 0;
};

// A fixture may give any id a text value, so a property of another type counts as absent and
// yields the fallback.
LONG LongOf(const PropertyMap& map, PROPID id, LONG fallback) {
  auto it = map.find(id);
  return it == map.end() || it->second.type != Property::Type::Long ? fallback : it->second.value;
}

// A root item (the device) or its one child, the scan item, which also transfers.
class Item final : public ComObject<Answer<IWiaItem, IID_IWiaItem>, Answer<Storage, IID_IWiaPropertyStorage>,
                                    Answer<IWiaDataTransfer, IID_IWiaDataTransfer>> {
 public:
  // `root` selects the property map and the log name, and `root_` keeps it for the calls that
  // differ between the two kinds of item.
  Item(std::shared_ptr<DeviceState> device, bool root)
      : ComObject(std::in_place_type<Storage>, device, root ? &DeviceFixture::root : &DeviceFixture::item,
                  root ? "root" : "item"),
        root_(root) {}

  // The root item does not transfer.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (ppv != nullptr && root_ && riid == IID_IWiaDataTransfer) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    return ComObject::QueryInterface(riid, ppv);
  }

  // IWiaItem
  HRESULT STDMETHODCALLTYPE GetItemType(LONG* pItemType) override;
  HRESULT STDMETHODCALLTYPE AnalyzeItem(LONG) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumChildItems(IEnumWiaItem** ppIEnumWiaItem) override;
  HRESULT STDMETHODCALLTYPE DeleteItem(LONG) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateChildItem(LONG, BSTR, BSTR, IWiaItem**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumRegisterEventInfo(LONG, const GUID*, void**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE FindItemByName(LONG, BSTR, IWiaItem**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DeviceDlg(HWND, LONG, LONG, LONG*, IWiaItem***) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DeviceCommand(LONG, const GUID*, IWiaItem**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetRootItem(IWiaItem**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumDeviceCapabilities(LONG, void**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DumpItemData(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DumpDrvItemData(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DumpTreeItemData(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Diagnostic(ULONG, BYTE*) override { return E_NOTIMPL; }

  // IWiaDataTransfer
  HRESULT STDMETHODCALLTYPE idtGetData(STGMEDIUM*, IWiaDataCallback*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE idtGetBandedData(PWIA_DATA_TRANSFER_INFO info, IWiaDataCallback* callback) override;
  HRESULT STDMETHODCALLTYPE idtQueryGetData(WIA_FORMAT_INFO*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE idtEnumWIA_FORMAT_INFO(IEnumWIA_FORMAT_INFO** ppEnum) override {
    if (!ppEnum) return E_INVALIDARG;
    // The formats are copied into the enumerator under the lock. Each is offered with
    // TYMED_CALLBACK only, the one medium that Transfer accepts.
    std::lock_guard lock(device_->mutex);
    *ppEnum = new ListEnum<IEnumWIA_FORMAT_INFO, GUID, WIA_FORMAT_INFO>(
        IID_IEnumWIA_FORMAT_INFO, device_->fixture.formats,
        [](const GUID& format) { return WIA_FORMAT_INFO{format, TYMED_CALLBACK}; });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE idtGetExtendedTransferInfo(WIA_EXTENDED_TRANSFER_INFO*) override { return E_NOTIMPL; }

 private:
  // `pagesSent` counts pages whose bands were all accepted, so it is meaningful on failure as
  // well.
  HRESULT Transfer(const WIA_DATA_TRANSFER_INFO& info, IWiaDataCallback* callback, int* pagesSent);

  bool root_;
};

constexpr LONG WiaItemTypeFolder = 0x4, WiaItemTypeImage = 0x10, WiaItemTypeFile = 0x2, WiaItemTypeRoot = 0x8,
               WiaItemTypeDevice = 0x40;

HRESULT Item::GetItemType(LONG* pItemType) {
  if (!pItemType) return E_INVALIDARG;
  *pItemType = root_ ? WiaItemTypeFolder | WiaItemTypeDevice | WiaItemTypeRoot : WiaItemTypeImage | WiaItemTypeFile;
  return S_OK;
}

// The list has one entry, this device's state. Each hand-out makes a new Item over that state, so
// two children differ as objects but share their property values.
HRESULT Item::EnumChildItems(IEnumWiaItem** ppIEnumWiaItem) {
  if (!ppIEnumWiaItem) return E_INVALIDARG;
  if (!root_) return *ppIEnumWiaItem = nullptr, E_INVALIDARG;
  *ppIEnumWiaItem = new ListEnum<IEnumWiaItem, std::shared_ptr<DeviceState>, IWiaItem*>(
      IID_IEnumWiaItem, {device_}, [](const std::shared_ptr<DeviceState>& d) { return new Item(d, false); });
  return S_OK;
}

// Runs Transfer and logs its outcome, good or bad. Calls refused for their arguments leave no log
// line.
HRESULT Item::idtGetBandedData(PWIA_DATA_TRANSFER_INFO info, IWiaDataCallback* callback) {
  if (!info || !callback || info->ulSize != sizeof(WIA_DATA_TRANSFER_INFO)) return E_INVALIDARG;
  int pages = 0;
  HRESULT hr = Transfer(*info, callback, &pages);
  GUID format;
  LONG select;
  ULONG band;
  {
    // The lock is taken again because Transfer has released it. Property changes made by a
    // callback meanwhile appear in the log line.
    std::lock_guard lock(device_->mutex);
    format = device_->fixture.item[WIA_IPA_FORMAT].guid;
    select = LongOf(device_->fixture.root, WIA_DPS_DOCUMENT_HANDLING_SELECT, FLATBED);
    // Chosen as in Transfer, except that 0 is logged as it is, while Transfer then uses 65536.
    band = device_->fixture.band ? device_->fixture.band : info->ulBufferSize;
    // The jam shows only after a feeder transfer that went well, and the result stays S_OK: a
    // client learns of it by reading the status property.
    if (hr == S_OK && (select & FEEDER) && device_->fixture.jam) {
      // Indexing adds the status property when the fixture doesn't list it, and the bit is joined
      // to those already set.
      Property& status = device_->fixture.root[WIA_DPS_DOCUMENT_HANDLING_STATUS];
      status.value |= PAPER_JAM;
    }
  }
  Log("{\"op\":\"transfer\",\"format\":\"" + FormatName(format) + "\",\"buffer\":" +
      std::to_string(info->ulBufferSize) + ",\"band\":" + std::to_string(band) + ",\"select\":" +
      std::to_string(select) + ",\"pages\":" + std::to_string(pages) + ",\"result\":\"" + Hex(hr) + "\"}");
  return hr;
}

// Each page sends a header message, a status message and its data bands; one termination message
// follows the last page. Everything needed from the fixture is copied under the lock first, so
// property changes made during the transfer don't affect it.
HRESULT Item::Transfer(const WIA_DATA_TRANSFER_INFO& info, IWiaDataCallback* callback, int* pagesSent) {
  std::vector<std::string> pages;
  ScanArea area;
  GUID format;
  ULONG band;
  {
    std::lock_guard lock(device_->mutex);
    auto& f = device_->fixture;
    format = f.item[WIA_IPA_FORMAT].guid;
    if (LongOf(f.item, WIA_IPA_TYMED, 0) != TYMED_CALLBACK) return E_INVALIDARG;
    LONG select = LongOf(f.root, WIA_DPS_DOCUMENT_HANDLING_SELECT, FLATBED);
    pages = f.pages;
    if (!(select & FEEDER)) {
      // The flatbed has room for one page, the first by name.
      if (pages.size() > 1) pages.resize(1);
    } else if (LONG wanted = LongOf(f.root, WIA_DPS_PAGES, 0); wanted > 0 && pages.size() > size_t(wanted)) {
      // With five pages and WIA_DPS_PAGES at 2, two are sent; 0 or less sends all. The property
      // starts at 1 unless device.json sets it.
      pages.resize(static_cast<size_t>(wanted));
    }
    area.x = LongOf(f.item, WIA_IPS_XPOS, 0);
    area.y = LongOf(f.item, WIA_IPS_YPOS, 0);
    area.width = LongOf(f.item, WIA_IPS_XEXTENT, -1);
    area.height = LongOf(f.item, WIA_IPS_YEXTENT, -1);
    area.dataType = LongOf(f.item, WIA_IPA_DATATYPE, WIA_DATA_COLOR);
    area.resolution = LongOf(f.item, WIA_IPS_XRES, 300);
    area.bottomUp = f.bottomUp;
    // Only a feeder can sense the end of a sheet, so the flatbed ignores this setting.
    area.sheetLength = f.sheetLength && (select & FEEDER);
    band = f.band ? f.band : info.ulBufferSize;
  }
  // A fixture may offer further formats and a client may select them, but only the two bitmap
  // forms can be rendered.
  if (format != WiaImgFmt_MEMORYBMP && format != WiaImgFmt_BMP) return E_NOTIMPL;
  if (pages.empty()) return WIA_ERROR_PAPER_EMPTY;
  // A step of 0 would keep the band loop below from ever advancing.
  if (band == 0) band = 65536;

  for (size_t i = 0; i < pages.size(); ++i) {
    std::string error;
    std::vector<uint8_t> bytes = RenderPage(pages[i], area, format == WiaImgFmt_BMP, &error);
    // An empty result is how RenderPage reports failure. Pages already delivered stay delivered,
    // and no termination message follows.
    if (bytes.empty()) {
      Log("{\"op\":\"page\",\"error\":" + Quote(error) + "}");
      return WIA_ERROR_GENERAL_ERROR;
    }
    // Tells the client the byte size of this page and the number of pages in the transfer. It
    // lives on the stack, so the callback must copy what it wants to keep.
    WIA_DATA_CALLBACK_HEADER header{sizeof header, format, static_cast<LONG>(bytes.size()),
                                    static_cast<LONG>(pages.size())};
    // The first page opens the transfer; each later one is announced as a new page, with a header
    // of its own.
    LONG message = i == 0 ? IT_MSG_DATA_HEADER : IT_MSG_NEW_PAGE;
    HRESULT hr = callback->BandedDataCallback(message, IT_STATUS_TRANSFER_FROM_DEVICE, 0, 0, sizeof header, 0,
                                              sizeof header, reinterpret_cast<BYTE*>(&header));
    // Anything but S_OK stops the transfer, S_FALSE included, which is how a WIA client cancels.
    // The code is passed on unchanged.
    if (hr != S_OK) return hr;
    hr = callback->BandedDataCallback(IT_MSG_STATUS, IT_STATUS_TRANSFER_FROM_DEVICE, 0, 0, 0, 0, 0, nullptr);
    if (hr != S_OK) return hr;
    for (size_t off = 0; off < bytes.size(); off += band) {
      // Runs before the band is sent, with the page counted from 0 and the band's offset in that
      // page.
      CallBandHook(static_cast<int>(i), static_cast<long>(off));
      // The last band is shorter. A page of 150000 bytes in bands of 65536 goes out as 65536,
      // 65536 and 18928 bytes, at 43, 87 and 100 percent. The percentage starts again with each
      // page.
      LONG len = static_cast<LONG>(std::min<size_t>(band, bytes.size() - off));
      LONG percent = static_cast<LONG>((off + len) * 100 / bytes.size());
      hr = callback->BandedDataCallback(IT_MSG_DATA, IT_STATUS_TRANSFER_TO_CLIENT, percent, static_cast<LONG>(off),
                                        len, 0, len, bytes.data() + off);
      if (hr != S_OK) return hr;
    }
    // Reached only when the callback has taken the page's last band.
    ++*pagesSent;
  }
  // The client's answer to this message becomes the result of the whole transfer.
  return callback->BandedDataCallback(IT_MSG_TERMINATION, IT_STATUS_TRANSFER_TO_CLIENT, 100, 0, 0, 0, 0, nullptr);
}

// The device information of every fixture, read when the enumeration starts.
IEnumWIA_DEV_INFO* NewDevInfoEnum() {
  std::vector<std::shared_ptr<DeviceState>> devices;
  for (auto& d : LoadDevices()) {
    auto state = std::make_shared<DeviceState>();
    auto text = [](const std::u16string& s) {
      Property p;
      p.type = Property::Type::Text;
      p.text = s;
      p.flags = WIA_PROP_READ | WIA_PROP_NONE;
      return p;
    };
    // This state's fixture starts out empty, and `d` only supplies the values. An information
    // storage therefore holds just the properties set below, not the device's own root properties.
    PropertyMap& info = state->fixture.root;
    info[WIA_DIP_DEV_ID] = text(zu::ToUtf16(d.folder));
    info[WIA_DIP_DEV_NAME] = text(d.name);
    info[WIA_DIP_DEV_DESC] = text(d.description);
    info[WIA_DIP_VEND_DESC] = text(d.vendor);
    Property type;
    // The type goes into the high word and the subtype into the low one: type 1 with subtype 2
    // gives 0x00010002.
    type.value = static_cast<LONG>((static_cast<ULONG>(d.stiType) << 16) | (d.stiSubtype & 0xFFFF));
    info[WIA_DIP_DEV_TYPE] = type;
    devices.push_back(std::move(state));
  }
  return new ListEnum<IEnumWIA_DEV_INFO, std::shared_ptr<DeviceState>, IWiaPropertyStorage*>(
      IID_IEnumWIA_DEV_INFO, std::move(devices),
      [](const std::shared_ptr<DeviceState>& d) { return new InfoStorage(d); });
}

// Keeps no state: each listing and each opening reads the device folders again, so a changed
// fixture takes effect at the next call.
class DevMgr final : public ComObject<Answer<IWiaDevMgr, IID_IWiaDevMgr>> {
 public:
  HRESULT STDMETHODCALLTYPE EnumDeviceInfo(LONG, IEnumWIA_DEV_INFO** ppIEnum) override {
    if (!ppIEnum) return E_INVALIDARG;
    *ppIEnum = NewDevInfoEnum();
    return S_OK;
  }
  // The out pointer is cleared before anything can fail. A null id turns into an empty one, which
  // Open refuses, and the result is logged in either case.
  HRESULT STDMETHODCALLTYPE CreateDevice(BSTR bstrDeviceID, IWiaItem** ppWiaItemRoot) override {
    if (!ppWiaItemRoot) return E_INVALIDARG;
    *ppWiaItemRoot = nullptr;
    std::string id = bstrDeviceID ? zu::ToUtf8(bstrDeviceID) : std::string();
    HRESULT hr = Open(id, ppWiaItemRoot);
    Log("{\"op\":\"open\",\"device\":" + Quote(id) + ",\"result\":\"" + Hex(hr) + "\"}");
    return hr;
  }
  HRESULT STDMETHODCALLTYPE SelectDeviceDlg(HWND, LONG, LONG, BSTR*, IWiaItem**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SelectDeviceDlgID(HWND, LONG, LONG, BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetImageDlg(HWND, LONG, LONG, LONG, IWiaItem*, BSTR, GUID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RegisterEventCallbackProgram(LONG, BSTR, const GUID*, BSTR, BSTR, BSTR, BSTR) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE RegisterEventCallbackInterface(LONG, BSTR, const GUID*, IUnknown*, IUnknown**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE RegisterEventCallbackCLSID(LONG, BSTR, const GUID*, const GUID*, BSTR, BSTR,
                                                       BSTR) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE AddDeviceDlg(HWND, LONG) override { return E_NOTIMPL; }

 private:
  static HRESULT Open(const std::string& id, IWiaItem** root) {
    // The id names a folder below the devices folder, never a path elsewhere.
    if (id.empty() || id.find('/') != std::string::npos || id == "." || id == "..") return WIA_ERROR_GENERAL_ERROR;
    std::string error;
    auto fixture = LoadDevice((fs::path(DevicesDir()) / id).string(), &error);
    if (!fixture) return WIA_ERROR_GENERAL_ERROR;
    // The failure chosen by "create" is answered only once the fixture has loaded; a device.json
    // that can't be read gives the general error instead.
    if (fixture->createResult != S_OK) return fixture->createResult;
    // Each opening gets a state of its own, so values written through one opened device don't show
    // in another.
    auto state = std::make_shared<DeviceState>();
    state->fixture = std::move(*fixture);
    *root = new Item(std::move(state), true);
    return S_OK;
  }
};

}  // namespace

std::string DevicesDir() { return (fs::path(zu::RootDir()) / "wia" / "devices").string(); }
std::string LogPath() { return (fs::path(zu::RootDir()) / "wia" / "log.jsonl").string(); }

// An empty hook switches the calls off. The new hook applies from the next band, also in a
// transfer that is already running.
void SetBandHook(BandHook hook) {
  std::lock_guard lock(g_hookMutex);
  g_bandHook = std::move(hook);
}

// Can be called repeatedly and from several threads: the class is registered once.
void RegisterStandIn() {
  static std::once_flag once;
  std::call_once(once, [] {
    zu::com::RegisterClassInstances(
        CLSID_WiaDevMgr,
        [](REFIID riid, void** ppv) {
          auto* mgr = new DevMgr;
          // On success the client holds a reference of its own. The Release below drops the one
          // from creation, which also destroys the object when the interface was refused.
          HRESULT hr = mgr->QueryInterface(riid, ppv);
          mgr->Release();
          return hr;
        },
        CLSCTX_LOCAL_SERVER);
  });
}

}  // namespace zu::wia
