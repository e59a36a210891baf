#pragma once
// The binding of the common Vedra schemas: the document class ZuVedraXml::CZuVedraXml, one element class per
// schema type and the binder tables (generated into VedraXmlTypes.h and VedraXmlTables.cpp).
#include "datamodel/vedraxml/NamespaceBase.h"
#include "datamodel/vedraxml/TypeBase.h"
#include "datamodel/vedraxml/VedraXmlTypes.h"

namespace ZuVedraXml {

// The content type of a resource node's ResourceType, which holds elements of other schemas only.
using CResourceTypeType = dd::CResourceTypeType;

}  // namespace ZuVedraXml
