#pragma once
// Test helpers: the texts of a property store and the Plug and Play instances of this process's Function Discovery.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/ClassRegistry.h"
#include "platform/functiondiscovery/FunctionDiscovery.h"

namespace zu::fd::testing {

// "<empty>" for a value that is not a text.
inline std::u16string Text(IPropertyStore* pStore, const PROPERTYKEY& key) {
  PROPVARIANT v;
  EXPECT_EQ(pStore->GetValue(key, &v), S_OK);
  std::u16string ws = v.vt == VT_LPWSTR ? std::u16string(v.pwszVal) : u"<empty>";
  PropVariantClear(&v);
  return ws;
}

inline std::vector<std::u16string> List(IPropertyStore* pStore, const PROPERTYKEY& key) {
  PROPVARIANT v;
  EXPECT_EQ(pStore->GetValue(key, &v), S_OK);
  std::vector<std::u16string> texts;
  if (v.vt == (VT_VECTOR | VT_LPWSTR))
    for (ULONG i = 0; i < v.calpwstr.cElems; ++i) texts.emplace_back(v.calpwstr.pElems[i]);
  PropVariantClear(&v);
  return texts;
}

// Function Discovery created through the layer's COM (in an initialised apartment); null on failure.
inline IFunctionDiscovery* CreateFunctionDiscovery() {
  RegisterFunctionDiscovery();
  IFunctionDiscovery* pDiscovery = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_FunctionDiscovery, nullptr, CLSCTX_INPROC_SERVER, IID_IFunctionDiscovery,
                             reinterpret_cast<void**>(&pDiscovery)),
            S_OK);
  return pDiscovery;
}

// The Plug and Play instances, null on failure.
inline IFunctionInstanceCollection* PnPInstances(IFunctionDiscovery* pDiscovery) {
  IFunctionInstanceCollection* pCollection = nullptr;
  EXPECT_EQ(pDiscovery->GetInstanceCollection(FCTN_CATEGORY_PNP, nullptr, TRUE, &pCollection), S_OK);
  return pCollection;
}

}  // namespace zu::fd::testing
