#pragma once
// One-property reads and writes on a WIA property storage, and property attributes.
#include <string>
#include <vector>

#include "platform/wia/Wia.h"

namespace CorvoXS {

// S_FALSE (value unchanged) when the property is missing or of another type: a long counts only as a VT_I4,
// a string as a VT_BSTR, a GUID as a VT_CLSID.
HRESULT ReadLongProperty(IWiaPropertyStorage* storage, PROPID id, LONG& value);
HRESULT ReadStringProperty(IWiaPropertyStorage* storage, PROPID id, std::u16string& value);
HRESULT ReadGuidProperty(IWiaPropertyStorage* storage, PROPID id, GUID& value);
HRESULT WriteLongProperty(IWiaPropertyStorage* storage, PROPID id, LONG value);
HRESULT WriteStringProperty(IWiaPropertyStorage* storage, PROPID id, const std::u16string& value);
HRESULT WriteGuidProperty(IWiaPropertyStorage* storage, PROPID id, const GUID& value);

// The attributes of one property. values: for a list the count, the nominal value, then the values; for a range
// minimum, nominal, maximum, step; for flags the nominal value and the valid bits.
struct PropInfo {
  ULONG flags = 0;
  std::vector<LONG> values;
};
HRESULT GetPropInfo(IWiaPropertyStorage* storage, PROPID id, PropInfo& info);

// Reads several VT_I4 properties at once; a value that is no VT_I4 keeps its fallback.
HRESULT ReadLongProperties(IWiaPropertyStorage* storage, const std::vector<PROPID>& ids, std::vector<LONG>& values,
                           LONG fallback);

inline HRESULT FalseAsFail(HRESULT hr) { return hr == S_FALSE ? E_FAIL : hr; }

}  // namespace CorvoXS
