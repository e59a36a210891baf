#pragma once
// Dispatches by resource type to the registered XSD factories. The aggregator itself registers nothing: a derived
// aggregator's Initialize fills it with RegisterXsdFactory.
#include <map>
#include <string>

#include "datamodel/documents/XsdFactory.h"

namespace ZuDeviceModel {

class IXmlDocumentFactory : public virtual IDisposable {
 public:
  virtual HRESULT Initialize() = 0;
  virtual HRESULT Deserialize(const std::u16string& resourceType, const std::u16string& location,
                              IXmlDocument** document) = 0;
  virtual HRESULT DeserializeFromText(const std::u16string& resourceType, const std::string& text,
                                      IXmlDocument** document) = 0;
  virtual HRESULT CreateEmptyDocument(const std::u16string& resourceType, IXmlDocument** document) = 0;
};

class CXmlDocumentFactoryAggregator : public IDisposableImpl, public IXmlDocumentFactory {
 public:
  CXmlDocumentFactoryAggregator() = default;
  ~CXmlDocumentFactoryAggregator() override;

  ZU_IMPLEMENT_IDISPOSABLE()

  HRESULT Deserialize(const std::u16string& resourceType, const std::u16string& location,
                      IXmlDocument** document) override;
  HRESULT DeserializeFromText(const std::u16string& resourceType, const std::string& text,
                              IXmlDocument** document) override;
  HRESULT CreateEmptyDocument(const std::u16string& resourceType, IXmlDocument** document) override;

  // Enters the factory under its resource type, replacing (and releasing) one registered before.
  HRESULT RegisterXsdFactory(IXsdFactory* factory);

 private:
  IXsdFactory* Find(const std::u16string& resourceType) const;

  std::map<std::u16string, IXsdFactory*> m_factories;
};

}  // namespace ZuDeviceModel
