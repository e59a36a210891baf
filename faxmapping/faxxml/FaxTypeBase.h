#pragma once
// The object model of the fax binding. It is the common binding's (element objects over shared DOM nodes, member
// accessors, the document base); only the member accessors differ, as they index the fax binder's own tables.
#include <cstdint>
#include <string>
#include <vector>

#include "datamodel/vedraxml/TypeBase.h"

namespace ZuFaxXml {

extern const altova::meta::Binder binder;

using altova::XmlNode;
using ZuVedraXml::CountMembers;
using ZuVedraXml::DocumentBase;
using ZuVedraXml::FindMember;
using ZuVedraXml::GetEnumerationFacets;
using ZuVedraXml::TypedMemberIterator;

// The element objects of the fax binding.
class TypeBase : public ZuVedraXml::TypeBase {
 public:
  using ZuVedraXml::TypeBase::TypeBase;

  // False for "false" and "0", true for any other text (the device also writes "yes" and leaves flags empty).
  bool GetBoolValue() const;
  int32_t GetInt32Value() const;

 protected:
  std::u16string ValueText(uint32_t member) const;
};

template <class T, uint32_t MemberIndex>
class MemberElement {
 public:
  explicit MemberElement(ZuVedraXml::TypeBase* owner) : m_owner(owner) {}
  MemberElement(const MemberElement&) = delete;
  MemberElement& operator=(const MemberElement&) = delete;

  static const altova::meta::MemberRow& info() { return binder.members[MemberIndex]; }
  bool exists() const { return !FindMember(Owner(), info()).IsNull(); }
  size_t count() const { return CountMembers(Owner(), info()); }
  T first() const { return T(FindMember(Owner(), info())); }
  T at(size_t n) const { return T(FindMember(Owner(), info(), n)); }
  T operator[](size_t n) const { return at(n); }
  TypedMemberIterator<T> all() const { return TypedMemberIterator<T>(FindMember(Owner(), info()), &info()); }
  T append() { return T(Owner().AppendElement(info().namespaceUri, info().localName)); }

 private:
  XmlNode Owner() const {
    XmlNode node = m_owner->GetNode();
    if (node.IsNull()) _com_issue_error(E_POINTER);
    return node;
  }
  ZuVedraXml::TypeBase* m_owner;
};

template <uint32_t MemberIndex>
class MemberAttribute {
 public:
  explicit MemberAttribute(ZuVedraXml::TypeBase* owner) : m_owner(owner) {}
  MemberAttribute(const MemberAttribute&) = delete;
  MemberAttribute& operator=(const MemberAttribute&) = delete;

  static const altova::meta::MemberRow& info() { return binder.members[MemberIndex]; }
  bool exists() const {
    const XmlNode node = m_owner->GetNode();
    return !node.IsNull() && node.HasAttribute(info().localName);
  }
  // InvalidOperationException "Cannot read value of non-existent attribute." when absent.
  std::u16string GetValue() const {
    if (!exists()) throw altova::InvalidOperationException(u"Cannot read value of non-existent attribute.");
    return m_owner->GetNode().Attribute(info().localName);
  }
  int32_t GetIntValue() const { return altova::ParseInt32(GetValue()); }

 private:
  ZuVedraXml::TypeBase* m_owner;
};

}  // namespace ZuFaxXml
