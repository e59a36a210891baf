#pragma once
// The fax binding: the document class ZuFaxXml::CZuFaxXml over the fax and address-book schemas, one element class
// per used schema type and the binder tables (generated into FaxXmlTypes.h and FaxXmlTables.cpp).
#include "datamodel/vedraxml/NamespaceBase.h"
#include "faxmapping/faxxml/FaxTypeBase.h"
#include "faxmapping/faxxml/FaxXmlTypes.h"
