/*
 * Keeps a map from resource type to factory and forwards each request to the factory found there.
 * A map entry owns one reference, taken on registration and given back on replacement or in the
 * destructor. The out pointer is cleared before the lookup, so an unknown type leaves null behind.
 */
#include "datamodel/documents/XmlDocumentFactory.h"

namespace ZuDeviceModel {

CXmlDocumentFactoryAggregator::~CXmlDocumentFactoryAggregator() {
  for (auto& entry : m_factories) entry.second->Dispose();
}

HRESULT CXmlDocumentFactoryAggregator::RegisterXsdFactory(IXsdFactory* factory) {
  if (!factory) return E_INVALIDARG;
  std::u16string resourceType;
  const HRESULT hr = factory->GetResourceType(resourceType);
  if (FAILED(hr)) return hr;
  // The new reference comes first: registering the same factory again must not free it.
  factory->AddRef();
  auto found = m_factories.find(resourceType);
  if (found != m_factories.end()) {
    // With the same factory registered twice and one reference held by the caller, the count goes
    // from 2 to 3 and back to 2.
    found->second->Dispose();
    found->second = factory;
  } else {
    // The key is moved only here, after the lookup that needed it.
    m_factories.emplace(std::move(resourceType), factory);
  }
  return S_OK;
}

// The pointer is borrowed: no reference is added, so it holds only while the entry stays. Keys
// compare exactly, with case.
IXsdFactory* CXmlDocumentFactoryAggregator::Find(const std::u16string& resourceType) const {
  const auto found = m_factories.find(resourceType);
  return found == m_factories.end() ? nullptr : found->second;
}

HRESULT CXmlDocumentFactoryAggregator::Deserialize(const std::u16string& resourceType, const std::u16string& location,
                                                   IXmlDocument** document) {
  if (document) *document = nullptr;
  IXsdFactory* factory = Find(resourceType);
  return factory ? factory->Deserialize(location, document) : ZU_E_XML_NO_FACTORY;
}

HRESULT CXmlDocumentFactoryAggregator::DeserializeFromText(const std::u16string& resourceType,
                                                           const std::string& text, IXmlDocument** document) {
  if (document) *document = nullptr;
  IXsdFactory* factory = Find(resourceType);
  return factory ? factory->DeserializeFromText(text, document) : ZU_E_XML_NO_FACTORY;
}

HRESULT CXmlDocumentFactoryAggregator::CreateEmptyDocument(const std::u16string& resourceType,
                                                           IXmlDocument** document) {
  if (document) *document = nullptr;
  IXsdFactory* factory = Find(resourceType);
  return factory ? factory->CreateEmptyDocument(document) : ZU_E_XML_NO_FACTORY;
}

}  // namespace ZuDeviceModel
