#pragma once
// Reads an interface's manifest through the document cache: its schema namespaces and, per resource type, the
// descriptions of the resources of its resource map.
#include <string>
#include <vector>

#include "datamodel/adaptor/ResourceMapDataAdaptorHelper.h"
#include "datamodel/cache/XmlDocumentCache.h"

namespace ZuDeviceModel {

constexpr HRESULT ZU_E_MANIFEST_NO_RESOURCE_MAP = static_cast<HRESULT>(0x83E8EEE3);
constexpr HRESULT ZU_E_MANIFEST_NOT_ACCESSIBLE = static_cast<HRESULT>(0x83E8EEF8);

class CManifestInformation {
 public:
  CManifestInformation() = default;

  HRESULT AddSchemaNamespace(const std::u16string& wsNamespace);
  // E_FAIL and the output untouched for a key no node produced (exact, case-sensitive).
  HRESULT GetResourceDescription(const std::u16string& wsKey, std::vector<ResourceDescription>& out) const;

  const std::vector<std::u16string>& SchemaNamespaces() const { return m_SchemaNamespaces; }
  ResourceDescriptionMap& ResourceDescriptions() { return m_ResourceDescriptions; }
  const ResourceDescriptionMap& ResourceDescriptions() const { return m_ResourceDescriptions; }

 private:
  std::vector<std::u16string> m_SchemaNamespaces;
  ResourceDescriptionMap m_ResourceDescriptions;
};

class CManifestDataAdaptorHelper {
 public:
  explicit CManifestDataAdaptorHelper(IXmlDocumentCache* pDocumentCache);
  ~CManifestDataAdaptorHelper();
  CManifestDataAdaptorHelper(const CManifestDataAdaptorHelper&) = delete;
  CManifestDataAdaptorHelper& operator=(const CManifestDataAdaptorHelper&) = delete;

  // Whatever was added before a failure stays in the information object.
  HRESULT ParseManifest(const std::u16string& wsManifestType, CManifestInformation* pInformation,
                        ZuUtils::IProgress* pProgress);
  static HRESULT ParseInterfaceNamespaces(const ZuVedraXml::CManifestType& manifest,
                                          CManifestInformation* pInformation);

 private:
  IXmlDocumentCache* m_pDocumentCache = nullptr;
};

}  // namespace ZuDeviceModel
