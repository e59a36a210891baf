/*
 * Strips namespace prefixes from element names and fixes the wildcard search to a manifest's
 * resource map.
 */
#include "datamodel/adaptor/ElementWithXsAnyWildcard.h"

namespace ZuDeviceModel {

void RemoveNamespacePrefix(std::u16string& name) {
  const size_t colon = name.find(u':');
  // "map:ResourceMap" becomes "ResourceMap".
  if (colon != std::u16string::npos) name.erase(0, colon + 1);
}

CManifestWithResourceMapElement::CManifestWithResourceMapElement(const ZuVedraXml::CManifestType& manifest)
    : CElementWithXsAnyWildcard(manifest, u"map:ResourceMap") {}

}  // namespace ZuDeviceModel
