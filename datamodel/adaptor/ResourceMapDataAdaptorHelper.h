#pragma once
// Walks the resource map of an interface's manifest: one description per usable resource node, keyed by the
// resource type the node implements (or the element it exchanges), with the node's full URI.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "datamodel/vedraxml/EnumerationMap.h"
#include "datamodel/vedraxml/VedraXml.h"

namespace ZuDeviceModel {

constexpr HRESULT ZU_E_NODE_WITHOUT_LINK = static_cast<HRESULT>(0x83E8EEDD);
constexpr HRESULT ZU_E_LINK_WITHOUT_URI = static_cast<HRESULT>(0x83E8EEE0);
constexpr HRESULT ZU_E_MAP_WITHOUT_NODES = static_cast<HRESULT>(0x83E8EEE1);

// Verbs of a resource node.
constexpr DWORD kVerbGet = 1;
constexpr DWORD kVerbPost = 2;
constexpr DWORD kVerbPut = 3;
constexpr DWORD kVerbDelete = 4;

// Link bases.
constexpr DWORD kBaseRoot = 1;
constexpr DWORD kBaseChild = 2;

struct ResourceDescription {
  std::u16string wsNamespaceUri;
  std::u16string wsUri;
  std::u16string wsElementName;
  std::u16string wsResourceTypeElement;
  std::u16string wsResourceTypeValue;
  std::set<DWORD> verbs;
  std::vector<std::u16string> ianaTypes;
};

// Keys compare ordinally and case-sensitively.
using ResourceDescriptionMap = std::map<std::u16string, std::vector<ResourceDescription>>;

class CResourceMapDataAdaptorHelper {
 public:
  CResourceMapDataAdaptorHelper();
  virtual ~CResourceMapDataAdaptorHelper() = default;

  HRESULT ParseResourceMap(const ZuVedraXml::map::CResourceMap& map, std::u16string wsBase,
                           ResourceDescriptionMap& output);
  HRESULT ParseResourceLink(const ZuVedraXml::map::CResourceLink& link, std::u16string& wsUri, DWORD& ulBase);
  HRESULT ParseResourceNode(const ZuVedraXml::map::CResourceNode& node, std::u16string wsBase,
                            ResourceDescriptionMap& output);

 private:
  HRESULT ParseVerbs(const ZuVedraXml::map::CResourceNode& node, ResourceDescription& description);

  EnumerationMap m_BaseMap;
  EnumerationMap m_VerbMap;
};

}  // namespace ZuDeviceModel
