/*
 * Walks a resource map recursively and files a ResourceDescription for each node that yields a
 * key. ParseResourceMap and ParseResourceNode call each other: the map's link sets the base for
 * its nodes, and a node's link sets the base for its nested map. The base is passed by value, so
 * siblings do not see each other's links. All levels write into the same output map, and what was
 * filed before a failure stays there.
 */
#include "datamodel/adaptor/ResourceMapDataAdaptorHelper.h"

#include "datamodel/adaptor/ElementWithUnknownWildcard.h"

namespace ZuDeviceModel {
namespace {

using namespace ZuVedraXml;

// A root link replaces the base and a child link is appended without adding a separator: "/Jobs"
// followed by child "/List" gives "/Jobs/List", by root "/List" just "/List". With another ulBase
// the base stays as it is.
void Follow(DWORD ulBase, const std::u16string& wsLink, std::u16string& wsBase) {
  if (ulBase == kBaseRoot) {
    wsBase = wsLink;
  } else if (ulBase == kBaseChild) {
    wsBase += wsLink;
  }
}

}  // namespace

// The indexes these maps return are used directly as kBaseRoot or kBaseChild and as verb numbers,
// so the order of the schema's enumerations has to match those constants.
CResourceMapDataAdaptorHelper::CResourceMapDataAdaptorHelper()
    : m_BaseMap(types[map::CBase::kTypeIndex], 2), m_VerbMap(types[map::CVerb::kTypeIndex], 4) {}

HRESULT CResourceMapDataAdaptorHelper::ParseResourceMap(const map::CResourceMap& resourceMap, std::u16string wsBase,
                                                        ResourceDescriptionMap& output) {
  HRESULT hr = S_OK;
  if (resourceMap.ResourceLink.exists()) {
    std::u16string wsLink;
    DWORD ulBase = 0;
    hr = ParseResourceLink(resourceMap.ResourceLink.first(), wsLink, ulBase);
    if (SUCCEEDED(hr)) Follow(ulBase, wsLink, wsBase);
  }
  // This check comes before hr is looked at, so a map without nodes reports ZU_E_MAP_WITHOUT_NODES
  // even if its link failed too. If there are nodes, a failed link keeps the loop from starting.
  if (!resourceMap.ResourceNode.exists()) return ZU_E_MAP_WITHOUT_NODES;
  for (auto it = resourceMap.ResourceNode.all(); it && SUCCEEDED(hr); ++it)
    hr = ParseResourceNode(*it, wsBase, output);
  return hr;
}

HRESULT CResourceMapDataAdaptorHelper::ParseResourceLink(const map::CResourceLink& link, std::u16string& wsUri,
                                                         DWORD& ulBase) {
  if (!link.ResourceURI.exists()) return ZU_E_LINK_WITHOUT_URI;
  wsUri = link.ResourceURI.first().GetValue();
  if (!link.Base.exists()) {
    // A link that names no base is relative to the enclosing one.
    ulBase = kBaseChild;
    return S_OK;
  }
  uint32_t index = 0;
  const HRESULT hr = m_BaseMap.GetIndex(link.Base.first().GetValue(), index);
  // 0 is neither kBaseRoot nor kBaseChild, so a failed lookup can't be followed by mistake.
  ulBase = SUCCEEDED(hr) ? index : 0;
  return hr;
}

HRESULT CResourceMapDataAdaptorHelper::ParseVerbs(const map::CResourceNode& node, ResourceDescription& description) {
  if (!node.Methods.exists()) return S_OK;
  const map::CMethods methods = node.Methods.first();
  for (auto it = methods.Method.all(); it; ++it) {
    // A method without a verb is passed over, while a verb unknown to the map fails the whole
    // node.
    if (!it->Verb.exists()) continue;
    uint32_t verb = 0;
    const HRESULT hr = m_VerbMap.GetIndex(it->Verb.first().GetValue(), verb);
    if (FAILED(hr)) return hr;
    // The verbs form a set: the same verb listed by two methods is kept once.
    description.verbs.insert(verb);
  }
  return S_OK;
}

HRESULT CResourceMapDataAdaptorHelper::ParseResourceNode(const map::CResourceNode& node, std::u16string wsBase,
                                                         ResourceDescriptionMap& output) {
  ResourceDescription description;
  std::u16string wsKey;
  if (!node.ResourceLink.exists()) return ZU_E_NODE_WITHOUT_LINK;
  std::u16string wsLink;
  DWORD ulBase = 0;
  HRESULT hr = ParseResourceLink(node.ResourceLink.first(), wsLink, ulBase);
  if (FAILED(hr)) return hr;
  // From here on wsBase is the node's full URI; it is stored in the description and is also the
  // base of the nested map.
  Follow(ulBase, wsLink, wsBase);
  description.wsUri = wsBase;

  if (node.ResourceType.exists()) {
    std::vector<UnknownElementInfo> foreign;
    CElementWithUnknownWildcard<CResourceTypeType>(node.ResourceType.first()).GetUnknownElements(foreign);
    // Only the first foreign element is considered, and only if it has a child. An element a:Kind
    // with the text x gives the key "a:Kind/x".
    if (!foreign.empty() && foreign.front().ulChildCount >= 1) {
      description.wsResourceTypeElement = foreign.front().wsQualifiedName;
      description.wsResourceTypeValue = foreign.front().wsText;
      description.wsNamespaceUri = foreign.front().wsNamespaceUri;
      wsKey = description.wsResourceTypeElement + u"/" + description.wsResourceTypeValue;
    }
  }
  if (node.XmlElement.exists()) {
    const map::CXmlElement element = node.XmlElement.first();
    if (element.ElementName.exists()) {
      description.wsElementName = element.ElementName.first().GetValue();
    } else {
      std::vector<UnknownElementInfo> foreign;
      CElementWithUnknownWildcard<map::CXmlElement>(element).GetUnknownElements(foreign);
      // With several foreign elements there is no telling which one is exchanged, so the name
      // stays empty unless there is exactly one.
      if (foreign.size() == 1) {
        description.wsElementName = foreign.front().wsQualifiedName;
        // The namespace found with the resource type takes precedence over that of the element.
        if (description.wsNamespaceUri.empty()) description.wsNamespaceUri = foreign.front().wsNamespaceUri;
      }
    }
    // The element name is only the fallback key, for a node whose resource type gave none.
    if (wsKey.empty()) wsKey = description.wsElementName;
  }
  // A node without a key files no description, but its URI still counts as the base for the nested
  // map below.
  if (!wsKey.empty()) {
    hr = ParseVerbs(node, description);
    if (SUCCEEDED(hr) && node.IanaTypes.exists()) {
      const map::CIanaTypes iana = node.IanaTypes.first();
      for (auto it = iana.IanaType.all(); it; ++it) description.ianaTypes.push_back(it->GetValue());
    }
    // Nodes that share a key are collected in the order of the walk, none replacing another. A
    // node whose verbs failed is not filed.
    if (SUCCEEDED(hr)) output[wsKey].push_back(std::move(description));
  }
  // The nested map is walked even after this node failed, and its result stands for the node.
  if (node.ResourceMap.exists()) hr = ParseResourceMap(node.ResourceMap.first(), wsBase, output);
  return hr;
}

}  // namespace ZuDeviceModel
