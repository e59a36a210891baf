/*
 * Describes one enumeration type as constant tables that refer to each other by index. A namespace
 * row gives a range of type rows, a type row gives its namespace and the start of its facets, and
 * the facet rows hold the allowed values. The binder at the end ties the tables together, and the
 * rows point back to it.
 */
#include "datamodel/vedraxml/ConfigXml.h"

#include "datamodel/vedraxml/NamespaceBase.h"

namespace ZuConfigXml {

using namespace altova::meta;

// The last two numbers are a half-open range of type rows: 0 to 1 is the unnamed type, 1 to 2 the
// enumeration.
const NamespaceRow namespaces[] = {
    {&binder, u"", u"", 0, 1},
    {&binder, ZU_NAMESPACE_BASE u"/schemas/imaging/con/dictionaries/1.0/", u"dd", 1, 2},
};

// The enumeration must stay at index 1, because kConsumableTypeEnum names it by that number.
const TypeRow types[] = {
    {&binder, 0, u"", kNoIndex, 0, 0, kNoIndex, altova::Whitespace::Collapse, nullptr},
    {&binder, 1, u"ConsumableTypeEnum", kNoIndex, 0, 0, 0, altova::Whitespace::Collapse, &altova::kStringFormatter},
};

// The null row ends the list. An EnumerationMap numbers values by position, so inserting a row
// shifts the numbers after it and changes the count it must be told to expect.
const FacetRow facets[] = {
    {0, u"enumeration", u"adfMaintKit", 0},
    {0, u"enumeration", u"adfPickupRoller", 0},
    {0, u"enumeration", u"adfRollerMaintenance", 0},
    {0, u"enumeration", u"adfSeparationReverseRoller", 0},
    {0, u"enumeration", u"cleaner", 0},
    {0, u"enumeration", u"developer", 0},
    {0, u"enumeration", u"fuser", 0},
    {0, u"enumeration", u"imageCleaningKit", 0},
    {0, u"enumeration", u"imageDrum", 0},
    {0, u"enumeration", u"imageFuserKit", 0},
    {0, u"enumeration", u"imageRollerKit", 0},
    {0, u"enumeration", u"imageTransferKit", 0},
    {0, u"enumeration", u"ink", 0},
    {0, u"enumeration", u"inkCartridge", 0},
    {0, u"enumeration", u"inkCollectionUnit", 0},
    {0, u"enumeration", u"inkRibbon", 0},
    {0, u"enumeration", u"inkTank", 0},
    {0, u"enumeration", u"introInkSupply", 0},
    {0, u"enumeration", u"introInkCartridge", 0},
    {0, u"enumeration", u"introPrinthead", 0},
    {0, u"enumeration", u"labelCartridge", 0},
    {0, u"enumeration", u"largeCapacityInkAccessory", 0},
    {0, u"enumeration", u"maintenanceCartridge", 0},
    {0, u"enumeration", u"maintenanceKit", 0},
    {0, u"enumeration", u"paperTransferBelt", 0},
    {0, u"enumeration", u"preventiveMaintenanceKit", 0},
    {0, u"enumeration", u"printhead", 0},
    {0, u"enumeration", u"stapleCartridge", 0},
    {0, u"enumeration", u"toner", 0},
    {0, u"enumeration", u"tonerCartridge", 0},
    {0, u"enumeration", u"tonerCollectionUnit", 0},
    {0, u"enumeration", u"trayRoller", 0},
    {0, u"enumeration", u"rechargeableToner", 0},
    {0, nullptr, nullptr, 0},
};

const Binder binder{namespaces, types, nullptr, facets};

}  // namespace ZuConfigXml
