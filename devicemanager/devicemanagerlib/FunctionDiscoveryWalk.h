#pragma once
// A walk over Function Discovery's Plug and Play instances, with COM entered for its duration.
#include <functional>
#include <string>
#include <vector>

#include "platform/functiondiscovery/FunctionDiscovery.h"

namespace ZuDeviceManager {

// Calls visit with each instance's property store, in order, until it answers false. An instance that cannot be
// got or opened is logged and passed over. False when Function Discovery or its collection cannot be had.
bool ForEachPnPInstance(const std::function<bool(IPropertyStore* pStore)>& visit);
// The same walk, with each instance beside its store.
bool ForEachPnPInstanceOf(const std::function<bool(IFunctionInstance* pInstance, IPropertyStore* pStore)>& visit);

// A text value; false (text untouched) when the key holds none.
bool ReadPropertyText(IPropertyStore* pStore, const PROPERTYKEY& key, std::u16string& wsText);
// A list of texts; empty when the key holds none.
std::vector<std::u16string> ReadPropertyList(IPropertyStore* pStore, const PROPERTYKEY& key);

}  // namespace ZuDeviceManager
