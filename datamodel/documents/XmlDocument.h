#pragma once
// A parsed device document: a reference-counted handle that knows its resource type and writes itself back to
// text. Behind it lies one document object of a schema binding; GetDocument<T> hands out a typed copy that shares
// the DOM document.
#include <stdexcept>
#include <string>

#include "foundation/utils/Disposable.h"
#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

namespace ZuDeviceModel {

// Codes of the documents and their factories.
constexpr HRESULT ZU_E_XML_NOT_WELL_FORMED = static_cast<HRESULT>(0x83E8EEFF);
constexpr HRESULT ZU_E_XML_UNEXPECTED_ROOT = static_cast<HRESULT>(0x83E8EEDB);
constexpr HRESULT ZU_E_XML_SERIALIZE = static_cast<HRESULT>(0x83E8EEE4);
constexpr HRESULT ZU_E_XML_NO_FACTORY = static_cast<HRESULT>(0x83E8E8E9);

// A document lacks what a reader needs, or is not of the binding asked for.
class CXmlNotAccessibleException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

template <class T>
class CXmlDocument;

class IXmlDocument : public virtual IDisposable {
 public:
  virtual HRESULT GetResourceType(std::u16string& resourceType) = 0;
  // The document as UTF-8 text with an XML declaration.
  virtual HRESULT Serialize(std::string& text) = 0;

  // A typed copy of the document object; throws CXmlNotAccessibleException for a document of another binding.
  template <class T>
  static void GetDocument(IXmlDocument* document, T& out);
};

template <class T>
class CXmlDocument : public IDisposableImpl, public IXmlDocument {
 public:
  // The copy shares the DOM document with the caller's object.
  CXmlDocument(std::u16string resourceType, const T& document)
      : m_resourceType(std::move(resourceType)), m_document(document) {}
  ~CXmlDocument() override {
    try {
      if (!m_document.IsNull()) m_document.DestroyDocument();
    } catch (...) {
    }
  }

  ZU_IMPLEMENT_IDISPOSABLE()

  HRESULT GetResourceType(std::u16string& resourceType) override {
    resourceType = m_resourceType;
    return S_OK;
  }

  HRESULT Serialize(std::string& text) override {
    text.clear();
    try {
      std::string bytes;
      m_document.SaveToString(bytes, true, m_encoding);
      text.assign(bytes.c_str());
      return S_OK;
    } catch (...) {
      text.clear();
      return ZU_E_XML_SERIALIZE;
    }
  }

  const T& GetDocumentObject() const { return m_document; }

 private:
  std::u16string m_resourceType;
  T m_document;
  std::u16string m_encoding = u"UTF-8";
};

template <class T>
void IXmlDocument::GetDocument(IXmlDocument* document, T& out) {
  auto* typed = dynamic_cast<CXmlDocument<T>*>(document);
  if (!typed) throw CXmlNotAccessibleException("IXmlDocument::GetDocument: document not of expected type");
  out = typed->GetDocumentObject();
}

}  // namespace ZuDeviceModel
