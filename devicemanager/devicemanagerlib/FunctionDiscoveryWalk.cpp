/*
 * Walks the Plug and Play instances of Function Discovery and hands each opened property store to
 * a visitor, which stops the walk by answering false. The walk holds the references and releases
 * them after each visit, so a visitor that wants to keep a pointer must add its own. The two
 * readers turn a store's values into strings and free the value before they return.
 */
#include "devicemanager/devicemanagerlib/FunctionDiscoveryWalk.h"

#include "foundation/logging/Logging.h"
#include "platform/com/Apartment.h"
#include "platform/com/ClassRegistry.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::DeviceManagerLib);

namespace ZuDeviceManager {

bool ForEachPnPInstance(const std::function<bool(IPropertyStore* pStore)>& visit) {
  return ForEachPnPInstanceOf([&](IFunctionInstance*, IPropertyStore* pStore) { return visit(pStore); });
}

bool ForEachPnPInstanceOf(const std::function<bool(IFunctionInstance* pInstance, IPropertyStore* pStore)>& visit) {
  ZU_LOG_FUNCTION(u"ZuDeviceManager::ForEachPnPInstance");
  // Fails if the thread is already in another kind of apartment; the walk then goes on in that
  // one. S_FALSE, for a thread already initialised the same way, is a success and needs its
  // CoUninitialize too.
  const HRESULT hrInit = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  zu::fd::RegisterFunctionDiscovery();
  IFunctionDiscovery* pDiscovery = nullptr;
  bool bWalked = false;
  if (FAILED(CoCreateInstance(CLSID_FunctionDiscovery, nullptr, CLSCTX_INPROC_SERVER, IID_IFunctionDiscovery,
                              reinterpret_cast<void**>(&pDiscovery))) ||
      pDiscovery == nullptr) {
    ZU_LOG(ZuLogging::kLogError, u"CoCreateInstance failed for Function discovery");
  } else {
    IFunctionInstanceCollection* pCollection = nullptr;
    DWORD dwCount = 0;
    if (FAILED(pDiscovery->GetInstanceCollection(FCTN_CATEGORY_PNP, nullptr, TRUE, &pCollection)) ||
        pCollection == nullptr || FAILED(pCollection->GetCount(&dwCount))) {
      ZU_LOG(ZuLogging::kLogError, u"FD - Failed to get InstanceCollection");
    } else {
      // Set before the loop: an empty collection, skipped items or a visitor that stops early
      // still count as a walk.
      bWalked = true;
      for (DWORD i = 0; i < dwCount; ++i) {
        IFunctionInstance* pInstance = nullptr;
        if (FAILED(pCollection->Item(i, &pInstance)) || pInstance == nullptr) {
          ZU_LOG(ZuLogging::kLogError, u"FD - pFunctionInstanceCollection->Item(i, &pFunctionInstance); failed for i =%d",
                 static_cast<int>(i));
          continue;
        }
        IPropertyStore* pStore = nullptr;
        const bool bOpened = SUCCEEDED(pInstance->OpenPropertyStore(STGM_READ, &pStore)) && pStore != nullptr;
        // Stays true for an instance whose store did not open, so the walk moves on to the next
        // one.
        bool bGoOn = true;
        if (!bOpened)
          ZU_LOG(ZuLogging::kLogError, u"FD - Open Store failed for i = %d", static_cast<int>(i));
        else
          bGoOn = visit(pInstance, pStore);
        if (pStore != nullptr) pStore->Release();
        pInstance->Release();
        // Tested after both releases, so stopping early leaks neither the store nor the instance.
        if (!bGoOn) break;
      }
    }
    // Outside the else branch, so that a collection whose GetCount failed is released as well.
    if (pCollection != nullptr) pCollection->Release();
    pDiscovery->Release();
  }
  // Comes after the last Release, because COM objects must not be used once the apartment is
  // closed, and only where CoInitializeEx succeeded.
  if (SUCCEEDED(hrInit)) CoUninitialize();
  return bWalked;
}

bool ReadPropertyText(IPropertyStore* pStore, const PROPERTYKEY& key, std::u16string& wsText) {
  PROPVARIANT value;
  PropVariantInit(&value);
  const bool bRead = SUCCEEDED(pStore->GetValue(key, &value)) && value.vt == VT_LPWSTR && value.pwszVal != nullptr;
  // Copied before PropVariantClear, which frees the buffer that pwszVal points to.
  if (bRead) wsText = value.pwszVal;
  PropVariantClear(&value);
  return bRead;
}

// Null elements are dropped, so positions can shift: "a", null, "b" gives two texts with "b" at
// index 1.
std::vector<std::u16string> ReadPropertyList(IPropertyStore* pStore, const PROPERTYKEY& key) {
  std::vector<std::u16string> texts;
  PROPVARIANT value;
  PropVariantInit(&value);
  if (SUCCEEDED(pStore->GetValue(key, &value)) && value.vt == (VT_VECTOR | VT_LPWSTR))
    for (ULONG i = 0; i < value.calpwstr.cElems; ++i)
      if (value.calpwstr.pElems[i] != nullptr) texts.emplace_back(value.calpwstr.pElems[i]);
  PropVariantClear(&value);
  return texts;
}

}  // namespace ZuDeviceManager
