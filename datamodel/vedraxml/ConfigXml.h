#pragma once
// The binder tables of the device-configuration schemas. They have no document class; only the enumeration facets
// of their types are read.
#include <cstdint>

#include "platform/xml/Binder.h"

namespace ZuConfigXml {

extern const altova::meta::Binder binder;
extern const altova::meta::NamespaceRow namespaces[];
extern const altova::meta::TypeRow types[];
extern const altova::meta::FacetRow facets[];

namespace dd {
// The dictionary's consumable types (a longer list than the common schemas' type of the same name).
constexpr uint32_t kConsumableTypeEnum = 1;
}  // namespace dd

}  // namespace ZuConfigXml
