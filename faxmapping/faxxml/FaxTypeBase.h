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

// The common accessors over this binding's member rows.
template <class T, uint32_t MemberIndex>
using MemberElement = ZuVedraXml::MemberElement<T, MemberIndex, binder>;
template <uint32_t MemberIndex>
using MemberAttribute = ZuVedraXml::MemberAttribute<MemberIndex, binder>;

}  // namespace ZuFaxXml
