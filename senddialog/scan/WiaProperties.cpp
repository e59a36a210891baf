/*
 * Wraps property calls on a WIA storage so that callers deal in plain numbers, strings and GUIDs
 * instead of PROPVARIANTs. Readers check the variant's type before copying and free the variant
 * afterwards. S_FALSE passes a SUCCEEDED test, so callers compare with S_OK or convert the result
 * through FalseAsFail.
 */
#include "senddialog/scan/WiaProperties.h"

#include <algorithm>

namespace CorvoXS {
namespace {

PROPSPEC Spec(PROPID id) {
  PROPSPEC spec{};
  spec.ulKind = PRSPEC_PROPID;
  spec.propid = id;
  return spec;
}

// One property read into a PROPVARIANT that the caller clears.
HRESULT ReadOne(IWiaPropertyStorage* storage, PROPID id, PROPVARIANT& value) {
  // Initialised ahead of the null check, so the caller's PropVariantClear is valid even when
  // nothing was read.
  PropVariantInit(&value);
  if (!storage) return E_POINTER;
  PROPSPEC spec = Spec(id);
  return storage->ReadMultiple(1, &spec, &value);
}

HRESULT WriteOne(IWiaPropertyStorage* storage, PROPID id, const PROPVARIANT& value, PROPID nameFirst) {
  if (!storage) return E_POINTER;
  PROPSPEC spec = Spec(id);
  return storage->WriteMultiple(1, &spec, &value, nameFirst);
}

}  // namespace

HRESULT ReadLongProperty(IWiaPropertyStorage* storage, PROPID id, LONG& value) {
  PROPVARIANT v;
  HRESULT hr = ReadOne(storage, id, v);
  if (hr == S_OK) {
    if (v.vt == VT_I4) value = v.lVal;
    else hr = S_FALSE;
  }
  PropVariantClear(&v);
  return hr;
}

HRESULT ReadStringProperty(IWiaPropertyStorage* storage, PROPID id, std::u16string& value) {
  PROPVARIANT v;
  HRESULT hr = ReadOne(storage, id, v);
  if (hr == S_OK) {
    if (v.vt == VT_BSTR) value = v.bstrVal ? v.bstrVal : u"";
    else hr = S_FALSE;
  }
  PropVariantClear(&v);
  return hr;
}

HRESULT ReadGuidProperty(IWiaPropertyStorage* storage, PROPID id, GUID& value) {
  PROPVARIANT v;
  HRESULT hr = ReadOne(storage, id, v);
  if (hr == S_OK) {
    if (v.vt == VT_CLSID && v.puuid) value = *v.puuid;
    else hr = S_FALSE;
  }
  PropVariantClear(&v);
  return hr;
}

HRESULT WriteLongProperty(IWiaPropertyStorage* storage, PROPID id, LONG value) {
  PROPVARIANT v;
  PropVariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return WriteOne(storage, id, v, WIA_DPS_FIRST);
}

HRESULT WriteStringProperty(IWiaPropertyStorage* storage, PROPID id, const std::u16string& value) {
  PROPVARIANT v;
  PropVariantInit(&v);
  v.vt = VT_BSTR;
  // The variant owns this copy, and PropVariantClear frees it after the write, whether or not the
  // write succeeded.
  v.bstrVal = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
  if (!v.bstrVal) return E_OUTOFMEMORY;
  HRESULT hr = WriteOne(storage, id, v, WIA_DPS_FIRST);
  PropVariantClear(&v);
  return hr;
}

HRESULT WriteGuidProperty(IWiaPropertyStorage* storage, PROPID id, const GUID& value) {
  GUID copy = value;
  PROPVARIANT v;
  PropVariantInit(&v);
  v.vt = VT_CLSID;
  v.puuid = &copy;  // borrowed: not cleared
  return WriteOne(storage, id, v, WIA_IPA_FIRST);
}

HRESULT GetPropInfo(IWiaPropertyStorage* storage, PROPID id, PropInfo& info) {
  // Reset first, so after a failure the caller sees no flags or values from an earlier property.
  info = {};
  if (!storage) return E_POINTER;
  PROPSPEC spec = Spec(id);
  ULONG flags = 0;
  PROPVARIANT valid;
  PropVariantInit(&valid);
  HRESULT hr = storage->GetPropertyAttributes(1, &spec, &flags, &valid);
  if (hr == S_OK) {
    info.flags = flags;
    if ((flags & (WIA_PROP_LIST | WIA_PROP_RANGE | WIA_PROP_FLAG)) && valid.vt == (VT_VECTOR | VT_I4) &&
        valid.cal.pElems) {
      // In a list the first two elements are the count and the nominal value. With 5 elements and
      // a claimed count of 9, the count becomes 5 - 2 = 3, which keeps ListValues inside the
      // vector. A negative count is compared as 0 and left as it is.
      info.values.assign(valid.cal.pElems, valid.cal.pElems + valid.cal.cElems);
      // A list whose count claims more than it holds is cut to what it holds.
      if ((flags & WIA_PROP_LIST) && info.values.size() >= 2 &&
          static_cast<size_t>(std::max<LONG>(info.values[WIA_LIST_COUNT], 0)) > info.values.size() - 2)
        info.values[WIA_LIST_COUNT] = static_cast<LONG>(info.values.size() - 2);
    }
  }
  PropVariantClear(&valid);
  return hr;
}

HRESULT ReadLongProperties(IWiaPropertyStorage* storage, const std::vector<PROPID>& ids, std::vector<LONG>& values,
                           LONG fallback) {
  // Sized before any exit, so there is one slot per id, in the order of ids, even after a failure.
  values.assign(ids.size(), fallback);
  if (!storage) return E_POINTER;
  std::vector<PROPSPEC> specs;
  for (PROPID id : ids) specs.push_back(Spec(id));
  // The new elements are zeroed, which is VT_EMPTY, so freeing the array is valid even if the read
  // filled nothing.
  std::vector<PROPVARIANT> vars(ids.size());
  HRESULT hr = storage->ReadMultiple(static_cast<ULONG>(ids.size()), specs.data(), vars.data());
  // On any other result, S_FALSE included, every slot keeps the fallback.
  if (hr == S_OK) {
    for (size_t i = 0; i < ids.size(); ++i) {
      if (vars[i].vt == VT_I4) values[i] = vars[i].lVal;
    }
  }
  FreePropVariantArray(static_cast<ULONG>(vars.size()), vars.data());
  return hr;
}

}  // namespace CorvoXS
