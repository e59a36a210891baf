#pragma once
// The object model of the common schema binding: TypeBase wraps one DOM node, member accessors reach the children
// that their member row names, the document base loads, creates and saves documents. The binding keeps no data of
// its own; every access goes to the DOM.
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ComError.h"
#include "platform/xml/Binder.h"
#include "platform/xml/Formatters.h"
#include "platform/xml/XmlException.h"
#include "platform/xml/XmlNode.h"

namespace ZuVedraXml {

extern const altova::meta::Binder binder;

using altova::XmlNode;

// Child matching: an element member matches an element child of its local name (namespace not compared); a text
// member matches text and CDATA children.
bool MatchesMember(const XmlNode& child, const altova::meta::MemberRow& member);
XmlNode FindMember(const XmlNode& owner, const altova::meta::MemberRow& member, size_t skip = 0);
XmlNode NextMember(const XmlNode& after, const altova::meta::MemberRow& member);
size_t CountMembers(const XmlNode& owner, const altova::meta::MemberRow& member);

// The "enumeration" facets of a type in row order (empty when the type has none).
void GetEnumerationFacets(const altova::meta::TypeRow& type, std::vector<std::u16string>& values);

class TypeBase {
 public:
  TypeBase() = default;
  explicit TypeBase(XmlNode node) : m_node(std::move(node)) {}
  TypeBase(const TypeBase&) = default;
  TypeBase& operator=(const TypeBase&) = default;

  XmlNode GetNode() const { return m_node; }
  void GetNodePointer(XmlNode& out) const { out = m_node; }
  bool IsNull() const { return m_node.IsNull(); }

  // The text content of the node; E_POINTER as a COM error for a null node.
  void GetMemberValue(std::u16string& out, const XmlNode& node, const altova::meta::MemberRow& member) const;

  // Typed reads of the node's text (the formatter's own whitespace handling applies).
  int64_t GetIntValue() const;
  altova::DateTime GetDateTimeValue() const;
  bool GetBoolValue() const;

  // Writes replace the node's content by the value's text.
  void SetTextValue(std::u16string_view text);
  void SetIntValue(int64_t value);
  void SetUIntValue(uint64_t value);
  void SetBoolValue(bool value);
  void SetDateTimeValue(const altova::DateTime& value);

 protected:
  std::u16string GetTextValue(uint32_t member) const;
  std::vector<uint8_t> GetHexBinaryValue(uint32_t member) const;
  void SetNode(XmlNode node) { m_node = std::move(node); }
  const XmlNode& Node() const;  // the node, or E_POINTER as a COM error

  XmlNode m_node;
};

// Walks the children that match one member, in document order.
class MemberIterator {
 public:
  MemberIterator(XmlNode current, const altova::meta::MemberRow* member)
      : m_current(std::move(current)), m_member(member) {}
  bool MoveNext();
  XmlNode GetCurrentNode() const { return m_current; }
  explicit operator bool() const { return !m_current.IsNull(); }

 protected:
  XmlNode m_current;
  const altova::meta::MemberRow* m_member;
};

// The iterator of one member's type; its element object is reloaded at each step.
template <class T>
class TypedMemberIterator : public MemberIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = T;
  using difference_type = std::ptrdiff_t;
  using pointer = const T*;
  using reference = const T&;

  TypedMemberIterator(XmlNode current, const altova::meta::MemberRow* member)
      : MemberIterator(std::move(current), member), m_element(m_current) {}
  TypedMemberIterator(const TypedMemberIterator& o) : MemberIterator(o), m_element(o.m_current) {}
  TypedMemberIterator& operator=(const TypedMemberIterator& o) {
    MemberIterator::operator=(o);
    m_element = T(m_current);
    return *this;
  }
  bool MoveNext() {
    const bool more = MemberIterator::MoveNext();
    m_element = T(m_current);
    return more;
  }
  const T& operator*() const { return m_element; }
  const T* operator->() const { return &m_element; }
  TypedMemberIterator& operator++() {
    MoveNext();
    return *this;
  }
  bool operator==(const TypedMemberIterator& o) const { return m_current == o.m_current; }
  TypedMemberIterator begin() const { return *this; }
  TypedMemberIterator end() const { return TypedMemberIterator(XmlNode(), m_member); }

