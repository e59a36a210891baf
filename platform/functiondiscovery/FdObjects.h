#pragma once
// Internal: what the Function Discovery objects of this folder share.
#include <atomic>
#include <string>
#include <vector>

#include "platform/functiondiscovery/FunctionDiscovery.h"

namespace zu::fd {

template <class T>
class CUnknown : public T {
 public:
  virtual ~CUnknown() = default;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_ulRefs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG ul = --m_ulRefs;
    if (ul == 0) delete this;
    return ul;
  }

 private:
  std::atomic<ULONG> m_ulRefs{1};
};

// Fills the value with one text (VT_LPWSTR) or a list (VT_VECTOR | VT_LPWSTR); E_OUTOFMEMORY leaves it empty.
HRESULT TextValue(const std::u16string& wsText, PROPVARIANT* pv);
HRESULT ListValue(const std::vector<std::u16string>& texts, PROPVARIANT* pv);

// A new query of the category (the WSD provider's devices; any other category finds nothing).
IFunctionInstanceCollectionQuery* NewQuery(const std::u16string& wsCategory, IFunctionDiscoveryNotification* pNotify,
                                           FDQUERYCONTEXT context);
// The PnP-X association of the identity, answering riid.
HRESULT NewAssociation(const std::u16string& wsIdentity, REFIID riid, void** ppv);
// Registers CLSID_PNPXAssociation and CLSID_FunctionInstanceCollection (once per process).
void RegisterWSDClasses();

}  // namespace zu::fd
