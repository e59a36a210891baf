#pragma once
// Internal: what the Function Discovery objects of this folder share.
#include <string>
#include <vector>

#include "platform/com/ComObject.h"
#include "platform/com/TaskMem.h"
#include "platform/functiondiscovery/FunctionDiscovery.h"

namespace zu::fd {

// A property store that answers GetValue alone.
class CReadOnlyStore : public zu::com::ComObject<zu::com::Answer<IPropertyStore, IID_IPropertyStore>> {
 public:
  HRESULT STDMETHODCALLTYPE GetCount(DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetAt(DWORD, PROPERTYKEY*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY, const PROPVARIANT&) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Commit() override { return E_NOTIMPL; }
};

// A function instance of a provider: its identifier is the category, "//" and its identity.
class CInstanceBase
    : public zu::com::ComObject<zu::com::Answer<IFunctionInstance, IID_IFunctionInstance, IID_IServiceProvider>> {
 public:
  CInstanceBase(const WCHAR* pszCategory, std::u16string wsIdentity)
      : m_pszCategory(pszCategory), m_wsIdentity(std::move(wsIdentity)) {}
  HRESULT STDMETHODCALLTYPE GetID(WCHAR** ppsz) override {
    if (ppsz == nullptr) return E_INVALIDARG;
    *ppsz = TaskMemCopy(std::u16string(m_pszCategory) + u"//" + m_wsIdentity);
    return *ppsz ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE GetProviderInstanceID(WCHAR** ppsz) override {
    if (ppsz == nullptr) return E_INVALIDARG;
    *ppsz = TaskMemCopy(m_wsIdentity);
    return *ppsz ? S_OK : E_OUTOFMEMORY;
  }

 protected:
  const WCHAR* m_pszCategory;
  std::u16string m_wsIdentity;
};

// A value below HKEY_LOCAL_MACHINE: REG_SZ as one text, REG_MULTI_SZ as its texts; false when it is missing.
bool ReadStrings(const std::u16string& wsKey, const WCHAR* pszName, bool bList, std::vector<std::u16string>& out);

// Fills the value with one text (VT_LPWSTR) or a list (VT_VECTOR | VT_LPWSTR); E_OUTOFMEMORY leaves it empty.
HRESULT TextValue(const std::u16string& wsText, PROPVARIANT* pv);
HRESULT ListValue(const std::vector<std::u16string>& texts, PROPVARIANT* pv);

// An empty collection that Add fills (CLSID_FunctionInstanceCollection); null when memory runs out.
IFunctionInstanceCollection* NewInstanceCollection();
// A new query of the category (the WSD provider's devices; any other category finds nothing).
IFunctionInstanceCollectionQuery* NewQuery(const std::u16string& wsCategory, IFunctionDiscoveryNotification* pNotify,
                                           FDQUERYCONTEXT context);
// The PnP-X association of the identity, answering riid.
HRESULT NewAssociation(const std::u16string& wsIdentity, REFIID riid, void** ppv);
// Registers CLSID_PNPXAssociation and CLSID_FunctionInstanceCollection (once per process).
void RegisterWSDClasses();

}  // namespace zu::fd