 private:
  T m_element;
};

// The accessor of an element member; its only field points back to the element object that holds it. `Table` is
// the binder whose member rows the index counts in (another binding's accessors name their own).
template <class T, uint32_t MemberIndex, const altova::meta::Binder& Table = binder>
class MemberElement {
 public:
  explicit MemberElement(TypeBase* owner) : m_owner(owner) {}
  MemberElement(const MemberElement&) = delete;
  MemberElement& operator=(const MemberElement&) = delete;

  static const altova::meta::MemberRow& info() { return Table.members[MemberIndex]; }
  bool exists() const { return !FindMember(Owner(), info()).IsNull(); }
  size_t count() const { return CountMembers(Owner(), info()); }
  T first() const { return T(FindMember(Owner(), info())); }
  T at(size_t n) const { return T(FindMember(Owner(), info(), n)); }
  T operator[](size_t n) const { return at(n); }
  TypedMemberIterator<T> all() const { return TypedMemberIterator<T>(FindMember(Owner(), info()), &info()); }
  T append() { return T(Owner().AppendElement(info().namespaceUri, info().localName)); }

 private:
  XmlNode Owner() const;
  TypeBase* m_owner;
};

// The accessor of an attribute member.
template <uint32_t MemberIndex, const altova::meta::Binder& Table = binder>
class MemberAttribute {
 public:
  explicit MemberAttribute(TypeBase* owner) : m_owner(owner) {}
  MemberAttribute(const MemberAttribute&) = delete;
  MemberAttribute& operator=(const MemberAttribute&) = delete;

  static const altova::meta::MemberRow& info() { return Table.members[MemberIndex]; }
  bool exists() const;
  // InvalidOperationException "Cannot read value of non-existent attribute." when absent.
  std::u16string GetValue() const;
  int32_t GetIntValue() const { return altova::ParseInt32(GetValue()); }
  void SetValue(std::u16string_view value);

 private:
  TypeBase* m_owner;
};

// The document class's base: the node is the DOM document.
class DocumentBase : public TypeBase {
 public:
  using TypeBase::TypeBase;

  // A parse failure raises altova::ParseException "Parse error while loading: " and the location.
  void LoadDocument(const std::u16string& location);
  void LoadFromString(std::string_view bytes);
  void CreateDocument();
  // Releases this object's reference to the document; E_POINTER as a COM error without one.
  void DestroyDocument();
  // xsi:schemaLocation (namespace URI, a blank, the name) on the root, or xsi:noNamespaceSchemaLocation when the
  // root has no namespace; altova::InvalidOperationException without a root element.
  void SetSchemaLocation(const std::u16string& xsdName);
  // With an XML declaration in the named encoding ("UTF-8", "UTF-16" little-endian, "UTF-16BE").
  void SaveToString(std::string& out, bool format, const std::u16string& encoding) const;
};

template <class T, uint32_t MemberIndex, const altova::meta::Binder& Table>
XmlNode MemberElement<T, MemberIndex, Table>::Owner() const {
  XmlNode node = m_owner->GetNode();
  if (node.IsNull()) _com_issue_error(E_POINTER);  // as the DOM answers for a missing node
  return node;
}

template <uint32_t MemberIndex, const altova::meta::Binder& Table>
bool MemberAttribute<MemberIndex, Table>::exists() const {
  const XmlNode node = m_owner->GetNode();
  return !node.IsNull() && node.HasAttribute(info().localName);
}

template <uint32_t MemberIndex, const altova::meta::Binder& Table>
std::u16string MemberAttribute<MemberIndex, Table>::GetValue() const {
  if (!exists()) throw altova::InvalidOperationException(u"Cannot read value of non-existent attribute.");
  return m_owner->GetNode().Attribute(info().localName);
}

template <uint32_t MemberIndex, const altova::meta::Binder& Table>
void MemberAttribute<MemberIndex, Table>::SetValue(std::u16string_view value) {
  XmlNode node = m_owner->GetNode();
  const std::u16string_view uri = info().namespaceUri;
  std::u16string qualified = info().localName;
  if (uri == u"http://www.w3.org/XML/1998/namespace") qualified = u"xml:" + qualified;
  node.SetAttribute(uri, qualified, value);
}

}  // namespace ZuVedraXml
