#pragma once
// One factory per resource type: parses text or a file into a schema binding and checks the root element, or
// builds an empty document with its root element and schema location. T is the binding's document class.
#include <string>
#include <string_view>

#include "datamodel/documents/XmlDocument.h"
#include "platform/com/ComError.h"
#include "platform/xml/XmlException.h"

namespace ZuDeviceModel {

class IXsdFactory : public virtual IDisposable {
 public:
  virtual HRESULT GetResourceType(std::u16string& resourceType) = 0;
  // A file path; URLs are refused by the runtime, nothing is fetched.
  virtual HRESULT Deserialize(const std::u16string& location, IXmlDocument** document) = 0;
  virtual HRESULT DeserializeFromText(const std::string& text, IXmlDocument** document) = 0;
  virtual HRESULT CreateEmptyDocument(IXmlDocument** document) = 0;
};

template <class T>
class CXsdFactoryBase : public IDisposableImpl, public IXsdFactory {
 public:
  CXsdFactoryBase(std::u16string resourceType, std::u16string xsdName)
      : m_resourceType(std::move(resourceType)), m_xsdName(std::move(xsdName)) {}

  ZU_IMPLEMENT_IDISPOSABLE()

  // Appends the root element to an empty document; a factory whose documents are only read has none.
  virtual HRESULT CreateRootElement(T&) { return E_FAIL; }
  virtual HRESULT IsExpectedRootElementPresent(T& document) = 0;

  HRESULT GetResourceType(std::u16string& resourceType) override {
    resourceType = m_resourceType;
    return S_OK;
  }

  HRESULT Deserialize(const std::u16string& location, IXmlDocument** document) override {
    return Load(document, [&](T& doc) { doc.LoadDocument(location); });
  }

  HRESULT DeserializeFromText(const std::string& text, IXmlDocument** document) override {
    return Load(document, [&](T& doc) { doc.LoadFromString(text); });
  }

  HRESULT CreateEmptyDocument(IXmlDocument** document) override {
    if (document) *document = nullptr;
    try {
      T doc;
      doc.CreateDocument();
      const HRESULT hr = CreateRootElement(doc);
      if (FAILED(hr)) {
        doc.DestroyDocument();
        return hr;
      }
      doc.SetSchemaLocation(m_xsdName);
      return Wrap(doc, document);
    } catch (const _com_error& e) {
      return e.Error();
    } catch (...) {
      return E_ACCESSDENIED;
    }
  }

 protected:
  const std::u16string& XsdName() const { return m_xsdName; }

 private:
  template <class LoadFn>
  HRESULT Load(IXmlDocument** document, LoadFn load) {
    if (document) *document = nullptr;
    // The runtime's message is not logged: it may quote the device's text.
    try {
      T doc;
      load(doc);
      if (FAILED(IsExpectedRootElementPresent(doc))) {
        doc.DestroyDocument();
        return ZU_E_XML_UNEXPECTED_ROOT;
      }
      return Wrap(doc, document);
    } catch (...) {
      return ZU_E_XML_NOT_WELL_FORMED;
    }
  }

  HRESULT Wrap(T& doc, IXmlDocument** document) {
    if (!document) {
      doc.DestroyDocument();
      return E_INVALIDARG;
    }
    auto* wrapped = new CXmlDocument<T>(m_resourceType, doc);
    doc.DestroyDocument();
    wrapped->AddRef();
    *document = wrapped;
    return S_OK;
  }

  std::u16string m_resourceType;
  std::u16string m_xsdName;
};

}  // namespace ZuDeviceModel
